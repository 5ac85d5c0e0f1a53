/*
 * Checks the MessageBoxW and FormatMessageW replacements. With no answerer installed, MessageBoxW
 * answers from the button set alone. An answerer set through Win32Compat::SetMessageBoxAnswerer
 * receives the text and type, and its return value is used until it is reset with nullptr.
 * FormatMessageW is checked for system texts, unknown numbers and buffer sizes.
 */
#include "Win32Dialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Type and text of the last PressRetry call, so the test can check what the answerer was
    // given.
    UINT GSeenType = 0;
    std::u16string GSeenText;

    // The title is ignored; the returned button id becomes MessageBoxW's result.
    int PressRetry(LPCWSTR Text, LPCWSTR, UINT Type)
    {
        GSeenType = Type;
        GSeenText = Text;
        return IDTRYAGAIN;
    }
}

TEST(Win32Dialogs, MessageBoxAnswersWithoutAUserByButtonSet)
{
    struct FCase { UINT Type; int Expected; };
    // The modal flags in two rows must not change the answer. MB_YESNO has no cancel button, so it
    // answers IDNO.
    const FCase Cases[] = {
        { MB_OK, IDOK },
        { MB_OKCANCEL | MB_SYSTEMMODAL, IDCANCEL },
        { MB_YESNOCANCEL, IDCANCEL },
        { MB_YESNO | MB_SYSTEMMODAL, IDNO },
        { MB_CANCELTRYCONTINUE, IDCANCEL },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(MessageBoxW(nullptr, u"Question \u00e9", u"Title", C.Type), C.Expected) << C.Type;
    }
    SetLastError(ERROR_SUCCESS);
    // A type outside the listed button sets gets 0 and ERROR_INVALID_PARAMETER. The error is
    // cleared first so the check sees this call's own error.
    EXPECT_EQ(MessageBoxW(nullptr, u"Question", u"Title", 0x9), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32Dialogs, AnswererStandsInForTheUser)
{
    Win32Compat::SetMessageBoxAnswerer(&PressRetry);
    EXPECT_EQ(MessageBoxW(nullptr, u"Disk busy", u"Title", MB_CANCELTRYCONTINUE | MB_SYSTEMMODAL), IDTRYAGAIN);
    EXPECT_EQ(GSeenType, MB_CANCELTRYCONTINUE | MB_SYSTEMMODAL);
    EXPECT_EQ(GSeenText, u"Disk busy");
    // Resetting to nullptr brings back the built-in answer, IDCANCEL for this set.
    Win32Compat::SetMessageBoxAnswerer(nullptr);
    EXPECT_EQ(MessageBoxW(nullptr, u"Disk busy", u"Title", MB_CANCELTRYCONTINUE), IDCANCEL);
}

TEST(Win32Dialogs, FormatMessageGivesSystemTextsWithLineEnd)
{
    const DWORD Flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    WCHAR Buffer[128];
    const DWORD Length = FormatMessageW(Flags, nullptr, ERROR_INVALID_HANDLE, 0, Buffer, 128, nullptr);
    EXPECT_EQ(std::u16string(Buffer), u"The handle is not valid.\r\n");
    // The length leaves out the terminator: 24 characters of text plus 2 of line end make 26.
    EXPECT_EQ(Length, std::u16string(Buffer).size());

    SetLastError(ERROR_SUCCESS);
    // A number with no system text fails with ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageW(Flags, nullptr, 54321, 0, Buffer, 128, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // Text, line end and terminator must all fit.
    EXPECT_EQ(FormatMessageW(Flags, nullptr, ERROR_INVALID_HANDLE, 0, Buffer, 26, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // 27 units hold the 26 characters and the terminator; 26 units are one short.
    EXPECT_EQ(FormatMessageW(Flags, nullptr, ERROR_INVALID_HANDLE, 0, Buffer, 27, nullptr), 26u);
    // Flags 0 name no message source, so nothing is formatted.
    EXPECT_EQ(FormatMessageW(0, nullptr, ERROR_INVALID_HANDLE, 0, Buffer, 128, nullptr), 0u);
}

/*
 * Tests the IMM compatibility layer by driving compositions through the Win32Compat helpers and
 * recording, in a window procedure, each composition message together with the strings the
 * window's context reports while it is handled. SetUp resets IMM state, clears the record and
 * creates a popup window whose class uses RecordingProc. TearDown destroys the window and resets
 * again. Each test then checks the recorded sequence: message kinds, LParam flags, composition and
 * result strings, and cursor. GSeen is shared by the procedure and the tests, so a test clears it
 * whenever it wants to count only the messages that follow.
 */
#include "Imm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // One recorded message: its kind and LParam flags, plus the composition string, result string
    // and cursor that the context held when the message arrived.
    struct FSeen
    {
        UINT Message;
        LPARAM LParam;
        std::u16string Composition;
        std::u16string Result;
        LONG Cursor;
    };
    // Entries are kept in the order the window received them.
    std::vector<FSeen> GSeen;

    // Takes the three composition messages and records them without passing them on. It reads both
    // strings from the window's current context, then releases the context. Every other message
    // goes to DefWindowProcW.
    LRESULT RecordingProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        if (Message == WM_IME_STARTCOMPOSITION || Message == WM_IME_COMPOSITION || Message == WM_IME_ENDCOMPOSITION)
        {
            HIMC Context = ImmGetContext(Window);
            FSeen Seen = { Message, LParam, {}, {}, 0 };
            for (DWORD Index : { GCS_COMPSTR, GCS_RESULTSTR })
            {
                // A null buffer with zero length asks for the size in bytes, so "abc" gives 6 and
                // the string below holds 3 characters.
                const LONG Bytes = ImmGetCompositionStringW(Context, Index, nullptr, 0);
                std::u16string Text(static_cast<size_t>(Bytes) / sizeof(WCHAR), u'\0');
                ImmGetCompositionStringW(Context, Index, Text.data(), static_cast<DWORD>(Bytes));
                (Index == GCS_COMPSTR ? Seen.Composition : Seen.Result) = Text;
            }
            // For GCS_CURSORPOS the call returns the cursor position itself; after an update with
            // cursor 2, this reads 2.
            Seen.Cursor = ImmGetCompositionStringW(Context, GCS_CURSORPOS, nullptr, 0);
            // Balances the ImmGetContext above, so recording leaves the context's references as
            // they were.
            ImmReleaseContext(Window, Context);
            GSeen.push_back(Seen);
            return 0;
        }
        return DefWindowProcW(Window, Message, WParam, LParam);
    }

    class ImmTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Resets before clearing the record, so no context or layout from an earlier test is
            // still present.
            Win32Compat::ImmReset();
            GSeen.clear();
            WNDCLASSW Class = {};
            Class.lpfnWndProc = &RecordingProc;
            // The class name is what ties the window created below to RecordingProc.
            Class.lpszClassName = u"ImmTestWindow";
            RegisterClassW(&Class);
            Window = CreateWindowExW(0, u"ImmTestWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            // Asserting in SetUp stops the test before any step can run against a null window.
            ASSERT_NE(Window, nullptr);
        }
        void TearDown() override
        {
            DestroyWindow(Window);
            Win32Compat::ImmReset();
        }
        HWND Window = nullptr;
    };
}

TEST_F(ImmTest, CompositionMessagesCarryTheStrings)
{
    // With no context associated, starting fails and sends nothing, so the count below begins with
    // the start that follows.
    EXPECT_FALSE(Win32Compat::ImmStartComposition(Window)) << "no context associated";
    HIMC Context = ImmCreateContext();
    // The first association returns the previous context, which is none.
    EXPECT_EQ(ImmAssociateContext(Window, Context), nullptr);
    EXPECT_EQ(ImmGetContext(Window), Context);

    ASSERT_TRUE(Win32Compat::ImmStartComposition(Window));
    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Window, u"abc", 2));
    ASSERT_TRUE(Win32Compat::ImmCommitComposition(Window, u"XY"));
    ASSERT_TRUE(Win32Compat::ImmStartComposition(Window));
    ASSERT_TRUE(Win32Compat::ImmCancelComposition(Window));

    // Start; composition "abc"; result "XY"; end; start; and the cancel, which contributes only
    // entry 5.
    ASSERT_EQ(GSeen.size(), 6u);
    EXPECT_EQ(GSeen[0].Message, WM_IME_STARTCOMPOSITION);
    EXPECT_EQ(GSeen[1].Message, WM_IME_COMPOSITION);
    EXPECT_EQ(GSeen[1].LParam, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
    EXPECT_EQ(GSeen[1].Composition, u"abc");
    EXPECT_EQ(GSeen[1].Cursor, 2);
    EXPECT_EQ(GSeen[2].LParam, static_cast<LPARAM>(GCS_RESULTSTR));
    EXPECT_EQ(GSeen[2].Result, u"XY");
    // Once committed, the composition string reads empty and the text is in the result string
    // only.
    EXPECT_EQ(GSeen[2].Composition, u"");
    EXPECT_EQ(GSeen[3].Message, WM_IME_ENDCOMPOSITION);
    EXPECT_EQ(GSeen[5].Message, WM_IME_COMPOSITION);
    EXPECT_EQ(GSeen[5].LParam, 0);

    // A short buffer gets whole characters only.
    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Window, u"abc", 0));
    WCHAR Buffer[4] = {};
    // Five bytes hold 2.5 characters, so only two whole characters (4 bytes) are copied, and 4 is
    // returned.
    EXPECT_EQ(ImmGetCompositionStringW(Context, GCS_COMPSTR, Buffer, 5), 4);
    EXPECT_EQ(std::u16string(Buffer, 2), u"ab");
    // A null context gives a negative result instead of a size.
    EXPECT_LT(ImmGetCompositionStringW(nullptr, GCS_COMPSTR, nullptr, 0), 0);

    // Associating null removes the association and hands back the context that was there.
    EXPECT_EQ(ImmAssociateContext(Window, nullptr), Context);
    EXPECT_EQ(ImmGetContext(Window), nullptr);
    EXPECT_TRUE(ImmDestroyContext(Context));
}

TEST_F(ImmTest, NotifyCompletesOrCancels)
{
    HIMC Context = ImmCreateContext();
    ImmAssociateContext(Window, Context);
    // Completing with no composition in progress fails.
    EXPECT_FALSE(ImmNotifyIME(Context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0)) << "nothing composed";

    ASSERT_TRUE(Win32Compat::ImmStartComposition(Window));
    ASSERT_TRUE(Win32Compat::ImmUpdateComposition(Window, u"kan", 3));
    // Clears the record so only the messages caused by the notification are counted.
    GSeen.clear();
    // Completing turns the pending "kan" into a result message with GCS_RESULTSTR, followed by the
    // end message.
    EXPECT_TRUE(ImmNotifyIME(Context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    ASSERT_EQ(GSeen.size(), 2u);
    EXPECT_EQ(GSeen[0].LParam, static_cast<LPARAM>(GCS_RESULTSTR));
    EXPECT_EQ(GSeen[0].Result, u"kan");
    EXPECT_EQ(GSeen[1].Message, WM_IME_ENDCOMPOSITION);

    ASSERT_TRUE(Win32Compat::ImmStartComposition(Window));
    GSeen.clear();
    // Cancelling sends a composition message with LParam 0, then the end message.
    EXPECT_TRUE(ImmNotifyIME(Context, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
    ASSERT_EQ(GSeen.size(), 2u);
    EXPECT_EQ(GSeen[0].LParam, 0);
    EXPECT_EQ(GSeen[1].Message, WM_IME_ENDCOMPOSITION);
}

TEST_F(ImmTest, LayoutsAndForms)
{
    HKL Layout = reinterpret_cast<HKL>(0x0804);
    WCHAR Name[4] = {};
    // Before the layout is set, both the file name and the property read as zero.
    EXPECT_EQ(ImmGetIMEFileNameW(Layout, Name, 4), 0u);
    EXPECT_EQ(ImmGetProperty(Layout, IGP_PROPERTY), 0u);
    Win32Compat::ImmSetImeLayout(Layout, IME_PROP_AT_CARET, u"pinyin.ime");
    // A null buffer returns the name's length in characters without the terminator: "pinyin.ime"
    // is 10.
    EXPECT_EQ(ImmGetIMEFileNameW(Layout, nullptr, 0), 10u);
    // A 4-character buffer gets 3 characters plus the terminator, and 3 is returned.
    EXPECT_EQ(ImmGetIMEFileNameW(Layout, Name, 4), 3u);
    EXPECT_EQ(std::u16string(Name), u"pin");
    EXPECT_EQ(ImmGetProperty(Layout, IGP_PROPERTY), IME_PROP_AT_CARET);

    HIMC Context = ImmCreateContext();
    CANDIDATEFORM Candidate = {};
    // A new context has no candidate form until one is set.
    EXPECT_FALSE(Win32Compat::ImmGetCandidateForm(Context, &Candidate));
    Candidate.dwStyle = CFS_EXCLUDE;
    Candidate.rcArea = { 1, 2, 3, 4 };
    EXPECT_TRUE(ImmSetCandidateWindow(Context, &Candidate));
    CANDIDATEFORM Read = {};
    ASSERT_TRUE(Win32Compat::ImmGetCandidateForm(Context, &Read));
    EXPECT_EQ(Read.dwStyle, CFS_EXCLUDE);
    EXPECT_EQ(Read.rcArea.bottom, 4);
    // A destroyed context keeps no association.
    ImmAssociateContext(Window, Context);
    // Destroying a context that is still associated also removes the window's association.
    ImmDestroyContext(Context);
    EXPECT_EQ(ImmGetContext(Window), nullptr);
}

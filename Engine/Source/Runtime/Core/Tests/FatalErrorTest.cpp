// The failure recorder's buffers, the low-level fatal error and the optional service
// getters.
#include "CoreTestHelpers.h"
#include "Misc/CharStringOps.h"
#include "Misc/FatalError.h"
#include "Misc/OptionalServices.h"

namespace
{
    // Builds Length characters, cycling through 26 consecutive codes from First; Length 3 from 'a'
    // gives "abc".
    FString MakeText(int32 Length, TCHAR First)
    {
        FString Text;
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Text.AppendChar(TCHAR(First + Index % 26));
        }
        return Text;
    }

    // What the recorder writes for a failure that fits.
    FString ExpectedRecord(const TCHAR* Label, const TCHAR* File, int32 Line, const FString& Description)
    {
        // Label, file and line go on one line, the description on the next, then a final newline.
        return FString::Printf(TEXT("%s [File:%s] [Line: %i] \n%s\n"), Label, File, Line, *Description);
    }
}

TEST(FatalErrorReport, RecordsTheLastFailureInBothBuffers)
{
    // The second report, whatever its last argument, must replace the first in both buffers.
    ReportFailure(TEXT("First"), "Runtime/Core/A.cpp", 10, TEXT("one"), true);
    ReportFailure(TEXT("Second"), "Runtime/Core/B.cpp", 20, TEXT("two"), false);

    const FString Expected = ExpectedRecord(TEXT("Second"), TEXT("Runtime/Core/B.cpp"), 20, TEXT("two"));
    EXPECT_TEXT_EQ(FString(GLastFailureMessage), Expected);
    // The history is replaced, not appended to.
    EXPECT_TEXT_EQ(FString(GErrorHistory), Expected + TEXT("\r\n\r\n"));
}

TEST(FatalErrorReport, CutsLongDescriptionsToTheBuffers)
{
    // 5000 characters: the message keeps 4095; the history the same and the line breaks.
    const FString LongText = MakeText(5000, 'a');
    ReportFailure(TEXT("Long"), "F.cpp", 1, *LongText, true);
    const FString Full = ExpectedRecord(TEXT("Long"), TEXT("F.cpp"), 1, LongText);
    const FString Message(GLastFailureMessage);
    // MAX_ERROR_MESSAGE_LENGTH includes the terminator, so the stored text is one character
    // shorter and is cut from the start of the full record.
    EXPECT_EQ(Message.Len(), MAX_ERROR_MESSAGE_LENGTH - 1);
    EXPECT_TEXT_EQ(Message, Full.Left(MAX_ERROR_MESSAGE_LENGTH - 1));
    EXPECT_TEXT_EQ(FString(GErrorHistory), Message + TEXT("\r\n\r\n"));
}

TEST(FatalErrorReport, WidensSourcePathsWithQuestionMarks)
{
    ReportFailure(TEXT("Label"), "Dir/N\xC3\xA4me.cpp", 3, TEXT("d"), true);
    EXPECT_TEXT_EQ(FString(GLastFailureMessage), ExpectedRecord(TEXT("Label"), TEXT("Dir/N??me.cpp"), 3, TEXT("d")));
}

// In the child, the call writes its record and exits with code 3; the path is expected to be
// shortened to begin at "Runtime/".
TEST(FatalErrorDeathTest, LowLevelFatalErrorRecordsAndExitsWithCode3)
{
    // The format is applied once: the message's own "%s" stays as it is.
    EXPECT_EXIT(LowLevelFatalError("Engine/Source/Runtime/Core/Private/X.cpp", 77, TEXT("%s"), TEXT("bad %s state")),
        testing::ExitedWithCode(3), "LowLevelFatalError \\[File:Runtime/Core/Private/X.cpp\\] \\[Line: 77\\] \n"
                                    "bad %s state");
    // Extra arguments are formatted in order, so "%d" with -4 and "%s" with "text" give "code -4,
    // text".
    EXPECT_EXIT(LowLevelFatalError("Y.cpp", 5, TEXT("code %d, %s"), -4, TEXT("text")),
        testing::ExitedWithCode(3), "code -4, text");
}

TEST(FatalErrorServices, FindGettersReturnNullWhenNothingIsRegistered)
{
    EXPECT_EQ(FindDerivedDataCache(), nullptr);
    EXPECT_EQ(FindTargetPlatformManager(), nullptr);
}

TEST(FatalErrorServices, GettersReturnARegisteredService)
{
    // The getters never look inside the services, so any address stands for one.
    alignas(8) static char Cache[8];
    alignas(8) static char Manager[8];
    RegisterDerivedDataCache(reinterpret_cast<IDerivedDataCache*>(Cache));
    RegisterTargetPlatformManager(reinterpret_cast<ITargetPlatformManager*>(Manager));
    EXPECT_EQ(static_cast<void*>(GetDerivedDataCache()), static_cast<void*>(Cache));
    EXPECT_EQ(static_cast<void*>(GetTargetPlatformManager()), static_cast<void*>(Manager));
    EXPECT_EQ(static_cast<void*>(FindDerivedDataCache()), static_cast<void*>(Cache));
    // Clearing both registrations means later tests see nothing registered.
    RegisterDerivedDataCache(nullptr);
    RegisterTargetPlatformManager(nullptr);
}

TEST(FatalErrorServicesDeathTest, MissingRequiredServicesAreFatalAtTheCaller)
{
    // The record must name this file and the line of the EXPECT_EXIT, one below __LINE__, so the
    // getters report their caller's location rather than their own.
    const int32 CallLine = __LINE__ + 1;
    EXPECT_EXIT(GetDerivedDataCache(), testing::ExitedWithCode(3),
        "FatalErrorTest.cpp\\] \\[Line: " + std::to_string(CallLine) + "\\] \nDerived Data Cache was requested, but not available.");
    EXPECT_EXIT(GetTargetPlatformManager(), testing::ExitedWithCode(3),
        "Target platform manager was requested, but not available.");
}

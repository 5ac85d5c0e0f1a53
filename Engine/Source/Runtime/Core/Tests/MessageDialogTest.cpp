// Progress scopes on a feedback device, the refresh throttle, and the message dialogs in
// unattended and attended runs. The throttle reads GProgressClock, which the tests drive.
#include "CoreGlobals.h"
#include "CoreTestHelpers.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Misc/AppInfo.h"
#include "Misc/MessageDialog.h"
#include "Misc/ProgressScope.h"

#include "Win32Dialogs.h"

#include <cmath>

namespace
{
    double GTestNow = 1000.0;
    double TestClock() { return GTestNow; }

    class FRecordingFeedbackDevice : public FFeedbackDevice
    {
    public:
        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            Lines.Emplace(Text, Verbosity, Category);
        }
        virtual void OpenProgressDialog(const FText& Message, bool bShowCancelButton) override
        {
            FFeedbackDevice::OpenProgressDialog(Message, bShowCancelButton);
            DialogMessages.Add(Message.ToString());
        }
        virtual void CloseProgressDialog() override
        {
            FFeedbackDevice::CloseProgressDialog();
            ++DialogsClosed;
        }
        virtual void ReportProgress(float Fraction, const FText& Message) override
        {
            Fractions.Add(Fraction);
            Messages.Add(Message.ToString());
        }

        TArray<FBufferedLogLine> Lines;
        TArray<FString> DialogMessages;
        int32 DialogsClosed = 0;
        TArray<float> Fractions;
        TArray<FString> Messages;
    };

    // Drives the refresh clock and restores the globals the tests change.
    class FProgressFixture : public testing::Test
    {
    protected:
        virtual void SetUp() override
        {
            SavedClock = GProgressClock;
            GProgressClock = &TestClock;
            GTestNow += 100.0;
            // Another test may have started the refresh clock on the real clock: a forced
            // request restarts it on this one (a device without scopes reports nothing).
            FRecordingFeedbackDevice ClockReset;
            ClockReset.RequestUpdateUI(true);
            GSlowTaskActive = false;
        }
        virtual void TearDown() override
        {
            GProgressClock = SavedClock;
            GSlowTaskActive = false;
            GSilentMode = false;
            GPlayingInEditor = false;
            GRunningCommandlet = false;
        }

        double (*SavedClock)() = nullptr;
    };

    FText Text(const TCHAR* String) { return FText::FromString(FString(String)); }
}

TEST_F(FProgressFixture, ScopesStackAndCloseTheParentsStep)
{
    FRecordingFeedbackDevice Device;
    {
        FProgressScope Outer(4.0f, Text(TEXT("Loading")), true, &Device);
        EXPECT_EQ(Outer.GetCurrentFrameWork(), 0.0f);
        Outer.EnterStep(1.0f, Text(TEXT("first")));
        Outer.EnterStep(2.0f, Text(TEXT("second")));
        EXPECT_EQ(Outer.GetCompletedWork(), 1.0f);
        EXPECT_EQ(Outer.GetCurrentFrameWork(), 2.0f);
        EXPECT_TEXT_EQ(Outer.GetCurrentMessage().ToString(), TEXT("second"));
        {
            // A total of 0 counts as one unit in one frame; a disabled scope stays off the stack.
            FProgressScope Inner(0.0f, FText(), true, &Device);
            FProgressScope Disabled(3.0f, FText(), false, &Device);
            EXPECT_EQ(Inner.GetTotalWork(), 1.0f);
            EXPECT_EQ(Inner.GetCurrentFrameWork(), 1.0f);
            ASSERT_EQ(Device.GetScopeStack().Num(), 2);
            EXPECT_EQ(Device.GetScopeStack()[1], &Inner);
        }
        // Ending the inner scope completes the parent's current step.
        ASSERT_EQ(Device.GetScopeStack().Num(), 1);
        EXPECT_EQ(Outer.GetCompletedWork(), 3.0f);
        EXPECT_EQ(Outer.GetCurrentFrameWork(), 0.0f);
        EXPECT_TEXT_EQ(Outer.GetCurrentMessage().ToString(), TEXT("second"));

        // A step larger than what remains gets only the rest; past the total the frame goes
        // negative as the arithmetic says.
        Outer.EnterStep(5.0f);
        EXPECT_EQ(Outer.GetCurrentFrameWork(), 1.0f);
        EXPECT_TEXT_EQ(Outer.GetCurrentMessage().ToString(), TEXT("Loading"));
        {
            FProgressScope Child(1.0f, FText(), true, &Device);
            Outer.EnterStep(2.0f);
            EXPECT_EQ(Outer.GetCompletedWork(), 4.0f);
            EXPECT_EQ(Outer.GetCurrentFrameWork(), 0.0f);
        }
    }
    EXPECT_EQ(Device.GetScopeStack().Num(), 0);
}

// A message given as pattern and argument reads exactly as the formatted text wherever it
// is seen: the getters, the refresh report and the dialog.
TEST_F(FProgressFixture, FormattedMessagesReadAsTheFormattedText)
{
    struct FCase { const TCHAR* Pattern; const TCHAR* Argument; };
    const FCase Cases[] = {
        { TEXT("Loading Package ''{0}''"), TEXT("/Game/Maps/Start") },
        { TEXT("{0} and {0}"), TEXT("it's {1}") },
        { TEXT("no argument"), TEXT("unused") },
        { TEXT("broken {0"), TEXT("x") },
        { TEXT("{0}"), TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        const FString Expected = FText::Format(Text(C.Pattern), Text(C.Argument)).ToString();
        {
            FRecordingFeedbackDevice Device;
            FProgressScope Scope(2.0f, Text(C.Pattern), Text(C.Argument), true, &Device);
            Scope.EnterStep(1.0f);
            ASSERT_EQ(Device.Messages.Num(), 1);
            EXPECT_TEXT_EQ(Device.Messages[0], *Expected);
            EXPECT_TEXT_EQ(Scope.GetDefaultMessage().ToString(), *Expected);
            EXPECT_EQ(Scope.GetCurrentMessage().IsEmpty(), Expected.IsEmpty());
            // A step text hides the default message until a step without one.
            Scope.EnterStep(1.0f, Text(TEXT("step")));
            EXPECT_TEXT_EQ(Device.Messages[1], TEXT("step"));
            Scope.EnterStep(0.0f);
            EXPECT_TEXT_EQ(Device.Messages[2], *Expected);
        }
        {
            // Not read before the dialog opens.
            FRecordingFeedbackDevice Device;
            FProgressScope Scope(1.0f, Text(C.Pattern), Text(C.Argument), true, &Device);
            Scope.OpenDialog(false, false);
            ASSERT_EQ(Device.DialogMessages.Num(), 1);
            EXPECT_TEXT_EQ(Device.DialogMessages[0], *Expected);
        }
    }

    // Nested under an outer scope, the refresh reports the outer scope's message; the inner
    // one still reads as formatted when asked.
    FRecordingFeedbackDevice Device;
    FProgressScope Outer(1.0f, Text(TEXT("Outer")), true, &Device);
    {
        FProgressScope Inner(4.0f, Text(TEXT("Inner {0}")), Text(TEXT("7")), true, &Device);
        Inner.EnterStep(1.0f);
        Device.RequestUpdateUI(true);
        ASSERT_EQ(Device.Messages.Num(), 1);
        EXPECT_TEXT_EQ(Device.Messages[0], TEXT("Outer"));
        EXPECT_TEXT_EQ(Device.GetScopeStack()[1]->GetCurrentMessage().ToString(), TEXT("Inner 7"));
    }
}

// A device built on the console device still gets every report it asks for.
TEST_F(FProgressFixture, DevicesDerivedFromTheConsoleDeviceGetReports)
{
    class FShowingConsoleDevice : public FConsoleFeedbackDevice
    {
    public:
        virtual void ReportProgress(float Fraction, const FText& Message) override
        {
            Fractions.Add(Fraction);
            Messages.Add(Message.ToString());
        }
        TArray<float> Fractions;
        TArray<FString> Messages;
    };

    FShowingConsoleDevice Device;
    FProgressScope Scope(4.0f, Text(TEXT("Reading {0}")), Text(TEXT("A.pak")), true, &Device);
    Scope.EnterStep(1.0f);
    Scope.EnterStep(1.0f);
    ASSERT_EQ(Device.Messages.Num(), 2);
    EXPECT_TEXT_EQ(Device.Messages[1], TEXT("Reading A.pak"));
    EXPECT_EQ(Device.Fractions[1], 0.25f);
}

TEST_F(FProgressFixture, FractionIsComputedFromTheInnermostScopeOutwards)
{
    FRecordingFeedbackDevice Device;
    Device.RefreshProgress();
    EXPECT_EQ(Device.Fractions.Num(), 0);

    FProgressScope Outer(4.0f, Text(TEXT("Outer")), true, &Device);
    Outer.EnterStep(2.0f);
    Outer.EnterStep(1.0f, Text(TEXT("Step three")));
    FProgressScope Inner(2.0f, Text(TEXT("Inner")), true, &Device);
    Inner.EnterStep(1.0f);
    Inner.EnterStep(1.0f);

    Device.Fractions.Empty();
    Device.Messages.Empty();
    Device.RefreshProgress();
    ASSERT_EQ(Device.Fractions.Num(), 1);
    EXPECT_FLOAT_EQ(Device.Fractions[0], 0.625f);
    // The message is the outermost scope's.
    EXPECT_TEXT_EQ(Device.Messages[0], TEXT("Step three"));
}

TEST_F(FProgressFixture, RefreshesAtMostEveryFifthOfASecondUnlessForced)
{
    FRecordingFeedbackDevice Device;
    FProgressScope Outer(10.0f, Text(TEXT("Work")), true, &Device);
    Device.RequestUpdateUI(true);
    ASSERT_EQ(Device.Fractions.Num(), 1);

    struct FCase { double Advance; bool bForce; int32 Expected; };
    const FCase Cases[] = {
        { 0.1, false, 1 },
        { 0.1, false, 1 },   // 0.2 s exactly is not more than the interval
        { 0.0, true, 2 },    // forced: always, and the interval starts again
        { 0.15, false, 2 },
        { 0.1, false, 3 },
        { 0.0, true, 4 },
    };
    for (const FCase& C : Cases)
    {
        GTestNow += C.Advance;
        Device.RequestUpdateUI(C.bForce);
        EXPECT_EQ(Device.Fractions.Num(), C.Expected) << C.Advance << " " << C.bForce;
    }

    // A step of the outermost scope always refreshes; an inner scope's step waits.
    const int32 Before = Device.Fractions.Num();
    FProgressScope Inner(2.0f, FText(), true, &Device);
    Inner.EnterStep(1.0f);
    EXPECT_EQ(Device.Fractions.Num(), Before);
    Outer.EnterStep(1.0f);
    EXPECT_EQ(Device.Fractions.Num(), Before + 1);
}

TEST_F(FProgressFixture, TasksSetProgressAndStatus)
{
    FRecordingFeedbackDevice Device;
    // Without a task nothing changes and nothing is reported.
    Device.SetProgress(1, 2);
    Device.SetStatus(1, 2, Text(TEXT("ignored")));
    Device.EndTask();
    EXPECT_EQ(Device.Fractions.Num(), 0);
    EXPECT_EQ(Device.GetScopeStack().Num(), 0);

    Device.BeginTask(Text(TEXT("Cooking")), false, false);
    ASSERT_EQ(Device.GetTasks().Num(), 1);
    const FProgressScope& Task = *Device.GetTasks()[0];
    EXPECT_EQ(Device.GetScopeStack()[0], &Task);
    EXPECT_EQ(Task.GetTotalWork(), 1.0f);
    EXPECT_EQ(Task.GetCurrentFrameWork(), 1.0f);

    Device.SetProgress(3, 8);
    EXPECT_EQ(Task.GetTotalWork(), 8.0f);
    EXPECT_EQ(Task.GetCompletedWork(), 3.0f);
    EXPECT_EQ(Task.GetCurrentFrameWork(), 5.0f);

    // Done 0 keeps the numbers and only changes the step text.
    Device.SetStatus(0, 20, Text(TEXT("Shaders")));
    EXPECT_EQ(Task.GetTotalWork(), 8.0f);
    EXPECT_EQ(Task.GetCompletedWork(), 3.0f);
    EXPECT_TEXT_EQ(Task.GetCurrentMessage().ToString(), TEXT("Shaders"));

    Device.SetStatus(4, 5, Text(TEXT("Maps")));
    EXPECT_EQ(Task.GetTotalWork(), 5.0f);
    EXPECT_EQ(Task.GetCompletedWork(), 4.0f);
    // The process's first unforced request only starts the refresh clock: make sure it has
    // been made, whichever test ran first.
    Device.RequestUpdateUI(false);
    GTestNow += 1.0;
    Device.RequestUpdateUI(false);
    ASSERT_GT(Device.Fractions.Num(), 0);
    EXPECT_FLOAT_EQ(Device.Fractions.Last(), 0.8f);
    EXPECT_TEXT_EQ(Device.Messages.Last(), TEXT("Maps"));

    Device.BeginTask(Text(TEXT("Nested")), false, false);
    Device.EndTask();
    ASSERT_EQ(Device.GetTasks().Num(), 1);
    Device.EndTask();
    EXPECT_EQ(Device.GetTasks().Num(), 0);
    EXPECT_EQ(Device.GetScopeStack().Num(), 0);
}

TEST_F(FProgressFixture, ProgressDialogOpensOnceAndOnlyWhereAllowed)
{
    {
        FRecordingFeedbackDevice Device;
        Device.BeginTask(Text(TEXT("Outer")), true, true);
        EXPECT_TRUE(GSlowTaskActive);
        EXPECT_TRUE(Device.GetTasks()[0]->MadeDialog());
        // A second dialog is not opened while one is open, and the task is not marked.
        Device.BeginTask(Text(TEXT("Inner")), true, false);
        EXPECT_FALSE(Device.GetTasks()[1]->MadeDialog());
        ASSERT_EQ(Device.DialogMessages.Num(), 1);
        EXPECT_TEXT_EQ(Device.DialogMessages[0], TEXT("Outer"));

        Device.EndTask();
        EXPECT_TRUE(GSlowTaskActive);
        EXPECT_EQ(Device.DialogsClosed, 0);
        Device.EndTask();
        EXPECT_FALSE(GSlowTaskActive);
        EXPECT_EQ(Device.DialogsClosed, 1);
    }

    struct FCase { bool bSilent; bool bPlayingInEditor; bool bAllowInPlayInEditor; bool bCommandlet; bool bEnabled; bool bOpens; };
    const FCase Cases[] = {
        { false, false, false, false, true, true },
        { true, false, false, false, true, false },
        { false, true, false, false, true, false },
        { false, true, true, false, true, true },
        { false, false, false, true, true, false },
        { false, false, false, false, false, false },
    };
    for (const FCase& C : Cases)
    {
        GSilentMode = C.bSilent;
        GPlayingInEditor = C.bPlayingInEditor;
        GRunningCommandlet = C.bCommandlet;
        FRecordingFeedbackDevice Device;
        {
            FProgressScope Scope(1.0f, Text(TEXT("Scope")), C.bEnabled, &Device);
            Scope.OpenDialog(false, C.bAllowInPlayInEditor);
            EXPECT_EQ(Scope.MadeDialog(), C.bOpens);
            EXPECT_EQ(GSlowTaskActive, C.bOpens);
        }
        EXPECT_FALSE(GSlowTaskActive);
        EXPECT_EQ(Device.DialogsClosed, C.bOpens ? 1 : 0);
    }
}

TEST(FeedbackDevice, DestructionClosesOpenTasks)
{
    GSlowTaskActive = false;
    {
        FRecordingFeedbackDevice Device;
        Device.BeginTask(Text(TEXT("a")), true, false);
        Device.BeginTask(Text(TEXT("b")), false, false);
        EXPECT_TRUE(GSlowTaskActive);
    }
    EXPECT_FALSE(GSlowTaskActive);
}

namespace
{
    // Makes the run unattended (or not) and installs a recording warning device.
    class FMessageDialogFixture : public testing::Test
    {
    protected:
        virtual void SetUp() override
        {
            SavedWarningContext = GWarningContext;
            GWarningContext = &Warnings;
        }
        virtual void TearDown() override
        {
            GWarningContext = SavedWarningContext;
            FAppInfo::SetUnattended(false);
            Win32Compat::SetMessageBoxAnswerer(nullptr);
        }

        FRecordingFeedbackDevice Warnings;
        FFeedbackDevice* SavedWarningContext = nullptr;
    };

    struct FShownBox
    {
        FString Text;
        FString Caption;
        UINT Type = 0;
        int Answer = 0;
    };
    FShownBox GShownBox;

    int AnswerFromShownBox(LPCWSTR Text, LPCWSTR Caption, UINT Type)
    {
        GShownBox.Text = FString(Text);
        GShownBox.Caption = FString(Caption);
        GShownBox.Type = Type;
        return GShownBox.Answer;
    }
}

TEST_F(FMessageDialogFixture, UnattendedRunsLogTheTextAndAnswerByKind)
{
    FAppInfo::SetUnattended(true);
    // A box would be seen by the answerer: none may be shown.
    GShownBox = FShownBox();
    Win32Compat::SetMessageBoxAnswerer(&AnswerFromShownBox);

    struct FCase { EMessageDialogKind::Type Kind; EMessageDialogAnswer::Type Expected; };
    const FCase Cases[] = {
        { EMessageDialogKind::Ok, EMessageDialogAnswer::Ok },
        { EMessageDialogKind::YesNo, EMessageDialogAnswer::No },
        { EMessageDialogKind::OkCancel, EMessageDialogAnswer::Cancel },
        { EMessageDialogKind::YesNoCancel, EMessageDialogAnswer::Cancel },
        { EMessageDialogKind::CancelRetryContinue, EMessageDialogAnswer::Cancel },
        { EMessageDialogKind::YesNoYesAllNoAll, EMessageDialogAnswer::No },
        { EMessageDialogKind::YesNoYesAllNoAllCancel, EMessageDialogAnswer::Yes },
        { EMessageDialogKind::YesNoYesAll, EMessageDialogAnswer::Yes },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FMessageDialog::Open(C.Kind, Text(TEXT("Update 100%s of %d files?"))), C.Expected) << int(C.Kind);
    }
    EXPECT_TRUE(GShownBox.Caption.IsEmpty());
    ASSERT_EQ(Warnings.Lines.Num(), int32(ARRAY_COUNT(Cases)));
    // The text is written as it is, never read as a format.
    EXPECT_TEXT_EQ(Warnings.Lines[0].Text, TEXT("Update 100%s of %d files?"));

    // Without a warning device the answer is the same.
    GWarningContext = nullptr;
    EXPECT_EQ(FMessageDialog::Open(EMessageDialogKind::YesNoYesAll, Text(TEXT("x"))), EMessageDialogAnswer::Yes);
}

TEST_F(FMessageDialogFixture, AttendedRunsAskThePlatformMessageBox)
{
    Win32Compat::SetMessageBoxAnswerer(&AnswerFromShownBox);
    struct FCase { EMessageDialogKind::Type Kind; UINT Buttons; int Pressed; EMessageDialogAnswer::Type Expected; };
    const FCase Cases[] = {
        { EMessageDialogKind::YesNo, MB_YESNO, IDYES, EMessageDialogAnswer::Yes },
        { EMessageDialogKind::YesNo, MB_YESNO, IDNO, EMessageDialogAnswer::No },
        { EMessageDialogKind::OkCancel, MB_OKCANCEL, IDOK, EMessageDialogAnswer::Ok },
        { EMessageDialogKind::OkCancel, MB_OKCANCEL, IDCANCEL, EMessageDialogAnswer::Cancel },
        { EMessageDialogKind::YesNoCancel, MB_YESNOCANCEL, IDCANCEL, EMessageDialogAnswer::Cancel },
        { EMessageDialogKind::CancelRetryContinue, MB_CANCELTRYCONTINUE, IDTRYAGAIN, EMessageDialogAnswer::Retry },
        { EMessageDialogKind::CancelRetryContinue, MB_CANCELTRYCONTINUE, IDCONTINUE, EMessageDialogAnswer::Continue },
        // A plain OK box answers Cancel whatever is pressed.
        { EMessageDialogKind::Ok, MB_OK, IDOK, EMessageDialogAnswer::Cancel },
        { EMessageDialogKind::YesNoYesAll, MB_OK, IDOK, EMessageDialogAnswer::Cancel },
    };
    for (const FCase& C : Cases)
    {
        GShownBox = FShownBox();
        GShownBox.Answer = C.Pressed;
        EXPECT_EQ(FMessageDialog::Open(C.Kind, Text(TEXT("Question"))), C.Expected) << int(C.Kind);
        EXPECT_EQ(GShownBox.Type & MB_TYPEMASK, C.Buttons) << int(C.Kind);
        EXPECT_NE(GShownBox.Type & MB_SYSTEMMODAL, 0u);
        EXPECT_TEXT_EQ(GShownBox.Text, TEXT("Question"));
        EXPECT_TEXT_EQ(GShownBox.Caption, TEXT("Message"));
    }

    const FText Title = Text(TEXT("Own title"));
    GShownBox.Answer = IDYES;
    FMessageDialog::Open(EMessageDialogKind::YesNo, Text(TEXT("Q")), &Title);
    EXPECT_TEXT_EQ(GShownBox.Caption, TEXT("Own title"));
    EXPECT_EQ(Warnings.Lines.Num(), 0);
}

TEST_F(FMessageDialogFixture, LastSystemErrorShowsCodeAndFirstLineOfItsText)
{
    Win32Compat::SetMessageBoxAnswerer(&AnswerFromShownBox);
    GShownBox = FShownBox();
    SetLastError(ERROR_INVALID_HANDLE);
    FMessageDialog::ShowLastSystemError();
    EXPECT_TEXT_EQ(GShownBox.Text, TEXT("GetLastError : 6\n\nThe handle is not valid."));
    EXPECT_TEXT_EQ(GShownBox.Caption, TEXT("System Error"));
    EXPECT_EQ(GShownBox.Type & MB_TYPEMASK, MB_OK);

    // A code without a text leaves the text part empty.
    SetLastError(9999);
    FMessageDialog::ShowLastSystemError();
    EXPECT_TEXT_EQ(GShownBox.Text, TEXT("GetLastError : 9999\n\n"));
}

TEST(MessageDialogDeathTest, LastSystemErrorIsFatalWhenUnattended)
{
    EXPECT_EXIT(
        {
            FAppInfo::SetUnattended(true);
            SetLastError(ERROR_INVALID_PARAMETER);
            FMessageDialog::ShowLastSystemError();
        },
        testing::ExitedWithCode(3), "LowLevelFatalError.*\nGetLastError : 87\n\nThe parameter is not valid.");
}

TEST(PlatformMisc, SystemErrorTextIsCutAtItsLineBreak)
{
    TCHAR Buffer[64];
    EXPECT_TEXT_EQ(FPlatformMisc::GetSystemErrorText(Buffer, 64, ERROR_NOT_ENOUGH_MEMORY), TEXT("There is not enough memory for this operation."));
    SetLastError(ERROR_INVALID_HANDLE);
    EXPECT_TEXT_EQ(FPlatformMisc::GetSystemErrorText(Buffer, 64, 0), TEXT("The handle is not valid."));
    EXPECT_TEXT_EQ(FPlatformMisc::GetSystemErrorText(Buffer, 64, 12345), TEXT(""));
    // Too small a buffer gives no text rather than a cut one.
    EXPECT_TEXT_EQ(FPlatformMisc::GetSystemErrorText(Buffer, 8, ERROR_NOT_ENOUGH_MEMORY), TEXT(""));
}

/*
 * Tests the Windows platform services running over the Win32Compat layer: registry-stored values,
 * clipboard copy and paste, exit requests, console control events, early setup checks, install
 * switches, URL launching, screen-saver suppression, message pumping and GUIDs. Scoped helpers
 * swap process-wide state (the registry root variable, the command line) for one test and restore
 * it in their destructors. The fixture installs a message-box answerer that records each shown
 * text in GShownMessages, and it resets user state, the unattended flag and GExitRequested before
 * and after each test. Death tests run the exit paths in a child process and check its exit code.
 */
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/String.h"
#include "CoreGlobals.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"
#include "Win32Registry.h"
#include "Win32System.h"
#include "Win32User.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // Re-roots the registry file into a fresh folder for one test.
    class FScopedRegistryFolder
    {
    public:
        // Makes a unique folder under /tmp and points VT_USER_ROOT at it, first remembering
        // whether the variable was set and to what.
        FScopedRegistryFolder()
        {
            char Template[] = "/tmp/VantorMiscTest.XXXXXX";
            // mkdtemp replaces the trailing XXXXXX in place, which is why Template is a writable
            // array rather than a pointer to a literal.
            Folder = mkdtemp(Template);
            if (const char* Previous = std::getenv("VT_USER_ROOT"))
            {
                bHadPrevious = true;
                // Copied at once, because the buffer getenv returns may be overwritten by the
                // setenv call below.
                PreviousValue = Previous;
            }
            setenv("VT_USER_ROOT", Folder.c_str(), 1);
        }
        // Restores the variable before deleting the folder, so nothing still points at a removed
        // path while the folder and all that the test wrote there are removed.
        ~FScopedRegistryFolder()
        {
            if (bHadPrevious)
            {
                setenv("VT_USER_ROOT", PreviousValue.c_str(), 1);
            }
            else
            {
                unsetenv("VT_USER_ROOT");
            }
            std::system(("rm -rf '" + Folder + "'").c_str());
        }

    private:
        std::string Folder;
        std::string PreviousValue;
        // Tells an unset variable apart from one set to an empty string, so the destructor can
        // unset it instead of setting it empty.
        bool bHadPrevious = false;
    };

    // Sets the command line for one test and puts the previous one back.
    class FScopedCommandLine
    {
    public:
        explicit FScopedCommandLine(const TCHAR* CommandLine)
            : Previous(FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT(""))
        {
            FCommandLine::Set(CommandLine);
        }
        ~FScopedCommandLine() { FCommandLine::Set(*Previous); }

    private:
        FString Previous;
    };

    // Texts passed to RecordMessageBox, in call order; the fixture clears it before each test.
    std::vector<std::u16string> GShownMessages;

    // Installed through Win32Compat::SetMessageBoxAnswerer in place of a real dialog; it keeps
    // only the text, ignores caption and flags, and always answers IDOK.
    int RecordMessageBox(LPCWSTR Text, LPCWSTR, UINT)
    {
        // The wide text is viewed as char16_t so it can be stored as a std::u16string and compared
        // with u"" literals.
        GShownMessages.push_back(reinterpret_cast<const char16_t*>(Text));
        return IDOK;
    }

    class FMiscServicesTest : public testing::Test
    {
    protected:
        // Every fixture test starts with a clean simulated user state, an empty message record,
        // unattended off and no exit requested.
        virtual void SetUp() override
        {
            Win32Compat::ResetUserState();
            GShownMessages.clear();
            FAppInfo::SetUnattended(false);
            Win32Compat::SetMessageBoxAnswerer(&RecordMessageBox);
            GExitRequested = false;
        }
        virtual void TearDown() override
        {
            // The answerer is removed first, so tests outside this fixture no longer record into
            // GShownMessages.
            Win32Compat::SetMessageBoxAnswerer(nullptr);
            Win32Compat::ResetUserState();
            GExitRequested = false;
        }
    };

    // Drains this thread's queue with PM_REMOVE and reports whether a WM_QUIT was among the
    // messages; everything it reads is discarded, so a second call returns false unless another
    // quit was posted.
    bool HasQuitMessage()
    {
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
        {
            if (Message.message == WM_QUIT)
            {
                return true;
            }
        }
        return false;
    }
}

TEST(MiscServices, StoredValueKeyNestsStoreIdAndSection)
{
    FScopedRegistryFolder Registry;
    // Store id "A/B" and section "C" must nest as Software\A\B\C, with the slash becoming a key
    // separator; the raw registry read below checks this without going through ReadStoredValue.
    ASSERT_TRUE(FWindowsPlatformMisc::SetStoredValue(TEXT("A/B"), TEXT("C"), TEXT("Key"), TEXT("Value")));

    HKEY Key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B\\C", 0, KEY_READ, &Key), static_cast<LONG>(ERROR_SUCCESS));
    DWORD Type = 0;
    char16_t Data[16] = {};
    DWORD Size = sizeof(Data);
    ASSERT_EQ(RegQueryValueExW(Key, u"Key", nullptr, &Type, reinterpret_cast<LPBYTE>(Data), &Size), static_cast<LONG>(ERROR_SUCCESS));
    RegCloseKey(Key);
    EXPECT_EQ(Type, REG_SZ);
    // "Value" is 5 units, so with its terminator the stored size is 6 char16_t, 12 bytes.
    EXPECT_EQ(Size, 6 * sizeof(char16_t)) << "the terminator is stored";
    EXPECT_EQ(std::u16string(Data), u"Value");

    FString Read;
    EXPECT_TRUE(FWindowsPlatformMisc::ReadStoredValue(TEXT("A/B"), TEXT("C"), TEXT("Key"), Read));
    EXPECT_EQ(Read, FString(TEXT("Value")));
    // A value name that was never written reads as false.
    EXPECT_FALSE(FWindowsPlatformMisc::ReadStoredValue(TEXT("A"), TEXT("B/C"), TEXT("Missing"), Read));
}

TEST_F(FMiscServicesTest, ClipboardRoundTripAndAnsiPaste)
{
    // Non-ASCII characters and embedded quotes must survive the round trip unchanged.
    const TCHAR* Text = TEXT("caf\u00e9 \u4e2d \"quoted\"");
    FWindowsPlatformMisc::CopyToClipboard(Text);
    FString Pasted;
    FWindowsPlatformMisc::PasteFromClipboard(Pasted);
    EXPECT_EQ(Pasted, FString(Text));

    // 8-bit text only: bytes above 127 become '?'.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char Ansi[] = "caf\xE9!";
    // The moveable block is handed to SetClipboardData, which owns it on success, so the test does
    // not free it.
    HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, sizeof(Ansi));
    std::memcpy(GlobalLock(Block), Ansi, sizeof(Ansi));
    GlobalUnlock(Block);
    ASSERT_NE(SetClipboardData(CF_TEXT, Block), nullptr);
    CloseClipboard();
    FWindowsPlatformMisc::PasteFromClipboard(Pasted);
    // Only \xE9 lies above 127, so "caf\xE9!" pastes as "caf?!".
    EXPECT_EQ(Pasted, FString(TEXT("caf?!")));

    // An emptied clipboard offers no format at all; the paste must then overwrite Pasted with an
    // empty string rather than keep the earlier text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    FWindowsPlatformMisc::PasteFromClipboard(Pasted);
    EXPECT_TRUE(Pasted.IsEmpty());
}

TEST_F(FMiscServicesTest, RefusedClipboardWriteIsNotFatal)
{
    // The next SetClipboardData call fails with the given code; CopyToClipboard must absorb it,
    // and the clipboard then holds no text.
    Win32Compat::FailNextSetClipboardData(5);
    FWindowsPlatformMisc::CopyToClipboard(TEXT("refused"));
    FString Pasted;
    FWindowsPlatformMisc::PasteFromClipboard(Pasted);
    EXPECT_TRUE(Pasted.IsEmpty());
    // The clipboard was closed again: the next copy works.
    FWindowsPlatformMisc::CopyToClipboard(TEXT("accepted"));
    FWindowsPlatformMisc::PasteFromClipboard(Pasted);
    EXPECT_EQ(Pasted, FString(TEXT("accepted")));
}

TEST(MiscServicesDeathTest, ForcedExitCodeFollowsCriticalError)
{
    // Each block runs in a child process; _Exit(9) is reached only if RequestExit(true) returns,
    // so code 9 would reveal a forced exit that did not end the process. A critical error must
    // give code 3, otherwise code 0.
    EXPECT_EXIT({ GIsCriticalError = true; FPlatformMisc::RequestExit(true); std::_Exit(9); }, testing::ExitedWithCode(3), "");
    EXPECT_EXIT({ GIsCriticalError = false; FPlatformMisc::RequestExit(true); std::_Exit(9); }, testing::ExitedWithCode(0), "");
}

TEST_F(FMiscServicesTest, OrderlyExitPostsQuit)
{
    // An orderly request sets GExitRequested and posts WM_QUIT instead of ending the process.
    FPlatformMisc::RequestExit(false);
    EXPECT_TRUE(GExitRequested);
    EXPECT_TRUE(HasQuitMessage());
}

TEST(MiscServicesDeathTest, ConsoleHandlerSecondEventTerminates)
{
    // The first Ctrl+C must return TRUE and set GExitRequested, else the child exits with 7; the
    // second must end the process with 0 before _Exit(9) runs.
    EXPECT_EXIT(
        {
            GExitRequested = false;
            if (ConsoleControlHandler(CTRL_C_EVENT) != TRUE || !GExitRequested)
            {
                std::_Exit(7);
            }
            ConsoleControlHandler(CTRL_C_EVENT);
            std::_Exit(9);
        },
        testing::ExitedWithCode(0), "");
    // Through the signal: SIGINT reaches the installed handler as a control event.
    EXPECT_EXIT(
        {
            GExitRequested = true;
            SetConsoleCtrlHandler(&ConsoleControlHandler, TRUE);
            raise(SIGINT);
            for (;;)
            {
                pause();
            }
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(FMiscServicesTest, LowResolutionShowsMessageAndQuits)
{
    struct FCase { int Width; int Height; bool bTooLow; };
    // A short height alone (1024 x 400) or a narrow width alone (600 x 800) must count as too low,
    // while 640 x 480 passes.
    const FCase Cases[] = { { 1024, 400, true }, { 600, 800, true }, { 640, 480, false } };
    for (const FCase& Case : Cases)
    {
        // The fixture resets once per test, so each case clears user state, messages and the exit
        // flag itself.
        Win32Compat::ResetUserState();
        GShownMessages.clear();
        GExitRequested = false;
        Win32Compat::FMonitorSetup Monitor = {};
        Monitor.Monitor = { 0, 0, Case.Width, Case.Height };
        // The work area equals the monitor, so no taskbar area makes the usable size smaller than
        // the case.
        Monitor.Work = Monitor.Monitor;
        Monitor.bPrimary = true;
        Monitor.AdapterName = u"\\\\.\\DISPLAY1";
        Monitor.DeviceId = u"MONITOR\\VNT0001\\0000";
        Win32Compat::SetMonitorLayout(&Monitor, 1);

        FWindowsPlatformMisc::EarlyPlatformSetup();
        EXPECT_EQ(GExitRequested.load(), Case.bTooLow) << Case.Width << " x " << Case.Height;
        // HasQuitMessage also empties the queue, so the next case starts without a leftover
        // WM_QUIT.
        EXPECT_EQ(HasQuitMessage(), Case.bTooLow);
        if (Case.bTooLow)
        {
            ASSERT_EQ(GShownMessages.size(), 1u);
            EXPECT_EQ(GShownMessages[0], u"The current resolution is too low to run this game.");
        }
        else
        {
            EXPECT_TRUE(GShownMessages.empty());
        }
    }
}

namespace
{
    // The constructor reaches Pure through the non-virtual CallPure; while the FAbstract part is
    // being built the object's dynamic type is FAbstract, so the call lands on the pure-virtual
    // slot even though FConcrete overrides it.
    struct FAbstract
    {
        FAbstract() { CallPure(); }
        virtual ~FAbstract() = default;
        void CallPure() { Pure(); }
        virtual void Pure() = 0;
    };
    struct FConcrete : FAbstract
    {
        virtual void Pure() override {}
    };
}

TEST(MiscServicesDeathTest, PureCallIsFatal)
{
    // After EarlyPlatformSetup, building an FConcrete must end the child with code 3 and the
    // pure-call text; _Exit(9) runs only if the call returned.
    EXPECT_EXIT(
        {
            FWindowsPlatformMisc::EarlyPlatformSetup();
            FConcrete Object;
            std::_Exit(9);
        },
        testing::ExitedWithCode(3), "Pure virtual function being called");
}

TEST(MiscServices, SystemErrorTextHasNoLineBreaks)
{
    // Whatever text comes back for each listed code must contain neither CR nor LF.
    for (const int32 Code : { 2, 5, 87, 122, 0x7FFFFF })
    {
        TCHAR Buffer[1024];
        const FString Text = FWindowsPlatformMisc::FormatSystemError(Buffer, 1024, Code);
        EXPECT_EQ(Text.Find(TEXT("\r")), INDEX_NONE) << Code;
        EXPECT_EQ(Text.Find(TEXT("\n")), INDEX_NONE) << Code;
    }
    TCHAR Buffer[1024];
    // Code 2 must still produce text, so removing line breaks does not leave a normal message
    // empty.
    EXPECT_FALSE(FString(FWindowsPlatformMisc::FormatSystemError(Buffer, 1024, 2)).IsEmpty());
    EXPECT_EQ(FString(FWindowsPlatformMisc::NativePathSeparator()), FString(TEXT("\\")));
}

TEST_F(FMiscServicesTest, InstallCommands)
{
    struct FCase { const TCHAR* CommandLine; bool bContinue; const char16_t* Message; };
    // Plain start continues; each install switch stops the run, with -installge (also with
    // -allusers) and -uninstallge showing their own failure text and -firstinstall showing
    // nothing.
    const FCase Cases[] = {
        { TEXT("Game.exe"), true, nullptr },
        { TEXT("Game.exe -firstinstall"), false, nullptr },
        { TEXT("Game.exe -installge"), false,
            u"GameExplorer installation failed because you don't have access (check parental control levels and that you are running XP). You should not need Admin access" },
        { TEXT("Game.exe -installge -allusers"), false,
            u"GameExplorer installation failed because you don't have access (check parental control levels and that you are running XP). You should not need Admin access" },
        { TEXT("Game.exe -uninstallge"), false, u"GameExplorer uninstallation failed because you are probably not running Vista." },
    };
    for (const FCase& Case : Cases)
    {
        // Scoped per iteration, so each case's command line is put back before the next one is
        // set.
        FScopedCommandLine CommandLine(Case.CommandLine);
        GShownMessages.clear();
        // The COM init count must be the same after the call, so any COM initialisation done by
        // RunInstallCommands is undone before it returns.
        const int ComCount = Win32Compat::GetComInitCount();
        EXPECT_EQ(FWindowsPlatformMisc::RunInstallCommands(), Case.bContinue) << static_cast<int>(&Case - Cases);
        EXPECT_EQ(Win32Compat::GetComInitCount(), ComCount) << "COM is uninitialised again";
        if (Case.Message)
        {
            ASSERT_EQ(GShownMessages.size(), 1u);
            EXPECT_EQ(GShownMessages[0], Case.Message);
        }
        else
        {
            EXPECT_TRUE(GShownMessages.empty());
        }
    }
    FScopedCommandLine FirstInstall(TEXT("Game.exe -firstinstall"));
    // HandleFirstInstallSwitch returns false when -firstinstall is present and true without it.
    EXPECT_FALSE(FWindowsPlatformMisc::HandleFirstInstallSwitch());
    FScopedCommandLine Plain(TEXT("Game.exe"));
    EXPECT_TRUE(FWindowsPlatformMisc::HandleFirstInstallSwitch());
}

namespace
{
    std::vector<std::vector<std::u16string>> GLaunches;

    // Launcher stub: records the argument list and returns true so LaunchURL treats the launch as
    // done.
    bool RecordLaunch(const TArray<FString>& Arguments)
    {
        std::vector<std::u16string> Vector;
        for (const FString& Argument : Arguments)
        {
            Vector.push_back(std::u16string(*Argument));
        }
        GLaunches.push_back(Vector);
        return true;
    }
}

TEST(MiscServices, UrlLaunchPassesTheTextAsOneArgument)
{
    struct FCase { const TCHAR* Url; const TCHAR* Parms; const char16_t* Expected; };
    // URL and Parms are joined with one space into one argument (second case); blank or missing
    // Parms adds nothing; a MAILTO url keeps its text and drops Parms; text starting with '-' or
    // empty is refused.
    const FCase Cases[] = {
        { TEXT("http://example.com/?q=%1"), nullptr, u"http://example.com/?q=%1" },
        { TEXT("https://example.com/\" --new-window \"x"), TEXT("%1 \"; rm -rf ~"), u"https://example.com/\" --new-window \"x %1 \"; rm -rf ~" },
        { TEXT("http://a/b\\"), TEXT("   "), u"http://a/b\\" },
        { TEXT("MAILTO:someone@example.com "), TEXT("ignored"), u"MAILTO:someone@example.com " },
        { TEXT("-flag"), nullptr, nullptr },
        { TEXT("--help"), TEXT("http://x"), nullptr },
        { TEXT(""), nullptr, nullptr },
    };
    FPlatformProcess::SetUrlLauncher(&RecordLaunch);
    for (const FCase& Case : Cases)
    {
        GLaunches.clear();
        // Preset to "stale" so a success must actively clear the error text.
        FString Error = TEXT("stale");
        FPlatformProcess::LaunchURL(Case.Url, Case.Parms, &Error);
        if (Case.Expected)
        {
            ASSERT_EQ(GLaunches.size(), 1u) << static_cast<int>(&Case - Cases);
            // Exactly two arguments, the launcher and the whole text, so embedded quotes and shell
            // characters cannot become extra arguments.
            ASSERT_EQ(GLaunches[0].size(), 2u);
            EXPECT_EQ(GLaunches[0][0], u"xdg-open");
            EXPECT_EQ(GLaunches[0][1], Case.Expected);
            EXPECT_TRUE(Error.IsEmpty());
        }
        else
        {
            EXPECT_TRUE(GLaunches.empty()) << static_cast<int>(&Case - Cases);
            EXPECT_EQ(Error, FString(TEXT("Failed launching URL")));
        }
    }
    FPlatformProcess::SetUrlLauncher(nullptr);
}

TEST_F(FMiscServicesTest, ScreenSaverSuppressionSendsZeroMouseMove)
{
    const int Before = Win32Compat::GetIdleTimerResetCount();
    FWindowsPlatformMisc::SuppressScreenSaver();
    // Each suppression call resets the idle timer exactly once.
    EXPECT_EQ(Win32Compat::GetIdleTimerResetCount(), Before + 1);
    INPUT Inputs[4];
    const int Count = Win32Compat::GetSentInputs(Inputs, 4);
    ASSERT_GE(Count, 1);
    // The last sent input must be a relative mouse move of zero distance in both directions.
    EXPECT_EQ(Inputs[Count - 1].type, INPUT_MOUSE);
    EXPECT_EQ(Inputs[Count - 1].mi.dwFlags, MOUSEEVENTF_MOVE);
    EXPECT_EQ(Inputs[Count - 1].mi.dx, 0);
    EXPECT_EQ(Inputs[Count - 1].mi.dy, 0);
}

TEST_F(FMiscServicesTest, PumpOutsideMainLoopRestoresFlag)
{
    GPumpingMessagesOutsideOfMainLoop = false;
    // Pumping outside the main loop must leave the flag as it was, false or true.
    FWindowsPlatformMisc::PumpWindowMessages(false);
    EXPECT_FALSE(GPumpingMessagesOutsideOfMainLoop);
    GPumpingMessagesOutsideOfMainLoop = true;
    FWindowsPlatformMisc::PumpWindowMessages(false);
    EXPECT_TRUE(GPumpingMessagesOutsideOfMainLoop);
    // From the main loop the flag is cleared and posted messages are taken.
    PostQuitMessage(0);
    FWindowsPlatformMisc::PumpWindowMessages(true);
    EXPECT_FALSE(GPumpingMessagesOutsideOfMainLoop);
    MSG Message;
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
}

TEST(MiscServices, GuidsAreFreshAndValid)
{
    FGuid First;
    FGuid Second;
    FWindowsPlatformMisc::CreateGuid(First);
    FWindowsPlatformMisc::CreateGuid(Second);
    EXPECT_TRUE(First.IsValid());
    // Two calls in a row must give valid, different GUIDs.
    EXPECT_NE(First, Second);
}

/*
 * Drives FWindowsApplication through the simulated user layer in Win32Compat and records what
 * reaches the message handler. The fixture resets that simulated state, creates a fresh
 * application and attaches an FRecordingMessageHandler. MakeWindow creates windows and keeps them
 * in Created, so TearDown can destroy them before the application is released. Most tests inject
 * or send Win32 messages and then call Pump, which pumps, flushes deferred events, returns the
 * handler's calls joined with "; " and clears them. Each expectation therefore sees only the calls
 * caused since the previous Pump. TearDown puts back the global pumping flag and the deferral
 * console variable that tests change.
 */
#include "CoreTypes.h"
#include "GenericPlatform/GenericWindow.h"
#include "GenericPlatform/GenericWindowDefinition.h"
#include "GenericPlatform/IInputDevice.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "RecordingMessageHandler.h"
#include "Windows/WindowsApplication.h"
#include "Windows/WindowsCursor.h"
#include "Windows/WindowsPlatformMisc.h"
#include "Windows/WindowsWindow.h"
#include "Win32Registry.h"
#include "Win32SetupApi.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Narrows each character to char, keeping only its low byte, so gtest can print mismatches as
    // std::string; non-ASCII text such as 'é' does not survive, which is why such text is compared
    // as FString instead.
    std::string ToUtf8(const FString& Text)
    {
        std::string Result;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            Result += char(Text[Index]);
        }
        return Result;
    }

    class FWindowsApplicationTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Reset before Create so the application reads the default simulated state, not
            // whatever a previous test left.
            Win32Compat::ResetUserState();
            // Cleared so pumping counts as inside the main loop;
            // DeferralFollowsTheFlagAndTheVariable shows that setting it forces deferral.
            GPumpingMessagesOutsideOfMainLoop = false;
            Application = FWindowsApplication::Create();
            Handler = TSharedPtr<FRecordingMessageHandler>(new FRecordingMessageHandler());
            // Every callback from here on is recorded by Handler.
            Application->AttachMessageHandler(Handler);
        }

        void TearDown() override
        {
            // The console variable is process-wide and outlives the fixture, so it is set back to
            // 1 even if this test set 0.
            GPumpingMessagesOutsideOfMainLoop = false;
            SetDeferral(1);
            // Native windows are destroyed while the application still exists; only then are the
            // shared pointers and the application dropped.
            for (TSharedPtr<FWindowsWindow>& Window : Created)
            {
                Window->DestroyNative();
            }
            Created.Empty();
            Application.Reset();
            Handler.Reset();
            Win32Compat::ResetUserState();
        }

        // A border-less regular window (the UI draws its own frame) or one with an OS border.
        TSharedPtr<FWindowsWindow> MakeWindow(bool bHasOSBorder = false, bool bRegular = true)
        {
            // 640x480 at (100,100); only the border and regular flags differ between callers.
            TSharedPtr<FNativeWindowDefinition> Definition(new FNativeWindowDefinition());
            Definition->XDesiredPositionOnScreen = 100.0f;
            Definition->YDesiredPositionOnScreen = 100.0f;
            Definition->WidthDesiredOnScreen = 640.0f;
            Definition->HeightDesiredOnScreen = 480.0f;
            Definition->bHasOSWindowBorder = bHasOSBorder;
            Definition->bIsRegularWindow = bRegular;
            Definition->bAcceptsInput = true;
            Definition->bAppearsInTaskbar = true;
            Definition->bSupportsMaximize = true;
            Definition->bSupportsMinimize = true;
            Definition->Title = TEXT("Test");
            TSharedPtr<GenericWindow> Window = Application->CreateNativeWindow();
            Application->SetUpNativeWindow(Window, Definition, nullptr, true);
            // CreateNativeWindow returns a GenericWindow pointer; the cast assumes it is an
            // FWindowsWindow, and AsShared yields a pointer of that type sharing the existing
            // count.
            TSharedPtr<FWindowsWindow> WindowsWindow = static_cast<FWindowsWindow*>(Window.Get())->AsShared();
            // Created holds a strong reference, so the window lives until TearDown or until a test
            // removes it.
            Created.Add(WindowsWindow);
            return WindowsWindow;
        }

        static void SetDeferral(int32 Value)
        {
            // If the variable is missing the assertion returns from this helper only; the calling
            // test carries on.
            IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(TEXT("Diruv.DeferWindowsMessageProcessing"));
            ASSERT_NE(Variable, nullptr);
            Variable->SetValue(*FString::Printf(TEXT("%d"), Value), EConsoleSetBy::Code);
        }

        // Pumps, flushes and answers the handler's calls since the last reset.
        FString Pump()
        {
            // Flushing right after pumping means deferred records are handled before the calls are
            // read.
            Application->PumpPendingMessages(0.0f);
            Application->FlushDeferredEvents(0.0f);
            FString Result = Handler->Joined();
            // Clearing here is what makes the next Pump report only newer calls.
            Handler->Reset();
            return Result;
        }

        TSharedPtr<FWindowsApplication> Application;
        TSharedPtr<FRecordingMessageHandler> Handler;
        TArray<TSharedPtr<FWindowsWindow>> Created;
    };
}

TEST_F(FWindowsApplicationTest, InjectedMessagesBecomeHandlerCalls)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    ASSERT_NE(hWnd, nullptr);
    // Drains the calls caused by creating and showing the window so the first case starts empty.
    Pump();

    struct FCase
    {
        UINT Message;
        WPARAM wParam;
        LPARAM lParam;
        const TCHAR* Expected;
    };
    // Baseline count of WM_MOVE messages passed to DefWindowProc, compared after the loop.
    const int32 MovesBefore = Win32Compat::GetDefWindowProcCountFor(hWnd, WM_MOVE);
    // Wheel deltas scale as delta/120: 120 gives 1.00, -240 gives -2.00. A move to (-32000,-32000)
    // raises no call. WA_ACTIVE, WA_CLICKACTIVE and WA_INACTIVE map to 0, 1 and 2. Left, middle,
    // right, XBUTTON1 and XBUTTON2 map to 0 to 4. Bit 30 of lParam (0x40000000) sets the
    // character's repeat flag, and SIZE_MINIMIZED sets the resize call's last argument.
    const FCase Cases[] = {
        { WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, TEXT("OnWheelScrolled(1.00)") },
        { WM_MOUSEWHEEL, MAKEWPARAM(0, -240), 0, TEXT("OnWheelScrolled(-2.00)") },
        { WM_MOVE, 0, MAKELPARAM(-32000, -32000), TEXT("") },
        { WM_MOVE, 0, MAKELPARAM(-5, 40), TEXT("OnWindowMoved(-5,40)") },
        { WM_ACTIVATE, WA_ACTIVE, 0, TEXT("OnWindowActivation(0)") },
        { WM_ACTIVATE, WA_CLICKACTIVE, 0, TEXT("OnWindowActivation(1)") },
        { WM_ACTIVATE, WA_INACTIVE, 0, TEXT("OnWindowActivation(2)") },
        { WM_ACTIVATEAPP, 1, 0, TEXT("OnApplicationActivation(true)") },
        { WM_ACTIVATEAPP, 0, 0, TEXT("OnApplicationActivation(false)") },
        { WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), 0, TEXT("OnMouseButtonPressed(3)") },
        { WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), 0, TEXT("OnMouseButtonReleased(4)") },
        { WM_XBUTTONDBLCLK, MAKEWPARAM(0, XBUTTON2), 0, TEXT("OnMouseDoubleClicked(4)") },
        { WM_LBUTTONDOWN, 0, 0, TEXT("OnMouseButtonPressed(0)") },
        { WM_MBUTTONUP, 0, 0, TEXT("OnMouseButtonReleased(1)") },
        { WM_RBUTTONDBLCLK, 0, 0, TEXT("OnMouseDoubleClicked(2)") },
        { WM_CHAR, 'a', 0, TEXT("OnCharacter(97,false)") },
        { WM_CHAR, 'a', 0x40000000, TEXT("OnCharacter(97,true)") },
        { WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), TEXT("OnWindowResized(0,0,true)") },
        { WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), TEXT("OnWindowResized(800,600,false)") },
        { WM_CLOSE, 0, 0, TEXT("OnWindowCloseRequest()") },
        { WM_SETCURSOR, 0, 0, TEXT("OnCursorQuery()") },
        { WM_MOUSEMOVE, 0, 0, TEXT("OnCursorMoved()") },
        { WM_SIZING, 0, 0, TEXT("OnWindowResizing()") },
        { WM_ENTERSIZEMOVE, 0, 0, TEXT("OnWindowReshapeBegin()") },
        { WM_EXITSIZEMOVE, 0, 0, TEXT("OnWindowReshapeEnd()") },
        { WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), 0, TEXT("") },
        // Only Alt+Space reaches the system; every other system character is swallowed.
        { WM_SYSCHAR, 'x', 0x20000000, TEXT("") },
    };
    for (const FCase& Case : Cases)
    {
        // Each message is pumped on its own, so a mismatch names the message that caused it.
        Win32Compat::InjectMessage(hWnd, Case.Message, Case.wParam, Case.lParam);
        EXPECT_EQ(ToUtf8(Pump()), ToUtf8(FString(Case.Expected))) << "message 0x" << std::hex << Case.Message;
    }
    // Only the move to the minimised position is left to the system.
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_MOVE), MovesBefore + 1);
}

TEST_F(FWindowsApplicationTest, KeysResolveSidesAndRepeats)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // Left control twice: the second down is a repeat although Windows' own flag says so
    // for both; the up removes the code so the next down is fresh again.
    Win32Compat::InjectKeyEvent(hWnd, VK_LCONTROL, true, 0, false, 1);
    Win32Compat::InjectKeyEvent(hWnd, VK_LCONTROL, true, 0, false, 1);
    // 162 and 163 are VK_LCONTROL and VK_RCONTROL; the middle argument, the character, is 0 for
    // these modifiers.
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyPressed(162,0,false); OnKeyPressed(162,0,true)");
    Win32Compat::InjectKeyUp(hWnd, VK_LCONTROL);
    Win32Compat::InjectKeyEvent(hWnd, VK_RCONTROL, true, 0, true, 1);
    Win32Compat::InjectKeyUp(hWnd, VK_RCONTROL);
    // The first press of 163 is reported as not a repeat, and the releases carry repeat false.
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyReleased(162,0,false); OnKeyPressed(163,0,false); OnKeyReleased(163,0,false)");

    // An ordinary key keeps Windows' repeat bit and reports its character; the pump's
    // translation adds the typed character with the same repeat bit.
    Win32Compat::InjectMessage(hWnd, WM_KEYDOWN, 'A', 0x40000001);
    // lParam 0x40000001 is a repeat count of 1 with bit 30 set, hence true on both calls; the key
    // reports 65 for 'A', while the translated character is 97, lower-case 'a'.
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyPressed(65,65,true); OnCharacter(97,true)");

    // Right alt carries the extended bit.
    Win32Compat::InjectKeyDown(hWnd, VK_RMENU);
    Win32Compat::InjectKeyUp(hWnd, VK_RMENU);
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyPressed(165,0,false); OnKeyReleased(165,0,false)");
}

TEST_F(FWindowsApplicationTest, ShiftReleaseIsRepairedAtFlush)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    Win32Compat::InjectKeyDown(hWnd, VK_LSHIFT);
    Win32Compat::InjectKeyDown(hWnd, VK_RSHIFT);
    // After this both shifts are tracked as held.
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyPressed(160,0,false); OnKeyPressed(161,0,false)");

    // Windows sends no key-up for the left shift while the right one is held.
    Win32Compat::SetKeyState(VK_LSHIFT, false, false);
    // Only the simulated key state changes, with no message injected; the flush notices the left
    // shift is no longer down and reports the release itself.
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyReleased(160,0,false)");
    // Only once.
    EXPECT_EQ(ToUtf8(Pump()), "");

    // A real key-up for the right shift is reported the ordinary way.
    Win32Compat::InjectKeyUp(hWnd, VK_RSHIFT);
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyReleased(161,0,false)");
}

TEST_F(FWindowsApplicationTest, SystemKeysReachTheSystem)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // Alt+Space: not deferred; the pump translates it into the system character that
    // opens the system menu.
    Win32Compat::SetKeyState(VK_LMENU, true, false);
    // lParam 0x20390001 holds a repeat count of 1, the scan code in bits 16 to 23, and bit 29, the
    // context code for Alt held.
    Win32Compat::InjectMessage(hWnd, WM_SYSKEYDOWN, VK_SPACE, 0x20390001);
    EXPECT_EQ(ToUtf8(Pump()), "");
    // The handler gets no call, yet DefWindowProc sees the key once and one system menu request is
    // counted.
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_SYSKEYDOWN), 1);
    EXPECT_EQ(Win32Compat::GetSystemMenuRequestCount(hWnd), 1);

    // Another system key is deferred, resolved and still given to the system.
    Win32Compat::InjectMessage(hWnd, WM_SYSKEYDOWN, 'X', 0x202D0001);
    // Reported as key 88 with character 88, and the DefWindowProc count rises to 2.
    EXPECT_EQ(ToUtf8(Pump()), "OnKeyPressed(88,88,false)");
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_SYSKEYDOWN), 2);

    // Alt+F4 is not deferred: the system closes the window.
    Win32Compat::InjectMessage(hWnd, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    // The system's close command comes back as a close request.
    EXPECT_EQ(ToUtf8(Pump()), "OnWindowCloseRequest()");
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_SYSKEYDOWN), 3);
    Win32Compat::SetKeyState(VK_LMENU, false, false);
}

TEST_F(FWindowsApplicationTest, DeferralFollowsTheFlagAndTheVariable)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // Pumping outside the main loop keeps records until the flush.
    GPumpingMessagesOutsideOfMainLoop = true;
    Win32Compat::InjectMessage(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    Win32Compat::InjectMessage(hWnd, WM_CHAR, 'b', 0);
    // Messages become records here; the handler sees nothing until the flush.
    Application->PumpPendingMessages(0.0f);
    EXPECT_EQ(Application->GetNumDeferredMessages(), 2);
    EXPECT_EQ(ToUtf8(Handler->Joined()), "");
    Application->FlushDeferredEvents(0.0f);
    EXPECT_EQ(Application->GetNumDeferredMessages(), 0);
    // The flush replays the records in arrival order.
    EXPECT_EQ(ToUtf8(Handler->Joined()), "OnWheelScrolled(1.00); OnCharacter(98,false)");
    Handler->Reset();

    // With the variable at 0 every message is processed inside the window procedure.
    SetDeferral(0);
    // With deferral off the pump alone delivers the call and leaves no record; TearDown sets the
    // variable back to 1.
    Win32Compat::InjectMessage(hWnd, WM_CHAR, 'c', 0);
    Application->PumpPendingMessages(0.0f);
    EXPECT_EQ(Application->GetNumDeferredMessages(), 0);
    EXPECT_EQ(ToUtf8(Handler->Joined()), "OnCharacter(99,false)");
}

TEST_F(FWindowsApplicationTest, WindowThatCannotReceiveInputLosesInputMessages)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // While the handler refuses input, the key, button and wheel messages produce no calls in the
    // Pump below.
    Handler->bCanReceiveInput = false;
    Win32Compat::InjectMessage(hWnd, WM_KEYDOWN, 'A', 1);
    Win32Compat::InjectMessage(hWnd, WM_LBUTTONDOWN, 0, 0);
    Win32Compat::InjectMessage(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // Not input messages: still delivered.
    Win32Compat::InjectMessage(hWnd, WM_CLOSE, 0, 0);
    Win32Compat::InjectMessage(hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(ToUtf8(Pump()), "OnWindowCloseRequest(); OnWindowActivation(0)");

    // Any system command but maximize and restore is swallowed.
    EXPECT_EQ(SendMessageW(hWnd, WM_SYSCOMMAND, SC_MOVE, 0), 0);
    // SendMessageW returned 0 for SC_MOVE without passing it to DefWindowProc, so the system never
    // starts the move.
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_SYSCOMMAND), 0);
}

TEST_F(FWindowsApplicationTest, IsInputMessageTable)
{
    struct FCase
    {
        uint32 Message;
        bool bInput;
    };
    // Membership is decided per message, not by range: neighbours such as WM_NCLBUTTONDOWN and
    // WM_NCRBUTTONDOWN, or WM_CHAR and WM_DEADCHAR, fall on different sides, and WM_SIZE, WM_CLOSE
    // and WM_ACTIVATE are not input.
    const FCase Cases[] = {
        { WM_NCMOUSEMOVE, true }, { WM_NCLBUTTONDOWN, false }, { WM_NCLBUTTONDBLCLK, false }, { WM_NCRBUTTONDOWN, true },
        { WM_NCMBUTTONDBLCLK, true }, { 0x00AA, false }, { WM_NCXBUTTONDOWN, true }, { WM_NCXBUTTONDBLCLK, true },
        { WM_INPUT_DEVICE_CHANGE, true }, { WM_INPUT, true }, { WM_KEYDOWN, true }, { WM_CHAR, true }, { WM_DEADCHAR, false },
        { WM_SYSKEYDOWN, true }, { WM_SYSCHAR, true }, { WM_SYSCOMMAND, true }, { WM_MOUSEMOVE, true }, { WM_MOUSEHWHEEL, true },
        { 0x020F, false }, { WM_NCMOUSEHOVER, true }, { WM_MOUSELEAVE, true }, { WM_SIZE, false }, { WM_CLOSE, false },
        { WM_ACTIVATE, false },
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsInputMessage(Case.Message), Case.bInput) << "message 0x" << std::hex << Case.Message;
    }
}

TEST_F(FWindowsApplicationTest, BorderlessWindowAnswersNonClientMessages)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow(false, true);
    HWND hWnd = Window->GetHWnd();
    Pump();

    NCCALCSIZE_PARAMS Params = {};
    // Without an OS border the window procedure answers these non-client messages itself; the next
    // test shows a bordered window passing them to DefWindowProc.
    EXPECT_EQ(SendMessageW(hWnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&Params)), 0);
    EXPECT_EQ(SendMessageW(hWnd, WM_NCPAINT, 1, 0), 0);
    EXPECT_EQ(SendMessageW(hWnd, WM_NCACTIVATE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(hWnd, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    EXPECT_EQ(SendMessageW(hWnd, WM_ERASEBKGND, 0, 0), 1);

    RECT WindowRect;
    GetWindowRect(hWnd, &WindowRect);
    // Screen point 7 and 9 pixels inside the window's top-left corner; the handler receives it in
    // window coordinates, (7,9), as the last recorded call shows.
    const LPARAM Point = MAKELPARAM(WindowRect.left + 7, WindowRect.top + 9);
    struct FCase
    {
        ENativeWindowZone::Type Zone;
        LRESULT HitTest;
    };
    // Each zone the handler reports maps to exactly one hit-test code; Zone is changed before
    // every query.
    const FCase Cases[] = {
        { ENativeWindowZone::NotInWindow, HTNOWHERE }, { ENativeWindowZone::TopLeftBorder, HTTOPLEFT },
        { ENativeWindowZone::TopBorder, HTTOP }, { ENativeWindowZone::TopRightBorder, HTTOPRIGHT },
        { ENativeWindowZone::LeftBorder, HTLEFT }, { ENativeWindowZone::ClientArea, HTCLIENT },
        { ENativeWindowZone::RightBorder, HTRIGHT }, { ENativeWindowZone::BottomLeftBorder, HTBOTTOMLEFT },
        { ENativeWindowZone::BottomBorder, HTBOTTOM }, { ENativeWindowZone::BottomRightBorder, HTBOTTOMRIGHT },
        { ENativeWindowZone::TitleBar, HTCAPTION }, { ENativeWindowZone::MinimizeButton, HTMINBUTTON },
        { ENativeWindowZone::MaximizeButton, HTMAXBUTTON }, { ENativeWindowZone::CloseButton, HTCLOSE },
        { ENativeWindowZone::SystemMenu, HTSYSMENU },
    };
    // Turns on recording of queries such as GetWindowZoneAt, so the last call can be checked
    // below.
    Handler->bRecordQueries = true;
    for (const FCase& Case : Cases)
    {
        Handler->Zone = Case.Zone;
        EXPECT_EQ(SendMessageW(hWnd, WM_NCHITTEST, 0, Point), Case.HitTest) << int32(Case.Zone);
    }
    EXPECT_EQ(ToUtf8(Handler->Calls.Last().Text), "GetWindowZoneAt(7,9)");

    // A handler that does not accept input gets the client area everywhere.
    Handler->Zone = ENativeWindowZone::TitleBar;
    Handler->bCanReceiveInput = false;
    // The handler's zone is overridden: TitleBar would give HTCAPTION, but a handler refusing
    // input gets HTCLIENT.
    EXPECT_EQ(SendMessageW(hWnd, WM_NCHITTEST, 0, Point), HTCLIENT);
}

TEST_F(FWindowsApplicationTest, WindowWithOSBorderLeavesNonClientMessagesToTheSystem)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow(true, true);
    HWND hWnd = Window->GetHWnd();
    Pump();

    // Recording is on, yet the joined calls stay empty: no zone query reaches the handler, and
    // each of the three messages goes to DefWindowProc once.
    Handler->bRecordQueries = true;
    SendMessageW(hWnd, WM_NCPAINT, 1, 0);
    SendMessageW(hWnd, WM_NCACTIVATE, 0, 0);
    SendMessageW(hWnd, WM_NCHITTEST, 0, 0);
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_NCPAINT), 1);
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_NCACTIVATE), 1);
    EXPECT_EQ(Win32Compat::GetDefWindowProcCountFor(hWnd, WM_NCHITTEST), 1);
    EXPECT_EQ(ToUtf8(Handler->Joined()), "");
}

TEST_F(FWindowsApplicationTest, SizeLimitsRoundHalvesUp)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // Limits are rounded to whole pixels with halves going up: 100.5 gives 101, 100.4 gives 100,
    // 1999.5 gives 2000; max height is left unset.
    Handler->SizeLimits = FNativeWindowSizeLimits().SetMinWidth(100.5f).SetMinHeight(100.4f).SetMaxWidth(1999.5f);
    MINMAXINFO Info = {};
    Info.ptMinTrackSize = { 10, 20 };
    Info.ptMaxTrackSize = { 3000, 4000 };
    EXPECT_EQ(SendMessageW(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info)), 0);
    EXPECT_EQ(Info.ptMinTrackSize.x, 101);
    EXPECT_EQ(Info.ptMinTrackSize.y, 100);
    EXPECT_EQ(Info.ptMaxTrackSize.x, 2000);
    // Unset limits keep the system's value.
    EXPECT_EQ(Info.ptMaxTrackSize.y, 4000);
}

TEST_F(FWindowsApplicationTest, WindowActionsCanBeRefused)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // A refused action makes the window procedure return 1, and the maximize does not happen, as
    // IsZoomed shows; each request still raises one OnWindowAction call, numbered 1 to 3 in this
    // order.
    Handler->bAllowWindowAction = false;
    EXPECT_EQ(SendMessageW(hWnd, WM_NCLBUTTONDOWN, HTCAPTION, 0), 1);
    EXPECT_EQ(SendMessageW(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1);
    EXPECT_EQ(SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0), 1);
    EXPECT_EQ(ToUtf8(Pump()), "OnWindowAction(1); OnWindowAction(2); OnWindowAction(3)");
    EXPECT_FALSE(IsZoomed(hWnd));

    // Other hit codes do not ask.
    SendMessageW(hWnd, WM_NCLBUTTONDOWN, HTLEFT, 0);
    EXPECT_EQ(ToUtf8(Pump()), "");

    // Restoring a minimised window does not ask either.
    ShowWindow(hWnd, SW_MINIMIZE);
    // Drains the calls from minimising so the restore is checked on its own.
    Pump();
    // From the minimised state SC_RESTORE returns 0 and restores the window without consulting the
    // handler.
    EXPECT_EQ(SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0), 0);
    EXPECT_FALSE(IsIconic(hWnd));
    EXPECT_EQ(ToUtf8(Pump()).find("OnWindowAction"), std::string::npos);
}

TEST_F(FWindowsApplicationTest, DestroyedWindowIsNotKeptAliveByItsRecord)
{
    // Other keeps the application's window list non-empty, so the count of 1 below shows exactly
    // the destroyed window was removed.
    TSharedPtr<FWindowsWindow> Other = MakeWindow();
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // Deferring the character makes a record for the window exist before the window is destroyed.
    GPumpingMessagesOutsideOfMainLoop = true;
    Win32Compat::InjectMessage(hWnd, WM_CHAR, 'z', 0);
    Application->PumpPendingMessages(0.0f);
    ASSERT_EQ(Application->GetNumDeferredMessages(), 1);

    TWeakPtr<FWindowsWindow> Weak = Window;
    Window->DestroyNative();
    Created.Remove(Window);
    Window.Reset();
    // The weak pointer expiring proves the pending record holds no strong reference to the window.
    EXPECT_FALSE(Weak.IsValid());
    EXPECT_EQ(Application->GetNativeWindows().Num(), 1);

    // The flush drops the dead window's record without a handler call, leaving none pending.
    Application->FlushDeferredEvents(0.0f);
    EXPECT_EQ(ToUtf8(Handler->Joined()), "");
    EXPECT_EQ(Application->GetNumDeferredMessages(), 0);
}

TEST_F(FWindowsApplicationTest, RawMouseInput)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    // Enabling raw mode registers raw input aimed at the window; the registration is looked up by
    // the pair (1, 2).
    Application->SetRawMouseMode(true, Window);
    EXPECT_TRUE(Application->IsRawMouseMode());
    HWND Target = nullptr;
    DWORD Flags = 0;
    ASSERT_TRUE(Win32Compat::GetRawInputRegistration(1, 2, &Target, &Flags));
    EXPECT_EQ(Target, hWnd);

    ASSERT_TRUE(Win32Compat::InjectRawMouse(5, -3, false));
    // Of the two raw inputs only the first, with last argument false, becomes a delta; the second,
    // with true, produces no OnRawCursorDelta.
    ASSERT_TRUE(Win32Compat::InjectRawMouse(100, 100, true));
    Win32Compat::InjectMessage(hWnd, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(ToUtf8(Pump()), "OnRawCursorDelta(5,-3); OnCursorMoved()");

    Application->SetRawMouseMode(false, nullptr);
    // Turning raw mode off removes the registration, and a move then reports only OnCursorMoved.
    EXPECT_FALSE(Win32Compat::GetRawInputRegistration(1, 2, &Target, &Flags));
    Win32Compat::InjectMessage(hWnd, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(ToUtf8(Pump()), "OnCursorMoved()");
}

TEST_F(FWindowsApplicationTest, ConnectedMice)
{
    struct FCase
    {
        Win32Compat::FRawDeviceSetup Devices[2];
        int Count;
        bool bHasMouse;
    };
    // A HID mouse counts; the two RDP_MOU paths, which differ in prefix and letter case, do not; a
    // keyboard does not; a pair with one HID mouse does; an empty list gives false.
    const FCase Cases[] = {
        { { { RIM_TYPEMOUSE, "\\\\?\\HID#VID_046D&PID_C52B#7&1&0000#{378de44c}" } }, 1, true },
        { { { RIM_TYPEMOUSE, "\\\\?\\Root#RDP_MOU#0000#{378de44c}" } }, 1, false },
        { { { RIM_TYPEMOUSE, "\\??\\ROOT#RDP_MOU#0000#{378de44c}" } }, 1, false },
        { { { RIM_TYPEKEYBOARD, "\\\\?\\HID#KBD#1" } }, 1, false },
        { { { RIM_TYPEMOUSE, "\\\\?\\Root#RDP_MOU#0000#{378de44c}" }, { RIM_TYPEMOUSE, "\\\\?\\HID#VID_1#2" } }, 2, true },
        { {}, 0, false },
    };
    for (const FCase& Case : Cases)
    {
        Win32Compat::SetRawInputDevices(Case.Devices, Case.Count);
        // Re-queried after each device list change, so no case depends on the one before.
        Application->QueryConnectedMice();
        EXPECT_EQ(Application->HasMouse(), Case.bHasMouse) << (Case.Count ? Case.Devices[0].Name : "none");
    }
}

TEST_F(FWindowsApplicationTest, DragAndDropReadsTheBestFormat)
{
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    HWND hWnd = Window->GetHWnd();
    Pump();

    const WCHAR* Files[] = { TEXT("C:/a.txt"), TEXT("C:/b.png") };
    struct FCase
    {
        const WCHAR* Text;
        unsigned Formats;
        int FileCount;
        bool bAnsiFiles;
        int32 Kind;
        const TCHAR* ExpectedText;
    };
    // Unicode text wins over ANSI when both are offered, and text wins over file names (the first
    // case offers both). File names read the same whether stored wide or ANSI. Offering nothing
    // gives None.
    const FCase Cases[] = {
        { TEXT("héllo"), Win32Compat::DragUnicodeText | Win32Compat::DragAnsiText, 2, false, EDragDropDataKind::Text, TEXT("héllo") },
        { TEXT("héllo"), Win32Compat::DragAnsiText, 0, false, EDragDropDataKind::Text, nullptr },
        { nullptr, 0, 2, false, EDragDropDataKind::Files, nullptr },
        { nullptr, 0, 2, true, EDragDropDataKind::Files, nullptr },
        { nullptr, 0, 0, false, EDragDropDataKind::None, nullptr },
    };
    for (const FCase& Case : Cases)
    {
        Win32Compat::FDragSimulation Drag;
        Drag.Text = Case.Text;
        Drag.TextFormats = Case.Formats;
        Drag.FileNames = Case.FileCount ? Files : nullptr;
        Drag.FileCount = Case.FileCount;
        Drag.bAnsiFileNames = Case.bAnsiFiles;
        // Released right after reading; the checks below use only Data.
        IDataObject* DataObject = Win32Compat::CreateDragDataObject(Drag);
        const FDragDropOLEData Data = FWindowsApplication::ReadDragDropData(DataObject);
        DataObject->Release();
        EXPECT_EQ(Data.Type, Case.Kind);
        if (Case.Kind == EDragDropDataKind::Text)
        {
            // The ANSI form of a character that does not convert reads as '?'.
            const FString Expected = Case.ExpectedText ? FString(Case.ExpectedText) : FString(TEXT("h?llo"));
            EXPECT_TRUE(Data.OperationText.Equals(Expected, ESearchCase::CaseSensitive)) << ToUtf8(Data.OperationText);
        }
        if (Case.Kind == EDragDropDataKind::Files)
        {
            ASSERT_EQ(Data.OperationFilenames.Num(), 2);
            EXPECT_EQ(ToUtf8(Data.OperationFilenames[0]), "C:/a.txt");
            EXPECT_EQ(ToUtf8(Data.OperationFilenames[1]), "C:/b.png");
        }
    }

    // Through the window's drop target on the game thread: the handler's effects come back.
    Handler->DropEffect = DROPEFFECT_MOVE;
    Win32Compat::FDragSimulation Drag;
    Drag.Text = TEXT("dragged");
    Drag.FileNames = Files;
    Drag.FileCount = 2;
    Drag.AllowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    Win32Compat::FDragSimulationResult Result = {};
    ASSERT_TRUE(Win32Compat::SimulateDrag(hWnd, Drag, &Result));
    EXPECT_EQ(Result.EnterEffect, DROPEFFECT_MOVE);
    EXPECT_EQ(Result.DropEffect, DROPEFFECT_MOVE);
    // Text and files are both offered, and the handler is told about the text.
    EXPECT_EQ(ToUtf8(Handler->Joined()), "OnDragEnterText(dragged); OnDragOverWindow(); OnDropOnWindow()");
}

TEST_F(FWindowsApplicationTest, ModifierKeysCursorAndWorkArea)
{
    // Right control is held but not toggled; caps lock is toggled but not held, which
    // AreCapsLocked reports as locked.
    Win32Compat::SetKeyState(VK_RCONTROL, true, false);
    Win32Compat::SetKeyState(VK_CAPITAL, false, true);
    const FModifierKeyState Keys = Application->QueryModifierKeys();
    EXPECT_TRUE(Keys.IsRightControlDown());
    EXPECT_FALSE(Keys.IsLeftControlDown());
    EXPECT_FALSE(Keys.IsShiftDown());
    EXPECT_TRUE(Keys.AreCapsLocked());

    // The default simulated monitor left by ResetUserState gives this work area for a rect lying
    // on it.
    const FPlatformRect WorkArea = Application->GetWorkAreaNear(FPlatformRect(10, 10, 20, 20));
    EXPECT_EQ(WorkArea, FPlatformRect(0, 0, 1920, 1040));
    EXPECT_EQ(Application->GetTitleAlignment(), 1);

    ICursor* Cursor = Application->GetCursor().Get();
    EXPECT_EQ(Cursor->GetType(), EMouseCursor::Default);
    EXPECT_EQ(Win32Compat::GetCursorState().Cursor, LoadCursorW(nullptr, IDC_ARROW));
    // None clears the cursor handle; other types load the matching system cursor, e.g.
    // ResizeSouthEast uses IDC_SIZENWSE.
    Cursor->SetType(EMouseCursor::None);
    EXPECT_EQ(Win32Compat::GetCursorState().Cursor, nullptr);
    Cursor->SetType(EMouseCursor::ResizeSouthEast);
    EXPECT_EQ(Win32Compat::GetCursorState().Cursor, LoadCursorW(nullptr, IDC_SIZENWSE));
    // Without cursor files the grab hands fall back to the hand; the eye dropper shows none.
    FWindowsCursor* WindowsCursor = static_cast<FWindowsCursor*>(Cursor);
    EXPECT_EQ(WindowsCursor->GetCursorHandle(EMouseCursor::GrabHand), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(WindowsCursor->GetCursorHandle(EMouseCursor::EyeDropper), nullptr);

    // Show adjusts the display counter as ShowCursor does: hiding drives it negative, showing
    // brings it back to zero or above.
    Cursor->Show(false);
    EXPECT_LT(Win32Compat::GetCursorState().ShowCount, 0);
    Cursor->Show(true);
    EXPECT_GE(Win32Compat::GetCursorState().ShowCount, 0);
    const FPlatformRect Clip(5, 6, 50, 60);
    // Locking to a rect clips the cursor; a null rect removes the clip.
    Cursor->Lock(&Clip);
    EXPECT_TRUE(Win32Compat::GetCursorState().bClipped);
    Cursor->Lock(nullptr);
    EXPECT_FALSE(Win32Compat::GetCursorState().bClipped);
}

TEST_F(FWindowsApplicationTest, DisplayLayoutReadsEdid)
{
    // Only these bytes are set; the native sizes expected below, 1920x1080 and 2560x1440, are read
    // from them.
    BYTE Edid1080[128] = {};
    Edid1080[56] = 0x80;
    Edid1080[58] = 0x70;
    Edid1080[59] = 0x38;
    Edid1080[61] = 0x40;
    BYTE Edid1440[128] = {};
    Edid1440[56] = 0x00;
    Edid1440[58] = 0xA0;
    Edid1440[59] = 0xA0;
    Edid1440[61] = 0x50;

    const Win32Compat::FMonitorSetup Monitors[] = {
        { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, true, TEXT("\\\\.\\DISPLAY1"),
            TEXT("MONITOR\\VNT0001\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0000"), Edid1080, 128 },
        { { 1920, 0, 4480, 1440 }, { 1920, 0, 4480, 1440 }, false, TEXT("\\\\.\\DISPLAY2"),
            TEXT("MONITOR\\VNT0002\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001"), Edid1440, 128 },
        // No "EDID" value: left out of the layout.
        { { -1024, 0, 0, 768 }, { -1024, 0, 0, 768 }, false, TEXT("\\\\.\\DISPLAY3"),
            TEXT("MONITOR\\VNT0003\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0002"), nullptr, 0 },
    };
    Win32Compat::SetMonitorLayout(Monitors, 3);

    FDisplayLayout Layout;
    FDisplayLayout::Query(Layout);
    // The primary size comes from the primary monitor's full rect; its work area is reported
    // separately.
    EXPECT_EQ(Layout.PrimaryDisplayWidth, 1920);
    EXPECT_EQ(Layout.PrimaryDisplayHeight, 1080);
    EXPECT_EQ(Layout.PrimaryDisplayWorkAreaRect, FPlatformRect(0, 0, 1920, 1040));
    // The virtual rect spans all three monitors, including the one without EDID.
    EXPECT_EQ(Layout.VirtualDisplayRect, FPlatformRect(-1024, 0, 4480, 1440));
    // Monitors without EDID are left out, so only two entries remain.
    ASSERT_EQ(Layout.MonitorInfo.Num(), 2);
    // The name is the second backslash-separated part of the device ID.
    EXPECT_EQ(ToUtf8(Layout.MonitorInfo[0].Name), "VNT0001");
    EXPECT_EQ(Layout.MonitorInfo[0].NativeWidth, 1920);
    EXPECT_EQ(Layout.MonitorInfo[0].NativeHeight, 1080);
    EXPECT_TRUE(Layout.MonitorInfo[0].bIsPrimary);
    EXPECT_EQ(ToUtf8(Layout.MonitorInfo[1].Name), "VNT0002");
    EXPECT_EQ(Layout.MonitorInfo[1].NativeWidth, 2560);
    EXPECT_EQ(Layout.MonitorInfo[1].NativeHeight, 1440);
    EXPECT_FALSE(Layout.MonitorInfo[1].bIsPrimary);

    int32 Width = -7;
    int32 Height = -7;
    // On failure the output arguments are left untouched, so the sentinel -7 survives.
    EXPECT_FALSE(FDisplayLayout::QueryMonitorSize(FString(TEXT("VNT0003")), Width, Height));
    EXPECT_EQ(Width, -7);
    EXPECT_EQ(Height, -7);

    // The display-changed event carries a fresh layout.
    TSharedPtr<FWindowsWindow> Window = MakeWindow();
    int32 Raised = 0;
    int32 Monitors2 = 0;
    Application->OnDisplayLayoutChanged().AddLambda([&](const FDisplayLayout& NewLayout) {
        ++Raised;
        Monitors2 = NewLayout.MonitorInfo.Num();
    });
    // Handled within SendMessageW: the delegate fires once, with a freshly queried layout holding
    // the two EDID monitors.
    SendMessageW(Window->GetHWnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
    EXPECT_EQ(Raised, 1);
    EXPECT_EQ(Monitors2, 2);
}

TEST_F(FWindowsApplicationTest, AccessibilityKeysAreKeptAndRestored)
{
    // Recreate the application over a known system state: sticky keys off with its hotkey,
    // toggle keys on with its hotkey.
    Application.Reset();
    Win32Compat::ResetUserState();
    STICKYKEYS Sticky = { sizeof(STICKYKEYS), SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY };
    TOGGLEKEYS Toggle = { sizeof(TOGGLEKEYS), TKF_TOGGLEKEYSON | TKF_HOTKEYACTIVE };
    FILTERKEYS Filter = { sizeof(FILTERKEYS), FKF_HOTKEYACTIVE, 0, 0, 0, 0 };
    Win32Compat::SetAccessibilityKeys(&Sticky, &Toggle, &Filter);
    Application = FWindowsApplication::Create();

    // While running, the hotkeys of features that are off cannot start them.
    Win32Compat::GetAccessibilityKeys(&Sticky, &Toggle, &Filter);
    // Sticky keys and filter keys are off, so their hotkey flags are cleared; toggle keys is on
    // and keeps all its flags.
    EXPECT_EQ(Sticky.dwFlags, 0u);
    EXPECT_EQ(Toggle.dwFlags, TKF_TOGGLEKEYSON | TKF_HOTKEYACTIVE);
    EXPECT_EQ(Filter.dwFlags, 0u);

    // Shutdown puts back the saved flags of the features it changed.
    Application->ShutDownApplication();
    Win32Compat::GetAccessibilityKeys(&Sticky, &Toggle, &Filter);
    EXPECT_EQ(Sticky.dwFlags, SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
    EXPECT_EQ(Filter.dwFlags, FKF_HOTKEYACTIVE);
}

TEST_F(FWindowsApplicationTest, ForceFeedbackAndExternalDevices)
{
    struct FDevice : public IInputDevice
    {
        FString Log;
        void Tick(float) override {}
        void SendControllerEvents() override {}
        void SetMessageHandler(const TSharedPtr<IApplicationMessageHandler>&) override { Log += TEXT("handler;"); }
        void SetChannelValue(int32 ControllerId, int32 Channel, float Value) override
        {
            Log += FString::Printf(TEXT("value %d %d %.1f;"), ControllerId, Channel, double(Value));
        }
        void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) override
        {
            Log += FString::Printf(TEXT("values %d %.1f;"), ControllerId, double(Values.LeftLarge));
        }
    };
    FDevice* Device = new FDevice();
    // A null device is ignored; only the real one is counted.
    Application->AddExternalInputDevice(nullptr);
    // Ownership of Device passes to the shared pointer; the raw pointer stays usable while the
    // application holds it.
    Application->AddExternalInputDevice(TSharedPtr<IInputDevice>(Device));
    EXPECT_EQ(Application->ExternalInputDevices.Num(), 1);

    IForceFeedbackSystem* ForceFeedback = Application->GetForceFeedbackInterface();
    ASSERT_NE(ForceFeedback, nullptr);
    // Both force-feedback calls are forwarded to the external device and logged in call order.
    ForceFeedback->SetFeedbackChannelValue(1, 2, 0.5f);
    FForceFeedbackValues Values;
    Values.LeftLarge = 1.0f;
    ForceFeedback->SetFeedbackChannelValues(0, Values);
    // Attaching a handler also passes it to the external devices, which adds the last log entry.
    Application->AttachMessageHandler(Handler);
    EXPECT_EQ(ToUtf8(Device->Log), "value 1 2 0.5;values 0 1.0;handler;");
}

/*
 * Tests window management in the Win32 compatibility layer: class registration, creation and
 * destruction message order, client area by style and WM_NCCALCSIZE, show states and placement,
 * activation, focus and capture, message queue order and filters, cross-thread sends, default
 * procedure behaviour and registered messages. RecordingProc logs every message it receives into
 * GRecorded. Two flags change its answers: GFailCreate makes it refuse WM_CREATE, and
 * GWholeWindowClient makes the client area cover the whole window. The fixture clears the log and
 * both flags and resets global state before each test. Count and Last query the log, and Pump
 * drains the queue through TranslateMessage and DispatchMessageW.
 */
#include "Win32User.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
    struct FRecordedMessage
    {
        HWND Window;
        UINT Message;
        WPARAM WParam;
        LPARAM LParam;
    };

    // Shared by RecordingProc and the fixture helpers. Tests clear it before a step when only that
    // step's messages should be counted.
    std::vector<FRecordedMessage> GRecorded;
    bool GWholeWindowClient = false;
    bool GFailCreate = false;

    LRESULT RecordingProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        GRecorded.push_back({ Window, Message, WParam, LParam });
        // Returning -1 from WM_CREATE makes CreateWindowExW fail and return null.
        if (Message == WM_CREATE && GFailCreate)
        {
            return -1;
        }
        // A nonzero wParam marks the calc-size form. Returning 0 without touching the proposed
        // rectangle leaves the client area equal to the whole window.
        if (Message == WM_NCCALCSIZE && WParam && GWholeWindowClient)
        {
            return 0;
        }
        return DefWindowProcW(Window, Message, WParam, LParam);
    }

    class Win32UserWindowTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            Win32Compat::ResetUserState();
            GRecorded.clear();
            GWholeWindowClient = false;
            GFailCreate = false;
            WNDCLASSW Class{};
            Class.style = CS_DBLCLKS;
            Class.lpfnWndProc = RecordingProc;
            Class.lpszClassName = u"TestWindow";
            ASSERT_NE(RegisterClassW(&Class), 0);
        }
        void TearDown() override { Win32Compat::ResetUserState(); }

        // The defaults, an 800 x 600 window at (100, 50), are the geometry the client-area and
        // placement expectations are computed from.
        HWND Create(DWORD Style, int X = 100, int Y = 50, int Width = 800, int Height = 600, DWORD ExStyle = 0)
        {
            return CreateWindowExW(ExStyle, u"TestWindow", u"Title", Style, X, Y, Width, Height, nullptr, nullptr, nullptr, nullptr);
        }

        int Count(UINT Message) const
        {
            int Found = 0;
            for (const FRecordedMessage& Record : GRecorded)
            {
                Found += Record.Message == Message ? 1 : 0;
            }
            return Found;
        }

        // Searches from the end so it returns the most recent matching message, or null when none
        // was logged.
        const FRecordedMessage* Last(UINT Message) const
        {
            for (auto It = GRecorded.rbegin(); It != GRecorded.rend(); ++It)
            {
                if (It->Message == Message)
                {
                    return &*It;
                }
            }
            return nullptr;
        }

        void Pump()
        {
            MSG Message;
            while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
        }
    };
}

TEST_F(Win32UserWindowTest, ClassRegistrationAndCreationFailures)
{
    WNDCLASSW Class{};
    Class.lpfnWndProc = RecordingProc;
    Class.lpszClassName = u"testwindow";
    // Class names compare case-insensitively, so "testwindow" collides with the "TestWindow"
    // registered in SetUp.
    EXPECT_EQ(RegisterClassW(&Class), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    EXPECT_EQ(CreateWindowExW(0, u"Unknown", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    GFailCreate = true;
    // Even though creation fails, the log starts with WM_NCCREATE, holds exactly one WM_DESTROY
    // and ends with WM_NCDESTROY.
    EXPECT_EQ(Create(WS_POPUP), nullptr);
    // A refused WM_CREATE still tears the window down with both destruction messages.
    ASSERT_GE(GRecorded.size(), 4u);
    EXPECT_EQ(GRecorded[0].Message, WM_NCCREATE);
    EXPECT_EQ(Count(WM_DESTROY), 1);
    EXPECT_EQ(GRecorded.back().Message, WM_NCDESTROY);
}

TEST_F(Win32UserWindowTest, CreationAndDestructionMessagesInOrder)
{
    HWND Window = Create(WS_POPUP);
    ASSERT_NE(Window, nullptr);
    ASSERT_GE(GRecorded.size(), 3u);
    EXPECT_EQ(GRecorded[0].Message, WM_NCCREATE);
    // WM_NCCALCSIZE runs between WM_NCCREATE and WM_CREATE, so the client area is known before
    // WM_CREATE.
    EXPECT_EQ(GRecorded[1].Message, WM_NCCALCSIZE);
    EXPECT_EQ(GRecorded[2].Message, WM_CREATE);

    WCHAR Text[16];
    EXPECT_EQ(GetWindowTextW(Window, Text, 16), 5);
    EXPECT_EQ(std::u16string(Text), u"Title");
    // The return value counts characters copied without the terminator. A buffer of 3 holds "Ti"
    // plus the terminator, so 2 is returned.
    EXPECT_EQ(GetWindowTextW(Window, Text, 3), 2);
    EXPECT_EQ(std::u16string(Text), u"Ti");

    GRecorded.clear();
    EXPECT_TRUE(DestroyWindow(Window));
    ASSERT_EQ(GRecorded.size(), 2u);
    EXPECT_EQ(GRecorded[0].Message, WM_DESTROY);
    EXPECT_EQ(GRecorded[1].Message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(Window));
    // Once destroyed, the handle is invalid: a second DestroyWindow and a PostMessageW to it both
    // fail.
    EXPECT_FALSE(DestroyWindow(Window));
    EXPECT_FALSE(PostMessageW(Window, WM_USER, 0, 0));
}

TEST_F(Win32UserWindowTest, ClientAreaFollowsStylesAndNcCalcSize)
{
    struct FCase
    {
        DWORD Style;
        bool bWholeWindow;
        RECT Expected;  // client rectangle of an 800 x 600 window at (100, 50), in screen coordinates
    };
    // Borders are worked out as client position minus window position. Caption and sysmenu: left
    // 103-100 = 3, top 76-50 = 26, right 900-897 = 3, bottom 650-647 = 3. WS_OVERLAPPEDWINDOW: 8,
    // 31, 8 and 8. With the whole-window answer the client equals the window.
    const FCase Cases[] = {
        { WS_POPUP, false, { 100, 50, 900, 650 } },
        { WS_POPUP | WS_CAPTION | WS_SYSMENU, false, { 103, 76, 897, 647 } },
        { WS_OVERLAPPEDWINDOW, false, { 108, 81, 892, 642 } },
        { WS_OVERLAPPEDWINDOW, true, { 100, 50, 900, 650 } },
    };
    for (const FCase& Case : Cases)
    {
        GWholeWindowClient = Case.bWholeWindow;
        HWND Window = Create(Case.Style);
        ASSERT_NE(Window, nullptr);
        // SWP_FRAMECHANGED makes the layer send WM_NCCALCSIZE again, so the client area is
        // measured after a recomputation as well as after creation.
        SetWindowPos(Window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        POINT Origin{ 0, 0 };
        ClientToScreen(Window, &Origin);
        RECT Client;
        GetClientRect(Window, &Client);
        EXPECT_EQ(Origin.x, Case.Expected.left) << std::hex << Case.Style;
        EXPECT_EQ(Origin.y, Case.Expected.top) << std::hex << Case.Style;
        EXPECT_EQ(Client.right, Case.Expected.right - Case.Expected.left) << std::hex << Case.Style;
        EXPECT_EQ(Client.bottom, Case.Expected.bottom - Case.Expected.top) << std::hex << Case.Style;

        // AdjustWindowRectEx is the inverse of the default client computation.
        RECT Grown{ 0, 0, 100, 100 };
        // For WS_OVERLAPPEDWINDOW, {0, 0, 100, 100} grows left to -8, which is 100 - 108. The
        // check is skipped for the whole-window case because AdjustWindowRectEx never sees the
        // procedure's answer.
        AdjustWindowRectEx(&Grown, Case.Style, FALSE, 0);
        if (!Case.bWholeWindow)
        {
            EXPECT_EQ(Grown.left, 100 - Case.Expected.left);
            EXPECT_EQ(Grown.top, 50 - Case.Expected.top);
        }
        DestroyWindow(Window);
    }
}

TEST_F(Win32UserWindowTest, MinimiseMaximiseRestoreKeepNormalPlacement)
{
    HWND Window = Create(WS_OVERLAPPEDWINDOW);
    GWholeWindowClient = true;
    ShowWindow(Window, SW_SHOW);
    GRecorded.clear();

    ShowWindow(Window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(Window));
    RECT Rect;
    GetWindowRect(Window, &Rect);
    // A minimised window is parked at (-32000, -32000), and WM_MOVE reports that position.
    EXPECT_EQ(Rect.left, -32000);
    EXPECT_EQ(Rect.top, -32000);
    const FRecordedMessage* Move = Last(WM_MOVE);
    ASSERT_NE(Move, nullptr);
    EXPECT_EQ(GET_X_LPARAM(Move->LParam), -32000);
    EXPECT_EQ(GET_Y_LPARAM(Move->LParam), -32000);
    const FRecordedMessage* Size = Last(WM_SIZE);
    ASSERT_NE(Size, nullptr);
    EXPECT_EQ(Size->WParam, SIZE_MINIMIZED);

    WINDOWPLACEMENT Placement{};
    Placement.length = sizeof(WINDOWPLACEMENT);
    ASSERT_TRUE(GetWindowPlacement(Window, &Placement));
    EXPECT_EQ(Placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // The normal rectangle is unchanged while minimised, so placement still reports 100..900.
    EXPECT_EQ(Placement.rcNormalPosition.left, 100);
    EXPECT_EQ(Placement.rcNormalPosition.right, 900);

    ShowWindow(Window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(Window));
    GetWindowRect(Window, &Rect);
    EXPECT_EQ(Rect.left, 100);
    EXPECT_EQ(Rect.bottom, 650);
    EXPECT_EQ(Last(WM_SIZE)->WParam, SIZE_RESTORED);

    ShowWindow(Window, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(Window));
    GetWindowRect(Window, &Rect);
    // Maximised, the window rectangle extends to (1920, 1040).
    EXPECT_EQ(Rect.right, 1920);
    EXPECT_EQ(Rect.bottom, 1040);
    EXPECT_EQ(Last(WM_SIZE)->WParam, SIZE_MAXIMIZED);

    // Minimising a maximised window restores to maximised; the normal rectangle survives both.
    ShowWindow(Window, SW_MINIMIZE);
    // Restoring a window minimised from maximised returns it to maximised. Only a second
    // SW_RESTORE returns it to the saved normal rectangle at (100, 50).
    ShowWindow(Window, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(Window));
    ShowWindow(Window, SW_RESTORE);
    GetWindowRect(Window, &Rect);
    EXPECT_EQ(Rect.left, 100);
    EXPECT_EQ(Rect.top, 50);

    // A placement round trip puts a moved window back.
    ASSERT_TRUE(GetWindowPlacement(Window, &Placement));
    MoveWindow(Window, 10, 10, 300, 200, TRUE);
    // SetWindowPlacement applies the rectangle saved before MoveWindow, undoing the move.
    ASSERT_TRUE(SetWindowPlacement(Window, &Placement));
    GetWindowRect(Window, &Rect);
    EXPECT_EQ(Rect.left, 100);
    EXPECT_EQ(Rect.right, 900);

    Placement.length = 40;
    // A length other than sizeof(WINDOWPLACEMENT) is rejected.
    EXPECT_FALSE(GetWindowPlacement(Window, &Placement));
}

TEST_F(Win32UserWindowTest, ShowHideAndWindowInfo)
{
    HWND Window = Create(WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(IsWindowVisible(Window));
    // ShowWindow returns the previous visibility. SW_SHOWNA shows the window without activating
    // it, and a repeated show sends no second WM_SHOWWINDOW.
    EXPECT_FALSE(ShowWindow(Window, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(Window));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(Count(WM_SHOWWINDOW), 1);
    EXPECT_TRUE(ShowWindow(Window, SW_SHOWNA));
    EXPECT_EQ(Count(WM_SHOWWINDOW), 1);
    EXPECT_TRUE(ShowWindow(Window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(Window));

    WINDOWINFO Info{};
    Info.cbSize = sizeof(WINDOWINFO);
    ASSERT_TRUE(GetWindowInfo(Window, &Info));
    // The overlapped style's 8-pixel border matches the client offsets in the client-area test. A
    // cbSize other than sizeof(WINDOWINFO), such as 56, is rejected.
    EXPECT_EQ(Info.cxWindowBorders, 8u);
    Info.cbSize = 56;
    EXPECT_FALSE(GetWindowInfo(Window, &Info));

    SetWindowLongW(Window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(Window, GWL_STYLE)), WS_POPUP);
    // EnableWindow returns whether the window was disabled before the call: FALSE when disabling
    // an enabled window, TRUE when re-enabling.
    EXPECT_TRUE(EnableWindow(Window, FALSE) == FALSE);
    EXPECT_FALSE(IsWindowEnabled(Window));
    EXPECT_TRUE(EnableWindow(Window, TRUE));
}

TEST_F(Win32UserWindowTest, ActivationFocusAndCapture)
{
    HWND First = Create(WS_POPUP);
    HWND Second = Create(WS_POPUP);
    // The first window shown becomes active, foreground and focused, announced by WM_ACTIVATEAPP
    // TRUE and WA_ACTIVE.
    ShowWindow(First, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), First);
    EXPECT_EQ(GetForegroundWindow(), First);
    EXPECT_EQ(GetFocus(), First);
    EXPECT_EQ(Last(WM_ACTIVATEAPP)->WParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(LOWORD(Last(WM_ACTIVATE)->WParam), WA_ACTIVE);

    ShowWindow(Second, SW_SHOWNA);
    GRecorded.clear();
    Win32Compat::InjectMouseButton(Second, WM_LBUTTONDOWN);
    // Clicking an inactive window activates it by mouse; the first one is told it lost.
    std::vector<std::pair<HWND, WORD>> Activations;
    for (const FRecordedMessage& Record : GRecorded)
    {
        if (Record.Message == WM_ACTIVATE)
        {
            Activations.push_back({ Record.Window, LOWORD(Record.WParam) });
        }
    }
    ASSERT_EQ(Activations.size(), 2u);
    // Deactivation of the old window is sent before activation of the clicked one, and the click
    // also moves Second to the top of the Z order (index 0).
    EXPECT_EQ(Activations[0], std::make_pair(First, WA_INACTIVE));
    EXPECT_EQ(Activations[1], std::make_pair(Second, WA_CLICKACTIVE));
    EXPECT_EQ(Count(WM_KILLFOCUS), 1);
    EXPECT_EQ(Count(WM_SETFOCUS), 1);
    EXPECT_EQ(Win32Compat::GetWindowZOrder(Second), 0);

    // SetCapture returns the previous capture window, null here. ReleaseCapture then sends exactly
    // one WM_CAPTURECHANGED.
    EXPECT_EQ(SetCapture(First), nullptr);
    EXPECT_EQ(GetCapture(), First);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Count(WM_CAPTURECHANGED), 1);

    // Destroying the active window leaves no window active.
    DestroyWindow(Second);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Win32UserWindowTest, QueueOrderFiltersAndQuit)
{
    HWND First = Create(WS_POPUP);
    HWND Second = Create(WS_POPUP);
    PostMessageW(First, WM_USER + 1, 1, 0);
    PostMessageW(Second, WM_USER + 2, 2, 0);
    PostMessageW(First, WM_APP, 3, 0);
    PostQuitMessage(7);

    MSG Message{};
    // With PM_NOREMOVE and a window filter, Second's message is returned but left queued for the
    // drain loop below.
    ASSERT_TRUE(PeekMessageW(&Message, Second, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(Message.message, WM_USER + 2);
    // A range filter removes only the WM_APP message, leaving the earlier messages in place.
    ASSERT_TRUE(PeekMessageW(&Message, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(Message.wParam, 3u);
    // The quit message waits until the queue has nothing else.
    std::vector<UINT> Order;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
    {
        Order.push_back(Message.message);
        if (Message.message == WM_QUIT)
        {
            EXPECT_EQ(Message.wParam, 7u);
        }
    }
    // Posted messages come out in post order, and WM_QUIT carries the exit code 7 as wParam.
    EXPECT_EQ(Order, (std::vector<UINT>{ WM_USER + 1, WM_USER + 2, WM_QUIT }));
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));

    PostMessageW(First, WM_USER, 5, 6);
    ASSERT_TRUE(GetMessageW(&Message, nullptr, 0, 0));
    GRecorded.clear();
    // DispatchMessageW returns the procedure's result; the default answer to WM_USER is 0, and the
    // original lParam reaches the procedure.
    EXPECT_EQ(DispatchMessageW(&Message), 0);
    ASSERT_EQ(GRecorded.size(), 1u);
    EXPECT_EQ(GRecorded[0].LParam, 6);
}

TEST_F(Win32UserWindowTest, SendFromAnotherThreadIsDeliveredByPeek)
{
    HWND Window = Create(WS_POPUP);
    PostMessageW(Window, WM_USER + 1, 0, 0);
    LRESULT Answer = 0;
    // SendMessageW from another thread blocks until this thread handles the message inside a
    // PeekMessageW call.
    std::thread Sender([&]() { Answer = SendMessageW(Window, WM_NCACTIVATE, 0, 0); });
    // Wait until the sent message is queued: PM_QS_SENDMESSAGE delivers it and nothing else.
    while (Count(WM_NCACTIVATE) == 0)
    {
        MSG Message;
        // With PM_QS_SENDMESSAGE the peek handles the pending sent message but returns FALSE, so
        // the posted WM_USER + 1 is neither returned nor dispatched.
        EXPECT_FALSE(PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE));
        std::this_thread::yield();
    }
    Sender.join();
    // TRUE is the default procedure's answer to WM_NCACTIVATE.
    EXPECT_EQ(Answer, TRUE);
    EXPECT_EQ(Count(WM_USER + 1), 0);
    MSG Message;
    EXPECT_TRUE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Message.message, WM_USER + 1);
}

TEST_F(Win32UserWindowTest, DefaultProcedureAnswersAndRecords)
{
    HWND Window = Create(WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
    ShowWindow(Window, SW_SHOW);
    const int ClosesBefore = Win32Compat::GetDefWindowProcCount(WM_SYSKEYDOWN);

    struct FHit
    {
        int X;
        int Y;
        LRESULT Expected;
    };
    // The window is 400 x 300 at the origin with 8-pixel borders, so (2, 150) is the left edge,
    // (397, 150) the right edge, (200, 15) inside the caption band, and (500, 500) outside the
    // window.
    const FHit Hits[] = {
        { 200, 150, HTCLIENT }, { 200, 15, HTCAPTION }, { 2, 150, HTLEFT }, { 397, 150, HTRIGHT },
        { 2, 2, HTTOPLEFT }, { 397, 297, HTBOTTOMRIGHT }, { 500, 500, HTNOWHERE },
    };
    for (const FHit& Hit : Hits)
    {
        EXPECT_EQ(DefWindowProcW(Window, WM_NCHITTEST, 0, MAKELPARAM(Hit.X, Hit.Y)), Hit.Expected) << Hit.X << "," << Hit.Y;
    }

    // Alt+Space asks for the system menu; Alt+F4 closes the window through SC_CLOSE.
    Win32Compat::InjectKeyDown(Window, VK_LMENU);
    // Alt is still held when space goes down, so the key is a system key and the default procedure
    // records one system-menu request for this window.
    Win32Compat::InjectKeyDown(Window, VK_SPACE);
    Pump();
    EXPECT_EQ(Win32Compat::GetSystemMenuRequestCount(Window), 1);
    Win32Compat::InjectKeyUp(Window, VK_SPACE);
    // Alt stays down from the earlier injection. F4 then goes through WM_SYSKEYDOWN and SC_CLOSE
    // to a single WM_CLOSE, whose default handling destroys the window.
    Win32Compat::InjectKeyDown(Window, VK_F4);
    Pump();
    EXPECT_GT(Win32Compat::GetDefWindowProcCount(WM_SYSKEYDOWN), ClosesBefore);
    EXPECT_EQ(Count(WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(Window));
}

TEST_F(Win32UserWindowTest, RegisteredMessagesAndThreadIds)
{
    const UINT Id = RegisterWindowMessageW(u"TaskbarButtonCreated");
    // Registered ids start at 0xC000. Names compare case-insensitively, so both spellings share
    // one id, and a different name gets another id.
    EXPECT_GE(Id, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"taskbarbuttoncreated"), Id);
    EXPECT_NE(RegisterWindowMessageW(u"Other"), Id);

    HWND Window = Create(WS_POPUP);
    DWORD Process = 0;
    // GetWindowThreadProcessId returns the creating thread and writes a nonzero process id.
    EXPECT_EQ(GetWindowThreadProcessId(Window, &Process), GetCurrentThreadId());
    EXPECT_NE(Process, 0u);
    EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
    // Only the null-instance stock icon is expected to load; an unknown instance and resource id
    // yield null.
    EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEW(123)), nullptr);
}

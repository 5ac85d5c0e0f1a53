// The Windows platform application: window procedure, deferred message processing, keys,
// raw mouse, drag and drop and the accessibility shortcut keys.
//
// The deferral variable lives in process storage rather than in the application: the
// console manager keeps a variable (and the int32 it is bound to) after it is unregistered
// with keep-state, so storage inside the application would be written after the
// application is gone.
#include "Windows/WindowsApplication.h"

#include "Containers/Map.h"
#include "GenericPlatform/GenericWindow.h"
#include "GenericPlatform/IInputDevice.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/ThreadingBase.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Windows/WindowsCursor.h"
#include "Windows/WindowsPlatformMisc.h"
#include "Windows/WindowsTextInputMethodSystem.h"
#include "Windows/WindowsWindow.h"
#include "Windows/XInputGamepads.h"
#include "Win32Dialogs.h"
#include "Win32System.h"

#include <cmath>

VT_DEFINE_LOG_CATEGORY_STATIC(LogWindowsApplication, Log, VeryVerbose)

FWindowsApplication* FWindowsApplication::WindowsApplication = nullptr;

namespace
{
    // Bound to "Diruv.DeferWindowsMessageProcessing".
    int32 GDeferWindowsMessageProcessing = 1;

    // Engine-ini section that holds the six accessibility flags between ReadAccessibilityState and
    // RestoreAccessibilityKeys, which empties it.
    const TCHAR* const AccessibilitySection = TEXT("WindowsApplication.Accessibility");

    // Bit 30 of a key message's lParam: set when the key was already down before this message, so
    // it marks an auto-repeat.
    constexpr LPARAM KeyPreviousStateBit = 0x40000000;
    // Bit 24 of a key message's lParam: set for extended keys, which tells right Ctrl and right
    // Alt from the left ones.
    constexpr LPARAM KeyExtendedBit = 0x01000000;
    // Bit 29 of a key message's lParam, the context code: set when Alt is held while the key is
    // pressed.
    constexpr LPARAM KeyContextBit = 0x20000000;

    // Hit-test codes of the native window zones, indexed by ENativeWindowZone.
    constexpr LRESULT ZoneHitTestCodes[] = {
        HTNOWHERE, HTTOPLEFT, HTTOP, HTTOPRIGHT, HTLEFT, HTCLIENT, HTRIGHT, HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT,
        HTCAPTION, HTMINBUTTON, HTMAXBUTTON, HTCLOSE, HTSYSMENU,
    };

    // Names of input-method messages, notifications and requests for diagnostic texts;
    // built on the first processed message and kept for the life of the process.
    struct FMessageNameTables
    {
        // Keyed by message value; only the input-method messages added below have names.
        TMap<uint32, FString> WindowsMessages;
        // Keyed by IMN code. The codes run from 1 upward in the order of the array below, so the
        // array index plus one is the code: index 0 gives IMN_CLOSESTATUSWINDOW as 1, index 4
        // gives IMN_OPENCANDIDATE as 5.
        TMap<uint32, FString> ImeNotifications;
        // Keyed by IMR code and built the same way: IMR_COMPOSITIONWINDOW becomes 1 and
        // IMR_DOCUMENTFEED 7.
        TMap<uint32, FString> ImeRequests;

        FMessageNameTables()
        {
            WindowsMessages.Add(WM_INPUTLANGCHANGEREQUEST, FString(TEXT("WM_INPUTLANGCHANGEREQUEST")));
            WindowsMessages.Add(WM_INPUTLANGCHANGE, FString(TEXT("WM_INPUTLANGCHANGE")));
            WindowsMessages.Add(WM_IME_SETCONTEXT, FString(TEXT("WM_IME_SETCONTEXT")));
            WindowsMessages.Add(WM_IME_NOTIFY, FString(TEXT("WM_IME_NOTIFY")));
            WindowsMessages.Add(WM_IME_REQUEST, FString(TEXT("WM_IME_REQUEST")));
            WindowsMessages.Add(WM_IME_STARTCOMPOSITION, FString(TEXT("WM_IME_STARTCOMPOSITION")));
            WindowsMessages.Add(WM_IME_COMPOSITION, FString(TEXT("WM_IME_COMPOSITION")));
            WindowsMessages.Add(WM_IME_ENDCOMPOSITION, FString(TEXT("WM_IME_ENDCOMPOSITION")));
            WindowsMessages.Add(WM_IME_CHAR, FString(TEXT("WM_IME_CHAR")));

            // Order matters: inserting or moving an entry shifts the code of every later name by
            // one.
            const TCHAR* const NotificationNames[] = {
                TEXT("IMN_CLOSESTATUSWINDOW"), TEXT("IMN_OPENSTATUSWINDOW"), TEXT("IMN_CHANGECANDIDATE"),
                TEXT("IMN_CLOSECANDIDATE"), TEXT("IMN_OPENCANDIDATE"), TEXT("IMN_SETCONVERSIONMODE"),
                TEXT("IMN_SETSENTENCEMODE"), TEXT("IMN_SETOPENSTATUS"), TEXT("IMN_SETCANDIDATEPOS"),
                TEXT("IMN_SETCOMPOSITIONFONT"), TEXT("IMN_SETCOMPOSITIONWINDOW"), TEXT("IMN_SETSTATUSWINDOWPOS"),
                TEXT("IMN_GUIDELINE"), TEXT("IMN_PRIVATE"),
            };
            // The count comes from the array size, so the fourteen names get keys 1 through 14.
            for (uint32 Index = 0; Index < sizeof(NotificationNames) / sizeof(NotificationNames[0]); ++Index)
            {
                ImeNotifications.Add(Index + 1, FString(NotificationNames[Index]));
            }

            const TCHAR* const RequestNames[] = {
                TEXT("IMR_COMPOSITIONWINDOW"), TEXT("IMR_CANDIDATEWINDOW"), TEXT("IMR_COMPOSITIONFONT"),
                TEXT("IMR_RECONVERTSTRING"), TEXT("IMR_CONFIRMRECONVERTSTRING"), TEXT("IMR_QUERYCHARPOSITION"),
                TEXT("IMR_DOCUMENTFEED"),
            };
            for (uint32 Index = 0; Index < sizeof(RequestNames) / sizeof(RequestNames[0]); ++Index)
            {
                ImeRequests.Add(Index + 1, FString(RequestNames[Index]));
            }
        }

        // A function-local static, built once on the first call; C++ guarantees that construction
        // runs once even if two threads call at the same time.
        static const FMessageNameTables& Get()
        {
            static const FMessageNameTables Tables;
            return Tables;
        }

        // Falls back to the value in hexadecimal when the table has no name, so an unlisted
        // notification 0x10 prints as "0x10".
        static FString NameOf(const TMap<uint32, FString>& Table, uint32 Value)
        {
            const FString* Name = Table.Find(Value);
            return Name ? *Name : FString::Printf(TEXT("0x%x"), Value);
        }
    };

    // Rounds to the nearest integer, halves up.
    LONG RoundHalfUp(float Value)
    {
        // Adding one half before flooring makes 2.5 give 3 and 2.4 give 2; for negatives -2.5
        // gives floor(-2.0) = -2, not -3, so halves always move toward positive infinity.
        return LONG(std::floor(Value + 0.5f));
    }

    // An 8-bit text as UTF-16; characters of 128 and above become '?'.
    FString AnsiToString(const char* Text, SIZE_T MaxLength)
    {
        FString Result;
        // Stops at a NUL or after MaxLength bytes, whichever comes first, so a block without a
        // terminator is not read past its end; a byte such as 0xE9 becomes '?'.
        for (SIZE_T Index = 0; Index < MaxLength && Text[Index] != 0; ++Index)
        {
            const unsigned char Character = static_cast<unsigned char>(Text[Index]);
            Result += FString::FromChar(Character < 128 ? TCHAR(Character) : TCHAR('?'));
        }
        return Result;
    }

    FString WideToString(const WCHAR* Text, SIZE_T MaxLength)
    {
        SIZE_T Length = 0;
        // Same bound as AnsiToString: counts units up to the first NUL or to MaxLength.
        while (Length < MaxLength && Text[Length] != 0)
        {
            ++Length;
        }
        // Reads the WCHAR units as TCHAR, so this relies on the two types having the same size; a
        // text of exactly MaxLength units with no terminator is taken whole.
        return FString(int32(Length), reinterpret_cast<const TCHAR*>(Text));
    }
}

// Messages that count as user input; ProcessDeferredMessage drops these for windows whose handler
// refuses input.
bool IsInputMessage(uint32 Message)
{
    switch (Message)
    {
    case WM_NCMOUSEMOVE:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCXBUTTONDOWN:
    case WM_NCXBUTTONUP:
    case WM_NCXBUTTONDBLCLK:
    case WM_INPUT_DEVICE_CHANGE:
    case WM_INPUT:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSCOMMAND:
    case WM_NCMOUSEHOVER:
    case WM_MOUSEHOVER:
    case WM_NCMOUSELEAVE:
    case WM_MOUSELEAVE:
        return true;
    default:
        // Every client-area mouse message lies from WM_MOUSEFIRST up to WM_MOUSEHWHEEL, which
        // covers moves, all buttons and both wheels.
        return Message >= WM_MOUSEFIRST && Message <= WM_MOUSEHWHEEL;
    }
}

// Window procedure of the registered class. Before Create has set the application, or after its
// destructor has cleared it, messages get default processing.
LRESULT WindowsWndProc(HWND hWnd, uint32 Message, WPARAM wParam, LPARAM lParam)
{
    OnGameThread();
    FWindowsApplication* Application = FWindowsApplication::Get();
    if (Application == nullptr)
    {
        return DefWindowProcW(hWnd, Message, wParam, lParam);
    }
    return Application->ProcessMessage(hWnd, Message, wParam, lParam);
}

// The window is pinned again in ProcessDeferredMessage, so a window destroyed while its message
// waits turns that message into a no-op; X, Y and RawInputFlags are read only for WM_INPUT.
FDeferredWindowsMessage::FDeferredWindowsMessage(const TSharedPtr<FWindowsWindow>& InNativeWindow, HWND InHWnd, uint32 InMessage,
    WPARAM InWParam, LPARAM InLParam, int32 InX, int32 InY, int32 InRawInputFlags)
    : NativeWindow(InNativeWindow)
    , hWND(InHWnd)
    , Message(InMessage)
    , wParam(InWParam)
    , lParam(InLParam)
    , X(InX)
    , Y(InY)
    , RawInputFlags(InRawInputFlags)
{
}

TSharedPtr<FWindowsApplication> FWindowsApplication::Create()
{
    HINSTANCE InstanceHandle = nullptr;
    HICON AppIconHandle = LoadIconW(InstanceHandle, MAKEINTRESOURCEW(123));
    if (AppIconHandle == nullptr)
    {
        // Falls back to the stock application icon when the resource icon cannot be loaded.
        AppIconHandle = LoadIconW(nullptr, IDI_APPLICATION);
    }

    TSharedPtr<FWindowsApplication> Application(new FWindowsApplication(InstanceHandle, AppIconHandle));
    // The static pointer read by WindowsWndProc; it does not own the object, so the returned
    // shared pointer must keep the application alive while its windows can still receive messages.
    WindowsApplication = Application.Get();
    return Application;
}

FWindowsApplication::FWindowsApplication(HINSTANCE InInstanceHandle, HICON IconHandle)
    : GenericApplication(TSharedPtr<ICursor>(new FWindowsCursor()))
    , InstanceHandle(InInstanceHandle)
{
    // Gamepads are built with the handler held at this point; AttachMessageHandler later hands
    // them each new handler.
    XInputGamepads = FXInputGamepads::Create(MessageHandler);

    // Binds the console variable to the process-wide int that DeferMessage reads on every
    // deferrable message.
    DeferMessageProcessingVariable = FConsoleManager::Get().RegisterIntVariableLink(TEXT("Diruv.DeferWindowsMessageProcessing"),
        GDeferWindowsMessageProcessing,
        TEXT("Whether windows message processing is deferred until tick or if they are processed immediately"),
        EConsoleObjectFlags::None);

    // Keeps Windows from replacing a window that stops answering messages with a ghost window, as
    // could happen while the game thread is busy.
    DisableProcessWindowsGhosting();
    // Registration must succeed before any window of class "VantorWindow" is created; a failure
    // only shows a warning and construction continues.
    if (!RegisterWindowClass(InstanceHandle, IconHandle))
    {
        MessageBoxW(nullptr, TEXT("Window Registration Failed!"), TEXT("Error!"), MB_ICONWARNING);
    }
    // OLE is needed for drag and drop, which arrives through the OnOLE* callbacks below.
    OleInitialize(nullptr);

    TextInputMethodSystem = TSharedPtr<FWindowsTextInputMethodSystem>(new FWindowsTextInputMethodSystem());
    // On failure the system is dropped, so GetTextInputSystem returns null and IME messages are
    // only logged.
    if (!TextInputMethodSystem->Initialize())
    {
        TextInputMethodSystem.Reset();
    }

    FDisplayLayout::Query(StartupDisplayLayout);

    // Must run before SetAccessibilityShortcutKeys: it captures the settings that the shortcut
    // changes start from and that shutdown writes back.
    ReadAccessibilityState();
    SetAccessibilityShortcutKeys(false);

    // Sets bIsMouseAttached; WM_DEVICECHANGE counts again later.
    QueryConnectedMice();
}

FWindowsApplication::~FWindowsApplication()
{
    // The text input system is terminated while COM and OLE are still initialised.
    if (TextInputMethodSystem)
    {
        TextInputMethodSystem->Terminate();
    }
    CoUninitialize();
    OleUninitialize();

    TaskbarList.Reset();
    TextInputMethodSystem.Reset();
    StartupDisplayLayout.MonitorInfo.Empty();

    FConsoleManager::Get().UnregisterConsoleObject(DeferMessageProcessingVariable, true);

    PressedModifierKeys.Empty();
    ExternalInputDevices.Empty();
    XInputGamepads.Reset();
    Windows.Empty();
    DeferredDragDropOperations.Empty();
    DeferredMessages.Empty();

    // Cleared only when it still points at this object, so destroying an older application leaves
    // a newer one's pointer in place.
    if (WindowsApplication == this)
    {
        WindowsApplication = nullptr;
    }
}

bool FWindowsApplication::RegisterWindowClass(HINSTANCE InInstanceHandle, HICON IconHandle)
{
    WNDCLASSW WindowClass = {};
    // CS_DBLCLKS makes Windows send the WM_*BUTTONDBLCLK messages that ProcessDeferredMessage
    // reports as double clicks; without it the second click arrives as another button down.
    WindowClass.style = CS_DBLCLKS;
    WindowClass.lpfnWndProc = &WindowsWndProc;
    WindowClass.cbClsExtra = 0;
    WindowClass.cbWndExtra = 0;
    WindowClass.hInstance = InInstanceHandle;
    WindowClass.hIcon = IconHandle;
    // With no class cursor Windows does not reset the cursor shape on every move; the shape is
    // left to the handler's WM_SETCURSOR processing.
    WindowClass.hCursor = nullptr;
    // No background brush; WM_ERASEBKGND is also answered without erasing.
    WindowClass.hbrBackground = nullptr;
    WindowClass.lpszMenuName = nullptr;
    WindowClass.lpszClassName = TEXT("VantorWindow");
    return RegisterClassW(&WindowClass) != 0;
}

// Passes the new handler to the gamepads and to every external device, so all input sources report
// to the same handler.
void FWindowsApplication::AttachMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler)
{
    GenericApplication::AttachMessageHandler(InMessageHandler);
    if (XInputGamepads)
    {
        XInputGamepads->SetMessageHandler(InMessageHandler);
    }
    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices)
    {
        Device->SetMessageHandler(InMessageHandler);
    }
}

void FWindowsApplication::PumpPendingMessages(float DeltaSeconds)
{
    MSG Message;
    // Drains every queued message of the thread before returning; TranslateMessage turns key downs
    // into the WM_CHAR messages handled later.
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

void FWindowsApplication::TickApplication(float DeltaSeconds)
{
}

TSharedPtr<GenericWindow> FWindowsApplication::CreateNativeWindow()
{
    return FWindowsWindow::Make();
}

void FWindowsApplication::SetUpNativeWindow(const TSharedPtr<GenericWindow>& Window, const TSharedPtr<FNativeWindowDefinition>& Definition,
    const TSharedPtr<GenericWindow>& Parent, bool bShowImmediately)
{
    if (!Window)
    {
        return;
    }
    // Windows of this application are always FWindowsWindow objects made by CreateNativeWindow.
    TSharedPtr<FWindowsWindow> WindowsWindow = static_cast<FWindowsWindow*>(Window.Get())->AsShared();
    TSharedPtr<FWindowsWindow> ParentWindow;
    if (Parent)
    {
        ParentWindow = static_cast<FWindowsWindow*>(Parent.Get())->AsShared();
    }
    // Added before Initialize, because ProcessMessage hands messages for windows missing from
    // Windows straight to the default procedure.
    Windows.Add(WindowsWindow);
    WindowsWindow->Initialize(this, Definition, InstanceHandle, ParentWindow, bShowImmediately);
}

void FWindowsApplication::SetMouseCapture(const TSharedPtr<GenericWindow>& Window)
{
    if (Window)
    {
        SetCapture(static_cast<HWND>(Window->GetNativeHandle()));
    }
    else
    {
        ReleaseCapture();
    }
}

void* FWindowsApplication::GetMouseCapture() const
{
    return GetCapture();
}

FModifierKeyState FWindowsApplication::QueryModifierKeys() const
{
    // The high bit of GetAsyncKeyState is the key's physical state at this moment, not its state
    // when the message being processed was sent.
    const auto IsDown = [](int VirtualKey) { return (GetAsyncKeyState(VirtualKey) & 0x8000) != 0; };
    // Caps Lock is read from the low bit of GetKeyState, which reports whether it is toggled on
    // rather than held.
    return FModifierKeyState(IsDown(VK_LSHIFT), IsDown(VK_RSHIFT), IsDown(VK_LCONTROL), IsDown(VK_RCONTROL), IsDown(VK_LMENU),
        IsDown(VK_RMENU), false, false, (GetKeyState(VK_CAPITAL) & 0x0001) != 0);
}

void FWindowsApplication::SetRawMouseMode(bool bEnable, const TSharedPtr<GenericWindow>& Window)
{
    bUsingRawMouse = bEnable;

    RAWINPUTDEVICE RawInputDevice;
    // HID usage page 1 with usage 2 is the generic-desktop mouse.
    RawInputDevice.usUsagePage = 0x01;
    RawInputDevice.usUsage = 0x02;
    RawInputDevice.dwFlags = bEnable ? 0 : RIDEV_REMOVE;
    // Windows requires a null target window together with RIDEV_REMOVE, so the window is passed
    // only when enabling.
    RawInputDevice.hwndTarget = (bEnable && Window) ? static_cast<HWND>(Window->GetNativeHandle()) : nullptr;
    RegisterRawInputDevices(&RawInputDevice, 1, sizeof(RawInputDevice));
}

FPlatformRect FWindowsApplication::GetWorkAreaNear(const FPlatformRect& Rect) const
{
    RECT WindowsRect = { Rect.Left, Rect.Top, Rect.Right, Rect.Bottom };
    // MONITOR_DEFAULTTONEAREST picks the closest monitor even for a rectangle lying off every
    // screen; rcWork leaves out the taskbar and docked bars.
    HMONITOR Monitor = MonitorFromRect(&WindowsRect, MONITOR_DEFAULTTONEAREST);
    MONITORINFO MonitorInfo;
    MonitorInfo.cbSize = sizeof(MonitorInfo);
    if (!GetMonitorInfoW(Monitor, &MonitorInfo))
    {
        // If the monitor query fails, an empty rectangle is returned.
        return FPlatformRect();
    }
    return FPlatformRect(MonitorInfo.rcWork.left, MonitorInfo.rcWork.top, MonitorInfo.rcWork.right, MonitorInfo.rcWork.bottom);
}

bool FWindowsApplication::FitPopupWindow(const FPlatformRect& Anchor, const FVector2D& ProposedPlacement, const FVector2D& PopupSize, FVector2D& OutPlacement) const
{
    // Always reports that the popup could not be fitted and leaves OutPlacement unwritten.
    return false;
}

// Returns 1 on Windows 8 (version 6.2) and later and 0 before; with both major and minor given,
// VerifyVersionInfoW compares them in order, so 10.0 passes while 6.1 fails.
int32 FWindowsApplication::GetTitleAlignment() const
{
    OSVERSIONINFOEXW VersionInfo = {};
    VersionInfo.dwOSVersionInfoSize = sizeof(VersionInfo);
    VersionInfo.dwMajorVersion = 6;
    VersionInfo.dwMinorVersion = 2;
    ULONGLONG ConditionMask = 0;
    ConditionMask = VerSetConditionMask(ConditionMask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    ConditionMask = VerSetConditionMask(ConditionMask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&VersionInfo, VER_MAJORVERSION | VER_MINORVERSION, ConditionMask) ? 1 : 0;
}

void FWindowsApplication::ShutDownApplication()
{
    // Writes back the accessibility settings read at startup and clears their saved copy in the
    // engine ini.
    RestoreAccessibilityKeys();
}

ITextEntrySystem* FWindowsApplication::GetTextInputSystem()
{
    return TextInputMethodSystem.Get();
}

void FWindowsApplication::AddExternalInputDevice(const TSharedPtr<IInputDevice>& Device)
{
    if (Device)
    {
        ExternalInputDevices.Add(Device);
    }
}

void FWindowsApplication::SetFeedbackChannelValue(int32 ControllerId, int32 ChannelType, float Value)
{
    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices)
    {
        Device->SetChannelValue(ControllerId, ChannelType, Value);
    }
}

void FWindowsApplication::SetFeedbackChannelValues(int32 ControllerId, const FForceFeedbackValues& Values)
{
    if (XInputGamepads)
    {
        XInputGamepads->SetMotorValues(ControllerId, Values);
    }
    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices)
    {
        Device->SetChannelValues(ControllerId, Values);
    }
}

TSharedPtr<FWindowsWindow> FWindowsApplication::FindWindowByHWND(HWND hWnd) const
{
    for (const TSharedPtr<FWindowsWindow>& Window : Windows)
    {
        if (Window->GetHWnd() == hWnd)
        {
            return Window;
        }
    }
    return nullptr;
}

// Runs each time the shell sends TaskbarButtonCreated, replacing any earlier list.
void FWindowsApplication::ReplaceTaskbarList()
{
    FTaskbarList* Holder = new FTaskbarList();
    // If COM cannot be initialised for this thread or creation fails, the holder keeps a null
    // interface and is still installed.
    if (FWindowsPlatformMisc::InitComForThread())
    {
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                reinterpret_cast<LPVOID*>(&Holder->TaskbarList))))
        {
            Holder->TaskbarList = nullptr;
        }
    }
    // The deleter runs on whichever thread drops the last reference, so it initialises COM there
    // before releasing the interface.
    TaskbarList = TSharedPtr<FTaskbarList>(Holder, [](FTaskbarList* Owned) {
        if (FWindowsPlatformMisc::InitComForThread() && Owned->TaskbarList != nullptr)
        {
            Owned->TaskbarList->Release();
        }
        Owned->TaskbarList = nullptr;
        delete Owned;
    });
}

// Cases that return are fully handled here; cases that break also reach DefWindowProcW at the end.
LRESULT FWindowsApplication::ProcessMessage(HWND hWnd, uint32 Message, WPARAM wParam, LPARAM lParam)
{
    // Builds the name tables on the first message so later IME logging finds them ready.
    FMessageNameTables::Get();

    // Messages for windows not in Windows, including those sent before SetUpNativeWindow adds a
    // window, get default processing.
    TSharedPtr<FWindowsWindow> CurrentNativeEventWindow = Windows.Num() > 0 ? FindWindowByHWND(hWnd) : nullptr;
    if (!CurrentNativeEventWindow)
    {
        return DefWindowProcW(hWnd, Message, wParam, lParam);
    }

    const TSharedPtr<FNativeWindowDefinition>& Definition = CurrentNativeEventWindow->GetDefinition();
    // Without a definition a window counts as bordered and not regular, which leaves hit testing
    // and non-client drawing to Windows.
    const bool bHasOSWindowBorder = Definition ? Definition->bHasOSWindowBorder : true;
    const bool bIsRegularWindow = Definition ? Definition->bIsRegularWindow : false;

    switch (Message)
    {
    case WM_CREATE:
        // RegisterWindowMessageW returns the same id for the same string in every process, so the
        // default case can match the shell's broadcast against it.
        TaskbarButtonCreatedMessage = RegisterWindowMessageW(TEXT("TaskbarButtonCreated"));
        return 0;

    case WM_DESTROY:
        // Once nothing else holds the window, messages still queued for it are dropped when
        // processed.
        Windows.Remove(CurrentNativeEventWindow);
        return 0;

    case WM_MOVE:
    {
        const int32 NewX = GET_X_LPARAM(lParam);
        const int32 NewY = GET_Y_LPARAM(lParam);
        // Windows parks minimised windows at (-32000, -32000).
        if (NewX == -32000 && NewY == -32000)
        {
            break;
        }
        // Moves are reported at once, not deferred.
        MessageHandler->OnWindowMoved(CurrentNativeEventWindow, NewX, NewY);
        return 0;
    }

    case WM_SIZE:
        // Always deferred; returning 0 tells Windows the message was handled.
        DeferMessage(CurrentNativeEventWindow, hWnd, Message, wParam, lParam);
        return 0;

    case WM_PAINT:
        // The modal move and size loop blocks the main loop, so paint requests during it go to the
        // handler directly to keep the window drawn.
        if (bInModalSizeLoop && OnGameThread())
        {
            MessageHandler->OnWindowPaint(CurrentNativeEventWindow);
        }
        break;

    case WM_ERASEBKGND:
        // Nonzero tells Windows the background is erased; with no class brush this keeps Windows
        // from clearing the client area before each paint.
        return 1;

    case WM_CLOSE:
    case WM_SETCURSOR:
    case WM_INPUTLANGCHANGEREQUEST:
    case WM_INPUTLANGCHANGE:
    case WM_NCMOUSEMOVE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_CHAR:
    case WM_IME_REQUEST:
        // Returning 0 skips default processing for all of these: WM_CLOSE does not destroy the
        // window, leaving that to OnWindowCloseRequest, and WM_SETCURSOR does not set a cursor.
        DeferMessage(CurrentNativeEventWindow, hWnd, Message, wParam, lParam);
        return 0;

    case WM_SYSKEYDOWN:
        // Alt+F4 and Alt+Space go to the system (close command, system menu).
        if (wParam != WPARAM(VK_F4) && wParam != WPARAM(VK_SPACE))
        {
            DeferMessage(CurrentNativeEventWindow, hWnd, Message, wParam, lParam);
        }
        break;

    case WM_SYSCHAR:
        // Only Alt+Space, with the context bit set, reaches the default procedure, which opens the
        // system menu; every other Alt character is swallowed so Windows does not treat it as a
        // menu mnemonic.
        if ((lParam & KeyContextBit) != 0 && wParam == WPARAM(VK_SPACE))
        {
            break;
        }
        return 0;

    case WM_ACTIVATE:
    case WM_SHOWWINDOW:
    case WM_SIZING:
        DeferMessage(CurrentNativeEventWindow, hWnd, Message, wParam, lParam);
        // Deferred and also passed on, so Windows still performs its own activation, visibility
        // and sizing work.
        break;

    case WM_ENTERSIZEMOVE:
        // Set at once rather than when the deferred message is processed, because paint messages
        // during the loop depend on it right away.
        bInModalSizeLoop = true;
        DeferMessage(CurrentNativeEventWindow, hWnd, Message, wParam, lParam);
        break;

    case WM_EXITSIZEMOVE:
    case WM_ACTIVATEAPP:
        // WM_ACTIVATEAPP clears the flag as well, so losing activation inside a size loop ends
        // paint forwarding.
        bInModalSizeLoop = false;
        DeferMessage(CurrentNativeEventWindow, hWnd, Message, wParam, lParam);
        break;

    case WM_SETTINGCHANGE:
        // Only the slate-mode change is deferred; lParam can be zero for other setting changes, so
        // it is checked before being read as a string.
        if (lParam != 0 && FString(reinterpret_cast<const TCHAR*>(lParam)).Equals(FString(TEXT("ConvertibleDiruvMode")), ESearchCase::CaseSensitive))
        {
            DeferMessage(CurrentNativeEventWindow, hWnd, Message, wParam, lParam);
        }
        break;

    case WM_GETMINMAXINFO:
    {
        MINMAXINFO* MinMaxInfo = reinterpret_cast<MINMAXINFO*>(lParam);
        const FNativeWindowSizeLimits SizeLimits = MessageHandler->GetWindowSizeLimits(CurrentNativeEventWindow);

        // Limits the handler sets replace what Windows proposed, the rest keep Windows' values;
        // each is rounded half up, so a minimum width of 639.5 becomes 640 and 639.4 becomes 639.
        float MinWidth = float(MinMaxInfo->ptMinTrackSize.x);
        float MinHeight = float(MinMaxInfo->ptMinTrackSize.y);
        float MaxWidth = float(MinMaxInfo->ptMaxTrackSize.x);
        float MaxHeight = float(MinMaxInfo->ptMaxTrackSize.y);
        if (SizeLimits.bHasMinWidth)
        {
            MinWidth = SizeLimits.MinWidth;
        }
        if (SizeLimits.bHasMinHeight)
        {
            MinHeight = SizeLimits.MinHeight;
        }
        if (SizeLimits.bHasMaxWidth)
        {
            MaxWidth = SizeLimits.MaxWidth;
        }
        if (SizeLimits.bHasMaxHeight)
        {
            MaxHeight = SizeLimits.MaxHeight;
        }
        MinMaxInfo->ptMinTrackSize.x = RoundHalfUp(MinWidth);
        MinMaxInfo->ptMinTrackSize.y = RoundHalfUp(MinHeight);
        MinMaxInfo->ptMaxTrackSize.x = RoundHalfUp(MaxWidth);
        MinMaxInfo->ptMaxTrackSize.y = RoundHalfUp(MaxHeight);
        return 0;
    }

    case WM_DISPLAYCHANGE:
    {
        FDisplayLayout Layout;
        // The new layout is queried and broadcast at once, not deferred.
        FDisplayLayout::Query(Layout);
        DisplayLayoutChangedEvent.Broadcast(Layout);
        break;
    }

    case WM_NCCALCSIZE:
        // Without an OS border the client area is the whole window.
        if (wParam != 0 && !bHasOSWindowBorder)
        {
            // With wParam set, returning 0 keeps the proposed window rectangle as the client
            // rectangle.
            return 0;
        }
        break;

    case WM_NCHITTEST:
    {
        // Custom hit testing applies only to regular windows drawn without an OS border.
        if (bHasOSWindowBorder || !bIsRegularWindow)
        {
            break;
        }
        RECT WindowRect;
        GetWindowRect(hWnd, &WindowRect);
        // lParam holds screen coordinates; subtracting the window's top-left makes them
        // window-relative, so a point at (1210, 340) in a window at (1200, 300) becomes (10, 40).
        const int32 LocalMouseX = GET_X_LPARAM(lParam) - WindowRect.left;
        const int32 LocalMouseY = GET_Y_LPARAM(lParam) - WindowRect.top;
        // A window that refuses input reports only client area, so it cannot be dragged or resized
        // by its frame.
        if (!MessageHandler->CanReceiveInput(CurrentNativeEventWindow))
        {
            return HTCLIENT;
        }
        const ENativeWindowZone::Type Zone = MessageHandler->GetWindowZoneAt(CurrentNativeEventWindow, LocalMouseX, LocalMouseY);
        // A zone is used directly as the table index, so the table order must follow
        // ENativeWindowZone; zones outside the table give HTNOWHERE.
        if (Zone >= 0 && Zone < int32(sizeof(ZoneHitTestCodes) / sizeof(ZoneHitTestCodes[0])))
        {
            return ZoneHitTestCodes[Zone];
        }
        return HTNOWHERE;
    }

    case WM_NCPAINT:
        // Borderless windows get no non-client painting.
        if (!bHasOSWindowBorder)
        {
            return 0;
        }
        break;

    case WM_NCACTIVATE:
        if (!bHasOSWindowBorder)
        {
            // Returning 1 lets the activation change proceed without Windows drawing an active or
            // inactive caption.
            return 1;
        }
        break;

    case WM_GETDLGCODE:
        // Asks for every key, Tab and arrows included, so dialog navigation does not take any.
        return DLGC_WANTALLKEYS;

    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // wParam is the hit-test code of the click; when the handler vetoes a click on the caption
        // or its buttons, 1 is returned and the default procedure never starts a move, minimise,
        // maximise or close.
        switch (LRESULT(wParam))
        {
        case HTCAPTION:
        case HTMINBUTTON:
        case HTMAXBUTTON:
        case HTCLOSE:
            if (!MessageHandler->OnWindowAction(CurrentNativeEventWindow, EWindowActionKind::ClickedNonClientArea))
            {
                return 1;
            }
            break;
        default:
            break;
        }
        break;

    case WM_INPUT:
    {
        HRAWINPUT RawInputHandle = reinterpret_cast<HRAWINPUT>(lParam);
        constexpr UINT RawInputHeaderSize = 16;
        UINT Size = 0;
        // The first call, with a null buffer, only reports the size of the record.
        GetRawInputData(RawInputHandle, RID_INPUT, nullptr, &Size, RawInputHeaderSize);
        if (Size == 0)
        {
            break;
        }
        // Large enough for a full record even when the reported size is shorter.
        const UINT BufferSize = Size > UINT(sizeof(RAWINPUT)) ? Size : UINT(sizeof(RAWINPUT));
        TArray<uint8> Buffer;
        Buffer.AddZeroed(int32(BufferSize));
        UINT ReadSize = Size;
        // A record whose read size differs from the reported one is dropped.
        const UINT BytesRead = GetRawInputData(RawInputHandle, RID_INPUT, Buffer.GetData(), &ReadSize, RawInputHeaderSize);
        if (BytesRead != Size)
        {
            break;
        }
        const RAWINPUT* RawInput = reinterpret_cast<const RAWINPUT*>(Buffer.GetData());
        if (RawInput->header.dwType != RIM_TYPEMOUSE)
        {
            break;
        }
        // Absolute positions, such as from tablets, carry no deltas: they are deferred with flag 1
        // and processed as a plain cursor move, while relative moves carry lLastX and lLastY.
        if ((RawInput->data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE) != 0)
        {
            DeferMessage(CurrentNativeEventWindow, hWnd, WM_INPUT, wParam, lParam, 0, 0, 1);
        }
        else
        {
            DeferMessage(CurrentNativeEventWindow, hWnd, WM_INPUT, wParam, lParam, RawInput->data.mouse.lLastX, RawInput->data.mouse.lLastY, 0);
        }
        return 1;
    }

    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally, so they are masked off before
        // comparing.
        switch (wParam & 0xFFF0)
        {
        case SC_MAXIMIZE:
            if (!MessageHandler->OnWindowAction(CurrentNativeEventWindow, EWindowActionKind::Maximize))
            {
                return 1;
            }
            break;
        case SC_RESTORE:
            // A minimised window is restored straight away, without asking the handler.
            if (IsIconic(hWnd))
            {
                ShowWindow(hWnd, SW_RESTORE);
                return 0;
            }
            if (!MessageHandler->OnWindowAction(CurrentNativeEventWindow, EWindowActionKind::Restore))
            {
                return 1;
            }
            break;
        default:
            // Other system commands, such as move, size or the keyboard menu, are swallowed for
            // windows that refuse input.
            if (!MessageHandler->CanReceiveInput(CurrentNativeEventWindow))
            {
                return 0;
            }
            break;
        }
        break;

    case WM_DEVICECHANGE:
        // Gamepads are flagged to rescan and mice are counted again right away.
        if (XInputGamepads)
        {
            XInputGamepads->SetNeedsUpdate();
        }
        QueryConnectedMice();
        break;

    default:
        // A registered message id is known only at run time, so it cannot be a case label; the
        // zero check keeps WM_NULL from matching before WM_CREATE has set the id.
        if (TaskbarButtonCreatedMessage != 0 && Message == TaskbarButtonCreatedMessage)
        {
            ReplaceTaskbarList();
        }
        break;
    }

    return DefWindowProcW(hWnd, Message, wParam, lParam);
}

void FWindowsApplication::DeferMessage(const TSharedPtr<FWindowsWindow>& NativeWindow, HWND InHWnd, uint32 Message, WPARAM wParam,
    LPARAM lParam, int32 MouseX, int32 MouseY, int32 RawInputFlags)
{
    // Messages are queued only while they are pumped outside the main loop and the console
    // variable is nonzero; with Diruv.DeferWindowsMessageProcessing at 0, every message is handled
    // at once inside the window procedure.
    if (GPumpingMessagesOutsideOfMainLoop && GDeferWindowsMessageProcessing != 0)
    {
        DeferredMessages.Add(FDeferredWindowsMessage(NativeWindow, InHWnd, Message, wParam, lParam, MouseX, MouseY, RawInputFlags));
    }
    else
    {
        ProcessDeferredMessage(FDeferredWindowsMessage(NativeWindow, InHWnd, Message, wParam, lParam, MouseX, MouseY, RawInputFlags));
    }
}

void FWindowsApplication::ProcessDeferredMessage(const FDeferredWindowsMessage& DeferredMessage)
{
    // With no windows left, every message is dropped.
    if (Windows.Num() == 0)
    {
        return;
    }
    TSharedPtr<FWindowsWindow> CurrentNativeEventWindow = DeferredMessage.NativeWindow.Pin();
    if (!CurrentNativeEventWindow)
    {
        return;
    }

    const uint32 Message = DeferredMessage.Message;
    const WPARAM wParam = DeferredMessage.wParam;
    const LPARAM lParam = DeferredMessage.lParam;

    // Input messages for a window that refuses input are dropped; window messages such as WM_SIZE
    // still go through.
    if (!MessageHandler->CanReceiveInput(CurrentNativeEventWindow) && IsInputMessage(Message))
    {
        return;
    }

    switch (Message)
    {
    case WM_SIZE:
    {
        // Width is the low word of lParam and height the high word.
        const int32 NewWidth = GET_X_LPARAM(lParam);
        const int32 NewHeight = GET_Y_LPARAM(lParam);
        const TSharedPtr<FNativeWindowDefinition>& Definition = CurrentNativeEventWindow->GetDefinition();
        // Borderless regular windows get their region set to the new size before the handler hears
        // of the resize.
        if (Definition && Definition->bIsRegularWindow && !Definition->bHasOSWindowBorder)
        {
            CurrentNativeEventWindow->ApplyRegionSize(NewWidth, NewHeight);
        }
        MessageHandler->OnWindowResized(CurrentNativeEventWindow, NewWidth, NewHeight, wParam == SIZE_MINIMIZED);
        break;
    }

    case WM_ACTIVATE:
    {
        EActivationKind::Type ActivationKind = EActivationKind::Deactivate;
        // The low word of wParam is WA_INACTIVE (0), WA_ACTIVE (1) or WA_CLICKACTIVE (2): 1 passes
        // this test and gives Activate, 2 fails it and passes the next, giving ActivateByMouse,
        // and 0 stays Deactivate.
        if ((wParam & 0x1) != 0)
        {
            ActivationKind = EActivationKind::Activate;
        }
        else if ((wParam & 0x2) != 0)
        {
            ActivationKind = EActivationKind::ActivateByMouse;
        }
        MessageHandler->OnWindowActivation(CurrentNativeEventWindow, ActivationKind);
        break;
    }

    case WM_CLOSE:
        MessageHandler->OnWindowCloseRequest(CurrentNativeEventWindow);
        break;

    case WM_SHOWWINDOW:
        // SW_PARENTCLOSING arrives when the owner window is minimised and SW_PARENTOPENING when it
        // is restored; placement is saved on the first and restored on the second.
        if (lParam == SW_PARENTCLOSING)
        {
            CurrentNativeEventWindow->SavePlacement();
        }
        else if (lParam == SW_PARENTOPENING)
        {
            CurrentNativeEventWindow->RestorePlacement();
        }
        break;

    case WM_SETTINGCHANGE:
        // The new slate mode is read from the system, not from the message.
        MessageHandler->OnTabletModeChanged(GetSystemMetrics(SM_CONVERTIBLESLATEMODE) != 0);
        break;

    case WM_ACTIVATEAPP:
        // wParam is nonzero when a window of this application is being activated.
        MessageHandler->OnApplicationActivation(wParam != 0);
        break;

    case WM_SETCURSOR:
        MessageHandler->OnCursorQuery();
        break;

    case WM_INPUTLANGCHANGEREQUEST:
    case WM_INPUTLANGCHANGE:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_CHAR:
    case WM_IME_REQUEST:
    {
        const FMessageNameTables& Names = FMessageNameTables::Get();
        // Notifications and requests are named from their tables, so WM_IME_NOTIFY with wParam 5
        // logs "WM_IME_NOTIFY (IMN_OPENCANDIDATE)"; other messages log wParam in decimal.
        const FString Detail = Message == WM_IME_NOTIFY ? FMessageNameTables::NameOf(Names.ImeNotifications, uint32(wParam))
            : Message == WM_IME_REQUEST ? FMessageNameTables::NameOf(Names.ImeRequests, uint32(wParam))
            : FString::Printf(TEXT("%llu"), static_cast<unsigned long long>(wParam));
        VT_LOG(LogWindowsApplication, VeryVerbose, TEXT("%s (%s)"), *FMessageNameTables::NameOf(Names.WindowsMessages, Message), *Detail);
        if (TextInputMethodSystem)
        {
            // Uses the window handle stored with the message.
            TextInputMethodSystem->ProcessImmMessage(DeferredMessage.hWND, Message, wParam, lParam);
        }
        break;
    }

    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // In raw mouse mode, moves come from WM_INPUT, so these are ignored to avoid reporting
        // each move twice.
        if (!bUsingRawMouse)
        {
            MessageHandler->OnCursorMoved();
        }
        break;

    case WM_INPUT:
        // Flag 1 was set in ProcessMessage for absolute positions; otherwise X and Y are relative
        // deltas.
        if (DeferredMessage.RawInputFlags == 1)
        {
            MessageHandler->OnCursorMoved();
        }
        else
        {
            MessageHandler->OnRawCursorDelta(DeferredMessage.X, DeferredMessage.Y);
        }
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        ProcessKeyMessage(CurrentNativeEventWindow, DeferredMessage);
        break;

    case WM_CHAR:
        // Bit 30 marks a character produced by auto-repeat.
        MessageHandler->OnCharacter(TCHAR(wParam), (lParam & KeyPreviousStateBit) != 0);
        break;

    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
    case WM_XBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK:
    {
        EMouseButtonIndex::Type Button = EMouseButtonIndex::Left;
        bool bDoubleClick = false;
        bool bMouseUp = false;
        switch (Message)
        {
        case WM_LBUTTONDBLCLK:
            bDoubleClick = true;
            Button = EMouseButtonIndex::Left;
            break;
        case WM_LBUTTONUP:
            bMouseUp = true;
            Button = EMouseButtonIndex::Left;
            break;
        case WM_LBUTTONDOWN:
            Button = EMouseButtonIndex::Left;
            break;
        case WM_MBUTTONDBLCLK:
            bDoubleClick = true;
            Button = EMouseButtonIndex::Middle;
            break;
        case WM_MBUTTONUP:
            bMouseUp = true;
            Button = EMouseButtonIndex::Middle;
            break;
        case WM_MBUTTONDOWN:
            Button = EMouseButtonIndex::Middle;
            break;
        case WM_RBUTTONDBLCLK:
            bDoubleClick = true;
            Button = EMouseButtonIndex::Right;
            break;
        case WM_RBUTTONUP:
            bMouseUp = true;
            Button = EMouseButtonIndex::Right;
            break;
        case WM_RBUTTONDOWN:
            Button = EMouseButtonIndex::Right;
            break;
        default:
            // X buttons: XBUTTON1 in the high word selects Thumb1, anything else Thumb2.
            Button = (wParam & (WPARAM(1) << 16)) != 0 ? EMouseButtonIndex::Thumb1 : EMouseButtonIndex::Thumb2;
            bDoubleClick = Message == WM_XBUTTONDBLCLK;
            bMouseUp = Message == WM_XBUTTONUP;
            break;
        }

        // A release takes precedence and is reported without the window; downs and double clicks
        // are told apart by bDoubleClick.
        if (bMouseUp)
        {
            MessageHandler->OnMouseButtonReleased(Button);
        }
        else if (bDoubleClick)
        {
            MessageHandler->OnMouseDoubleClicked(CurrentNativeEventWindow, Button);
        }
        else
        {
            MessageHandler->OnMouseButtonPressed(CurrentNativeEventWindow, Button);
        }
        break;
    }

    case WM_MOUSEWHEEL:
    {
        // One wheel notch is 120 units, so +120 gives 1.0 and -240 gives -2.0; finer wheels send
        // smaller steps, and 30 gives 0.25.
        const float SpinFactor = 1.0f / 120.0f;
        // The signed high word of wParam, positive when the wheel turns away from the user.
        const short WheelDelta = GET_WHEEL_DELTA_WPARAM(wParam);
        MessageHandler->OnWheelScrolled(float(WheelDelta) * SpinFactor);
        break;
    }

    case WM_SIZING:
        MessageHandler->OnWindowResizing(CurrentNativeEventWindow);
        break;

    case WM_ENTERSIZEMOVE:
        MessageHandler->OnWindowReshapeBegin(CurrentNativeEventWindow);
        break;

    case WM_EXITSIZEMOVE:
        MessageHandler->OnWindowReshapeEnd(CurrentNativeEventWindow);
        break;

    default:
        break;
    }
}

// Resolves the generic Shift, Ctrl and Alt codes to their left or right keys and tracks which
// modifiers are held, so repeats and releases are reported for each side.
void FWindowsApplication::ProcessKeyMessage(const TSharedPtr<FWindowsWindow>& Window, const FDeferredWindowsMessage& DeferredMessage)
{
    const WPARAM wParam = DeferredMessage.wParam;
    const LPARAM lParam = DeferredMessage.lParam;
    const bool bKeyDown = DeferredMessage.Message == WM_KEYDOWN || DeferredMessage.Message == WM_SYSKEYDOWN;

    int32 ActualKey = int32(wParam);
    bool bIsRepeat = (lParam & KeyPreviousStateBit) != 0;
    bool bIsModifier = true;
    switch (int32(wParam))
    {
    case VK_SHIFT:
        // The scan code tells the left key from the right one.
        ActualKey = int32(MapVirtualKeyW(UINT((lParam & 0x00FF0000) >> 16), MAPVK_VSC_TO_VK_EX));
        break;
    case VK_CONTROL:
        // Right Ctrl and right Alt are extended keys; the left ones are not.
        ActualKey = (lParam & KeyExtendedBit) != 0 ? VK_RCONTROL : VK_LCONTROL;
        break;
    case VK_MENU:
        ActualKey = (lParam & KeyExtendedBit) != 0 ? VK_RMENU : VK_LMENU;
        break;
    default:
        bIsModifier = false;
        break;
    }

    // Mapped from the original wParam, not ActualKey; MAPVK_VK_TO_CHAR gives the unshifted
    // character, or 0 for keys without one.
    const uint32 CharCode = MapVirtualKeyW(UINT(wParam), MAPVK_VK_TO_CHAR);
    if (bKeyDown)
    {
        if (bIsModifier)
        {
            // Windows repeats modifier downs; a repeat is a second down without an up between.
            bIsRepeat = PressedModifierKeys.Contains(ActualKey);
            if (!bIsRepeat)
            {
                PressedModifierKeys.Add(ActualKey);
            }
        }
        MessageHandler->OnKeyPressed(ActualKey, CharCode, bIsRepeat);
    }
    else
    {
        // Every release clears the key from the set, so the next down counts as a first press;
        // releases are never reported as repeats.
        PressedModifierKeys.Remove(ActualKey);
        MessageHandler->OnKeyReleased(ActualKey, CharCode, false);
    }
}

void FWindowsApplication::FlushDeferredEvents(float DeltaSeconds)
{
    // Messages deferred while these are processed wait for the next flush.
    TArray<FDeferredWindowsMessage> EventsToProcess;
    EventsToProcess.Reserve(DeferredMessages.Num());
    EventsToProcess.Append(DeferredMessages);
    DeferredMessages.Empty();

    for (const FDeferredWindowsMessage& DeferredMessage : EventsToProcess)
    {
        ProcessDeferredMessage(DeferredMessage);
    }

    // Windows sends one key-up only when both shift keys were held: release the side that is
    // no longer down.
    const int32 ShiftKeys[] = { VK_LSHIFT, VK_RSHIFT };
    for (int32 ShiftKey : ShiftKeys)
    {
        // Checked after all queued messages have run, so the key state matches the last processed
        // message; a clear high bit means that side is up.
        if (PressedModifierKeys.Contains(ShiftKey) && (GetKeyState(ShiftKey) & 0x8000) == 0)
        {
            PressedModifierKeys.Remove(ShiftKey);
            MessageHandler->OnKeyReleased(ShiftKey, 0, false);
        }
    }

    EventsToProcess.Empty();

    // Drag and drop operations queued from other threads run after the window messages, with the
    // same copy-then-empty step.
    TArray<FDeferredDragDropOperation> DragDropOperations;
    DragDropOperations.Reserve(DeferredDragDropOperations.Num());
    DragDropOperations.Append(DeferredDragDropOperations);
    DeferredDragDropOperations.Empty();
    for (const FDeferredDragDropOperation& Operation : DragDropOperations)
    {
        ProcessDeferredDragDropOperation(Operation);
    }
}

uint32 FWindowsApplication::ProcessDeferredDragDropOperation(const FDeferredDragDropOperation& Operation)
{
    // Operations for a window that no longer exists give DROPEFFECT_NONE.
    TSharedPtr<FWindowsWindow> Window = FindWindowByHWND(Operation.hWnd);
    if (!Window)
    {
        return DROPEFFECT_NONE;
    }

    switch (Operation.OperationType)
    {
    case EDragDropOperationKind::DragEnter:
        if (Operation.OLEData.Type == EDragDropDataKind::Text)
        {
            return MessageHandler->OnDragEnterText(Window, Operation.OLEData.OperationText);
        }
        if (Operation.OLEData.Type == EDragDropDataKind::Files)
        {
            return MessageHandler->OnDragEnterFiles(Window, Operation.OLEData.OperationFilenames);
        }
        // A drag enter carrying neither text nor files is refused.
        return DROPEFFECT_NONE;
    case EDragDropOperationKind::DragOver:
        return MessageHandler->OnDragOverWindow(Window);
    case EDragDropOperationKind::DragLeave:
        MessageHandler->OnDragLeaveWindow(Window);
        return DROPEFFECT_NONE;
    case EDragDropOperationKind::Drop:
        return MessageHandler->OnDropOnWindow(Window);
    default:
        return DROPEFFECT_NONE;
    }
}

// Unicode text is preferred, then 8-bit text, and files only when neither is offered; only one
// kind is read.
FDragDropOLEData FWindowsApplication::ReadDragDropData(IDataObject* DataObject)
{
    FDragDropOLEData OLEData;
    if (DataObject == nullptr)
    {
        return OLEData;
    }

    FORMATETC AnsiTextFormat = { CLIPFORMAT(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    FORMATETC UnicodeTextFormat = { CLIPFORMAT(CF_UNICODETEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    FORMATETC FileFormat = { CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };

    const bool bHaveAnsiText = DataObject->QueryGetData(&AnsiTextFormat) == S_OK;
    const bool bHaveUnicodeText = DataObject->QueryGetData(&UnicodeTextFormat) == S_OK;
    const bool bHaveFiles = DataObject->QueryGetData(&FileFormat) == S_OK;

    STGMEDIUM StorageMedium = {};
    if (bHaveUnicodeText && DataObject->GetData(&UnicodeTextFormat, &StorageMedium) == S_OK)
    {
        // GlobalSize can report more bytes than the text needs, so the copy stops at the first NUL
        // within them.
        const SIZE_T Bytes = GlobalSize(StorageMedium.hGlobal);
        if (const WCHAR* Text = static_cast<const WCHAR*>(GlobalLock(StorageMedium.hGlobal)))
        {
            OLEData.OperationText = WideToString(Text, Bytes / sizeof(WCHAR));
            OLEData.Type = EDragDropDataKind::Text;
            GlobalUnlock(StorageMedium.hGlobal);
        }
        // Releasing the medium frees the data the drop source handed over.
        ReleaseStgMedium(&StorageMedium);
    }
    else if (bHaveAnsiText && DataObject->GetData(&AnsiTextFormat, &StorageMedium) == S_OK)
    {
        const SIZE_T Bytes = GlobalSize(StorageMedium.hGlobal);
        if (const char* Text = static_cast<const char*>(GlobalLock(StorageMedium.hGlobal)))
        {
            OLEData.OperationText = AnsiToString(Text, Bytes);
            OLEData.Type = EDragDropDataKind::Text;
            GlobalUnlock(StorageMedium.hGlobal);
        }
        ReleaseStgMedium(&StorageMedium);
    }
    else if (bHaveFiles && DataObject->GetData(&FileFormat, &StorageMedium) == S_OK)
    {
        const SIZE_T Bytes = GlobalSize(StorageMedium.hGlobal);
        if (const uint8* Block = static_cast<const uint8*>(GlobalLock(StorageMedium.hGlobal)))
        {
            // The kind is Files even when no names can be read from the block.
            OLEData.Type = EDragDropDataKind::Files;
            // Every read stays inside the block: the offset and the names come from another program.
            if (Bytes >= sizeof(DROPFILES))
            {
                const DROPFILES* DropFiles = reinterpret_cast<const DROPFILES*>(Block);
                // pFiles is the byte offset from the start of the block to a list of
                // NUL-terminated names ended by an empty name.
                SIZE_T Offset = DropFiles->pFiles;
                if (DropFiles->fWide)
                {
                    // Needs room for at least one WCHAR, so reading the first unit of a name stays
                    // inside the block.
                    while (Offset + sizeof(WCHAR) <= Bytes)
                    {
                        const WCHAR* Name = reinterpret_cast<const WCHAR*>(Block + Offset);
                        // With wide names "a.txt" and "b", the first read gives five characters
                        // and advances the offset by (5 + 1) × 2 = 12 bytes, the second advances 4
                        // more, and the empty name after it ends the loop.
                        const FString FileName = WideToString(Name, (Bytes - Offset) / sizeof(WCHAR));
                        if (FileName.Len() == 0)
                        {
                            break;
                        }
                        OLEData.OperationFilenames.Add(FileName);
                        Offset += (SIZE_T(FileName.Len()) + 1) * sizeof(WCHAR);
                    }
                }
                else
                {
                    while (Offset < Bytes)
                    {
                        const char* Name = reinterpret_cast<const char*>(Block + Offset);
                        const FString FileName = AnsiToString(Name, Bytes - Offset);
                        if (FileName.Len() == 0)
                        {
                            break;
                        }
                        OLEData.OperationFilenames.Add(FileName);
                        // The 8-bit list advances one byte per character plus the terminator.
                        Offset += SIZE_T(FileName.Len()) + 1;
                    }
                }
            }
            GlobalUnlock(StorageMedium.hGlobal);
        }
        ReleaseStgMedium(&StorageMedium);
    }

    return OLEData;
}

HRESULT FWindowsApplication::DispatchOrDeferDragDrop(const FDeferredDragDropOperation& Operation, DWORD* CursorEffect)
{
    // Drop targets may be called from another thread; the handler is only ever called on
    // the game thread, so operations from elsewhere wait for the next flush.
    if (OnGameThread())
    {
        const uint32 Effect = ProcessDeferredDragDropOperation(Operation);
        // Only a call on the game thread writes the effect; a deferred operation leaves
        // *CursorEffect as the caller set it and still returns S_OK.
        if (CursorEffect != nullptr)
        {
            *CursorEffect = Effect;
        }
    }
    else
    {
        DeferredDragDropOperations.Add(Operation);
    }
    return S_OK;
}

HRESULT FWindowsApplication::OnOLEDragEnter(HWND hWnd, IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect)
{
    FDeferredDragDropOperation Operation;
    Operation.OperationType = EDragDropOperationKind::DragEnter;
    Operation.hWnd = hWnd;
    // The data is read at enter time; drag-over operations carry none, so handlers get data only
    // with the enter and the drop.
    Operation.OLEData = ReadDragDropData(DataObject);
    Operation.KeyState = int32(KeyState);
    Operation.CursorX = CursorPosition.x;
    Operation.CursorY = CursorPosition.y;
    return DispatchOrDeferDragDrop(Operation, CursorEffect);
}

HRESULT FWindowsApplication::OnOLEDragOver(HWND hWnd, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect)
{
    FDeferredDragDropOperation Operation;
    Operation.OperationType = EDragDropOperationKind::DragOver;
    Operation.hWnd = hWnd;
    Operation.KeyState = int32(KeyState);
    Operation.CursorX = CursorPosition.x;
    Operation.CursorY = CursorPosition.y;
    return DispatchOrDeferDragDrop(Operation, CursorEffect);
}

HRESULT FWindowsApplication::OnOLEDragOut(HWND hWnd)
{
    FDeferredDragDropOperation Operation;
    Operation.OperationType = EDragDropOperationKind::DragLeave;
    Operation.hWnd = hWnd;
    // Leaving the window has no cursor effect to report.
    return DispatchOrDeferDragDrop(Operation, nullptr);
}

HRESULT FWindowsApplication::OnOLEDrop(HWND hWnd, IDataObject* DataObject, DWORD KeyState, POINTL CursorPosition, DWORD* CursorEffect)
{
    FDeferredDragDropOperation Operation;
    Operation.OperationType = EDragDropOperationKind::Drop;
    Operation.hWnd = hWnd;
    Operation.OLEData = ReadDragDropData(DataObject);
    Operation.KeyState = int32(KeyState);
    Operation.CursorX = CursorPosition.x;
    Operation.CursorY = CursorPosition.y;
    return DispatchOrDeferDragDrop(Operation, CursorEffect);
}

void FWindowsApplication::ReadAccessibilityState()
{
    // Each cbSize is set before the SPI_GET calls, which check it.
    StartupStickyKeys = {};
    StartupStickyKeys.cbSize = sizeof(STICKYKEYS);
    StartupToggleKeys = {};
    StartupToggleKeys.cbSize = sizeof(TOGGLEKEYS);
    StartupFilterKeys = {};
    StartupFilterKeys.cbSize = sizeof(FILTERKEYS);
    SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &StartupStickyKeys, 0);
    SystemParametersInfoW(SPI_GETTOGGLEKEYS, sizeof(TOGGLEKEYS), &StartupToggleKeys, 0);
    SystemParametersInfoW(SPI_GETFILTERKEYS, sizeof(FILTERKEYS), &StartupFilterKeys, 0);

    // The six flags start from the system's current values.
    bool bSKHotkey = (StartupStickyKeys.dwFlags & SKF_HOTKEYACTIVE) != 0;
    bool bTKHotkey = (StartupToggleKeys.dwFlags & TKF_HOTKEYACTIVE) != 0;
    bool bFKHotkey = (StartupFilterKeys.dwFlags & FKF_HOTKEYACTIVE) != 0;
    bool bSKConfirmation = (StartupStickyKeys.dwFlags & SKF_CONFIRMHOTKEY) != 0;
    bool bTKConfirmation = (StartupToggleKeys.dwFlags & TKF_CONFIRMHOTKEY) != 0;
    bool bFKConfirmation = (StartupFilterKeys.dwFlags & FKF_CONFIRMHOTKEY) != 0;

    // Values stored by an earlier run override these. RestoreAccessibilityKeys empties the
    // section, so values still present come from a run that never restored, and they hold the
    // settings from before that run changed them.
    if (GConfig != nullptr)
    {
        GConfig->GetBool(AccessibilitySection, TEXT("StickyKeysHotkey"), bSKHotkey, GEngineIniPath);
        GConfig->GetBool(AccessibilitySection, TEXT("ToggleKeysHotkey"), bTKHotkey, GEngineIniPath);
        GConfig->GetBool(AccessibilitySection, TEXT("FilterKeysHotkey"), bFKHotkey, GEngineIniPath);
        GConfig->GetBool(AccessibilitySection, TEXT("StickyKeysConfirmation"), bSKConfirmation, GEngineIniPath);
        GConfig->GetBool(AccessibilitySection, TEXT("ToggleKeysConfirmation"), bTKConfirmation, GEngineIniPath);
        GConfig->GetBool(AccessibilitySection, TEXT("FilterKeysConfirmation"), bFKConfirmation, GEngineIniPath);
    }

    // Sets or clears one bit: ApplyBit(Flags, SKF_HOTKEYACTIVE, false) removes only that bit.
    const auto ApplyBit = [](DWORD& Flags, DWORD Bit, bool bSet) { Flags = bSet ? (Flags | Bit) : (Flags & ~Bit); };
    ApplyBit(StartupStickyKeys.dwFlags, SKF_HOTKEYACTIVE, bSKHotkey);
    ApplyBit(StartupToggleKeys.dwFlags, TKF_HOTKEYACTIVE, bTKHotkey);
    ApplyBit(StartupFilterKeys.dwFlags, FKF_HOTKEYACTIVE, bFKHotkey);
    ApplyBit(StartupStickyKeys.dwFlags, SKF_CONFIRMHOTKEY, bSKConfirmation);
    ApplyBit(StartupToggleKeys.dwFlags, TKF_CONFIRMHOTKEY, bTKConfirmation);
    ApplyBit(StartupFilterKeys.dwFlags, FKF_CONFIRMHOTKEY, bFKConfirmation);

    // The resulting flags are written back and flushed at once, so they survive a crash before
    // shutdown.
    if (GConfig != nullptr)
    {
        GConfig->SetBool(AccessibilitySection, TEXT("StickyKeysHotkey"), bSKHotkey, GEngineIniPath);
        GConfig->SetBool(AccessibilitySection, TEXT("ToggleKeysHotkey"), bTKHotkey, GEngineIniPath);
        GConfig->SetBool(AccessibilitySection, TEXT("FilterKeysHotkey"), bFKHotkey, GEngineIniPath);
        GConfig->SetBool(AccessibilitySection, TEXT("StickyKeysConfirmation"), bSKConfirmation, GEngineIniPath);
        GConfig->SetBool(AccessibilitySection, TEXT("ToggleKeysConfirmation"), bTKConfirmation, GEngineIniPath);
        GConfig->SetBool(AccessibilitySection, TEXT("FilterKeysConfirmation"), bFKConfirmation, GEngineIniPath);
        GConfig->Flush(false, GEngineIniPath);
    }
}

void FWindowsApplication::SetAccessibilityShortcutKeys(bool bAllowKeys)
{
    // Allowing the keys writes the startup settings back unchanged.
    if (bAllowKeys)
    {
        SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &StartupStickyKeys, 0);
        SystemParametersInfoW(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &StartupToggleKeys, 0);
        SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &StartupFilterKeys, 0);
        return;
    }

    // A feature that is off keeps its hotkey and confirmation from starting it.
    STICKYKEYS StickyKeys = StartupStickyKeys;
    // A feature that is on is neither changed nor written; only the off ones are sent back to the
    // system.
    if ((StickyKeys.dwFlags & SKF_STICKYKEYSON) == 0)
    {
        StickyKeys.dwFlags &= ~(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
        SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &StickyKeys, 0);
    }
    TOGGLEKEYS ToggleKeys = StartupToggleKeys;
    if ((ToggleKeys.dwFlags & TKF_TOGGLEKEYSON) == 0)
    {
        ToggleKeys.dwFlags &= ~(TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY);
        SystemParametersInfoW(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &ToggleKeys, 0);
    }
    FILTERKEYS FilterKeys = StartupFilterKeys;
    if ((FilterKeys.dwFlags & FKF_FILTERKEYSON) == 0)
    {
        FilterKeys.dwFlags &= ~(FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY);
        SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &FilterKeys, 0);
    }
}

void FWindowsApplication::RestoreAccessibilityKeys()
{
    // Writes the startup settings back, then empties the ini section so the next start reads fresh
    // values from the system.
    SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &StartupStickyKeys, 0);
    SystemParametersInfoW(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &StartupToggleKeys, 0);
    SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &StartupFilterKeys, 0);
    if (GConfig != nullptr)
    {
        GConfig->EmptySection(AccessibilitySection, GEngineIniPath);
    }
}

void FWindowsApplication::QueryConnectedMice()
{
    UINT DeviceCount = 0;
    // The first call, with a null list, only reports the device count.
    GetRawInputDeviceList(nullptr, &DeviceCount, sizeof(RAWINPUTDEVICELIST));
    if (DeviceCount == 0)
    {
        bIsMouseAttached = false;
        return;
    }

    TArray<RAWINPUTDEVICELIST> Devices;
    Devices.AddZeroed(int32(DeviceCount));
    const UINT DevicesRead = GetRawInputDeviceList(Devices.GetData(), &DeviceCount, sizeof(RAWINPUTDEVICELIST));
    // The count can change between the two calls, so the result is clamped to the entries actually
    // written; a failure, UINT(-1), counts as no devices.
    const int32 NumDevices = DevicesRead == UINT(-1) ? 0 : (int32(DevicesRead) < Devices.Num() ? int32(DevicesRead) : Devices.Num());

    int32 MouseCount = 0;
    for (int32 Index = 0; Index < NumDevices; ++Index)
    {
        if (Devices[Index].dwType != RIM_TYPEMOUSE)
        {
            continue;
        }
        UINT NameLength = 0;
        // The name length is asked for first; devices whose name cannot be read are skipped.
        GetRawInputDeviceInfoA(Devices[Index].hDevice, RIDI_DEVICENAME, nullptr, &NameLength);
        if (NameLength == 0)
        {
            continue;
        }
        TArray<char> NameBuffer;
        // One extra zeroed char keeps the name terminated for AnsiToString.
        NameBuffer.AddZeroed(int32(NameLength) + 1);
        if (GetRawInputDeviceInfoA(Devices[Index].hDevice, RIDI_DEVICENAME, NameBuffer.GetData(), &NameLength) == UINT(-1))
        {
            continue;
        }
        FString DeviceName = AnsiToString(NameBuffer.GetData(), SIZE_T(NameBuffer.Num()));
        // '#' separators become backslashes so the name can be matched against the path prefixes
        // below.
        DeviceName.ReplaceInline(TEXT("#"), TEXT("\\"));
        // The remote-desktop mouse is not a mouse at the machine.
        if (DeviceName.StartsWith(TEXT("\\??\\ROOT\\RDP_MOU\\"), ESearchCase::IgnoreCase)
            || DeviceName.StartsWith(TEXT("\\\\?\\ROOT\\RDP_MOU\\"), ESearchCase::IgnoreCase))
        {
            continue;
        }
        ++MouseCount;
    }
    // True when at least one mouse other than the remote-desktop one was found.
    bIsMouseAttached = MouseCount > 0;
}

// Test interface of the headless window system: injects input the way the system would
// deliver it, replaces the machine's monitors, devices and keyboard layout, and reads back
// what the program did. Everything here is for tests; the engine never calls it.
//
// Injected input is posted to the queue of the target window's thread (as the system's
// input messages are), so it reaches the window procedure when that thread pumps.
//
// DefWindowProcW answers as the system does where the engine depends on it:
// WM_NCCALCSIZE gives the client area the styles leave (caption, borders, sizing frame);
// WM_NCHITTEST classifies the point by the frame; WM_CLOSE destroys the window;
// WM_SYSKEYDOWN with Alt+F4 posts WM_SYSCOMMAND SC_CLOSE, whose default destroys the
// window (through WM_CLOSE); WM_SYSCHAR of a space with Alt down records a system-menu
// request (no menu opens); WM_GETMINMAXINFO and WM_SETCURSOR have default answers; every
// other message answers 0. Every call is recorded per message.
#pragma once

#include "Win32User.h"
#include "Win32Gdi.h"
#include "Win32Ole.h"

namespace Win32Compat
{
    // ------------------------------------------------------------ state

    // Destroys every window without sending messages, forgets classes, queues, key state,
    // capture, focus, activation, the clipboard, drop targets, raw-input registrations and
    // records, regions, and restores the default monitor layout, devices, keyboard layout,
    // cursor, accessibility settings, screen pixels and counters.
    void ResetUserState();

    // ------------------------------------------------------------ keyboard

    // Posts a key message to Window (null: the focus window, else the active window) and
    // updates the key state first. VirtualKey may be a side-specific code (VK_LSHIFT,
    // VK_RCONTROL, VK_RMENU, ...): the message then carries the generic code (VK_SHIFT,
    // VK_CONTROL, VK_MENU) with the side's scan code and extended bit, as the system
    // sends it. ScanCode 0 takes the layout's scan code. lParam: repeat count (bits 0-15),
    // scan code (16-23), extended (24), context (29, Alt down), previous state (30, 1 when
    // the key was already down), transition (31, 1 on key up). WM_SYSKEYDOWN/UP while Alt
    // is down (or for F10 and Alt itself). Answers the lParam posted, 0 when there was no
    // window.
    LPARAM InjectKeyEvent(HWND Window, int VirtualKey, bool bDown, UINT ScanCode, bool bExtended, int RepeatCount);
    LPARAM InjectKeyDown(HWND Window, int VirtualKey, int RepeatCount = 1);
    LPARAM InjectKeyUp(HWND Window, int VirtualKey);
    // Sets the state of one key without a message (the generic shift, control and alt
    // states follow the sides).
    void SetKeyState(int VirtualKey, bool bDown, bool bToggled);
    // Posts WM_CHAR (bit 30 of lParam set when bRepeat).
    void InjectCharacter(HWND Window, WCHAR Character, bool bRepeat = false);
    // Posts any message with the given parameters (null window: the focus window).
    void InjectMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

    // Keys of a layout that differ from the US layout: the characters MapVirtualKeyW and
    // TranslateMessage give for them.
    struct FLayoutKey
    {
        int VirtualKey;
        WCHAR Character;
        WCHAR ShiftedCharacter;
    };
    // Makes Layout the keyboard layout (GetKeyboardLayout) with Keys changed from the US
    // characters; null Keys (Count 0) keeps the US characters.
    void SetKeyboardLayout(HKL Layout, const FLayoutKey* Keys, int Count);

    // ------------------------------------------------------------ mouse

    // Moves the cursor to the screen point (inside the clip) and posts WM_MOUSEMOVE with
    // the client position to the capture window, else to Window (null: the foreground
    // window). Buttons held are in wParam.
    void InjectMouseMove(HWND Window, int ScreenX, int ScreenY);
    // Posts a button message (WM_LBUTTONDOWN ... WM_XBUTTONDBLCLK) at the cursor; XButton
    // (XBUTTON1, XBUTTON2) goes into the high word of wParam for X-button messages. The
    // button's key state follows downs and ups.
    void InjectMouseButton(HWND Window, UINT Message, WORD XButton = 0);
    // Posts WM_MOUSEWHEEL with Delta in the high word of wParam and the cursor's screen
    // position in lParam.
    void InjectMouseWheel(HWND Window, int Delta);
    // When a window registered raw mouse input (usage page 1, usage 2), posts WM_INPUT with
    // a new HRAWINPUT holding a mouse report to it (a registration without a target: to
    // the focus window). Answers whether a message was posted.
    bool InjectRawMouse(LONG DeltaX, LONG DeltaY, bool bAbsolute);
    // The target of the raw-input registration of a usage; false when not registered.
    bool GetRawInputRegistration(USHORT UsagePage, USHORT Usage, HWND* Target, DWORD* Flags);

    struct FRawDeviceSetup
    {
        DWORD Type;         // RIM_TYPEMOUSE, ...
        const char* Name;   // the RIDI_DEVICENAME text
    };
    // Replaces the raw-input device list (default: one mouse
    // "\\?\HID#VID_046D&PID_C52B#7&1&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}").
    void SetRawInputDevices(const FRawDeviceSetup* Devices, int Count);

    struct FCursorState
    {
        HCURSOR Cursor;     // SetCursor's current handle
        int ShowCount;      // ShowCursor's display counter
        bool bClipped;
        RECT Clip;
        POINT Position;
    };
    FCursorState GetCursorState();

    // ------------------------------------------------------------ display

    struct FMonitorSetup
    {
        RECT Monitor;
        RECT Work;
        bool bPrimary;
        const WCHAR* AdapterName;   // "\\.\DISPLAY1"; monitors with the same name share an adapter
        const WCHAR* DeviceId;      // "MONITOR\VNT0001\{4d36e96e-e325-11ce-bfc1-08002be10318}\0000"
        const BYTE* Edid;           // null: the device key has no "EDID" value
        int EdidSize;
    };
    // Replaces the monitors (Count 0 restores the default: one 1920 x 1080 primary monitor
    // at (0, 0), work area (0, 0, 1920, 1040), with an EDID of 1920 x 1080).
    void SetMonitorLayout(const FMonitorSetup* Monitors, int Count);
    // The value of GetSystemMetrics(SM_CONVERTIBLESLATEMODE).
    void SetTabletMode(int Value);
    // The screen GetPixel reads (black by default).
    void SetScreenPixel(int X, int Y, COLORREF Color);

    // The accessibility structures as last set (by SystemParametersInfoW or here); either
    // pointer may be null.
    void GetAccessibilityKeys(STICKYKEYS* StickyKeys, TOGGLEKEYS* ToggleKeys, FILTERKEYS* FilterKeys);
    void SetAccessibilityKeys(const STICKYKEYS* StickyKeys, const TOGGLEKEYS* ToggleKeys, const FILTERKEYS* FilterKeys);

    // ------------------------------------------------------------ program side effects

    // The next SetClipboardData fails with ErrorCode (GetLastError) and frees nothing.
    void FailNextSetClipboardData(DWORD ErrorCode);

    // DefWindowProcW calls for Message since the last reset (0 for none).
    int GetDefWindowProcCount(UINT Message);
    // DefWindowProcW calls for Message to Window.
    int GetDefWindowProcCountFor(HWND Window, UINT Message);
    // System-menu requests (Alt+Space reaching DefWindowProcW as WM_SYSCHAR).
    int GetSystemMenuRequestCount(HWND Window);

    // The last inputs given to SendInput (at most Max, oldest first); answers the number
    // copied. The idle timer count grows with every mouse input of SendInput.
    int GetSentInputs(INPUT* Inputs, int Max);
    int GetIdleTimerResetCount();

    enum class ERegionKind
    {
        None,
        Rectangle,
        RoundRectangle,
    };
    struct FRegionInfo
    {
        ERegionKind Kind;
        RECT Bounds;
        int EllipseWidth;
        int EllipseHeight;
    };
    // The region a window owns (Kind None when it has none); false for no window.
    bool GetWindowRegion(HWND Window, FRegionInfo* Info);
    // The description of a region handle; false when it is not a live region.
    bool GetRegionInfo(HRGN Region, FRegionInfo* Info);

    // The last DwmSetWindowAttribute value; false when never set.
    bool GetDwmWindowAttribute(HWND Window, DWORD Attribute, DWORD* Value);

    // Position of the window among top-level windows, 0 at the top (topmost windows first);
    // -1 for no window.
    int GetWindowZOrder(HWND Window);

    // ------------------------------------------------------------ drag and drop

    // What a simulated drag offers: Text in the formats of TextFormats (1 CF_UNICODETEXT,
    // 2 CF_TEXT, bits combined) and the file names as CF_HDROP (wide names unless
    // bAnsiFileNames).
    constexpr unsigned DragUnicodeText = 1;
    constexpr unsigned DragAnsiText = 2;
    struct FDragSimulation
    {
        const WCHAR* Text = nullptr;
        unsigned TextFormats = DragUnicodeText | DragAnsiText;
        const WCHAR* const* FileNames = nullptr;
        int FileCount = 0;
        bool bAnsiFileNames = false;
        DWORD KeyState = 0;
        POINTL Point = { 0, 0 };
        DWORD AllowedEffects = DROPEFFECT_COPY;
        bool bDrop = true;          // false: the drag leaves instead of dropping
    };
    struct FDragSimulationResult
    {
        HRESULT EnterResult;
        DWORD EnterEffect;
        HRESULT OverResult;
        DWORD OverEffect;
        HRESULT EndResult;          // of Drop, or of DragLeave
        DWORD DropEffect;           // DROPEFFECT_NONE when the drag left
    };
    // A data object of our own with the offer (one reference for the caller).
    IDataObject* CreateDragDataObject(const FDragSimulation& Drag);
    // Calls DragEnter, DragOver and then Drop or DragLeave on Window's registered target.
    // False (Result untouched) when the window has no target.
    bool SimulateDrag(HWND Window, const FDragSimulation& Drag, FDragSimulationResult* Result);
}

#include <string>
#include <vector>

namespace Win32Compat
{
    // ------------------------------------------------------------ painting

    enum class EDrawKind
    {
        Text,
        Bitmap,
    };
    // One drawing call and the context's state when it was made.
    struct FDrawRecord
    {
        EDrawKind Kind;
        int X;
        int Y;
        std::u16string Text;    // Text records
        HGDIOBJ Bitmap;         // Bitmap records
        HGDIOBJ Font;
        UINT Align;
        COLORREF TextColor;
        COLORREF BkColor;
        int BkMode;
    };
    // The drawing calls made on Window's contexts, oldest first; kept after the window is
    // destroyed, until ResetUserState.
    std::vector<FDrawRecord> GetDrawRecords(HWND Window);
    // Every alpha SetLayeredWindowAttributes gave Window, oldest first; kept like the
    // drawing records.
    std::vector<BYTE> GetLayeredAlphaHistory(HWND Window);
    // Whether Window was created as a message-only window (parent HWND_MESSAGE).
    bool IsMessageOnlyWindow(HWND Window);
    // While set, CreateFontIndirectW fails.
    void SetFontCreationFails(bool bFails);
    // Live fonts and bitmaps (stock objects excluded).
    int GetGdiObjectCount();
}

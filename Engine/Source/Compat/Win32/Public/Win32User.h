// The Win32 user-interface interface the engine's Windows layer calls, over a headless
// window system of our own: window classes and windows (styles, rectangles, z-order,
// activation, focus, capture), one message queue per thread, keyboard state and the US
// key layout, cursors, raw input, monitors and display devices, system metrics and
// parameters, the in-process clipboard with global memory blocks, and SendInput.
//
// There is no display. Input reaches the windows only through the test hooks of
// Win32UserTest.h; what the program did (window state, cursor, clipboard, sent inputs)
// is read back through the functions below and those hooks.
#pragma once

#include "Win32Dialogs.h"

typedef std::uintptr_t WPARAM;
typedef std::intptr_t  LPARAM;
typedef std::intptr_t  LRESULT;
typedef std::intptr_t  LONG_PTR;
typedef std::uintptr_t UINT_PTR;
typedef unsigned short USHORT;
typedef short          SHORT;
typedef WORD           ATOM;
typedef UINT*          PUINT;
typedef BYTE*          PBYTE;
typedef void*          PVOID;
typedef char*          LPSTR;
typedef const char*    LPCSTR;
typedef DWORD          COLORREF;

typedef void* HINSTANCE;
typedef void* HMODULE;
typedef void* HICON;
typedef void* HCURSOR;
typedef void* HMENU;
typedef void* HBRUSH;
typedef void* HMONITOR;
typedef void* HKL;
typedef void* HRAWINPUT;
typedef void* HGLOBAL;
typedef void* HRGN;
typedef void* HDC;
typedef void* HGDIOBJ;

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif

typedef LRESULT (*WNDPROC)(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

struct POINT
{
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// ---------------------------------------------------------------- word helpers

constexpr WORD LOWORD(std::uintptr_t Value) { return static_cast<WORD>(Value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t Value) { return static_cast<WORD>((Value >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t Value) { return static_cast<BYTE>(Value & 0xFF); }
constexpr int GET_X_LPARAM(LPARAM Value) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(Value))); }
constexpr int GET_Y_LPARAM(LPARAM Value) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(Value))); }
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM Value) { return static_cast<short>(HIWORD(Value)); }
constexpr WORD GET_XBUTTON_WPARAM(WPARAM Value) { return HIWORD(Value); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM Value) { return LOWORD(Value); }
constexpr LPARAM MAKELPARAM(int Low, int High)
{
    return static_cast<LPARAM>(static_cast<DWORD>((static_cast<DWORD>(Low) & 0xFFFF) | ((static_cast<DWORD>(High) & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int Low, int High)
{
    return static_cast<WPARAM>(static_cast<DWORD>((static_cast<DWORD>(Low) & 0xFFFF) | ((static_cast<DWORD>(High) & 0xFFFF) << 16)));
}

#define MAKEINTRESOURCEW(Id) (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(Id))))
#define IS_INTRESOURCE(Name) ((reinterpret_cast<std::uintptr_t>(Name) >> 16) == 0)

// ---------------------------------------------------------------- errors

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE    = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS    = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS     = 1410;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN       = 1418;
constexpr DWORD ERROR_INVALID_FLAGS            = 1004;

// ---------------------------------------------------------------- window messages

constexpr UINT WM_NULL                  = 0x0000;
constexpr UINT WM_CREATE                = 0x0001;
constexpr UINT WM_DESTROY               = 0x0002;
constexpr UINT WM_MOVE                  = 0x0003;
constexpr UINT WM_SIZE                  = 0x0005;
constexpr UINT WM_ACTIVATE              = 0x0006;
constexpr UINT WM_SETFOCUS              = 0x0007;
constexpr UINT WM_KILLFOCUS             = 0x0008;
constexpr UINT WM_ENABLE                = 0x000A;
constexpr UINT WM_SETTEXT               = 0x000C;
constexpr UINT WM_GETTEXT               = 0x000D;
constexpr UINT WM_PAINT                 = 0x000F;
constexpr UINT WM_CLOSE                 = 0x0010;
constexpr UINT WM_QUIT                  = 0x0012;
constexpr UINT WM_ERASEBKGND            = 0x0014;
constexpr UINT WM_SHOWWINDOW            = 0x0018;
constexpr UINT WM_SETTINGCHANGE         = 0x001A;
constexpr UINT WM_ACTIVATEAPP           = 0x001C;
constexpr UINT WM_SETCURSOR             = 0x0020;
constexpr UINT WM_MOUSEACTIVATE         = 0x0021;
constexpr UINT WM_GETMINMAXINFO         = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING     = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED      = 0x0047;
constexpr UINT WM_INPUTLANGCHANGEREQUEST = 0x0050;
constexpr UINT WM_INPUTLANGCHANGE       = 0x0051;
constexpr UINT WM_DISPLAYCHANGE         = 0x007E;
constexpr UINT WM_GETICON               = 0x007F;
constexpr UINT WM_SETICON               = 0x0080;
constexpr UINT WM_NCCREATE              = 0x0081;
constexpr UINT WM_NCDESTROY             = 0x0082;
constexpr UINT WM_NCCALCSIZE            = 0x0083;
constexpr UINT WM_NCHITTEST             = 0x0084;
constexpr UINT WM_NCPAINT               = 0x0085;
constexpr UINT WM_NCACTIVATE            = 0x0086;
constexpr UINT WM_GETDLGCODE            = 0x0087;
constexpr UINT WM_NCMOUSEMOVE           = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN         = 0x00A1;
constexpr UINT WM_NCLBUTTONUP           = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK       = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN         = 0x00A4;
constexpr UINT WM_NCRBUTTONUP           = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK       = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN         = 0x00A7;
constexpr UINT WM_NCMBUTTONUP           = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK       = 0x00A9;
constexpr UINT WM_NCXBUTTONDOWN         = 0x00AB;
constexpr UINT WM_NCXBUTTONUP           = 0x00AC;
constexpr UINT WM_NCXBUTTONDBLCLK       = 0x00AD;
constexpr UINT WM_INPUT_DEVICE_CHANGE   = 0x00FE;
constexpr UINT WM_INPUT                 = 0x00FF;
constexpr UINT WM_KEYFIRST              = 0x0100;
constexpr UINT WM_KEYDOWN               = 0x0100;
constexpr UINT WM_KEYUP                 = 0x0101;
constexpr UINT WM_CHAR                  = 0x0102;
constexpr UINT WM_DEADCHAR              = 0x0103;
constexpr UINT WM_SYSKEYDOWN            = 0x0104;
constexpr UINT WM_SYSKEYUP              = 0x0105;
constexpr UINT WM_SYSCHAR               = 0x0106;
constexpr UINT WM_SYSDEADCHAR           = 0x0107;
constexpr UINT WM_KEYLAST               = 0x0109;
constexpr UINT WM_IME_STARTCOMPOSITION  = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION    = 0x010E;
constexpr UINT WM_IME_COMPOSITION       = 0x010F;
constexpr UINT WM_IME_KEYLAST           = 0x010F;
constexpr UINT WM_SYSCOMMAND            = 0x0112;
constexpr UINT WM_TIMER                 = 0x0113;
constexpr UINT WM_MOUSEFIRST            = 0x0200;
constexpr UINT WM_MOUSEMOVE             = 0x0200;
constexpr UINT WM_LBUTTONDOWN           = 0x0201;
constexpr UINT WM_LBUTTONUP             = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK         = 0x0203;
constexpr UINT WM_RBUTTONDOWN           = 0x0204;
constexpr UINT WM_RBUTTONUP             = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK         = 0x0206;
constexpr UINT WM_MBUTTONDOWN           = 0x0207;
constexpr UINT WM_MBUTTONUP             = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK         = 0x0209;
constexpr UINT WM_MOUSEWHEEL            = 0x020A;
constexpr UINT WM_XBUTTONDOWN           = 0x020B;
constexpr UINT WM_XBUTTONUP             = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK         = 0x020D;
constexpr UINT WM_MOUSEHWHEEL           = 0x020E;
constexpr UINT WM_MOUSELAST             = 0x020E;
constexpr UINT WM_SIZING                = 0x0214;
constexpr UINT WM_CAPTURECHANGED        = 0x0215;
constexpr UINT WM_MOVING                = 0x0216;
constexpr UINT WM_DEVICECHANGE          = 0x0219;
constexpr UINT WM_ENTERSIZEMOVE         = 0x0231;
constexpr UINT WM_EXITSIZEMOVE          = 0x0232;
constexpr UINT WM_IME_SETCONTEXT        = 0x0281;
constexpr UINT WM_IME_NOTIFY            = 0x0282;
constexpr UINT WM_IME_CONTROL           = 0x0283;
constexpr UINT WM_IME_COMPOSITIONFULL   = 0x0284;
constexpr UINT WM_IME_SELECT            = 0x0285;
constexpr UINT WM_IME_CHAR              = 0x0286;
constexpr UINT WM_IME_REQUEST           = 0x0288;
constexpr UINT WM_NCMOUSEHOVER          = 0x02A0;
constexpr UINT WM_MOUSEHOVER            = 0x02A1;
constexpr UINT WM_NCMOUSELEAVE          = 0x02A2;
constexpr UINT WM_MOUSELEAVE            = 0x02A3;
constexpr UINT WM_USER                  = 0x0400;
constexpr UINT WM_APP                   = 0x8000;

// WM_ACTIVATE (low word of wParam).
constexpr WORD WA_INACTIVE    = 0;
constexpr WORD WA_ACTIVE      = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED  = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SHOWWINDOW lParam.
constexpr LPARAM SW_PARENTCLOSING = 1;
constexpr LPARAM SW_PARENTOPENING = 3;

// WM_SYSCOMMAND wParam (the low four bits are the system's own).
constexpr WPARAM SC_SIZE     = 0xF000;
constexpr WPARAM SC_MOVE     = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE    = 0xF060;
constexpr WPARAM SC_KEYMENU  = 0xF100;
constexpr WPARAM SC_RESTORE  = 0xF120;

// WM_NCHITTEST answers.
constexpr LRESULT HTERROR       = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE     = 0;
constexpr LRESULT HTCLIENT      = 1;
constexpr LRESULT HTCAPTION     = 2;
constexpr LRESULT HTSYSMENU     = 3;
constexpr LRESULT HTMINBUTTON   = 8;
constexpr LRESULT HTMAXBUTTON   = 9;
constexpr LRESULT HTLEFT        = 10;
constexpr LRESULT HTRIGHT       = 11;
constexpr LRESULT HTTOP         = 12;
constexpr LRESULT HTTOPLEFT     = 13;
constexpr LRESULT HTTOPRIGHT    = 14;
constexpr LRESULT HTBOTTOM      = 15;
constexpr LRESULT HTBOTTOMLEFT  = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER      = 18;
constexpr LRESULT HTCLOSE       = 20;

constexpr LRESULT DLGC_WANTALLKEYS = 4;

// Mouse message wParam key flags and X buttons.
constexpr WPARAM MK_LBUTTON  = 0x0001;
constexpr WPARAM MK_RBUTTON  = 0x0002;
constexpr WPARAM MK_SHIFT    = 0x0004;
constexpr WPARAM MK_CONTROL  = 0x0008;
constexpr WPARAM MK_MBUTTON  = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;
constexpr WORD XBUTTON1 = 0x0001;
constexpr WORD XBUTTON2 = 0x0002;
constexpr int WHEEL_DELTA = 120;

// ---------------------------------------------------------------- classes and windows

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC   = 0x0020;

constexpr DWORD WS_OVERLAPPED   = 0x00000000;
constexpr DWORD WS_POPUP        = 0x80000000;
constexpr DWORD WS_CHILD        = 0x40000000;
constexpr DWORD WS_MINIMIZE     = 0x20000000;
constexpr DWORD WS_VISIBLE      = 0x10000000;
constexpr DWORD WS_DISABLED     = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE     = 0x01000000;
constexpr DWORD WS_CAPTION      = 0x00C00000;
constexpr DWORD WS_BORDER       = 0x00800000;
constexpr DWORD WS_DLGFRAME     = 0x00400000;
constexpr DWORD WS_SYSMENU      = 0x00080000;
constexpr DWORD WS_THICKFRAME   = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX  = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX  = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST       = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT   = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW    = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE    = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE    = 0x00000200;
constexpr DWORD WS_EX_APPWINDOW     = 0x00040000;
constexpr DWORD WS_EX_LAYERED       = 0x00080000;
constexpr DWORD WS_EX_NOACTIVATE    = 0x08000000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr int GWLP_WNDPROC   = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWL_STYLE      = -16;
constexpr int GWL_EXSTYLE    = -20;
constexpr int GWLP_USERDATA  = -21;

constexpr UINT SWP_NOSIZE         = 0x0001;
constexpr UINT SWP_NOMOVE         = 0x0002;
constexpr UINT SWP_NOZORDER       = 0x0004;
constexpr UINT SWP_NOREDRAW       = 0x0008;
constexpr UINT SWP_NOACTIVATE     = 0x0010;
constexpr UINT SWP_FRAMECHANGED   = 0x0020;
constexpr UINT SWP_SHOWWINDOW     = 0x0040;
constexpr UINT SWP_HIDEWINDOW     = 0x0080;
constexpr UINT SWP_NOOWNERZORDER  = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;

#define HWND_TOP       (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0)))
#define HWND_BOTTOM    (reinterpret_cast<HWND>(static_cast<std::intptr_t>(1)))
#define HWND_TOPMOST   (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))

constexpr int SW_HIDE            = 0;
constexpr int SW_SHOWNORMAL      = 1;
constexpr int SW_NORMAL          = 1;
constexpr int SW_SHOWMINIMIZED   = 2;
constexpr int SW_SHOWMAXIMIZED   = 3;
constexpr int SW_MAXIMIZE        = 3;
constexpr int SW_SHOWNOACTIVATE  = 4;
constexpr int SW_SHOW            = 5;
constexpr int SW_MINIMIZE        = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA          = 8;
constexpr int SW_RESTORE         = 9;
constexpr int SW_SHOWDEFAULT     = 10;

constexpr LONG LWA_COLORKEY = 0x1;
constexpr DWORD LWA_ALPHA   = 0x2;

struct WNDCLASSW
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
typedef WINDOWPOS* PWINDOWPOS;

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] arrives as the new window rectangle and leaves
// as the new client rectangle; rgrc[1] is the old window rectangle, rgrc[2] the old client.
struct NCCALCSIZE_PARAMS
{
    RECT rgrc[3];
    PWINDOWPOS lppos;
};

struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// length must be sizeof(WINDOWPLACEMENT) (44). Positions are workspace coordinates,
// which equal screen coordinates here.
struct WINDOWPLACEMENT
{
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// cbSize must be sizeof(WINDOWINFO) (60).
struct WINDOWINFO
{
    DWORD cbSize;
    RECT rcWindow;
    RECT rcClient;
    DWORD dwStyle;
    DWORD dwExStyle;
    DWORD dwWindowStatus;
    UINT cxWindowBorders;
    UINT cyWindowBorders;
    ATOM atomWindowType;
    WORD wCreatorVersion;
};

// Zero (with ERROR_CLASS_ALREADY_EXISTS) when a class of that name exists.
ATOM RegisterClassW(const WNDCLASSW* WindowClass);
BOOL UnregisterClassW(LPCWSTR ClassName, HINSTANCE Instance);

// Creates the window on the calling thread, sends WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE
// to the class procedure; null when the class is unknown (ERROR_CANNOT_FIND_WND_CLASS) or
// either creation message refuses (WM_NCCREATE 0, WM_CREATE -1). WS_VISIBLE shows it.
HWND CreateWindowExW(DWORD ExStyle, LPCWSTR ClassName, LPCWSTR WindowName, DWORD Style, int X, int Y, int Width, int Height,
    HWND Parent, HMENU Menu, HINSTANCE Instance, LPVOID Param);
// Sends WM_DESTROY then WM_NCDESTROY (owned windows first); the handle is invalid afterwards.
BOOL DestroyWindow(HWND Window);
BOOL IsWindow(HWND Window);

// The default answers: see the implementation notes in Win32UserTest.h.
LRESULT DefWindowProcW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

BOOL GetWindowRect(HWND Window, LPRECT Rect);
// The client rectangle in client coordinates: (0, 0, width, height).
BOOL GetClientRect(HWND Window, LPRECT Rect);
BOOL ClientToScreen(HWND Window, LPPOINT Point);
BOOL ScreenToClient(HWND Window, LPPOINT Point);
BOOL MoveWindow(HWND Window, int X, int Y, int Width, int Height, BOOL bRepaint);
BOOL SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags);
// Answers whether the window was visible before.
BOOL ShowWindow(HWND Window, int Command);
BOOL GetWindowPlacement(HWND Window, WINDOWPLACEMENT* Placement);
BOOL SetWindowPlacement(HWND Window, const WINDOWPLACEMENT* Placement);
BOOL GetWindowInfo(HWND Window, WINDOWINFO* Info);
// Grows the client rectangle to the window rectangle the styles give.
BOOL AdjustWindowRectEx(LPRECT Rect, DWORD Style, BOOL bMenu, DWORD ExStyle);
LONG GetWindowLongW(HWND Window, int Index);
// Answers the previous value. GWL_STYLE and GWL_EXSTYLE take effect with SWP_FRAMECHANGED.
LONG SetWindowLongW(HWND Window, int Index, LONG NewValue);
LONG_PTR GetWindowLongPtrW(HWND Window, int Index);
LONG_PTR SetWindowLongPtrW(HWND Window, int Index, LONG_PTR NewValue);
BOOL SetWindowTextW(HWND Window, LPCWSTR Text);
// Copies at most MaxCount - 1 characters and a terminator; answers the characters copied.
int GetWindowTextW(HWND Window, LPWSTR Text, int MaxCount);
int GetWindowTextLengthW(HWND Window);
// Answers whether the window was disabled before.
BOOL EnableWindow(HWND Window, BOOL bEnable);
BOOL IsWindowEnabled(HWND Window);
BOOL IsWindowVisible(HWND Window);
BOOL IsIconic(HWND Window);
BOOL IsZoomed(HWND Window);
HWND GetParent(HWND Window);
HWND GetDesktopWindow();

HWND SetActiveWindow(HWND Window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND Window);
HWND GetForegroundWindow();
HWND SetFocus(HWND Window);
HWND GetFocus();
HWND SetCapture(HWND Window);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL SetLayeredWindowAttributes(HWND Window, COLORREF Key, BYTE Alpha, DWORD Flags);
BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags);
// The window owns Region from a successful call on (the previous region is deleted); null
// removes the region. Answers nonzero on success.
int SetWindowRgn(HWND Window, HRGN Region, BOOL bRedraw);

// Answers the window's thread id; *ProcessId receives this process's id.
DWORD GetWindowThreadProcessId(HWND Window, LPDWORD ProcessId);
// Ids from 0xC000 up; the same text (ignoring case) gives the same id.
UINT RegisterWindowMessageW(LPCWSTR Text);
void DisableProcessWindowsGhosting();

#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
// System icons (null module, IDI_*) have fixed handles; modules carry no icon resources.
HICON LoadIconW(HINSTANCE Instance, LPCWSTR Name);

// ---------------------------------------------------------------- messages and queues

constexpr UINT PM_NOREMOVE       = 0x0000;
constexpr UINT PM_REMOVE         = 0x0001;
constexpr UINT PM_NOYIELD        = 0x0002;
constexpr UINT QS_SENDMESSAGE    = 0x0040;
constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;

// Posts to the queue of the window's thread; a null window posts to the caller's queue.
BOOL PostMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
BOOL PostThreadMessageW(DWORD ThreadId, UINT Message, WPARAM WParam, LPARAM LParam);
// WM_QUIT is delivered once every posted message before it has been taken.
void PostQuitMessage(int ExitCode);
// Delivers messages sent from other threads first, then answers the first posted message
// that matches the window (null: any) and the range (0, 0: any). PM_QS_SENDMESSAGE only
// delivers sent messages and answers FALSE.
BOOL PeekMessageW(LPMSG Message, HWND Window, UINT FilterMin, UINT FilterMax, UINT RemoveFlags);
// Waits for a message; answers 0 for WM_QUIT, -1 for an invalid window.
BOOL GetMessageW(LPMSG Message, HWND Window, UINT FilterMin, UINT FilterMax);
// Same thread: calls the procedure. Other thread: queues the message for that thread's
// next PeekMessageW/GetMessageW and waits for the answer.
LRESULT SendMessageW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Key downs post WM_CHAR (WM_SYSCHAR for system keys) with the layout's character for
// the current shift and caps state; answers TRUE when a character was posted.
BOOL TranslateMessage(const MSG* Message);
LRESULT DispatchMessageW(const MSG* Message);
LRESULT CallWindowProcW(WNDPROC Procedure, HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

// ---------------------------------------------------------------- keyboard

constexpr int VK_LBUTTON    = 0x01;
constexpr int VK_RBUTTON    = 0x02;
constexpr int VK_CANCEL     = 0x03;
constexpr int VK_MBUTTON    = 0x04;
constexpr int VK_XBUTTON1   = 0x05;
constexpr int VK_XBUTTON2   = 0x06;
constexpr int VK_BACK       = 0x08;
constexpr int VK_TAB        = 0x09;
constexpr int VK_CLEAR      = 0x0C;
constexpr int VK_RETURN     = 0x0D;
constexpr int VK_SHIFT      = 0x10;
constexpr int VK_CONTROL    = 0x11;
constexpr int VK_MENU       = 0x12;
constexpr int VK_PAUSE      = 0x13;
constexpr int VK_CAPITAL    = 0x14;
constexpr int VK_KANA       = 0x15;
constexpr int VK_HANGUL     = 0x15;
constexpr int VK_JUNJA      = 0x17;
constexpr int VK_FINAL      = 0x18;
constexpr int VK_HANJA      = 0x19;
constexpr int VK_KANJI      = 0x19;
constexpr int VK_ESCAPE     = 0x1B;
constexpr int VK_CONVERT    = 0x1C;
constexpr int VK_NONCONVERT = 0x1D;
constexpr int VK_ACCEPT     = 0x1E;
constexpr int VK_MODECHANGE = 0x1F;
constexpr int VK_SPACE      = 0x20;
constexpr int VK_PRIOR      = 0x21;
constexpr int VK_NEXT       = 0x22;
constexpr int VK_END        = 0x23;
constexpr int VK_HOME       = 0x24;
constexpr int VK_LEFT       = 0x25;
constexpr int VK_UP         = 0x26;
constexpr int VK_RIGHT      = 0x27;
constexpr int VK_DOWN       = 0x28;
constexpr int VK_SELECT     = 0x29;
constexpr int VK_PRINT      = 0x2A;
constexpr int VK_EXECUTE    = 0x2B;
constexpr int VK_SNAPSHOT   = 0x2C;
constexpr int VK_INSERT     = 0x2D;
constexpr int VK_DELETE     = 0x2E;
constexpr int VK_HELP       = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr int VK_LWIN       = 0x5B;
constexpr int VK_RWIN       = 0x5C;
constexpr int VK_APPS       = 0x5D;
constexpr int VK_SLEEP      = 0x5F;
constexpr int VK_NUMPAD0    = 0x60;
constexpr int VK_NUMPAD1    = 0x61;
constexpr int VK_NUMPAD2    = 0x62;
constexpr int VK_NUMPAD3    = 0x63;
constexpr int VK_NUMPAD4    = 0x64;
constexpr int VK_NUMPAD5    = 0x65;
constexpr int VK_NUMPAD6    = 0x66;
constexpr int VK_NUMPAD7    = 0x67;
constexpr int VK_NUMPAD8    = 0x68;
constexpr int VK_NUMPAD9    = 0x69;
constexpr int VK_MULTIPLY   = 0x6A;
constexpr int VK_ADD        = 0x6B;
constexpr int VK_SEPARATOR  = 0x6C;
constexpr int VK_SUBTRACT   = 0x6D;
constexpr int VK_DECIMAL    = 0x6E;
constexpr int VK_DIVIDE     = 0x6F;
constexpr int VK_F1         = 0x70;
constexpr int VK_F2         = 0x71;
constexpr int VK_F3         = 0x72;
constexpr int VK_F4         = 0x73;
constexpr int VK_F5         = 0x74;
constexpr int VK_F6         = 0x75;
constexpr int VK_F7         = 0x76;
constexpr int VK_F8         = 0x77;
constexpr int VK_F9         = 0x78;
constexpr int VK_F10        = 0x79;
constexpr int VK_F11        = 0x7A;
constexpr int VK_F12        = 0x7B;
constexpr int VK_F13        = 0x7C;
constexpr int VK_F14        = 0x7D;
constexpr int VK_F15        = 0x7E;
constexpr int VK_F16        = 0x7F;
constexpr int VK_F17        = 0x80;
constexpr int VK_F18        = 0x81;
constexpr int VK_F19        = 0x82;
constexpr int VK_F20        = 0x83;
constexpr int VK_F21        = 0x84;
constexpr int VK_F22        = 0x85;
constexpr int VK_F23        = 0x86;
constexpr int VK_F24        = 0x87;
constexpr int VK_NUMLOCK    = 0x90;
constexpr int VK_SCROLL     = 0x91;
constexpr int VK_LSHIFT     = 0xA0;
constexpr int VK_RSHIFT     = 0xA1;
constexpr int VK_LCONTROL   = 0xA2;
constexpr int VK_RCONTROL   = 0xA3;
constexpr int VK_LMENU      = 0xA4;
constexpr int VK_RMENU      = 0xA5;
constexpr int VK_BROWSER_BACK        = 0xA6;
constexpr int VK_BROWSER_FORWARD     = 0xA7;
constexpr int VK_BROWSER_REFRESH     = 0xA8;
constexpr int VK_BROWSER_STOP        = 0xA9;
constexpr int VK_BROWSER_SEARCH      = 0xAA;
constexpr int VK_BROWSER_FAVORITES   = 0xAB;
constexpr int VK_BROWSER_HOME        = 0xAC;
constexpr int VK_VOLUME_MUTE         = 0xAD;
constexpr int VK_VOLUME_DOWN         = 0xAE;
constexpr int VK_VOLUME_UP           = 0xAF;
constexpr int VK_MEDIA_NEXT_TRACK    = 0xB0;
constexpr int VK_MEDIA_PREV_TRACK    = 0xB1;
constexpr int VK_MEDIA_STOP          = 0xB2;
constexpr int VK_MEDIA_PLAY_PAUSE    = 0xB3;
constexpr int VK_LAUNCH_MAIL         = 0xB4;
constexpr int VK_LAUNCH_MEDIA_SELECT = 0xB5;
constexpr int VK_LAUNCH_APP1         = 0xB6;
constexpr int VK_LAUNCH_APP2         = 0xB7;
constexpr int VK_OEM_1      = 0xBA;
constexpr int VK_OEM_PLUS   = 0xBB;
constexpr int VK_OEM_COMMA  = 0xBC;
constexpr int VK_OEM_MINUS  = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2      = 0xBF;
constexpr int VK_OEM_3      = 0xC0;
constexpr int VK_OEM_4      = 0xDB;
constexpr int VK_OEM_5      = 0xDC;
constexpr int VK_OEM_6      = 0xDD;
constexpr int VK_OEM_7      = 0xDE;
constexpr int VK_OEM_8      = 0xDF;
constexpr int VK_OEM_102    = 0xE2;
constexpr int VK_PROCESSKEY = 0xE5;
constexpr int VK_PACKET     = 0xE7;
constexpr int VK_ATTN       = 0xF6;
constexpr int VK_CRSEL      = 0xF7;
constexpr int VK_EXSEL      = 0xF8;
constexpr int VK_EREOF      = 0xF9;
constexpr int VK_PLAY       = 0xFA;
constexpr int VK_ZOOM       = 0xFB;
constexpr int VK_NONAME     = 0xFC;
constexpr int VK_PA1        = 0xFD;
constexpr int VK_OEM_CLEAR  = 0xFE;

constexpr UINT MAPVK_VK_TO_VSC    = 0;
constexpr UINT MAPVK_VSC_TO_VK    = 1;
constexpr UINT MAPVK_VK_TO_CHAR   = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;

// Key state: high bit (0x8000) while down; GetKeyState's low bit toggles on each press.
// VK_SHIFT, VK_CONTROL and VK_MENU are down while either side is.
SHORT GetKeyState(int VirtualKey);
SHORT GetAsyncKeyState(int VirtualKey);
// 256 bytes: 0x80 down, 0x01 toggled.
BOOL GetKeyboardState(PBYTE KeyState);
// MAPVK_VK_TO_CHAR answers the unshifted character of the layout (letters in upper case),
// 0 for keys without one; the other kinds map between virtual keys and set-1 scan codes.
// 0 when there is no mapping.
UINT MapVirtualKeyW(UINT Code, UINT MapType);
// The layout of the thread (0: the caller); all threads share the layout of the hooks.
HKL GetKeyboardLayout(DWORD ThreadId);

// ---------------------------------------------------------------- mouse and cursors

#define IDC_ARROW    MAKEINTRESOURCEW(32512)
#define IDC_IBEAM    MAKEINTRESOURCEW(32513)
#define IDC_WAIT     MAKEINTRESOURCEW(32514)
#define IDC_CROSS    MAKEINTRESOURCEW(32515)
#define IDC_UPARROW  MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE   MAKEINTRESOURCEW(32644)
#define IDC_SIZENS   MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL  MAKEINTRESOURCEW(32646)
#define IDC_NO       MAKEINTRESOURCEW(32648)
#define IDC_HAND     MAKEINTRESOURCEW(32649)

BOOL GetCursorPos(LPPOINT Point);
// The position is kept inside the clip rectangle.
BOOL SetCursorPos(int X, int Y);
// Null releases the clip. The rectangle is kept and the cursor moved inside it.
BOOL ClipCursor(const RECT* Rect);
BOOL GetClipCursor(LPRECT Rect);
// Answers the previous cursor.
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
// Answers the new display counter; the cursor shows while it is 0 or more (it starts at 0).
int ShowCursor(BOOL bShow);
// System cursors (null module, IDC_*): distinct fixed handles. Null for anything else.
HCURSOR LoadCursorW(HINSTANCE Instance, LPCWSTR Name);
// A new handle when the file exists and can be read, null otherwise (Path is '/' or '\'
// separated).
HCURSOR LoadCursorFromFileW(LPCWSTR FileName);

// ---------------------------------------------------------------- raw input

constexpr DWORD RIDEV_REMOVE    = 0x00000001;
constexpr DWORD RIDEV_NOLEGACY  = 0x00000030;
constexpr DWORD RIDEV_INPUTSINK = 0x00000100;

constexpr DWORD RIM_TYPEMOUSE    = 0;
constexpr DWORD RIM_TYPEKEYBOARD = 1;
constexpr DWORD RIM_TYPEHID      = 2;

constexpr UINT RID_INPUT  = 0x10000003;
constexpr UINT RID_HEADER = 0x10000005;
constexpr UINT RIDI_DEVICENAME = 0x20000007;

constexpr USHORT MOUSE_MOVE_RELATIVE = 0x00;
constexpr USHORT MOUSE_MOVE_ABSOLUTE = 0x01;

struct RAWINPUTDEVICE
{
    USHORT usUsagePage;
    USHORT usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};
typedef const RAWINPUTDEVICE* PCRAWINPUTDEVICE;

struct RAWINPUTDEVICELIST
{
    HANDLE hDevice;
    DWORD dwType;
};
typedef RAWINPUTDEVICELIST* PRAWINPUTDEVICELIST;

struct RAWINPUTHEADER
{
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
};

struct RAWMOUSE
{
    USHORT usFlags;
    union
    {
        ULONG ulButtons;
        struct
        {
            USHORT usButtonFlags;
            USHORT usButtonData;
        };
    };
    ULONG ulRawButtons;
    LONG lLastX;
    LONG lLastY;
    ULONG ulExtraInformation;
};

struct RAWKEYBOARD
{
    USHORT MakeCode;
    USHORT Flags;
    USHORT Reserved;
    USHORT VKey;
    UINT Message;
    ULONG ExtraInformation;
};

struct RAWINPUT
{
    RAWINPUTHEADER header;
    union
    {
        RAWMOUSE mouse;
        RAWKEYBOARD keyboard;
    } data;
};

// One entry per usage page/usage; RIDEV_REMOVE takes the registration away.
BOOL RegisterRawInputDevices(PCRAWINPUTDEVICE Devices, UINT Count, UINT Size);
// RID_INPUT or RID_HEADER of a WM_INPUT lParam. HeaderSize may be 16 (the header's size on
// 32-bit systems) or sizeof(RAWINPUTHEADER); anything else fails. With Data null *Size
// receives the record's size and the answer is 0; a buffer too small answers (UINT)-1 with
// ERROR_INSUFFICIENT_BUFFER; otherwise the bytes copied.
UINT GetRawInputData(HRAWINPUT RawInput, UINT Command, LPVOID Data, PUINT Size, UINT HeaderSize);
// With List null *Count receives the device count and the answer is 0; otherwise the
// devices copied, or (UINT)-1 with ERROR_INSUFFICIENT_BUFFER and *Count set.
UINT GetRawInputDeviceList(PRAWINPUTDEVICELIST List, PUINT Count, UINT Size);
// RIDI_DEVICENAME: the ANSI device name, *Size in characters including the terminator.
// With Data null (or too small) *Size receives the need; the answer is 0 or (UINT)-1.
UINT GetRawInputDeviceInfoA(HANDLE Device, UINT Command, LPVOID Data, PUINT Size);

// ---------------------------------------------------------------- monitors and display

constexpr DWORD MONITOR_DEFAULTTONULL    = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY     = 1;

struct MONITORINFO
{
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

struct MONITORINFOEXW : MONITORINFO
{
    WCHAR szDevice[32];
};

HMONITOR MonitorFromRect(LPCRECT Rect, DWORD Flags);
HMONITOR MonitorFromPoint(POINT Point, DWORD Flags);
HMONITOR MonitorFromWindow(HWND Window, DWORD Flags);
// cbSize sizeof(MONITORINFO) or sizeof(MONITORINFOEXW).
BOOL GetMonitorInfoW(HMONITOR Monitor, LPMONITORINFO Info);

constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x00000001;
constexpr DWORD DISPLAY_DEVICE_MULTI_DRIVER        = 0x00000002;
constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE      = 0x00000004;
constexpr DWORD DISPLAY_DEVICE_MIRRORING_DRIVER    = 0x00000008;
constexpr DWORD DISPLAY_DEVICE_ACTIVE              = 0x00000001;
constexpr DWORD DISPLAY_DEVICE_ATTACHED            = 0x00000002;

// cb must be sizeof(DISPLAY_DEVICEW) (840).
struct DISPLAY_DEVICEW
{
    DWORD cb;
    WCHAR DeviceName[32];
    WCHAR DeviceString[128];
    DWORD StateFlags;
    WCHAR DeviceID[128];
    WCHAR DeviceKey[128];
};
typedef DISPLAY_DEVICEW* PDISPLAY_DEVICEW;

// Device null: the adapters by index; an adapter's name: its monitors by index.
BOOL EnumDisplayDevicesW(LPCWSTR Device, DWORD DeviceIndex, PDISPLAY_DEVICEW DisplayDevice, DWORD Flags);

constexpr int SM_CXSCREEN             = 0;
constexpr int SM_CYSCREEN             = 1;
constexpr int SM_CYCAPTION            = 4;
constexpr int SM_CXBORDER             = 5;
constexpr int SM_CYBORDER             = 6;
constexpr int SM_CXFIXEDFRAME         = 7;
constexpr int SM_CYFIXEDFRAME         = 8;
constexpr int SM_CXICON               = 11;
constexpr int SM_CYICON               = 12;
constexpr int SM_CXCURSOR             = 13;
constexpr int SM_CYCURSOR             = 14;
constexpr int SM_MOUSEPRESENT         = 19;
constexpr int SM_CXFRAME              = 32;
constexpr int SM_CYFRAME              = 33;
constexpr int SM_CMOUSEBUTTONS        = 43;
constexpr int SM_XVIRTUALSCREEN       = 76;
constexpr int SM_YVIRTUALSCREEN       = 77;
constexpr int SM_CXVIRTUALSCREEN      = 78;
constexpr int SM_CYVIRTUALSCREEN      = 79;
constexpr int SM_CMONITORS            = 80;
constexpr int SM_SERVERR2             = 89;
constexpr int SM_CXPADDEDBORDER       = 92;
constexpr int SM_REMOTESESSION        = 0x1000;
constexpr int SM_CONVERTIBLESLATEMODE = 0x2003;

// Screen sizes follow the monitor layout; frame metrics are those of a default desktop
// (caption 23, border 1, fixed frame 3, sizing frame 4, padded border 4).
int GetSystemMetrics(int Index);

constexpr UINT SPI_GETWORKAREA   = 0x0030;
constexpr UINT SPI_GETFILTERKEYS = 0x0032;
constexpr UINT SPI_SETFILTERKEYS = 0x0033;
constexpr UINT SPI_GETTOGGLEKEYS = 0x0034;
constexpr UINT SPI_SETTOGGLEKEYS = 0x0035;
constexpr UINT SPI_GETSTICKYKEYS = 0x003A;
constexpr UINT SPI_SETSTICKYKEYS = 0x003B;
constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
constexpr UINT SPIF_SENDCHANGE    = 0x0002;

constexpr DWORD SKF_STICKYKEYSON  = 0x00000001;
constexpr DWORD SKF_AVAILABLE     = 0x00000002;
constexpr DWORD SKF_HOTKEYACTIVE  = 0x00000004;
constexpr DWORD SKF_CONFIRMHOTKEY = 0x00000008;
constexpr DWORD TKF_TOGGLEKEYSON  = 0x00000001;
constexpr DWORD TKF_AVAILABLE     = 0x00000002;
constexpr DWORD TKF_HOTKEYACTIVE  = 0x00000004;
constexpr DWORD TKF_CONFIRMHOTKEY = 0x00000008;
constexpr DWORD FKF_FILTERKEYSON  = 0x00000001;
constexpr DWORD FKF_AVAILABLE     = 0x00000002;
constexpr DWORD FKF_HOTKEYACTIVE  = 0x00000004;
constexpr DWORD FKF_CONFIRMHOTKEY = 0x00000008;

struct STICKYKEYS
{
    UINT cbSize;
    DWORD dwFlags;
};
struct TOGGLEKEYS
{
    UINT cbSize;
    DWORD dwFlags;
};
struct FILTERKEYS
{
    UINT cbSize;
    DWORD dwFlags;
    DWORD iWaitMSec;
    DWORD iDelayMSec;
    DWORD iRepeatMSec;
    DWORD iBounceMSec;
};

// SPI_GETWORKAREA: the primary monitor's work area into the RECT at Param. The keys
// structures need their cbSize (8, 8, 24); Param of the call may be 0 or the same size.
BOOL SystemParametersInfoW(UINT Action, UINT UiParam, PVOID Param, UINT WinIni);

// ---------------------------------------------------------------- clipboard and global memory

constexpr UINT CF_TEXT        = 1;
constexpr UINT CF_BITMAP      = 2;
constexpr UINT CF_OEMTEXT     = 7;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP       = 15;

constexpr UINT GMEM_FIXED    = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND          = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Blocks are handles; GlobalLock answers the block's memory and counts locks.
HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes);
LPVOID GlobalLock(HGLOBAL Memory);
// Answers TRUE while locks remain; FALSE with ERROR_SUCCESS when the last one went.
BOOL GlobalUnlock(HGLOBAL Memory);
// Null on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL Memory);
SIZE_T GlobalSize(HGLOBAL Memory);

// One clipboard per process, opened by one thread at a time.
BOOL OpenClipboard(HWND Owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Needs the clipboard open by the caller; the clipboard owns the block from then on (it is
// freed by the next EmptyClipboard or a replacement of the same format).
HANDLE SetClipboardData(UINT Format, HANDLE Memory);
// Needs the clipboard open by the caller; the block stays the clipboard's.
HANDLE GetClipboardData(UINT Format);
BOOL IsClipboardFormatAvailable(UINT Format);

// ---------------------------------------------------------------- synthesized input

constexpr DWORD INPUT_MOUSE    = 0;
constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD INPUT_HARDWARE = 2;

constexpr DWORD MOUSEEVENTF_MOVE     = 0x0001;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
constexpr DWORD KEYEVENTF_KEYUP      = 0x0002;

struct MOUSEINPUT
{
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct KEYBDINPUT
{
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct HARDWAREINPUT
{
    DWORD uMsg;
    WORD wParamL;
    WORD wParamH;
};

struct INPUT
{
    DWORD type;
    union
    {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
        HARDWAREINPUT hi;
    };
};
typedef INPUT* LPINPUT;

// Records the inputs (Win32UserTest.h reads them); a mouse input resets the idle timer.
// Answers the inputs taken, 0 (ERROR_INVALID_PARAMETER) when Size is not sizeof(INPUT).
UINT SendInput(UINT Count, LPINPUT Inputs, int Size);

// ---------------------------------------------------------------- message-only windows

// Parent of a message-only window: it takes messages but is never shown and has no place
// in the z-order.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3)))

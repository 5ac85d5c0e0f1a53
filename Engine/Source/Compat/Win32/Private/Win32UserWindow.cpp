// Window classes, window records, geometry, show states, activation, focus and capture,
// and the default window procedure.
#include "Win32UserInternal.h"
#include "Win32Dwm.h"

#include <unistd.h>

using namespace Win32Compat;

namespace
{
    // Minimize parks the window rectangle at this corner with a 160 by 28 size. ApplyWindowRect
    // then gives a minimized window an empty client rectangle at that same corner, so nothing at
    // this size ever reaches WM_SIZE.
    constexpr int MinimizedPosition = -32000;
    constexpr int MinimizedWidth = 160;
    constexpr int MinimizedHeight = 28;
    // GetWindowPlacement and SetWindowPlacement use this flag bit to carry the record's
    // bRestoreToMaximized value in and out of WINDOWPLACEMENT.flags.
    constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

    // Only ASCII 'A' to 'Z' are lowered. Every other code unit, including non-ASCII letters, must
    // match exactly.
    char16_t Fold(char16_t Character)
    {
        return Character >= u'A' && Character <= u'Z' ? static_cast<char16_t>(Character - u'A' + u'a') : Character;
    }

    // Strings of different length never match, so "Edit" equals "EDIT" but not "Edit2". Both class
    // lookup and registered-message lookup rely on this comparison.
    bool SameTextIgnoringCase(const std::u16string& A, const std::u16string& B)
    {
        if (A.size() != B.size())
        {
            return false;
        }
        for (std::size_t Index = 0; Index < A.size(); ++Index)
        {
            if (Fold(A[Index]) != Fold(B[Index]))
            {
                return false;
            }
        }
        return true;
    }

    // Searches registered classes in registration order. A null name or an atom-form name made
    // with IS_INTRESOURCE is never found here, so callers treat it as unknown. Every caller in
    // this file already holds State.Lock.
    std::shared_ptr<FWindowClass> FindClass(FUserState& State, LPCWSTR Name)
    {
        if (!Name || IS_INTRESOURCE(Name))
        {
            return nullptr;
        }
        const std::u16string Wanted(Name);
        for (const std::shared_ptr<FWindowClass>& Class : State.Classes)
        {
            if (SameTextIgnoringCase(Class->Name, Wanted))
            {
                return Class;
            }
        }
        return nullptr;
    }

    LONG RectWidth(const RECT& Rect) { return Rect.right - Rect.left; }
    LONG RectHeight(const RECT& Rect) { return Rect.bottom - Rect.top; }

    // When both bits are set, the minimized state wins, so WM_SIZE reports SIZE_MINIMIZED.
    WPARAM SizeKind(DWORD Style)
    {
        return (Style & WS_MINIMIZE) ? SIZE_MINIMIZED : (Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    }

    // Moves the window to NewRect, asks the procedure for the client area and reports the
    // move and the size when they changed.
    void ApplyWindowRect(HWND Window, const RECT& NewRect, bool bFrameChanged, bool bSendChanging)
    {
        // The lock is taken three times and released around each CallWindowProcedure, so the
        // procedure can call back into these APIs or destroy the window. Each reacquire looks the
        // record up again and returns quietly if it is gone.
        FUserState& State = UserState();
        RECT Target = NewRect;
        RECT OldWindow{};
        RECT OldClient{};
        DWORD Style = 0;
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record)
            {
                return;
            }
            OldWindow = Record->Window;
            OldClient = Record->Client;
        }
        // The WINDOWPOS carries no flags and a null insert-after handle. WM_WINDOWPOSCHANGING may
        // rewrite x, y, cx and cy, and the rewritten values become the target.
        WINDOWPOS Position{ Window, nullptr, Target.left, Target.top, RectWidth(Target), RectHeight(Target), 0 };
        if (bSendChanging)
        {
            CallWindowProcedure(Window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&Position));
            Target = RECT{ Position.x, Position.y, Position.x + Position.cx, Position.y + Position.cy };
        }
        // Both tests compare against the old window rectangle. For example, old {0,0,800,600} and
        // target {10,0,810,600} count as moved but not resized.
        const bool bMoved = Target.left != OldWindow.left || Target.top != OldWindow.top;
        const bool bResized = RectWidth(Target) != RectWidth(OldWindow) || RectHeight(Target) != RectHeight(OldWindow);
        RECT NewClient = OldClient;
        // When nothing moved, resized or changed frame, NewClient stays equal to OldClient. No
        // WM_MOVE or WM_SIZE follows, but WM_WINDOWPOSCHANGED is still sent.
        if (bMoved || bResized || bFrameChanged)
        {
            bool bMinimized = false;
            {
                std::lock_guard<std::recursive_mutex> Guard(State.Lock);
                FWindowRecord* Record = FindWindowRecord(Window);
                if (!Record)
                {
                    return;
                }
                // The window rectangle is stored before WM_NCCALCSIZE, so a procedure that calls
                // GetWindowRect during the calculation already sees the target.
                Record->Window = Target;
                bMinimized = (Record->Style & WS_MINIMIZE) != 0;
            }
            if (bMinimized)
            {
                // A minimized window gets a zero-size client rectangle at its top-left corner
                // instead of asking the procedure.
                NewClient = RECT{ Target.left, Target.top, Target.left, Target.top };
            }
            else
            {
                // rgrc[0] enters as the new window rectangle, with the old window and old client
                // in rgrc[1] and rgrc[2]. The procedure shrinks rgrc[0] to the client area; the
                // default path subtracts FrameInsets.
                NCCALCSIZE_PARAMS Params{};
                Params.rgrc[0] = Target;
                Params.rgrc[1] = OldWindow;
                Params.rgrc[2] = OldClient;
                Params.lppos = &Position;
                CallWindowProcedure(Window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&Params));
                NewClient = Params.rgrc[0];
            }
        }
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record)
            {
                return;
            }
            // The window rectangle is written again because the procedure ran without the lock and
            // may have changed the record in between.
            Record->Window = Target;
            Record->Client = NewClient;
            Style = Record->Style;
        }
        // The structure is rebuilt from the final target, since WM_NCCALCSIZE received a pointer
        // to the earlier one through lppos and may have altered it.
        Position = WINDOWPOS{ Window, nullptr, Target.left, Target.top, RectWidth(Target), RectHeight(Target), 0 };
        CallWindowProcedure(Window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&Position));
        // WM_MOVE reports the client origin in screen coordinates, not the window origin. A frame
        // change that shifts the client area therefore also produces WM_MOVE.
        if (NewClient.left != OldClient.left || NewClient.top != OldClient.top)
        {
            CallWindowProcedure(Window, WM_MOVE, 0, MAKELPARAM(NewClient.left, NewClient.top));
        }
        // bFrameChanged forces WM_SIZE even when the client size is unchanged. A minimized window
        // sends SIZE_MINIMIZED with an lParam of 0.
        if (RectWidth(NewClient) != RectWidth(OldClient) || RectHeight(NewClient) != RectHeight(OldClient) || bFrameChanged)
        {
            const bool bMinimized = (Style & WS_MINIMIZE) != 0;
            CallWindowProcedure(Window, WM_SIZE, SizeKind(Style),
                bMinimized ? 0 : MAKELPARAM(RectWidth(NewClient), RectHeight(NewClient)));
        }
    }

    // The caller must hold State.Lock. Index 0 of ZOrder is the top, and topmost windows occupy a
    // leading run. This removes the window and reinserts it at the slot chosen by InsertAfter.
    void RaiseInZOrder(FUserState& State, HWND Window, HWND InsertAfter)
    {
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return;
        }
        // The topmost bit is updated first, so the placement below uses the new value.
        if (InsertAfter == HWND_TOPMOST)
        {
            Record->ExStyle |= WS_EX_TOPMOST;
        }
        else if (InsertAfter == HWND_NOTOPMOST)
        {
            Record->ExStyle &= ~WS_EX_TOPMOST;
        }
        // The window is removed before positions are computed, so indices never count itself. For
        // a window not yet listed, as during creation, the erase does nothing.
        std::erase(State.ZOrder, Window);
        const bool bTopmost = (Record->ExStyle & WS_EX_TOPMOST) != 0;
        std::size_t Position = 0;
        // HWND_BOTTOM always appends to the end, whatever the topmost bit says.
        if (InsertAfter == HWND_BOTTOM)
        {
            Position = State.ZOrder.size();
        }
        else if (!bTopmost)
        {
            while (Position < State.ZOrder.size())
            {
                const FWindowRecord* Other = FindWindowRecord(State.ZOrder[Position]);
                if (!Other || !(Other->ExStyle & WS_EX_TOPMOST))
                {
                    break;
                }
                ++Position;
            }
        }
        // A real window handle as InsertAfter places the window just after it. If that handle is
        // not in ZOrder, the position computed above is kept.
        if (InsertAfter != HWND_TOP && InsertAfter != HWND_TOPMOST && InsertAfter != HWND_NOTOPMOST && InsertAfter != HWND_BOTTOM)
        {
            for (std::size_t Index = 0; Index < State.ZOrder.size(); ++Index)
            {
                if (State.ZOrder[Index] == InsertAfter)
                {
                    Position = Index + 1;
                    break;
                }
            }
        }
        State.ZOrder.insert(State.ZOrder.begin() + static_cast<std::ptrdiff_t>(Position), Window);
    }

    // Focus is changed under the lock before any message, so handlers that call GetFocus see the
    // new owner. WM_KILLFOCUS goes to the old window before WM_SETFOCUS goes to the new one.
    // Asking for the current focus sends nothing.
    void SetFocusInternal(HWND NewFocus)
    {
        FUserState& State = UserState();
        HWND OldFocus = nullptr;
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            OldFocus = State.Focus;
            if (OldFocus == NewFocus)
            {
                return;
            }
            State.Focus = NewFocus;
        }
        if (OldFocus)
        {
            CallWindowProcedure(OldFocus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(NewFocus), 0);
        }
        if (NewFocus)
        {
            CallWindowProcedure(NewFocus, WM_SETFOCUS, reinterpret_cast<WPARAM>(OldFocus), 0);
        }
    }

    // Follows Owner links only while the window has WS_CHILD. It stops at the first non-child
    // window or at a child without an owner, and returns null if any handle on the way has no
    // record.
    HWND TopLevelOf(HWND Window)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        while (Record && (Record->Style & WS_CHILD) && Record->Owner)
        {
            Window = Record->Owner;
            Record = FindWindowRecord(Window);
        }
        return Record ? Window : nullptr;
    }

    // A window that is already maximized is left alone. Normal is saved only when leaving the
    // restored state, so going from minimized to maximized keeps the earlier restored rectangle.
    // The target is the work area of the monitor nearest Normal.
    void Maximize(HWND Window)
    {
        FUserState& State = UserState();
        RECT Work{};
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record || (Record->Style & WS_MAXIMIZE))
            {
                return;
            }
            if (!(Record->Style & WS_MINIMIZE))
            {
                Record->Normal = Record->Window;
            }
            Record->Style = (Record->Style & ~WS_MINIMIZE) | WS_MAXIMIZE | WS_VISIBLE;
            Record->bRestoreToMaximized = false;
            const int Monitor = NearestMonitor(Record->Normal, MONITOR_DEFAULTTONEAREST);
            Work = State.Monitors[static_cast<std::size_t>(Monitor)].Work;
        }
        ApplyWindowRect(Window, Work, true, true);
    }

    // bRestoreToMaximized remembers whether the window was maximized. In that case Normal is not
    // overwritten, because the window rectangle then holds the maximized size rather than the
    // restored one.
    void Minimize(HWND Window)
    {
        FUserState& State = UserState();
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record || (Record->Style & WS_MINIMIZE))
            {
                return;
            }
            Record->bRestoreToMaximized = (Record->Style & WS_MAXIMIZE) != 0;
            if (!Record->bRestoreToMaximized)
            {
                Record->Normal = Record->Window;
            }
            Record->Style = (Record->Style & ~WS_MAXIMIZE) | WS_MINIMIZE | WS_VISIBLE;
        }
        ApplyWindowRect(Window,
            RECT{ MinimizedPosition, MinimizedPosition, MinimizedPosition + MinimizedWidth, MinimizedPosition + MinimizedHeight },
            true, true);
    }

    // Restore has three outcomes. A window minimized from maximized goes back to maximized, and
    // Maximize keeps Normal because WS_MINIMIZE is still set. An already normal window only gains
    // WS_VISIBLE and gets no messages. Otherwise both bits are cleared and the window moves back
    // to Normal.
    void Restore(HWND Window)
    {
        FUserState& State = UserState();
        RECT Normal{};
        bool bToMaximized = false;
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record)
            {
                return;
            }
            if ((Record->Style & WS_MINIMIZE) && Record->bRestoreToMaximized)
            {
                bToMaximized = true;
            }
            else
            {
                if (!(Record->Style & (WS_MINIMIZE | WS_MAXIMIZE)))
                {
                    Record->Style |= WS_VISIBLE;
                    return;
                }
                Record->Style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                Record->Style |= WS_VISIBLE;
                Normal = Record->Normal;
            }
        }
        if (bToMaximized)
        {
            Maximize(Window);
        }
        else
        {
            ApplyWindowRect(Window, Normal, true, true);
        }
    }

    // Returns false when the visibility would not change, so callers such as ShowWindow(SW_HIDE)
    // only deactivate on a real change. Returns true once the bit is flipped.
    bool SetVisible(HWND Window, bool bVisible)
    {
        FUserState& State = UserState();
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record || ((Record->Style & WS_VISIBLE) != 0) == bVisible)
            {
                return false;
            }
        }
        // WM_SHOWWINDOW is sent before the style bit changes, so the handler still sees the old
        // visibility. If the handler destroys the window, the lookup below fails and false is
        // returned.
        CallWindowProcedure(Window, WM_SHOWWINDOW, bVisible ? TRUE : FALSE, 0);
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return false;
        }
        Record->Style = bVisible ? (Record->Style | WS_VISIBLE) : (Record->Style & ~WS_VISIBLE);
        return true;
    }

    // Removes every trace of the window: its region entry, its single drop-target reference, its
    // z-order slot, and its posted messages in every thread queue. Active, focus, capture and
    // clipboard owner are cleared without any messages. The record is erased last because Record
    // refers into it.
    void DestroyWindowRecord(HWND Window)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        auto Found = State.Windows.find(Window);
        if (Found == State.Windows.end())
        {
            return;
        }
        FWindowRecord& Record = *Found->second;
        if (Record.Region)
        {
            State.Regions.erase(Record.Region);
        }
        if (Record.DropTarget)
        {
            Record.DropTarget->Release();
        }
        std::erase(State.ZOrder, Window);
        if (State.Active == Window) State.Active = nullptr;
        if (State.Focus == Window) State.Focus = nullptr;
        if (State.Capture == Window) State.Capture = nullptr;
        if (State.ClipboardWindow == Window) State.ClipboardWindow = nullptr;
        for (auto& [ThreadId, Queue] : State.Queues)
        {
            std::erase_if(Queue.Posted, [Window](const MSG& Message) { return Message.hwnd == Window; });
        }
        State.Windows.erase(Found);
    }
}

namespace Win32Compat
{
    // The border width comes from the first matching frame style, checked as thick, then dialog,
    // then thin. WS_EX_CLIENTEDGE adds 2, and the caption height is added to the top only. Because
    // WS_CAPTION includes WS_DLGFRAME, a captioned window without WS_THICKFRAME takes the
    // fixed-frame width.
    void FrameInsets(DWORD Style, DWORD ExStyle, RECT& Insets)
    {
        int Border = 0;
        if (Style & WS_THICKFRAME)
        {
            Border = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
        }
        else if (Style & WS_DLGFRAME)
        {
            Border = GetSystemMetrics(SM_CXFIXEDFRAME);
        }
        else if (Style & WS_BORDER)
        {
            Border = GetSystemMetrics(SM_CXBORDER);
        }
        if (ExStyle & WS_EX_CLIENTEDGE)
        {
            Border += 2;
        }
        Insets = RECT{ Border, Border, Border, Border };
        // The test requires both WS_CAPTION bits. For example, with SM_CXFRAME 4, padding 4 and a
        // caption of 23, an overlapped window gets insets {8,31,8,8}.
        if ((Style & WS_CAPTION) == WS_CAPTION)
        {
            Insets.top += GetSystemMetrics(SM_CYCAPTION);
        }
    }

    // The procedure pointer is read under the lock but called outside it, so procedures may
    // reenter these APIs. An unknown window yields 0 with no call, and a null Proc falls back to
    // DefWindowProcW.
    LRESULT CallWindowProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        WNDPROC Proc = nullptr;
        {
            FUserState& State = UserState();
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            FWindowRecord* Record = FindWindowRecord(Window);
            if (!Record)
            {
                return 0;
            }
            Proc = Record->Proc;
        }
        return Proc ? Proc(Window, Message, WParam, LParam) : DefWindowProcW(Window, Message, WParam, LParam);
    }

    // A null Window deactivates everything, and activating the current window sends nothing. The
    // old window receives WM_NCACTIVATE FALSE, then WM_ACTIVATE WA_INACTIVE naming the new window.
    // WM_ACTIVATEAPP is sent only when moving to or from having no active window.
    void ActivateWindow(HWND Window, WORD Kind)
    {
        FUserState& State = UserState();
        HWND Previous = nullptr;
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            if (Window && !FindWindowRecord(Window))
            {
                return;
            }
            Previous = State.Active;
            if (Previous == Window)
            {
                return;
            }
            State.Active = Window;
        }
        if (Previous)
        {
            CallWindowProcedure(Previous, WM_NCACTIVATE, FALSE, 0);
            CallWindowProcedure(Previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(Window));
            if (!Window)
            {
                CallWindowProcedure(Previous, WM_ACTIVATEAPP, FALSE, 0);
            }
        }
        if (Window)
        {
            {
                std::lock_guard<std::recursive_mutex> Guard(State.Lock);
                // RaiseInZOrder needs the lock held. It is released again before any message goes
                // to the procedure.
                RaiseInZOrder(State, Window, HWND_TOP);
            }
            if (!Previous)
            {
                CallWindowProcedure(Window, WM_ACTIVATEAPP, TRUE, 0);
            }
            CallWindowProcedure(Window, WM_NCACTIVATE, TRUE, 0);
            CallWindowProcedure(Window, WM_ACTIVATE, MAKEWPARAM(Kind, 0), reinterpret_cast<LPARAM>(Previous));
            // Focus moves to the activated window itself, which sends WM_KILLFOCUS to whatever
            // held focus before, possibly a child of another window.
            SetFocusInternal(Window);
        }
        else
        {
            SetFocusInternal(nullptr);
        }
    }

    // Index 0 is the top of the order. The result is -1 for windows absent from the order, such as
    // message-only windows, which are never inserted.
    int GetWindowZOrder(HWND Window)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        for (std::size_t Index = 0; Index < State.ZOrder.size(); ++Index)
        {
            if (State.ZOrder[Index] == Window)
            {
                return static_cast<int>(Index);
            }
        }
        return -1;
    }

    // DefWindowProcW counts every message it sees, even for unknown windows. Nothing in this file
    // resets these totals.
    int GetDefWindowProcCount(UINT Message)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        auto Found = State.DefWindowProcCounts.find(Message);
        return Found == State.DefWindowProcCounts.end() ? 0 : Found->second;
    }

    // Per-window counts live in the record and disappear when the window is destroyed.
    int GetDefWindowProcCountFor(HWND Window, UINT Message)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return 0;
        }
        auto Found = Record->DefWindowProcCounts.find(Message);
        return Found == Record->DefWindowProcCounts.end() ? 0 : Found->second;
    }

    // DefWindowProcW bumps this count on Alt+Space WM_SYSCHAR.
    int GetSystemMenuRequestCount(HWND Window)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        return Record ? Record->SystemMenuRequests : 0;
    }

    // Reads back a value stored by DwmSetWindowAttribute. Returns false if that attribute was
    // never set. A null Value just tests whether it is present.
    bool GetDwmWindowAttribute(HWND Window, DWORD Attribute, DWORD* Value)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return false;
        }
        auto Found = Record->DwmAttributes.find(Attribute);
        if (Found == Record->DwmAttributes.end())
        {
            return false;
        }
        if (Value)
        {
            *Value = Found->second;
        }
        return true;
    }
}

// Atom-form names are rejected because FindClass cannot look them up. A name matching an existing
// class case-insensitively fails with ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClassW(const WNDCLASSW* WindowClass)
{
    if (!WindowClass || !WindowClass->lpszClassName || IS_INTRESOURCE(WindowClass->lpszClassName))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    if (FindClass(State, WindowClass->lpszClassName))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Classes are held by shared_ptr, and each window record keeps its own copy, so existing
    // windows keep their class after UnregisterClassW.
    auto Class = std::make_shared<FWindowClass>();
    Class->Name = WindowClass->lpszClassName;
    Class->Style = WindowClass->style;
    Class->Proc = WindowClass->lpfnWndProc;
    Class->Instance = WindowClass->hInstance;
    Class->Icon = WindowClass->hIcon;
    Class->Cursor = WindowClass->hCursor;
    State.Classes.push_back(Class);
    // The atom is 0xC000 plus the count after the push, so the first class gets 0xC001 and the
    // second 0xC002.
    return static_cast<ATOM>(0xC000 + State.Classes.size());
}

// The instance argument is ignored. Removing the class only stops new windows from finding it;
// live windows still hold their shared_ptr to it.
BOOL UnregisterClassW(LPCWSTR ClassName, HINSTANCE /*Instance*/)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    std::shared_ptr<FWindowClass> Class = FindClass(State, ClassName);
    if (!Class)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    std::erase(State.Classes, Class);
    return TRUE;
}

HWND CreateWindowExW(DWORD ExStyle, LPCWSTR ClassName, LPCWSTR WindowName, DWORD Style, int X, int Y, int Width, int Height,
    HWND Parent, HMENU Menu, HINSTANCE Instance, LPVOID Param)
{
    FUserState& State = UserState();
    HWND Window = nullptr;
    const bool bMessageOnly = Parent == HWND_MESSAGE;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        // Registered classes take precedence over system classes of the same name.
        std::shared_ptr<FWindowClass> Class = FindClass(State, ClassName);
        if (!Class)
        {
            Class = SystemWindowClass(ClassName);
        }
        if (!Class)
        {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // HWND_MESSAGE is not a real window, so it becomes a null owner and the window is marked
        // message-only below.
        if (bMessageOnly)
        {
            Parent = nullptr;
        }
        if (Parent && !FindWindowRecord(Parent))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // CW_USEDEFAULT in X sets both X and Y to 100. In Width it sets both sizes to 800 by 600,
        // whatever Y and Height held.
        if (X == CW_USEDEFAULT) { X = 100; Y = 100; }
        if (Width == CW_USEDEFAULT) { Width = 800; Height = 600; }
        auto Record = std::make_unique<FWindowRecord>();
        // Handles come from a counter that advances by 4 for each window.
        Window = reinterpret_cast<HWND>(State.NextHandle);
        State.NextHandle += 4;
        Record->Handle = Window;
        Record->Class = Class;
        Record->Proc = Class->Proc;
        // WS_VISIBLE is stripped here, so the ShowWindow call at the end performs a real
        // hidden-to-visible change and sends WM_SHOWWINDOW.
        Record->Style = Style & ~WS_VISIBLE;
        Record->ExStyle = ExStyle;
        Record->Owner = Parent;
        Record->ThreadId = GetCurrentThreadId();
        Record->Window = RECT{ X, Y, X + Width, Y + Height };
        Record->Client = Record->Window;
        Record->Normal = Record->Window;
        Record->Text = WindowName ? std::u16string(WindowName) : std::u16string();
        State.Windows.emplace(Window, std::move(Record));
        if (bMessageOnly)
        {
            MarkMessageOnlyWindow(Window);
        }
        else
        {
            // Only ordinary windows enter the z-order, placed at the top of their topmost or
            // non-topmost group.
            RaiseInZOrder(State, Window, HWND_TOP);
        }
        // The return value is discarded, so this is called only for its effect on the current
        // thread's queue entry.
        QueueOf(GetCurrentThreadId());
    }
    // The initializer follows CREATESTRUCTW field order: create param, instance, menu, parent, cy,
    // cx, y, x, style, name, class and extended style. This is why Height, Width, Y and X appear
    // reversed.
    CREATESTRUCTW Create{ Param, Instance, Menu, Parent, Height, Width, Y, X, static_cast<LONG>(Style), WindowName, ClassName, ExStyle };
    // A zero result from WM_NCCREATE aborts creation. Only WM_NCDESTROY is sent, the record is
    // removed, and null is returned without setting a last error.
    if (!CallWindowProcedure(Window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&Create)))
    {
        CallWindowProcedure(Window, WM_NCDESTROY, 0, 0);
        DestroyWindowRecord(Window);
        return nullptr;
    }
    // The client area is computed in screen coordinates with the plain-RECT form of WM_NCCALCSIZE.
    // For example, an 800 by 600 window at 100,100 with insets {8,31,8,8} gets client
    // {108,131,900,692}.
    RECT Client{ X, Y, X + Width, Y + Height };
    CallWindowProcedure(Window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&Client));
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        if (FWindowRecord* Record = FindWindowRecord(Window))
        {
            Record->Client = Client;
        }
    }
    // A WM_CREATE result of -1 sends both WM_DESTROY and WM_NCDESTROY before removing the record.
    if (CallWindowProcedure(Window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&Create)) == -1)
    {
        CallWindowProcedure(Window, WM_DESTROY, 0, 0);
        CallWindowProcedure(Window, WM_NCDESTROY, 0, 0);
        DestroyWindowRecord(Window);
        return nullptr;
    }
    // A WM_CREATE handler may have destroyed the window itself. In that case creation reports
    // null.
    if (!IsWindow(Window))
    {
        return nullptr;
    }
    // One WM_SIZE and one WM_MOVE are always sent, with the client size and the client origin in
    // screen coordinates.
    CallWindowProcedure(Window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Client.right - Client.left, Client.bottom - Client.top));
    CallWindowProcedure(Window, WM_MOVE, 0, MAKELPARAM(Client.left, Client.top));
    if (Style & WS_VISIBLE)
    {
        // WS_MAXIMIZE is preferred over WS_MINIMIZE when both bits were requested.
        ShowWindow(Window, (Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (Style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    }
    return Window;
}

// bDestroying makes a nested DestroyWindow on the same window, for example from a WM_DESTROY
// handler, return TRUE at once. Owned windows go first, then this window is hidden, loses capture,
// and hands off activation or focus. WM_DESTROY and WM_NCDESTROY are sent while the record still
// exists.
BOOL DestroyWindow(HWND Window)
{
    FUserState& State = UserState();
    std::vector<HWND> Owned;
    HWND Owner = nullptr;
    bool bWasActive = false;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (Record->bDestroying)
        {
            return TRUE;
        }
        Record->bDestroying = true;
        Owner = Record->Owner;
        bWasActive = State.Active == Window;
        // Owned handles are collected first because destroying them erases entries from
        // State.Windows, which would invalidate this loop.
        for (const auto& [Handle, Other] : State.Windows)
        {
            if (Other->Owner == Window)
            {
                Owned.push_back(Handle);
            }
        }
    }
    for (HWND Child : Owned)
    {
        // Recursion destroys the whole owner tree depth-first before this window changes state.
        DestroyWindow(Child);
    }
    if (IsWindowVisible(Window))
    {
        SetVisible(Window, false);
    }
    if (GetCapture() == Window)
    {
        ReleaseCapture();
    }
    if (bWasActive)
    {
        // Activation passes to the owner only if it is still visible. Otherwise no window stays
        // active and WM_ACTIVATEAPP FALSE is sent.
        ActivateWindow(Owner && IsWindowVisible(Owner) ? Owner : nullptr, WA_ACTIVE);
    }
    else if (GetFocus() == Window)
    {
        SetFocusInternal(nullptr);
    }
    CallWindowProcedure(Window, WM_DESTROY, 0, 0);
    CallWindowProcedure(Window, WM_NCDESTROY, 0, 0);
    DestroyWindowRecord(Window);
    return TRUE;
}

BOOL IsWindow(HWND Window)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    return FindWindowRecord(Window) ? TRUE : FALSE;
}

// Every call is counted before the record lookup, and an unknown window returns 0 for all
// messages. Rectangles and styles are copied under the lock, so the cases below run unlocked and
// may call back into the window APIs.
LRESULT DefWindowProcW(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    FUserState& State = UserState();
    RECT WindowRect{};
    RECT ClientRect{};
    DWORD Style = 0;
    DWORD ExStyle = 0;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        ++State.DefWindowProcCounts[Message];
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return 0;
        }
        ++Record->DefWindowProcCounts[Message];
        WindowRect = Record->Window;
        ClientRect = Record->Client;
        Style = Record->Style;
        ExStyle = Record->ExStyle;
    }
    switch (Message)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE:
    {
        // A nonzero wParam means an NCCALCSIZE_PARAMS whose rgrc[0] is adjusted. A zero wParam
        // means lParam is a plain RECT.
        RECT* Rect = WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam)->rgrc[0] : reinterpret_cast<RECT*>(LParam);
        if (Rect)
        {
            RECT Insets;
            FrameInsets(Style, ExStyle, Insets);
            Rect->left += Insets.left;
            Rect->top += Insets.top;
            Rect->right -= Insets.right;
            Rect->bottom -= Insets.bottom;
            // The clamps stop a window smaller than its frame from getting a negative client size.
            // For example, a 10-pixel-wide window with 8-pixel insets ends up with right equal to
            // left.
            if (Rect->right < Rect->left) Rect->right = Rect->left;
            if (Rect->bottom < Rect->top) Rect->bottom = Rect->top;
        }
        return 0;
    }
    case WM_NCHITTEST:
    {
        // Coordinates are in screen space, like the stored window and client rectangles.
        const int X = GET_X_LPARAM(LParam);
        const int Y = GET_Y_LPARAM(LParam);
        if (X < WindowRect.left || X >= WindowRect.right || Y < WindowRect.top || Y >= WindowRect.bottom)
        {
            return HTNOWHERE;
        }
        if (X >= ClientRect.left && X < ClientRect.right && Y >= ClientRect.top && Y < ClientRect.bottom)
        {
            return HTCLIENT;
        }
        RECT Insets;
        // Removing WS_CAPTION also removes WS_BORDER and WS_DLGFRAME, so only a thick frame and a
        // client edge give border width here. bTop then means the top resize edge, not the
        // caption.
        FrameInsets(Style & ~WS_CAPTION, ExStyle, Insets);
        const bool bLeft = X < WindowRect.left + Insets.left;
        const bool bRight = X >= WindowRect.right - Insets.right;
        const bool bTop = Y < WindowRect.top + Insets.top;
        const bool bBottom = Y >= WindowRect.bottom - Insets.bottom;
        // Only resizable windows report edges and corners. For example, a point 3 pixels inside
        // both the left and top edges of an 8-pixel thick frame yields HTTOPLEFT.
        if (Style & WS_THICKFRAME)
        {
            if (bTop && bLeft) return HTTOPLEFT;
            if (bTop && bRight) return HTTOPRIGHT;
            if (bBottom && bLeft) return HTBOTTOMLEFT;
            if (bBottom && bRight) return HTBOTTOMRIGHT;
            if (bLeft) return HTLEFT;
            if (bRight) return HTRIGHT;
            if (bTop) return HTTOP;
            if (bBottom) return HTBOTTOM;
        }
        // A captioned window reports HTCAPTION for any non-client point off the borders. Every
        // other non-client point is HTBORDER.
        if (!bLeft && !bRight && !bTop && !bBottom && (Style & WS_CAPTION) == WS_CAPTION)
        {
            return HTCAPTION;
        }
        return HTBORDER;
    }
    // WM_CLOSE destroys at once, so a procedure that wants to veto closing must handle WM_CLOSE
    // itself.
    case WM_CLOSE:
        DestroyWindow(Window);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is the Alt-down context flag. Alt+F4 posts SC_CLOSE, which later
        // reaches the SC_CLOSE case below and ends in WM_CLOSE.
        if (WParam == static_cast<WPARAM>(VK_F4) && (LParam & (1 << 29)))
        {
            PostMessageW(Window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt+Space only increments SystemMenuRequests; no menu is shown.
        if (WParam == static_cast<WPARAM>(u' ') && (LParam & (1 << 29)))
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            if (FWindowRecord* Record = FindWindowRecord(Window))
            {
                ++Record->SystemMenuRequests;
            }
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before comparing, as the Win32 SC_
        // codes require.
        switch (WParam & 0xFFF0)
        {
        case SC_CLOSE:
            SendMessageW(Window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(Window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            // SW_MAXIMIZE has the same value as SW_SHOWMAXIMIZED, so this shows, maximizes and
            // activates the window.
            ShowWindow(Window, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(Window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_MOUSEACTIVATE:
        // 1 is MA_ACTIVATE.
        return 1;
    case WM_SETTEXT:
        SetWindowTextW(Window, reinterpret_cast<LPCWSTR>(LParam));
        return TRUE;
    case WM_GETTEXT:
        // wParam is the buffer size in characters, including the terminator.
        return GetWindowTextW(Window, reinterpret_cast<LPWSTR>(LParam), static_cast<int>(WParam));
    default:
        return 0;
    }
}

BOOL GetWindowRect(HWND Window, LPRECT Rect)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    // A null Rect is also reported as ERROR_INVALID_WINDOW_HANDLE.
    if (!Record || !Rect)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *Rect = Record->Window;
    return TRUE;
}

BOOL GetClientRect(HWND Window, LPRECT Rect)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Rect)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *Rect = RECT{ 0, 0, RectWidth(Record->Client), RectHeight(Record->Client) };
    return TRUE;
}

BOOL ClientToScreen(HWND Window, LPPOINT Point)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Point)
    {
        return FALSE;
    }
    // The stored client origin is the offset. For example, with a client at 108,131 the point
    // (5,5) becomes (113,136). Failures set no last error.
    Point->x += Record->Client.left;
    Point->y += Record->Client.top;
    return TRUE;
}

BOOL ScreenToClient(HWND Window, LPPOINT Point)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Point)
    {
        return FALSE;
    }
    Point->x -= Record->Client.left;
    Point->y -= Record->Client.top;
    return TRUE;
}

BOOL MoveWindow(HWND Window, int X, int Y, int Width, int Height, BOOL /*bRepaint*/)
{
    // The repaint flag is ignored. The move keeps the z-order and does not activate.
    return SetWindowPos(Window, nullptr, X, Y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags)
{
    FUserState& State = UserState();
    RECT Target{};
    bool bIconic = false;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The z-order is changed before any geometry, even for a minimized window.
        if (!(Flags & SWP_NOZORDER))
        {
            RaiseInZOrder(State, Window, InsertAfter);
        }
        bIconic = (Record->Style & WS_MINIMIZE) != 0;
        const RECT Current = Record->Window;
        Target = Current;
        if (!(Flags & SWP_NOMOVE))
        {
            Target.left = X;
            Target.top = Y;
        }
        // SWP_NOSIZE keeps the current width and height but measures them from the possibly new
        // left and top.
        Target.right = Target.left + ((Flags & SWP_NOSIZE) ? RectWidth(Current) : Width);
        Target.bottom = Target.top + ((Flags & SWP_NOSIZE) ? RectHeight(Current) : Height);
    }
    if (bIconic)
    {
        // A minimised window keeps its place; the position given becomes its restored one.
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        // Without both NOMOVE and NOSIZE, only Normal changes and no messages are sent. For
        // example, Normal {0,0,800,600} with SWP_NOSIZE and X=50, Y=60 becomes {50,60,850,660}.
        if (Record && !((Flags & SWP_NOMOVE) && (Flags & SWP_NOSIZE)))
        {
            const RECT Normal = Record->Normal;
            Record->Normal.left = (Flags & SWP_NOMOVE) ? Normal.left : X;
            Record->Normal.top = (Flags & SWP_NOMOVE) ? Normal.top : Y;
            Record->Normal.right = Record->Normal.left + ((Flags & SWP_NOSIZE) ? RectWidth(Normal) : Width);
            Record->Normal.bottom = Record->Normal.top + ((Flags & SWP_NOSIZE) ? RectHeight(Normal) : Height);
        }
    }
    else
    {
        // SWP_NOSENDCHANGING suppresses WM_WINDOWPOSCHANGING, and SWP_FRAMECHANGED forces a new
        // client calculation and WM_SIZE.
        ApplyWindowRect(Window, Target, (Flags & SWP_FRAMECHANGED) != 0, !(Flags & SWP_NOSENDCHANGING));
    }
    // Showing and hiding run after the geometry change. If both flags are given, the window is
    // shown and then hidden.
    if (Flags & SWP_SHOWWINDOW)
    {
        SetVisible(Window, true);
    }
    if (Flags & SWP_HIDEWINDOW)
    {
        SetVisible(Window, false);
    }
    // Only visible non-child windows are activated, so a call that also hides the window never
    // activates it.
    if (!(Flags & SWP_NOACTIVATE) && IsWindowVisible(Window) && !(GetWindowLongW(Window, GWL_STYLE) & WS_CHILD))
    {
        ActivateWindow(Window, WA_ACTIVE);
    }
    return TRUE;
}

BOOL ShowWindow(HWND Window, int Command)
{
    // The return value is the previous visibility, not whether this call succeeded.
    if (!IsWindow(Window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (IsMessageOnlyWindow(Window))
    {
        // A message-only window is never shown.
        return FALSE;
    }
    const BOOL bWasVisible = IsWindowVisible(Window);
    switch (Command)
    {
    case SW_HIDE:
        // Deactivation or focus clearing happens only when the window really became hidden.
        if (SetVisible(Window, false))
        {
            if (GetActiveWindow() == Window)
            {
                ActivateWindow(nullptr, WA_INACTIVE);
            }
            else if (GetFocus() == Window)
            {
                SetFocusInternal(nullptr);
            }
        }
        break;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_RESTORE:
        // Restore only marks an already normal window visible, so SW_SHOWNORMAL on a normal window
        // just shows and activates it.
        SetVisible(Window, true);
        Restore(Window);
        ActivateWindow(Window, WA_ACTIVE);
        break;
    case SW_SHOWNOACTIVATE:
        // This path restores without touching activation.
        SetVisible(Window, true);
        Restore(Window);
        break;
    case SW_SHOW:
        // SW_SHOW leaves the minimized or maximized state as it is.
        SetVisible(Window, true);
        ActivateWindow(Window, WA_ACTIVE);
        break;
    case SW_SHOWNA:
        SetVisible(Window, true);
        break;
    case SW_SHOWMAXIMIZED:
        SetVisible(Window, true);
        Maximize(Window);
        ActivateWindow(Window, WA_ACTIVE);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SetVisible(Window, true);
        Minimize(Window);
        // Only SW_SHOWMINIMIZED activates. The other minimize commands deactivate the window if it
        // was active, which leaves no active window.
        if (Command == SW_SHOWMINIMIZED)
        {
            ActivateWindow(Window, WA_ACTIVE);
        }
        else if (GetActiveWindow() == Window)
        {
            ActivateWindow(nullptr, WA_INACTIVE);
        }
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        // An unknown command sets ERROR_INVALID_PARAMETER but changes nothing and still returns
        // the previous visibility.
        return bWasVisible;
    }
    return bWasVisible;
}

BOOL GetWindowPlacement(HWND Window, WINDOWPLACEMENT* Placement)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    // length must be exactly sizeof(WINDOWPLACEMENT). The error code distinguishes a bad handle
    // from a bad structure.
    if (!Record || !Placement || Placement->length != sizeof(WINDOWPLACEMENT))
    {
        SetLastError(Record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool bNormal = !(Record->Style & (WS_MINIMIZE | WS_MAXIMIZE));
    // The restore-to-maximized flag is reported only while the window is minimized.
    Placement->flags = ((Record->Style & WS_MINIMIZE) && Record->bRestoreToMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
    Placement->showCmd = (Record->Style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (Record->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // Minimized and maximized positions are not tracked and are always reported as -1,-1.
    Placement->ptMinPosition = POINT{ -1, -1 };
    Placement->ptMaxPosition = POINT{ -1, -1 };
    // In the normal state the live window rectangle is reported. Otherwise the saved Normal
    // rectangle is reported.
    Placement->rcNormalPosition = bNormal ? Record->Window : Record->Normal;
    return TRUE;
}

BOOL SetWindowPlacement(HWND Window, const WINDOWPLACEMENT* Placement)
{
    FUserState& State = UserState();
    bool bWasNormal = false;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record || !Placement || Placement->length != sizeof(WINDOWPLACEMENT))
        {
            SetLastError(Record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Normal and the restore flag are stored before the show command runs, so a later
        // SW_RESTORE from a minimized or maximized state lands on rcNormalPosition.
        Record->Normal = Placement->rcNormalPosition;
        Record->bRestoreToMaximized = (Placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
        bWasNormal = !(Record->Style & (WS_MINIMIZE | WS_MAXIMIZE));
    }
    switch (Placement->showCmd)
    {
    case SW_HIDE:
        ShowWindow(Window, SW_HIDE);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        ShowWindow(Window, static_cast<int>(Placement->showCmd));
        break;
    case SW_SHOWMAXIMIZED:
        ShowWindow(Window, SW_SHOWMAXIMIZED);
        break;
    default:
        // A window that was already normal moves straight to rcNormalPosition and is then
        // activated. Otherwise SW_RESTORE uses the Normal just stored.
        if (bWasNormal)
        {
            SetVisible(Window, true);
            ApplyWindowRect(Window, Placement->rcNormalPosition, false, true);
            ActivateWindow(Window, WA_ACTIVE);
        }
        else
        {
            ShowWindow(Window, SW_RESTORE);
        }
        break;
    }
    return TRUE;
}

BOOL GetWindowInfo(HWND Window, WINDOWINFO* Info)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Info || Info->cbSize != sizeof(WINDOWINFO))
    {
        SetLastError(Record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT Insets;
    // The caption is excluded, so the reported border widths are the frame alone. The width comes
    // from the left inset and the height from the bottom inset.
    FrameInsets(Record->Style & ~WS_CAPTION, Record->ExStyle, Insets);
    Info->rcWindow = Record->Window;
    Info->rcClient = Record->Client;
    Info->dwStyle = Record->Style;
    Info->dwExStyle = Record->ExStyle;
    // 1 is the WS_ACTIVECAPTION status, set only for the active window.
    Info->dwWindowStatus = State.Active == Window ? 1 : 0;
    Info->cxWindowBorders = static_cast<UINT>(Insets.left);
    Info->cyWindowBorders = static_cast<UINT>(Insets.bottom);
    Info->atomWindowType = 0;
    Info->wCreatorVersion = 0x0600;
    return TRUE;
}

// This is the inverse of the default WM_NCCALCSIZE, and the menu flag is ignored. For example,
// client {0,0,800,600} with insets {8,31,8,8} becomes {-8,-31,808,608}.
BOOL AdjustWindowRectEx(LPRECT Rect, DWORD Style, BOOL /*bMenu*/, DWORD ExStyle)
{
    if (!Rect)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT Insets;
    FrameInsets(Style, ExStyle, Insets);
    Rect->left -= Insets.left;
    Rect->top -= Insets.top;
    Rect->right += Insets.right;
    Rect->bottom += Insets.bottom;
    return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND Window, int Index)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (Index)
    {
    // Styles pass through LONG, so on 64-bit a style with the top bit set, such as WS_POPUP, comes
    // back sign-extended as a negative value.
    case GWL_STYLE: return static_cast<LONG>(Record->Style);
    case GWL_EXSTYLE: return static_cast<LONG>(Record->ExStyle);
    case GWLP_USERDATA: return Record->UserData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(Record->Proc);
    // The instance comes from the class, not from the instance argument given to CreateWindowExW.
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(Record->Class->Instance);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Returns the previous value and sends no style-change messages. GWLP_HINSTANCE can be read but
// not set, and any unknown index returns 0 with ERROR_INVALID_PARAMETER.
LONG_PTR SetWindowLongPtrW(HWND Window, int Index, LONG_PTR NewValue)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR Previous = 0;
    switch (Index)
    {
    case GWL_STYLE:
        Previous = static_cast<LONG>(Record->Style);
        // The show state bits stay the system's.
        Record->Style = (static_cast<DWORD>(NewValue) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE))
            | (Record->Style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE));
        break;
    case GWL_EXSTYLE:
        Previous = static_cast<LONG>(Record->ExStyle);
        Record->ExStyle = static_cast<DWORD>(NewValue);
        break;
    case GWLP_USERDATA:
        Previous = Record->UserData;
        Record->UserData = NewValue;
        break;
    case GWLP_WNDPROC:
        Previous = reinterpret_cast<LONG_PTR>(Record->Proc);
        // Only this window's procedure changes; the class keeps its own. Later CallWindowProcedure
        // calls use the new pointer, and a null pointer routes messages to DefWindowProcW.
        Record->Proc = reinterpret_cast<WNDPROC>(NewValue);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Previous;
}

LONG GetWindowLongW(HWND Window, int Index)
{
    // Truncates the pointer-sized result to 32 bits.
    return static_cast<LONG>(GetWindowLongPtrW(Window, Index));
}

LONG SetWindowLongW(HWND Window, int Index, LONG NewValue)
{
    // Style values are zero-extended through DWORD. Other indices are sign-extended, so user data
    // of -1 stays -1.
    const LONG_PTR Value = (Index == GWL_STYLE || Index == GWL_EXSTYLE)
        ? static_cast<LONG_PTR>(static_cast<DWORD>(NewValue)) : static_cast<LONG_PTR>(NewValue);
    return static_cast<LONG>(SetWindowLongPtrW(Window, Index, Value));
}

BOOL SetWindowTextW(HWND Window, LPCWSTR Text)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A null Text clears the text to empty. No WM_SETTEXT is sent, so the default WM_SETTEXT
    // handling that calls here cannot loop.
    Record->Text = Text ? std::u16string(Text) : std::u16string();
    return TRUE;
}

int GetWindowTextW(HWND Window, LPWSTR Text, int MaxCount)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    // On failure with a usable buffer, an empty string is still written.
    if (!Record || !Text || MaxCount <= 0)
    {
        if (Text && MaxCount > 0)
        {
            Text[0] = 0;
        }
        return 0;
    }
    // Copies at most MaxCount-1 characters plus a terminator. For example, "Hello" with MaxCount 3
    // gives "He" and returns 2.
    const int Count = std::min(static_cast<int>(Record->Text.size()), MaxCount - 1);
    for (int Index = 0; Index < Count; ++Index)
    {
        Text[Index] = Record->Text[static_cast<std::size_t>(Index)];
    }
    Text[Count] = 0;
    return Count;
}

int GetWindowTextLengthW(HWND Window)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    // The length excludes the terminator and is 0 for an unknown window.
    return Record ? static_cast<int>(Record->Text.size()) : 0;
}

// Returns whether the window was disabled before the call. A call that changes nothing sends no
// WM_ENABLE.
BOOL EnableWindow(HWND Window, BOOL bEnable)
{
    FUserState& State = UserState();
    bool bWasDisabled = false;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record)
        {
            return FALSE;
        }
        bWasDisabled = (Record->Style & WS_DISABLED) != 0;
        if (bWasDisabled == !bEnable)
        {
            return bWasDisabled ? TRUE : FALSE;
        }
        Record->Style = bEnable ? (Record->Style & ~WS_DISABLED) : (Record->Style | WS_DISABLED);
    }
    // Disabling the focused window clears focus before WM_ENABLE is sent.
    if (!bEnable && GetFocus() == Window)
    {
        SetFocusInternal(nullptr);
    }
    CallWindowProcedure(Window, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return bWasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND Window)
{
    // IsWindow is checked first, so an unknown window returns FALSE without GetWindowLongW setting
    // ERROR_INVALID_WINDOW_HANDLE. The same pattern serves the three predicates below.
    return IsWindow(Window) && !(GetWindowLongW(Window, GWL_STYLE) & WS_DISABLED);
}

BOOL IsWindowVisible(HWND Window)
{
    return IsWindow(Window) && (GetWindowLongW(Window, GWL_STYLE) & WS_VISIBLE) != 0;
}

BOOL IsIconic(HWND Window)
{
    return IsWindow(Window) && (GetWindowLongW(Window, GWL_STYLE) & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND Window)
{
    return IsWindow(Window) && (GetWindowLongW(Window, GWL_STYLE) & WS_MAXIMIZE) != 0;
}

HWND GetParent(HWND Window)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    // Returns the Owner recorded from CreateWindowExW's parent argument, whether the window is a
    // child or an owned popup. Message-only windows have none.
    return Record ? Record->Owner : nullptr;
}

HWND GetDesktopWindow()
{
    // Always the same fixed handle; no window record is created for it here.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000));
}

HWND SetActiveWindow(HWND Window)
{
    // The previous active window is read before validation. A child argument is mapped to its
    // top-level window, and a null argument deactivates everything.
    const HWND Previous = GetActiveWindow();
    if (Window && !IsWindow(Window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    ActivateWindow(Window ? TopLevelOf(Window) : nullptr, WA_ACTIVE);
    return Previous;
}

HWND GetActiveWindow()
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    return State.Active;
}

BOOL SetForegroundWindow(HWND Window)
{
    if (!IsWindow(Window))
    {
        return FALSE;
    }
    // Foreground and active are the same state here. Activating a child's top-level window also
    // moves focus to that top-level window.
    ActivateWindow(TopLevelOf(Window), WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow()
{
    // Returns the active window, since no separate foreground state is kept.
    return GetActiveWindow();
}

HWND SetFocus(HWND Window)
{
    const HWND Previous = GetFocus();
    // A null argument clears focus and returns the previous holder.
    if (!Window)
    {
        SetFocusInternal(nullptr);
        return Previous;
    }
    // Disabled windows are rejected with the same handle error as unknown ones.
    if (!IsWindow(Window) || !IsWindowEnabled(Window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const HWND TopLevel = TopLevelOf(Window);
    // If activation is needed, it first focuses the top-level window. So for a child, the
    // top-level gets WM_SETFOCUS and then WM_KILLFOCUS before the child gets WM_SETFOCUS.
    if (GetActiveWindow() != TopLevel)
    {
        ActivateWindow(TopLevel, WA_ACTIVE);
    }
    SetFocusInternal(Window);
    return Previous;
}

HWND GetFocus()
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    return State.Focus;
}

HWND SetCapture(HWND Window)
{
    FUserState& State = UserState();
    HWND Previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        // An unknown window returns null and leaves any existing capture in place.
        if (!FindWindowRecord(Window))
        {
            return nullptr;
        }
        Previous = State.Capture;
        State.Capture = Window;
    }
    // Only the window losing capture is told, with the new holder in lParam. Capturing the same
    // window again sends nothing.
    if (Previous && Previous != Window)
    {
        CallWindowProcedure(Previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(Window));
    }
    return Previous;
}

BOOL ReleaseCapture()
{
    FUserState& State = UserState();
    HWND Previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        Previous = State.Capture;
        State.Capture = nullptr;
    }
    // Returns TRUE even when nothing held capture; in that case no message is sent.
    if (Previous)
    {
        CallWindowProcedure(Previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture()
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    return State.Capture;
}

BOOL SetLayeredWindowAttributes(HWND Window, COLORREF Key, BYTE Alpha, DWORD Flags)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    // Attributes can be set only on WS_EX_LAYERED windows. bLayeredSet lets the getter fail until
    // the first successful set.
    if (!Record || !(Record->ExStyle & WS_EX_LAYERED))
    {
        SetLastError(Record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Record->LayeredKey = Key;
    Record->LayeredAlpha = Alpha;
    Record->LayeredFlags = Flags;
    Record->bLayeredSet = true;
    // Alpha is forwarded to RecordLayeredAlpha only when LWA_ALPHA is among the flags.
    if (Flags & LWA_ALPHA)
    {
        RecordLayeredAlpha(Window, Alpha);
    }
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, BYTE* Alpha, DWORD* Flags)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record || !Record->bLayeredSet)
    {
        return FALSE;
    }
    // Each output pointer is optional.
    if (Key) *Key = Record->LayeredKey;
    if (Alpha) *Alpha = Record->LayeredAlpha;
    if (Flags) *Flags = Record->LayeredFlags;
    return TRUE;
}

int SetWindowRgn(HWND Window, HRGN Region, BOOL /*bRedraw*/)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The region must be listed in State.Regions and be unowned or already owned by this window.
    // It then becomes owned by this window.
    if (Region)
    {
        auto Found = State.Regions.find(Region);
        if (Found == State.Regions.end() || (Found->second.Owner && Found->second.Owner != Window))
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        Found->second.Owner = Window;
    }
    // A different previous region is erased from the table, and a null Region just erases the old
    // one. Setting the same region again keeps it.
    if (Record->Region && Record->Region != Region)
    {
        State.Regions.erase(Record->Region);
    }
    Record->Region = Region;
    return 1;
}

DWORD GetWindowThreadProcessId(HWND Window, LPDWORD ProcessId)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (ProcessId)
    {
        *ProcessId = static_cast<DWORD>(getpid());
    }
    return Record->ThreadId;
}

UINT RegisterWindowMessageW(LPCWSTR Text)
{
    // Null or empty names fail with ERROR_INVALID_PARAMETER.
    if (!Text || !*Text)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const std::u16string Wanted(Text);
    // Names are deduplicated case-insensitively, and ids are 0xC000 plus the list index. The first
    // name gets 0xC000, and asking for it again returns 0xC000.
    for (std::size_t Index = 0; Index < State.RegisteredMessages.size(); ++Index)
    {
        if (SameTextIgnoringCase(State.RegisteredMessages[Index], Wanted))
        {
            return static_cast<UINT>(0xC000 + Index);
        }
    }
    State.RegisteredMessages.push_back(Wanted);
    return static_cast<UINT>(0xC000 + State.RegisteredMessages.size() - 1);
}

void DisableProcessWindowsGhosting()
{
}

HICON LoadIconW(HINSTANCE Instance, LPCWSTR Name)
{
    const std::uintptr_t Id = reinterpret_cast<std::uintptr_t>(Name);
    // Only a null instance with an integer id from 32512 to 32518 succeeds. Anything else sets
    // error 1812 and returns null.
    if (Instance || !IS_INTRESOURCE(Name) || Id < 32512 || Id > 32518)
    {
        SetLastError(1812);
        return nullptr;
    }
    // The handle is the id added to a fixed base, so each accepted id gets a distinct handle.
    return reinterpret_cast<HICON>(0xD0000000u + Id);
}

HRESULT DwmSetWindowAttribute(HWND Window, DWORD Attribute, LPCVOID Value, DWORD ValueSize)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    FWindowRecord* Record = FindWindowRecord(Window);
    if (!Record)
    {
        return E_HANDLE;
    }
    // Only 4-byte values are accepted, for attributes from DWMWA_NCRENDERING_ENABLED through 24.
    // Each set overwrites the earlier value, which GetDwmWindowAttribute then reads back.
    if (!Value || ValueSize != 4 || Attribute < DWMWA_NCRENDERING_ENABLED || Attribute > 24)
    {
        return E_INVALIDARG;
    }
    Record->DwmAttributes[Attribute] = *static_cast<const DWORD*>(Value);
    return S_OK;
}

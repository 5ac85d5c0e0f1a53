// Keyboard state and the US layout, cursors, raw input, SendInput and the input injection
// of the test interface.
#include "Win32UserInternal.h"
#include "Win32File.h"

#include <cstdio>
#include <cstring>

using namespace Win32Compat;

namespace
{
    // One key of the built-in layout: its virtual key, its scan code, whether it needs the
    // extended prefix, and its unshifted and shifted characters, with 0 where the key types
    // nothing.
    struct FKeyRow
    {
        int VirtualKey;
        UINT ScanCode;
        bool bExtended;
        WCHAR Character;
        WCHAR Shifted;
    };

    // Set-1 scan codes and the characters of the US layout.
    const FKeyRow KeyRows[] = {
        { VK_ESCAPE, 0x01, false, 27, 27 },
        { '1', 0x02, false, u'1', u'!' }, { '2', 0x03, false, u'2', u'@' }, { '3', 0x04, false, u'3', u'#' },
        { '4', 0x05, false, u'4', u'$' }, { '5', 0x06, false, u'5', u'%' }, { '6', 0x07, false, u'6', u'^' },
        { '7', 0x08, false, u'7', u'&' }, { '8', 0x09, false, u'8', u'*' }, { '9', 0x0A, false, u'9', u'(' },
        { '0', 0x0B, false, u'0', u')' },
        { VK_OEM_MINUS, 0x0C, false, u'-', u'_' }, { VK_OEM_PLUS, 0x0D, false, u'=', u'+' },
        { VK_BACK, 0x0E, false, 8, 8 }, { VK_TAB, 0x0F, false, 9, 9 },
        { 'Q', 0x10, false, u'q', u'Q' }, { 'W', 0x11, false, u'w', u'W' }, { 'E', 0x12, false, u'e', u'E' },
        { 'R', 0x13, false, u'r', u'R' }, { 'T', 0x14, false, u't', u'T' }, { 'Y', 0x15, false, u'y', u'Y' },
        { 'U', 0x16, false, u'u', u'U' }, { 'I', 0x17, false, u'i', u'I' }, { 'O', 0x18, false, u'o', u'O' },
        { 'P', 0x19, false, u'p', u'P' },
        { VK_OEM_4, 0x1A, false, u'[', u'{' }, { VK_OEM_6, 0x1B, false, u']', u'}' },
        { VK_RETURN, 0x1C, false, 13, 13 },
        { VK_CONTROL, 0x1D, false, 0, 0 }, { VK_LCONTROL, 0x1D, false, 0, 0 }, { VK_RCONTROL, 0x1D, true, 0, 0 },
        { 'A', 0x1E, false, u'a', u'A' }, { 'S', 0x1F, false, u's', u'S' }, { 'D', 0x20, false, u'd', u'D' },
        { 'F', 0x21, false, u'f', u'F' }, { 'G', 0x22, false, u'g', u'G' }, { 'H', 0x23, false, u'h', u'H' },
        { 'J', 0x24, false, u'j', u'J' }, { 'K', 0x25, false, u'k', u'K' }, { 'L', 0x26, false, u'l', u'L' },
        { VK_OEM_1, 0x27, false, u';', u':' }, { VK_OEM_7, 0x28, false, u'\'', u'"' }, { VK_OEM_3, 0x29, false, u'`', u'~' },
        { VK_SHIFT, 0x2A, false, 0, 0 }, { VK_LSHIFT, 0x2A, false, 0, 0 },
        { VK_OEM_5, 0x2B, false, u'\\', u'|' },
        { 'Z', 0x2C, false, u'z', u'Z' }, { 'X', 0x2D, false, u'x', u'X' }, { 'C', 0x2E, false, u'c', u'C' },
        { 'V', 0x2F, false, u'v', u'V' }, { 'B', 0x30, false, u'b', u'B' }, { 'N', 0x31, false, u'n', u'N' },
        { 'M', 0x32, false, u'm', u'M' },
        { VK_OEM_COMMA, 0x33, false, u',', u'<' }, { VK_OEM_PERIOD, 0x34, false, u'.', u'>' }, { VK_OEM_2, 0x35, false, u'/', u'?' },
        { VK_RSHIFT, 0x36, false, 0, 0 },
        { VK_MULTIPLY, 0x37, false, u'*', u'*' },
        { VK_MENU, 0x38, false, 0, 0 }, { VK_LMENU, 0x38, false, 0, 0 }, { VK_RMENU, 0x38, true, 0, 0 },
        { VK_SPACE, 0x39, false, u' ', u' ' }, { VK_CAPITAL, 0x3A, false, 0, 0 },
        { VK_F1, 0x3B, false, 0, 0 }, { VK_F2, 0x3C, false, 0, 0 }, { VK_F3, 0x3D, false, 0, 0 }, { VK_F4, 0x3E, false, 0, 0 },
        { VK_F5, 0x3F, false, 0, 0 }, { VK_F6, 0x40, false, 0, 0 }, { VK_F7, 0x41, false, 0, 0 }, { VK_F8, 0x42, false, 0, 0 },
        { VK_F9, 0x43, false, 0, 0 }, { VK_F10, 0x44, false, 0, 0 },
        { VK_NUMLOCK, 0x45, true, 0, 0 }, { VK_SCROLL, 0x46, false, 0, 0 },
        { VK_NUMPAD7, 0x47, false, u'7', u'7' }, { VK_NUMPAD8, 0x48, false, u'8', u'8' }, { VK_NUMPAD9, 0x49, false, u'9', u'9' },
        { VK_SUBTRACT, 0x4A, false, u'-', u'-' },
        { VK_NUMPAD4, 0x4B, false, u'4', u'4' }, { VK_NUMPAD5, 0x4C, false, u'5', u'5' }, { VK_NUMPAD6, 0x4D, false, u'6', u'6' },
        { VK_ADD, 0x4E, false, u'+', u'+' },
        { VK_NUMPAD1, 0x4F, false, u'1', u'1' }, { VK_NUMPAD2, 0x50, false, u'2', u'2' }, { VK_NUMPAD3, 0x51, false, u'3', u'3' },
        { VK_NUMPAD0, 0x52, false, u'0', u'0' }, { VK_DECIMAL, 0x53, false, u'.', u'.' },
        { VK_SNAPSHOT, 0x54, false, 0, 0 },
        { VK_OEM_102, 0x56, false, u'\\', u'|' },
        { VK_F11, 0x57, false, 0, 0 }, { VK_F12, 0x58, false, 0, 0 },
        { VK_F13, 0x64, false, 0, 0 }, { VK_F14, 0x65, false, 0, 0 }, { VK_F15, 0x66, false, 0, 0 }, { VK_F16, 0x67, false, 0, 0 },
        { VK_F17, 0x68, false, 0, 0 }, { VK_F18, 0x69, false, 0, 0 }, { VK_F19, 0x6A, false, 0, 0 }, { VK_F20, 0x6B, false, 0, 0 },
        { VK_F21, 0x6C, false, 0, 0 }, { VK_F22, 0x6D, false, 0, 0 }, { VK_F23, 0x6E, false, 0, 0 }, { VK_F24, 0x76, false, 0, 0 },
        // Keys of the extended (E0) set; their scan codes repeat those of the numeric pad.
        { VK_DIVIDE, 0x35, true, u'/', u'/' },
        { VK_HOME, 0x47, true, 0, 0 }, { VK_UP, 0x48, true, 0, 0 }, { VK_PRIOR, 0x49, true, 0, 0 },
        { VK_LEFT, 0x4B, true, 0, 0 }, { VK_CLEAR, 0x4C, false, 0, 0 }, { VK_RIGHT, 0x4D, true, 0, 0 },
        { VK_END, 0x4F, true, 0, 0 }, { VK_DOWN, 0x50, true, 0, 0 }, { VK_NEXT, 0x51, true, 0, 0 },
        { VK_INSERT, 0x52, true, 0, 0 }, { VK_DELETE, 0x53, true, 0, 0 },
        { VK_LWIN, 0x5B, true, 0, 0 }, { VK_RWIN, 0x5C, true, 0, 0 }, { VK_APPS, 0x5D, true, 0, 0 },
        { VK_PAUSE, 0x45, false, 0, 0 }, { VK_CANCEL, 0x46, true, 3, 3 },
    };

    // A linear search returning the first row for the key, or null. The generic modifiers come
    // before their sided rows and share their scan codes, so VK_CONTROL and VK_LCONTROL both map
    // to 0x1D.
    const FKeyRow* RowOfKey(int VirtualKey)
    {
        for (const FKeyRow& Row : KeyRows)
        {
            if (Row.VirtualKey == VirtualKey)
            {
                return &Row;
            }
        }
        return nullptr;
    }

    // The side-specific virtual key of a scan code. The pad answers its navigation meaning,
    // as without num lock, whether or not the code carries the extended prefix.
    int KeyOfScanCode(UINT ScanCode, bool bExtended)
    {
        // Rows are scanned in table order, and the first row whose scan code matches and whose
        // extended flag agrees is taken. Generic modifiers are never returned, so 0x1D gives
        // VK_LCONTROL, or VK_RCONTROL when extended. On pad codes the digit rows are skipped and
        // the navigation row is taken even without the prefix, so 0x48 gives VK_UP either way.
        // 0x45 gives VK_PAUSE, or VK_NUMLOCK when extended. Unmatched codes give 0.
        const bool bPad = ScanCode >= 0x47 && ScanCode <= 0x53;
        for (const FKeyRow& Row : KeyRows)
        {
            const bool bIsGeneric = Row.VirtualKey == VK_SHIFT || Row.VirtualKey == VK_CONTROL || Row.VirtualKey == VK_MENU;
            const bool bIsPadDigit = Row.VirtualKey >= VK_NUMPAD0 && Row.VirtualKey <= VK_DECIMAL && Row.VirtualKey != VK_MULTIPLY;
            if (Row.ScanCode != ScanCode || bIsGeneric || (bPad && bIsPadDigit))
            {
                continue;
            }
            if (Row.bExtended == bExtended || (bPad && Row.VirtualKey != VK_SUBTRACT && Row.VirtualKey != VK_ADD))
            {
                return Row.VirtualKey;
            }
        }
        return 0;
    }

    // Collapses a sided modifier to its generic key. MAPVK_VSC_TO_VK uses this, so 0x36 reports
    // VK_SHIFT rather than VK_RSHIFT.
    int GenericKey(int VirtualKey)
    {
        switch (VirtualKey)
        {
        case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU: case VK_RMENU: return VK_MENU;
        default: return VirtualKey;
        }
    }

    // Splits a key into its generic and sided forms, treating a generic modifier as its left side.
    // VK_SHIFT gives (VK_SHIFT, VK_LSHIFT), VK_RCONTROL gives (VK_CONTROL, VK_RCONTROL), and any
    // other key gives itself twice.
    void Resolve(int VirtualKey, int& Generic, int& Sided)
    {
        Generic = VirtualKey;
        Sided = VirtualKey;
        switch (VirtualKey)
        {
        case VK_SHIFT: Sided = VK_LSHIFT; break;
        case VK_CONTROL: Sided = VK_LCONTROL; break;
        case VK_MENU: Sided = VK_LMENU; break;
        case VK_LSHIFT: case VK_RSHIFT: Generic = VK_SHIFT; break;
        case VK_LCONTROL: case VK_RCONTROL: Generic = VK_CONTROL; break;
        case VK_LMENU: case VK_RMENU: Generic = VK_MENU; break;
        default: break;
        }
    }

    POINT ClientPoint(HWND Window, POINT Screen)
    {
        ScreenToClient(Window, &Screen);
        return Screen;
    }

    // Builds the MK_ flags of mouse messages from the current down state of the buttons, Shift and
    // Control.
    WPARAM MouseKeyFlags()
    {
        FUserState& State = UserState();
        WPARAM Flags = 0;
        if (State.KeyDown[VK_LBUTTON]) Flags |= MK_LBUTTON;
        if (State.KeyDown[VK_RBUTTON]) Flags |= MK_RBUTTON;
        if (State.KeyDown[VK_MBUTTON]) Flags |= MK_MBUTTON;
        if (State.KeyDown[VK_XBUTTON1]) Flags |= MK_XBUTTON1;
        if (State.KeyDown[VK_XBUTTON2]) Flags |= MK_XBUTTON2;
        if (State.KeyDown[VK_SHIFT]) Flags |= MK_SHIFT;
        if (State.KeyDown[VK_CONTROL]) Flags |= MK_CONTROL;
        return Flags;
    }

    // A window holding the capture receives mouse input ahead of the given window; with neither,
    // the foreground window receives it.
    HWND MouseTarget(HWND Window)
    {
        if (HWND Capture = GetCapture())
        {
            return Capture;
        }
        return Window ? Window : GetForegroundWindow();
    }

    // Clip right and bottom edges are exclusive, so with a clip of {0,0,100,100} a cursor at
    // (150,-5) becomes (99,0). Nothing changes while no clip is set.
    void ClampToClip(FUserState& State)
    {
        if (!State.bClipped)
        {
            return;
        }
        State.CursorPos.x = std::max(State.Clip.left, std::min(State.CursorPos.x, State.Clip.right - 1));
        State.CursorPos.y = std::max(State.Clip.top, std::min(State.CursorPos.y, State.Clip.bottom - 1));
    }

    struct FSystemCursor
    {
        std::uintptr_t Id;
    };
    // The integer resource ids that LoadCursorW accepts as system cursors when the instance is
    // null.
    const std::uintptr_t SystemCursorIds[] = { 32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650 };
}

namespace Win32Compat
{
    // Keys set by SetKeyboardLayout take precedence over the built-in table, the first match
    // winning; a key found in neither gives 0.
    WCHAR LayoutCharacter(int VirtualKey, bool bShifted)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        for (const FLayoutKey& Key : State.LayoutKeys)
        {
            if (Key.VirtualKey == VirtualKey)
            {
                return bShifted ? Key.ShiftedCharacter : Key.Character;
            }
        }
        const FKeyRow* Row = RowOfKey(VirtualKey);
        return Row ? (bShifted ? Row->Shifted : Row->Character) : 0;
    }

    // The toggle flips only on an up-to-down change, so repeated downs do not flip it. For a
    // modifier, both the sided and the generic toggle flip, and the generic down state is then
    // recomputed as either side being down. With both Shifts held, releasing one leaves VK_SHIFT
    // down. Passing VK_SHIFT acts on VK_LSHIFT.
    void SetKeyDownState(int VirtualKey, bool bDown)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        int Generic = 0;
        int Sided = 0;
        Resolve(VirtualKey, Generic, Sided);
        const int Index = Sided & 0xFF;
        if (bDown && !State.KeyDown[Index])
        {
            State.KeyToggled[Index] ^= 1;
            if (Generic != Sided)
            {
                State.KeyToggled[Generic & 0xFF] ^= 1;
            }
        }
        State.KeyDown[Index] = bDown ? 1 : 0;
        if (Generic != Sided)
        {
            const int Left = Generic == VK_SHIFT ? VK_LSHIFT : Generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
            // Left + 1 is the right-hand key for each of the three modifier pairs.
            State.KeyDown[Generic] = (State.KeyDown[Left] || State.KeyDown[Left + 1]) ? 1 : 0;
        }
    }

    // SetKeyDownState may flip the toggle bits, so they are overwritten afterwards with the
    // requested value for both the sided and the generic key.
    void SetKeyState(int VirtualKey, bool bDown, bool bToggled)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        SetKeyDownState(VirtualKey, bDown);
        int Generic = 0;
        int Sided = 0;
        Resolve(VirtualKey, Generic, Sided);
        State.KeyToggled[Sided & 0xFF] = bToggled ? 1 : 0;
        State.KeyToggled[Generic & 0xFF] = bToggled ? 1 : 0;
    }

    // Updates the key state, posts one key message and returns its lParam, or returns 0 when no
    // valid window is found. A null window defaults to the focus window, else the active one. A
    // zero scan code is taken from the table row of the sided key, and that row's extended flag is
    // added.
    LPARAM InjectKeyEvent(HWND Window, int VirtualKey, bool bDown, UINT ScanCode, bool bExtended, int RepeatCount)
    {
        FUserState& State = UserState();
        if (!Window)
        {
            Window = GetFocus() ? GetFocus() : GetActiveWindow();
        }
        if (!IsWindow(Window))
        {
            return 0;
        }
        int Generic = 0;
        int Sided = 0;
        Resolve(VirtualKey, Generic, Sided);
        if (ScanCode == 0)
        {
            if (const FKeyRow* Row = RowOfKey(Sided))
            {
                ScanCode = Row->ScanCode;
                bExtended = bExtended || Row->bExtended;
            }
        }
        bool bWasDown = false;
        bool bAltDown = false;
        bool bControlDown = false;
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            bWasDown = State.KeyDown[Sided & 0xFF] != 0;
            SetKeyDownState(Sided, bDown);
            // The key being released counts as Alt, so releasing Alt itself still yields
            // WM_SYSKEYUP. A key is a system key when Alt is down without Control, or when it is
            // F10.
            bAltDown = State.KeyDown[VK_MENU] != 0 || (!bDown && Generic == VK_MENU);
            bControlDown = State.KeyDown[VK_CONTROL] != 0;
        }
        const bool bSystem = (bAltDown && !bControlDown) || Generic == VK_F10;
        // The lParam packs the repeat count in bits 0-15, the scan code in bits 16-23, the
        // extended flag in bit 24 and the Alt context in bit 29. Bit 30 holds the previous state:
        // it is set on every release and on a down that repeats. Bit 31 marks a release. A first
        // press of A gives 0x001E0001, and its release gives 0xC01E0001.
        std::uint32_t Bits = static_cast<std::uint32_t>(RepeatCount & 0xFFFF);
        Bits |= (ScanCode & 0xFF) << 16;
        if (bExtended) Bits |= 1u << 24;
        if (bAltDown && !bControlDown) Bits |= 1u << 29;
        if (bDown ? bWasDown : true) Bits |= 1u << 30;
        if (!bDown) Bits |= 1u << 31;
        const LPARAM LParam = static_cast<LPARAM>(Bits);
        const UINT Message = bDown ? (bSystem ? WM_SYSKEYDOWN : WM_KEYDOWN) : (bSystem ? WM_SYSKEYUP : WM_KEYUP);
        // wParam is the generic key, so a left or right Shift arrives as VK_SHIFT. The message is
        // posted after the lock is released.
        PostMessageW(Window, Message, static_cast<WPARAM>(Generic), LParam);
        return LParam;
    }

    // The scan code and extended flag come from the table.
    LPARAM InjectKeyDown(HWND Window, int VirtualKey, int RepeatCount)
    {
        return InjectKeyEvent(Window, VirtualKey, true, 0, false, RepeatCount);
    }

    LPARAM InjectKeyUp(HWND Window, int VirtualKey)
    {
        return InjectKeyEvent(Window, VirtualKey, false, 0, false, 1);
    }

    // The lParam has a repeat count of 1, with bit 30 added for a repeated character.
    void InjectCharacter(HWND Window, WCHAR Character, bool bRepeat)
    {
        InjectMessage(Window, WM_CHAR, Character, bRepeat ? static_cast<LPARAM>(1u << 30) | 1 : 1);
    }

    // A null key array empties the custom layout. The HKL is stored unchanged for
    // GetKeyboardLayout.
    void SetKeyboardLayout(HKL Layout, const FLayoutKey* Keys, int Count)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        State.KeyboardLayout = Layout;
        State.LayoutKeys.assign(Keys, Keys + (Keys ? Count : 0));
    }

    // The cursor moves, clamped to the clip, even when there is no target. The target receives the
    // clamped position in its own client coordinates.
    void InjectMouseMove(HWND Window, int ScreenX, int ScreenY)
    {
        FUserState& State = UserState();
        POINT Position{};
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            State.CursorPos = POINT{ ScreenX, ScreenY };
            ClampToClip(State);
            Position = State.CursorPos;
        }
        const HWND Target = MouseTarget(Window);
        if (Target)
        {
            const POINT Client = ClientPoint(Target, Position);
            PostMessageW(Target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(Client.x, Client.y));
        }
    }

    void InjectMouseButton(HWND Window, UINT Message, WORD XButton)
    {
        FUserState& State = UserState();
        int Key = 0;
        bool bDown = false;
        // Double clicks count as presses. An X-button message selects VK_XBUTTON2 only for
        // XBUTTON2, and VK_XBUTTON1 for any other value. Unknown messages return before any state
        // changes.
        switch (Message)
        {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: Key = VK_LBUTTON; bDown = true; break;
        case WM_LBUTTONUP: Key = VK_LBUTTON; break;
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: Key = VK_RBUTTON; bDown = true; break;
        case WM_RBUTTONUP: Key = VK_RBUTTON; break;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: Key = VK_MBUTTON; bDown = true; break;
        case WM_MBUTTONUP: Key = VK_MBUTTON; break;
        case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: Key = XButton == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1; bDown = true; break;
        case WM_XBUTTONUP: Key = XButton == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1; break;
        default: return;
        }
        // The button state is updated before the target is found, so it changes even when no
        // message is posted, and MouseKeyFlags below already includes this button.
        SetKeyDownState(Key, bDown);
        const HWND Target = MouseTarget(Window);
        if (!Target)
        {
            return;
        }
        // A press activates the target unless it is already active, is disabled or has
        // WS_EX_NOACTIVATE.
        if (bDown && GetActiveWindow() != Target && IsWindowEnabled(Target)
            && !(GetWindowLongW(Target, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
        {
            ActivateWindow(Target, WA_CLICKACTIVE);
        }
        POINT Position{};
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            Position = State.CursorPos;
        }
        const POINT Client = ClientPoint(Target, Position);
        WPARAM WParam = MouseKeyFlags();
        // X-button messages carry the button in the high word of wParam.
        if (Message >= WM_XBUTTONDOWN && Message <= WM_XBUTTONDBLCLK)
        {
            WParam |= static_cast<WPARAM>(XButton) << 16;
        }
        PostMessageW(Target, Message, WParam, MAKELPARAM(Client.x, Client.y));
    }

    // The target is the given window, else the focus window, else the active one; the capture is
    // not consulted here. The position is sent in screen coordinates, unlike moves and clicks.
    void InjectMouseWheel(HWND Window, int Delta)
    {
        FUserState& State = UserState();
        POINT Position{};
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            Position = State.CursorPos;
        }
        HWND Target = Window ? Window : (GetFocus() ? GetFocus() : GetActiveWindow());
        if (Target)
        {
            // The delta's low 16 bits go in the high word, so -120 arrives as 0xFF88.
            PostMessageW(Target, WM_MOUSEWHEEL, MouseKeyFlags() | (static_cast<WPARAM>(static_cast<WORD>(Delta)) << 16),
                MAKELPARAM(Position.x, Position.y));
        }
    }

    // Requires a registration for usage page 1, usage 2, and sends to that registration's target;
    // a null target falls back to the focus window, then the active one. Returns false when
    // nothing is registered or the target window is unknown.
    bool InjectRawMouse(LONG DeltaX, LONG DeltaY, bool bAbsolute)
    {
        FUserState& State = UserState();
        HWND Target = nullptr;
        HRAWINPUT Handle = nullptr;
        {
            std::lock_guard<std::recursive_mutex> Guard(State.Lock);
            bool bRegistered = false;
            for (const FUserState::FRawRegistration& Registration : State.RawRegistrations)
            {
                if (Registration.Page == 1 && Registration.Usage == 2)
                {
                    bRegistered = true;
                    Target = Registration.Target;
                }
            }
            if (!bRegistered)
            {
                return false;
            }
            if (!Target)
            {
                Target = State.Focus ? State.Focus : State.Active;
            }
            if (!Target || !FindWindowRecord(Target))
            {
                return false;
            }
            RAWINPUT Record{};
            Record.header.dwType = RIM_TYPEMOUSE;
            Record.header.dwSize = sizeof(RAWINPUT);
            // The device handle matches the first handle from GetRawInputDeviceList, as long as
            // any raw device is configured.
            Record.header.hDevice = State.RawDevices.empty() ? nullptr : reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x9000));
            Record.data.mouse.usFlags = bAbsolute ? MOUSE_MOVE_ABSOLUTE : MOUSE_MOVE_RELATIVE;
            Record.data.mouse.lLastX = DeltaX;
            Record.data.mouse.lLastY = DeltaY;
            // Each event gets a new handle, 8 above the last. The record stays in RawRecords, so
            // GetRawInputData can read it any number of times.
            Handle = reinterpret_cast<HRAWINPUT>(State.NextRawHandle);
            State.NextRawHandle += 8;
            State.RawRecords.emplace(Handle, Record);
        }
        return PostMessageW(Target, WM_INPUT, 0, reinterpret_cast<LPARAM>(Handle)) != FALSE;
    }

    // Returns the first registration for the page and usage. Null out-pointers are skipped.
    bool GetRawInputRegistration(USHORT UsagePage, USHORT Usage, HWND* Target, DWORD* Flags)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        for (const FUserState::FRawRegistration& Registration : State.RawRegistrations)
        {
            if (Registration.Page == UsagePage && Registration.Usage == Usage)
            {
                if (Target) *Target = Registration.Target;
                if (Flags) *Flags = Registration.Flags;
                return true;
            }
        }
        return false;
    }

    // Replaces the device list. A null array gives an empty list, which makes SM_MOUSEPRESENT
    // report 0, and a null name becomes an empty string.
    void SetRawInputDevices(const FRawDeviceSetup* Devices, int Count)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        State.RawDevices.clear();
        for (int Index = 0; Devices && Index < Count; ++Index)
        {
            State.RawDevices.push_back(FUserState::FRawDevice{ Devices[Index].Type, Devices[Index].Name ? Devices[Index].Name : "" });
        }
    }

    FCursorState GetCursorState()
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        return FCursorState{ State.Cursor, State.ShowCount, State.bClipped, State.Clip, State.CursorPos };
    }

    // Copies the newest Count inputs, oldest first: with 10 stored and Max 3, entries 7, 8 and 9.
    // Inputs must hold Max entries.
    int GetSentInputs(INPUT* Inputs, int Max)
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        const int Count = std::min(Max, static_cast<int>(State.SentInputs.size()));
        const std::size_t First = State.SentInputs.size() - static_cast<std::size_t>(Count);
        for (int Index = 0; Index < Count; ++Index)
        {
            Inputs[Index] = State.SentInputs[First + static_cast<std::size_t>(Index)];
        }
        return Count;
    }

    // Counts the mouse inputs seen by SendInput.
    int GetIdleTimerResetCount()
    {
        FUserState& State = UserState();
        std::lock_guard<std::recursive_mutex> Guard(State.Lock);
        return State.IdleTimerResets;
    }
}

// Only the low 8 bits of the key code are used. Bit 15 means down and bit 0 is the toggle, so Caps
// Lock toggled but up reads 1, and a held key reads negative as a SHORT.
SHORT GetKeyState(int VirtualKey)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const int Index = VirtualKey & 0xFF;
    return static_cast<SHORT>((State.KeyDown[Index] ? 0x8000 : 0) | (State.KeyToggled[Index] & 1));
}

// Reports the down state only; the toggle is not included.
SHORT GetAsyncKeyState(int VirtualKey)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    return static_cast<SHORT>(State.KeyDown[VirtualKey & 0xFF] ? 0x8000 : 0);
}

// KeyState must hold 256 bytes, each 0x80 for down plus 0x01 for toggled.
BOOL GetKeyboardState(PBYTE KeyState)
{
    if (!KeyState)
    {
        return FALSE;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    for (int Index = 0; Index < 256; ++Index)
    {
        KeyState[Index] = static_cast<BYTE>((State.KeyDown[Index] ? 0x80 : 0) | (State.KeyToggled[Index] & 1));
    }
    return TRUE;
}

UINT MapVirtualKeyW(UINT Code, UINT MapType)
{
    switch (MapType)
    {
    // Returns the first row's scan code and drops the extended flag, so VK_RCONTROL gives 0x1D.
    case MAPVK_VK_TO_VSC:
    {
        const FKeyRow* Row = RowOfKey(static_cast<int>(Code));
        return Row ? Row->ScanCode : 0;
    }
    // Looked up as non-extended and reduced to the generic key, so 0x2A and 0x36 both give
    // VK_SHIFT.
    case MAPVK_VSC_TO_VK:
        return static_cast<UINT>(GenericKey(KeyOfScanCode(Code & 0xFF, false)));
    case MAPVK_VSC_TO_VK_EX:
    {
        // A high byte of 0xE0 marks an extended code: 0xE01D gives VK_RCONTROL, and 0x1D gives
        // VK_LCONTROL.
        const bool bExtended = (Code & 0xFF00) == 0xE000;
        return static_cast<UINT>(KeyOfScanCode(Code & 0xFF, bExtended));
    }
    case MAPVK_VK_TO_CHAR:
    {
        const int VirtualKey = static_cast<int>(Code);
        // Letters report their shifted, upper-case character; other keys report their unshifted
        // one, so VK_OEM_1 gives ';'.
        if (VirtualKey >= 'A' && VirtualKey <= 'Z')
        {
            const WCHAR Upper = LayoutCharacter(VirtualKey, true);
            return Upper;
        }
        return LayoutCharacter(VirtualKey, false);
    }
    default:
        return 0;
    }
}

// The thread id is ignored; every thread sees the one stored layout.
HKL GetKeyboardLayout(DWORD /*ThreadId*/)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    return State.KeyboardLayout;
}

BOOL GetCursorPos(LPPOINT Point)
{
    if (!Point)
    {
        return FALSE;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    *Point = State.CursorPos;
    return TRUE;
}

// The position is clamped to the clip rectangle, and the call always succeeds.
BOOL SetCursorPos(int X, int Y)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    State.CursorPos = POINT{ X, Y };
    ClampToClip(State);
    return TRUE;
}

// A null rectangle removes the clip; a new clip moves the cursor inside it at once.
BOOL ClipCursor(const RECT* Rect)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    State.bClipped = Rect != nullptr;
    State.Clip = Rect ? *Rect : RECT{};
    ClampToClip(State);
    return TRUE;
}

BOOL GetClipCursor(LPRECT Rect)
{
    if (!Rect)
    {
        return FALSE;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    // Without a clip, the whole virtual screen is returned. GetSystemMetrics takes the same
    // recursive lock, which is why it can be called while the lock is held.
    if (State.bClipped)
    {
        *Rect = State.Clip;
    }
    else
    {
        *Rect = RECT{ GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) };
    }
    return TRUE;
}

// Stores any handle without checking it and returns the previous one.
HCURSOR SetCursor(HCURSOR Cursor)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const HCURSOR Previous = State.Cursor;
    State.Cursor = Cursor;
    return Previous;
}

HCURSOR GetCursor()
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    return State.Cursor;
}

// A counter that may go negative; the new value is returned. ResetDefaults sets it to 0.
int ShowCursor(BOOL bShow)
{
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    State.ShowCount += bShow ? 1 : -1;
    return State.ShowCount;
}

// Only the known system ids with a null instance succeed, each becoming 0xC0000000 plus the id, so
// 32512 gives 0xC0007F00. Anything else fails with error 1812.
HCURSOR LoadCursorW(HINSTANCE Instance, LPCWSTR Name)
{
    const std::uintptr_t Id = reinterpret_cast<std::uintptr_t>(Name);
    if (!Instance && IS_INTRESOURCE(Name))
    {
        for (std::uintptr_t Known : SystemCursorIds)
        {
            if (Known == Id)
            {
                return reinterpret_cast<HCURSOR>(0xC0000000u + Id);
            }
        }
    }
    SetLastError(1812);
    return nullptr;
}

HCURSOR LoadCursorFromFileW(LPCWSTR FileName)
{
    if (!FileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Backslashes become forward slashes before fopen. The file must open and yield at least one
    // byte, and an empty file fails with ERROR_FILE_NOT_FOUND. Its content is not otherwise read,
    // and each success returns a new handle 4 above the last.
    std::string Path = ToUtf8(FileName);
    for (char& Character : Path)
    {
        if (Character == '\\')
        {
            Character = '/';
        }
    }
    FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    char Byte = 0;
    const bool bReadable = std::fread(&Byte, 1, 1, File) == 1;
    std::fclose(File);
    if (!bReadable)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const HCURSOR Cursor = reinterpret_cast<HCURSOR>(State.NextFileCursor);
    State.NextFileCursor += 4;
    return Cursor;
}

BOOL RegisterRawInputDevices(PCRAWINPUTDEVICE Devices, UINT Count, UINT Size)
{
    if (!Devices || Count == 0 || Size != sizeof(RAWINPUTDEVICE))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    // All entries are checked before any is applied, so one bad entry leaves the registrations
    // untouched. A removal that names a target, or a target that is not a known window, is
    // refused.
    for (UINT Index = 0; Index < Count; ++Index)
    {
        const RAWINPUTDEVICE& Device = Devices[Index];
        if (((Device.dwFlags & RIDEV_REMOVE) && Device.hwndTarget) || (Device.hwndTarget && !FindWindowRecord(Device.hwndTarget)))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    for (UINT Index = 0; Index < Count; ++Index)
    {
        const RAWINPUTDEVICE& Device = Devices[Index];
        // Each entry replaces any registration with the same page and usage, so at most one exists
        // per pair; RIDEV_REMOVE only deletes it.
        std::erase_if(State.RawRegistrations, [&Device](const FUserState::FRawRegistration& Registration)
            { return Registration.Page == Device.usUsagePage && Registration.Usage == Device.usUsage; });
        if (!(Device.dwFlags & RIDEV_REMOVE))
        {
            State.RawRegistrations.push_back(FUserState::FRawRegistration{ Device.usUsagePage, Device.usUsage, Device.dwFlags, Device.hwndTarget });
        }
    }
    return TRUE;
}

// HeaderSize may be 16 or the header's size. A null Data is a size query that returns 0.
// RID_HEADER copies only the header prefix of the stored record. Records are not consumed, so the
// same handle can be read again.
UINT GetRawInputData(HRAWINPUT RawInput, UINT Command, LPVOID Data, PUINT Size, UINT HeaderSize)
{
    constexpr UINT Failed = static_cast<UINT>(-1);
    if (!Size || (HeaderSize != 16 && HeaderSize != sizeof(RAWINPUTHEADER)) || (Command != RID_INPUT && Command != RID_HEADER))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Failed;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    auto Found = State.RawRecords.find(RawInput);
    if (Found == State.RawRecords.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return Failed;
    }
    const UINT Needed = Command == RID_INPUT ? static_cast<UINT>(sizeof(RAWINPUT)) : static_cast<UINT>(sizeof(RAWINPUTHEADER));
    if (!Data)
    {
        *Size = Needed;
        return 0;
    }
    if (*Size < Needed)
    {
        *Size = Needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return Failed;
    }
    std::memcpy(Data, &Found->second, Needed);
    return Needed;
}

// Handles are 0x9000 plus the position, which GetRawInputDeviceInfoA turns back into an index. A
// null List is a count query, and a short buffer reports the needed count.
UINT GetRawInputDeviceList(PRAWINPUTDEVICELIST List, PUINT Count, UINT Size)
{
    constexpr UINT Failed = static_cast<UINT>(-1);
    if (!Count || Size != sizeof(RAWINPUTDEVICELIST))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Failed;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const UINT Devices = static_cast<UINT>(State.RawDevices.size());
    if (!List)
    {
        *Count = Devices;
        return 0;
    }
    if (*Count < Devices)
    {
        *Count = Devices;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return Failed;
    }
    for (UINT Index = 0; Index < Devices; ++Index)
    {
        List[Index].hDevice = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x9000 + Index));
        List[Index].dwType = State.RawDevices[Index].Type;
    }
    return Devices;
}

// Serves only the device name, as bytes including the terminator, so a 10-character name needs 11.
// A null Data is a size query.
UINT GetRawInputDeviceInfoA(HANDLE Device, UINT Command, LPVOID Data, PUINT Size)
{
    constexpr UINT Failed = static_cast<UINT>(-1);
    if (!Size || Command != RIDI_DEVICENAME)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Failed;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    const std::uintptr_t Index = reinterpret_cast<std::uintptr_t>(Device) - 0x9000;
    if (reinterpret_cast<std::uintptr_t>(Device) < 0x9000 || Index >= State.RawDevices.size())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return Failed;
    }
    const std::string& Name = State.RawDevices[Index].Name;
    const UINT Needed = static_cast<UINT>(Name.size() + 1);
    if (!Data)
    {
        *Size = Needed;
        return 0;
    }
    if (*Size < Needed)
    {
        *Size = Needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return Failed;
    }
    std::memcpy(Data, Name.c_str(), Needed);
    return Needed;
}

// Inputs are only recorded, not delivered. The newest 64 are kept and older ones are dropped from
// the front. Each mouse input bumps the idle counter. The full Count is returned.
UINT SendInput(UINT Count, LPINPUT Inputs, int Size)
{
    if (!Inputs || Size != static_cast<int>(sizeof(INPUT)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FUserState& State = UserState();
    std::lock_guard<std::recursive_mutex> Guard(State.Lock);
    for (UINT Index = 0; Index < Count; ++Index)
    {
        State.SentInputs.push_back(Inputs[Index]);
        if (State.SentInputs.size() > 64)
        {
            State.SentInputs.pop_front();
        }
        if (Inputs[Index].type == INPUT_MOUSE)
        {
            ++State.IdleTimerResets;
        }
    }
    return Count;
}

/*
 * Tests the input side of the Win32 compatibility layer: key message lParam bits, key state,
 * character translation under shift, caps lock and a custom layout, MapVirtualKeyW, mouse
 * messages, cursor clipping and loading, raw input and SendInput recording. Each test starts from
 * a reset global user state, with a visible popup window whose procedure copies keyboard, mouse
 * and WM_INPUT messages into GDelivered. Injected input is posted to the thread queue. Tests
 * either read it straight off with PeekMessageW or drain it with Pump, which translates and
 * dispatches each message and returns what the procedure saw.
 */
#include "Win32User.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Filled by KeepingProc and cleared by SetUp and by every Pump call, so a Pump result holds
    // only the messages dispatched during that call.
    std::vector<MSG> GDelivered;

    LRESULT KeepingProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        // WM_CHAR lies inside the WM_KEYFIRST..WM_KEYLAST range, so characters produced by
        // TranslateMessage are recorded along with the key messages.
        if ((Message >= WM_KEYFIRST && Message <= WM_KEYLAST) || (Message >= WM_MOUSEFIRST && Message <= WM_MOUSELAST) || Message == WM_INPUT)
        {
            // Time and cursor point are left zero; the tests compare only window, message, wParam
            // and lParam.
            GDelivered.push_back(MSG{ Window, Message, WParam, LParam, 0, {} });
        }
        // Forwarding keeps default handling running, so recording does not change how the layer
        // reacts to the message.
        return DefWindowProcW(Window, Message, WParam, LParam);
    }

    class Win32UserInputTest : public testing::Test
    {
    protected:
        HWND Window = nullptr;

        void SetUp() override
        {
            // The class registry and focus are global, so resetting first frees the class name for
            // RegisterClassW and removes windows left by an earlier test.
            Win32Compat::ResetUserState();
            GDelivered.clear();
            WNDCLASSW Class{};
            Class.lpfnWndProc = KeepingProc;
            Class.lpszClassName = u"InputWindow";
            ASSERT_NE(RegisterClassW(&Class), 0);
            Window = CreateWindowExW(0, u"InputWindow", u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
            // Character translation and mouse delivery below rely on this window being the focus
            // window that receives queued input.
            ASSERT_EQ(GetFocus(), Window);
        }
        void TearDown() override { Win32Compat::ResetUserState(); }

        std::vector<MSG> Pump()
        {
            // Clearing here rather than after the loop drops anything recorded outside this pump,
            // such as messages sent directly during window creation.
            GDelivered.clear();
            MSG Message;
            while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
            {
                // TranslateMessage posts WM_CHAR for a key down, and this same loop then picks
                // that message up, so one call returns both the keys and their characters.
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
            return GDelivered;
        }
    };

    // Narrowing to 32 bits makes the shifts below read the keyboard lParam layout the same way
    // whatever the width of LPARAM.
    std::uint32_t Bits(LPARAM LParam) { return static_cast<std::uint32_t>(LParam); }
}

TEST_F(Win32UserInputTest, KeyMessagesCarryTheSystemLParamBits)
{
    struct FStep
    {
        int Key;
        bool bDown;
        UINT Message;
        WPARAM WParam;
        UINT Scan;
        bool bExtended;
        bool bContext;
        bool bPrevious;
    };
    // Left shift, right shift (the second keeps the first's generic code), a repeat, Alt+X as
    // a system key, right control as an extended key.
    const FStep Steps[] = {
        { VK_LSHIFT, true, WM_KEYDOWN, VK_SHIFT, 0x2A, false, false, false },
        { VK_RSHIFT, true, WM_KEYDOWN, VK_SHIFT, 0x36, false, false, false },
        { VK_LSHIFT, false, WM_KEYUP, VK_SHIFT, 0x2A, false, false, true },
        { 'A', true, WM_KEYDOWN, 'A', 0x1E, false, false, false },
        { 'A', true, WM_KEYDOWN, 'A', 0x1E, false, false, true },
        { 'A', false, WM_KEYUP, 'A', 0x1E, false, false, true },
        { VK_RSHIFT, false, WM_KEYUP, VK_SHIFT, 0x36, false, false, true },
        { VK_LMENU, true, WM_SYSKEYDOWN, VK_MENU, 0x38, false, true, false },
        { 'X', true, WM_SYSKEYDOWN, 'X', 0x2D, false, true, false },
        { 'X', false, WM_SYSKEYUP, 'X', 0x2D, false, true, true },
        { VK_LMENU, false, WM_SYSKEYUP, VK_MENU, 0x38, false, true, true },
        { VK_RCONTROL, true, WM_KEYDOWN, VK_CONTROL, 0x1D, true, false, false },
        { VK_RCONTROL, false, WM_KEYUP, VK_CONTROL, 0x1D, true, false, true },
    };
    for (const FStep& Step : Steps)
    {
        // Each injection returns the lParam it posted, so the queued message can be checked
        // against it and the value decoded field by field.
        const LPARAM Posted = Step.bDown ? Win32Compat::InjectKeyDown(nullptr, Step.Key) : Win32Compat::InjectKeyUp(nullptr, Step.Key);
        MSG Message{};
        ASSERT_TRUE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(Message.lParam, Posted);
        EXPECT_EQ(Message.message, Step.Message) << Step.Key;
        EXPECT_EQ(Message.wParam, Step.WParam) << Step.Key;
        // Bits 0–15 hold the repeat count, which is 1 for every injected key.
        EXPECT_EQ(Bits(Posted) & 0xFFFF, 1u);
        // Bits 16–23 hold the scan code. Right control reuses left control's 0x1D and is told
        // apart only by the extended bit 24.
        EXPECT_EQ((Bits(Posted) >> 16) & 0xFF, Step.Scan) << Step.Key;
        EXPECT_EQ(((Bits(Posted) >> 24) & 1) != 0, Step.bExtended) << Step.Key;
        // The context bit is set only in the Alt+X rows, including Alt's own down and up, which
        // are also the rows that post WM_SYSKEYDOWN or WM_SYSKEYUP.
        EXPECT_EQ(((Bits(Posted) >> 29) & 1) != 0, Step.bContext) << Step.Key;
        // Previous state is 1 whenever the key was already down, as for the second 'A' down, which
        // is an auto-repeat, and for every key up.
        EXPECT_EQ(((Bits(Posted) >> 30) & 1) != 0, Step.bPrevious) << Step.Key;
        EXPECT_EQ(((Bits(Posted) >> 31) & 1) != 0, !Step.bDown) << Step.Key;
    }
}

TEST_F(Win32UserInputTest, KeyStateTracksBothSides)
{
    // Both shift keys are pressed, then the left one is released, to check that the generic
    // VK_SHIFT stays down while either side is held.
    Win32Compat::InjectKeyDown(nullptr, VK_LSHIFT);
    Win32Compat::InjectKeyDown(nullptr, VK_RSHIFT);
    Win32Compat::InjectKeyUp(nullptr, VK_LSHIFT);
    EXPECT_EQ(GetKeyState(VK_LSHIFT) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_RSHIFT) & 0x8000, 0);
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    Win32Compat::InjectKeyUp(nullptr, VK_RSHIFT);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);

    // Caps lock toggles on each press.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    Win32Compat::InjectKeyDown(nullptr, VK_CAPITAL);
    Win32Compat::InjectKeyUp(nullptr, VK_CAPITAL);
    // Caps lock state lives in bit 0 of GetKeyState; one press and release flips it from 0 to 1.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);

    // As called in these tests, SetKeyState takes the key, whether it is down, and whether it is
    // toggled. Setting the right-hand key alone still reports the generic VK_CONTROL as down.
    Win32Compat::SetKeyState(VK_RCONTROL, true, false);
    EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LCONTROL) & 0x8000, 0);
}

TEST_F(Win32UserInputTest, TranslateMessageUsesShiftCapsAndLayout)
{
    // Each key is injected down then up with no target, then the queue is pumped and only the
    // WM_CHAR wParams are kept, so modifiers set through SetKeyState shape the text without
    // posting their own key messages.
    auto Characters = [this](const std::vector<int>& Keys)
    {
        for (int Key : Keys)
        {
            Win32Compat::InjectKeyDown(nullptr, Key);
            Win32Compat::InjectKeyUp(nullptr, Key);
        }
        std::u16string Text;
        for (const MSG& Message : Pump())
        {
            if (Message.message == WM_CHAR)
            {
                Text += static_cast<char16_t>(Message.wParam);
            }
        }
        return Text;
    };
    EXPECT_EQ(Characters({ 'H', 'I', '1', VK_OEM_1, VK_SPACE }), u"hi1; ");
    Win32Compat::SetKeyState(VK_LSHIFT, true, false);
    // With left shift held, '1' gives '!', VK_OEM_1 gives ':' and VK_OEM_7 gives '"'.
    EXPECT_EQ(Characters({ 'H', '1', VK_OEM_1, VK_OEM_7 }), u"H!:\"");
    Win32Compat::SetKeyState(VK_LSHIFT, false, false);
    Win32Compat::SetKeyState(VK_CAPITAL, false, true);
    // Caps lock affects letters only: 'Q' comes out upper case while '2' is unchanged.
    EXPECT_EQ(Characters({ 'Q', '2' }), u"Q2");
    Win32Compat::SetKeyState(VK_CAPITAL, false, false);

    // Each entry gives a virtual key, then its unshifted and shifted characters. This layout swaps
    // Y and Z and puts an umlaut letter on VK_OEM_3.
    const Win32Compat::FLayoutKey German[] = { { 'Y', u'z', u'Z' }, { 'Z', u'y', u'Y' }, { VK_OEM_3, u'\u00F6', u'\u00D6' } };
    Win32Compat::SetKeyboardLayout(reinterpret_cast<HKL>(static_cast<std::uintptr_t>(0x04070407)), German, 3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0)), 0x04070407u);
    EXPECT_EQ(Characters({ 'Y', VK_OEM_3 }), u"z\u00F6");
    // MapVirtualKeyW follows the active layout. As these expectations show, the letter key yields
    // its shifted entry while the OEM key yields its unshifted one.
    EXPECT_EQ(MapVirtualKeyW(VK_OEM_3, MAPVK_VK_TO_CHAR), 0x00F6u);
    EXPECT_EQ(MapVirtualKeyW('Y', MAPVK_VK_TO_CHAR), static_cast<UINT>(u'Z'));
}

TEST_F(Win32UserInputTest, MapVirtualKeyTable)
{
    struct FRow
    {
        UINT Code;
        UINT Type;
        UINT Expected;
    };
    // Keys with no character, such as F5 and shift, map to 0, as do an unknown scan code and an
    // unsupported map type (9). VSC_TO_VK folds both shift scan codes to VK_SHIFT, while
    // VSC_TO_VK_EX keeps the sides apart, using a 0xE0 prefix in the high byte for right control
    // and right alt.
    const FRow Rows[] = {
        { 'A', MAPVK_VK_TO_CHAR, 'A' },
        { '7', MAPVK_VK_TO_CHAR, '7' },
        { VK_OEM_PLUS, MAPVK_VK_TO_CHAR, '=' },
        { VK_OEM_2, MAPVK_VK_TO_CHAR, '/' },
        { VK_OEM_5, MAPVK_VK_TO_CHAR, '\\' },
        { VK_NUMPAD3, MAPVK_VK_TO_CHAR, '3' },
        { VK_F5, MAPVK_VK_TO_CHAR, 0 },
        { VK_LSHIFT, MAPVK_VK_TO_CHAR, 0 },
        { VK_ESCAPE, MAPVK_VK_TO_CHAR, 27 },
        { 'A', MAPVK_VK_TO_VSC, 0x1E },
        { VK_RSHIFT, MAPVK_VK_TO_VSC, 0x36 },
        { VK_LEFT, MAPVK_VK_TO_VSC, 0x4B },
        { 0x1E, MAPVK_VSC_TO_VK, 'A' },
        { 0x2A, MAPVK_VSC_TO_VK, VK_SHIFT },
        { 0x36, MAPVK_VSC_TO_VK, VK_SHIFT },
        { 0x2A, MAPVK_VSC_TO_VK_EX, VK_LSHIFT },
        { 0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT },
        { 0x1D, MAPVK_VSC_TO_VK_EX, VK_LCONTROL },
        { 0xE01D, MAPVK_VSC_TO_VK_EX, VK_RCONTROL },
        { 0xE038, MAPVK_VSC_TO_VK_EX, VK_RMENU },
        { 0x4B, MAPVK_VSC_TO_VK, VK_LEFT },
        { 0x7F, MAPVK_VSC_TO_VK, 0 },
        { 'A', 9, 0 },
    };
    for (const FRow& Row : Rows)
    {
        EXPECT_EQ(MapVirtualKeyW(Row.Code, Row.Type), Row.Expected) << std::hex << Row.Code << " type " << Row.Type;
    }
}

TEST_F(Win32UserInputTest, MouseButtonsWheelAndCursor)
{
    // The move is given in screen coordinates. The window sits at (100, 100), so (150, 130)
    // arrives as client (50, 30).
    Win32Compat::InjectMouseMove(Window, 150, 130);
    Win32Compat::InjectMouseButton(Window, WM_XBUTTONDOWN, XBUTTON2);
    Win32Compat::InjectMouseButton(Window, WM_XBUTTONUP, XBUTTON2);
    Win32Compat::InjectMouseWheel(Window, -240);
    const std::vector<MSG> Messages = Pump();
    // Exactly four messages: move, X-button down, X-button up and wheel. The button up sits at
    // index 2 and is not inspected.
    ASSERT_EQ(Messages.size(), 4u);
    EXPECT_EQ(Messages[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(Messages[0].lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(Messages[0].lParam), 30);
    EXPECT_EQ(Messages[1].message, WM_XBUTTONDOWN);
    EXPECT_EQ(GET_XBUTTON_WPARAM(Messages[1].wParam), XBUTTON2);
    EXPECT_NE(Messages[1].wParam & MK_XBUTTON2, 0u);
    EXPECT_EQ(Messages[3].message, WM_MOUSEWHEEL);
    // -240 is two wheel notches of 120 toward the user.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Messages[3].wParam), -240);

    RECT Clip{ 0, 0, 100, 100 };
    // The clip rectangle's right edge is exclusive, so SetCursorPos(500, 50) is clamped to x = 99,
    // while y = 50 already lies inside.
    ClipCursor(&Clip);
    SetCursorPos(500, 50);
    Win32Compat::FCursorState Cursor = Win32Compat::GetCursorState();
    EXPECT_TRUE(Cursor.bClipped);
    EXPECT_EQ(Cursor.Position.x, 99);
    EXPECT_EQ(Cursor.Position.y, 50);
    ClipCursor(nullptr);
    EXPECT_FALSE(Win32Compat::GetCursorState().bClipped);

    // ShowCursor returns the display counter after the change: 0 becomes -1, then 0 again.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    const HCURSOR Arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(Arrow);
    EXPECT_EQ(Win32Compat::GetCursorState().Cursor, Arrow);

    LPCWSTR Ids[] = { IDC_ARROW, IDC_IBEAM, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEALL, IDC_CROSS, IDC_HAND, IDC_NO };
    std::vector<HCURSOR> Handles;
    for (LPCWSTR Id : Ids)
    {
        const HCURSOR Handle = LoadCursorW(nullptr, Id);
        EXPECT_NE(Handle, nullptr);
        // Every stock cursor id must give a distinct non-null handle.
        EXPECT_EQ(std::count(Handles.begin(), Handles.end(), Handle), 0);
        Handles.push_back(Handle);
    }
    EXPECT_EQ(LoadCursorFromFileW(u"/nonexistent/grabhand.cur"), nullptr);
    // A missing file yields null, while an existing file that is not a cursor still yields a
    // handle.
    EXPECT_NE(LoadCursorFromFileW(u"/proc/self/stat"), nullptr);
}

TEST_F(Win32UserInputTest, RawMouseSizeProtocol)
{
    // Raw mouse input is refused until a device for usage page 1, usage 2 is registered with a
    // target window.
    EXPECT_FALSE(Win32Compat::InjectRawMouse(5, -3, false));
    RAWINPUTDEVICE Device{ 1, 2, 0, Window };
    ASSERT_TRUE(RegisterRawInputDevices(&Device, 1, sizeof(Device)));
    ASSERT_TRUE(Win32Compat::InjectRawMouse(5, -3, false));
    const std::vector<MSG> Messages = Pump();
    ASSERT_EQ(Messages.size(), 1u);
    ASSERT_EQ(Messages[0].message, WM_INPUT);
    const HRAWINPUT Handle = reinterpret_cast<HRAWINPUT>(Messages[0].lParam);

    UINT Size = 0;
    // The size protocol: a null buffer returns 0 and writes the needed size; a size one byte short
    // or a header size of 12 returns (UINT)-1; header size 16 with the full size returns the bytes
    // copied.
    EXPECT_EQ(GetRawInputData(Handle, RID_INPUT, nullptr, &Size, 16), 0u);
    EXPECT_EQ(Size, sizeof(RAWINPUT));
    std::vector<BYTE> Buffer(Size, 0);
    UINT Small = Size - 1;
    EXPECT_EQ(GetRawInputData(Handle, RID_INPUT, Buffer.data(), &Small, 16), static_cast<UINT>(-1));
    EXPECT_EQ(GetRawInputData(Handle, RID_INPUT, Buffer.data(), &Size, 12), static_cast<UINT>(-1));
    ASSERT_EQ(GetRawInputData(Handle, RID_INPUT, Buffer.data(), &Size, 16), Size);
    const RAWINPUT* Raw = reinterpret_cast<const RAWINPUT*>(Buffer.data());
    EXPECT_EQ(Raw->header.dwType, RIM_TYPEMOUSE);
    EXPECT_EQ(Raw->data.mouse.usFlags, MOUSE_MOVE_RELATIVE);
    EXPECT_EQ(Raw->data.mouse.lLastX, 5);
    EXPECT_EQ(Raw->data.mouse.lLastY, -3);

    // Removal takes no target; with one it is refused.
    RAWINPUTDEVICE Remove{ 1, 2, RIDEV_REMOVE, Window };
    // A RIDEV_REMOVE entry must have a null target. After a successful removal the registration
    // query reports nothing for that usage pair.
    EXPECT_FALSE(RegisterRawInputDevices(&Remove, 1, sizeof(Remove)));
    Remove.hwndTarget = nullptr;
    EXPECT_TRUE(RegisterRawInputDevices(&Remove, 1, sizeof(Remove)));
    EXPECT_FALSE(Win32Compat::GetRawInputRegistration(1, 2, nullptr, nullptr));
}

TEST_F(Win32UserInputTest, RawDeviceListAndNames)
{
    UINT Count = 0;
    // A null list returns 0 and writes the device count, one default mouse.
    EXPECT_EQ(GetRawInputDeviceList(nullptr, &Count, sizeof(RAWINPUTDEVICELIST)), 0u);
    ASSERT_EQ(Count, 1u);
    RAWINPUTDEVICELIST List[2];
    Count = 2;
    ASSERT_EQ(GetRawInputDeviceList(List, &Count, sizeof(RAWINPUTDEVICELIST)), 1u);
    EXPECT_EQ(List[0].dwType, RIM_TYPEMOUSE);
    UINT NameSize = 0;
    // The name query follows the same two-call protocol: a null buffer returns 0 and sets
    // NameSize, which then sizes the buffer for the real call.
    EXPECT_EQ(GetRawInputDeviceInfoA(List[0].hDevice, RIDI_DEVICENAME, nullptr, &NameSize), 0u);
    std::vector<char> Name(NameSize);
    ASSERT_NE(GetRawInputDeviceInfoA(List[0].hDevice, RIDI_DEVICENAME, Name.data(), &NameSize), static_cast<UINT>(-1));
    EXPECT_STREQ(Name.data(), "\\\\?\\HID#VID_046D&PID_C52B#7&1&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}");

    const Win32Compat::FRawDeviceSetup Devices[] = { { RIM_TYPEKEYBOARD, "kbd" }, { RIM_TYPEMOUSE, "\\??\\ROOT#RDP_MOU#0000" } };
    // Replacing the device list with two entries makes a one-slot buffer too small: the call
    // returns (UINT)-1, writes the needed count 2 and sets ERROR_INSUFFICIENT_BUFFER.
    Win32Compat::SetRawInputDevices(Devices, 2);
    Count = 1;
    EXPECT_EQ(GetRawInputDeviceList(List, &Count, sizeof(RAWINPUTDEVICELIST)), static_cast<UINT>(-1));
    EXPECT_EQ(Count, 2u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Win32UserInputTest, SendInputIsRecorded)
{
    INPUT Inputs[2]{};
    Inputs[0].type = INPUT_MOUSE;
    Inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    Inputs[1].type = INPUT_KEYBOARD;
    Inputs[1].ki.wVk = VK_SHIFT;
    // SendInput returns the number of inputs accepted. A cbSize that does not match sizeof(INPUT)
    // is rejected with 0, and nothing is recorded.
    EXPECT_EQ(SendInput(2, Inputs, sizeof(INPUT)), 2u);
    EXPECT_EQ(SendInput(1, Inputs, sizeof(INPUT) - 4), 0u);
    INPUT Read[4];
    ASSERT_EQ(Win32Compat::GetSentInputs(Read, 4), 2);
    EXPECT_EQ(Read[1].ki.wVk, VK_SHIFT);
    // The one accepted call, carrying two inputs, resets the idle timer once.
    EXPECT_EQ(Win32Compat::GetIdleTimerResetCount(), 1);
}

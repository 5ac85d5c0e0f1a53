// Modal dialogs from registered templates, hot keys and the default font metric.
#include "Win32Dialog.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

namespace
{
    // Counts the WM_INITDIALOG and WM_COMMAND messages handled; SetUp zeroes them so each test
    // counts only its own dialogs.
    int GInitCount = 0;
    int GCommands = 0;

    // Ends the dialog at once with its init parameter, so DialogBoxParamW answers the value passed
    // in (42 in the first test).
    INT_PTR EndAtInit(HWND Dialog, UINT Message, WPARAM, LPARAM LParam)
    {
        if (Message == WM_INITDIALOG)
        {
            ++GInitCount;
            EndDialog(Dialog, LParam);
            return TRUE;
        }
        return FALSE;
    }

    // Ends with the id of the command it receives.
    INT_PTR EndAtCommand(HWND Dialog, UINT Message, WPARAM WParam, LPARAM)
    {
        if (Message == WM_COMMAND)
        {
            ++GCommands;
            EndDialog(Dialog, LOWORD(WParam));
            return TRUE;
        }
        return FALSE;
    }

    // Ignores everything.
    INT_PTR Stubborn(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

    // Controls with ids 7 and 8; template 500 names 7 as its unattended control and 501 names none
    // (0), which is why 500 ends with 7 and 501 with -1.
    const Win32Compat::FDialogControl Controls[] = {
        { 7, u"Button", u"OK", WS_VISIBLE, 10, 10, 50, 20 },
        { 8, u"Static", u"Text", WS_VISIBLE, 10, 40, 50, 20 },
    };

    class FDialogBoxFixture : public testing::Test
    {
    protected:
        virtual void SetUp() override
        {
            // Each test starts with no windows, queued messages or counters left from earlier
            // tests.
            Win32Compat::ResetUserState();
            GInitCount = 0;
            GCommands = 0;
            Win32Compat::RegisterDialogTemplate(500, Win32Compat::FDialogTemplate{ u"Title", WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 100, Controls, 2, 7 });
            Win32Compat::RegisterDialogTemplate(501, Win32Compat::FDialogTemplate{ u"Title", WS_POPUP, 200, 100, Controls, 2, 0 });
        }
        virtual void TearDown() override
        {
            Win32Compat::UnregisterDialogTemplate(500);
            Win32Compat::UnregisterDialogTemplate(501);
            // Clears the answerer so dialogs of later tests are not answered by this test's probe.
            Win32Compat::SetDialogAnswerer(nullptr);
        }
    };
}

TEST_F(FDialogBoxFixture, RunsUntilEndDialog)
{
    // Id 499 is not registered: the call fails with -1 and ERROR_RESOURCE_NAME_NOT_FOUND without
    // calling the procedure, as GInitCount being 1 afterwards shows.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(499), nullptr, &EndAtInit, 5), -1);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(500), nullptr, &EndAtInit, 42), 42);
    EXPECT_EQ(GInitCount, 1);

    // Nobody answers: the template's unattended control is pressed.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(500), nullptr, &EndAtCommand, 0), 7);
    EXPECT_EQ(GCommands, 1);
    // Without an unattended control, or when pressing it does not end the dialog, it ends
    // with -1 instead of waiting for ever.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(501), nullptr, &EndAtCommand, 0), -1);
    // Stubborn ignores the pressed command, so the dialog never ends itself; the fallback ends it
    // with -1.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(500), nullptr, &Stubborn, 0), -1);
}

TEST_F(FDialogBoxFixture, AnswererSeesControlsAndKeepsQuitForTheCaller)
{
    struct FProbe
    {
        // Called while the dialog runs, with the template id passed to DialogBoxParamW, so the
        // controls can be inspected and pressed.
        static void Answer(HWND Dialog, WORD Template)
        {
            EXPECT_EQ(Template, 500);
            const HWND Button = GetDlgItem(Dialog, 7);
            ASSERT_NE(Button, nullptr);
            EXPECT_EQ(GetWindow(Dialog, GW_CHILD), Button);
            EXPECT_EQ(GetDlgCtrlID(Button), 7);
            EXPECT_EQ(GetDlgItem(Dialog, 9), nullptr);
            EXPECT_TRUE(SetDlgItemTextW(Dialog, 8, u"Changed"));
            WCHAR Text[16] = {};
            GetWindowTextW(GetDlgItem(Dialog, 8), Text, 16);
            EXPECT_EQ(std::u16string(Text), u"Changed");
            EXPECT_TRUE(IsWindowVisible(Dialog));
            EXPECT_FALSE(Win32Compat::PressDialogControl(Dialog, 9));
            // The modal loop leaves this WM_QUIT in the queue, so the caller's PeekMessageW still
            // finds it afterwards with exit code 3.
            PostQuitMessage(3);
            // Pressing control 8 sends WM_COMMAND to EndAtCommand, ending the dialog with 8; id 9
            // failed because no control has it.
            EXPECT_TRUE(Win32Compat::PressDialogControl(Dialog, 8));
        }
    };
    Win32Compat::SetDialogAnswerer(&FProbe::Answer);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(500), nullptr, &EndAtCommand, 0), 8);
    MSG Message{};
    ASSERT_TRUE(PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Message.message, WM_QUIT);
    EXPECT_EQ(Message.wParam, 3u);
}

TEST_F(FDialogBoxFixture, HotKeysAndTextExtents)
{
    WNDCLASSW Class{};
    Class.lpfnWndProc = &DefWindowProcW;
    Class.lpszClassName = u"HotKeyTarget";
    RegisterClassW(&Class);
    // Two windows whose procedure is DefWindowProcW, used only as hot-key owners.
    const HWND A = CreateWindowExW(0, u"HotKeyTarget", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const HWND B = CreateWindowExW(0, u"HotKeyTarget", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    // A modifier-and-key pair may be held once across all windows, and an id once per window: B
    // can use id 1 because A's id 1 belongs to A.
    EXPECT_TRUE(RegisterHotKey(A, 1, 0, 'Y'));
    EXPECT_FALSE(RegisterHotKey(B, 2, 0, 'Y'));     // the key is taken
    EXPECT_FALSE(RegisterHotKey(A, 1, MOD_ALT, 'Y'));  // the id is taken
    EXPECT_TRUE(RegisterHotKey(B, 1, MOD_ALT, 'Y'));
    EXPECT_FALSE(Win32Compat::PressHotKey(0, 'N'));
    // The press posts WM_HOTKEY to the owner with the id in wParam and MAKELPARAM(modifiers, key)
    // in lParam; 'N' without modifiers is not registered, so that press answers false.
    EXPECT_TRUE(Win32Compat::PressHotKey(MOD_ALT, 'Y'));
    MSG Message{};
    ASSERT_TRUE(PeekMessageW(&Message, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    EXPECT_EQ(Message.hwnd, B);
    EXPECT_EQ(Message.wParam, 1u);
    EXPECT_EQ(Message.lParam, MAKELPARAM(MOD_ALT, 'Y'));

    EXPECT_TRUE(UnregisterHotKey(A, 1));
    EXPECT_FALSE(UnregisterHotKey(A, 1));
    // A destroyed window's keys are free again.
    DestroyWindow(B);
    // A's key was unregistered and B's went with B, so none remain and Alt+Y is free for A.
    EXPECT_EQ(Win32Compat::GetHotKeyCount(), 0);
    EXPECT_TRUE(RegisterHotKey(A, 3, MOD_ALT, 'Y'));
    EXPECT_TRUE(UnregisterHotKey(A, 3));

    const HDC Context = CreateCompatibleDC(nullptr);
    SIZE Size{};
    // The default font gives the 9 characters an extent of 63 by 13, 7 per character in this case.
    ASSERT_TRUE(GetTextExtentPoint32W(Context, u"No to All", 9, &Size));
    EXPECT_EQ(Size.cx, 63);
    EXPECT_EQ(Size.cy, 13);
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"x", 1, &Size));
    EXPECT_TRUE(DeleteDC(Context));
    // The context is already deleted, so a second DeleteDC of the handle fails.
    EXPECT_FALSE(DeleteDC(Context));
}

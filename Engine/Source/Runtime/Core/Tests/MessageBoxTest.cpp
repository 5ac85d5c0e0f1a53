// Native questions: the system message box per kind, and the multi-button dialog run over
// the headless window system, answered by pressing its controls and hot keys from the
// dialog answerer hook.
#include "CoreTestHelpers.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Misc/AppInfo.h"
#include "Misc/MessageDialog.h"
#include "Windows/WindowsPlatformMessageBox.h"

#include "Win32Dialog.h"
#include "Win32Dialogs.h"
#include "Win32UserTest.h"

#include <vector>

namespace
{
    struct FSystemBox
    {
        // Style flags the box was asked for; the tests expect the kind's buttons and icon OR-ed
        // with MB_SYSTEMMODAL.
        UINT Type = 0;
        // Button id returned to the caller; 0 is no recognised button, which the YesNo case
        // expects to read as No.
        int Pressed = 0;
        int Shown = 0;
    };
    FSystemBox GSystemBox;

    // Installed as the system box answerer in SetUp: it ignores text and caption, records the
    // style flags and the call count, and returns the scripted button id as if the user pressed
    // it.
    int AnswerSystemBox(LPCWSTR, LPCWSTR, UINT Type)
    {
        GSystemBox.Type = Type;
        ++GSystemBox.Shown;
        return GSystemBox.Pressed;
    }

    // What the dialog answerer does and what it saw.
    struct FButtonPlace
    {
        int Id;
        RECT Rect;
        FString Text;
    };
    // PressControl, CommandOnly and HotKey are inputs set before ShowMessageBox, with 0 meaning no
    // action; every later field is filled in by AnswerDialog while the dialog is open. Tests reset
    // the whole struct per case.
    struct FDialogScript
    {
        int PressControl = 0;           // posted as a button press
        int CommandOnly = 0;            // WM_COMMAND with this id, whether or not a control has it
        UINT HotKey = 0;                // virtual key pressed as a hot key
        // Result of PressHotKey; stays false when no hot key is scripted, so a test can tell a
        // rejected key from one never pressed.
        bool bHotKeyAccepted = false;

        WORD TemplateId = 0;
        HWND Dialog = nullptr;
        POINT ClientCorner{};           // the dialog's bottom-right corner in client coordinates
        std::vector<FButtonPlace> Buttons;
        FString Message;
        FString Caption;
        bool bForeground = false;
        // Starts true, so a test expecting false passes only if AnswerDialog ran and found neither
        // window topmost.
        bool bTopmost = true;
        // One entry per probed hot key id, in the order Yes, No, Cancel; Key is meaningful only
        // when bRegistered is set.
        struct FHotKeySeen { int Id; bool bRegistered; UINT Key; };
        std::vector<FHotKeySeen> HotKeys;
        // Counts answerer calls: one per custom dialog shown, and 0 when the system box path or an
        // unattended answer is taken.
        int Calls = 0;
    };
    FDialogScript GScript;

    // The buffer is zeroed, so a window whose text cannot be read yields an empty string rather
    // than garbage; longer texts are cut to 255 characters.
    FString WindowText(HWND Window)
    {
        WCHAR Buffer[256] = {};
        GetWindowTextW(Window, Buffer, 256);
        return FString(reinterpret_cast<const TCHAR*>(Buffer));
    }

    // Records the dialog's state before acting on it, because the scripted press ends the dialog
    // and the tests read the snapshot after ShowMessageBox returns.
    void AnswerDialog(HWND Dialog, WORD TemplateId)
    {
        FDialogScript& S = GScript;
        ++S.Calls;
        S.Dialog = Dialog;
        S.TemplateId = TemplateId;
        RECT Window{};
        GetWindowRect(Dialog, &Window);
        POINT Origin{ 0, 0 };
        ClientToScreen(Dialog, &Origin);
        // Window bottom-right minus the client origin's screen position gives the corner relative
        // to the client area; e.g. window right 500 with client origin x 308 gives 192.
        S.ClientCorner = POINT{ Window.right - Origin.x, Window.bottom - Origin.y };
        // All five button ids are probed; ids the template lacks give a null handle and are not
        // recorded, so the plain variant yields four entries.
        for (int Id : { MessageBoxDialog::ControlYesToAll, MessageBoxDialog::ControlNoToAll, MessageBoxDialog::ControlYes,
                 MessageBoxDialog::ControlNo, MessageBoxDialog::ControlCancel })
        {
            if (HWND Button = GetDlgItem(Dialog, Id))
            {
                FButtonPlace Place{ Id, {}, WindowText(Button) };
                GetWindowRect(Button, &Place.Rect);
                S.Buttons.push_back(Place);
            }
        }
        S.Message = WindowText(GetDlgItem(Dialog, MessageBoxDialog::ControlMessage));
        S.Caption = WindowText(Dialog);
        S.bForeground = GetForegroundWindow() == Dialog;
        S.bTopmost = (GetWindowLongW(Dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0
            || (GetWindowLongW(GetWindow(Dialog, GW_CHILD), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        // Indices 0, 1 and 2 of HotKeys therefore hold Yes, No and Cancel, which the layout test
        // relies on.
        for (int Id : { MessageBoxDialog::HotKeyYes, MessageBoxDialog::HotKeyNo, MessageBoxDialog::HotKeyCancel })
        {
            UINT Modifiers = 0;
            UINT Key = 0;
            const bool bRegistered = Win32Compat::GetHotKeyRegistration(Dialog, Id, &Modifiers, &Key);
            S.HotKeys.push_back({ Id, bRegistered, Key });
        }

        // Actions run in a fixed order: the raw command, then the control press, then the hot key.
        // The command is posted, not sent, so the dialog handles it only after this hook returns.
        if (S.CommandOnly != 0)
        {
            PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(S.CommandOnly, BN_CLICKED), 0);
        }
        if (S.PressControl != 0)
        {
            EXPECT_TRUE(Win32Compat::PressDialogControl(Dialog, S.PressControl)) << S.PressControl;
        }
        if (S.HotKey != 0)
        {
            // Id 0 is passed with the scripted virtual key; the result is kept so tests can check
            // whether the dialog had that key registered.
            S.bHotKeyAccepted = Win32Compat::PressHotKey(0, S.HotKey);
        }
    }

    // Each test starts from reset user state and empty records with both answerers installed.
    // TearDown removes them and clears the unattended flag that one test sets.
    class FMessageBoxFixture : public testing::Test
    {
    protected:
        virtual void SetUp() override
        {
            Win32Compat::ResetUserState();
            GSystemBox = FSystemBox();
            GScript = FDialogScript();
            Win32Compat::SetMessageBoxAnswerer(&AnswerSystemBox);
            Win32Compat::SetDialogAnswerer(&AnswerDialog);
        }
        virtual void TearDown() override
        {
            Win32Compat::SetMessageBoxAnswerer(nullptr);
            Win32Compat::SetDialogAnswerer(nullptr);
            FAppInfo::SetUnattended(false);
        }
    };

    // The two kinds that are served by the custom multi-button dialog rather than the system box.
    const EMessageBoxKind::Type KindYesNoAll = EMessageBoxKind::YesNoYesAllNoAll;
    const EMessageBoxKind::Type KindYesNoAllCancel = EMessageBoxKind::YesNoYesAllNoAllCancel;
}

// Kinds the system box cannot express (Ok, YesNoYesAll and the out-of-range 42) fall back to MB_OK
// and answer Cancel even when OK is pressed. Every box is system modal, and the custom dialog is
// never reached.
TEST_F(FMessageBoxFixture, SystemBoxesAnswerPerKind)
{
    struct FCase { EMessageBoxKind::Type Kind; int Pressed; UINT Style; EMessageBoxAnswer::Type Expected; };
    const FCase Cases[] = {
        { EMessageBoxKind::Ok, IDOK, MB_OK, EMessageBoxAnswer::Cancel },
        { EMessageBoxKind::YesNoYesAll, IDOK, MB_OK, EMessageBoxAnswer::Cancel },
        { static_cast<EMessageBoxKind::Type>(42), IDOK, MB_OK, EMessageBoxAnswer::Cancel },
        { EMessageBoxKind::YesNo, IDYES, MB_YESNO, EMessageBoxAnswer::Yes },
        { EMessageBoxKind::YesNo, IDNO, MB_YESNO, EMessageBoxAnswer::No },
        { EMessageBoxKind::YesNo, 0, MB_YESNO, EMessageBoxAnswer::No },
        { EMessageBoxKind::OkCancel, IDOK, MB_OKCANCEL, EMessageBoxAnswer::Ok },
        { EMessageBoxKind::OkCancel, IDCANCEL, MB_OKCANCEL, EMessageBoxAnswer::Cancel },
        { EMessageBoxKind::YesNoCancel, IDYES, MB_YESNOCANCEL | MB_ICONQUESTION, EMessageBoxAnswer::Yes },
        { EMessageBoxKind::YesNoCancel, IDNO, MB_YESNOCANCEL | MB_ICONQUESTION, EMessageBoxAnswer::No },
        { EMessageBoxKind::YesNoCancel, IDCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION, EMessageBoxAnswer::Cancel },
        { EMessageBoxKind::CancelRetryContinue, IDCANCEL, MB_CANCELTRYCONTINUE | MB_ICONQUESTION | MB_DEFBUTTON2, EMessageBoxAnswer::Cancel },
        { EMessageBoxKind::CancelRetryContinue, IDTRYAGAIN, MB_CANCELTRYCONTINUE | MB_ICONQUESTION | MB_DEFBUTTON2, EMessageBoxAnswer::Retry },
        { EMessageBoxKind::CancelRetryContinue, IDCONTINUE, MB_CANCELTRYCONTINUE | MB_ICONQUESTION | MB_DEFBUTTON2, EMessageBoxAnswer::Continue },
    };
    for (const FCase& C : Cases)
    {
        // Reset per case so Shown counts only this call.
        GSystemBox = FSystemBox();
        GSystemBox.Pressed = C.Pressed;
        EXPECT_EQ(FPlatformMisc::ShowMessageBox(C.Kind, TEXT("Text"), TEXT("Caption")), C.Expected) << int(C.Kind) << " " << C.Pressed;
        EXPECT_EQ(GSystemBox.Shown, 1);
        EXPECT_EQ(GSystemBox.Type, C.Style | MB_SYSTEMMODAL) << int(C.Kind);
    }
    // The numbers callers store.
    EXPECT_EQ(int(EMessageBoxAnswer::Cancel), 4);
    EXPECT_EQ(int(EMessageBoxAnswer::Ok), 5);
    EXPECT_EQ(GScript.Calls, 0);
}

// Each case shows one dialog with the template chosen by kind and answers it by a button or a Y, N
// or Escape hot key. The answer comes back as the dialog's end code, and the system box is never
// used.
TEST_F(FMessageBoxFixture, DialogButtonsAndHotKeysAnswer)
{
    struct FCase { EMessageBoxKind::Type Kind; int Control; UINT HotKey; EMessageBoxAnswer::Type Expected; };
    const FCase Cases[] = {
        { KindYesNoAll, MessageBoxDialog::ControlYes, 0, EMessageBoxAnswer::Yes },
        { KindYesNoAll, MessageBoxDialog::ControlNo, 0, EMessageBoxAnswer::No },
        { KindYesNoAll, MessageBoxDialog::ControlYesToAll, 0, EMessageBoxAnswer::YesAll },
        { KindYesNoAll, MessageBoxDialog::ControlNoToAll, 0, EMessageBoxAnswer::NoAll },
        { KindYesNoAll, 0, 'Y', EMessageBoxAnswer::Yes },
        { KindYesNoAll, 0, 'N', EMessageBoxAnswer::No },
        { KindYesNoAllCancel, MessageBoxDialog::ControlYesToAll, 0, EMessageBoxAnswer::YesAll },
        { KindYesNoAllCancel, MessageBoxDialog::ControlNoToAll, 0, EMessageBoxAnswer::NoAll },
        { KindYesNoAllCancel, MessageBoxDialog::ControlYes, 0, EMessageBoxAnswer::Yes },
        { KindYesNoAllCancel, MessageBoxDialog::ControlCancel, 0, EMessageBoxAnswer::Cancel },
        { KindYesNoAllCancel, 0, 'Y', EMessageBoxAnswer::Yes },
        { KindYesNoAllCancel, 0, 'N', EMessageBoxAnswer::No },
        { KindYesNoAllCancel, 0, VK_ESCAPE, EMessageBoxAnswer::Cancel },
    };
    for (const FCase& C : Cases)
    {
        GScript = FDialogScript();
        GScript.PressControl = C.Control;
        GScript.HotKey = C.HotKey;
        EXPECT_EQ(FPlatformMisc::ShowMessageBox(C.Kind, TEXT("Overwrite?"), TEXT("Files")), C.Expected) << int(C.Kind) << " " << C.Control << " " << C.HotKey;
        EXPECT_EQ(GScript.Calls, 1);
        EXPECT_EQ(GScript.TemplateId, C.Kind == KindYesNoAll ? MessageBoxDialog::TemplateYesNoAll : MessageBoxDialog::TemplateYesNoAllCancel);
        if (C.HotKey != 0)
        {
            EXPECT_TRUE(GScript.bHotKeyAccepted);
        }
        // The dialog is gone and its hot keys with it.
        EXPECT_FALSE(IsWindow(GScript.Dialog));
        EXPECT_EQ(Win32Compat::GetHotKeyCount(), 0);
        EXPECT_EQ(GSystemBox.Shown, 0);
    }
}

TEST_F(FMessageBoxFixture, CancelOnlyWorksInTheCancelVariant)
{
    // Without a user the plain variant answers No and the cancel variant Cancel.
    Win32Compat::SetDialogAnswerer(nullptr);
    EXPECT_EQ(FPlatformMisc::ShowMessageBox(KindYesNoAll, TEXT("q"), TEXT("c")), EMessageBoxAnswer::No);
    EXPECT_EQ(FPlatformMisc::ShowMessageBox(KindYesNoAllCancel, TEXT("q"), TEXT("c")), EMessageBoxAnswer::Cancel);
    Win32Compat::SetDialogAnswerer(&AnswerDialog);

    // In the plain variant Escape is no hot key and a Cancel command does nothing: the
    // dialog stays open until the unattended answer.
    GScript = FDialogScript();
    GScript.HotKey = VK_ESCAPE;
    GScript.CommandOnly = MessageBoxDialog::ControlCancel;
    // No here shows that both the Escape key and the Cancel command were ignored; the dialog ended
    // only through the answer given without a user.
    EXPECT_EQ(FPlatformMisc::ShowMessageBox(KindYesNoAll, TEXT("q"), TEXT("c")), EMessageBoxAnswer::No);
    EXPECT_FALSE(GScript.bHotKeyAccepted);

    // Unknown commands are ignored in both variants.
    GScript = FDialogScript();
    GScript.CommandOnly = 4711;
    EXPECT_EQ(FPlatformMisc::ShowMessageBox(KindYesNoAllCancel, TEXT("q"), TEXT("c")), EMessageBoxAnswer::Cancel);
    // Hot keys are released even when the dialog ends without a press.
    EXPECT_EQ(Win32Compat::GetHotKeyCount(), 0);
}

TEST_F(FMessageBoxFixture, DialogIsLaidOutFromRightToLeft)
{
    for (EMessageBoxKind::Type Kind : { KindYesNoAll, KindYesNoAllCancel })
    {
        GScript = FDialogScript();
        GScript.PressControl = MessageBoxDialog::ControlYes;
        FPlatformMisc::ShowMessageBox(Kind, TEXT("Save 3 files?"), TEXT("Saving"));
        const bool bCancel = Kind == KindYesNoAllCancel;

        EXPECT_TEXT_EQ(GScript.Message, TEXT("Save 3 files?"));
        EXPECT_TEXT_EQ(GScript.Caption, TEXT("Saving"));
        EXPECT_TRUE(GScript.bForeground);
        // Made topmost while the hot keys are registered, then back.
        EXPECT_FALSE(GScript.bTopmost);
        ASSERT_EQ(GScript.HotKeys.size(), 3u);
        EXPECT_TRUE(GScript.HotKeys[0].bRegistered);
        EXPECT_EQ(GScript.HotKeys[0].Key, UINT('Y'));
        EXPECT_TRUE(GScript.HotKeys[1].bRegistered);
        EXPECT_EQ(GScript.HotKeys[1].Key, UINT('N'));
        EXPECT_EQ(GScript.HotKeys[2].bRegistered, bCancel);
        if (bCancel)
        {
            EXPECT_EQ(GScript.HotKeys[2].Key, UINT(VK_ESCAPE));
        }

        // Each button is 7 pixels per character plus 14 wide and 13 + 8 high; the cursor
        // starts 8 left and 10 above the client corner; 5 pixels between buttons.
        struct FExpected { int Id; const TCHAR* Text; int Characters; };
        const FExpected Order[] = {
            { MessageBoxDialog::ControlCancel, TEXT("Cancel"), 6 },
            { MessageBoxDialog::ControlNoToAll, TEXT("No to All"), 9 },
            { MessageBoxDialog::ControlNo, TEXT("No"), 2 },
            { MessageBoxDialog::ControlYesToAll, TEXT("Yes to All"), 10 },
            { MessageBoxDialog::ControlYes, TEXT("Yes"), 3 },
        };
        // Buttons are placed right to left from this cursor. Cancel (6 characters, width 56) spans
        // CursorX-61 to CursorX-5, and its left edge becomes the cursor for No to All.
        int CursorX = GScript.ClientCorner.x - 8;
        const int Bottom = GScript.ClientCorner.y - 10;
        int Placed = 0;
        for (const FExpected& E : Order)
        {
            const FButtonPlace* Found = nullptr;
            for (const FButtonPlace& Place : GScript.Buttons)
            {
                // No break is used, so the last place with a matching id wins; ids are unique in
                // practice, since each is probed once.
                Found = Place.Id == E.Id ? &Place : Found;
            }
            // The plain variant has no Cancel. Skipping it leaves the cursor in place, so No to
            // All starts right at the corner.
            if (E.Id == MessageBoxDialog::ControlCancel && !bCancel)
            {
                EXPECT_EQ(Found, nullptr);
                continue;
            }
            ASSERT_NE(Found, nullptr) << E.Id;
            ++Placed;
            const int Width = 7 * E.Characters + 14;
            EXPECT_TEXT_EQ(Found->Text, E.Text);
            EXPECT_EQ(Found->Rect.left, CursorX - Width - 5) << E.Id;
            EXPECT_EQ(Found->Rect.right, CursorX - 5) << E.Id;
            // Height is 13 + 8 = 21 and the bottom edge sits 10 above the client corner.
            EXPECT_EQ(Found->Rect.top, Bottom - 21) << E.Id;
            EXPECT_EQ(Found->Rect.bottom, Bottom) << E.Id;
            CursorX = Found->Rect.left;
        }
        EXPECT_EQ(Placed, bCancel ? 5 : 4);
    }
}

TEST_F(FMessageBoxFixture, PlacingAMissingButtonKeepsTheCursor)
{
    // The dialog procedure's own helper on a dialog without the control: nothing moves.
    struct FProbe
    {
        static void Answer(HWND Dialog, WORD)
        {
            int32 CursorX = 300;
            // Placing a control the dialog lacks returns false and must leave the cursor alone, so
            // later buttons keep their positions.
            EXPECT_FALSE(PlaceDialogButton(Dialog, TEXT("Cancel"), MessageBoxDialog::ControlCancel, CursorX, 100));
            EXPECT_EQ(CursorX, 300);
            EXPECT_TRUE(PlaceDialogButton(Dialog, TEXT("Yes"), MessageBoxDialog::ControlYes, CursorX, 100));
            // Yes is 3 characters: 7*3 + 14 = 35 wide, plus the 5-pixel gap, so the cursor moves
            // from 300 to 260.
            EXPECT_EQ(CursorX, 300 - 35 - 5);
            // The end code becomes ShowMessageBox's answer, which the Yes expectation below
            // checks.
            EndDialog(Dialog, EMessageBoxAnswer::Yes);
        }
    };
    Win32Compat::SetDialogAnswerer(&FProbe::Answer);
    EXPECT_EQ(FPlatformMisc::ShowMessageBox(KindYesNoAll, TEXT("q"), TEXT("c")), EMessageBoxAnswer::Yes);
}

TEST_F(FMessageBoxFixture, MessageDialogGoesThroughTheDialog)
{
    // FMessageDialog maps the dialog's NoToAll button to EMessageDialogAnswer::NoAll, and the
    // optional title becomes the dialog caption.
    GScript.PressControl = MessageBoxDialog::ControlNoToAll;
    const FText Title = FText::FromString(FString(TEXT("Config")));
    EXPECT_EQ(FMessageDialog::Open(EMessageDialogKind::YesNoYesAllNoAll, FText::FromString(FString(TEXT("Update?"))), &Title),
        EMessageDialogAnswer::NoAll);
    EXPECT_EQ(GScript.Calls, 1);
    EXPECT_TEXT_EQ(GScript.Caption, TEXT("Config"));
    EXPECT_EQ(GSystemBox.Shown, 0);

    // Unattended runs never show it.
    FAppInfo::SetUnattended(true);
    // With the unattended flag set, the cancel variant answers Yes without calling the answerer,
    // so Calls stays at 1.
    EXPECT_EQ(FMessageDialog::Open(EMessageDialogKind::YesNoYesAllNoAllCancel, FText::FromString(FString(TEXT("Update?")))),
        EMessageDialogAnswer::Yes);
    EXPECT_EQ(GScript.Calls, 1);
}

// Native questions: system message boxes for the simple kinds and a dialog of our own
// for the kinds with "Yes to All" and "No to All". The dialog reads its text, caption and
// cancel variant from process-wide hand-over values, so only one can be open at a time.
#include "Windows/WindowsPlatformMessageBox.h"

#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/MessageDialog.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogMessageDialog, Log, VeryVerbose);

namespace
{
    // Hand-over from ShowMessageBox to the dialog procedure.
    const TCHAR* GMessageBoxText = nullptr;
    const TCHAR* GMessageBoxCaption = nullptr;
    // Selects the Cancel button's effect, its Escape hotkey and the Cancel answer in the dialog
    // procedure.
    bool GMessageBoxCancelVariant = false;

    constexpr DWORD ButtonStyle = WS_VISIBLE;

    // Initial places are replaced by the layout; only the ids and the sizes of the dialog
    // matter.
    const Win32Compat::FDialogControl YesNoAllControls[] = {
        { MessageBoxDialog::ControlMessage, u"Static", u"", WS_VISIBLE, 10, 10, 380, 70 },
        { MessageBoxDialog::ControlYesToAll, u"Button", u"Yes to All", ButtonStyle, 10, 90, 75, 21 },
        { MessageBoxDialog::ControlNoToAll, u"Button", u"No to All", ButtonStyle, 90, 90, 75, 21 },
        { MessageBoxDialog::ControlYes, u"Button", u"Yes", ButtonStyle, 170, 90, 75, 21 },
        { MessageBoxDialog::ControlNo, u"Button", u"No", ButtonStyle, 250, 90, 75, 21 },
    };
    const Win32Compat::FDialogControl YesNoAllCancelControls[] = {
        { MessageBoxDialog::ControlMessage, u"Static", u"", WS_VISIBLE, 10, 10, 460, 70 },
        { MessageBoxDialog::ControlYesToAll, u"Button", u"Yes to All", ButtonStyle, 10, 90, 75, 21 },
        { MessageBoxDialog::ControlNoToAll, u"Button", u"No to All", ButtonStyle, 90, 90, 75, 21 },
        { MessageBoxDialog::ControlYes, u"Button", u"Yes", ButtonStyle, 170, 90, 75, 21 },
        { MessageBoxDialog::ControlNo, u"Button", u"No", ButtonStyle, 250, 90, 75, 21 },
        { MessageBoxDialog::ControlCancel, u"Button", u"Cancel", ButtonStyle, 330, 90, 75, 21 },
    };

    constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

    // A static object whose constructor registers both templates during static initialisation, so
    // they exist before ShowMessageBox asks for them.
    struct FTemplateRegistrar
    {
        FTemplateRegistrar() { MessageBoxDialog::RegisterTemplates(); }
    };
    FTemplateRegistrar GTemplateRegistrar;

    // The button text in namespace "VantorEd" once the configuration exists, else the
    // English source text.
    FString ButtonText(const TCHAR* Key, const TCHAR* Source)
    {
        if (GConfig != nullptr)
        {
            return FText::CreateLocalizedText(Source, TEXT("VantorEd"), Key).ToString();
        }
        return FString(Source);
    }

    // Maps the kinds the system box can show to its flags; each box is system-modal, so it stays
    // above other windows even with no owner.
    EMessageBoxAnswer::Type ShowSystemMessageBox(EMessageBoxKind::Type Kind, const TCHAR* Text, const TCHAR* Caption)
    {
        switch (Kind)
        {
        case EMessageBoxKind::YesNo:
            return MessageBoxW(nullptr, Text, Caption, MB_YESNO | MB_SYSTEMMODAL) == IDYES ? EMessageBoxAnswer::Yes : EMessageBoxAnswer::No;
        case EMessageBoxKind::OkCancel:
            return MessageBoxW(nullptr, Text, Caption, MB_OKCANCEL | MB_SYSTEMMODAL) == IDOK ? EMessageBoxAnswer::Ok : EMessageBoxAnswer::Cancel;
        case EMessageBoxKind::YesNoCancel:
            switch (MessageBoxW(nullptr, Text, Caption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL))
            {
            case IDYES: return EMessageBoxAnswer::Yes;
            case IDNO:  return EMessageBoxAnswer::No;
            // Closing the box without a button counts as Cancel, the same as the Cancel button.
            default:    return EMessageBoxAnswer::Cancel;
            }
        case EMessageBoxKind::CancelRetryContinue:
            // MB_DEFBUTTON2 makes the second button, Try Again, the default.
            switch (MessageBoxW(nullptr, Text, Caption, MB_CANCELTRYCONTINUE | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL))
            {
            case IDCANCEL:   return EMessageBoxAnswer::Cancel;
            case IDTRYAGAIN: return EMessageBoxAnswer::Retry;
            // Continue, and any other return such as a failure, counts as Continue.
            default:         return EMessageBoxAnswer::Continue;
            }
        default:
            // OK alone: whatever closes it, the answer is Cancel.
            MessageBoxW(nullptr, Text, Caption, MB_OK | MB_SYSTEMMODAL);
            return EMessageBoxAnswer::Cancel;
        }
    }
}

namespace MessageBoxDialog
{
    // The cancel variant is wider, 480 against 400, so it can fit a fifth button.
    void RegisterTemplates()
    {
        const Win32Compat::FDialogTemplate YesNoAll{ u"", DialogStyle, 400, 150, YesNoAllControls,
            static_cast<int>(ARRAY_COUNT(YesNoAllControls)), ControlNo };
        const Win32Compat::FDialogTemplate YesNoAllCancel{ u"", DialogStyle, 480, 150, YesNoAllCancelControls,
            static_cast<int>(ARRAY_COUNT(YesNoAllCancelControls)), ControlCancel };
        Win32Compat::RegisterDialogTemplate(TemplateYesNoAll, YesNoAll);
        Win32Compat::RegisterDialogTemplate(TemplateYesNoAllCancel, YesNoAllCancel);
    }
}

// Sets a button's text, sizes the button to that text, and places it so its right edge sits 5
// units left of CursorX and its bottom at CursorY. It then moves CursorX to the button's left
// edge, so the next button lands to its left. Example: CursorX 392 and a text 40 wide and 16 high
// give a 54 by 24 button at left 333, and CursorX becomes 333. Returns false, leaving CursorX
// alone, when the dialog has no such control.
bool PlaceDialogButton(HWND Dialog, const TCHAR* Text, int ControlId, int32& CursorX, int32 CursorY)
{
    const HWND Button = GetDlgItem(Dialog, ControlId);
    if (Button == nullptr)
    {
        return false;
    }
    SetWindowTextW(Button, Text);

    SIZE Extent{ 0, 0 };
    // The text is measured in a temporary memory context that is deleted right after.
    const HDC Context = CreateCompatibleDC(nullptr);
    int32 Length = 0;
    while (Text[Length] != 0)
    {
        ++Length;
    }
    GetTextExtentPoint32W(Context, Text, Length, &Extent);
    DeleteDC(Context);

    const int32 Width = Extent.cx + 14;
    const int32 Height = Extent.cy + 8;
    const int32 Left = CursorX - Width - 5;
    const int32 Top = CursorY - Height;
    MoveWindow(Button, Left, Top, Width, Height, TRUE);
    CursorX = Left;
    return true;
}

INT_PTR MessageBoxDialogProc(HWND Dialog, UINT Message, WPARAM WParam, LPARAM /*LParam*/)
{
    using namespace MessageBoxDialog;
    switch (Message)
    {
    // Buttons are laid out right to left in the order Cancel, No to All, No, Yes to All, Yes, so
    // Yes ends up leftmost; the template without Cancel has no such control, so its row starts
    // with No to All.
    case WM_INITDIALOG:
    {
        const FString Cancel = ButtonText(TEXT("Cancel"), TEXT("Cancel"));
        const FString NoToAll = ButtonText(TEXT("NoToAll"), TEXT("No to All"));
        const FString No = ButtonText(TEXT("No"), TEXT("No"));
        const FString YesToAll = ButtonText(TEXT("YesToAll"), TEXT("Yes to All"));
        const FString Yes = ButtonText(TEXT("Yes"), TEXT("Yes"));

        RECT DialogRect{};
        GetWindowRect(Dialog, &DialogRect);
        // The window's bottom-right corner, converted to client coordinates, anchors the button
        // row 8 units in and 10 units up.
        POINT Corner{ DialogRect.right, DialogRect.bottom };
        ScreenToClient(Dialog, &Corner);
        int32 CursorX = Corner.x - 8;
        const int32 CursorY = Corner.y - 10;

        PlaceDialogButton(Dialog, *Cancel, ControlCancel, CursorX, CursorY);
        PlaceDialogButton(Dialog, *NoToAll, ControlNoToAll, CursorX, CursorY);
        PlaceDialogButton(Dialog, *No, ControlNo, CursorX, CursorY);
        PlaceDialogButton(Dialog, *YesToAll, ControlYesToAll, CursorX, CursorY);
        PlaceDialogButton(Dialog, *Yes, ControlYes, CursorX, CursorY);

        SetDlgItemTextW(Dialog, ControlMessage, GMessageBoxText ? GMessageBoxText : TEXT(""));
        SetWindowTextW(Dialog, GMessageBoxCaption ? GMessageBoxCaption : TEXT(""));

        const HWND FirstChild = GetWindow(Dialog, GW_CHILD);
        // Making the dialog topmost around SetForegroundWindow brings it to the front; dropping
        // topmost afterwards lets other windows cover it again.
        SetWindowPos(FirstChild, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(Dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(Dialog);
        // Hotkeys are registered system-wide, so Y and N answer the dialog even when another
        // window has focus, until WM_DESTROY unregisters them.
        RegisterHotKey(Dialog, HotKeyYes, 0, 'Y');
        RegisterHotKey(Dialog, HotKeyNo, 0, 'N');
        if (GMessageBoxCancelVariant)
        {
            RegisterHotKey(Dialog, HotKeyCancel, 0, VK_ESCAPE);
        }
        SetWindowPos(Dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(FirstChild, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(WParam))
        {
        // The value given to EndDialog becomes the return of DialogBoxParamW and so the answer of
        // ShowMessageBox.
        case ControlYes:      EndDialog(Dialog, EMessageBoxAnswer::Yes); break;
        case ControlNo:       EndDialog(Dialog, EMessageBoxAnswer::No); break;
        case ControlYesToAll: EndDialog(Dialog, EMessageBoxAnswer::YesAll); break;
        case ControlNoToAll:  EndDialog(Dialog, EMessageBoxAnswer::NoAll); break;
        case ControlCancel:
            // Without the cancel variant, the Cancel command is ignored and the dialog stays open.
            if (GMessageBoxCancelVariant)
            {
                EndDialog(Dialog, EMessageBoxAnswer::Cancel);
            }
            break;
        default:
            break;
        }
        return TRUE;
    case WM_HOTKEY:
        switch (WParam)
        {
        case HotKeyYes: EndDialog(Dialog, EMessageBoxAnswer::Yes); break;
        case HotKeyNo:  EndDialog(Dialog, EMessageBoxAnswer::No); break;
        case HotKeyCancel:
            if (GMessageBoxCancelVariant)
            {
                EndDialog(Dialog, EMessageBoxAnswer::Cancel);
            }
            break;
        default:
            break;
        }
        return TRUE;
    case WM_DESTROY:
        UnregisterHotKey(Dialog, HotKeyYes);
        UnregisterHotKey(Dialog, HotKeyNo);
        // The Escape call simply fails when that hotkey was never registered.
        UnregisterHotKey(Dialog, HotKeyCancel);
        return TRUE;
    default:
        // Returning FALSE hands every other message to the default dialog handling.
        return FALSE;
    }
}

EMessageBoxAnswer::Type FWindowsPlatformMisc::ShowMessageBox(EMessageBoxKind::Type Kind, const TCHAR* Text, const TCHAR* Caption)
{
    // Only the two kinds with "to All" buttons need the custom dialog.
    if (Kind != EMessageBoxKind::YesNoYesAllNoAll && Kind != EMessageBoxKind::YesNoYesAllNoAllCancel)
    {
        return ShowSystemMessageBox(Kind, Text, Caption);
    }
    // These pointers are read during WM_INITDIALOG, which runs inside DialogBoxParamW, so the
    // caller's strings need only live for this call.
    GMessageBoxText = Text;
    GMessageBoxCaption = Caption;
    GMessageBoxCancelVariant = Kind == EMessageBoxKind::YesNoYesAllNoAllCancel;
    const WORD Template = GMessageBoxCancelVariant ? MessageBoxDialog::TemplateYesNoAllCancel : MessageBoxDialog::TemplateYesNoAll;
    // DialogBoxParamW blocks, running its own message loop, until the procedure calls EndDialog.
    const INT_PTR Answer = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(Template), nullptr, &MessageBoxDialogProc, 0);
    return static_cast<EMessageBoxAnswer::Type>(Answer);
}

EMessageDialogAnswer::Type PlatformMessageBox(EMessageDialogKind::Type Kind, const TCHAR* Text, const TCHAR* Title)
{
    // This platform has no message boxes of its own: the question goes to the log as well.
    VT_LOG(LogMessageDialog, Display, TEXT("%s: %s"), Title ? Title : TEXT(""), Text ? Text : TEXT(""));
    // Kind, text and title go on unchanged to the platform's ShowMessageBox.
    return FPlatformMisc::ShowMessageBox(Kind, Text, Title);
}

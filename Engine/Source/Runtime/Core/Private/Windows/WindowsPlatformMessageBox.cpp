#include "Misc/MessageDialog.h"

#include "Win32Dialogs.h"

EMessageDialogAnswer::Type PlatformMessageBox(EMessageDialogKind::Type Kind, const TCHAR* Text, const TCHAR* Title)
{
    UINT Buttons = MB_OK;
    switch (Kind)
    {
    case EMessageDialogKind::YesNo:
    case EMessageDialogKind::YesNoYesAllNoAll:
        Buttons = MB_YESNO;
        break;
    case EMessageDialogKind::OkCancel:
        Buttons = MB_OKCANCEL;
        break;
    case EMessageDialogKind::YesNoCancel:
    case EMessageDialogKind::YesNoYesAllNoAllCancel:
        Buttons = MB_YESNOCANCEL;
        break;
    case EMessageDialogKind::CancelRetryContinue:
        Buttons = MB_CANCELTRYCONTINUE;
        break;
    default:
        // A plain OK box, whatever is pressed, answers Cancel.
        MessageBoxW(nullptr, Text, Title, MB_OK | MB_SYSTEMMODAL);
        return EMessageDialogAnswer::Cancel;
    }

    switch (MessageBoxW(nullptr, Text, Title, Buttons | MB_SYSTEMMODAL))
    {
    case IDYES:      return EMessageDialogAnswer::Yes;
    case IDNO:       return EMessageDialogAnswer::No;
    case IDOK:       return EMessageDialogAnswer::Ok;
    case IDTRYAGAIN: return EMessageDialogAnswer::Retry;
    case IDCONTINUE: return EMessageDialogAnswer::Continue;
    default:         return EMessageDialogAnswer::Cancel;
    }
}

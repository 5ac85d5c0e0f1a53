#include "Misc/MessageDialog.h"

#include "Logging/LogMacros.h"
#include "Win32Dialogs.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogMessageDialog, Log, VeryVerbose);

EMessageDialogAnswer::Type PlatformMessageBox(EMessageDialogKind::Type Kind, const TCHAR* Text, const TCHAR* Title)
{
    // This platform has no message boxes of its own: the question goes to the log as well.
    VT_LOG(LogMessageDialog, Display, TEXT("%s: %s"), Title ? Title : TEXT(""), Text ? Text : TEXT(""));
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

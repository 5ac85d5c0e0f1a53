/*
 * Shows a modal message box through the platform. When the app runs unattended, it logs the
 * message instead and returns a fixed answer, so nothing waits for input. ShowLastSystemError
 * builds such a message from the thread's last system error code and its system text.
 */
#include "Misc/MessageDialog.h"

#include "Containers/String.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Misc/AppInfo.h"
#include "Misc/FatalError.h"
#include "Misc/OutputDevice.h"

#include "Win32Kernel.h"

EMessageDialogAnswer::Type FMessageDialog::Open(EMessageDialogKind::Type Kind, const FText& Message, const FText* Title)
{
    // Unattended runs pick a cautious answer: No for the yes/no kinds, Cancel where a cancel
    // exists, Ok for a plain Ok, and Yes for any other kind.
    if (FAppInfo::RunsUnattended())
    {
        if (GWarningContext != nullptr)
        {
            GWarningContext->LogText(Message.ToString());
        }
        switch (Kind)
        {
        case EMessageDialogKind::Ok:
            return EMessageDialogAnswer::Ok;
        case EMessageDialogKind::YesNo:
        case EMessageDialogKind::YesNoYesAllNoAll:
            return EMessageDialogAnswer::No;
        case EMessageDialogKind::OkCancel:
        case EMessageDialogKind::YesNoCancel:
        case EMessageDialogKind::CancelRetryContinue:
            return EMessageDialogAnswer::Cancel;
        default:
            return EMessageDialogAnswer::Yes;
        }
    }
    const FText& ShownTitle = Title != nullptr ? *Title : DefaultTitle();
    return PlatformMessageBox(Kind, *Message.ToString(), *ShownTitle.ToString());
}

const FText& FMessageDialog::DefaultTitle()
{
    // Built once, on the first call, and reused afterwards.
    static const FText Title = VT_LOCTEXT("MessageDialog", "DefaultMessageTitle", "Message");
    return Title;
}

void FMessageDialog::ShowLastSystemError()
{
    // Read before any other call so that later system calls cannot overwrite the error code.
    const int32 Code = static_cast<int32>(GetLastError());
    TCHAR SystemText[FORMAT_INTO_BUFFER_LENGTH] = {};
    FPlatformMisc::GetSystemErrorText(SystemText, FORMAT_INTO_BUFFER_LENGTH, Code);

    TCHAR Text[FORMAT_INTO_BUFFER_LENGTH] = {};
    FormatIntoBuffer(Text, TEXT("GetLastError : %d\n\n%s"), Code, SystemText);

    if (FAppInfo::RunsUnattended())
    {
        LowLevelFatalError(__FILE__, __LINE__, TEXT("%s"), Text);
    }
    const FText Title = VT_LOCTEXT("MessageDialog", "DefaultSystemErrorTitle", "System Error");
    Open(EMessageDialogKind::Ok, FText::FromString(FString(Text)), &Title);
}

// Questions and errors for the player: a system message box, or, when the run is
// unattended, a line on the warning device and a fixed answer.
#pragma once

#include "CoreTypes.h"
#include "Misc/MessageBoxTypes.h"

class FText;

// The dialog service's names for the message-box kinds and answers.
namespace EMessageDialogKind = EMessageBoxKind;
namespace EMessageDialogAnswer = EMessageBoxAnswer;

struct FMessageDialog
{
    // Unattended: writes the message's text, unformatted, to GWarningContext and answers
    // OK for Ok; No for YesNo and YesNoYesAllNoAll; Cancel for OkCancel, YesNoCancel and
    // CancelRetryContinue; Yes for the rest. Otherwise the platform's message box answers,
    // under Title or, when it is null, DefaultTitle().
    static EMessageDialogAnswer::Type Open(EMessageDialogKind::Type Kind, const FText& Message, const FText* Title = nullptr);
    // "Message", made once.
    static const FText& DefaultTitle();
    // Shows the operating system's last error with its code and text; unattended it is a
    // fatal error instead.
    static void ShowLastSystemError();
};

// Logs the question, then asks FPlatformMisc::ShowMessageBox and returns its answer.
EMessageDialogAnswer::Type PlatformMessageBox(EMessageDialogKind::Type Kind, const TCHAR* Text, const TCHAR* Title);

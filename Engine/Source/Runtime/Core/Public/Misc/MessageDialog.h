// Questions and errors for the player: a system message box, or, when the run is
// unattended, a line on the warning device and a fixed answer.
#pragma once

#include "CoreTypes.h"

class FText;

namespace EMessageDialogKind
{
    // The buttons a dialog shows.
    enum Type
    {
        Ok = 0,
        YesNo = 1,
        OkCancel = 2,
        YesNoCancel = 3,
        CancelRetryContinue = 4,
        YesNoYesAllNoAll = 5,
        YesNoYesAllNoAllCancel = 6,
        YesNoYesAll = 7,
    };
}

namespace EMessageDialogAnswer
{
    enum Type
    {
        No = 0,
        Yes = 1,
        YesAll = 2,
        NoAll = 3,
        Cancel = 4,
        Ok = 5,
        Retry = 6,
        Continue = 7,
    };
}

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

// Shows a system-modal message box and returns the button pressed. YesNoYesAllNoAll and
// YesNoYesAllNoAllCancel show Yes and No (and Cancel); any kind without buttons of its own
// shows OK and answers Cancel.
EMessageDialogAnswer::Type PlatformMessageBox(EMessageDialogKind::Type Kind, const TCHAR* Text, const TCHAR* Title);

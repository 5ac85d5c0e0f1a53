// Kinds of modal questions and their answers. Callers store and compare the numbers.
#pragma once

#include "CoreTypes.h"

namespace EMessageBoxKind
{
    // The buttons a message box shows. Any value without buttons of its own (such as
    // YesNoYesAll) shows OK alone.
    enum Type : int32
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

namespace EMessageBoxAnswer
{
    enum Type : int32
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

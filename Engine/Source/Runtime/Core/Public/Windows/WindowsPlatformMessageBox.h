// The multi-button question dialog behind FWindowsPlatformMisc::ShowMessageBox: its
// templates, control ids, hot-key ids, dialog procedure and button layout.
#pragma once

#include "CoreTypes.h"
#include "Win32Dialog.h"

namespace MessageBoxDialog
{
    // Templates, registered with the window system at start-up.
    constexpr WORD TemplateYesNoAll = 101;
    constexpr WORD TemplateYesNoAllCancel = 102;

    constexpr int ControlYesToAll = 1000;
    constexpr int ControlNoToAll = 1001;
    constexpr int ControlYes = 1002;
    constexpr int ControlNo = 1003;
    constexpr int ControlMessage = 1004;
    constexpr int ControlCancel = 1009;

    constexpr int HotKeyYes = 100;      // the Y key
    constexpr int HotKeyNo = 101;       // the N key
    constexpr int HotKeyCancel = 102;   // Escape, cancel variant only

    // Registers templates 101 and 102 (done once by static initialisation; again after
    // the window system's templates were replaced).
    void RegisterTemplates();
}

// Dialog procedure of the multi-button dialog; the dialog's end code is the answer
// (EMessageBoxAnswer).
INT_PTR MessageBoxDialogProc(HWND Dialog, UINT Message, WPARAM WParam, LPARAM LParam);

// Sizes the control ControlId to Text (extent in a memory context plus 14 x 8), places it
// with its right edge 5 pixels left of the cursor and its bottom on the cursor's y, and
// moves the cursor's x to its left edge. False, cursor unchanged, when the control is
// missing.
bool PlaceDialogButton(HWND Dialog, const TCHAR* Text, int ControlId, int32& CursorX, int32 CursorY);

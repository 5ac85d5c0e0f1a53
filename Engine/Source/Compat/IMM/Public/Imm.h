// The input method manager, over Linux: input contexts, their association with windows and
// the composition strings an input method editor builds. There is no system input method;
// the Win32Compat hooks below play one, sending the window messages an editor sends through
// SendMessageW, so a window procedure sees them as on Windows.
#pragma once

#include "Win32User.h"

struct FImmContext;
typedef FImmContext* HIMC;

// The WM_IME_* and WM_INPUTLANGCHANGE* message values come with Win32User.h.

// lParam bits of WM_IME_COMPOSITION and index values of ImmGetCompositionStringW.
constexpr DWORD GCS_COMPSTR    = 0x0008;
constexpr DWORD GCS_CURSORPOS  = 0x0080;
constexpr DWORD GCS_RESULTSTR  = 0x0800;
constexpr DWORD CS_NOMOVECARET = 0x4000;

// lParam bit of WM_IME_SETCONTEXT: the editor shows its own composition window.
constexpr LPARAM ISC_SHOWUICOMPOSITIONWINDOW = static_cast<LPARAM>(0x80000000u);

constexpr DWORD IGP_PROPERTY        = 0x00000004;
constexpr DWORD IME_PROP_AT_CARET   = 0x00010000;
constexpr DWORD IME_PROP_SPECIAL_UI = 0x00020000;

constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE      = 0x0001;
constexpr DWORD CPS_CANCEL        = 0x0004;

constexpr DWORD CFS_POINT   = 0x0002;
constexpr DWORD CFS_EXCLUDE = 0x0080;

struct CANDIDATEFORM
{
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

struct COMPOSITIONFORM
{
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC Context);
// The context associated with the window, null when there is none.
HIMC ImmGetContext(HWND Window);
BOOL ImmReleaseContext(HWND Window, HIMC Context);
// Associates the window with Context (null removes the association); answers the previous one.
HIMC ImmAssociateContext(HWND Window, HIMC Context);
// IGP_PROPERTY: the property flags of an input method layout, 0 for any other layout.
DWORD ImmGetProperty(HKL Layout, DWORD Index);
// Characters of the editor's file name (without terminator) for an input method layout, 0
// for a plain keyboard layout; a null Buffer or 0 length asks for the length only.
UINT ImmGetIMEFileNameW(HKL Layout, LPWSTR Buffer, UINT BufferLength);
// NI_COMPOSITIONSTR with CPS_COMPLETE commits the current composition, with CPS_CANCEL
// cancels it; FALSE when nothing is composed or the action is unknown.
BOOL ImmNotifyIME(HIMC Context, DWORD Action, DWORD Index, DWORD Value);
// GCS_COMPSTR, GCS_RESULTSTR: the string's size in bytes for a null Buffer or a 0 length,
// else the bytes copied (no terminator). GCS_CURSORPOS: the cursor position. A negative
// value for an unknown index or context.
LONG ImmGetCompositionStringW(HIMC Context, DWORD Index, LPVOID Buffer, DWORD BufferLength);
BOOL ImmSetCandidateWindow(HIMC Context, const CANDIDATEFORM* Form);
BOOL ImmSetCompositionWindow(HIMC Context, const COMPOSITIONFORM* Form);

namespace Win32Compat
{
    // Makes Layout an input method layout with the given property flags and file name (a
    // null FileName makes it a plain keyboard layout again).
    void ImmSetImeLayout(HKL Layout, DWORD Properties, LPCWSTR FileName);

    // Compositions on the context associated with Window; each answers false when the
    // window has no context. Start sends WM_IME_STARTCOMPOSITION; Update stores the string
    // and cursor and sends WM_IME_COMPOSITION (GCS_COMPSTR | GCS_CURSORPOS); Commit stores
    // the result, clears the composition and sends WM_IME_COMPOSITION (GCS_RESULTSTR) and
    // WM_IME_ENDCOMPOSITION; Cancel clears the composition and sends WM_IME_COMPOSITION with
    // lParam 0.
    bool ImmStartComposition(HWND Window);
    bool ImmUpdateComposition(HWND Window, LPCWSTR Text, LONG Cursor);
    bool ImmCommitComposition(HWND Window, LPCWSTR Result);
    bool ImmCancelComposition(HWND Window);

    // The forms last set on the context; false when none has been set.
    bool ImmGetCandidateForm(HIMC Context, CANDIDATEFORM* OutForm);
    bool ImmGetCompositionForm(HIMC Context, COMPOSITIONFORM* OutForm);

    // Forgets every input method layout, context and association.
    void ImmReset();
}

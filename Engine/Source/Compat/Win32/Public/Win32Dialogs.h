// The Win32 message box and the system's error texts, over Linux. There is no display:
// a message box writes its caption, text and buttons to standard error and answers as a
// run without a user would (the OK, No or Cancel button). Tests can answer in its place.
#pragma once

#include "Win32Kernel.h"

typedef void*         HWND;
typedef unsigned int  UINT;
typedef WCHAR*        LPWSTR;
typedef char*         LPSTR;
typedef const void*   LPCVOID;

// Button sets (the low four bits of the type) and the modality flag the engine uses.
constexpr UINT MB_OK                = 0x0;
constexpr UINT MB_OKCANCEL          = 0x1;
constexpr UINT MB_YESNOCANCEL       = 0x3;
constexpr UINT MB_YESNO             = 0x4;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK          = 0xF;
constexpr UINT MB_SYSTEMMODAL       = 0x1000;
// Icons shown beside the text and the default button; they do not change the buttons or
// the answer.
constexpr UINT MB_ICONQUESTION      = 0x20;
constexpr UINT MB_ICONWARNING       = 0x30;
constexpr UINT MB_DEFBUTTON2        = 0x100;

// Answers of MessageBoxW: the button pressed.
constexpr int IDOK       = 1;
constexpr int IDCANCEL   = 2;
constexpr int IDYES      = 6;
constexpr int IDNO       = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Shows Text under Caption with the buttons of Type; returns the button pressed. Without
// an answerer: IDOK for MB_OK, IDNO for MB_YESNO, IDCANCEL for the sets that have Cancel.
// 0 for an unknown button set (ERROR_INVALID_PARAMETER).
int MessageBoxW(HWND Owner, LPCWSTR Text, LPCWSTR Caption, UINT Type);

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM    = 0x00001000;

// With FORMAT_MESSAGE_FROM_SYSTEM: writes the system's text for MessageId, ended by
// "\r\n", into Buffer (Size characters with the terminator) and returns its length. 0 when
// the code has no text (ERROR_MR_MID_NOT_FOUND) or the buffer is too small
// (ERROR_INSUFFICIENT_BUFFER). Inserts are never expanded.
DWORD FormatMessageW(DWORD Flags, LPCVOID Source, DWORD MessageId, DWORD LanguageId, LPWSTR Buffer, DWORD Size, void* Arguments);
// As FormatMessageW, the text in UTF-8; Size and the result count bytes.
DWORD FormatMessageA(DWORD Flags, LPCVOID Source, DWORD MessageId, DWORD LanguageId, LPSTR Buffer, DWORD Size, void* Arguments);

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MR_MID_NOT_FOUND    = 317;

namespace Win32Compat
{
    // Test hook: answers each message box in place of the default; null restores it.
    typedef int (*FMessageBoxAnswerer)(LPCWSTR Text, LPCWSTR Caption, UINT Type);
    void SetMessageBoxAnswerer(FMessageBoxAnswerer Answerer);
}

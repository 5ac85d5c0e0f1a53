// The desktop window manager attribute call the engine makes; values are stored per
// window and read back through Win32UserTest.h.
#pragma once

#include "Win32User.h"

constexpr DWORD DWMWA_NCRENDERING_ENABLED = 1;
constexpr DWORD DWMWA_NCRENDERING_POLICY  = 2;
constexpr DWORD DWMWA_TRANSITIONS_FORCEDISABLED = 3;
constexpr DWORD DWMWA_ALLOW_NCPAINT       = 4;

constexpr DWORD DWMNCRP_USEWINDOWSTYLE = 0;
constexpr DWORD DWMNCRP_DISABLED       = 1;
constexpr DWORD DWMNCRP_ENABLED        = 2;

// Attribute values are 4 bytes; E_INVALIDARG for another size or an unknown attribute,
// E_HANDLE for a window that does not exist.
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
HRESULT DwmSetWindowAttribute(HWND Window, DWORD Attribute, LPCVOID Value, DWORD ValueSize);

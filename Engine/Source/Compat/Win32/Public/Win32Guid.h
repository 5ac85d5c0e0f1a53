// The COM GUID generator, implemented on Linux over the kernel's random source. The result
// is a random (version 4, variant 1) identifier.
#pragma once

#include "Win32Kernel.h"

struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Fills *Guid and answers S_OK; E_INVALIDARG for a null pointer, E_FAIL when the random
// source fails (*Guid is then unchanged).
HRESULT CoCreateGuid(GUID* Guid);

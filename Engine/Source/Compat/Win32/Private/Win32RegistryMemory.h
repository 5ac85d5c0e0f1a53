// Read-only registry keys held in memory (device keys of the set-up layer). They answer
// RegQueryValueExW and RegEnumValueW and are freed by RegCloseKey.
#pragma once

#include "Win32Registry.h"

namespace Win32Compat
{
    struct FMemoryRegistryValue
    {
        const WCHAR* Name;
        DWORD Type;
        const BYTE* Data;
        DWORD Size;
    };

    HKEY CreateMemoryRegistryKey(const FMemoryRegistryValue* Values, int Count);
}

/*
 * Fills a GUID with 16 bytes from getrandom, looping over short reads and EINTR; any other failure
 * gives E_FAIL, and a null pointer gives E_INVALIDARG. The version and variant bits are then set,
 * so the result reads as a random version 4 GUID.
 */
#include "Win32Guid.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

HRESULT CoCreateGuid(GUID* Guid)
{
    if (Guid == nullptr)
    {
        return E_INVALIDARG;
    }
    BYTE Bytes[sizeof(GUID)];
    static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes");
    size_t Filled = 0;
    while (Filled < sizeof(Bytes))
    {
        const ssize_t Got = getrandom(Bytes + Filled, sizeof(Bytes) - Filled, 0);
        if (Got > 0)
        {
            Filled += static_cast<size_t>(Got);
        }
        else if (Got < 0 && errno != EINTR)
        {
            return E_FAIL;
        }
    }
    GUID Result;
    std::memcpy(&Result, Bytes, sizeof(Result));
    // Version 4 (random) in the top nibble of Data3, variant 1 (binary 10) in the top bits
    // of Data4[0].
    Result.Data3 = static_cast<WORD>((Result.Data3 & 0x0FFF) | 0x4000);
    Result.Data4[0] = static_cast<BYTE>((Result.Data4[0] & 0x3F) | 0x80);
    *Guid = Result;
    return S_OK;
}

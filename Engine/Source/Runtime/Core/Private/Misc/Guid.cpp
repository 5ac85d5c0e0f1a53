#include "Misc/Guid.h"

#include <sys/random.h>

FGuid FGuid::NewGuid()
{
    FGuid Result;
    uint32 Words[4] = {};
    uint8* Bytes = reinterpret_cast<uint8*>(Words);
    size_t Filled = 0;
    while (Filled < sizeof(Words))
    {
        const ssize_t Got = getrandom(Bytes + Filled, sizeof(Words) - Filled, 0);
        if (Got > 0)
        {
            Filled += static_cast<size_t>(Got);
        }
    }
    Result.A = Words[0];
    Result.B = Words[1];
    Result.C = Words[2];
    Result.D = Words[3];
    return Result;
}

FString FGuid::ToString(EGuidFormats::Type Format) const
{
    (void)Format;
    return FString::Printf(TEXT("%08X%08X%08X%08X"), A, B, C, D);
}

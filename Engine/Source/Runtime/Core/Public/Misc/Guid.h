// A 128-bit globally unique identifier, kept as four 32-bit words.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Templates/TypeHash.h"

namespace EGuidFormats
{
    enum Type
    {
        // 32 upper-case hexadecimal digits, the four words in order.
        Digits,
    };
}

struct FGuid
{
    uint32 A = 0;
    uint32 B = 0;
    uint32 C = 0;
    uint32 D = 0;

    constexpr FGuid() = default;
    constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

    // A new identifier from the system's random source.
    static FGuid NewGuid();
    FString ToString(EGuidFormats::Type Format = EGuidFormats::Digits) const;

    constexpr bool IsValid() const { return (A | B | C | D) != 0; }
    constexpr void Invalidate() { A = B = C = D = 0; }

    friend constexpr bool operator==(const FGuid& X, const FGuid& Y) { return X.A == Y.A && X.B == Y.B && X.C == Y.C && X.D == Y.D; }
    friend constexpr bool operator!=(const FGuid& X, const FGuid& Y) { return !(X == Y); }
    friend constexpr bool operator<(const FGuid& X, const FGuid& Y)
    {
        return X.A != Y.A ? X.A < Y.A : X.B != Y.B ? X.B < Y.B : X.C != Y.C ? X.C < Y.C : X.D < Y.D;
    }
    friend FORCEINLINE uint32 GetTypeHash(const FGuid& Guid) { return Guid.A ^ Guid.B ^ Guid.C ^ Guid.D; }
};

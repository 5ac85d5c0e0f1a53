// A 128-bit globally unique identifier, kept as four 32-bit words, and its text forms.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Templates/TypeHash.h"

class UObject;

namespace EGuidFormats
{
    // Hexadecimal digits are written upper-case; the reader accepts either case.
    enum Type
    {
        // 32 digits, the four words in order: 00000000111111112222222233333333.
        Digits,
        // 00000000-1111-1111-2222-222233333333 (36 characters).
        DigitsWithHyphens,
        // {00000000-1111-1111-2222-222233333333} (38 characters).
        DigitsWithHyphensInBraces,
        // (00000000-1111-1111-2222-222233333333) (38 characters).
        DigitsWithHyphensInParentheses,
        // {0x00000000,0x1111,0x1111,{0x22,0x22,0x22,0x22,0x33,0x33,0x33,0x33}} (68 characters).
        HexValuesInBraces,
        // 00000000-11111111-22222222-33333333 (35 characters).
        UniqueObjectGuid,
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

    // A new identifier from the system's GUID generator; all zero when the generator fails.
    static FGuid NewGuid();
    // The text in the given form; a value outside the enumeration writes Digits.
    FString ToString(EGuidFormats::Type Format = EGuidFormats::Digits) const;

    // Reads any form, chosen by the text's length. OutGuid is written only on success.
    static bool ParseText(const FString& Text, FGuid& OutGuid);
    // Reads exactly the given form; the text must have that form's length. OutGuid is
    // written only on success.
    static bool ParseTextExact(const FString& Text, EGuidFormats::Type Format, FGuid& OutGuid);

    // Property text: appends the Digits form. The other arguments are unused.
    bool ExportTextItem(FString& ValueText, const FGuid& DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const;
    // Reads the next 32 characters as the Digits form; on success Buffer moves past them.
    // On failure neither Buffer nor the value change. The other arguments are unused.
    bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText);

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

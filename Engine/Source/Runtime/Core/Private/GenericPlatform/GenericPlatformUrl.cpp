/*
 * Percent-encodes text: the string is converted to UTF-8, unreserved letters, digits and "-_.~"
 * are kept as they are, and every other byte becomes '%' and two upper-case hex digits. For
 * example, "a b" gives "a%20b" and "é" gives "%C3%A9".
 */
#include "GenericPlatform/GenericPlatformUrl.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"

namespace
{
    struct FUnreservedTable
    {
        // Indexed by byte value. It is built once from the unreserved set, and every other entry
        // stays false.
        bool bUnreserved[256] = {};

        FUnreservedTable()
        {
            for (const char* At = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~"; *At; ++At)
            {
                bUnreserved[static_cast<uint8>(*At)] = true;
            }
        }
    };
}

FString FGenericPlatformUrl::PercentEncode(const FString& Text)
{
    static const FUnreservedTable Table;
    static const TCHAR HexDigits[] = TEXT("0123456789ABCDEF");
    const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
    FString Result;
    for (int32 Index = 0; Index < Utf8.Length(); ++Index)
    {
        const uint8 Byte = static_cast<uint8>(Utf8.Get()[Index]);
        // Zero bytes are dropped rather than encoded, so no "%00" appears in the result.
        if (Byte == 0)
        {
            continue;
        }
        if (Table.bUnreserved[Byte])
        {
            Result.AppendChar(static_cast<TCHAR>(Byte));
        }
        else
        {
            Result.AppendChar('%');
            // The high nibble is written first, then the low one: 0x2F gives "%2F".
            Result.AppendChar(HexDigits[Byte >> 4]);
            Result.AppendChar(HexDigits[Byte & 0xF]);
        }
    }
    return Result;
}

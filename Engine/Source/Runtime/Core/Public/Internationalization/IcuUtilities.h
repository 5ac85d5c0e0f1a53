// Conversions between engine strings and ICU strings.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

#include <unicode/unistr.h>

namespace IcuUtilities
{
    // An empty source gives an empty (valid) destination. When ICU's UTF-16LE converter
    // cannot be opened the destination is left as it was. With bNullTerminate a zero
    // follows the characters in the destination's buffer (not counted in its length).
    void ConvertToIcuString(const FString& Source, icu::UnicodeString& Destination, bool bNullTerminate = true);
    icu::UnicodeString ConvertToIcuString(const FString& Source, bool bNullTerminate = true);

    // An empty source empties the destination and frees its storage. When the converter
    // cannot be opened the destination is left as it was.
    void ConvertFromIcuString(const icu::UnicodeString& Source, FString& Destination);
    FString ConvertFromIcuString(const icu::UnicodeString& Source);
}

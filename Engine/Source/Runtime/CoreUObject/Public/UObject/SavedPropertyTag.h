// The tag saved ahead of a property's value: what a struct's mismatched-tag conversion
// receives when the saved type differs from the current one.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"

struct FSavedPropertyTag
{
    // Saved property type, e.g. "ByteProperty" or "NameProperty".
    FName Type;
    // For byte properties: the name of the enumeration the byte held (None for a plain byte).
    FName EnumName;

    FSavedPropertyTag() = default;
    FSavedPropertyTag(FName InType, FName InEnumName = FName()) : Type(InType), EnumName(InEnumName) {}
};

// The tag stored in front of every value of a tagged property list: the property's name,
// kind and value size, so that a reader can match, skip or convert values.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "UObject/NameTypes.h"

class FArchive;
class UProperty;

// Package version from which array tags carry the element type name.
constexpr int32 VER_ARRAY_TAG_ELEMENT_TYPE = 282;

struct FPropertyHeader
{
    FName Type;
    // Value of a bool property (bool values travel in the tag).
    uint8 BoolVal = 0;
    // None marks the end of the list.
    FName Name;
    FName StructName;
    FName EnumName;
    FName ElementTypeName;
    // Number of value bytes after the tag.
    int32 Size = 0;
    int32 ArrayIndex = -1;
    // Archive position of Size while saving; -1 otherwise (not stored).
    int32 SizePosition = -1;

    FPropertyHeader() = default;
    // The tag that saves element InIndex of Property.
    FPropertyHeader(const UProperty* Property, int32 InIndex, const void* Element);

    // Lets Property serialize one element (bool values come from / go to the tag).
    void SerializeTaggedValue(FArchive& Ar, UProperty* Property, void* Element, int32 MaxReadSize,
                              const void* Defaults) const;
};

// Stops after the name when it is None or the archive refused it.
FArchive& operator<<(FArchive& Ar, FPropertyHeader& Tag);

// Property renames from the engine ini: structure name -> (old property name -> new name).
typedef TMap<FName, TMap<FName, FName>> FTaggedPropertyRenames;
// Fills the rename table once (later calls do nothing).
void LoadPropertyRenames();
const FTaggedPropertyRenames& GetTaggedPropertyRedirects();

// The JSON object: fields keyed by name ignoring letter case, kept in the order in which
// they were first added. A small object is searched field by field; from
// IndexedFieldCount fields on, look-ups go through a name index, so that large objects
// from outside input stay linear to build while small ones cost no index.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Dom/JsonItem.h"
#include "Templates/SharedPointer.h"

struct FJsonField
{
    FString Name;
    TSharedPtr<FJsonItem> Value;
};

class FJsonRecord
{
public:
    // Adds the field, or replaces the stored name text and value of the field whose name
    // matches ignoring case (keeping its place).
    void SetField(const FString& Name, const TSharedPtr<FJsonItem>& Value);
    void SetField(FString&& Name, TSharedPtr<FJsonItem>&& Value);
    // The stored value; null when the field is missing or holds null.
    TSharedPtr<FJsonItem> TryGetField(const FString& Name) const;
    // The stored value when it exists and has the wanted kind (any kind for None); else a
    // new null value.
    TSharedPtr<FJsonItem> GetField(const FString& Name, EJsonKind WantedKind = EJsonKind::None) const;

    double GetNumberField(const FString& Name) const;
    FString GetStringField(const FString& Name) const;
    // The elements of an array field, else the shared empty array.
    const TArray<TSharedPtr<FJsonItem>>& GetArrayField(const FString& Name) const;

    bool TryGetStringField(const FString& Name, FString& OutString) const;
    bool TryGetBoolField(const FString& Name, bool& OutBool) const;
    bool TryGetArrayField(const FString& Name, const TArray<TSharedPtr<FJsonItem>>*& OutArray) const;
    // The number rounded half away from zero; false outside the 32-bit range.
    bool TryGetInt32Field(const FString& Name, int32& OutNumber) const;
    // The number plus 0.5, truncated; false outside 0 .. 4294967295.
    bool TryGetUInt32Field(const FString& Name, uint32& OutNumber) const;
    // Appends each element read as a string (the output is not emptied). Stops with false
    // at the first element that is not string-like, keeping what was appended.
    bool TryGetStringArrayField(const FString& Name, TArray<FString>& OutStrings) const;

    // The fields in the order in which they were first added.
    const TArray<FJsonField>& GetFields() const { return Fields; }

private:
    friend class FJsonTreeBuilder;

    // Objects with fewer fields are searched without the index.
    static constexpr int32 IndexedFieldCount = 16;

    // Index in Fields of the field whose name matches ignoring case, or -1.
    int32 FindFieldIndex(const FString& Name) const;
    const TSharedPtr<FJsonItem>* FindValue(const FString& Name) const;
    // Appends a field known to be new, keeping the index when there is one.
    template <typename NameType, typename ValueType>
    void AddNewField(NameType&& Name, ValueType&& Value);

    TArray<FJsonField> Fields;
    // Field name (case ignored by the string hash and equality) to index in Fields; empty
    // until the record reaches IndexedFieldCount fields.
    TMap<FString, int32> FieldIndices;
};

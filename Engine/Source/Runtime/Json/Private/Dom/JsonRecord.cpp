/*
 * Keeps a record's fields in an ordered array and, once the field count reaches IndexedFieldCount,
 * also in a name-to-index map. FindFieldIndex picks the map or a linear scan by the count, and
 * AddNewField builds the map at the moment the count reaches that size. Every setter and getter
 * goes through FindFieldIndex. The getters return a null item, an empty array or false, rather
 * than failing, when a field is missing or of another kind.
 */
#include "Dom/JsonRecord.h"

int32 FJsonRecord::FindFieldIndex(const FString& Name) const
{
    // The map exists exactly when the count has reached IndexedFieldCount, as AddNewField keeps
    // it, so below that size a scan is used.
    if (Fields.Num() >= IndexedFieldCount)
    {
        const int32* Index = FieldIndices.Find(Name);
        return Index ? *Index : -1;
    }
    // Letter case maps one character to one, so names of other lengths never match.
    const int32 Length = Name.Len();
    for (int32 Index = 0; Index < Fields.Num(); ++Index)
    {
        const FString& FieldName = Fields[Index].Name;
        if (FieldName.Len() == Length && FieldName == Name)
        {
            return Index;
        }
    }
    return -1;
}

template <typename NameType, typename ValueType>
void FJsonRecord::AddNewField(NameType&& Name, ValueType&& Value)
{
    // Adding the field that brings the count to IndexedFieldCount first indexes every earlier
    // field, so the map is complete when FindFieldIndex starts using it.
    if (Fields.Num() + 1 == IndexedFieldCount)
    {
        for (int32 Index = 0; Index < Fields.Num(); ++Index)
        {
            FieldIndices.Add(Fields[Index].Name, Index);
        }
    }
    if (Fields.Num() + 1 >= IndexedFieldCount)
    {
        // The new field's index is its position before the append, which is Fields.Num().
        FieldIndices.Add(Name, Fields.Num());
    }
    Fields.Add(FJsonField{ std::forward<NameType>(Name), std::forward<ValueType>(Value) });
}

void FJsonRecord::SetField(const FString& Name, const TSharedPtr<FJsonItem>& Value)
{
    const int32 Index = FindFieldIndex(Name);
    if (Index >= 0)
    {
        // An existing field keeps its position; its name is replaced too, so the stored spelling
        // is the last one set.
        FJsonField& Field = Fields[Index];
        Field.Name = Name;
        Field.Value = Value;
        return;
    }
    AddNewField(Name, Value);
}

void FJsonRecord::SetField(FString&& Name, TSharedPtr<FJsonItem>&& Value)
{
    const int32 Index = FindFieldIndex(Name);
    if (Index >= 0)
    {
        FJsonField& Field = Fields[Index];
        Field.Name = std::move(Name);
        Field.Value = std::move(Value);
        return;
    }
    AddNewField(std::move(Name), std::move(Value));
}

const TSharedPtr<FJsonItem>* FJsonRecord::FindValue(const FString& Name) const
{
    const int32 Index = FindFieldIndex(Name);
    return Index >= 0 ? &Fields[Index].Value : nullptr;
}

TSharedPtr<FJsonItem> FJsonRecord::TryGetField(const FString& Name) const
{
    const TSharedPtr<FJsonItem>* Value = FindValue(Name);
    return Value ? *Value : TSharedPtr<FJsonItem>();
}

TSharedPtr<FJsonItem> FJsonRecord::GetField(const FString& Name, EJsonKind WantedKind) const
{
    const TSharedPtr<FJsonItem>* Value = FindValue(Name);
    // A missing, null or wrong-kind field gives a fresh null item, never an empty pointer, so
    // callers such as GetNumberField can dereference the result.
    if (Value && Value->IsValid() && (WantedKind == EJsonKind::None || (*Value)->GetKind() == WantedKind))
    {
        return *Value;
    }
    return TSharedPtr<FJsonItem>(new FJsonItemNull());
}

double FJsonRecord::GetNumberField(const FString& Name) const
{
    return GetField(Name)->AsNumber();
}

FString FJsonRecord::GetStringField(const FString& Name) const
{
    return GetField(Name)->AsString();
}

const TArray<TSharedPtr<FJsonItem>>& FJsonRecord::GetArrayField(const FString& Name) const
{
    const TSharedPtr<FJsonItem>* Value = FindValue(Name);
    // Only a real array field is returned; other kinds give the shared empty array.
    if (Value && Value->IsValid() && (*Value)->GetKind() == EJsonKind::Array)
    {
        return (*Value)->AsArray();
    }
    return FJsonItem::GetEmptyArray();
}

bool FJsonRecord::TryGetStringField(const FString& Name, FString& OutString) const
{
    const TSharedPtr<FJsonItem> Value = TryGetField(Name);
    return Value.IsValid() && Value->TryGetString(OutString);
}

bool FJsonRecord::TryGetBoolField(const FString& Name, bool& OutBool) const
{
    const TSharedPtr<FJsonItem> Value = TryGetField(Name);
    return Value.IsValid() && Value->TryGetBool(OutBool);
}

bool FJsonRecord::TryGetArrayField(const FString& Name, const TArray<TSharedPtr<FJsonItem>>*& OutArray) const
{
    // The array lives in the stored value, which this record keeps alive.
    const TSharedPtr<FJsonItem>* Value = FindValue(Name);
    return Value && Value->IsValid() && (*Value)->TryGetArray(OutArray);
}

bool FJsonRecord::TryGetInt32Field(const FString& Name, int32& OutNumber) const
{
    const TSharedPtr<FJsonItem> Value = TryGetField(Name);
    // TryGetNumber lets a numeric string or a boolean count too: "7" gives 7, and true gives 1.
    double Number = 0.0;
    if (!Value.IsValid() || !Value->TryGetNumber(Number))
    {
        return false;
    }
    // The comparisons are false for NaN, which is refused with the out-of-range numbers.
    if (!(Number >= -2147483648.0 && Number <= 2147483647.0))
    {
        return false;
    }
    // Rounds half away from zero: 2.5 becomes 3.0 and then 3, and -2.5 becomes -3.0 and then -3;
    // 2147483647.0 becomes 2147483647.5 and truncates back to 2147483647.
    const double Rounded = Number >= 0.0 ? Number + 0.5 : Number - 0.5;
    // Truncating the rounded value stays within the range.
    OutNumber = int32(Rounded);
    return true;
}

bool FJsonRecord::TryGetUInt32Field(const FString& Name, uint32& OutNumber) const
{
    const TSharedPtr<FJsonItem> Value = TryGetField(Name);
    double Number = 0.0;
    if (!Value.IsValid() || !Value->TryGetNumber(Number))
    {
        return false;
    }
    if (!(Number >= 0.0 && Number <= 4294967295.0))
    {
        return false;
    }
    // Only non-negative numbers get here, so adding 0.5 rounds half up: 4.5 gives 5, and
    // 4294967295.0 gives 4294967295.
    const double Rounded = Number + 0.5;
    OutNumber = uint32(Rounded);
    return true;
}

bool FJsonRecord::TryGetStringArrayField(const FString& Name, TArray<FString>& OutStrings) const
{
    const TArray<TSharedPtr<FJsonItem>>* Array = nullptr;
    if (!TryGetArrayField(Name, Array))
    {
        return false;
    }
    // Strings already appended stay in OutStrings when a later element is refused, and existing
    // contents are never cleared.
    for (const TSharedPtr<FJsonItem>& Element : *Array)
    {
        FString String;
        if (!Element.IsValid() || !Element->TryGetString(String))
        {
            return false;
        }
        OutStrings.Add(String);
    }
    return true;
}

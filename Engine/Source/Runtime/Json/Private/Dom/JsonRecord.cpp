#include "Dom/JsonRecord.h"

void FJsonRecord::SetField(const FString& Name, const TSharedPtr<FJsonItem>& Value)
{
    if (const int32* Index = FieldIndices.Find(Name))
    {
        FJsonField& Field = Fields[*Index];
        Field.Name = Name;
        Field.Value = Value;
        return;
    }
    FieldIndices.Add(Name, Fields.Num());
    Fields.Add(FJsonField{ Name, Value });
}

const TSharedPtr<FJsonItem>* FJsonRecord::FindValue(const FString& Name) const
{
    const int32* Index = FieldIndices.Find(Name);
    return Index ? &Fields[*Index].Value : nullptr;
}

TSharedPtr<FJsonItem> FJsonRecord::TryGetField(const FString& Name) const
{
    const TSharedPtr<FJsonItem>* Value = FindValue(Name);
    return Value ? *Value : TSharedPtr<FJsonItem>();
}

TSharedPtr<FJsonItem> FJsonRecord::GetField(const FString& Name, EJsonKind WantedKind) const
{
    const TSharedPtr<FJsonItem>* Value = FindValue(Name);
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

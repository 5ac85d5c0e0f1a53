/*
 * Gives each kind of JSON item its typed accessors. The As functions call the kind's TryGet
 * override and fall back to a default when it refuses: an empty array, a shared empty record, 0.0,
 * an empty string or false. Strings, numbers and booleans convert among each other; arrays and
 * objects hand out a pointer to the value they hold.
 */
#include "Dom/JsonItem.h"

#include "Dom/JsonRecord.h"
#include "Misc/CharStringOps.h"
#include "Misc/Parser.h"

const TArray<TSharedPtr<FJsonItem>>& FJsonItem::GetEmptyArray()
{
    // A function static, built on first use, so every fallback returns a reference to the same
    // long-lived value.
    static const TArray<TSharedPtr<FJsonItem>> EmptyArray;
    return EmptyArray;
}

const TSharedPtr<FJsonRecord>& FJsonItem::GetEmptyObject()
{
    static const TSharedPtr<FJsonRecord> EmptyObject(new FJsonRecord());
    return EmptyObject;
}

const TSharedPtr<FJsonRecord>& FJsonItem::AsObject() const
{
    const TSharedPtr<FJsonRecord>* Object = nullptr;
    if (TryGetObject(Object))
    {
        return *Object;
    }
    return GetEmptyObject();
}

double FJsonItem::AsNumber() const
{
    double Number = 0.0;
    return TryGetNumber(Number) ? Number : 0.0;
}

FString FJsonItem::AsString() const
{
    FString String;
    TryGetString(String);
    return String;
}

bool FJsonItem::AsBool() const
{
    bool bValue = false;
    return TryGetBool(bValue) && bValue;
}

const TArray<TSharedPtr<FJsonItem>>& FJsonItem::AsArray() const
{
    const TArray<TSharedPtr<FJsonItem>>* Array = nullptr;
    if (TryGetArray(Array))
    {
        return *Array;
    }
    return GetEmptyArray();
}

// Only numeric text converts, so "12" gives 12.0, while "abc" is refused and AsNumber returns 0.0.
bool FJsonItemString::TryGetNumber(double& OutNumber) const
{
    if (!Value.IsNumeric())
    {
        return false;
    }
    OutNumber = FCharStringOps::Atod(*Value);
    return true;
}

bool FJsonItemString::TryGetString(FString& OutString) const
{
    OutString = Value;
    return true;
}

bool FJsonItemString::TryGetBool(bool& OutBool) const
{
    // Always succeeds: any text is turned into a bool by FParser::ToBool.
    OutBool = FParser::ToBool(*Value);
    return true;
}

bool FJsonItemNumber::TryGetNumber(double& OutNumber) const
{
    OutNumber = Value;
    return true;
}

bool FJsonItemNumber::TryGetString(FString& OutString) const
{
    OutString = FString::FromFloat(Value);
    return true;
}

bool FJsonItemNumber::TryGetBool(bool& OutBool) const
{
    // Any non-zero number, NaN included, reads as true.
    OutBool = Value != 0.0;
    return true;
}

bool FJsonItemBoolean::TryGetNumber(double& OutNumber) const
{
    OutNumber = bValue ? 1.0 : 0.0;
    return true;
}

bool FJsonItemBoolean::TryGetString(FString& OutString) const
{
    OutString = bValue ? TEXT("true") : TEXT("false");
    return true;
}

bool FJsonItemBoolean::TryGetBool(bool& OutBool) const
{
    OutBool = bValue;
    return true;
}

bool FJsonItemArray::TryGetArray(const TArray<TSharedPtr<FJsonItem>>*& OutArray) const
{
    OutArray = &Value;
    return true;
}

bool FJsonItemObject::TryGetObject(const TSharedPtr<FJsonRecord>*& OutObject) const
{
    OutObject = &Value;
    return true;
}

// JSON values. Every value is held through a shared pointer; the accessors are lenient:
// the try forms report whether the value reads as the wanted kind, the as forms fall back
// to 0, false, an empty string, the shared empty array or the shared empty object.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FJsonRecord;

enum class EJsonKind : uint8
{
    None = 0,
    Null = 1,
    String = 2,
    Number = 3,
    Boolean = 4,
    Array = 5,
    Object = 6,
};

class FJsonItem
{
public:
    // The record this value holds, or the shared empty record.
    virtual const TSharedPtr<FJsonRecord>& AsObject() const;
    // Each try form leaves its output untouched when it fails.
    virtual bool TryGetNumber(double& OutNumber) const { return false; }
    virtual bool TryGetString(FString& OutString) const { return false; }
    virtual bool TryGetBool(bool& OutBool) const { return false; }
    virtual bool TryGetArray(const TArray<TSharedPtr<FJsonItem>>*& OutArray) const { return false; }
    virtual bool TryGetObject(const TSharedPtr<FJsonRecord>*& OutObject) const { return false; }
    virtual ~FJsonItem() = default;
    virtual FString GetKindName() const = 0;

    double AsNumber() const;
    FString AsString() const;
    bool AsBool() const;
    // The elements of this array, or the shared empty array.
    const TArray<TSharedPtr<FJsonItem>>& AsArray() const;

    EJsonKind GetKind() const { return Kind; }

    // The process-wide empty array and empty record; never changed.
    static const TArray<TSharedPtr<FJsonItem>>& GetEmptyArray();
    static const TSharedPtr<FJsonRecord>& GetEmptyObject();

protected:
    explicit FJsonItem(EJsonKind InKind) : Kind(InKind) {}

    EJsonKind Kind = EJsonKind::None;
};

class FJsonItemString : public FJsonItem
{
public:
    explicit FJsonItemString(const FString& InValue) : FJsonItem(EJsonKind::String), Value(InValue) {}
    explicit FJsonItemString(FString&& InValue) : FJsonItem(EJsonKind::String), Value(std::move(InValue)) {}

    // Only plain decimal text (sign or point, digits, at most one point) reads as a number.
    bool TryGetNumber(double& OutNumber) const override;
    bool TryGetString(FString& OutString) const override;
    // Every string reads as a boolean ("true", "yes", "on" ... are true).
    bool TryGetBool(bool& OutBool) const override;
    FString GetKindName() const override { return TEXT("String"); }

private:
    FString Value;
};

class FJsonItemNumber : public FJsonItem
{
public:
    explicit FJsonItemNumber(double InValue) : FJsonItem(EJsonKind::Number), Value(InValue) {}

    bool TryGetNumber(double& OutNumber) const override;
    // "%f" without trailing zeros, keeping one digit after the point: 3 reads as "3.0".
    bool TryGetString(FString& OutString) const override;
    // True unless the number is 0.
    bool TryGetBool(bool& OutBool) const override;
    FString GetKindName() const override { return TEXT("Number"); }

private:
    double Value;
};

class FJsonItemBoolean : public FJsonItem
{
public:
    explicit FJsonItemBoolean(bool bInValue) : FJsonItem(EJsonKind::Boolean), bValue(bInValue) {}

    bool TryGetNumber(double& OutNumber) const override;
    bool TryGetString(FString& OutString) const override;
    bool TryGetBool(bool& OutBool) const override;
    FString GetKindName() const override { return TEXT("Boolean"); }

private:
    bool bValue;
};

class FJsonItemArray : public FJsonItem
{
public:
    explicit FJsonItemArray(const TArray<TSharedPtr<FJsonItem>>& InValue) : FJsonItem(EJsonKind::Array), Value(InValue) {}
    explicit FJsonItemArray(TArray<TSharedPtr<FJsonItem>>&& InValue) : FJsonItem(EJsonKind::Array), Value(std::move(InValue)) {}

    bool TryGetArray(const TArray<TSharedPtr<FJsonItem>>*& OutArray) const override;
    FString GetKindName() const override { return TEXT("Array"); }

private:
    TArray<TSharedPtr<FJsonItem>> Value;
};

class FJsonItemObject : public FJsonItem
{
public:
    explicit FJsonItemObject(const TSharedPtr<FJsonRecord>& InValue) : FJsonItem(EJsonKind::Object), Value(InValue) {}
    explicit FJsonItemObject(TSharedPtr<FJsonRecord>&& InValue) : FJsonItem(EJsonKind::Object), Value(std::move(InValue)) {}

    bool TryGetObject(const TSharedPtr<FJsonRecord>*& OutObject) const override;
    FString GetKindName() const override { return TEXT("Object"); }

private:
    TSharedPtr<FJsonRecord> Value;
};

class FJsonItemNull : public FJsonItem
{
public:
    FJsonItemNull() : FJsonItem(EJsonKind::Null) {}

    FString GetKindName() const override { return TEXT("Null"); }
};

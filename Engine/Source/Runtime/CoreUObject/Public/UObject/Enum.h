// UEnum: the reflected description of an enumeration, an ordered list of value names whose
// positions are the values. Every enumeration ends with a generated maximum entry
// ("<prefix>_MAX"). A namespaced enumeration stores its names qualified ("EAxis::X"); a
// regular one stores them bare ("CIM_Linear").
//
// All value names of all enumerations are also kept in one global map from value name to
// the enumeration that registered it first, so that a bare value name can be resolved
// without knowing its enumeration.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "UObject/Class.h"
#include "UObject/NameTypes.h"

class FArchive;

class UEnum : public UField
{
public:
    VT_DECLARE_CLASS(UEnum, UField, CLASS_Intrinsic, CASTCLASS_UEnum, "/Script/CoreUObject", "Engine")

    // Native type text; empty for the compiled-in enumerations.
    FString CppType;
    // Position = value.
    TArray<FName> Names;
    // 0 for a regular enumeration; any other value marks a namespaced one.
    int32 CppForm = 0;

    explicit UEnum(const FObjectInitializer& ObjectInitializer);
    virtual ~UEnum() override;

    virtual void Serialize(FArchive& Ar) override;

    // ---- virtual operations added to UField's, in their fixed order ----

    // Maps a stored index to the current one (unchanged here).
    virtual int32 ResolveIndex(FArchive& Ar, int32 Index) const;
    // "Enum::Value" for a namespaced enumeration and a name without "::"; otherwise the name.
    virtual FString QualifyValueName(const FString& ValueName) const;
    // The text of GetEnumName(Index).
    virtual FText GetValueText(int32 Index) const;

    bool IsNamespaced() const { return CppForm != 0; }

    // Replaces the names (removing the old ones from the master map), then generates the
    // maximum entry and enters the names into the master map. False when the maximum entry
    // could not be generated.
    bool SetEnums(const TArray<FName>& InNames, bool bIsNamespaced);

    // Number of entries, the maximum entry included.
    int32 NumEnums() const { return Names.Num(); }
    // The value of the maximum entry (entry count - 1); 0 without entries.
    int32 GetMaxEnumValue() const { return Names.Num() > 0 ? Names.Num() - 1 : 0; }

    // The value name at Index without its "Enum::" part; "None" outside the list, or for a
    // namespaced entry without "::".
    FString GetEnumName(int32 Index) const;
    // The stored name at Index; None outside the list.
    FName NameAtIndex(int32 Index) const;
    // Position of Name (also tried qualified and through the redirects); -1 when absent.
    int32 IndexOfName(FName Name) const;
    // The common prefix of the value names ("CIM"), or the enumeration's own name.
    FString CommonNamePrefix() const;

    // The enumeration that registered Name first (stored into OutEnum, null when none) and
    // the position of Name in it; -1 when unknown.
    static int32 LookupValueName(FName Name, UEnum** OutEnum = nullptr);
    // Reads one identifier token at Cursor and resolves it through LookupValueName; on
    // success advances Cursor past it and returns the value, else -1 with Cursor unchanged.
    static int32 ParseValueToken(const TCHAR*& Cursor);
    // Position in Enum's names that the configured redirects give ValueName; -1 when none.
    static int32 LookupRedirectedValue(const UEnum* Enum, FName ValueName);

    // Forgets the redirect tables so that the next lookup reads the configuration again.
    static void ResetRedirectTablesForTesting();

private:
    // Appends the maximum entry when missing and enters the names into the master map.
    bool GenerateMaxEnum();
    void AddNamesToMasterMap();
    void RemoveNamesFromMasterMap();
};

// Value name -> the enumeration that registered it first.
extern TMap<FName, UEnum*> GEnumNameMap;

// Creates a compiled-in enumeration named EnumName under Outer (Public | Transient | Native)
// and gives it its complete list of names, the maximum entry included.
UEnum* ConstructCompiledInEnum(UObject* Outer, const TCHAR* EnumName, const TArray<FName>& Names, bool bIsNamespaced);

// The core enumerations of the object system, declared by UObject (made on first call).
UEnum* StaticEnum_EAxis();
UEnum* StaticEnum_EInterpCurveMode();
UEnum* StaticEnum_ELogTimes();
UEnum* StaticEnum_EMouseCursor();
UEnum* StaticEnum_EPixelFormat();
UEnum* StaticEnum_ERangeBoundTypes();
UEnum* StaticEnum_ESearchCase();
UEnum* StaticEnum_ESearchDir();

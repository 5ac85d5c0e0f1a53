// Flag helpers, names and paths, and class-relationship tests of every object.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/UObjectBase.h"

class UPackage;

class UObjectBaseUtility : public UObjectBase
{
protected:
    UObjectBaseUtility() {}
    explicit UObjectBaseUtility(EObjectFlags InObjectFlags) : UObjectBase(InObjectFlags) {}

public:
    UObjectBaseUtility(UClass* InClass, EObjectFlags InObjectFlags, UObject* InOuter, FName InName)
        : UObjectBase(InClass, InObjectFlags, InOuter, InName)
    {
    }

    // Flags.
    FORCEINLINE void SetFlags(EObjectFlags NewFlags) { ObjectFlags |= uint32(NewFlags); }
    // Clearing any flag also zeroes the undefined bits 24 to 31.
    FORCEINLINE void ClearFlags(EObjectFlags Flags) { ObjectFlags &= ~uint32(Flags) & uint32(RF_AllFlags); }
    FORCEINLINE bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & uint32(Flags)) != 0; }
    FORCEINLINE bool HasAllFlags(EObjectFlags Flags) const { return (ObjectFlags & uint32(Flags)) == uint32(Flags); }
    FORCEINLINE EObjectFlags GetMaskedFlags(EObjectFlags Mask = RF_AllFlags) const { return EObjectFlags(ObjectFlags & uint32(Mask)); }

    FORCEINLINE void AddToRoot() { SetFlags(RF_RootSet); }
    FORCEINLINE void RemoveFromRoot() { ClearFlags(RF_RootSet); }
    FORCEINLINE bool IsRooted() const { return HasAnyFlags(RF_RootSet); }
    FORCEINLINE void MarkPendingKill() { SetFlags(RF_PendingKill); }
    FORCEINLINE bool IsPendingKill() const { return HasAnyFlags(RF_PendingKill); }
    FORCEINLINE bool IsUnreachable() const { return HasAnyFlags(RF_Unreachable); }

    // Names and paths.
    // The name's text with its "_N" suffix.
    FString GetName() const;
    void GetName(FString& ResultString) const;
    // Path from the outermost object down, relative to StopOuter ("None" when this is StopOuter).
    FString GetPathName(const UObject* StopOuter = nullptr) const;
    // Appends the path name to ResultString.
    void GetPathName(const UObject* StopOuter, FString& ResultString) const;
    // The class name, a blank, then the path name.
    FString GetFullName(const UObject* StopOuter = nullptr) const;

    // The last object of the outer chain.
    UPackage* GetOutermost() const;

    // True when SomeOuter occurs in the outer chain, starting at the outer; null gives true.
    bool IsInOuter(const UObject* SomeOuter) const;
    FORCEINLINE bool IsIn(const UObject* SomeOuter) const { return IsInOuter(SomeOuter); }

    // True when the object or one of its outers has any of TemplateTypes.
    bool IsTemplate(EObjectFlags TemplateTypes = RF_TemplateFlags) const;

    // True when the class is SomeBase or derives from it; a null SomeBase is fatal.
    bool IsA(const UClass* SomeBase) const;
    template <typename OtherClassType>
    FORCEINLINE bool IsA() const
    {
        return IsA(OtherClassType::StaticClass());
    }

    // The first outer, walking up from the outer, that is a SomeBaseClass.
    UObject* FindOuterOfClass(const UClass* SomeBaseClass) const;
    template <typename OtherClassType>
    FORCEINLINE OtherClassType* FindOuterOfClass() const
    {
        return static_cast<OtherClassType*>(FindOuterOfClass(OtherClassType::StaticClass()));
    }

    // The address of the interface's part of this object, or null.
    void* GetInterfaceAddress(UClass* InterfaceClass);
};

// "None" for a null object, else the object's name, path name or full name.
FString GetNameSafe(const UObjectBaseUtility* Object);
FString GetPathNameSafe(const UObjectBaseUtility* Object);
FString GetFullNameSafe(const UObjectBaseUtility* Object);

// Drops the class wrapper from a quoted path (Class'Path' gives Path). A single quote is
// fatal with bAssertOnBadPath, else Path stays as it is.
void StripObjectClassFromPath(FString& Path, bool bAssertOnBadPath = false);

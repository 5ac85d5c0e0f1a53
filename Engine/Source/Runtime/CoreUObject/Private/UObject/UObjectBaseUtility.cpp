/*
 * Answers naming, outer-chain and class questions about an object by walking its Outer links and
 * its class chain. Path names are built recursively from the outermost object inward, and the full
 * name puts the class name in front of that path. The free functions return "None" for a null
 * object, and StripObjectClassFromPath removes a quoted class prefix from a path string.
 */
#include "UObject/UObjectBaseUtility.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "Misc/FatalError.h"

namespace
{
FORCEINLINE bool IsPackageObject(const UObjectBase* Object)
{
    return Object->GetClass() != nullptr && Object->GetClass()->HasAnyCastFlag(CASTCLASS_UPackage);
}
}

FString UObjectBaseUtility::GetName() const
{
    return GetFName().ToString();
}

void UObjectBaseUtility::GetName(FString& ResultString) const
{
    GetFName().AppendText(ResultString);
}

FString UObjectBaseUtility::GetPathName(const UObject* StopOuter) const
{
    FString Result;
    GetPathName(StopOuter, Result);
    return Result;
}

// Example: Actor1, whose outer PersistentLevel sits in package /Game/Map, gives
// /Game/Map.PersistentLevel:Actor1. The ':' appears because PersistentLevel is not a package but
// its own outer is. An object equal to StopOuter prints None, and an outer equal to StopOuter is
// left out of the path.
void UObjectBaseUtility::GetPathName(const UObject* StopOuter, FString& ResultString) const
{
    if (this == static_cast<const UObjectBase*>(StopOuter))
    {
        ResultString += TEXT("None");
        return;
    }
    const UObject* ObjOuter = GetOuter();
    if (ObjOuter != nullptr && ObjOuter != StopOuter)
    {
        ObjOuter->GetPathName(StopOuter, ResultString);
        // ':' after a non-package outer that sits directly in a package.
        const UObject* OuterOuter = ObjOuter->GetOuter();
        if (!IsPackageObject(ObjOuter) && OuterOuter != nullptr && IsPackageObject(OuterOuter))
        {
            ResultString += TEXT(":");
        }
        else
        {
            ResultString += TEXT(".");
        }
    }
    GetFName().AppendText(ResultString);
}

FString UObjectBaseUtility::GetFullName(const UObject* StopOuter) const
{
    FString Result;
    Result.Reserve(128);
    const UClass* ObjectClass = GetClass();
    if (ObjectClass != nullptr)
    {
        ObjectClass->GetFName().AppendText(Result);
    }
    else
    {
        Result += TEXT("None");
    }
    Result += TEXT(" ");
    GetPathName(StopOuter, Result);
    return Result;
}

// Follows Outer until it is null; an object with no outer returns itself.
UPackage* UObjectBaseUtility::GetOutermost() const
{
    const UObjectBase* Top = this;
    while (Top->GetOuter() != nullptr)
    {
        Top = Top->GetOuter();
    }
    return static_cast<UPackage*>(const_cast<UObject*>(static_cast<const UObject*>(Top)));
}

bool UObjectBaseUtility::IsInOuter(const UObject* SomeOuter) const
{
    // A null outer counts as a match, and the object itself is not part of the chain searched.
    if (SomeOuter == nullptr)
    {
        return true;
    }
    for (const UObject* It = GetOuter(); It != nullptr; It = It->GetOuter())
    {
        if (It == SomeOuter)
        {
            return true;
        }
    }
    return false;
}

bool UObjectBaseUtility::IsTemplate(EObjectFlags TemplateTypes) const
{
    // Unlike IsInOuter, this checks the object itself before its outers.
    for (const UObjectBaseUtility* It = this; It != nullptr; It = It->GetOuter())
    {
        if (It->HasAnyFlags(TemplateTypes))
        {
            return true;
        }
    }
    return false;
}

bool UObjectBaseUtility::IsA(const UClass* SomeBase) const
{
    if (SomeBase == nullptr)
    {
        VT_FATAL_ERROR(TEXT("IsA(NULL) cannot yield meaningful results"));
    }
    const UClass* ObjectClass = GetClass();
    return ObjectClass != nullptr && ObjectClass->IsChildOf(SomeBase);
}

UObject* UObjectBaseUtility::FindOuterOfClass(const UClass* SomeBaseClass) const
{
    // The search starts at the outer, so the object's own class is ignored; IsA turns a null class
    // into a fatal error.
    for (UObject* It = GetOuter(); It != nullptr; It = It->GetOuter())
    {
        if (It->IsA(SomeBaseClass))
        {
            return It;
        }
    }
    return nullptr;
}

void* UObjectBaseUtility::GetInterfaceAddress(UClass* InterfaceClass)
{
    if (InterfaceClass == nullptr || !InterfaceClass->HasAnyClassFlags(CLASS_Interface))
    {
        return nullptr;
    }
    // The base interface type itself ("Interface" in "/Script/CoreUObject").
    const UObject* InterfaceOuter = InterfaceClass->GetOuter();
    if (InterfaceClass->GetFName() == TEXT("Interface") && InterfaceOuter != nullptr && InterfaceOuter->GetFName() == TEXT("/Script/CoreUObject"))
    {
        return nullptr;
    }
    // A native interface sits inside the object at a fixed offset recorded for each class. The
    // class chain is therefore searched up through the superclasses, and the first matching entry
    // that is not implemented by script gives this plus that offset.
    if (InterfaceClass->HasAnyClassFlags(CLASS_Native))
    {
        for (UClass* CurrentClass = GetClass(); CurrentClass != nullptr; CurrentClass = CurrentClass->GetSuperClass())
        {
            for (const FImplementedInterface& Entry : CurrentClass->Interfaces)
            {
                if (!Entry.bImplementedByScript && Entry.Class != nullptr && Entry.Class->IsChildOf(InterfaceClass))
                {
                    return reinterpret_cast<uint8*>(this) + Entry.PointerOffset;
                }
            }
        }
        return nullptr;
    }
    // A non-native interface has no offset to apply, so the object itself is returned when its
    // class implements the interface.
    return GetClass() != nullptr && GetClass()->ImplementsInterface(InterfaceClass) ? this : nullptr;
}

FString GetNameSafe(const UObjectBaseUtility* Object)
{
    return Object ? Object->GetName() : FString(TEXT("None"));
}

FString GetPathNameSafe(const UObjectBaseUtility* Object)
{
    return Object ? Object->GetPathName() : FString(TEXT("None"));
}

FString GetFullNameSafe(const UObjectBaseUtility* Object)
{
    return Object ? Object->GetFullName() : FString(TEXT("None"));
}

// Keeps the text between the first and last single quote, so Class'/Game/A.A' becomes /Game/A.A. A
// path without quotes is left as it is; a lone quote leaves it unchanged, or raises a fatal error
// when bAssertOnBadPath is set.
void StripObjectClassFromPath(FString& Path, bool bAssertOnBadPath)
{
    const int32 FirstQuote = Path.Find(TEXT("'"), ESearchCase::CaseSensitive, ESearchDir::FromStart);
    if (FirstQuote == INDEX_NONE)
    {
        return;
    }
    const int32 LastQuote = Path.Find(TEXT("'"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    if (LastQuote > FirstQuote)
    {
        Path = Path.Mid(FirstQuote + 1, LastQuote - FirstQuote - 1);
    }
    else if (bAssertOnBadPath)
    {
        VT_FATAL_ERROR(TEXT("Bad path name: %s, missing ' or an incorrect format"), *Path);
    }
}

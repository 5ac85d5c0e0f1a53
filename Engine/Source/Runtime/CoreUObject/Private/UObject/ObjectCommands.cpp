// Console commands over reflected properties. Every argument comes from typed console text,
// so a class, property or object that is not found ends the command silently (LISTPROPS
// says "- No matches"); nothing here is fatal on bad input.
#include "UObject/ObjectCommands.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/OutputDevices.h"
#include "Misc/AutoRegisteredExec.h"
#include "Misc/CharStringOps.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Object.h"
#include "UObject/ObjectAssetQueries.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyIteration.h"
#include "UObject/PropertyObject.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"

// While true, SetPropertyOnAllInstances changes only objects whose outermost package has
// PackageFlag_PlayInEditor.
bool GPlayInEditorFlag = false;

namespace
{
// Console tokens and the NAME= filter are cut to this many characters (terminator included).
constexpr int32 CommandTokenSize = 256;
// Values read by ParseObjectValue (terminator included).
constexpr int32 ObjectValueSize = 1024;

// Returns false when no token remains, leaving Out unchanged. Longer tokens are cut to 255
// characters.
bool ReadCommandToken(const TCHAR** Stream, FString& Out)
{
    TCHAR Buffer[CommandTokenSize];
    if (!FParser::Token(Stream, Buffer, CommandTokenSize, true))
    {
        return false;
    }
    Out = Buffer;
    return true;
}

UClass* FindClassByToken(const FString& Token)
{
    // The search covers any package and is not exact-class. It returns null when nothing by that
    // name exists or the match is not a UClass.
    return Cast<UClass>(StaticFindObject(UClass::StaticClass(), reinterpret_cast<UObject*>(ANY_PACKAGE), *Token, false));
}

// One piece of a LISTPROPS pattern: the literal text before a wildcard, and whether that
// wildcard was '*' (false for '?' and for trailing text).
struct FWildcardPiece
{
    FString Text;
    bool bStar = false;
};

// Splits Pattern at each '*' and '?'; bOutEndsWithText is true when text follows the last
// wildcard (or there is none).
void SplitPattern(const FString& Pattern, TArray<FWildcardPiece>& OutPieces, bool& bOutEndsWithText)
{
    // Example: "Ab*C?d" gives ("Ab", star), ("C", not star) and ("d", trailing text), with
    // bOutEndsWithText true. "*" gives one empty star piece and false. An empty pattern adds no
    // piece.
    bOutEndsWithText = false;
    FString Rest = Pattern;
    for (;;)
    {
        const int32 Star = Rest.Find(TEXT("*"));
        const int32 Question = Rest.Find(TEXT("?"));
        if (Star == INDEX_NONE && Question == INDEX_NONE)
        {
            if (!Rest.IsEmpty())
            {
                FWildcardPiece Piece;
                Piece.Text = Rest;
                OutPieces.Add(Piece);
                bOutEndsWithText = true;
            }
            return;
        }
        // Whichever wildcard comes first ends the current piece. When only one kind is present,
        // that kind is used.
        const bool bStar = Question == INDEX_NONE || (Star != INDEX_NONE && Star < Question);
        const int32 Position = bStar ? Star : Question;
        FWildcardPiece Piece;
        Piece.Text = Rest.Left(Position);
        Piece.bStar = bStar;
        OutPieces.Add(Piece);
        Rest = Rest.Mid(Position + 1);
    }
}

// Each piece matches at its first occurrence in what is left of the name; a piece after a
// '?' must start exactly one character on.
bool MatchesPattern(const FString& Name, const TArray<FWildcardPiece>& Pieces, bool bEndsWithText)
{
    // Trace with the "Ab*C?d" pieces and the name "AbXXCzd". "Ab" is found at 0, leaving "XXCzd".
    // "C" follows a star, so it may be found anywhere, here at 2, leaving "zd". "d" follows a '?',
    // so it must be found at 1, leaving "". That passes the ends-with-text check, so the name
    // matches. Matching ignores case.
    FString Rest = Name;
    for (int32 Index = 0; Index < Pieces.Num(); ++Index)
    {
        const FWildcardPiece& Piece = Pieces[Index];
        // Empty pieces, produced by a leading or doubled wildcard, are skipped. This means they
        // neither anchor nor consume text.
        if (Piece.Text.IsEmpty())
        {
            continue;
        }
        const int32 Found = Rest.Find(Piece.Text, ESearchCase::IgnoreCase);
        if (Found == INDEX_NONE)
        {
            return false;
        }
        // The first piece is anchored at the start of the name, so "Ab*" does not match "XAb".
        if (Index == 0 && Found != 0)
        {
            return false;
        }
        if (Index > 0 && !Pieces[Index - 1].bStar && Found != 1)
        {
            return false;
        }
        Rest = Rest.Mid(Found + Piece.Text.Len());
    }
    if (bEndsWithText)
    {
        return Rest.IsEmpty();
    }
    // A pattern ending in '*' accepts any remainder. One ending in '?' needs exactly one character
    // left; for example, "Ab?" matches "Abc" but not "Abcd". With no pieces at all, only a
    // one-character remainder matches.
    return (Pieces.Num() > 0 && Pieces.Last().bStar) || Rest.Len() == 1;
}

// The type shown after a LISTPROPS match.
FString PropertyTypeText(const UProperty* Property)
{
    // The struct, class and asset-class cases are tested before the generic object-reference case.
    // A class property therefore shows as class<Meta> rather than as its PropertyClass.
    if (const UStructProperty* StructProperty = Cast<UStructProperty>(Property))
    {
        return GetNameSafe(StructProperty->Struct);
    }
    if (const UClassProperty* ClassProperty = Cast<UClassProperty>(Property))
    {
        return FString::Printf(TEXT("class<%s>"), *GetNameSafe(ClassProperty->MetaClass));
    }
    if (const UAssetClassProperty* AssetClassProperty = Cast<UAssetClassProperty>(Property))
    {
        return FString::Printf(TEXT("AssetSubclassOf<%s>"), *GetNameSafe(AssetClassProperty->MetaClass));
    }
    if (const UObjectPropertyBase* ObjectProperty = Cast<UObjectPropertyBase>(Property))
    {
        return GetNameSafe(ObjectProperty->PropertyClass);
    }
    return Property->GetClass()->GetName();
}

// Every property of Class, super classes and deprecated ones included, own ones first.
TArray<UProperty*> AllPropertiesOf(UClass* Class)
{
    TArray<UProperty*> Result;
    FPropertyIterator It(Class, true, true, false);
    // Advance runs before the first read and after each step to Next. CurrentField is therefore
    // either a property, which makes the static_cast hold, or null at the end.
    for (It.Advance(); It.CurrentField != nullptr; It.CurrentField = It.CurrentField->Next, It.Advance())
    {
        Result.Add(static_cast<UProperty*>(It.CurrentField));
    }
    return Result;
}

void RunGet(const TCHAR* Str, FOutputDevice& Ar)
{
    FString ClassName;
    FString PropertyName;
    if (!ReadCommandToken(&Str, ClassName))
    {
        return;
    }
    UClass* Class = FindClassByToken(ClassName);
    if (Class == nullptr || !ReadCommandToken(&Str, PropertyName))
    {
        return;
    }
    UProperty* Property = FindField(Class, *PropertyName);
    if (Property == nullptr)
    {
        return;
    }
    FString Text;
    // Prints an empty line when the class has no default object or a zero InstanceSize. Otherwise
    // it prints element 0 of the property on the class default object, transient values included.
    UObject* Default = Class->GetDefaultObject(false);
    if (Default != nullptr && Class->InstanceSize != 0)
    {
        const void* Value = Property->ContainerPtrToValuePtr<void>(Default);
        Property->ExportElementText(Text, Value, Value, Class, PORT_WithTransient);
    }
    Ar.Logf(TEXT("%s"), *Text);
}

void RunListProps(const TCHAR* Str, FOutputDevice& Ar)
{
    FString ClassName;
    FString Pattern;
    // A missing class token, an unknown class or a missing pattern all print "- No matches".
    // Nothing else is printed in those cases.
    UClass* Class = ReadCommandToken(&Str, ClassName) ? FindClassByToken(ClassName) : nullptr;
    if (Class == nullptr || !ReadCommandToken(&Str, Pattern))
    {
        Ar.Logf(TEXT("- No matches"));
        return;
    }

    TArray<FWildcardPiece> Pieces;
    bool bEndsWithText = false;
    SplitPattern(Pattern, Pieces, bEndsWithText);

    // Every property's layout and flags are printed first, whatever the pattern. Only the numbered
    // list that follows is filtered by the pattern.
    const TArray<UProperty*> Properties = AllPropertiesOf(Class);
    for (UProperty* Property : Properties)
    {
        const FString Layout = FString::Printf(TEXT("%s at offset %d; %dx %d bytes of type %s"), *Property->GetName(),
                                               Property->Offset, Property->ArrayDim, Property->ElementSize,
                                               *Property->GetClass()->GetName());
        Ar.Logf(TEXT("    Prop %s"), *Layout);
        for (const TCHAR* FlagName : ListPropertyFlagNames(Property->PropertyFlags))
        {
            Ar.Logf(TEXT("      Flag %s"), FlagName);
        }
    }

    int32 Matches = 0;
    for (UProperty* Property : Properties)
    {
        if (MatchesPattern(Property->GetName(), Pieces, bEndsWithText))
        {
            // Matches are numbered from 0 in property order, own properties before inherited ones.
            Ar.Logf(TEXT("%i) %s (%s)"), Matches, *Property->GetName(), *PropertyTypeText(Property));
            ++Matches;
        }
    }
    if (Matches == 0)
    {
        Ar.Logf(TEXT("- No matches"));
    }
}

void RunGetAll(const TCHAR* Str, FOutputDevice& Ar)
{
    // Line keeps the whole argument text because OUTER= and NAME= are looked up anywhere in it.
    // Str only advances over the class and property tokens.
    const TCHAR* const Line = Str;
    FString ClassName;
    if (!ReadCommandToken(&Str, ClassName))
    {
        return;
    }
    UClass* Class = FindClassByToken(ClassName);
    if (Class == nullptr)
    {
        return;
    }
    FString PropertyName;
    // The property is optional. Without one, or when the name is not found, each matching object
    // is listed by full name only.
    UProperty* Property = ReadCommandToken(&Str, PropertyName) ? FindField(Class, *PropertyName) : nullptr;

    UObject* LimitOuter = nullptr;
    if (FCharStringOps::FindWordStart(Line, TEXT("OUTER=")) != nullptr)
    {
        // When OUTER= is written but names no object, or names None, the command ends with no
        // output. It does not list every object.
        if (!ParseObjectValue(Line, TEXT("OUTER="), LimitOuter, reinterpret_cast<UObject*>(ANY_PACKAGE)) ||
            LimitOuter == nullptr)
        {
            return;
        }
    }
    FName NameFilter;
    TCHAR NameBuffer[CommandTokenSize];
    // The NAME= filter compares whole FNames, not patterns, and is cut to 255 characters.
    if (FParser::Value(Line, TEXT("NAME="), NameBuffer, CommandTokenSize))
    {
        NameFilter = FName(NameBuffer);
    }

    // The three switches are read from Str after the property token, checked in this order.
    const bool bShowDefaults = FParser::Command(&Str, TEXT("SHOWDEFAULTS"));
    const bool bShowPendingKills = FParser::Command(&Str, TEXT("SHOWPENDINGKILLS"));
    const bool bDetailed = FParser::Command(&Str, TEXT("DETAILED"));

    int32 Count = 0;
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        UObject* Object = *It;
        // Count is raised only for objects that pass every filter, so the printed indices run from
        // 0 without gaps.
        if ((LimitOuter != nullptr && !Object->IsInOuter(LimitOuter)) ||
            (!bShowDefaults && Object->HasAnyFlags(RF_ClassDefaultObject)) ||
            (!NameFilter.IsNone() && Object->GetFName() != NameFilter) ||
            (!bShowPendingKills && Object->IsPendingKill()) || !Object->IsA(Class))
        {
            continue;
        }
        const FString FullName = Object->GetFullName();
        if (Property == nullptr)
        {
            if (bDetailed)
            {
                Ar.Logf(TEXT("%i) %s %s"), Count, *FullName, *DetailedInfoOf(Object));
            }
            else
            {
                Ar.Logf(TEXT("%i) %s"), Count, *FullName);
            }
        }
        else if (UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property); ArrayProperty != nullptr ||
                                                                                  Property->ArrayDim > 1)
        {
            Ar.Logf(TEXT("%i) %s.%s ="), Count, *FullName, *Property->GetName());
            auto WriteElement = [&](int32 Index, const UProperty* ElementProperty, const void* Element)
            {
                FString Text;
                ElementProperty->ExportTextItem(Text, Element, nullptr, Object, PORT_WithTransient);
                if (bDetailed)
                {
                    Ar.Logf(TEXT("\t%i: %s %s"), Index, *Text, *DetailedInfoOf(Object));
                }
                else
                {
                    Ar.Logf(TEXT("\t%i: %s"), Index, *Text);
                }
            };
            if (ArrayProperty != nullptr)
            {
                FScriptArrayHelper Helper(ArrayProperty, ArrayProperty->ContainerPtrToValuePtr<void>(Object));
                for (int32 Index = 0; ArrayProperty->Inner != nullptr && Index < Helper.Num(); ++Index)
                {
                    WriteElement(Index, ArrayProperty->Inner, Helper.GetRawPtr(Index));
                }
            }
            else
            {
                for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
                {
                    WriteElement(Index, Property, Property->ContainerPtrToValuePtr<void>(Object, Index));
                }
            }
        }
        else
        {
            FString Text;
            // This branch is reached only when ArrayDim is 1, so the loop appends one element's
            // text.
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
            {
                const void* Value = Property->ContainerPtrToValuePtr<void>(Object, Index);
                Property->ExportElementText(Text, Value, Value, Object, PORT_WithTransient);
            }
            if (bDetailed)
            {
                Ar.Logf(TEXT("%i) %s.%s = %s %s"), Count, *FullName, *Property->GetName(), *Text,
                        *DetailedInfoOf(Object));
            }
            else
            {
                Ar.Logf(TEXT("%i) %s.%s = %s"), Count, *FullName, *Property->GetName(), *Text);
            }
        }
        ++Count;
    }
}

void RunGetAllState(const TCHAR* Str, FOutputDevice& Ar)
{
    FString ClassName;
    if (!ReadCommandToken(&Str, ClassName))
    {
        return;
    }
    UClass* Class = FindClassByToken(ClassName);
    if (Class == nullptr)
    {
        return;
    }
    const bool bShowPendingKills = FParser::Command(&Str, TEXT("SHOWPENDINGKILLS"));
    int32 Count = 0;
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        UObject* Object = *It;
        // Class default objects are always left out. Pending-kill objects appear only with
        // SHOWPENDINGKILLS. Each remaining instance of the class prints as its full name with a
        // running index.
        if (Object->HasAnyFlags(RF_ClassDefaultObject) || (!bShowPendingKills && Object->IsPendingKill()) ||
            !Object->IsA(Class))
        {
            continue;
        }
        Ar.Logf(TEXT("%i) %s"), Count, *Object->GetFullName());
        ++Count;
    }
}

// Whether loading Path could only fail, never create a package under a name the package
// rules refuse (loading treats such names as program errors, and the text may come from
// a file).
bool IsLoadablePath(const FString& Path)
{
    FString Part;
    // Path is split at '.' and ':', and the extra pass at Index == Len flushes the last part. Only
    // parts containing '/' must pass IsCreatablePackageName. For example, "/Game/Maps/A.A:Sub"
    // checks "/Game/Maps/A" but not "A" or "Sub".
    for (int32 Index = 0; Index <= Path.Len(); ++Index)
    {
        const TCHAR Char = Index < Path.Len() ? Path[Index] : TCHAR(0);
        if (Char == TCHAR('.') || Char == TCHAR(':') || Char == TCHAR(0))
        {
            if (Part.Contains(TEXT("/")) && !IsCreatablePackageName(Part))
            {
                return false;
            }
            Part.Empty();
        }
        else
        {
            Part.AppendChar(Char);
        }
    }
    return true;
}

const TCHAR* SkipBlanks(const TCHAR* Str)
{
    // Skips spaces and tabs only.
    while (*Str == TCHAR(' ') || *Str == TCHAR('\t'))
    {
        ++Str;
    }
    return Str;
}
} // namespace

bool ObjectCommandExec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    const TCHAR* Str = Cmd;
    // Each command word is tried in turn against the start of Cmd. A recognised word returns true
    // even when its command then finds nothing. Unrecognised input goes, as the untouched Cmd, to
    // every auto-registered handler.
    if (FParser::Command(&Str, TEXT("GET")))
    {
        RunGet(Str, Ar);
        return true;
    }
    if (FParser::Command(&Str, TEXT("LISTPROPS")))
    {
        RunListProps(Str, Ar);
        return true;
    }
    if (FParser::Command(&Str, TEXT("GETALL")))
    {
        RunGetAll(Str, Ar);
        return true;
    }
    if (FParser::Command(&Str, TEXT("GETALLSTATE")))
    {
        RunGetAllState(Str, Ar);
        return true;
    }
    if (FParser::Command(&Str, TEXT("SET")))
    {
        RunSetCommand(Str, Ar, true);
        return true;
    }
    if (FParser::Command(&Str, TEXT("SETNOPEC")))
    {
        RunSetCommand(Str, Ar, false);
        return true;
    }
    return FAutoRegisteredExec::DispatchAll(InWorld, Cmd, Ar);
}

void RunSetCommand(const TCHAR* Str, FOutputDevice& /*Ar*/, bool /*bNotify*/)
{
    FString TargetName;
    FString PropertyName;
    if (!ReadCommandToken(&Str, TargetName) || !ReadCommandToken(&Str, PropertyName))
    {
        return;
    }
    // The target is tried as a class first, so a class name wins over an object of the same name.
    // Once a class is found the command ends here, whether or not the property exists.
    if (UClass* Class = FindClassByToken(TargetName))
    {
        if (UProperty* Property = FindField(Class, *PropertyName))
        {
            // Only spaces are skipped before the value in the class case. The single-object case
            // below uses SkipBlanks, which also skips tabs.
            while (*Str == TCHAR(' '))
            {
                ++Str;
            }
            SetPropertyOnAllInstances(Str, Class, Property);
        }
        return;
    }
    UObject* Object = StaticFindObject(UObject::StaticClass(), reinterpret_cast<UObject*>(ANY_PACKAGE), *TargetName, false);
    if (Object == nullptr)
    {
        return;
    }
    if (UProperty* Property = FindField(Object->GetClass(), *PropertyName))
    {
        Str = SkipBlanks(Str);
        // The text is imported into element 0 of the single named object.
        Property->ImportTextChecked(Str, Property->ContainerPtrToValuePtr<void>(Object), 0, Object, GWarningContext);
    }
}

void SetPropertyOnAllInstances(const TCHAR* Value, UClass* Class, UProperty* Property)
{
    // A null class or property changes nothing.
    if (Class == nullptr || Property == nullptr)
    {
        return;
    }
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        UObject* Object = *It;
        // Every live object of the class is visited, including class default objects. Pending-kill
        // objects are skipped.
        if (!Object->IsA(Class) || Object->IsPendingKill())
        {
            continue;
        }
        if (GPlayInEditorFlag)
        {
            const UPackage* Package = Object->GetOutermost();
            if (Package == nullptr || !Package->HasAnyPackageFlags(PackageFlag_PlayInEditor))
            {
                continue;
            }
        }
        // The import restriction is checked per object for element 0. A null Value imports
        // nothing.
        if (Property->CheckImportRestriction(0, GWarningContext) && Value != nullptr)
        {
            Property->ImportText(Value, Property->ContainerPtrToValuePtr<void>(Object), 0, Object, GWarningContext);
        }
    }
}

bool ParseObjectValue(const TCHAR* Stream, const TCHAR* Key, UClass* Class, UObject*& OutObject, UObject* InParent,
                      bool* bOutInvalidObject)
{
    TCHAR Buffer[ObjectValueSize];
    // A missing key returns false without touching OutObject or bOutInvalidObject.
    if (!FParser::Value(Stream, Key, Buffer, ObjectValueSize, true))
    {
        return false;
    }
    // "None" in any case clears OutObject and counts as success.
    if (FCharStringOps::Stricmp(Buffer, TEXT("NONE")) == 0)
    {
        OutObject = nullptr;
        return true;
    }
    UObject* Found = StaticFindObject(Class, InParent, Buffer, false);
    // A name that resolves to nothing returns false and raises bOutInvalidObject when given.
    // OutObject is left as it was.
    if (Found == nullptr)
    {
        if (bOutInvalidObject != nullptr)
        {
            *bOutInvalidObject = true;
        }
        return false;
    }
    OutObject = Found;
    return true;
}

bool ParseObjectValue(const TCHAR* Stream, const TCHAR* Key, UObject*& OutObject, UObject* InParent,
                      bool* bOutInvalidObject)
{
    return ParseObjectValue(Stream, Key, UObject::StaticClass(), OutObject, InParent, bOutInvalidObject);
}

UProperty* FindField(UStruct* Struct, FName Name)
{
    // A None name returns null without walking fields. The walk covers super classes and
    // deprecated properties, and returns the first property whose name matches.
    if (Struct == nullptr || Name.IsNone())
    {
        return nullptr;
    }
    FPropertyIterator It(Struct, true, true, false);
    for (It.Advance(); It.CurrentField != nullptr; It.CurrentField = It.CurrentField->Next, It.Advance())
    {
        if (It.CurrentField->GetFName() == Name)
        {
            return static_cast<UProperty*>(It.CurrentField);
        }
    }
    return nullptr;
}

UProperty* FindField(UStruct* Struct, const TCHAR* Name)
{
    // ENameFindMode::Find yields None for a name never seen before. An unknown string therefore
    // returns null without adding a name to the table.
    return FindField(Struct, FName(Name, ENameFindMode::Find));
}

UPackage* FindPackage(UObject* Outer, const TCHAR* Name, bool bExactClass)
{
    return static_cast<UPackage*>(StaticFindObject(UPackage::StaticClass(), Outer, Name, bExactClass));
}

UPackage* FindPackageFast(UObject* Outer, FName Name, bool bExactClass, bool bAnyPackage, EObjectFlags ExclusiveFlags)
{
    return FindObjectFast<UPackage>(Outer, Name, bExactClass, bAnyPackage, ExclusiveFlags);
}

UEnum* FindEnum(UObject* Outer, const TCHAR* Name, bool bExactClass)
{
    return static_cast<UEnum*>(StaticFindObject(UEnum::StaticClass(), Outer, Name, bExactClass));
}

UObjectRedirector* FindRedirectorFast(UObject* Outer, FName Name, bool bExactClass, bool bAnyPackage,
                                      EObjectFlags ExclusiveFlags)
{
    return FindObjectFast<UObjectRedirector>(Outer, Name, bExactClass, bAnyPackage, ExclusiveFlags);
}

UScriptStruct* FallbackStructure()
{
    // bLookedUp caches the result even when it is null, so a failed lookup is not retried on later
    // calls.
    static bool bLookedUp = false;
    static UScriptStruct* Fallback = nullptr;
    if (!bLookedUp)
    {
        UClass* ObjectClass = UObject::StaticClass();
        Fallback = static_cast<UScriptStruct*>(
            StaticFindObject(UScriptStruct::StaticClass(), ObjectClass, TEXT("FallbackStruct"), false));
        // The core structures are members of UObject's class but are outered to its package.
        const FName FallbackName(TEXT("FallbackStruct"));
        // If the direct find under UObject's class fails, UObject's children are searched by name
        // for a script struct.
        for (UField* Field = ObjectClass->Children; Fallback == nullptr && Field != nullptr; Field = Field->Next)
        {
            if (Field->GetFName() == FallbackName && Field->IsA(UScriptStruct::StaticClass()))
            {
                Fallback = static_cast<UScriptStruct*>(Field);
            }
        }
        bLookedUp = true;
    }
    return Fallback;
}

FArchive& FObjectAsPathArchive::SerializeObject(UObject*& Value)
{
    // Objects travel as path strings. On load, an archive error or an empty path yields null. A
    // path that is not found is loaded only when bLoadIfNotFound is set and IsLoadablePath accepts
    // it, so a path under a refused package name is never loaded.
    if (IsLoading())
    {
        FString Path;
        SerializeStringOnArchive(*this, Path);
        UObject* Found = nullptr;
        if (!HasError() && !Path.IsEmpty())
        {
            Found = StaticFindObject(UObject::StaticClass(), nullptr, *Path, false);
            if (Found == nullptr && bLoadIfNotFound && IsLoadablePath(Path))
            {
                Found = StaticLoadObject(UObject::StaticClass(), nullptr, *Path, nullptr, LoadFlag_None, nullptr, true);
            }
        }
        Value = Found;
    }
    else
    {
        // On save, the object's path name is written as a string.
        FString Path = GetPathNameSafe(Value);
        SerializeStringOnArchive(*this, Path);
    }
    return *this;
}

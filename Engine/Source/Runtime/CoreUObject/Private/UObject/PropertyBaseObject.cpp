// The object-reference property kinds.
#include "UObject/PropertyObject.h"

#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/LinkerPlaceholders.h"
#include "UObject/CoreNet.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/SubobjectInstanceGraph.h"
#include "UObject/UObjectGlobals.h"

#include <new>

namespace
{
// Characters that make an object name need quoting in delimited text.
constexpr const TCHAR* InvalidObjectNameCharacters = TEXT("\"' ,/.:|&!\n\r\t@#(){}[]=;^%$`");

// Returns true as soon as any character of Name appears in InvalidObjectNameCharacters; for
// example, "My Object" matches on the space. An empty name returns false.
bool ContainsInvalidNameCharacter(const FString& Name)
{
    for (int32 Index = 0; Index < Name.Len(); ++Index)
    {
        for (const TCHAR* Invalid = InvalidObjectNameCharacters; *Invalid; ++Invalid)
        {
            if (Name[Index] == *Invalid)
            {
                return true;
            }
        }
    }
    return false;
}

FString QuoteEscaped(const FString& Text)
{
    // Wraps Text in double quotes and escapes inner double quotes with a backslash, so a"b becomes
    // "a\"b".
    FString Result(TEXT("\""));
    Result += Text.Replace(TEXT("\""), TEXT("\\\""), ESearchCase::CaseSensitive);
    Result += TEXT("\"");
    return Result;
}

bool IsNoneText(const FString& Text)
{
    // The comparison ignores case, so "none" and "NONE" also read as a null reference.
    return Text.Equals(FString(TEXT("None")), ESearchCase::IgnoreCase);
}

// Native type name of a class: its prefix and its name ("UObject").
FString NativeClassName(const UClass* Class)
{
    // A null class gives an empty string, so callers such as GetCPPType then print only their own
    // decoration around it.
    if (Class == nullptr)
    {
        return FString();
    }
    FString Result(Class->GetNativePrefix());
    Result += Class->GetName();
    return Result;
}

// The stop outer of an exported path (relative to the export scope or the package).
UObject* ExportStopOuter(UObject* Object, UObject* Parent, uint32 PortFlags, UObject* ExportRootScope)
{
    // With PORT_PackageRelative and a parent, the parent's outermost object is the fallback stop
    // outer, and without PORT_ExportRelative that fallback is used directly. Otherwise the scope
    // is ExportRootScope or the parent's outermost object. An object outside the scope gets the
    // fallback, one inside Parent is written relative to Parent, and one inside the scope but not
    // Parent gets nullptr.
    UObject* PackageStop = ((PortFlags & PORT_PackageRelative) && Parent != nullptr) ? (UObject*)Parent->GetOutermost() : nullptr;
    if ((PortFlags & PORT_ExportRelative) == 0)
    {
        return PackageStop;
    }
    UObject* Scope = ExportRootScope;
    if (Scope == nullptr && Parent != nullptr)
    {
        Scope = Parent->GetOutermost();
    }
    if (!Object->IsIn(Scope))
    {
        return PackageStop;
    }
    if (Object->IsIn(Parent))
    {
        return Parent;
    }
    return nullptr;
}

bool IsClassDefaultObject(const UObject* Object)
{
    // Null counts as not a class default object.
    return Object != nullptr && Object->HasAnyFlags(RF_ClassDefaultObject);
}

// Objects that stand in for exports not yet created while dependencies load deferred.
bool IsPlaceholderExport(const UObject* Object)
{
    static const FName PlaceholderClassName(TEXT("LinkerPlaceholderExportObject"));
    // Placeholders are recognised by class name alone; Object itself must not be null.
    return Object->GetClass() != nullptr && Object->GetClass()->GetFName() == PlaceholderClassName;
}

// Pairs of objects whose member-wise comparison is running; a pair met again counts as
// identical, which ends cycles.
struct FObjectComparison
{
    // The pair is kept in argument order, so (A, B) and (B, A) are separate entries.
    const UObject* A;
    const UObject* B;
    // Flags are part of the key, so the same pair under different flags is compared again.
    uint32 PortFlags;
};
// Holds only the comparisons on the current call path: CompareMembers pushes one entry on entry
// and pops it on exit.
TArray<FObjectComparison> GObjectsUnderComparison;

bool CompareMembers(UObject* ObjectA, UObject* ObjectB, uint32 PortFlags)
{
    // A pair already on the path counts as identical. This ends cycles such as two objects whose
    // members refer back to each other.
    for (const FObjectComparison& Entry : GObjectsUnderComparison)
    {
        if (Entry.A == ObjectA && Entry.B == ObjectB && Entry.PortFlags == PortFlags)
        {
            return true;
        }
    }
    GObjectsUnderComparison.Add(FObjectComparison{ObjectA, ObjectB, PortFlags});
    bool bIdentical = true;
    // Properties declared by UObject itself are skipped below.
    UClass* ObjectClass = UObject::StaticClass();
    for (UProperty* Property = ObjectA->GetClass()->PropertyChain; Property && bIdentical;
         Property = Property->NextInPropertyChain)
    {
        // For copies only editable properties take part; otherwise the port filter with no flags
        // decides.
        const bool bConsidered = (PortFlags & PORT_ForCopy) != 0 ? Property->HasAnyPropertyFlags(CPF_Edit)
                                                                  : Property->PassesPortFilter(0);
        if (!bConsidered || Property->GetOwnerClass() == ObjectClass)
        {
            continue;
        }
        // Every slot of a fixed-size property is compared, and both loops stop at the first
        // difference.
        for (int32 Index = 0; Index < Property->ArrayDim && bIdentical; ++Index)
        {
            bIdentical = Property->Identical(Property->ContainerPtrToValuePtr<void>(ObjectA, Index),
                                             Property->ContainerPtrToValuePtr<void>(ObjectB, Index), PortFlags);
        }
    }
    // Removes the entry pushed above even when the comparison ended early, keeping the path stack
    // balanced.
    GObjectsUnderComparison.Pop();
    return bIdentical;
}

// The comparison of two referenced objects shared by the object-reference kinds.
// bPointersMatch is the kind's shortcut for an equal reference.
bool ObjectsIdentical(UObject* ObjectA, UObject* ObjectB, bool bPointersMatch, uint32 PortFlags)
{
    // Two nulls are identical; a single null never is.
    if (ObjectA == nullptr && ObjectB == nullptr)
    {
        return true;
    }
    if (ObjectA == nullptr || ObjectB == nullptr)
    {
        return false;
    }
    // Outside play-in-editor copies, the kind's own reference equality settles the question. Under
    // PORT_PlayInEditorCopy, even equal references go on to the deeper checks below.
    if ((PortFlags & PORT_PlayInEditorCopy) == 0 && bPointersMatch)
    {
        return true;
    }
    if (ObjectA->GetClass() != ObjectB->GetClass())
    {
        return false;
    }
    // Member-wise comparison is tried only with PORT_MemberwiseCompare, or with
    // PORT_MemberwiseCompareTemplates when exactly one side is a template. Otherwise two distinct
    // references are different.
    const bool bDeep = (PortFlags & PORT_MemberwiseCompare) != 0
        || ((PortFlags & PORT_MemberwiseCompareTemplates) != 0 && ObjectA->IsTemplate() != ObjectB->IsTemplate());
    if (!bDeep)
    {
        return false;
    }
    if (ObjectA->GetFName() != ObjectB->GetFName())
    {
        return false;
    }
    // Only default subobjects (listed by the class of their outer) are compared member-wise.
    UObject* Outer = ObjectA->GetOuter();
    // Beyond a matching class and name, ObjectA must be a default subobject registered on its
    // outer's class before members are compared.
    if (Outer == nullptr || FindDefaultSubobjectByName(Outer->GetClass(), ObjectA->GetFName()) == nullptr)
    {
        return false;
    }
    return CompareMembers(ObjectA, ObjectB, PortFlags);
}

// Steps 1 to 3 of the import lookup: scopes, archetypes, outers, full path, any package.
UObject* FindInScopes(UObject* OwnerObject, UClass* ObjectClass, const TCHAR* Text, uint32 PortFlags)
{
    // Search order: with PORT_DefaultProperties, each scope from OwnerObject outward together with
    // its archetype chain; then each scope outward alone; then a lookup with no outer; then any
    // package. Under PORT_DefaultProperties, class default objects found anywhere are rejected as
    // results.
    const bool bDefaultProperties = (PortFlags & PORT_DefaultProperties) != 0;
    auto Accept = [bDefaultProperties](UObject* Found) {
        return (Found != nullptr && bDefaultProperties && IsClassDefaultObject(Found)) ? nullptr : Found;
    };
    UObject* Result = nullptr;
    if (bDefaultProperties)
    {
        for (UObject* Scope = OwnerObject; Scope != nullptr && Result == nullptr; Scope = Scope->GetOuter())
        {
            UObject* Search = Scope;
            while (Search != nullptr && Result == nullptr)
            {
                Result = Accept(StaticFindObject(ObjectClass, Search, Text));
                UObject* Archetype = Search->GetArchetype();
                // The archetype walk ends on a null archetype or on one that is the object itself.
                Search = Archetype != Search ? Archetype : nullptr;
            }
            // The archetype pass does not look at outers beyond a class default object.
            if (IsClassDefaultObject(Scope))
            {
                break;
            }
        }
    }
    // This outward pass runs whenever the archetype pass found nothing, repeating the plain scope
    // lookups.
    for (UObject* Scope = OwnerObject; Scope != nullptr && Result == nullptr; Scope = Scope->GetOuter())
    {
        Result = Accept(StaticFindObject(ObjectClass, Scope, Text));
    }
    if (Result == nullptr)
    {
        Result = Accept(StaticFindObject(ObjectClass, nullptr, Text));
    }
    if (Result == nullptr)
    {
        Result = Accept(StaticFindObject(ObjectClass, ANY_PACKAGE, Text));
    }
    return Result;
}
} // namespace

// ---------------------------------------------------------------------------------------
// UObjectPropertyBase

UObjectPropertyBase::UObjectPropertyBase(const FObjectInitializer& ObjectInitializer) : UProperty(ObjectInitializer) {}

UObjectPropertyBase::UObjectPropertyBase(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                         uint64 InFlags, UClass* InClass)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags), PropertyClass(InClass)
{
}

void UObjectPropertyBase::Serialize(FArchive& Ar)
{
    // PropertyClass is stored as an object reference after the base data. On load it is handed to
    // RecordPlaceholderClassReference together with this property.
    Super::Serialize(Ar);
    UObject* Referenced = PropertyClass;
    Ar << Referenced;
    PropertyClass = static_cast<UClass*>(Referenced);
    if (Ar.IsLoading())
    {
        RecordPlaceholderClassReference(this, PropertyClass);
    }
}

bool UObjectPropertyBase::Identical(const void* A, const void* B, uint32 PortFlags) const
{
    // Null value addresses read as null references, and pointer equality is the kind's shortcut
    // for ObjectsIdentical.
    UObject* ObjectA = A != nullptr ? ReadReferencedObject(A) : nullptr;
    UObject* ObjectB = B != nullptr ? ReadReferencedObject(B) : nullptr;
    return ObjectsIdentical(ObjectA, ObjectB, ObjectA == ObjectB, PortFlags);
}

bool UObjectPropertyBase::NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data, TArray<uint8>*) const
{
    // Without a package map nothing is sent and false is returned. Otherwise the object is read,
    // passed through the map, and written back after the call.
    if (Map == nullptr)
    {
        return false;
    }
    UObject* Object = ReadReferencedObject(Data);
    const bool bResult = Map->SerializeObject(Ar, PropertyClass, Object, nullptr);
    WriteReferencedObject(Data, Object);
    return bResult;
}

void UObjectPropertyBase::ExportObjectText(FString& ValueStr, UObject* Object, UObject* Parent, uint32 PortFlags,
                                           UObject* ExportRootScope)
{
    // Output forms are "None" for null, the full name under PORT_FullNames, Class'Path' for
    // objects that are not subobjects of a non-default parent, and the bare name otherwise.
    if (Object == nullptr)
    {
        ValueStr += TEXT("None");
        return;
    }
    if (PortFlags & PORT_FullNames)
    {
        ValueStr += Object->GetFullName();
        return;
    }
    // With PORT_Quoted, a name that contains a delimiter character makes the path or name quoted
    // and escaped.
    const bool bQuoteInvalid = (PortFlags & PORT_Quoted) != 0 && ContainsInvalidNameCharacter(Object->GetName());
    // A subobject of a real, non-default parent is written by bare name. Everything else gets a
    // class-qualified path whose stop outer comes from ExportStopOuter, for example Foo'Pkg.Bar',
    // or Foo'"Pkg.My Bar"' when quoting applies.
    if (Parent == nullptr || IsClassDefaultObject(Parent) || !IsConstructedAsSubobject(Object))
    {
        FString PathName = Object->GetPathName(ExportStopOuter(Object, Parent, PortFlags, ExportRootScope));
        if (bQuoteInvalid)
        {
            PathName = QuoteEscaped(PathName);
        }
        ValueStr += FString::Printf(TEXT("%s'%s'"), *Object->GetClass()->GetName(), *PathName);
        return;
    }
    ValueStr += bQuoteInvalid ? QuoteEscaped(Object->GetName()) : Object->GetName();
}

void UObjectPropertyBase::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent,
                                         uint32 PortFlags, UObject* ExportRootScope) const
{
    ExportObjectText(ValueStr, ReadReferencedObject(PropertyValue), Parent, PortFlags, ExportRootScope);
}

const TCHAR* UObjectPropertyBase::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                             FOutputDevice*) const
{
    UObject* Result = nullptr;
    // The parse result is ignored. A failed lookup writes a null reference into Data, and the
    // returned pointer is wherever parsing stopped, or nullptr when a token could not be read.
    ParseObjectReferenceText(this, OwnerObject, PropertyClass, PortFlags, Buffer, Result);
    WriteReferencedObject(Data, Result);
    return Buffer;
}

bool UObjectPropertyBase::IsSameKindAs(const UProperty* Other) const
{
    // Both properties must also require the same class.
    return Super::IsSameKindAs(Other) && static_cast<const UObjectPropertyBase*>(Other)->PropertyClass == PropertyClass;
}

void UObjectPropertyBase::ReplaceSubobjectsPerInstance(void* Data, const void* DefaultData, UObject* Owner,
                                                       FSubobjectInstanceGraph* InstanceGraph)
{
    // Without an instance graph nothing is replaced. Each of the ArrayDim slots is paired with the
    // same slot of the default data as its template. The graph picks the replacement, and the slot
    // is rewritten only when that differs from the current object.
    if (Data == nullptr || InstanceGraph == nullptr)
    {
        return;
    }
    const bool bTransient = HasAnyPropertyFlags(CPF_Transient);
    const bool bCausesInstancing = HasAnyPropertyFlags(CPF_InstancedReference);
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        void* Value = static_cast<uint8*>(Data) + int64(Index) * ElementSize;
        UObject* Current = ReadReferencedObject(Value);
        if (Current == nullptr)
        {
            continue;
        }
        UObject* Template = nullptr;
        if (DefaultData != nullptr)
        {
            Template = ReadReferencedObject(static_cast<const uint8*>(DefaultData) + int64(Index) * ElementSize);
        }
        UObject* Replacement =
            InstanceGraph->InstanceReferenceValue(Template, Current, Owner, bTransient, bCausesInstancing, false);
        if (Replacement != Current)
        {
            WriteReferencedObject(Value, Replacement);
        }
    }
}

UObject* UObjectPropertyBase::ReadReferencedObject(const void*) const
{
    // The base versions hold no value: reading yields null and writing does nothing. Each
    // reference kind in this file pairs its own read and write over its own storage type.
    return nullptr;
}

void UObjectPropertyBase::WriteReferencedObject(void*, UObject*) const {}

bool UObjectPropertyBase::AcceptsForeignPrivateObjects() const
{
    // Private objects from another package are refused by default; lazy and asset references
    // return true here, and FindImportedObject asks this.
    return false;
}

void UObjectPropertyBase::DropMismatchedObject(void* Value) const
{
    // Clears a reference to an object whose class does not derive from PropertyClass. It is kept
    // when the object is a deferred-load placeholder, or when exactly one of the two classes
    // carries CLASS_ScriptDisabled.
    UObject* Object = ReadReferencedObject(Value);
    if (Object == nullptr || PropertyClass == nullptr)
    {
        return;
    }
    UClass* ObjectClass = Object->GetClass();
    const bool bDeferredPlaceholder = IsPlaceholderExport(Object);
    const bool bSameReplacementState =
        (ObjectClass->ClassFlags & CLASS_ScriptDisabled) == (PropertyClass->ClassFlags & CLASS_ScriptDisabled);
    if (!ObjectClass->IsChildOf(PropertyClass) && bSameReplacementState && !bDeferredPlaceholder)
    {
        WriteReferencedObject(Value, nullptr);
    }
}

void UObjectPropertyBase::DropIfChanged(FArchive& Ar, void* Value, UObject* Before) const
{
    // The class check runs only for archives that load or rewrite references, and only when the
    // stored object actually changed.
    if ((Ar.IsLoading() || Ar.IsModifyingWeakAndStrongReferences()) && ReadReferencedObject(Value) != Before)
    {
        DropMismatchedObject(Value);
    }
}

bool UObjectPropertyBase::ParseObjectReferenceText(const UProperty* Property, UObject* OwnerObject,
                                                   UClass* RequiredClass, uint32 PortFlags, const TCHAR*& Buffer,
                                                   UObject*& OutObject)
{
    // Accepted forms are "None" (true, null result), a bare path, or Class'Path', where the class
    // word is dropped and only the quoted path is looked up. The result is true only for None or
    // for a found object of RequiredClass. A missing closing quote returns false with Buffer just
    // after the path token.
    OutObject = nullptr;
    FString Text;
    Buffer = ReadToken(Buffer, Text, true);
    if (Buffer == nullptr)
    {
        return false;
    }
    if (IsNoneText(Text))
    {
        return true;
    }
    Buffer = SkipWhitespace(Buffer);
    if (*Buffer == TEXT('\''))
    {
        // The first token was a class name; the path follows between single quotes.
        Text.Empty();
        Buffer = ReadToken(Buffer + 1, Text, true);
        if (Buffer == nullptr)
        {
            return false;
        }
        if (*Buffer != TEXT('\''))
        {
            return false;
        }
        ++Buffer;
    }
    OutObject = FindImportedObject(Property, OwnerObject, RequiredClass, RequiredClass, *Text, PortFlags);
    // An object of the wrong class is treated as not found.
    if (OutObject != nullptr && RequiredClass != nullptr && !OutObject->GetClass()->IsChildOf(RequiredClass))
    {
        OutObject = nullptr;
    }
    return OutObject != nullptr;
}

UObject* UObjectPropertyBase::FindImportedObject(const UProperty* Property, UObject* OwnerObject, UClass* ObjectClass,
                                                 UClass*, const TCHAR* Text, uint32 PortFlags)
{
    // A null class means any UObject may match.
    if (ObjectClass == nullptr)
    {
        ObjectClass = UObject::StaticClass();
    }
    UObject* Result = FindInScopes(OwnerObject, ObjectClass, Text, PortFlags);
    // With PORT_NameOnlySearch, a failed lookup is retried with the text after the last dot, so
    // "Pkg.Group.Item" becomes "Item". The retry passes no flags, so the default-properties scopes
    // are not searched.
    if (Result == nullptr && (PortFlags & PORT_NameOnlySearch) != 0)
    {
        const FString FullText(Text);
        const int32 Dot = FullText.FindLastChar(TEXT('.'));
        if (Dot >= 0)
        {
            const FString ShortName = FullText.Mid(Dot + 1);
            Result = FindInScopes(OwnerObject, ObjectClass, *ShortName, 0);
        }
    }
    // A non-public object in a different package from the owner's is refused unless the property
    // kind accepts foreign private objects. A null Property, or one that is not an
    // object-reference property, always refuses.
    if (Result != nullptr && !Result->HasAnyFlags(RF_Public) && OwnerObject != nullptr
        && Result->GetOutermost() != OwnerObject->GetOutermost())
    {
        const UObjectPropertyBase* ObjectProperty = Property != nullptr ? Cast<const UObjectPropertyBase>(Property) : nullptr;
        if (ObjectProperty == nullptr || !ObjectProperty->AcceptsForeignPrivateObjects())
        {
            Result = nullptr;
        }
    }
    return Result;
}

// ---------------------------------------------------------------------------------------
// UObjectProperty

UObjectProperty::UObjectProperty(const FObjectInitializer& ObjectInitializer) : UObjectPropertyBase(ObjectInitializer)
{
    ElementSize = int32(sizeof(UObject*));
}

UObjectProperty::UObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                 uint64 InFlags, UClass* InClass)
    : UObjectPropertyBase(ObjectInitializer, EC_CppProperty, InOffset, InFlags, InClass)
{
    ElementSize = int32(sizeof(UObject*));
}

FString UObjectProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    // The macro's extended text is the native class name, prefix included.
    ExtendedTypeText = NativeClassName(PropertyClass);
    return FString(TEXT("OBJECT"));
}

FString UObjectProperty::GetCPPType(FString*, uint32) const
{
    return NativeClassName(PropertyClass) + FString(TEXT("*"));
}

FString UObjectProperty::GetCPPTypeForwardDeclaration() const
{
    return FString::Printf(TEXT("class %s;"), *NativeClassName(PropertyClass));
}

void UObjectProperty::LinkValueLayout(FArchive&)
{
    ElementSize = int32(sizeof(UObject*));
    SetPropertyFlags(CPF_ComputedFlags);
}

void UObjectProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    // The archive may replace the pointer. Only a changed value is passed to
    // RecordPlaceholderExportReference, stored, and checked against PropertyClass.
    UObject* Before = ReadReferencedObject(Value);
    UObject* Object = Before;
    Ar << Object;
    if (Object != Before)
    {
        RecordPlaceholderExportReference(const_cast<UObjectProperty*>(this), Object);
        WriteReferencedObject(Value, Object);
        DropMismatchedObject(Value);
    }
}

void UObjectProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Count plain pointer slots are copied one by one.
        static_cast<UObject**>(Dest)[Index] = static_cast<UObject* const*>(Src)[Index];
    }
}

void UObjectProperty::ClearValueOfKind(void* Data) const
{
    *static_cast<UObject**>(Data) = nullptr;
}

void UObjectProperty::InitValueOfKind(void* Data) const
{
    // All ArrayDim slots are set to null, whereas ClearValueOfKind clears only the one slot it is
    // given.
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        static_cast<UObject**>(Data)[Index] = nullptr;
    }
}

FName UObjectProperty::GetTagTypeName() const
{
    // Object and weak object properties share the "ObjectProperty" tag type.
    static const FName TagType(TEXT("ObjectProperty"));
    return TagType;
}

int32 UObjectProperty::GetValueAlignment() const
{
    return int32(alignof(UObject*));
}

bool UObjectProperty::CanHoldStrongReference() const
{
    return true;
}

void UObjectProperty::EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const
{
    // A fixed-array token spanning ArrayDim pointer-sized slots wraps one object-reference token,
    // so every slot is reported as a reference.
    OwnerClass.EmitFixedArrayBegin(BaseOffset + Offset, GetFName(), int32(sizeof(UObject*)), ArrayDim);
    OwnerClass.EmitObjectReference(BaseOffset + Offset, GetFName());
    OwnerClass.EmitFixedArrayEnd(ArrayDim);
}

UObject* UObjectProperty::ReadReferencedObject(const void* Value) const
{
    return *static_cast<UObject* const*>(Value);
}

void UObjectProperty::WriteReferencedObject(void* Value, UObject* Object) const
{
    *static_cast<UObject**>(Value) = Object;
}

// ---------------------------------------------------------------------------------------
// UClassProperty

UClassProperty::UClassProperty(const FObjectInitializer& ObjectInitializer) : UObjectProperty(ObjectInitializer) {}

// PropertyClass is always UClass because the value is itself a class. MetaClass is the base that
// imported classes must derive from.
UClassProperty::UClassProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                               uint64 InFlags, UClass* InMetaClass)
    : UObjectProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags, UClass::StaticClass()),
      MetaClass(InMetaClass)
{
}

void UClassProperty::Serialize(FArchive& Ar)
{
    // MetaClass follows the base data and, on load, is handed to RecordPlaceholderClassReference
    // the same way PropertyClass is.
    Super::Serialize(Ar);
    UObject* Referenced = MetaClass;
    Ar << Referenced;
    MetaClass = static_cast<UClass*>(Referenced);
    if (Ar.IsLoading())
    {
        RecordPlaceholderClassReference(this, MetaClass);
    }
}

FString UClassProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    ExtendedTypeText = TEXT("UClass");
    return FString(TEXT("OBJECT"));
}

FString UClassProperty::GetCPPType(FString*, uint32) const
{
    return FString::Printf(TEXT("TSubclassOf<%s> "), *NativeClassName(MetaClass));
}

FString UClassProperty::GetCPPTypeForwardDeclaration() const
{
    return FString::Printf(TEXT("class %s;"), *NativeClassName(MetaClass));
}

const TCHAR* UClassProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                        FOutputDevice* ErrorText) const
{
    // The base import resolves any UClass. The result is kept only when it is a class deriving
    // from MetaClass; otherwise the reference is cleared, an error is logged if a device was
    // given, and nullptr is returned. A None or unresolved name comes back as a null reference
    // with the base result.
    const TCHAR* Result = Super::ImportText(Buffer, Data, PortFlags, OwnerObject, ErrorText);
    if (Result == nullptr)
    {
        return nullptr;
    }
    UObject* Found = ReadReferencedObject(Data);
    if (Found == nullptr)
    {
        return Result;
    }
    UClass* FoundClass = Cast<UClass>(Found);
    if (FoundClass == nullptr || (MetaClass != nullptr && !FoundClass->IsChildOf(MetaClass)))
    {
        if (ErrorText != nullptr)
        {
            ErrorText->Logf(TEXT("Invalid object '%s' specified for property '%s'"), *Found->GetFullName(),
                            *GetName());
        }
        WriteReferencedObject(Data, nullptr);
        return nullptr;
    }
    return Result;
}

bool UClassProperty::IsSameKindAs(const UProperty* Other) const
{
    // Class properties match only if their MetaClass is also equal.
    return Super::IsSameKindAs(Other) && static_cast<const UClassProperty*>(Other)->MetaClass == MetaClass;
}

// ---------------------------------------------------------------------------------------
// UWeakObjectProperty

UWeakObjectProperty::UWeakObjectProperty(const FObjectInitializer& ObjectInitializer)
    : UObjectPropertyBase(ObjectInitializer)
{
    ElementSize = int32(sizeof(FWeakObjectPtr));
}

UWeakObjectProperty::UWeakObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                         uint64 InFlags, UClass* InClass)
    : UObjectPropertyBase(ObjectInitializer, EC_CppProperty, InOffset, InFlags, InClass)
{
    ElementSize = int32(sizeof(FWeakObjectPtr));
}

FString UWeakObjectProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    ExtendedTypeText = GetCPPType();
    // CPF_AutoWeak selects both the auto-weak macro word and the auto-weak type spelling.
    return FString(HasAnyPropertyFlags(CPF_AutoWeak) ? TEXT("AUTOWEAKOBJECT") : TEXT("WEAKOBJECT"));
}

FString UWeakObjectProperty::GetCPPType(FString*, uint32) const
{
    return FString::Printf(HasAnyPropertyFlags(CPF_AutoWeak) ? TEXT("TAutoWeakObjectPtr<%s>") : TEXT("TWeakObjectPtr<%s>"),
                           *NativeClassName(PropertyClass));
}

FString UWeakObjectProperty::GetCPPTypeForwardDeclaration() const
{
    return FString::Printf(TEXT("class %s;"), *NativeClassName(PropertyClass));
}

void UWeakObjectProperty::LinkValueLayout(FArchive&)
{
    ElementSize = int32(sizeof(FWeakObjectPtr));
    SetPropertyFlags(CPF_ComputedFlags);
}

void UWeakObjectProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    // The target is read before the archive touches the weak pointer, so DropIfChanged can tell
    // whether serialisation changed it.
    UObject* Before = ReadReferencedObject(Value);
    Ar << *static_cast<FWeakObjectPtr*>(Value);
    DropIfChanged(Ar, Value, Before);
}

void UWeakObjectProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Count slots are copied by weak-pointer assignment.
        static_cast<FWeakObjectPtr*>(Dest)[Index] = static_cast<const FWeakObjectPtr*>(Src)[Index];
    }
}

void UWeakObjectProperty::ClearValueOfKind(void* Data) const
{
    static_cast<FWeakObjectPtr*>(Data)->Reset();
}

void UWeakObjectProperty::InitValueOfKind(void* Data) const
{
    // Each slot is placement-constructed as an empty weak pointer.
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        ::new (static_cast<FWeakObjectPtr*>(Data) + Index) FWeakObjectPtr();
    }
}

FName UWeakObjectProperty::GetTagTypeName() const
{
    static const FName TagType(TEXT("ObjectProperty"));
    return TagType;
}

int32 UWeakObjectProperty::GetValueAlignment() const
{
    return int32(alignof(FWeakObjectPtr));
}

bool UWeakObjectProperty::CanHoldWeakReference() const
{
    return true;
}

UObject* UWeakObjectProperty::ReadReferencedObject(const void* Value) const
{
    return static_cast<const FWeakObjectPtr*>(Value)->Get();
}

void UWeakObjectProperty::WriteReferencedObject(void* Value, UObject* Object) const
{
    *static_cast<FWeakObjectPtr*>(Value) = Object;
}

// ---------------------------------------------------------------------------------------
// ULazyObjectProperty

ULazyObjectProperty::ULazyObjectProperty(const FObjectInitializer& ObjectInitializer)
    : UObjectPropertyBase(ObjectInitializer)
{
    ElementSize = int32(sizeof(FLazyObjectPtr));
}

ULazyObjectProperty::ULazyObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                         uint64 InFlags, UClass* InClass)
    : UObjectPropertyBase(ObjectInitializer, EC_CppProperty, InOffset, InFlags, InClass)
{
    ElementSize = int32(sizeof(FLazyObjectPtr));
}

FString ULazyObjectProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    ExtendedTypeText = GetCPPType();
    return FString(TEXT("LAZYOBJECT"));
}

FString ULazyObjectProperty::GetCPPType(FString*, uint32) const
{
    return FString::Printf(TEXT("TLazyObjectPtr<%s>"), *NativeClassName(PropertyClass));
}

void ULazyObjectProperty::LinkValueLayout(FArchive&)
{
    ElementSize = int32(sizeof(FLazyObjectPtr));
    // Lazy pointers are flagged as plain old data needing no destructor, and not as
    // zero-constructed. FScriptArrayHelper therefore skips their destruction, and UArrayProperty
    // copies arrays of them as raw bytes.
    ClearPropertyFlags(CPF_ZeroConstructor);
    SetPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor);
}

bool ULazyObjectProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
    static const FLazyObjectPtr Empty;
    const FLazyObjectPtr& ValueA = A != nullptr ? *static_cast<const FLazyObjectPtr*>(A) : Empty;
    const FLazyObjectPtr& ValueB = B != nullptr ? *static_cast<const FLazyObjectPtr*>(B) : Empty;
    // Null addresses compare as an empty lazy pointer. The loaded targets go through
    // ObjectsIdentical, with equal unique IDs as the reference-equality shortcut.
    return ObjectsIdentical(ValueA.Get(), ValueB.Get(), ValueA.GetUniqueID() == ValueB.GetUniqueID(), PortFlags);
}

void ULazyObjectProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    // Reference collectors that do not modify references skip lazy pointers entirely.
    if (Ar.IsObjectReferenceCollector() && !Ar.IsModifyingWeakAndStrongReferences())
    {
        return;
    }
    // The previous target is captured so that DropIfChanged can compare it after serialisation.
    UObject* Before = ReadReferencedObject(Value);
    Ar.SerializeLazyObjectPtr(*static_cast<FLazyObjectPtr*>(Value));
    DropIfChanged(Ar, Value, Before);
}

void ULazyObjectProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    for (int32 Index = 0; Index < Count; ++Index)
    {
        static_cast<FLazyObjectPtr*>(Dest)[Index] = static_cast<const FLazyObjectPtr*>(Src)[Index];
    }
}

void ULazyObjectProperty::ClearValueOfKind(void* Data) const
{
    static_cast<FLazyObjectPtr*>(Data)->Reset();
}

void ULazyObjectProperty::InitValueOfKind(void* Data) const
{
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        ::new (static_cast<FLazyObjectPtr*>(Data) + Index) FLazyObjectPtr();
    }
}

FName ULazyObjectProperty::GetTagTypeName() const
{
    static const FName TagType(TEXT("LazyObjectProperty"));
    return TagType;
}

int32 ULazyObjectProperty::GetValueAlignment() const
{
    return int32(alignof(FLazyObjectPtr));
}

bool ULazyObjectProperty::CanHoldWeakReference() const
{
    return true;
}

UObject* ULazyObjectProperty::ReadReferencedObject(const void* Value) const
{
    return static_cast<const FLazyObjectPtr*>(Value)->Get();
}

void ULazyObjectProperty::WriteReferencedObject(void* Value, UObject* Object) const
{
    *static_cast<FLazyObjectPtr*>(Value) = Object;
}

bool ULazyObjectProperty::AcceptsForeignPrivateObjects() const
{
    return true;
}

// ---------------------------------------------------------------------------------------
// UAssetObjectProperty

UAssetObjectProperty::UAssetObjectProperty(const FObjectInitializer& ObjectInitializer)
    : UObjectPropertyBase(ObjectInitializer)
{
    ElementSize = int32(sizeof(FAssetPtr));
}

UAssetObjectProperty::UAssetObjectProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                           uint64 InFlags, UClass* InClass)
    : UObjectPropertyBase(ObjectInitializer, EC_CppProperty, InOffset, InFlags, InClass)
{
    ElementSize = int32(sizeof(FAssetPtr));
}

FString UAssetObjectProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    ExtendedTypeText = GetCPPType();
    return FString(TEXT("ASSETOBJECT"));
}

FString UAssetObjectProperty::GetCPPType(FString*, uint32) const
{
    return FString::Printf(TEXT("TAssetPtr<%s>"), *NativeClassName(PropertyClass));
}

bool UAssetObjectProperty::PassesArgumentByReference() const
{
    return true;
}

void UAssetObjectProperty::LinkValueLayout(FArchive&)
{
    ElementSize = int32(sizeof(FAssetPtr));
    ClearPropertyFlags(CPF_ComputedFlags);
}

bool UAssetObjectProperty::Identical(const void* A, const void* B, uint32) const
{
    static const FStringAssetReference Empty;
    // Asset pointers compare by stored reference only, so a loaded and an unloaded pointer to the
    // same asset match.
    const FStringAssetReference& RefA = A != nullptr ? static_cast<const FAssetPtr*>(A)->GetUniqueID() : Empty;
    const FStringAssetReference& RefB = B != nullptr ? static_cast<const FAssetPtr*>(B)->GetUniqueID() : Empty;
    return RefA == RefB;
}

void UAssetObjectProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    // Reference collectors that neither modify references nor persist data skip asset pointers;
    // persistent archives still serialise them.
    if (Ar.IsObjectReferenceCollector() && !Ar.IsModifyingWeakAndStrongReferences() && !Ar.IsPersistent())
    {
        return;
    }
    FAssetPtr& Pointer = *static_cast<FAssetPtr*>(Value);
    const FStringAssetReference Before = Pointer.GetUniqueID();
    Ar.SerializeAssetPtr(Pointer);
    // A change is detected by comparing stored references, not loaded objects, before the class
    // check runs.
    if ((Ar.IsLoading() || Ar.IsModifyingWeakAndStrongReferences()) && !(Pointer.GetUniqueID() == Before))
    {
        DropMismatchedObject(Value);
    }
}

void UAssetObjectProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, uint32,
                                          UObject*) const
{
    const FAssetPtr& Pointer = *static_cast<const FAssetPtr*>(PropertyValue);
    UObject* Object = Pointer.Get();
    // A loaded object is exported through a reference built from it, and an unloaded one through
    // the stored reference; an invalid reference is written as None.
    const FStringAssetReference Reference = Object != nullptr ? FStringAssetReference(Object) : Pointer.GetUniqueID();
    if (Reference.IsValid())
    {
        ValueStr += Reference.ToString();
    }
    else
    {
        ValueStr += TEXT("None");
    }
}

const TCHAR* UAssetObjectProperty::ImportText(const TCHAR* Buffer, void* Data, uint32, UObject*, FOutputDevice*) const
{
    FAssetPtr& Pointer = *static_cast<FAssetPtr*>(Data);
    FString Path;
    // Accepts None (resets the pointer), a bare path, or Class'Path'. Only the path string is
    // stored and no lookup is made here. Unlike the base parser, no whitespace is skipped before
    // the opening quote.
    const TCHAR* Cursor = ReadToken(Buffer, Path, true);
    if (Cursor == nullptr)
    {
        return nullptr;
    }
    if (IsNoneText(Path))
    {
        Pointer.Reset();
        return Cursor;
    }
    if (*Cursor == TEXT('\''))
    {
        // The first token was a class name; the path follows between single quotes.
        Path.Empty();
        Cursor = ReadToken(Cursor + 1, Path, true);
        if (Cursor == nullptr || *Cursor != TEXT('\''))
        {
            return nullptr;
        }
        ++Cursor;
    }
    FStringAssetReference Reference;
    Reference.AssetPath = Path;
    Pointer = Reference;
    return Cursor;
}

void UAssetObjectProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    for (int32 Index = 0; Index < Count; ++Index)
    {
        static_cast<FAssetPtr*>(Dest)[Index] = static_cast<const FAssetPtr*>(Src)[Index];
    }
}

void UAssetObjectProperty::ClearValueOfKind(void* Data) const
{
    static_cast<FAssetPtr*>(Data)->Reset();
}

void UAssetObjectProperty::DestroyValueOfKind(void* Data) const
{
    // Each of the ArrayDim slots is destroyed in place.
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        (static_cast<FAssetPtr*>(Data) + Index)->~FAssetPtr();
    }
}

void UAssetObjectProperty::InitValueOfKind(void* Data) const
{
    // Each slot is placement-constructed as an empty asset pointer.
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        ::new (static_cast<FAssetPtr*>(Data) + Index) FAssetPtr();
    }
}

FName UAssetObjectProperty::GetTagTypeName() const
{
    static const FName TagType(TEXT("AssetObjectProperty"));
    return TagType;
}

int32 UAssetObjectProperty::GetValueAlignment() const
{
    return int32(alignof(FAssetPtr));
}

bool UAssetObjectProperty::CanHoldWeakReference() const
{
    return true;
}

UObject* UAssetObjectProperty::ReadReferencedObject(const void* Value) const
{
    return static_cast<const FAssetPtr*>(Value)->Get();
}

void UAssetObjectProperty::WriteReferencedObject(void* Value, UObject* Object) const
{
    *static_cast<FAssetPtr*>(Value) = Object;
}

bool UAssetObjectProperty::AcceptsForeignPrivateObjects() const
{
    return true;
}

// ---------------------------------------------------------------------------------------
// UAssetClassProperty

UAssetClassProperty::UAssetClassProperty(const FObjectInitializer& ObjectInitializer)
    : UAssetObjectProperty(ObjectInitializer)
{
}

UAssetClassProperty::UAssetClassProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                         uint64 InFlags, UClass* InMetaClass)
    : UAssetObjectProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags, UClass::StaticClass()),
      MetaClass(InMetaClass)
{
}

void UAssetClassProperty::Serialize(FArchive& Ar)
{
    // MetaClass follows the base data; unlike the other class-carrying properties here, nothing is
    // recorded for placeholders on load.
    Super::Serialize(Ar);
    UObject* Referenced = MetaClass;
    Ar << Referenced;
    MetaClass = static_cast<UClass*>(Referenced);
}

FString UAssetClassProperty::GetCPPType(FString*, uint32) const
{
    return FString::Printf(TEXT("TAssetSubclassOf<%s> "), *NativeClassName(MetaClass));
}

bool UAssetClassProperty::IsSameKindAs(const UProperty* Other) const
{
    return Super::IsSameKindAs(Other) && static_cast<const UAssetClassProperty*>(Other)->MetaClass == MetaClass;
}

// ---------------------------------------------------------------------------------------
// UInterfaceProperty

UInterfaceProperty::UInterfaceProperty(const FObjectInitializer& ObjectInitializer) : UProperty(ObjectInitializer)
{
    ElementSize = int32(sizeof(FScriptInterface));
}

UInterfaceProperty::UInterfaceProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                       uint64 InFlags, UClass* InInterfaceClass)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags), InterfaceClass(InInterfaceClass)
{
    ElementSize = int32(sizeof(FScriptInterface));
}

void UInterfaceProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    UObject* Referenced = InterfaceClass;
    Ar << Referenced;
    InterfaceClass = static_cast<UClass*>(Referenced);
    if (Ar.IsLoading())
    {
        RecordPlaceholderClassReference(this, InterfaceClass);
    }
}

UClass* UInterfaceProperty::GetNativeInterface() const
{
    // Walks from InterfaceClass up the superclass chain to the first native class. Its name,
    // prefixed with I, spells the C++ interface type; when none is found the result is just "I".
    for (UClass* Class = InterfaceClass; Class != nullptr; Class = Class->GetSuperClass())
    {
        if (Class->HasAnyClassFlags(CLASS_Native))
        {
            return Class;
        }
    }
    return nullptr;
}

FString UInterfaceProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    UClass* Native = GetNativeInterface();
    ExtendedTypeText = FString::Printf(TEXT("I%s"), Native != nullptr ? *Native->GetName() : TEXT(""));
    return FString(TEXT("TINTERFACE"));
}

FString UInterfaceProperty::GetCPPType(FString* ExtendedTypeText, uint32) const
{
    if (ExtendedTypeText != nullptr)
    {
        UClass* Native = GetNativeInterface();
        *ExtendedTypeText = FString::Printf(TEXT("<I%s>"), Native != nullptr ? *Native->GetName() : TEXT(""));
    }
    return FString(TEXT("TScriptInterface"));
}

FString UInterfaceProperty::GetCPPTypeForwardDeclaration() const
{
    UClass* Native = GetNativeInterface();
    return FString::Printf(TEXT("class I%s;"), Native != nullptr ? *Native->GetName() : TEXT(""));
}

void UInterfaceProperty::LinkValueLayout(FArchive&)
{
    ElementSize = int32(sizeof(FScriptInterface));
    SetPropertyFlags(CPF_ComputedFlags);
    // The computed flags are set first, then instancing and export flags are cleared, so interface
    // values never take part in subobject instancing or object export.
    ClearPropertyFlags(CPF_InstancedReference | CPF_ExportObject | CPF_ContainsInstancedReference);
}

bool UInterfaceProperty::Identical(const void* A, const void* B, uint32) const
{
    static const FScriptInterface Empty;
    const FScriptInterface& ValueA = A != nullptr ? *static_cast<const FScriptInterface*>(A) : Empty;
    const FScriptInterface& ValueB = B != nullptr ? *static_cast<const FScriptInterface*>(B) : Empty;
    // Different objects differ. For the same object, a null pair matches; otherwise the interface
    // addresses must agree as well.
    if (ValueA.GetObject() != ValueB.GetObject())
    {
        return false;
    }
    return ValueA.GetObject() == nullptr || ValueA.InterfacePointer == ValueB.InterfacePointer;
}

void UInterfaceProperty::SerializeItem(FArchive& Ar, void* Value, int32, const void*) const
{
    FScriptInterface& Interface = *static_cast<FScriptInterface*>(Value);
    // Only the object is serialised. On load the interface address is recomputed from the object
    // and InterfaceClass, and is null when either is missing.
    UObject* Object = Interface.ObjectPointer;
    Ar << Object;
    Interface.ObjectPointer = Object;
    if (Ar.IsLoading())
    {
        Interface.InterfacePointer =
            (Object != nullptr && InterfaceClass != nullptr) ? Object->GetInterfaceAddress(InterfaceClass) : nullptr;
    }
}

bool UInterfaceProperty::NetSerializeValue(FArchive&, UPackageMap*, void*, TArray<uint8>*) const
{
    // Interface values are not sent over the network; false is always returned.
    return false;
}

void UInterfaceProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent,
                                        uint32 PortFlags, UObject* ExportRootScope) const
{
    UObject* Object = static_cast<const FScriptInterface*>(PropertyValue)->GetObject();
    if (Object == nullptr)
    {
        ValueStr += TEXT("None");
        return;
    }
    // Written like an object reference path, Class'Path', but with no quoting and no bare-name
    // form for subobjects.
    const FString PathName = Object->GetPathName(ExportStopOuter(Object, Parent, PortFlags, ExportRootScope));
    ValueStr += FString::Printf(TEXT("%s'%s'"), *Object->GetClass()->GetName(), *PathName);
}

const TCHAR* UInterfaceProperty::ImportText(const TCHAR* Buffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                            FOutputDevice* ErrorText) const
{
    FScriptInterface& Interface = *static_cast<FScriptInterface*>(Data);
    const TCHAR* Start = Buffer;
    UObject* Found = nullptr;
    // A failed parse leaves Found null, so SetObject clears the value before nullptr is returned.
    // A None gives an empty value and the position just after it.
    if (!UObjectPropertyBase::ParseObjectReferenceText(this, OwnerObject, UObject::StaticClass(), PortFlags, Buffer,
                                                       Found))
    {
        Interface.SetObject(Found);
        return nullptr;
    }
    if (Found == nullptr)
    {
        Interface.ObjectPointer = nullptr;
        Interface.InterfacePointer = nullptr;
        return Buffer;
    }
    // An object lacking the required interface is refused. The logged error quotes the text from
    // where parsing began, and the old value is kept.
    void* Address = InterfaceClass != nullptr ? Found->GetInterfaceAddress(InterfaceClass) : nullptr;
    if (Address == nullptr)
    {
        if (ErrorText != nullptr)
        {
            ErrorText->Logf(TEXT("%s: specified object doesn't implement the required interface class '%s': %s"),
                            *GetFullName(), InterfaceClass != nullptr ? *InterfaceClass->GetName() : TEXT("None"),
                            Start);
        }
        return nullptr;
    }
    // Object and interface address are written together so that they always describe the same
    // object.
    Interface.ObjectPointer = Found;
    Interface.InterfacePointer = Address;
    return Buffer;
}

void UInterfaceProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Count slots are copied by FScriptInterface assignment, object and interface address
        // together.
        static_cast<FScriptInterface*>(Dest)[Index] = static_cast<const FScriptInterface*>(Src)[Index];
    }
}

void UInterfaceProperty::ClearValueOfKind(void* Data) const
{
    *static_cast<FScriptInterface*>(Data) = FScriptInterface();
}

void UInterfaceProperty::InitValueOfKind(void* Data) const
{
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        ::new (static_cast<FScriptInterface*>(Data) + Index) FScriptInterface();
    }
}

int32 UInterfaceProperty::GetValueAlignment() const
{
    return int32(alignof(FScriptInterface));
}

bool UInterfaceProperty::CanHoldStrongReference() const
{
    return true;
}

void UInterfaceProperty::EmitReferenceTokens(UClass& OwnerClass, int32 BaseOffset) const
{
    // Same token layout as UObjectProperty, with an FScriptInterface stride; the object reference
    // sits at the start of each slot.
    OwnerClass.EmitFixedArrayBegin(BaseOffset + Offset, GetFName(), int32(sizeof(FScriptInterface)), ArrayDim);
    OwnerClass.EmitObjectReference(BaseOffset + Offset, GetFName());
    OwnerClass.EmitFixedArrayEnd(ArrayDim);
}

bool UInterfaceProperty::IsSameKindAs(const UProperty* Other) const
{
    return Super::IsSameKindAs(Other) && static_cast<const UInterfaceProperty*>(Other)->InterfaceClass == InterfaceClass;
}

// ---------------------------------------------------------------------------------------
// Class families and creators

VT_IMPLEMENT_INTRINSIC_CLASS(UObjectPropertyBase, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UObjectPropertyBase, PropertyClass), FName(TEXT("PropertyClass")));)
VT_IMPLEMENT_INTRINSIC_CLASS(UObjectProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UClassProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UClassProperty, MetaClass), FName(TEXT("MetaClass")));)
VT_IMPLEMENT_INTRINSIC_CLASS(UWeakObjectProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(ULazyObjectProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UAssetObjectProperty, UField, )
VT_IMPLEMENT_INTRINSIC_CLASS(UAssetClassProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UAssetClassProperty, MetaClass), FName(TEXT("MetaClass")));)
VT_IMPLEMENT_INTRINSIC_CLASS(UInterfaceProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UInterfaceProperty, InterfaceClass), FName(TEXT("InterfaceClass")));)

namespace
{
UProperty* CreateObjectProperty(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset, uint64 Flags)
{
    // Creates a public object property under Outer, with the class given by the declared type.
    return new (Outer, Name, RF_Public)
        UObjectProperty(FObjectInitializer(), EC_CppProperty, Offset, Flags, Type.GetPropertyClass());
}

UProperty* CreateWeakObjectProperty(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset, uint64 Flags)
{
    return new (Outer, Name, RF_Public)
        UWeakObjectProperty(FObjectInitializer(), EC_CppProperty, Offset, Flags, Type.GetPropertyClass());
}

UProperty* CreateClassProperty(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset, uint64 Flags)
{
    // GetMetaClass is a function pointer that may be absent. MetaClass is then null, and
    // ImportText accepts any class.
    return new (Outer, Name, RF_Public) UClassProperty(FObjectInitializer(), EC_CppProperty, Offset, Flags,
                                                       Type.GetMetaClass != nullptr ? Type.GetMetaClass() : nullptr);
}

// Each registrant ties one property kind to its creator function.
FPropertyCreatorRegistrant GObjectPropertyCreator(EPropertyKind::Object, &CreateObjectProperty);
FPropertyCreatorRegistrant GWeakObjectPropertyCreator(EPropertyKind::WeakObject, &CreateWeakObjectProperty);
FPropertyCreatorRegistrant GClassPropertyCreator(EPropertyKind::Class, &CreateClassProperty);
} // namespace

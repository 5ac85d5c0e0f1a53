// UStructProperty: a value of a script structure embedded in its container. The value work
// goes to the structure (native operations when its flags say so, member-wise otherwise);
// this kind adds the framing: the choice of serialized form and the member-list text.
#include "UObject/PropertyContainer.h"

#include "HAL/Memory.h"
#include "Misc/FatalError.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/CoreStructs.h"
#include "UObject/Enum.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/SubobjectInstanceGraph.h"

namespace
{
// Structures under examination by the recursive queries; a structure met again counts as
// holding nothing, which ends cycles.
TArray<const UStruct*>& StructsUnderExamination()
{
    // One function-local list is shared by every call of AnyMember and used as a stack: each call
    // pushes its structure and pops it before returning.
    static TArray<const UStruct*> Structs;
    return Structs;
}

template <class TQuery>
bool AnyMember(const UScriptStruct* Struct, TQuery Query)
{
    // A missing structure holds nothing, so every query on it is false.
    if (Struct == nullptr)
    {
        return false;
    }
    TArray<const UStruct*>& Examined = StructsUnderExamination();
    // Linear scan of the stack. For example, if A holds a B that holds an A, querying A pushes A
    // and then B; the inner A is found here and answers false, which ends the recursion.
    for (const UStruct* Entry : Examined)
    {
        if (Entry == Struct)
        {
            return false;
        }
    }
    Examined.Add(Struct);
    bool bResult = false;
    // Members are visited in property-chain order, and the walk stops at the first match. The
    // query itself may recurse into AnyMember through a nested structure member.
    for (UProperty* Property = Struct->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
    {
        if (Query(Property))
        {
            bResult = true;
            break;
        }
    }
    // Pops the entry pushed above on both the match and no-match paths, keeping the stack
    // balanced.
    Examined.RemoveAt(Examined.Num() - 1);
    return bResult;
}

bool IsLineBreak(TCHAR Character)
{
    // Line feed and carriage return both end a member when ImportText scans for its separator.
    return Character == TEXT('\n') || Character == TEXT('\r');
}
} // namespace

UStructProperty::UStructProperty(const FObjectInitializer& ObjectInitializer)
    : UProperty(ObjectInitializer)
{
}

UStructProperty::UStructProperty(const FObjectInitializer& ObjectInitializer, ECppProperty, int32 InOffset,
                                 uint64 InFlags, UScriptStruct* InStruct)
    : UProperty(ObjectInitializer, EC_CppProperty, InOffset, InFlags)
    , Struct(InStruct)
{
    // With no structure the element size is zero. LinkValueLayout later replaces this size with
    // the aligned instance size.
    ElementSize = InStruct != nullptr ? InStruct->GetPropertiesSize() : 0;
}

void UStructProperty::PreloadStructMembers() const
{
    // There is nothing to preload when there is no structure or the structure has no linker.
    ULinkerLoad* StructLinker = Struct != nullptr ? Struct->GetLinker() : nullptr;
    if (StructLinker == nullptr)
    {
        return;
    }
    // The structure's linker defers its dependencies while this property's linker does.
    const ULinkerLoad* OwnLinker = GetLinker();
    // Only the defer-dependencies bit is taken from this property's linker. If this linker has it
    // set and the structure's linker does not, the structure's linker holds it just for the
    // PreloadMembers call.
    const uint32 Deferring = OwnLinker != nullptr ? (OwnLinker->LoadFlags & LoadFlag_DeferDependencies) : 0u;
    const uint32 SavedFlags = StructLinker->LoadFlags;
    StructLinker->LoadFlags |= Deferring;
    Struct->PreloadMembers();
    // The structure linker's flags are restored exactly, so the borrowed bit does not outlive the
    // call.
    StructLinker->LoadFlags = SavedFlags;
}

void UStructProperty::Serialize(FArchive& Ar)
{
    UProperty::Serialize(Ar);
    // When loading persistently through a package linker with no structure set, Struct starts as
    // the fallback before the reference is read.
    if (Ar.IsPersistent() && Ar.GetPackageLinker() != nullptr && Ar.IsLoading() && Struct == nullptr)
    {
        Struct = GetFallbackStruct();
    }
    UObject* StructObject = Struct;
    // The reference travels as a UObject pointer for the archive operator and is cast back to a
    // script structure afterwards.
    Ar << StructObject;
    Struct = static_cast<UScriptStruct*>(StructObject);
    if (Struct != nullptr)
    {
        // Members are preloaded after every serialize that leaves a structure, whether loading or
        // saving.
        PreloadStructMembers();
    }
}

FString UStructProperty::GetTypeMacroWord(FString& ExtendedTypeText) const
{
    ExtendedTypeText = GetCPPType(nullptr, 0);
    return FString(TEXT("STRUCT"));
}

FString UStructProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
    (void)ExtendedTypeText;
    (void)CPPExportFlags;
    // The C++ type is F followed by the structure name, for example FVector for a structure named
    // Vector, and FNone when there is no structure.
    return FString::Printf(TEXT("F%s"), Struct ? *Struct->GetName() : TEXT("None"));
}

FString UStructProperty::GetCPPTypeForwardDeclaration() const
{
    return FString::Printf(TEXT("struct F%s;"), Struct ? *Struct->GetName() : TEXT("None"));
}

void UStructProperty::LinkValueLayout(FArchive& Ar)
{
    // The structure is preloaded before its size and flags are read. If it is still missing, the
    // fallback is used.
    Ar.Preload(Struct);
    if (Struct == nullptr)
    {
        Struct = GetFallbackStruct();
    }
    PreloadStructMembers();
    if (Struct == nullptr)
    {
        ElementSize = 0;
        return;
    }
    // ElementSize becomes the aligned instance size, replacing the properties size set in the
    // constructor.
    ElementSize = Struct->AlignedInstanceSize();
    // Layout flags are copied from the structure flags. They are only set here, never cleared.
    if (Struct->HasAnyStructFlags(STRUCT_IsPlainOldData))
    {
        SetPropertyFlags(CPF_IsPlainOldData);
    }
    if (Struct->HasAnyStructFlags(STRUCT_NoDestructor))
    {
        SetPropertyFlags(CPF_NoDestructor);
    }
    if (Struct->HasAnyStructFlags(STRUCT_ZeroConstructor))
    {
        SetPropertyFlags(CPF_ZeroConstructor);
    }
}

bool UStructProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
    // The comparison belongs to the structure. Struct must be set, as it must be for the value
    // methods below that dereference it.
    return Struct->IdenticalValues(A, B, PortFlags);
}

bool UStructProperty::PrefersUntaggedForm(FArchive& Ar) const
{
    // The untagged form is chosen for archives that neither load nor save, when binary property
    // serialization is wanted, or when the structure is binary-only or serializes natively.
    return (!Ar.IsLoading() && !Ar.IsSaving()) || Ar.WantBinaryPropertySerialization()
        || Struct->HasAnyStructFlags(STRUCT_BinaryOnly | STRUCT_SerializeNative);
}

void UStructProperty::SerializeItem(FArchive& Ar, void* Value, int32 MaxReadBytes, const void* Defaults) const
{
    // Unlike PrefersUntaggedForm, native serialization alone does not make this binary; bNative is
    // tracked separately.
    const bool bBinary = (!Ar.IsLoading() && !Ar.IsSaving()) || Ar.WantBinaryPropertySerialization()
        || Struct->HasAnyStructFlags(STRUCT_BinaryOnly);
    const bool bNative = Struct->HasAnyStructFlags(STRUCT_SerializeNative);

    bool bSerialized = false;
    if (bBinary || bNative)
    {
        Ar.Preload(Struct);
        // Native serialize may return false, in which case the generic path below runs instead.
        if (bNative && Struct->GetNativeOps() != nullptr)
        {
            bSerialized = Struct->GetNativeOps()->Serialize(Ar, Value);
        }
    }
    if (!bSerialized)
    {
        // The delta form needs all of these: binary mode, a non-persistent archive, non-zero port
        // flags, a non-atomic structure and defaults to compare against. Otherwise the whole
        // instance goes untagged.
        if (bBinary && !Ar.IsPersistent() && Ar.GetPortFlags() != 0 && !Struct->HasAnyStructFlags(STRUCT_Atomic)
            && Defaults != nullptr)
        {
            // Delta against the defaults: only elements that differ travel; reader and writer
            // make the same choices.
            for (UProperty* Property = Struct->PropertyChain; Property != nullptr;
                 Property = Property->NextInPropertyChain)
            {
                if (!Property->TakesPartInSerialization(Ar))
                {
                    continue;
                }
                for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
                {
                    void* Element = Property->ContainerPtrToValuePtr<void>(Value, Index);
                    const void* DefaultElement = Property->ContainerPtrToValuePtr<void>(Defaults, Index);
                    // Each array element of each member taking part is sent only when it differs
                    // from its default. For example, a member with ArrayDim 3 whose element 1
                    // alone changed writes one item.
                    if (!Property->Identical(Element, DefaultElement, Ar.GetPortFlags()))
                    {
                        // The archive's current property is set to the member for the nested call
                        // and put back afterwards, so outer code sees its own property again.
                        UField* Saved = Ar.GetCurrentProperty();
                        Ar.SetCurrentProperty(Property);
                        Property->SerializeItem(Ar, Element, 0, DefaultElement);
                        Ar.SetCurrentProperty(Saved);
                    }
                }
            }
        }
        else
        {
            Struct->SerializeInstanceUntagged(Ar, Value, MaxReadBytes);
        }
    }

    // The after-serialize hook runs on every path, native or generic, whenever the structure asks
    // for it.
    if (Struct->HasAnyStructFlags(STRUCT_PostSerializeNative) && Struct->GetNativeOps() != nullptr)
    {
        Struct->GetNativeOps()->AfterSerialize(Ar, Value);
    }
}

bool UStructProperty::NetSerializeValue(FArchive& Ar, UPackageMap* Map, void* Data, TArray<uint8>* MetaData) const
{
    (void)MetaData;
    // Only native net serialization is supported, and the success flag it reports is not read.
    if (Struct->HasAnyStructFlags(STRUCT_NetSerializeNative) && Struct->GetNativeOps() != nullptr)
    {
        bool bSuccess = true;
        return Struct->GetNativeOps()->NetSerialize(Ar, Map, bSuccess, Data);
    }
    // Any other structure ends in a fatal error; the return after it only satisfies the signature.
    VT_FATAL_ERROR(TEXT("Deprecated code path"));
    return false;
}

void UStructProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                     UObject* Parent, uint32 PortFlags, UObject* ExportRootScope) const
{
    // A native exporter that returns false falls back to the generic member-list text.
    if (Struct->HasAnyStructFlags(STRUCT_ExportTextItemNative) && Struct->GetNativeOps() != nullptr
        && Struct->GetNativeOps()->ExportTextItem(ValueStr, PropertyValue, DefaultValue, Parent, int32(PortFlags),
                                                  ExportRootScope))
    {
        return;
    }
    ExportStructPropertiesText(Struct, ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
}

const TCHAR* UStructProperty::ImportText(const TCHAR* InBuffer, void* Data, uint32 PortFlags, UObject* OwnerObject,
                                         FOutputDevice* ErrorText) const
{
    if (Struct->HasAnyStructFlags(STRUCT_ImportTextItemNative) && Struct->GetNativeOps() != nullptr)
    {
        // The native importer works on a copy of the buffer pointer, so a failed attempt leaves
        // InBuffer intact for the text parse below.
        const TCHAR* NativeBuffer = InBuffer;
        if (Struct->GetNativeOps()->ImportTextItem(NativeBuffer, Data, int32(PortFlags), OwnerObject, ErrorText))
        {
            return NativeBuffer;
        }
    }

    const FString PropertyName = GetName();
    const TCHAR* Buffer = InBuffer;
    // Generic text is a parenthesized list, and no whitespace is allowed before the opening
    // parenthesis.
    if (*Buffer != TEXT('('))
    {
        if (ErrorText != nullptr)
        {
            ErrorText->Logf(TEXT("%sImportText (%s): Missing opening parenthesis: %s"), TEXT(""), *PropertyName, InBuffer);
        }
        return nullptr;
    }
    ++Buffer;
    Buffer = SkipWhitespace(Buffer);
    // An empty list such as "()" or "( )" imports nothing and returns just past the closing
    // parenthesis.
    if (*Buffer == TEXT(')'))
    {
        return Buffer + 1;
    }

    // Member values are read in quoted form, so string members must appear in quotes. The
    // defined-property list is shared by all members of this list.
    PortFlags |= PORT_Quoted;
    TArray<FDefinedProperty> DefinedProperties;
    for (;;)
    {
        Buffer = ImportMemberAssignment(Buffer, static_cast<uint8*>(Data), Struct, OwnerObject, PortFlags, ErrorText,
                                        DefinedProperties);
        if (Buffer == nullptr)
        {
            return nullptr;
        }
        Buffer = SkipWhitespace(Buffer);

        // Skip the rest of this member up to its separator at depth 0.
        int32 Depth = 0;
        // The scan stops at a zero, at a line break, or at a comma or closing parenthesis at depth
        // 0. For example, in the leftover "x,)" ,B=3) the quoted run is skipped whole and the scan
        // stops at the comma before B.
        while (*Buffer != 0 && !IsLineBreak(*Buffer))
        {
            if (*Buffer == TEXT('"'))
            {
                const TCHAR* QuoteStart = Buffer;
                ++Buffer;
                while (*Buffer != 0 && *Buffer != TEXT('"') && !IsLineBreak(*Buffer))
                {
                    // A backslash skips the next character, so an escaped quote does not end the
                    // quoted run.
                    if (*Buffer == TEXT('\\') && Buffer[1] != 0)
                    {
                        ++Buffer;
                    }
                    ++Buffer;
                }
                if (*Buffer != TEXT('"'))
                {
                    if (ErrorText != nullptr)
                    {
                        ErrorText->Logf(TEXT("%sImportText (%s): Bad quoted string at: %s"), TEXT(""), *PropertyName,
                                        QuoteStart);
                    }
                    return nullptr;
                }
                ++Buffer;
                continue;
            }
            if (Depth == 0 && (*Buffer == TEXT(',') || *Buffer == TEXT(')')))
            {
                break;
            }
            if (*Buffer == TEXT('('))
            {
                ++Depth;
            }
            else if (*Buffer == TEXT(')'))
            {
                --Depth;
                if (Depth < 0)
                {
                    if (ErrorText != nullptr)
                    {
                        ErrorText->Logf(TEXT("%sImportText (%s): Too many closing parenthesis in: %s"), TEXT(""),
                                        *PropertyName, InBuffer);
                    }
                    return nullptr;
                }
            }
            ++Buffer;
        }
        // Reaching the end with parentheses still open is an error. A line break, or the end at
        // depth 0, falls through to the missing-parenthesis error below.
        if (*Buffer == 0 && Depth > 0)
        {
            if (ErrorText != nullptr)
            {
                ErrorText->Logf(TEXT("%sImportText(%s): Not enough closing parenthesis in: %s"), TEXT(""),
                                *PropertyName, InBuffer);
            }
            return nullptr;
        }

        // A comma moves on to the next member assignment.
        if (*Buffer == TEXT(','))
        {
            ++Buffer;
            continue;
        }
        if (*Buffer != TEXT(')'))
        {
            if (ErrorText != nullptr)
            {
                ErrorText->Logf(TEXT("%sImportText (%s): Missing closing parenthesis: %s"), TEXT(""), *PropertyName,
                                InBuffer);
            }
            return nullptr;
        }
        // Buffer is on the closing parenthesis here, and the return points just past it.
        Buffer = SkipWhitespace(Buffer);
        return Buffer + 1;
    }
}

void UStructProperty::CopyValuesOfKind(void* Dest, const void* Src, int32 Count) const
{
    // Copy, clear, destroy and init all delegate to the structure. Clear covers one instance,
    // while destroy and init cover ArrayDim.
    Struct->CopyValues(Dest, Src, Count);
}

void UStructProperty::ClearValueOfKind(void* Data) const
{
    Struct->ClearValues(Data, 1);
}

void UStructProperty::DestroyValueOfKind(void* Data) const
{
    Struct->DestroyInstances(Data, ArrayDim);
}

void UStructProperty::InitValueOfKind(void* Data) const
{
    Struct->InitInstances(Data, ArrayDim);
}

bool UStructProperty::HasLocalizedValue() const
{
    // The value is localized if this property is flagged or if any member, searched recursively,
    // is localized.
    return HasAnyPropertyFlags(CPF_Localized)
        || AnyMember(Struct, [](UProperty* Property) { return Property->HasLocalizedValue(); });
}

void UStructProperty::ReplaceSubobjectsPerInstance(void* Data, const void* DefaultData, UObject* Owner,
                                                   FSubobjectInstanceGraph* InstanceGraph)
{
    // There is nothing to do without data or a structure.
    if (Data == nullptr || Struct == nullptr)
    {
        return;
    }
    for (int32 Index = 0; Index < ArrayDim; ++Index)
    {
        // Element offsets use 64-bit arithmetic. For example, Index 2 with ElementSize 24 starts
        // 48 bytes into Data, and the default element starts at the same offset when defaults
        // exist.
        uint8* Value = static_cast<uint8*>(Data) + int64(Index) * ElementSize;
        const uint8* DefaultValue =
            DefaultData != nullptr ? static_cast<const uint8*>(DefaultData) + int64(Index) * ElementSize : nullptr;
        for (UProperty* Property = Struct->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
        {
            // Only members flagged as holding instanced references, directly or inside them, are
            // visited.
            if (!Property->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference))
            {
                continue;
            }
            Property->ReplaceSubobjectsPerInstance(Property->ContainerPtrToValuePtr<void>(Value),
                                                   DefaultValue ? Property->ContainerPtrToValuePtr<void>(DefaultValue)
                                                                : nullptr,
                                                   Owner, InstanceGraph);
        }
    }
}

int32 UStructProperty::GetValueAlignment() const
{
    // With no structure, the alignment falls back to 1.
    return Struct != nullptr ? Struct->GetMinAlignment() : 1;
}

bool UStructProperty::CanHoldStrongReference() const
{
    // Strong and weak reference queries answer true when any member can hold one, and cycles
    // answer false.
    return AnyMember(Struct, [](UProperty* Property) { return Property->CanHoldStrongReference(); });
}

bool UStructProperty::CanHoldWeakReference() const
{
    return AnyMember(Struct, [](UProperty* Property) { return Property->CanHoldWeakReference(); });
}

bool UStructProperty::IsSameKindAs(const UProperty* Other) const
{
    // The cast runs only after the base check passes, by short-circuit. The same kind also
    // requires the very same structure.
    return UProperty::IsSameKindAs(Other) && static_cast<const UStructProperty*>(Other)->Struct == Struct;
}

// ---------------------------------------------------------------------------------------
// Registration and creation from declarations

VT_IMPLEMENT_INTRINSIC_CLASS(UStructProperty, UField,
    Class->EmitObjectReference(VT_MEMBER_OFFSET(UStructProperty, Struct), FName(TEXT("Struct")));)

namespace
{
UProperty* CreateStructProperty(UObject* Outer, FName Name, const FPropertyType& Type, int32 Offset,
                                uint64 PropertyFlags)
{
    // The structure is looked up by its name. A missing name or a failed lookup gives the fallback
    // structure instead.
    UScriptStruct* Struct = Type.StructName != nullptr ? VtReflection::FindReflectedStruct(Type.StructName) : nullptr;
    if (Struct == nullptr)
    {
        Struct = GetFallbackStruct();
    }
    return new (Outer, Name, RF_Public) UStructProperty(FObjectInitializer(), EC_CppProperty, Offset, PropertyFlags,
                                                         Struct);
}

// Registers the struct creator for EPropertyKind::Struct during static initialization, like the
// name and string creators.
FPropertyCreatorRegistrant GStructPropertyCreator(EPropertyKind::Struct, &CreateStructProperty);
} // namespace

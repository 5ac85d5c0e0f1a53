// Script structures: native operations binding, computed flags, instance initialisation,
// destruction, comparison, copying and clearing, and the building of reflected structures.
#include "UObject/ScriptStruct.h"

#include "HAL/CriticalSection.h"
#include "HAL/Memory.h"
#include "Misc/FatalError.h"
#include "Serialization/Archive.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

namespace
{
// Operations parked by structure name until the structure prepares.
TMap<FName, FNativeStructOps*>& DeferredNativeStructOps()
{
    // The map is allocated on first use and never freed, so registrants running during static
    // initialisation can use it whatever the construction order, and it stays valid through
    // shutdown.
    static TMap<FName, FNativeStructOps*>* Map = new TMap<FName, FNativeStructOps*>();
    return *Map;
}

// Structures flagged as message types, keyed by name string; every read and write of Structs
// happens under Lock.
struct FMessageTypeMap
{
    FCriticalSection Lock;
    TMap<FString, UScriptStruct*> Structs;
};

FMessageTypeMap& MessageTypes()
{
    // Same first-use allocation as the deferred operations map, so message types can be registered
    // or looked up at any point in startup or shutdown.
    static FMessageTypeMap* Map = new FMessageTypeMap();
    return *Map;
}

// Getters of the reflected structures by name.
TMap<FName, VtReflection::FReflectedStructGetter>& ReflectedStructGetters()
{
    // Same first-use allocation; getters may be registered from static registrants before any
    // other code runs.
    static TMap<FName, VtReflection::FReflectedStructGetter>* Map =
        new TMap<FName, VtReflection::FReflectedStructGetter>();
    return *Map;
}

// True when Property ends beyond the first Covered bytes of an instance.
bool EndsBeyond(const UProperty* Property, int32 Covered)
{
    // The end offset is computed in 64 bits so that Offset + ArrayDim * ElementSize cannot wrap.
    // For example, Offset 8, ArrayDim 2 and ElementSize 4 end at 16, which is beyond Covered 12
    // but not beyond Covered 16.
    return int64(Property->Offset) + int64(Property->ArrayDim) * int64(Property->ElementSize) > int64(Covered);
}
} // namespace

VT_IMPLEMENT_INTRINSIC_CLASS(UScriptStruct, UObject, )

UScriptStruct::UScriptStruct(const FObjectInitializer& ObjectInitializer) : UStruct(ObjectInitializer) {}

// When native operations are given, their Size and Alignment replace InSize and InAlignment and
// STRUCT_Native is added to the flags.
UScriptStruct::UScriptStruct(const FObjectInitializer& ObjectInitializer, UScriptStruct* InSuperStruct,
                             FNativeStructOps* InNativeOps, uint32 InStructFlags, int32 InSize, int32 InAlignment)
    : UStruct(ObjectInitializer, InSuperStruct, InNativeOps ? InNativeOps->Size : InSize,
              InNativeOps ? InNativeOps->Alignment : InAlignment)
    , StructFlags(InStructFlags | (InNativeOps ? uint32(STRUCT_Native) : 0u))
    , NativeOps(InNativeOps)
    , bNativeOpsInherited(false)
    , bNativeOpsPrepared(false)
{
    // Binding here means the flags derived from the operations are set before the structure is
    // linked or used.
    PrepareNativeOps();
}

// Operations can be registered before their structure exists. A second registration under the same
// name replaces the first and deletes the earlier object, so the map owns what it holds.
void UScriptStruct::DeferNativeStructOps(FName Name, FNativeStructOps* Ops)
{
    TMap<FName, FNativeStructOps*>& Map = DeferredNativeStructOps();
    if (FNativeStructOps** Existing = Map.Find(Name))
    {
        if (*Existing != Ops)
        {
            // The old object is deleted only when it differs from Ops, so registering the same
            // object twice does not free it.
            delete *Existing;
        }
        *Existing = Ops;
        return;
    }
    Map.Add(Name, Ops);
}

// Returns null when nothing is registered under Name. The entry is left in place, so each
// structure of that name finds the same operations.
FNativeStructOps* UScriptStruct::FindDeferredNativeStructOps(FName Name)
{
    FNativeStructOps** Found = DeferredNativeStructOps().Find(Name);
    return Found != nullptr ? *Found : nullptr;
}

// Takes the same lock PrepareNativeOps takes when registering. Returns null for an unknown name.
UScriptStruct* UScriptStruct::FindMessageType(const FString& Name)
{
    FMessageTypeMap& Map = MessageTypes();
    FScopeLock Guard(&Map.Lock);
    UScriptStruct** Found = Map.Structs.Find(Name);
    return Found != nullptr ? *Found : nullptr;
}

// Binds native operations once and turns their capabilities into StructFlags. bNativeOpsPrepared
// makes later calls do nothing until ResetNativeOps clears it.
void UScriptStruct::PrepareNativeOps()
{
    if (bNativeOpsPrepared)
    {
        return;
    }
    if (NativeOps == nullptr)
    {
        // Operations not passed to the constructor are looked up in the deferred map by this
        // structure's name.
        NativeOps = FindDeferredNativeStructOps(GetFName());
        if (NativeOps == nullptr)
        {
            // A structure flagged native must find operations. One without the flag simply has
            // none and is marked prepared.
            if ((StructFlags & STRUCT_Native) != 0)
            {
                VT_FATAL_ERROR(TEXT("Couldn't bind to native struct %s. Headers need to be rebuilt, or a noexport class "
                                    "is missing a IMPLEMENT_STRUCT."),
                               *GetName());
            }
            bNativeOpsPrepared = true;
            return;
        }
    }
    bNativeOpsInherited = false;

    FNativeStructOps* Ops = NativeOps;
    if (Ops->CanSerialize())
    {
        StructFlags |= STRUCT_SerializeNative;
    }
    if (Ops->RunsAfterSerialize())
    {
        StructFlags |= STRUCT_PostSerializeNative;
    }
    if (Ops->CanNetSerialize())
    {
        StructFlags |= STRUCT_NetSerializeNative;
    }
    if (Ops->CanNetDeltaSerialize())
    {
        StructFlags |= STRUCT_NetDeltaSerializeNative;
    }
    // Plain old data implies no destructor and copies as bytes, so STRUCT_CopyNative and the
    // destructor check apply only otherwise.
    if (Ops->IsPlainOldData())
    {
        StructFlags |= STRUCT_IsPlainOldData | STRUCT_NoDestructor;
    }
    else
    {
        if (Ops->CanCopy())
        {
            StructFlags |= STRUCT_CopyNative;
        }
        if (!Ops->NeedsDestructor())
        {
            StructFlags |= STRUCT_NoDestructor;
        }
    }
    // STRUCT_ZeroConstructor lets callers treat zeroed memory as a constructed instance.
    if (Ops->ConstructIsZeroFill())
    {
        StructFlags |= STRUCT_ZeroConstructor;
    }
    else if (Ops->IsPlainOldData() && Ops->Size > 0)
    {
        // A constructor that writes only zeros makes zero-filled memory a constructed value.
        uint8* Probe = static_cast<uint8*>(FMemory::Malloc(SIZE_T(Ops->Size), SIZE_T(Ops->Alignment > 0 ? Ops->Alignment : 1)));
        FMemory::Memzero(Probe, SIZE_T(Ops->Size));
        Ops->Construct(Probe);
        Ops->Construct(Probe);
        // The probe starts zeroed, so any non-zero byte left after construction shows that the
        // constructor writes other values.
        bool bAllZero = true;
        for (int32 Index = 0; Index < Ops->Size; ++Index)
        {
            if (Probe[Index] != 0)
            {
                bAllZero = false;
                break;
            }
        }
        if (bAllZero)
        {
            StructFlags |= STRUCT_ZeroConstructor;
        }
        // The probe is freed without being destroyed, which this branch allows because it runs
        // only for plain old data.
        FMemory::Free(Probe);
    }
    if (Ops->CanCompare())
    {
        StructFlags |= STRUCT_IdenticalNative;
    }
    if (Ops->CanExportText())
    {
        StructFlags |= STRUCT_ExportTextItemNative;
    }
    if (Ops->CanImportText())
    {
        StructFlags |= STRUCT_ImportTextItemNative;
    }
    if (Ops->ReportsStructReferences())
    {
        StructFlags |= STRUCT_AddStructReferencedObjects;
    }
    if (Ops->CanReadOtherKinds())
    {
        StructFlags |= STRUCT_SerializeFromMismatchedTag;
    }
    // Registering here makes a message type findable by its name string through FindMessageType.
    if (Ops->IsMessageType())
    {
        FMessageTypeMap& Map = MessageTypes();
        FScopeLock Guard(&Map.Lock);
        Map.Structs.Add(GetName(), this);
    }
    bNativeOpsPrepared = true;
}

// Keeps only the flags inside STRUCT_StoredFlagsMask and drops the operations binding. The next
// PrepareNativeOps then looks the operations up again and rebuilds the derived flags.
void UScriptStruct::ResetNativeOps()
{
    StructFlags &= STRUCT_StoredFlagsMask;
    NativeOps = nullptr;
    bNativeOpsInherited = false;
    bNativeOpsPrepared = false;
}

void UScriptStruct::Serialize(FArchive& Ar)
{
    UStruct::Serialize(Ar);
    // The loaded flags may carry derived bits from when they were saved. Resetting and preparing
    // rebuilds them from the operations available now.
    Ar << StructFlags;
    if (Ar.IsLoading())
    {
        ResetNativeOps();
        PrepareNativeOps();
    }
}

void UScriptStruct::PostLoad()
{
    UStruct::PostLoad();
    // Rebinding again after load keeps the derived flags in step with the current operations.
    ResetNativeOps();
    PrepareNativeOps();
}

void UScriptStruct::Link(FArchive& Ar, bool bRelinkExistingProperties)
{
    UStruct::Link(Ar, bRelinkExistingProperties);
    PrepareNativeOps();
    // Without native operations, three layout flags start set and each property lacking the
    // matching property flag clears one. For example, one property without CPF_NoDestructor clears
    // STRUCT_NoDestructor but can leave the other two. A structure with no properties keeps all
    // three.
    if (NativeOps == nullptr)
    {
        StructFlags |= STRUCT_IsPlainOldData | STRUCT_NoDestructor | STRUCT_ZeroConstructor;
        for (UProperty* Property = PropertyChain; Property; Property = Property->NextInPropertyChain)
        {
            if (!Property->HasAnyPropertyFlags(CPF_ZeroConstructor))
            {
                StructFlags &= ~uint32(STRUCT_ZeroConstructor);
            }
            if (!Property->HasAnyPropertyFlags(CPF_NoDestructor))
            {
                StructFlags &= ~uint32(STRUCT_NoDestructor);
            }
            if (!Property->HasAnyPropertyFlags(CPF_IsPlainOldData))
            {
                StructFlags &= ~uint32(STRUCT_IsPlainOldData);
            }
        }
    }
}

// Zeroes Count instances laid out AlignedInstanceSize apart, runs the native constructor unless
// zero fill already constructs, then initialises the properties past the natively covered bytes. A
// null Dest or a Count of zero or less does nothing.
void UScriptStruct::InitInstances(void* Dest, int32 Count)
{
    const int32 Stride = AlignedInstanceSize();
    if (Dest == nullptr || Count <= 0)
    {
        return;
    }
    // The 64-bit product stops a large Count times Stride from wrapping before the size cast.
    FMemory::Memzero(Dest, SIZE_T(int64(Count) * Stride));
    int32 Initialised = 0;
    if (NativeOps != nullptr)
    {
        if (!NativeOps->ConstructIsZeroFill())
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                NativeOps->Construct(static_cast<uint8*>(Dest) + int64(Index) * Stride);
            }
        }
        // Native construction counts as covering the first NativeOps->Size bytes of each instance.
        Initialised = NativeOps->Size;
    }
    // For example, native Size 16 and InstanceSize 16 returns here. With InstanceSize 24, only
    // properties reaching past byte 16 are initialised.
    if (Initialised >= InstanceSize)
    {
        return;
    }
    for (UProperty* Property = PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        // The walk stops at the first property that ends within the covered bytes instead of
        // skipping it, so later properties in the chain are never visited.
        if (!EndsBeyond(Property, Initialised))
        {
            break;
        }
        for (int32 Index = 0; Index < Count; ++Index)
        {
            uint8* Value = static_cast<uint8*>(Dest) + int64(Index) * Stride + Property->Offset;
            // Zero-constructed properties are set with a memset; all others use their own
            // initialiser.
            if (Property->HasAnyPropertyFlags(CPF_ZeroConstructor))
            {
                FMemory::Memzero(Value, SIZE_T(Property->GetSize()));
            }
            else
            {
                Property->InitializeValue(Value);
            }
        }
    }
}

// Returns at once for plain old data, for structures flagged as needing no destructor, and for a
// null Dest or a Count of zero or less.
void UScriptStruct::DestroyInstances(void* Dest, int32 Count)
{
    if ((StructFlags & (STRUCT_IsPlainOldData | STRUCT_NoDestructor)) != 0 || Dest == nullptr || Count <= 0)
    {
        return;
    }
    const int32 Stride = AlignedInstanceSize();
    int32 Destroyed = 0;
    if (NativeOps != nullptr)
    {
        if (NativeOps->NeedsDestructor())
        {
            for (int32 Index = 0; Index < Count; ++Index)
            {
                NativeOps->Destruct(static_cast<uint8*>(Dest) + int64(Index) * Stride);
            }
        }
        // As in InitInstances, the native destructor counts as covering the first NativeOps->Size
        // bytes. Only properties ending past them are destroyed through the destructor chain.
        Destroyed = NativeOps->Size;
    }
    if (Destroyed >= InstanceSize)
    {
        return;
    }
    for (UProperty* Property = DestructorChain; Property; Property = Property->NextInDestructorChain)
    {
        // Stops at the first property ending within the destroyed bytes, as the property walk in
        // InitInstances does.
        if (!EndsBeyond(Property, Destroyed))
        {
            break;
        }
        if (Property->HasAnyPropertyFlags(CPF_NoDestructor))
        {
            continue;
        }
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Property->DestroyValue(static_cast<uint8*>(Dest) + int64(Index) * Stride + Property->Offset);
        }
    }
}

// With STRUCT_IdenticalNative, the native comparison decides whenever it reports that it handled
// the pair, and a null B counts as unequal. Otherwise every property of this structure and its
// super structures is compared element by element, and the first difference returns false.
bool UScriptStruct::IdenticalValues(const void* A, const void* B, uint32 PortFlags)
{
    if ((StructFlags & STRUCT_IdenticalNative) != 0)
    {
        if (B == nullptr)
        {
            return false;
        }
        bool bResult = false;
        // The return value of Identical says whether it compared at all; only then does bResult
        // hold the answer.
        if (NativeOps != nullptr && NativeOps->Identical(A, B, PortFlags, bResult))
        {
            return bResult;
        }
    }
    // Walking SuperStruct compares inherited properties too. Fields that are not properties are
    // skipped.
    for (UStruct* Struct = this; Struct; Struct = Struct->SuperStruct)
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr)
            {
                continue;
            }
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
            {
                if (!Property->CompareContainerElements(A, B, Index, PortFlags))
                {
                    return false;
                }
            }
        }
    }
    return true;
}

// The native copy is tried first. If it declines or is absent, plain old data moves in one block;
// otherwise each instance is copied property by property across the super chain.
void UScriptStruct::CopyValues(void* Dest, const void* Src, int32 Count)
{
    if ((StructFlags & STRUCT_CopyNative) != 0 && NativeOps != nullptr && NativeOps->Copy(Dest, Src, Count))
    {
        return;
    }
    const int32 Stride = AlignedInstanceSize();
    if ((StructFlags & STRUCT_IsPlainOldData) != 0)
    {
        if (Dest != Src)
        {
            // Memmove keeps overlapping Dest and Src ranges correct.
            FMemory::Memmove(Dest, Src, SIZE_T(int64(Count) * Stride));
        }
        return;
    }
    for (int32 Index = 0; Index < Count; ++Index)
    {
        uint8* DestValue = static_cast<uint8*>(Dest) + int64(Index) * Stride;
        const uint8* SrcValue = static_cast<const uint8*>(Src) + int64(Index) * Stride;
        // An instance copied onto itself is skipped.
        if (DestValue == SrcValue)
        {
            continue;
        }
        for (UStruct* Struct = this; Struct; Struct = Struct->SuperStruct)
        {
            for (UField* Field = Struct->Children; Field; Field = Field->Next)
            {
                UProperty* Property = Cast<UProperty>(Field);
                if (Property == nullptr)
                {
                    continue;
                }
                void* To = DestValue + Property->Offset;
                const void* From = SrcValue + Property->Offset;
                // Plain old data properties copy GetSize bytes; other kinds copy their ArrayDim
                // elements through their own routine.
                if (Property->HasAnyPropertyFlags(CPF_IsPlainOldData))
                {
                    FMemory::Memcpy(To, From, SIZE_T(Property->GetSize()));
                }
                else
                {
                    Property->CopyValuesOfKind(To, From, Property->ArrayDim);
                }
            }
        }
    }
}

// Resets Count instances to fresh values. The native part is destructed, then zeroed or
// reconstructed, and properties lying wholly past the native bytes are cleared element by element.
// With a Count of zero or less, no loop body runs.
void UScriptStruct::ClearValues(void* Dest, int32 Count)
{
    const int32 Stride = AlignedInstanceSize();
    int32 Cleared = 0;
    if (NativeOps != nullptr)
    {
        for (int32 Index = 0; Index < Count; ++Index)
        {
            uint8* Value = static_cast<uint8*>(Dest) + int64(Index) * Stride;
            if (NativeOps->NeedsDestructor())
            {
                NativeOps->Destruct(Value);
            }
            if (NativeOps->ConstructIsZeroFill())
            {
                FMemory::Memzero(Value, SIZE_T(NativeOps->Size));
            }
            else
            {
                NativeOps->Construct(Value);
            }
        }
        Cleared = NativeOps->Size;
    }
    for (UProperty* Property = PropertyChain; Property; Property = Property->NextInPropertyChain)
    {
        // Skips properties that end within Cleared and those that start before it. For example,
        // with Cleared 16 a property at offset 12 with size 8 straddles the boundary and is
        // skipped, while one at offset 16 is cleared.
        if (!EndsBeyond(Property, Cleared) || Property->Offset < Cleared)
        {
            continue;
        }
        for (int32 Index = 0; Index < Count; ++Index)
        {
            for (int32 Element = 0; Element < Property->ArrayDim; ++Element)
            {
                uint8* Value = static_cast<uint8*>(Dest) + int64(Index) * Stride + Property->Offset +
                               int64(Element) * Property->ElementSize;
                // Only an element that is both zero-constructed and needs no destructor can be
                // reset by zeroing; every other kind clears through its own routine.
                if (Property->HasAllPropertyFlags(CPF_ZeroConstructor | CPF_NoDestructor))
                {
                    FMemory::Memzero(Value, SIZE_T(Property->ElementSize));
                }
                else
                {
                    Property->ClearValueOfKind(Value);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Reflected structure registration

namespace VtReflection
{
// The first getter registered under a name wins; later registrations under that name are ignored.
void RegisterReflectedStructGetter(const TCHAR* Name, FReflectedStructGetter Getter)
{
    TMap<FName, FReflectedStructGetter>& Map = ReflectedStructGetters();
    const FName Key(Name);
    if (Map.Find(Key) == nullptr)
    {
        Map.Add(Key, Getter);
    }
}

// Calling the getter means a lookup may build the structure. Returns null when no getter is
// registered.
UScriptStruct* FindReflectedStruct(const TCHAR* Name)
{
    FReflectedStructGetter* Getter = ReflectedStructGetters().Find(FName(Name));
    return Getter != nullptr ? (*Getter)() : nullptr;
}

// The operations are parked under the structure's name before the getter is registered. That way
// PrepareNativeOps can find them whenever the getter builds the structure, whether as a package
// builder or through a lookup by name.
FReflectedStructRegistrant::FReflectedStructRegistrant(const TCHAR* Name, const TCHAR* PackageName,
                                                       FReflectedStructGetter Getter, FNativeStructOps* Ops)
{
    if (Ops != nullptr)
    {
        UScriptStruct::DeferNativeStructOps(FName(Name), Ops);
    }
    RegisterCompiledInBuilder(Getter, PackageName);
    RegisterReflectedStructGetter(Name, Getter);
}

// Gets the package through CreatePackage, builds its compiled-in content, then allocates the
// structure in it as public, native and transient. Null operations are passed so that the
// constructor looks up deferred operations by Name.
UScriptStruct* BuildReflectedStruct(const TCHAR* PackageName, const TCHAR* Name, UScriptStruct* Super,
                                    uint32 StructFlags, int32 Size, int32 Alignment,
                                    const FClassDeclarations& Declarations)
{
    UPackage* Package = CreatePackage(nullptr, PackageName);
    BuildCompiledInPackage(PackageName);
    const EObjectFlags ObjectFlags = EObjectFlags(RF_Public | RF_Native | RF_Transient);
    UScriptStruct* Struct = new (Package, FName(Name), uint32(ObjectFlags))
        UScriptStruct(FObjectInitializer(), Super, nullptr, StructFlags, Size, Alignment);
    // Created last to first, so that Children lists them in declaration order.
    CreatePropertiesFromDeclarations(Struct, Declarations.Properties);
    // Linking comes after all properties exist, so it sees the complete set; when no native
    // operations are bound, Link also rederives the layout flags from them.
    Struct->StaticLink(false);
    return Struct;
}
} // namespace VtReflection

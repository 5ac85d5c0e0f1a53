// Object-aware archives and the subobject instancing graph.
#include "UObject/ObjectArchives.h"

#include "Containers/String.h"
#include "UObject/AssetPtr.h"
#include "UObject/Class.h"
#include "UObject/ClassFlags.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/PropertyBase.h"
#include "UObject/StringAssetReference.h"
#include "UObject/SubobjectInstanceGraph.h"
#include "UObject/UObjectHash.h"

// Both start true. ResolveSubobject creates an instance only for a source that needs loading on an
// enabled side.
bool GClientFlag = true;
bool GServerFlag = true;

namespace
{
// Applied to the outer's flags to pick the flags of a newly created subobject instance.
constexpr uint32 PropagateToInstanceMask = 0x69; // public, transactional, archetype, transient

UObject* ArchetypeOf(const UObject* Object)
{
    return LookUpArchetype(Object->GetClass(), Object->GetOuter(), Object->GetFName(), uint32(Object->GetFlags()));
}

void SerializePath(FArchive& Ar, FStringAssetReference& Value)
{
    Value.SerializePath(Ar);
}

void SerializeGuidOf(FArchive& Ar, FLazyObjectPtr& Value)
{
    FGuid Guid = Value.GetUniqueID().Guid;
    Ar << Guid;
    if (Ar.IsLoading())
    {
        Value.SetUniqueID(FPersistentObjectGuid(Guid));
    }
}

// Object pointers travel as their raw address, byte-swapped when the archive swaps.
void SerializeRawPointer(FArchive& Ar, UObject*& Value)
{
    // The value is an address, so it only means something inside the process that wrote it. A
    // failed read yields null.
    UPTRINT Bits = reinterpret_cast<UPTRINT>(Value);
    Ar.ByteOrderSerialize(&Bits, int32(sizeof(Bits)));
    if (Ar.IsLoading())
    {
        Value = Ar.HasError() ? nullptr : reinterpret_cast<UObject*>(Bits);
    }
}

FArchive& WriteNameWords(FArchive& Ar, FName& Value)
{
    // Writes three int32 values: the comparison index twice, then the number. The reader ignores
    // the second one.
    int32 Index = Value.GetComparisonIndex();
    int32 Repeated = Index;
    int32 Number = Value.GetNumber();
    Ar << Index << Repeated << Number;
    return Ar;
}

FArchive& ReadNameWords(FArchive& Ar, FName& Value)
{
    int32 Index = 0;
    int32 Ignored = 0;
    int32 Number = 0;
    Ar << Index << Ignored << Number;
    if (Ar.HasError())
    {
        Value = FName();
        return Ar;
    }
    FNameTable& Table = FNameTable::Get();
    // An index outside the name table sets an error and yields None. A number of 0 builds the name
    // from the index alone; any other number rebuilds the name from the entry's text and that
    // number.
    const FNameTableEntry* Entry = Index >= 0 && Index < Table.Num() ? Table.GetEntry(Index) : nullptr;
    if (Entry == nullptr)
    {
        Ar.SetError();
        Value = FName();
    }
    else if (Number == 0)
    {
        Value = FName(static_cast<EName>(Index));
    }
    else
    {
        Value = FName(*Entry->GetPlainString(), Number);
    }
    return Ar;
}
} // namespace

// ---------------------------------------------------------------------------------------
// FArchiveUObject

FArchive& FArchiveUObject::SerializeStringAssetReference(FStringAssetReference& Value)
{
    SerializePath(*this, Value);
    return *this;
}

FArchive& FArchiveUObject::SerializeAssetPtr(FAssetPtr& Value)
{
    // Reference collectors that do not rewrite references skip asset pointers entirely.
    if (IsObjectReferenceCollector() && !IsModifyingWeakAndStrongReferences())
    {
        return *this;
    }
    // Get resolves an unresolved path once per tag.
    UObject* Object = Value.Get();
    *this << Object;
    // Loading always writes the result back. A collector that rewrites references writes back only
    // a non-null replacement.
    if (IsLoading() || (Object != nullptr && IsModifyingWeakAndStrongReferences()))
    {
        Value = Object;
    }
    return *this;
}

FArchive& FArchiveUObject::SerializeLazyObjectPtr(FLazyObjectPtr& Value)
{
    if (IsObjectReferenceCollector() && !IsModifyingWeakAndStrongReferences())
    {
        return *this;
    }
    UObject* Object = Value.Get();
    *this << Object;
    if (IsLoading() || (Object != nullptr && IsModifyingWeakAndStrongReferences()))
    {
        Value = Object;
    }
    return *this;
}

// ---------------------------------------------------------------------------------------
// FObjectWriter / FObjectReader

FObjectWriter::FObjectWriter(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreClassRef, bool bIgnoreArchetypeRef,
                             bool bDoDelta)
    : FMemoryWriter(InBytes, false, FName(TEXT("FObjectWriter")))
{
    // The object is serialized at once into InBytes; the flags must be set before that happens.
    // bDoDelta false turns on NoDelta.
    SetIgnoreClassRef(bIgnoreClassRef);
    SetIgnoreArchetypeRef(bIgnoreArchetypeRef);
    SetNoDelta(!bDoDelta);
    Object->Serialize(*this);
}

FArchive& FObjectWriter::SerializeObject(UObject*& Value)
{
    SerializeRawPointer(*this, Value);
    return *this;
}

FArchive& FObjectWriter::SerializeName(FName& Value)
{
    return WriteNameWords(*this, Value);
}

FArchive& FObjectWriter::SerializeStringAssetReference(FStringAssetReference& Value)
{
    SerializePath(*this, Value);
    return *this;
}

FArchive& FObjectWriter::SerializeAssetPtr(FAssetPtr& Value)
{
    // Written as a path, which is what the reader's asset-pointer overload reads back.
    FStringAssetReference Path = Value.GetUniqueID();
    return SerializeStringAssetReference(Path);
}

FArchive& FObjectWriter::SerializeLazyObjectPtr(FLazyObjectPtr& Value)
{
    SerializeGuidOf(*this, Value);
    return *this;
}

FString FObjectWriter::GetDebugName() const
{
    return FString(TEXT("FObjectWriter"));
}

FObjectReader::FObjectReader(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreClassRef, bool bIgnoreArchetypeRef)
    : FMemoryReader(InBytes, false)
{
    SetIgnoreClassRef(bIgnoreClassRef);
    SetIgnoreArchetypeRef(bIgnoreArchetypeRef);
    Object->Serialize(*this);
}

FArchive& FObjectReader::SerializeObject(UObject*& Value)
{
    SerializeRawPointer(*this, Value);
    return *this;
}

FArchive& FObjectReader::SerializeName(FName& Value)
{
    return ReadNameWords(*this, Value);
}

FArchive& FObjectReader::SerializeStringAssetReference(FStringAssetReference& Value)
{
    SerializePath(*this, Value);
    return *this;
}

FArchive& FObjectReader::SerializeAssetPtr(FAssetPtr& Value)
{
    // Reads a path, matching the writer. The pointer holds that path and is not resolved here.
    FStringAssetReference Path;
    SerializeStringAssetReference(Path);
    Value = Path;
    return *this;
}

FArchive& FObjectReader::SerializeLazyObjectPtr(FLazyObjectPtr& Value)
{
    SerializeGuidOf(*this, Value);
    return *this;
}

FString FObjectReader::GetDebugName() const
{
    return FString(TEXT("FObjectReader"));
}

// ---------------------------------------------------------------------------------------
// FArchiveCountMem / FBufferArchive

FArchiveCountMem::FArchiveCountMem(UObject* Object) : Num(0), Max(0)
{
    // Serializing the object only sums the sizes reported through CountMemory.
    SetIsCountingMemory(true);
    if (Object != nullptr)
    {
        Object->Serialize(*this);
    }
}

void FArchiveCountMem::CountMemory(SIZE_T UsedBytes, SIZE_T AllocatedBytes)
{
    // Each call adds its sizes after cutting them down to 32 bits.
    Num += uint32(UsedBytes);
    Max += uint32(AllocatedBytes);
}

FString FArchiveCountMem::GetDebugName() const
{
    return FString(TEXT("FArchiveCountMem"));
}

FBufferArchive::FBufferArchive(bool bIsPersistent, FName InArchiveName)
    : FBufferArchiveStorage()
    , FMemoryWriter(OwnedBytes, bIsPersistent, InArchiveName)
{
}

FString FBufferArchive::GetDebugName() const
{
    return FString(TEXT("FBufferArchive"));
}

// ---------------------------------------------------------------------------------------
// FSubobjectInstanceGraph

FSubobjectInstanceGraph::FSubobjectInstanceGraph(UObject* DestinationRoot) : InstancingAllowed(true)
{
    SetRoot(DestinationRoot);
}

// Maps the root's archetype to the root itself, so sources found inside that archetype resolve to
// objects inside the root. The destination must not be null.
void FSubobjectInstanceGraph::SetRoot(UObject* Destination)
{
    VT_CHECK(Destination != nullptr);
    InstanceRoot = Destination;
    TemplateRoot = ArchetypeOf(Destination);
    InstanceOfTemplate.Add(TemplateRoot, Destination);
    RootIsArchetype = Destination->HasAnyFlags(RF_ArchetypeObject);
}

void FSubobjectInstanceGraph::AddObject(UObject* Object)
{
    // The first object added becomes the root; every later one is registered as an instance.
    if (InstanceRoot != nullptr)
    {
        AddInstance(Object);
    }
    else
    {
        SetRoot(Object);
    }
}

void FSubobjectInstanceGraph::AddInstance(UObject* Object)
{
    if (Object != nullptr)
    {
        // Keyed by archetype, so a later instance of the same archetype replaces the earlier one.
        InstanceOfTemplate.Add(ArchetypeOf(Object), Object);
    }
}

UObject* FSubobjectInstanceGraph::FindDestination(UObject* Source) const
{
    UObject* const* Found = InstanceOfTemplate.Find(Source);
    return Found != nullptr ? *Found : nullptr;
}

// The LeaveUnchanged sentinel tells callers to keep their own value. Steps, in order: reuse an
// instance already mapped to Source; stop if creation is not allowed; keep a value the current
// object already owns; otherwise find or create an instance in the outer's instance. Null is
// returned when the source needs no load on either enabled side, which clears the reference.
UObject* FSubobjectInstanceGraph::ResolveSubobject(UObject* Source, UObject* CurrentValue, UObject* CurrentObject,
                                                   bool bDoNotCreateNewInstance, bool bAllowSelfReference)
{
    if (Source == nullptr || CurrentValue == nullptr)
    {
        return LeaveUnchanged();
    }

    // Source counts as in scope when it lies inside the template root, or is the root itself when
    // self-reference is allowed.
    if (!(bAllowSelfReference && Source == TemplateRoot) && !Source->IsIn(TemplateRoot))
    {
        // Outside the source root: only a value owned by the current object's archetype is
        // still resolved.
        UObject* CurrentArchetype = CurrentObject != nullptr ? ArchetypeOf(CurrentObject) : nullptr;
        if (CurrentArchetype == nullptr || CurrentValue->GetOuter() != CurrentArchetype)
        {
            return LeaveUnchanged();
        }
    }

    if (UObject* Existing = FindDestination(Source))
    {
        // During an object load, an existing instance that has instanced references gets its
        // subobjects post-loaded through this graph before it is returned.
        if (ForObjectLoad && Existing->GetClass()->HasAnyClassFlags(CLASS_HasInstancedReference))
        {
            Existing->ConditionalPostLoadSubobjects(this);
        }
        return Existing;
    }

    if (bDoNotCreateNewInstance)
    {
        return LeaveUnchanged();
    }

    if (CurrentValue != Source && CurrentValue->GetOuter() == CurrentObject)
    {
        return CurrentValue;
    }

    if ((GClientFlag && Source->NeedsLoadForClient()) || (GServerFlag && Source->NeedsLoadForServer()))
    {
        UObject* Outer = FindDestination(Source->GetOuter());
        if (Outer == nullptr)
        {
            // The outer has no instance yet: nothing sound to create the subobject in.
            return LeaveUnchanged();
        }
        const FName Name = Source->GetFName();
        // For outers of native classes, an object that already has this name in the outer is
        // reused, unless the root is an archetype and no load is in progress.
        if (!Outer->GetClass()->HasAnyClassFlags(CLASS_GeneratedFromAsset))
        {
            UObject* Found = StaticFindObjectFast(nullptr, Outer, Name);
            if (Found != nullptr && (!RootIsArchetype || ForObjectLoad))
            {
                return Found;
            }
        }
        return StaticConstructObject(Source->GetClass(), Outer, Name, uint32(Outer->GetFlags()) & PropagateToInstanceMask,
                                     Source, true, this);
    }
    return nullptr;
}

UObject* FSubobjectInstanceGraph::InstanceReferenceValue(UObject* Template, UObject* CurrentValue, UObject* Owner,
                                                         bool /*bIsTransient*/, bool bCausesInstancing,
                                                         bool bAllowSelfReference)
{
    if (!InstancingAllowed || CurrentValue == nullptr)
    {
        return CurrentValue;
    }
    // Instancing applies when the property asks for it or the value's class defaults to instanced.
    // Otherwise the value is kept, unless self-reference is allowed.
    const bool bInstances = bCausesInstancing || CurrentValue->GetClass()->HasAnyClassFlags(CLASS_DefaultToInstanced);
    if (!bInstances && !bAllowSelfReference)
    {
        return CurrentValue;
    }
    // With no template, a value owned by any archetype in the owner's archetype chain gives null.
    // For owner O with archetypes A1 and A2, a value whose outer is A2 returns null. Any other
    // value becomes its own template.
    if (Template == nullptr)
    {
        if (Owner != nullptr)
        {
            UObject* ValueOuter = CurrentValue->GetOuter();
            for (UObject* Archetype = ArchetypeOf(Owner); Archetype != nullptr; Archetype = ArchetypeOf(Archetype))
            {
                if (ValueOuter == Archetype)
                {
                    return nullptr;
                }
            }
        }
        Template = CurrentValue;
    }
    UObject* Resolved = ResolveSubobject(Template, CurrentValue, Owner, bAllowSelfReference, bAllowSelfReference);
    // The sentinel is mapped back to the current value, so callers never see it.
    return Resolved == LeaveUnchanged() ? CurrentValue : Resolved;
}

// ---------------------------------------------------------------------------------------
// Instancing entry points

void InstanceStructSubobjects(UStruct* Struct, void* Data, const void* DefaultData, UStruct* DefaultStruct,
                              UObject* Owner, FSubobjectInstanceGraph* InstanceGraph)
{
    VT_CHECK(Struct != nullptr && Data != nullptr);
    for (UProperty* Property = Struct->ReferenceChain; Property != nullptr; Property = Property->NextInReferenceChain)
    {
        if (!Property->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference))
        {
            continue;
        }
        // Computed in 64 bits. Example: offset 16, ArrayDim 2 and ElementSize 8 end at 32, so the
        // defaults are used only when DefaultStruct is null or its InstanceSize is at least 32.
        const int64 PropertyEnd = int64(Property->Offset) + int64(Property->ArrayDim) * Property->ElementSize;
        const void* DefaultValue = nullptr;
        if (DefaultData != nullptr && (DefaultStruct == nullptr || PropertyEnd <= DefaultStruct->InstanceSize))
        {
            DefaultValue = static_cast<const uint8*>(DefaultData) + Property->Offset;
        }
        Property->ReplaceSubobjectsPerInstance(static_cast<uint8*>(Data) + Property->Offset, DefaultValue, Owner,
                                               InstanceGraph);
    }
}

void InstanceSubobjectsOfObject(UObject* Object, FSubobjectInstanceGraph* InstanceGraph)
{
    // Does nothing for classes without instanced references. The archetype serves as the default
    // data, and when no graph is given a local graph rooted at the object is used.
    UClass* Class = Object->GetClass();
    if (!Class->HasAnyClassFlags(CLASS_HasInstancedReference))
    {
        return;
    }
    UObject* Archetype = ArchetypeOf(Object);
    UClass* ArchetypeClass = Archetype != nullptr ? Archetype->GetClass() : nullptr;
    if (InstanceGraph != nullptr)
    {
        InstanceStructSubobjects(Class, Object, Archetype, ArchetypeClass, Object, InstanceGraph);
    }
    else
    {
        FSubobjectInstanceGraph LocalGraph(Object);
        InstanceStructSubobjects(Class, Object, Archetype, ArchetypeClass, Object, &LocalGraph);
    }
}

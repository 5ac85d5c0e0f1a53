// UObject's virtual operations and its lifetime: post-load, the two destruction steps, the
// final release, modification records and the package-dirtied event.
#include "UObject/Object.h"

#include "Misc/FatalError.h"
#include "Serialization/Archive.h"
#include "UObject/CoreNet.h"
#include "UObject/AssetPtr.h"
#include "UObject/Class.h"
#include "UObject/ClassFlags.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Linker.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectAllocator.h"
#include "UObject/UObjectAnnotation.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

// ImplementsGetWorld sets this, and the base GetWorld clears it. It stays true only when an
// override returns without reaching the base.
bool GWorldProbe = false;
// While this is null, RecordInTransactionBuffer records nothing and returns false.
ITransaction* GTransactionBuffer = nullptr;

namespace
{
    // The loader of an object and its export index, stored by object index.
    struct FLinkerIndexPair
    {
        ULinkerLoad* Linker = nullptr;
        int32 LinkerIndex = INDEX_NONE;

        bool operator==(const FLinkerIndexPair& Other) const
        {
            return Linker == Other.Linker && LinkerIndex == Other.LinkerIndex;
        }
    };

    // Keeps one loader record per object index. SetLinker writes it and the linker getters read
    // it; an object never given a record reads as no loader and INDEX_NONE.
    FObjectAnnotationDense<FLinkerIndexPair>& GetLinkerAnnotation()
    {
        static FObjectAnnotationDense<FLinkerIndexPair> LinkerAnnotation;
        return LinkerAnnotation;
    }
}

FOnPackageDirtied& GetOnPackageDirtiedEvent()
{
    // One event for the whole process; MarkPackageDirty broadcasts on it.
    static FOnPackageDirtied Event;
    return Event;
}

UObject::UObject(EObjectFlags InFlags)
    : UObjectBaseUtility(InFlags)
{
}

// ---- virtual operations ----

FString UObject::GetDetailedInfoInternal() const
{
    return FString(TEXT("No_Detailed_Info_Specified"));
}

void UObject::PostInitProperties()
{
    GetClass()->CreatePersistentUberGraphFrame(this, false);
}

// Returns false without recording while the collector runs, or when the outermost package is
// play-in-editor, non-transactional or compiled in.
bool UObject::Modify(bool bAlwaysMarkDirty)
{
    if (GCollectorActive)
    {
        return false;
    }
    const UPackage* Package = GetOutermost();
    if (Package != nullptr
        && Package->HasAnyPackageFlags(PackageFlag_PlayInEditor | PackageFlag_NoTransactions | PackageFlag_CompiledIn))
    {
        return false;
    }
    const bool bSavedToTransactionBuffer = RecordInTransactionBuffer(this, bAlwaysMarkDirty);
    // The package is dirtied when the object was not recorded, so edits to non-transactional
    // objects still dirty it, and also whenever the caller asks for it.
    if (!bSavedToTransactionBuffer || bAlwaysMarkDirty)
    {
        MarkPackageDirty();
    }
    return bSavedToTransactionBuffer;
}

void UObject::PostLoad()
{
    // Objects of classes with per-object config reload their config after loading.
    if (GetClass()->HasAnyClassFlags(CLASS_PerObjectConfig))
    {
        LoadConfig();
    }
}

// The outer is handled first. If the outer still needs subobject post-load, it gets a full
// post-load when it needs one, or otherwise only a subobject post-load. That work can already
// clear this object's flag, in which case nothing is left to do here.
void UObject::PostLoadSubobjects(FSubobjectInstanceGraph* /*OuterInstanceGraph*/)
{
    if (!GetClass()->HasAnyClassFlags(CLASS_HasInstancedReference))
    {
        ClearFlags(RF_NeedSubobjectPostLoad);
        return;
    }
    UObject* ObjOuter = GetOuter();
    if (ObjOuter != nullptr && ObjOuter->HasAnyFlags(RF_NeedSubobjectPostLoad))
    {
        if (ObjOuter->HasAnyFlags(RF_NeedPostLoad))
        {
            ObjOuter->ConditionalPostLoad();
        }
        else
        {
            ObjOuter->ConditionalPostLoadSubobjects(nullptr);
        }
        if (!HasAnyFlags(RF_NeedSubobjectPostLoad))
        {
            return;
        }
    }
    ClearFlags(RF_NeedSubobjectPostLoad);
}

void UObject::BeginDestroy()
{
    // Must be entered with RF_BeginDestroyed already set, which ConditionalBeginDestroy does
    // before calling.
    if (!HasAnyFlags(RF_BeginDestroyed))
    {
        VT_FATAL_ERROR(TEXT("Trying to call UObject::BeginDestroy from outside of UObject::ConditionalBeginDestroy on object %s. Please fix up the calling code."),
                       *GetName());
    }
    // Renaming to None without changing the outer takes the object out of every index.
    SetNameAndOuter(this, NAME_None, GetOuter());
    // With detaching on, the loader's export slot is cleared when it still points at this object.
    SetLinker(nullptr, INDEX_NONE, true);
}

bool UObject::IsReadyForFinishDestroy()
{
    return true;
}

void UObject::FinishDestroy()
{
    if (!HasAnyFlags(RF_FinishDestroyed))
    {
        VT_FATAL_ERROR(TEXT("Trying to call UObject::FinishDestroy from outside of UObject::ConditionalFinishDestroy on object %s. Please fix up the calling code."),
                       *GetName());
    }
    // Non-native property values are destroyed along the class's destructor chain once
    // property kinds exist; classes generated from assets release their frames first.
    GetClass()->DestroyPersistentUberGraphFrame(this);
}

void UObject::Serialize(FArchive& Ar)
{
    UClass* ObjClass = GetClass();
    // While the class is still loading, it is preloaded first, and so is its default object for
    // non-default objects with a non-empty property block, so that the layout and defaults exist
    // before properties are read.
    if (ObjClass->HasAnyFlags(RF_NeedLoad))
    {
        Ar.PreloadObject(ObjClass);
        if (!HasAnyFlags(RF_ClassDefaultObject) && ObjClass->GetPropertiesSize() > 0)
        {
            if (UObject* Defaults = ObjClass->GetDefaultObject(false))
            {
                Ar.PreloadObject(Defaults);
            }
        }
    }

    // Archives that neither load, save nor collect references receive the identity: the name, the
    // outer and class unless the archive ignores them, and the linker.
    if (!Ar.IsLoading() && !Ar.IsSaving() && !Ar.IsObjectReferenceCollector())
    {
        FName LoadName = GetFName();
        Ar << LoadName;
        if (!Ar.IsIgnoringOuterRef())
        {
            UObject* LoadOuter = GetOuter();
            Ar << LoadOuter;
        }
        if (!Ar.IsIgnoringClassRef())
        {
            UObject* LoadClass = reinterpret_cast<UObject*>(ObjClass);
            Ar << LoadClass;
        }
        UObject* Linker = reinterpret_cast<UObject*>(GetLinker());
        Ar << Linker;
    }

    if (ObjClass != UClass::StaticClass())
    {
        SerializeScriptProperties(Ar);
    }

    SerializeObjectGuid(this, Ar);

    if (Ar.IsLoading())
    {
        // Asset pointers that failed to resolve try again now that another object is in.
        FAssetPtr::InvalidateTag();
    }

    // Rounds the property size up to the class alignment, and an alignment of 0 counts as 1.
    // Example: size 13 with alignment 8 gives (13+7)/8*8 = 16 bytes, reported as both used and
    // allocated.
    const int32 Alignment = ObjClass->GetMinAlignment() > 0 ? ObjClass->GetMinAlignment() : 1;
    const SIZE_T Size = SIZE_T((ObjClass->GetPropertiesSize() + Alignment - 1) / Alignment * Alignment);
    Ar.CountMemory(Size, Size);
}

void UObject::ShutdownAfterError()
{
}

void UObject::PostDuplicate(bool /*bDuplicateForPIE*/)
{
}

bool UObject::NeedsLoadForClient() const
{
    return true;
}

bool UObject::NeedsLoadForServer() const
{
    return true;
}

FString UObject::GetDesc()
{
    return FString();
}

UWorld* UObject::GetWorld() const
{
    // Clearing the probe tells ImplementsGetWorld that this base version was reached.
    GWorldProbe = false;
    return nullptr;
}

bool UObject::GetNativePropertyValues(TMap<FString, FString>& /*OutPropertyValues*/, uint32 /*ExportFlags*/) const
{
    return false;
}

SIZE_T UObject::GetResourceSize(EResourceSizeMode /*Mode*/)
{
    return 0;
}

FName UObject::GetExporterName()
{
    return NAME_None;
}

bool UObject::IsAsset() const
{
    // An asset is public, neither a default object nor transient, and sits directly in a package
    // other than the transient package.
    if (!HasAnyFlags(RF_Public) || HasAnyFlags(RF_ClassDefaultObject | RF_Transient))
    {
        return false;
    }
    const UObject* ObjOuter = GetOuter();
    return ObjOuter != nullptr && ObjOuter->IsA(UPackage::StaticClass())
        && ObjOuter != reinterpret_cast<const UObject*>(GetTransientPackageObject());
}

bool UObject::IsNameStableForNetworking() const
{
    // RF_DefaultSubobject is one of the stable-name flags.
    return HasAnyFlags(RF_NetStableNameFlags);
}

bool UObject::IsFullNameStableForNetworking() const
{
    const UObject* ObjOuter = GetOuter();
    // Checks only the direct outer's own name stability, not the outer's full name.
    if (ObjOuter != nullptr && !ObjOuter->IsNameStableForNetworking())
    {
        return false;
    }
    return IsNameStableForNetworking();
}

bool UObject::IsSupportedForNetworking() const
{
    return IsFullNameStableForNetworking();
}

void UObject::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>&) const
{
}

void UObject::PreNetReceive()
{
}

void UObject::PostNetReceive()
{
}

// ---- lifetime ----

bool UObject::ConditionalBeginDestroy()
{
    if (HasAnyFlags(RF_BeginDestroyed))
    {
        // The flag is set before BeginDestroy runs, so BeginDestroy's check passes and any repeat
        // call returns false.
        return false;
    }
    SetFlags(RF_BeginDestroyed);
    BeginDestroy();
    return true;
}

bool UObject::ConditionalFinishDestroy()
{
    if (HasAnyFlags(RF_FinishDestroyed))
    {
        return false;
    }
    SetFlags(RF_FinishDestroyed);
    FinishDestroy();
    return true;
}

void UObject::ConditionalPostLoad()
{
    if (!HasAnyFlags(RF_NeedPostLoad))
    {
        return;
    }
    // The flag is cleared first, so a re-entrant call, for example from an archetype or subobject
    // post-load reaching back here, returns at once. The archetype is post-loaded before this
    // object, and default objects only drop their subobject flag.
    ClearFlags(RF_NeedPostLoad);

    if (UObject* ObjectArchetype = LookUpArchetype(GetClass(), GetOuter(), GetFName(), uint32(GetFlags())))
    {
        ObjectArchetype->ConditionalPostLoad();
    }

    if (HasAnyFlags(RF_NeedSubobjectPostLoad))
    {
        if (IsTemplate(RF_ClassDefaultObject))
        {
            ClearFlags(RF_NeedSubobjectPostLoad);
        }
        else
        {
            PostLoadSubobjects(nullptr);
        }
    }

    PostLoad();
}

void UObject::ConditionalPostLoadSubobjects(FSubobjectInstanceGraph* OuterInstanceGraph)
{
    if (!HasAnyFlags(RF_NeedSubobjectPostLoad))
    {
        return;
    }
    if (IsTemplate(RF_ClassDefaultObject))
    {
        ClearFlags(RF_NeedSubobjectPostLoad);
    }
    else
    {
        PostLoadSubobjects(OuterInstanceGraph);
    }
}

void UObject::MarkPackageDirty() const
{
    // Transient objects and objects with no package never dirty anything. The package is only
    // switched to modified when it was clean, but the event fires on every call and carries the
    // earlier state.
    if (HasAnyFlags(RF_Transient))
    {
        return;
    }
    UPackage* Package = GetOutermost();
    if (Package == nullptr)
    {
        return;
    }
    const bool bWasDirty = Package->IsDirty();
    if (!bWasDirty)
    {
        Package->SetModified(true);
    }
    GetOnPackageDirtiedEvent().Broadcast(Package, bWasDirty);
}

ULinkerLoad* UObject::GetLinker() const
{
    return GetLinkerAnnotation().GetAnnotation(this).Linker;
}

int32 UObject::GetLinkerIndex() const
{
    return GetLinkerAnnotation().GetAnnotation(this).LinkerIndex;
}

int32 UObject::GetExportIndexInLinker() const
{
    return GetLinkerAnnotation().GetAnnotation(this).LinkerIndex;
}

void UObject::SetLinker(ULinkerLoad* LinkerLoad, int32 LinkerIndex, bool bShouldDetachExisting)
{
    // Example: SetLinker(nullptr, 5, true) stores no loader with INDEX_NONE, because a null loader
    // always stores the default record. The old loader is detached only when asked, when it
    // exists, and when the record actually changes.
    const FLinkerIndexPair Existing = GetLinkerAnnotation().GetAnnotation(this);
    const bool bSameRecord = Existing.Linker == LinkerLoad && Existing.LinkerIndex == LinkerIndex;
    if (bShouldDetachExisting && Existing.Linker != nullptr && !bSameRecord)
    {
        // The old loader forgets the object, so detaching it later never meets a destroyed one.
        TArray<FExportRecord>& Exports = Existing.Linker->ExportMap;
        if (Exports.IsValidIndex(Existing.LinkerIndex) && Exports[Existing.LinkerIndex].Object == this)
        {
            Exports[Existing.LinkerIndex].Object = nullptr;
        }
        if (LinkerLoad != nullptr && LinkerLoad != Existing.Linker)
        {
            // Reachable from package contents (an export found in memory under another
            // package's object), so a log line instead of a stop.
            VT_LOG(LogLinker, Warning, TEXT("Object %s moves from the linker of %s to the linker of %s"), *GetFullName(),
                   *Existing.Linker->Filename, *LinkerLoad->Filename);
        }
    }
    FLinkerIndexPair Record;
    if (LinkerLoad != nullptr)
    {
        Record.Linker = LinkerLoad;
        Record.LinkerIndex = LinkerIndex;
    }
    GetLinkerAnnotation().AddAnnotation(this, Record);
}

bool RecordInTransactionBuffer(UObject* Object, bool bMarkDirty)
{
    // Records only when a buffer exists, the object is transactional, and its package is neither
    // play-in-editor nor non-transactional. The package is dirtied before the object is saved to
    // the buffer.
    if (GTransactionBuffer == nullptr || Object == nullptr || !Object->HasAnyFlags(RF_Transactional))
    {
        return false;
    }
    const UPackage* Package = Object->GetOutermost();
    if (Package != nullptr && Package->HasAnyPackageFlags(PackageFlag_PlayInEditor | PackageFlag_NoTransactions))
    {
        return false;
    }
    if (bMarkDirty)
    {
        Object->MarkPackageDirty();
    }
    GTransactionBuffer->SaveObject(Object);
    return true;
}

bool ImplementsGetWorld(const UObject* Object)
{
    // Sets the probe and calls GetWorld. The base version clears the probe, so true means the
    // override never reached the base.
    GWorldProbe = true;
    Object->GetWorld();
    return GWorldProbe;
}

bool NeedsLoadForClientOrServer(const UObject* Object)
{
    return Object->NeedsLoadForClient() || Object->NeedsLoadForServer();
}

void DestroyObject(UObject* Object)
{
    // A null object is ignored.
    if (Object == nullptr)
    {
        return;
    }
    // The base destructor unhashes the object and gives back its index; the memory itself
    // belongs to the object allocator.
    Object->~UObject();
    GObjectMemoryAllocator.Free(Object);
}

FObjectFlagsSaver::FObjectFlagsSaver()
{
    // Snapshots the flags of every object that exists at construction; the destructor writes them
    // back. Objects created in between are not touched.
    for (FObjectIterator It(UObject::StaticClass()); It; ++It)
    {
        SavedFlags.Add(*It, uint32(It->GetFlags()));
    }
}

FObjectFlagsSaver::~FObjectFlagsSaver()
{
    for (const auto& Pair : SavedFlags.GetPairs())
    {
        Pair.Key->SetFlagsLowLevel(Pair.Value);
    }
}

/*
 * Gives objects persistent GUIDs, stored in a sparse annotation that can be searched both ways, so
 * that a lazy pointer can find its target again after its cached weak pointer goes null.
 * FLazyObjectPtr keeps a weak pointer, the object's GUID, and the value of a global tag counter at
 * its last search. The counter is bumped whenever a loaded GUID is attached to an object, so a
 * pointer whose target is missing searches again only after some GUID has appeared.
 * SerializeObjectGuid writes or reads an object's GUID. During a play-session duplicate it
 * rewrites the GUID per play instance, and on load it gives the object a fresh GUID when the
 * loaded one is already taken.
 */
#include "UObject/LazyObjectPtr.h"

#include "UObject/Object.h"
#include "Serialization/Archive.h"
#include "UObject/Package.h"
#include "UObject/UObjectAnnotation.h"

namespace
{
// A function-local static, so the annotation exists on first use whatever order file-scope statics
// are initialized in.
FObjectAnnotationSparseSearchable<FPersistentObjectGuid>& GuidAnnotation()
{
    static FObjectAnnotationSparseSearchable<FPersistentObjectGuid> Annotation;
    return Annotation;
}

// Generation counter. Only InvalidateTag changes it, by incrementing it, and lazy pointers compare
// their stored copy against it to decide whether a failed GUID search is worth repeating.
int32 GLazyObjectPtrTag = 0;
} // namespace

FPersistentObjectGuid::FPersistentObjectGuid(const UObject* Object)
{
    if (Object != nullptr)
    {
        *this = GuidAnnotation().AnnotationOf(Object);
    }
}

// Returns the object's existing GUID when it has one, and an invalid GUID for a null object.
// Otherwise it creates a GUID, attaches it and marks the package dirty, so the new GUID is saved
// with the object instead of being lost.
FPersistentObjectGuid FPersistentObjectGuid::ObtainForObject(const UObject* Object)
{
    FPersistentObjectGuid Existing(Object);
    if (Existing.IsValid() || Object == nullptr)
    {
        return Existing;
    }
    const FPersistentObjectGuid Created(FGuid::NewGuid());
    GuidAnnotation().Annotate(Object, Created);
    Object->MarkPackageDirty();
    return Created;
}

UObject* FPersistentObjectGuid::FindTarget() const
{
    if (!IsValid())
    {
        return nullptr;
    }
    // Reverse lookup from GUID to object; the annotation holds const pointers, hence the
    // const_cast.
    return const_cast<UObject*>(static_cast<const UObject*>(GuidAnnotation().Find(*this)));
}

FLazyObjectPtr& FLazyObjectPtr::operator=(const UObject* Object)
{
    if (Object == nullptr)
    {
        Reset();
        return *this;
    }
    // Assigning a non-null object fills all three parts: the cached pointer, the current tag, and
    // the object's GUID (created on demand).
    WeakPtr = Object;
    TagAtLastTest = GLazyObjectPtrTag;
    ObjectID = FPersistentObjectGuid::ObtainForObject(Object);
    return *this;
}

void FLazyObjectPtr::Reset()
{
    WeakPtr.Reset();
    TagAtLastTest = 0;
    ObjectID.Reset();
}

void FLazyObjectPtr::SetUniqueID(const FPersistentObjectGuid& InObjectID)
{
    WeakPtr.Reset();
    TagAtLastTest = 0;
    ObjectID = InObjectID;
}

UObject* FLazyObjectPtr::Get() const
{
    UObject* Object = WeakPtr.Get();
    // A search runs only when the cache is empty, there is a GUID to search for, and the tag moved
    // since the last try. Example: the last search failed at tag 5, so Get returns null without
    // searching until a load calls InvalidateTag and the tag becomes 6.
    if (Object == nullptr && ObjectID.IsValid() && TagAtLastTest != GLazyObjectPtrTag)
    {
        Object = ObjectID.FindTarget();
        WeakPtr = Object;
        TagAtLastTest = GLazyObjectPtrTag;
    }
    return Object;
}

int32 FLazyObjectPtr::GetCurrentTag()
{
    return GLazyObjectPtrTag;
}

void FLazyObjectPtr::InvalidateTag()
{
    ++GLazyObjectPtrTag;
}

// -1 means no play instance; PlaySessionGuidTable then returns null and nothing is remapped.
int32 GPlayInEditorID = -1;

namespace
{
// GUIDs of objects duplicated for play, one table per play instance (modulo 10).
constexpr int32 NumPlaySessionGuidTables = 10;
constexpr uint32 PortFlagDuplicate = 0x00001000u;
constexpr uint32 PortFlagDuplicateForPlaySession = 0x00400000u;

TMap<FGuid, FGuid>* PlaySessionGuidTable()
{
    static TMap<FGuid, FGuid> Tables[NumPlaySessionGuidTables];
    // No play instance: nothing is remapped.
    if (GPlayInEditorID < 0)
    {
        return nullptr;
    }
    // Tables are chosen by instance ID modulo 10, so instances 2 and 12 share table 2.
    return &Tables[GPlayInEditorID % NumPlaySessionGuidTables];
}
} // namespace

// Returns the GUID this object's duplicate got in the current play instance, or this GUID
// unchanged when there is no instance or no entry.
FPersistentObjectGuid FPersistentObjectGuid::RemapForPlaySession() const
{
    if (TMap<FGuid, FGuid>* Table = PlaySessionGuidTable())
    {
        if (const FGuid* Mapped = Table->Find(Guid))
        {
            return FPersistentObjectGuid(*Mapped);
        }
    }
    return *this;
}

void SerializeObjectGuid(UObject* Object, FArchive& Ar)
{
    // Counting memory takes the same path as saving, so the counted bytes match what a save
    // writes.
    if (Ar.IsSaving() || Ar.IsCountingMemory())
    {
        FPersistentObjectGuid Stored(Object);
        // The validity flag travels as a 32-bit word.
        uint32 HasGuid = Stored.IsValid() ? 1u : 0u;
        // The flag goes first and loading reads it back first; without a GUID, nothing more is
        // written.
        Ar << HasGuid;
        if (HasGuid != 0)
        {
            if (Ar.HasAnyPortFlags(PortFlagDuplicateForPlaySession))
            {
                if (TMap<FGuid, FGuid>* Table = PlaySessionGuidTable())
                {
                    // The first duplicate of a GUID into this instance records a fresh GUID, and
                    // later ones reuse it, so every copy in one instance shares the same new GUID.
                    if (const FGuid* Mapped = Table->Find(Stored.Guid))
                    {
                        Stored.Guid = *Mapped;
                    }
                    else
                    {
                        const FGuid Fresh = FGuid::NewGuid();
                        Table->Add(Stored.Guid, Fresh);
                        Stored.Guid = Fresh;
                    }
                }
            }
            Ar << Stored.Guid;
        }
    }
    else if (Ar.IsLoading())
    {
        uint32 HasGuid = 0;
        Ar << HasGuid;
        if (HasGuid == 0)
        {
            return;
        }
        FPersistentObjectGuid Loaded;
        // The GUID is read even when it is then discarded, to keep the archive position in step
        // with what was written.
        Ar << Loaded.Guid;
        const UPackage* Package = Object->GetOutermost();
        // Packages flagged to drop GUIDs, and plain (non-play-session) duplicates, keep no loaded
        // GUID, so a copy never claims its source's GUID.
        if ((Package != nullptr && Package->HasAnyPackageFlags(PackageFlag_DropObjectGuids)) ||
            (Ar.HasAnyPortFlags(PortFlagDuplicate) && !Ar.HasAnyPortFlags(PortFlagDuplicateForPlaySession)))
        {
            return;
        }
        const UObject* Owner = Loaded.FindTarget();
        // The object already owns this GUID, so there is nothing to attach or invalidate.
        if (Owner == Object)
        {
            return;
        }
        if (Owner != nullptr || !Loaded.IsValid())
        {
            // Another object owns it (or the stored GUID is empty): this object gets its own.
            Loaded = FPersistentObjectGuid(FGuid::NewGuid());
        }
        GuidAnnotation().Annotate(Object, Loaded);
        // New GUID present: lazy pointers that failed to find it are allowed to search again.
        FLazyObjectPtr::InvalidateTag();
    }
}

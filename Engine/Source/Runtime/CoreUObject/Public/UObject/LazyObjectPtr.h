// Lazy object pointers: a weak pointer that can find its object again through the object's
// unique GUID after the object was unloaded and loaded anew.
#pragma once

#include "CoreTypes.h"
#include "Misc/Guid.h"
#include "UObject/WeakObjectPtr.h"

class UObject;
class FArchive;

// The play-in-editor instance being set up or run; -1 when there is none.
extern int32 GPlayInEditorID;

// The unique GUID of an object (all zero: none).
struct FPersistentObjectGuid
{
    FGuid Guid;

    FPersistentObjectGuid() = default;
    explicit FPersistentObjectGuid(const FGuid& InGuid) : Guid(InGuid) {}
    // The object's GUID, or the zero GUID when it has none.
    explicit FPersistentObjectGuid(const UObject* Object);

    bool IsValid() const { return Guid.IsValid(); }
    void Reset() { Guid.Invalidate(); }

    // The object's GUID; an object without one gets a new random GUID (its package is marked dirty).
    static FPersistentObjectGuid ObtainForObject(const UObject* Object);
    // The live object annotated with this GUID, or null.
    UObject* FindTarget() const;
    // The GUID that stands for this one in the current play instance (itself when the
    // instance's table has no entry or there is no play instance).
    FPersistentObjectGuid RemapForPlaySession() const;

    friend bool operator==(const FPersistentObjectGuid& X, const FPersistentObjectGuid& Y) { return X.Guid == Y.Guid; }
    friend bool operator!=(const FPersistentObjectGuid& X, const FPersistentObjectGuid& Y) { return !(X == Y); }
    friend uint32 GetTypeHash(const FPersistentObjectGuid& Value) { return GetTypeHash(Value.Guid); }
};

// Saves or loads the object's unique GUID (a validity bool, then the GUID). A loaded GUID
// that already belongs to another object is replaced by a fresh one; packages flagged to
// drop object GUIDs and plain duplication keep none.
void SerializeObjectGuid(UObject* Object, FArchive& Ar);

// Weak pointer (8 bytes), tag of the last resolution attempt, object GUID: 28 bytes.
struct FLazyObjectPtr
{
    FLazyObjectPtr() = default;
    FLazyObjectPtr(const UObject* Object) { *this = Object; }

    // Stores the weak pointer, the current tag and the object's GUID (created when it has
    // none); null resets everything.
    FLazyObjectPtr& operator=(const UObject* Object);
    // Weak index -1, tag 0, zero GUID.
    void Reset();

    // The weak pointer's object; when that is gone, the GUID is set and the tag is stale, the
    // GUID is resolved and the result stored with the current tag.
    UObject* Get() const;

    const FPersistentObjectGuid& GetUniqueID() const { return ObjectID; }
    // Takes a GUID without an object (the weak pointer and the tag are reset).
    void SetUniqueID(const FPersistentObjectGuid& InObjectID);
    const FWeakObjectPtr& GetWeakPtr() const { return WeakPtr; }
    int32 GetTagAtLastTest() const { return TagAtLastTest; }

    // The process-wide tag: it grows whenever objects gain GUIDs, so stale pointers retry.
    static int32 GetCurrentTag();
    static void InvalidateTag();

    friend bool operator==(const FLazyObjectPtr& X, const FLazyObjectPtr& Y) { return X.ObjectID == Y.ObjectID; }
    friend bool operator!=(const FLazyObjectPtr& X, const FLazyObjectPtr& Y) { return !(X == Y); }

private:
    mutable FWeakObjectPtr WeakPtr;
    mutable int32 TagAtLastTest = 0;
    FPersistentObjectGuid ObjectID;
};

static_assert(sizeof(FLazyObjectPtr) == 28, "lazy object pointer layout");

// Asset pointers: a weak pointer resolved on demand from a string asset reference.
#pragma once

#include "CoreTypes.h"
#include "UObject/StringAssetReference.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

// Weak pointer, tag of the last resolution attempt, path reference.
struct FAssetPtr
{
    FAssetPtr() = default;
    FAssetPtr(const UObject* Object) { *this = Object; }

    // Stores the weak pointer, the current tag and the object's path; null resets everything.
    FAssetPtr& operator=(const UObject* Object);
    // Takes a path without an object (weak index -1, tag 0): resolved on first use.
    FAssetPtr& operator=(const FStringAssetReference& Reference);
    // Weak index -1, tag 0, empty reference.
    void Reset();

    // The weak pointer's object; when that is gone, the path is set and the tag is stale, the
    // path is resolved and the result stored with the current tag.
    UObject* Get() const;

    const FStringAssetReference& GetUniqueID() const { return ObjectID; }
    const FWeakObjectPtr& GetWeakPtr() const { return WeakPtr; }
    int32 GetTagAtLastTest() const { return TagAtLastTest; }

    // The process-wide tag: it grows each time an object is read, so stale pointers retry.
    static int32 GetCurrentTag();
    static void InvalidateTag();

    friend bool operator==(const FAssetPtr& X, const FAssetPtr& Y) { return X.ObjectID == Y.ObjectID; }
    friend bool operator!=(const FAssetPtr& X, const FAssetPtr& Y) { return !(X == Y); }

private:
    mutable FWeakObjectPtr WeakPtr;
    mutable int32 TagAtLastTest = 0;
    FStringAssetReference ObjectID;
};

// Object indexes by name, outer and class; fast lookups, collectors and iterators.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectArray.h"

class UClass;
class UObject;

// Maintenance. An object named None is never in the indexes.
void AddToHashes(UObjectBase* Object);
void RemoveFromHashes(UObjectBase* Object);
// Unhashes (when named), stores the name and, when not null, the outer, then hashes again.
void SetNameAndOuter(UObjectBase* Object, FName NewName, UObject* NewOuter);

// The keys of the two name hashes (20 bits); the outer's full address takes part.
int32 GetObjectNameHashKey(FName Name);
int32 GetObjectOuterHashKey(FName Name, const UObjectBase* Outer);

// Lookup with the game-thread checks; RF_AsyncLoading is excluded unless the
// asynchronous loader runs.
UObject* StaticFindObjectFast(UClass* ObjectClass, UObject* ObjectPackage, FName ObjectName, bool bExactClass = false, bool bAnyPackage = false, EObjectFlags ExclusiveFlags = RF_NoFlags);
// The same lookup without checks or added flags.
UObject* FindObjectFastInternal(UClass* ObjectClass, UObject* ObjectPackage, FName ObjectName, bool bExactClass = false, bool bAnyPackage = false, EObjectFlags ExclusiveFlags = RF_NoFlags);
// An inner of Outer by name, or (name None) the first inner of the class.
UObject* FindInnerObject(UObject* Outer, UClass* ObjectClass, FName ObjectName);
// An object whose full path name equals FullPath ignoring case.
UObject* FindObjectByPathName(UClass* ObjectClass, FName ObjectName, const FString& FullPath, bool bExactClass, EObjectFlags ExclusiveFlags);

// Append the objects of a class (optionally its descendants too), or the inners of an
// outer (optionally breadth-first to every depth). Unreachable objects never appear.
void CollectObjectsOfClass(UClass* ClassToLookFor, TArray<UObject*>& Results, bool bIncludeDerivedClasses = true, EObjectFlags ExclusionFlags = RF_NoFlags);
void CollectObjectsWithOuter(UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects = true, EObjectFlags ExclusionFlags = RF_NoFlags);

// Walks the object table live, yielding objects of a class (or of every class for
// UObject's class) that have none of the exclusion flags.
class FObjectIterator
{
public:
    explicit FObjectIterator(UClass* InClass, bool bOnlyCollectedObjects = false, EObjectFlags InExclusionFlags = RF_NoFlags);

    void Advance();
    FORCEINLINE FObjectIterator& operator++()
    {
        Advance();
        return *this;
    }
    FORCEINLINE explicit operator bool() const { return Index < Array->Num(); }
    FORCEINLINE UObject* operator*() const { return GetObject(); }
    FORCEINLINE UObject* operator->() const { return GetObject(); }
    FORCEINLINE UObject* GetObject() const { return reinterpret_cast<UObject*>(Array->GetObject(Index)); }

protected:
    bool Accepts(const UObjectBase* Object) const;

    FObjectTable* Array;
    int32 Index;
    UClass* Class;
    uint32 ExclusionFlags;
};

template <typename T>
class TObjectIterator : public FObjectIterator
{
public:
    explicit TObjectIterator(bool bOnlyCollectedObjects = false, EObjectFlags InExclusionFlags = RF_NoFlags)
        : FObjectIterator(T::StaticClass(), bOnlyCollectedObjects, InExclusionFlags)
    {
    }
    FORCEINLINE T* operator*() const { return static_cast<T*>(GetObject()); }
    FORCEINLINE T* operator->() const { return static_cast<T*>(GetObject()); }
};

// Every non-null slot, no filter.
class FObjectSlotIterator
{
public:
    explicit FObjectSlotIterator(bool bOnlyCollectedObjects = false);

    void Advance();
    FORCEINLINE FObjectSlotIterator& operator++()
    {
        Advance();
        return *this;
    }
    FORCEINLINE explicit operator bool() const { return Index < Array->Num(); }
    FORCEINLINE UObjectBase* operator*() const { return Array->GetObject(Index); }
    FORCEINLINE UObjectBase* GetObject() const { return Array->GetObject(Index); }

private:
    FObjectTable* Array;
    int32 Index;
};

// The objects of T's class collected once at construction; later objects are not visited.
template <typename T>
class TObjectSnapshotIterator
{
public:
    explicit TObjectSnapshotIterator(EObjectFlags ExclusionFlags = RF_NoFlags, bool bIncludeDerivedClasses = true)
        : Position(0)
    {
        CollectObjectsOfClass(T::StaticClass(), Objects, bIncludeDerivedClasses, ExclusionFlags);
        SkipNull();
    }
    FORCEINLINE TObjectSnapshotIterator& operator++()
    {
        ++Position;
        SkipNull();
        return *this;
    }
    FORCEINLINE explicit operator bool() const { return Position < Objects.Num(); }
    FORCEINLINE T* operator*() const { return static_cast<T*>(Objects[Position]); }
    FORCEINLINE T* operator->() const { return static_cast<T*>(Objects[Position]); }

private:
    void SkipNull()
    {
        while (Position < Objects.Num() && Objects[Position] == nullptr)
        {
            ++Position;
        }
    }

    TArray<UObject*> Objects;
    int32 Position;
};

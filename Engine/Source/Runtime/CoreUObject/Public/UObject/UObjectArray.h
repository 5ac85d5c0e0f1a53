// The global object table: one index per live object, a permanent range and a collected
// range whose freed indices are reused last-freed-first.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class UObjectBase;

class FObjectCreateListener
{
public:
    virtual ~FObjectCreateListener() {}
    virtual void OnObjectCreated(const UObjectBase* Object, int32 Index) = 0;
};

class FObjectDeleteListener
{
public:
    virtual ~FObjectDeleteListener() {}
    virtual void OnObjectDeleted(const UObjectBase* Object, int32 Index) = 0;
};

class FObjectTable
{
public:
    FObjectTable();

    // Start-up: the first collected index from "MaxObjectsNotConsideredByGC"; reserves
    // that many entries when it exceeds the capacity.
    void InitializeCollectedRange(int32 MaxObjectsNotConsideredByGC);

    // Gives Object an index and tells the create listeners.
    void AllocateIndex(UObjectBase* Object);
    // Frees Object's slot and tells the delete listeners; collected indices are reused.
    void FreeIndex(UObjectBase* Object);

    void AddCreateListener(FObjectCreateListener* Listener);
    void RemoveCreateListener(FObjectCreateListener* Listener);
    void AddDeleteListener(FObjectDeleteListener* Listener);
    // Removes the first occurrence by moving the last listener into its place.
    void RemoveDeleteListener(FObjectDeleteListener* Listener);

    // True when the object's index is not above the last permanent index.
    bool IsPermanent(const UObjectBase* Object) const;

    // Ends the initial load: the permanent range is closed for good.
    void ClosePermanentRange();

    // Empties the table and its free list (shut-down).
    void ShutdownTable();

    FORCEINLINE int32 Num() const { return Objects.Num(); }
    FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Objects.Num(); }
    // The object at Index, or null for a free slot.
    FORCEINLINE UObjectBase* GetObject(int32 Index) const { return Objects[Index]; }
    FORCEINLINE UObjectBase* operator[](int32 Index) const { return Objects[Index]; }

    FORCEINLINE int32 GetFirstCollectedIndex() const { return FirstCollectedIndex; }
    // The exit purge treats the whole table as collected.
    FORCEINLINE void SetFirstCollectedIndex(int32 Index) { FirstCollectedIndex = Index; }
    FORCEINLINE int32 GetLastPermanentIndex() const { return LastPermanentIndex; }
    FORCEINLINE bool IsPermanentRangeOpen() const { return bPermanentRangeOpen != 0; }
    FORCEINLINE int32 GetNumFreeIndices() const { return FreeIndices.Num(); }

private:
    int32 FirstCollectedIndex;
    int32 LastPermanentIndex;
    int32 bPermanentRangeOpen;
    TArray<UObjectBase*> Objects;
    TArray<int32> FreeIndices;
    TArray<FObjectCreateListener*> CreateListeners;
    TArray<FObjectDeleteListener*> DeleteListeners;
};

// Never destroyed: objects that no exit purge released stay listed until the process ends.
extern FObjectTable& GObjectTable;

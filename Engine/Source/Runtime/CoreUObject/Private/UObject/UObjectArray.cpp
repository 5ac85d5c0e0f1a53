/*
 * Keeps the global table that maps each object index to its object, reuses freed indices, and
 * tells listeners about each creation and deletion. Indices up to LastPermanentIndex form a
 * permanent range. While that range is open, new objects are appended to it, and its slots never
 * go back on the free list. ClosePermanentRange ends that phase; after it, a new object takes a
 * freed index first and is appended otherwise.
 */
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBase.h"

namespace
{
// Constructed with the other globals; its destructor does nothing, so the table outlives the
// static destructors that run at exit.
union FObjectTableStorage
{
    FObjectTableStorage() : Table() {}
    ~FObjectTableStorage() {}
    FObjectTable Table;
};
FObjectTableStorage GObjectTableStorage;
}

FObjectTable& GObjectTable = GObjectTableStorage.Table;

FObjectTable::FObjectTable()
    : FirstCollectedIndex(0)
    , LastPermanentIndex(-1)
    , bPermanentRangeOpen(1)
{
}

void FObjectTable::InitializeCollectedRange(int32 MaxObjectsNotConsideredByGC)
{
    FirstCollectedIndex = MaxObjectsNotConsideredByGC;
    // Reserve only grows capacity. A zero setting leaves FirstCollectedIndex at zero, which keeps
    // AllocateIndex out of the permanent branch.
    if (MaxObjectsNotConsideredByGC != 0 && MaxObjectsNotConsideredByGC > Objects.Max())
    {
        Objects.Reserve(MaxObjectsNotConsideredByGC);
    }
}

void FObjectTable::AllocateIndex(UObjectBase* Object)
{
    int32 Index;
    // While the range is open, FirstCollectedIndex is raised to one past each new permanent slot.
    // For example, a permanent object placed at index 4 makes it 5 if it was lower.
    if (bPermanentRangeOpen && FirstCollectedIndex > 0)
    {
        Index = Objects.Add(nullptr);
        LastPermanentIndex = Index;
        if (FirstCollectedIndex < Index + 1)
        {
            FirstCollectedIndex = Index + 1;
        }
    }
    else if (FreeIndices.Num() > 0)
    {
        Index = FreeIndices.Pop(false);
    }
    else
    {
        Index = Objects.Add(nullptr);
    }
    Objects[Index] = Object;
    Object->ObjectIndex = Index;
    for (int32 ListenerIndex = 0; ListenerIndex < CreateListeners.Num(); ++ListenerIndex)
    {
        CreateListeners[ListenerIndex]->OnObjectCreated(Object, Index);
    }
}

void FObjectTable::FreeIndex(UObjectBase* Object)
{
    const int32 Index = Object->ObjectIndex;
    Objects[Index] = nullptr;

    // A listener may remove itself while it is told; every listener present at the start
    // is told exactly once.
    if (DeleteListeners.Num() > 0)
    {
        TArray<FObjectDeleteListener*> Listeners = DeleteListeners;
        for (int32 ListenerIndex = 0; ListenerIndex < Listeners.Num(); ++ListenerIndex)
        {
            Listeners[ListenerIndex]->OnObjectDeleted(Object, Index);
        }
    }

    // Permanent indices are not recycled, so a permanent slot stays null after its object goes.
    if (Index > LastPermanentIndex)
    {
        FreeIndices.Add(Index);
    }
}

void FObjectTable::AddCreateListener(FObjectCreateListener* Listener)
{
    CreateListeners.Add(Listener);
}

void FObjectTable::RemoveCreateListener(FObjectCreateListener* Listener)
{
    const int32 Found = CreateListeners.Find(Listener);
    if (Found != INDEX_NONE)
    {
        // RemoveAtSwap does not keep the listeners in order.
        CreateListeners.RemoveAtSwap(Found);
    }
}

void FObjectTable::AddDeleteListener(FObjectDeleteListener* Listener)
{
    DeleteListeners.Add(Listener);
}

void FObjectTable::RemoveDeleteListener(FObjectDeleteListener* Listener)
{
    const int32 Found = DeleteListeners.Find(Listener);
    if (Found != INDEX_NONE)
    {
        DeleteListeners.RemoveAtSwap(Found);
    }
}

bool FObjectTable::IsPermanent(const UObjectBase* Object) const
{
    return Object->GetObjectIndex() <= LastPermanentIndex;
}

void FObjectTable::ClosePermanentRange()
{
    bPermanentRangeOpen = 0;
    GIsInitialLoad = false;
    FirstCollectedIndex = LastPermanentIndex + 1;
}

void FObjectTable::ShutdownTable()
{
    Objects.Empty();
    FreeIndices.Empty();
}

/*
 * Keeps a multicast delegate's bindings in InvocationList as owned raw pointers. Removing a
 * binding nulls its slot instead of erasing it. While BroadcastDepth is above zero, removed
 * bindings are parked in RemovedDuringBroadcast and compaction is skipped, so slots being
 * broadcast neither shift nor get freed. EndBroadcast frees the parked bindings once the outermost
 * broadcast ends.
 */
#include "Delegates/MulticastDelegateBase.h"

FMulticastDelegateBase::~FMulticastDelegateBase()
{
    for (IDelegateBinding* Binding : InvocationList)
    {
        delete Binding;
    }
    for (IDelegateBinding* Binding : RemovedDuringBroadcast)
    {
        delete Binding;
    }
}

uint64 FMulticastDelegateBase::AddBinding(IDelegateBinding* NewBinding)
{
    InvocationList.Add(NewBinding);
    return NewBinding->GetHandle();
}

bool FMulticastDelegateBase::HasAnyBinding() const
{
    for (const IDelegateBinding* Binding : InvocationList)
    {
        // Slots nulled by removal do not count as bindings.
        if (Binding != nullptr)
        {
            return true;
        }
    }
    return false;
}

void FMulticastDelegateBase::RemoveByHandle(uint64 Handle)
{
    for (int32 Index = 0; Index < InvocationList.Num(); ++Index)
    {
        IDelegateBinding* Binding = InvocationList[Index];
        if (Binding != nullptr && Binding->GetHandle() == Handle)
        {
            InvocationList[Index] = nullptr;
            DestroyRemovedBinding(Binding);
            // Only the first binding with this handle is removed.
            break;
        }
    }
    CompactInvocationList();
}

void FMulticastDelegateBase::RemoveAll(const void* Object)
{
    for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index)
    {
        IDelegateBinding* Binding = InvocationList[Index];
        if (Binding != nullptr && Binding->HasSameObject(Object))
        {
            InvocationList[Index] = nullptr;
            DestroyRemovedBinding(Binding);
        }
    }
    CompactInvocationList();
}

void FMulticastDelegateBase::CompactInvocationList()
{
    // Compaction runs only once the list has reached CompactionThreshold.
    if (BroadcastDepth > 0 || InvocationList.Num() < CompactionThreshold)
    {
        return;
    }
    // Walking backwards, the entry moved into a hole has already been looked at.
    for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index)
    {
        IDelegateBinding* Binding = InvocationList[Index];
        if (Binding == nullptr || Binding->IsCompactable())
        {
            // Deleting a null slot does nothing, so nulled entries are simply dropped.
            delete Binding;
            InvocationList.RemoveAtSwap(Index, 1, true);
        }
    }
    const int32 DoubledNum = 2 * InvocationList.Num();
    // After compacting, the threshold becomes twice the number of survivors, with a minimum of 2.
    // So 5 survivors give 10, and none gives 2.
    CompactionThreshold = DoubledNum > 2 ? DoubledNum : 2;
}

void FMulticastDelegateBase::EndBroadcast(bool bNeedsCompaction)
{
    --BroadcastDepth;
    // Only the outermost broadcast, when the depth returns to zero, frees parked bindings and
    // compacts the list.
    if (BroadcastDepth > 0)
    {
        return;
    }
    if (RemovedDuringBroadcast.Num() > 0)
    {
        // Bindings deleted here may run destructors that touch this delegate; take the
        // list first so it is not walked while it changes.
        TArray<IDelegateBinding*> Removed(std::move(RemovedDuringBroadcast));
        for (IDelegateBinding* Binding : Removed)
        {
            delete Binding;
        }
    }
    if (bNeedsCompaction && InvocationList.Num() >= CompactionThreshold)
    {
        CompactInvocationList();
    }
}

void FMulticastDelegateBase::DestroyRemovedBinding(IDelegateBinding* Binding)
{
    if (BroadcastDepth > 0)
    {
        RemovedDuringBroadcast.Add(Binding);
    }
    else
    {
        delete Binding;
    }
}

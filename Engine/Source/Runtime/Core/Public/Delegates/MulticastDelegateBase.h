// The untyped part of a multicast delegate: the invocation list and its rules.
//
// Removal never shifts the list: the removed entry becomes null, so a broadcast running
// over the list by index stays valid; nulls and bindings whose object is gone are swept
// out by CompactInvocationList, which never runs inside a broadcast. A binding removed
// during a broadcast is destroyed only when the outermost broadcast ends, because the
// binding (a function object and its captures, or a payload passed by reference) may be
// the one executing at that moment.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/DelegateBinding.h"

class FMulticastDelegateBase
{
public:
    FMulticastDelegateBase(const FMulticastDelegateBase&) = delete;
    FMulticastDelegateBase& operator=(const FMulticastDelegateBase&) = delete;

    // True as soon as an entry is not null; bindings are not asked whether they are safe,
    // so entries of destroyed objects count until the list is compacted.
    bool HasAnyBinding() const;

    // Removes the first binding with Handle, then compacts the list.
    void RemoveByHandle(uint64 Handle);

    // Removes, from the last entry to the first, every binding of a method of Object;
    // then compacts the list.
    void RemoveAll(const void* Object);

    // Outside a broadcast and once the list holds at least the threshold count of entries:
    // removes every null or compactable entry by moving the last entry into its place
    // (order is not kept), then threshold = max(2, 2 x remaining count).
    void CompactInvocationList();

protected:
    FMulticastDelegateBase() = default;
    ~FMulticastDelegateBase();

    // Appends a binding the list now owns; returns its handle.
    uint64 AddBinding(IDelegateBinding* NewBinding);

    void BeginBroadcast()
    {
        ++BroadcastDepth;
    }

    // bNeedsCompaction: an entry was null or did not execute.
    void EndBroadcast(bool bNeedsCompaction);

    // Entries are null after removal until compaction.
    TArray<IDelegateBinding*> InvocationList;
    // Removed while a broadcast ran; destroyed when the outermost broadcast ends.
    TArray<IDelegateBinding*> RemovedDuringBroadcast;
    int32 CompactionThreshold = 2;
    int32 BroadcastDepth = 0;

private:
    void DestroyRemovedBinding(IDelegateBinding* Binding);
};

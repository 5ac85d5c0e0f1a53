// Script-visible delegate values: a binding of an object (held weakly) and the name of one
// of its functions, and a multicast list of such bindings. Bindings never keep their
// objects alive; a binding whose object is gone is dropped by compaction.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FArchive;
class UObject;

// One binding: 16 bytes (object index, serial number, function name). An all-zero value is
// unbound.
class FScriptDelegate
{
public:
    FScriptDelegate() = default;
    FScriptDelegate(UObject* InObject, FName InFunctionName) : Object(InObject), FunctionName(InFunctionName) {}

    // Object becomes a weak reference to InObject (or none); the name is stored unchanged.
    void BindUFunction(UObject* InObject, FName InFunctionName)
    {
        Object = InObject;
        FunctionName = InFunctionName;
    }
    void Unbind()
    {
        Object.Reset();
        FunctionName = FName();
    }

    // The bound object, or null when it is gone (pending-kill objects count as gone unless
    // asked for).
    UObject* GetUObject(bool bEvenIfPendingKill = false) const { return Object.Get(bEvenIfPendingKill); }
    FName GetFunctionName() const { return FunctionName; }
    const FWeakObjectPtr& GetWeakObject() const { return Object.GetWeakPtr(); }
    void SetObject(UObject* InObject) { Object = InObject; }

    // Calls the bound function on the bound object with a parameter block laid out by the
    // delegate's signature function; out parameters and the return value land in the block.
    // Does nothing and returns false when unbound, when the object is gone or pending kill,
    // or when its class has no function of that name.
    bool ProcessDelegate(void* Parameters) const;

    // A name is set and the object (pending kill excluded) exists.
    bool IsBound() const { return !FunctionName.IsNone() && Object.Get() != nullptr; }
    // A compaction keeps the binding: a name is set and the object exists (pending kill
    // included).
    bool IsCompactable() const { return FunctionName.IsNone() || Object.Get(true) == nullptr; }

    // Equal function names and either the same weak reference or both resolving (pending
    // kill counting as unresolved) to the same object, nothing included.
    bool operator==(const FScriptDelegate& Other) const;
    bool operator!=(const FScriptDelegate& Other) const { return !(*this == Other); }

    // The object through the archive's weak-pointer form, then the function name.
    friend FArchive& operator<<(FArchive& Ar, FScriptDelegate& Delegate);

private:
    TWeakObjectPtr<UObject> Object;
    FName FunctionName;
};

static_assert(sizeof(FScriptDelegate) == 16, "a delegate binding is 16 bytes");

// An invocation list of bindings, in order of addition except that removals move the last
// binding into the freed position.
class FMulticastScriptDelegate
{
public:
    const TArray<FScriptDelegate>& GetInvocationList() const { return InvocationList; }
    TArray<FScriptDelegate>& GetInvocationList() { return InvocationList; }
    int32 Num() const { return InvocationList.Num(); }
    bool IsEmpty() const { return InvocationList.Num() == 0; }

    // Index of the first equal binding, or -1.
    int32 Find(const FScriptDelegate& Binding) const;
    // Appends without looking for an equal binding.
    void Add(const FScriptDelegate& Binding) { InvocationList.Add(Binding); }
    // Appends unless an equal binding is present; then compacts.
    void AddUnique(const FScriptDelegate& Binding);
    // Removes the first equal binding (the last binding takes its place); then compacts.
    void Remove(const FScriptDelegate& Binding);
    // Removes every equal binding; then compacts.
    void RemoveAll(const FScriptDelegate& Binding);
    // Removes every binding whose name is None or whose object no longer exists (pending
    // kill counts as existing); the last binding fills each hole. Returns true.
    bool Compact();
    // Count 0, storage freed.
    void Clear() { InvocationList.Empty(); }

    // Calls every binding of a copy of the list, in order, with the same parameter block
    // (laid out by the signature function), so bindings added or removed by the callees do
    // not change this broadcast. Unbound bindings and bindings whose object is gone (pending
    // kill counting as present) are removed from the list; a pending-kill object or one
    // whose class lacks the function is skipped and its binding stays. No compaction.
    void Broadcast(void* Parameters);

    // Saving compacts first; loading compacts after reading. A stored count that is
    // negative or larger than the rest of the archive fails the load (error flag, empty list).
    friend FArchive& operator<<(FArchive& Ar, FMulticastScriptDelegate& Delegate);

private:
    // Removes element Index by moving the last element into its place.
    void RemoveAtSwap(int32 Index);

    TArray<FScriptDelegate> InvocationList;
};

static_assert(sizeof(FMulticastScriptDelegate) == 16, "an invocation list is a data pointer, count and capacity");

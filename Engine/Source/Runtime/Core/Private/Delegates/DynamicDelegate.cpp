/*
 * Resolves the weak object references held by dynamic delegates through one process-wide resolver.
 * While no resolver is set, every delegate reports itself unbound and its object invalid.
 */
#include "Delegates/DynamicDelegate.h"

#include <atomic>

static std::atomic<IDelegateObjectResolver*> GDelegateObjectResolver{ nullptr };

void FDynamicDelegate::SetObjectResolver(IDelegateObjectResolver* Resolver)
{
    // This release store pairs with the acquire load below. A thread that reads the pointer
    // therefore also sees the resolver setup that was done before it was stored.
    GDelegateObjectResolver.store(Resolver, std::memory_order_release);
}

IDelegateObjectResolver* FDynamicDelegate::GetObjectResolver()
{
    return GDelegateObjectResolver.load(std::memory_order_acquire);
}

bool FDynamicDelegate::IsObjectValid() const
{
    const IDelegateObjectResolver* Resolver = GetObjectResolver();
    return Resolver != nullptr && Resolver->ResolveWeakObject(ObjectIndex, ObjectSerialNumber, false) != nullptr;
}

bool FDynamicDelegate::IsBound() const
{
    if (FunctionName.IsNone())
    {
        return false;
    }
    const IDelegateObjectResolver* Resolver = GetObjectResolver();
    if (Resolver == nullptr)
    {
        return false;
    }
    UObject* Object = Resolver->ResolveWeakObject(ObjectIndex, ObjectSerialNumber, false);
    // Bound means three things hold: a function name is set, the object still resolves from its
    // index and serial number, and the resolver finds that function on it.
    return Object != nullptr && Resolver->FindFunction(Object, FunctionName) != nullptr;
}

bool FDynamicMulticastDelegate::CompactInvocationList()
{
    // Entry order is not kept, because each removal swaps the last entry into the hole. The result
    // is always true.
    int32 Index = 0;
    while (Index < InvocationList.Num())
    {
        const FDynamicDelegate& Entry = InvocationList[Index];
        if (Entry.GetFunctionName().IsNone() || !Entry.IsObjectValid())
        {
            // The moved-in last entry is checked on the next pass at the same index.
            InvocationList.RemoveAtSwap(Index, 1, true);
        }
        else
        {
            ++Index;
        }
    }
    return true;
}

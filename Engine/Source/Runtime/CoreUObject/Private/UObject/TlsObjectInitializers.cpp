// The per-thread stack of object initializers. The slot is allocated once, on the first use
// by any thread; each thread's array is allocated on that thread's first use and freed when
// that thread ends.
#include "UObject/ObjectInitializer.h"

#include "HAL/PlatformTLS.h"
#include "Misc/FatalError.h"

#include <atomic>

namespace
{
std::atomic<uint32> GObjectInitializersTlsSlot{0xFFFFFFFFu};

// Frees this thread's array when the thread ends and clears its slot.
struct FThreadStackOwner
{
    TArray<FObjectInitializer*>* Stack = nullptr;
    uint32 Slot = 0xFFFFFFFFu;
    ~FThreadStackOwner()
    {
        if (Stack != nullptr)
        {
            FPlatformTLS::SetTlsValue(Slot, nullptr);
            delete Stack;
        }
    }
};
thread_local FThreadStackOwner GThreadStackOwner;

uint32 GetObjectInitializersTlsSlot()
{
    uint32 Slot = GObjectInitializersTlsSlot.load(std::memory_order_acquire);
    if (Slot == 0xFFFFFFFFu)
    {
        const uint32 NewSlot = FPlatformTLS::AllocTlsSlot();
        if (NewSlot == 0xFFFFFFFFu)
        {
            VT_FATAL_ERROR(TEXT("No thread-local slot left for the object initializer stack."));
        }
        uint32 Expected = 0xFFFFFFFFu;
        if (GObjectInitializersTlsSlot.compare_exchange_strong(Expected, NewSlot, std::memory_order_acq_rel))
        {
            Slot = NewSlot;
        }
        else
        {
            // Another thread won the race; its slot serves every thread.
            FPlatformTLS::FreeTlsSlot(NewSlot);
            Slot = Expected;
        }
    }
    return Slot;
}
} // namespace

TArray<FObjectInitializer*>& GetTlsObjectInitializers()
{
    const uint32 Slot = GetObjectInitializersTlsSlot();
    TArray<FObjectInitializer*>* Stack = static_cast<TArray<FObjectInitializer*>*>(FPlatformTLS::GetTlsValue(Slot));
    if (Stack == nullptr)
    {
        Stack = new TArray<FObjectInitializer*>();
        FPlatformTLS::SetTlsValue(Slot, Stack);
        GThreadStackOwner.Stack = Stack;
        GThreadStackOwner.Slot = Slot;
    }
    return *Stack;
}

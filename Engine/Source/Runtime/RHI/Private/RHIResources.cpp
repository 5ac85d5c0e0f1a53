// Release and deferred deletion of RHI objects.
#include "RHIResources.h"
#include "RHICommandList.h"

#include "HAL/LockFreeList.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"

namespace
{
    // Objects whose last reference went on a thread that does not own the RHI.
    std::atomic<FLockFreeLink*>& PendingDeletes()
    {
        // Touching the link pool inside the initialiser constructs the pool before the list head
        // exists.
        static std::atomic<FLockFreeLink*> Head = []
        {
            FLockFreeLinkPool::Get();
            return nullptr;
        }();
        return Head;
    }

    std::atomic<int32> NumPendingDeletes{0};
}

// While a render thread exists and is not suspended, it is the owning thread; otherwise the game
// thread is.
bool IsOnRHIOwningThread()
{
    FPlatformThread* RenderThread = RenderThreadObject.load();
    if (RenderThread != nullptr && RenderThreadSuspended.load() == 0)
    {
        return FPlatformTLS::GetCurrentThreadId() == RenderThread->GetId();
    }
    return OnGameThread();
}

// Returns the count after the decrement. At zero the object is deleted at once when deferral is
// off or this thread owns the RHI; otherwise it is queued for FlushPendingDeletes.
uint32 FRHIResource::Release() const
{
    const int32 NewValue = NumRefs.fetch_sub(1) - 1;
    if (NewValue == 0)
    {
        if (bDoNotDeferDelete || IsOnRHIOwningThread())
        {
            delete this;
        }
        else
        {
            int32 Expected = 0;
            // The 0-to-1 exchange queues an object only once, even if its count reaches zero again
            // before a flush.
            if (MarkedForDelete.compare_exchange_strong(Expected, 1))
            {
                NumPendingDeletes.fetch_add(1);
                FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(const_cast<FRHIResource*>(this)), PendingDeletes());
            }
        }
    }
    return uint32(NewValue);
}

void FRHIResource::FlushPendingDeletes()
{
    FRHICommandListImmediate& RHICmdList = GetImmediateRHICommandList();
    // Pending command-list records are replayed first, so they run before any queued resource is
    // deleted.
    RHICmdList.ImmediateFlush();

    TArray<void*> Taken;
    // Repeats until a take returns nothing, so objects queued while a batch is being processed are
    // handled in the same call.
    for (;;)
    {
        Taken.Reset();
        FLockFreeLink::TakeAll(PendingDeletes(), Taken);
        if (Taken.Num() == 0)
        {
            break;
        }
        for (void* Item : Taken)
        {
            FRHIResource* Resource = static_cast<FRHIResource*>(Item);
            NumPendingDeletes.fetch_sub(1);
            // An object that gained a reference after being queued is kept; clearing its mark lets
            // a later Release queue it again.
            if (Resource->NumRefs.load() == 0)
            {
                delete Resource;
            }
            else
            {
                Resource->MarkedForDelete.store(0);
            }
        }
    }
}

int32 FRHIResource::GetNumPendingDeletes()
{
    return NumPendingDeletes.load();
}

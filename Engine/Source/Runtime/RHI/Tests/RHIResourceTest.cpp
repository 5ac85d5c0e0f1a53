// Reference counting and deletion of RHI objects, counted handles and texture records.
#include "RHIResources.h"
#include "RHICommandList.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Counts its destructions and the thread they ran on.
    class FCountedResource : public FRHIResource
    {
    public:
        // bDoNotDefer goes straight to FRHIResource; the tests below show that such an object is
        // deleted on whichever thread drops its last reference, even off the owning thread.
        FCountedResource(int32& InDestroyed, bool bDoNotDefer = false)
            : FRHIResource(bDoNotDefer)
            , Destroyed(InDestroyed)
        {
        }
        ~FCountedResource() override
        {
            // Destroyed refers to the test's own counter, so the count can still be read after the
            // object is gone.
            ++Destroyed;
            DestroyedOn = FPlatformTLS::GetCurrentThreadId();
        }

        int32& Destroyed;
        // Every instance shares this value and each destruction overwrites it, so a test can only
        // tell which thread ran the latest one; the tests read it straight after a single flush.
        static inline uint32 DestroyedOn = 0;
    };

    // Makes the calling thread the game thread (and so the RHI's owner) for one test.
    class FGameThreadScope
    {
    public:
        // The previous game-thread globals are saved here and put back by the destructor, so one
        // test's override cannot leak into the next.
        FGameThreadScope()
            : SavedId(GameThreadId)
            , bSavedKnown(GIsGameThreadIdInitialized)
        {
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
        }
        ~FGameThreadScope()
        {
            GameThreadId = SavedId;
            GIsGameThreadIdInitialized = bSavedKnown;
        }

    private:
        uint32 SavedId;
        bool bSavedKnown;
    };
}

TEST(RHIResource, LastReleaseOnOwningThreadDeletesAtOnce)
{
    FGameThreadScope GameThread;
    // On the owning thread both kinds are deleted inside Release, which then returns the new count
    // of 0.
    for (const bool bDoNotDefer : { false, true })
    {
        int32 Destroyed = 0;
        FCountedResource* Resource = new FCountedResource(Destroyed, bDoNotDefer);
        Resource->AddRef();
        EXPECT_EQ(Resource->Release(), 0u);
        EXPECT_EQ(Destroyed, 1) << "do-not-defer " << bDoNotDefer;
    }
    // Neither immediate deletion left anything queued.
    EXPECT_EQ(FRHIResource::GetNumPendingDeletes(), 0);
}

TEST(RHIResource, LastReleaseOffOwningThreadWaitsForFlush)
{
    FGameThreadScope GameThread;
    int32 Destroyed = 0;
    int32 ViewportDestroyed = 0;
    TRefCountHandle<FCountedResource> Handle(new FCountedResource(Destroyed));
    TRefCountHandle<FCountedResource> DoNotDefer(new FCountedResource(ViewportDestroyed, true));

    uint32 WorkerId = 0;
    // The lambda captures by reference, and join() completes before any check, so the worker's
    // releases and WorkerId are visible here.
    std::thread Worker([&] {
        WorkerId = FPlatformTLS::GetCurrentThreadId();
        Handle.SafeRelease();
        DoNotDefer.SafeRelease();
    });
    Worker.join();

    // The ordinary object waits for the owning thread; the one that may not be deferred went
    // where its last reference went.
    EXPECT_EQ(Destroyed, 0);
    EXPECT_EQ(ViewportDestroyed, 1);
    // Exactly one object, the deferrable one, sits in the pending queue.
    EXPECT_EQ(FRHIResource::GetNumPendingDeletes(), 1);

    FRHIResource::FlushPendingDeletes();
    EXPECT_EQ(Destroyed, 1);
    // The flush runs the destructor on the calling thread, which is the game thread set by the
    // scope.
    EXPECT_EQ(FCountedResource::DestroyedOn, FPlatformTLS::GetCurrentThreadId());
    EXPECT_NE(FCountedResource::DestroyedOn, WorkerId);
    EXPECT_EQ(FRHIResource::GetNumPendingDeletes(), 0);
}

TEST(RHIResource, ObjectReferencedAgainBeforeFlushSurvivesIt)
{
    FGameThreadScope GameThread;
    int32 Destroyed = 0;
    FCountedResource* Resource = new FCountedResource(Destroyed);
    Resource->AddRef();
    // The count reaches 0 on a thread that is not the owner, so the object is only marked and
    // queued, not deleted.
    std::thread([&] { Resource->Release(); }).join();
    ASSERT_TRUE(Resource->IsMarkedForDelete());

    // A raw pointer picked up again before the flush.
    Resource->AddRef();
    // The flush finds the count above 0 again, so it drops the object from the queue and clears
    // the mark instead of deleting it.
    FRHIResource::FlushPendingDeletes();
    EXPECT_EQ(Destroyed, 0);
    EXPECT_FALSE(Resource->IsMarkedForDelete());
    Resource->Release();
    EXPECT_EQ(Destroyed, 1);
}

TEST(RHIResource, HandleReassignedToItsObjectKeepsIt)
{
    FGameThreadScope GameThread;
    int32 Destroyed = 0;
    TRefCountHandle<FCountedResource> Handle(new FCountedResource(Destroyed));
    ASSERT_EQ(Handle.GetRefCount(), 1u);

    // Assigning a handle the object it already holds must take the new reference before dropping
    // the old one; the other order would reach 0 and delete the object.
    Handle = Handle.GetReference();
    EXPECT_EQ(Handle.GetRefCount(), 1u);
    Handle = Handle;
    EXPECT_EQ(Handle.GetRefCount(), 1u);
    EXPECT_EQ(Destroyed, 0);

    TRefCountHandle<FCountedResource> Copy = Handle;
    EXPECT_EQ(Handle.GetRefCount(), 2u);
    // Clearing the copy gives back only its own reference.
    Copy = nullptr;
    EXPECT_EQ(Handle.GetRefCount(), 1u);
    Handle.SafeRelease();
    EXPECT_EQ(Destroyed, 1);
}

TEST(RHIResource, TexturesReportTheirOwnOrASharedRenderTimeRecord)
{
    FGameThreadScope GameThread;
    FLastRenderTimeContainer Shared;
    Shared.LastRenderTime = 12.5;
    // A null container makes the reference use one of its own, and the checks below read that
    // container's starting value.
    FRHITextureReferenceRef WithShared(new FRHITextureReference(&Shared));
    FRHITextureReferenceRef WithOwn(new FRHITextureReference(nullptr));
    EXPECT_EQ(&WithShared->GetLastRenderTimeContainer(), &Shared);
    EXPECT_EQ(WithShared->GetLastRenderTime(), 12.5);
    EXPECT_NE(&WithOwn->GetLastRenderTimeContainer(), &Shared);
    EXPECT_EQ(WithOwn->GetLastRenderTime(), -3.4028234663852886e+38);

    // The down-casts answer only the matching kind.
    FRHITexture2DRef Texture2D(new FRHITexture2D(4, 4, 1, 1, PF_B8G8R8A8, 0));
    FRHITextureCubeRef Cube(new FRHITextureCube(4, 1, PF_B8G8R8A8, 0));
    EXPECT_EQ(Texture2D->GetTexture2D(), Texture2D.GetReference());
    EXPECT_EQ(Texture2D->GetTextureCube(), nullptr);
    EXPECT_EQ(Cube->GetTextureCube(), Cube.GetReference());
    EXPECT_EQ(Cube->GetTexture2D(), nullptr);
    EXPECT_EQ(WithOwn->GetTextureReference(), WithOwn.GetReference());
    EXPECT_EQ(WithOwn->GetTexture3D(), nullptr);

    // A reference keeps the texture it stands for alive.
    WithOwn->SetReferencedTexture(Texture2D);
    // SetReferencedTexture took one reference on top of the handle's.
    EXPECT_EQ(Texture2D.GetRefCount(), 2u);
    WithOwn.SafeRelease();
    EXPECT_EQ(Texture2D.GetRefCount(), 1u);
}

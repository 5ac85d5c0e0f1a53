// The render-resource life cycle and the dynamic buffer pools on the null back end.
#include "NullRHI.h"
#include "RenderResource.h"
#include "RHI.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
    class RenderResourceTest : public testing::Test
    {
    protected:
        // Runs once per suite. It marks the calling thread as the game thread before any resource
        // call, and creates the null RHI only when no dynamic RHI exists yet, so a later suite in
        // the same process reuses it.
        static void SetUpTestSuite()
        {
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
            if (GDynamicRHI == nullptr)
            {
                FCommandLine::Set(TEXT("-nullrhi"));
                CreateRenderInterface();
            }
        }
        void SetUp() override
        {
            // Committing both pools before each test resets their buffers, so allocation offsets
            // left by an earlier test do not shift this test's expected values.
            FGlobalDynamicVertexBuffer::Get().Commit();
            FGlobalDynamicIndexBuffer::Get().Commit();
        }
    };

    // Logs the order of its RHI operations.
    class FLoggingResource : public FRenderResource
    {
    public:
        // Each override appends one letter, so Log spells the call order: d dynamic init, i init,
        // r release, x dynamic release.
        void InitDynamicRHI() override { Log += "d"; }
        void InitRHI() override { Log += "i"; }
        void ReleaseRHI() override { Log += "r"; }
        void ReleaseDynamicRHI() override { Log += "x"; }
        std::string Log;
    };
}

TEST_F(RenderResourceTest, LifeCycleRunsEachStepOnceInOrder)
{
    FLoggingResource Resource;
    // The second InitResource must do nothing, so the log stays "di". Dynamic init runs first, and
    // the resource becomes the head of the global list.
    Resource.InitResource();
    Resource.InitResource();
    EXPECT_EQ(Resource.Log, "di");
    EXPECT_EQ(GetGlobalResourceList(), &Resource);

    // UpdateRHI is a full release followed by a full init, so "rx" and then "di" are appended to
    // "di".
    Resource.UpdateRHI();
    EXPECT_EQ(Resource.Log, "dirxdi");

    // Release runs in the reverse of init order, and the second release adds nothing.
    Resource.ReleaseResource();
    Resource.ReleaseResource();
    EXPECT_EQ(Resource.Log, "dirxdirx");
    EXPECT_FALSE(Resource.IsInitialized());
    // Walks the whole list to prove the resource was unlinked, not merely that it is no longer the
    // head.
    for (FRenderResource* Listed = GetGlobalResourceList(); Listed != nullptr; Listed = Listed->GetNextResource())
    {
        EXPECT_NE(Listed, &Resource);
    }

    // Without a rendering thread the game thread runs the queued entries at once.
    EnqueueInitResource(&Resource);
    // Init and release also run at once on this thread, so the state can be checked straight after
    // each call.
    EXPECT_TRUE(Resource.IsInitialized());
    ReleaseResourceAndWait(&Resource);
    EXPECT_FALSE(Resource.IsInitialized());
}

TEST_F(RenderResourceTest, UnlinkingKeepsTheRestOfTheList)
{
    FLoggingResource A;
    FLoggingResource B;
    FLoggingResource C;
    A.InitResource();
    B.InitResource();
    C.InitResource();
    B.ReleaseResource();
    // Resources are pushed at the head, so the list is C, B, A; unlinking B from the middle must
    // join C directly to A.
    EXPECT_EQ(C.GetNextResource(), &A);
    C.ReleaseResource();
    EXPECT_EQ(GetGlobalResourceList(), &A);
    A.ReleaseResource();
}

TEST_F(RenderResourceTest, DeletingAnInitializedResourceIsFatal)
{
    // The block runs in a child process. Deleting an initialized resource must end it with code 3
    // and print that message; the _Exit(9) is reached only if the delete returned, and that fails
    // the expectation.
    EXPECT_EXIT(
        {
            FLoggingResource* Resource = new FLoggingResource();
            Resource->InitResource();
            delete Resource;
            std::_Exit(9);
        },
        testing::ExitedWithCode(3), "A FRenderResource was deleted without being released first!");

    // While a fatal error is being reported, release and the check do nothing.
    EXPECT_EXIT(
        {
            FLoggingResource* Resource = new FLoggingResource();
            Resource->InitResource();
            GIsCriticalError = true;
            Resource->ReleaseResource();
            const bool bStillInitialized = Resource->IsInitialized();
            delete Resource;
            std::_Exit(bStillInitialized ? 0 : 7);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(RenderResourceTest, TextureReferenceTracksItsGameThreadState)
{
    FTextureReference Reference;
    Reference.BeginInitOnGameThread();
    EXPECT_TRUE(Reference.IsInitializedOnGameThread());
    ASSERT_TRUE(Reference.TextureReferenceRHI.IsValid());
    EXPECT_EQ(&Reference.TextureReferenceRHI->GetLastRenderTimeContainer(), &Reference.LastRenderTime);
    // LastRenderTime is the container the RHI reference reads, as checked above, so the 3.0
    // written here is what InvalidateLastRenderTime overwrites with -3.4028234663852886e+38, the
    // most negative finite float.
    Reference.LastRenderTime.LastRenderTime = 3.0;
    Reference.InvalidateLastRenderTime();
    EXPECT_EQ(Reference.TextureReferenceRHI->GetLastRenderTime(), -3.4028234663852886e+38);
    // The queued release runs at once here, so both the game-thread flag and the resource state
    // read false right after the call.
    Reference.BeginReleaseOnGameThread();
    EXPECT_FALSE(Reference.IsInitializedOnGameThread());
    EXPECT_FALSE(Reference.IsInitialized());
}

TEST(DynamicBufferCapacity, RoundsToWholeBlocksAndRefusesOverflow)
{
    struct FCase { uint64 Size; uint32 Expected; };
    // Sizes round up to whole 65536-byte blocks, and 0 still gets one block; for example, 70000
    // needs two blocks, which is 131072. 0xFFFF0000 is the largest multiple that fits in 32 bits,
    // so any larger size answers 0.
    const FCase Cases[] = {
        { 0, 65536 }, { 1, 65536 }, { 65536, 65536 }, { 65537, 131072 }, { 70000, 131072 },
        { 0xFFFF0000ull, 0xFFFF0000u }, { 0xFFFF0001ull, 0 }, { 0xFFFFFFFFull, 0 }, { 0x400000000ull, 0 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(CalcDynamicBufferCapacity(C.Size), C.Expected) << C.Size;
    }
}

TEST_F(RenderResourceTest, DynamicVertexAllocations)
{
    FGlobalDynamicVertexBuffer& Pool = FGlobalDynamicVertexBuffer::Get();

    // A zero-byte request is still valid: it sits at offset 0 in a buffer of at least one block.
    const FGlobalDynamicVertexBuffer::FAllocation Empty = Pool.Allocate(0);
    ASSERT_TRUE(Empty.IsValid());
    EXPECT_EQ(Empty.VertexOffset, 0u);
    EXPECT_GE(Empty.VertexBuffer->BufferSize, 65536u);

    const FGlobalDynamicVertexBuffer::FAllocation Large = Pool.Allocate(70000);
    ASSERT_TRUE(Large.IsValid());
    EXPECT_GE(Large.VertexBuffer->BufferSize, 70000u);
    EXPECT_EQ(Large.VertexBuffer->BufferSize % 65536, 0u);
    // A small request is carved from the same buffer right after the large one, so the offset and
    // the mapped pointer both advance by exactly 70000.
    const FGlobalDynamicVertexBuffer::FAllocation Next = Pool.Allocate(16);
    EXPECT_EQ(Next.VertexBuffer, Large.VertexBuffer);
    EXPECT_EQ(Next.VertexOffset, Large.VertexOffset + 70000);
    EXPECT_EQ(Next.Buffer, Large.Buffer + 70000);

    // Deferred allocations write into a staging copy, which a commit uploads and frees.
    const FGlobalDynamicVertexBuffer::FAllocation Deferred = Pool.Allocate(100, true);
    // The deferred allocation must not share the immediate buffer, because its bytes sit in the
    // staging copy until Commit.
    ASSERT_TRUE(Deferred.IsValid());
    EXPECT_NE(Deferred.VertexBuffer, Next.VertexBuffer);
    EXPECT_NE(Deferred.VertexBuffer->StagingBuffer, nullptr);

    // A request no buffer can hold is refused instead of handing out a short buffer.
    const int32 BuffersBefore = Pool.GetNumBuffers();
    // CalcDynamicBufferCapacity gives 0 for this size, so the request fails before any buffer is
    // added.
    EXPECT_FALSE(Pool.Allocate(0xFFFFFFFFu).IsValid());
    EXPECT_EQ(Pool.GetNumBuffers(), BuffersBefore);

    // After Commit every buffer is empty, unmapped and without staging, which is also the state
    // the next test's SetUp relies on.
    Pool.Commit();
    for (int32 Index = 0; Index < Pool.GetNumBuffers(); ++Index)
    {
        EXPECT_EQ(Pool.GetBuffer(Index)->AllocatedByteCount, 0u);
        EXPECT_EQ(Pool.GetBuffer(Index)->MappedBuffer, nullptr);
        EXPECT_EQ(Pool.GetBuffer(Index)->StagingBuffer, nullptr);
    }
}

TEST_F(RenderResourceTest, DynamicIndexAllocations)
{
    FGlobalDynamicIndexBuffer& Pools = FGlobalDynamicIndexBuffer::Get();
    // The counts of pools 0 and 1 are recorded so the refused cases below can be shown to add no
    // buffer.
    const int32 Before16 = Pools.GetNumBuffers(0);
    const int32 Before32 = Pools.GetNumBuffers(1);

    // Strides other than 2 and 4, and counts whose bytes overflow, give the empty allocation
    // and change nothing.
    struct FCase { uint32 Count; uint32 Stride; };
    // 0x80000000 × 4 and 0xFFFFFFFF × 2 need 0x200000000 and 0x1FFFFFFFE bytes, which do not fit
    // in 32 bits, so they are refused even with a valid stride.
    const FCase Refused[] = { { 10, 3 }, { 10, 0 }, { 10, 8 }, { 0x80000000u, 4 }, { 0xFFFFFFFFu, 2 } };
    for (const FCase& C : Refused)
    {
        const FGlobalDynamicIndexBuffer::FAllocation Allocation = Pools.Allocate(C.Count, C.Stride);
        EXPECT_FALSE(Allocation.IsValid()) << C.Count << " x " << C.Stride;
        EXPECT_EQ(Allocation.IndexBuffer, nullptr);
    }
    EXPECT_EQ(Pools.GetNumBuffers(0), Before16);
    EXPECT_EQ(Pools.GetNumBuffers(1), Before32);

    // Two 2-byte requests share one buffer, the second starting 6 indices after the first. The
    // 4-byte request below must land in a different buffer with stride 4.
    const FGlobalDynamicIndexBuffer::FAllocation First = Pools.Allocate(6, 2);
    const FGlobalDynamicIndexBuffer::FAllocation Second = Pools.Allocate(3, 2);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(Second.IndexBuffer, First.IndexBuffer);
    EXPECT_EQ(Second.FirstIndex, First.FirstIndex + 6);
    EXPECT_EQ(First.IndexBuffer->Stride, 2u);
    const FGlobalDynamicIndexBuffer::FAllocation Wide = Pools.Allocate(5, 4);
    ASSERT_TRUE(Wide.IsValid());
    EXPECT_EQ(Wide.IndexBuffer->Stride, 4u);
    EXPECT_NE(static_cast<FDynamicIndexBuffer*>(Wide.IndexBuffer), First.IndexBuffer);
}

TEST(MipLevelFade, FadesBetweenMipCounts)
{
    // Only EXPECT checks follow, so the restore at the end always runs, even when a check fails.
    const float SavedControl = GMipFadingControl;
    const double SavedTime = CurrentAppTime;
    CurrentAppTime = 100.0;

    FMipLevelFade Fade;
    // The first update only takes the mip count.
    Fade.UpdateMipCount(5.0f, 5.0f, 100.0, 1);
    EXPECT_EQ(Fade.TotalMipCount, 5.0f);
    EXPECT_EQ(Fade.MipCountFadingRate, 0.0f);

    // Streaming in three more mips fades in at the setting's speed.
    Fade.UpdateMipCount(8.0f, 8.0f, 100.0, 1);
    // From 5 to 8 mips the delta is 3. The bias starts at the full 3, so the look does not change
    // yet, and the rate is 1/(2·3) ≈ 0.1667.
    EXPECT_EQ(Fade.TotalMipCount, 8.0f);
    EXPECT_FLOAT_EQ(Fade.MipCountDelta, 3.0f);
    EXPECT_FLOAT_EQ(Fade.BiasOffset, 3.0f);
    EXPECT_FLOAT_EQ(Fade.MipCountFadingRate, 1.0f / (2.0f * 3.0f));
    EXPECT_TRUE(Fade.IsFading());
    EXPECT_FLOAT_EQ(Fade.CalcMipBias(), 3.0f);

    // Fading out uses the fade-out speed.
    FMipLevelFade Out;
    Out.UpdateMipCount(8.0f, 8.0f, 100.0, 0);
    Out.UpdateMipCount(8.0f, 6.0f, 100.0, 0);
    EXPECT_FLOAT_EQ(Out.MipCountDelta, -2.0f);
    // From 8 to 6 the delta is -2, and the rate is -1/(0.1·-2) = 5.
    EXPECT_FLOAT_EQ(Out.MipCountFadingRate, -1.0f / (0.1f * -2.0f));

    // A texture not rendered for half a second, or fading turned off, jumps at once.
    Fade.UpdateMipCount(10.0f, 10.0f, 99.0, 1);
    // A last render time of 99 is a full second before the current 100, so the count jumps to 10
    // and no fade is set up.
    EXPECT_EQ(Fade.MipCountFadingRate, 0.0f);
    EXPECT_EQ(Fade.TotalMipCount, 10.0f);
    // A negative control turns fading off, so Out takes 4 mips at once with no delta.
    GMipFadingControl = -1.0f;
    Out.UpdateMipCount(4.0f, 4.0f, 100.0, 0);
    EXPECT_EQ(Out.MipCountDelta, 0.0f);
    EXPECT_EQ(Out.TotalMipCount, 4.0f);

    GMipFadingControl = SavedControl;
    CurrentAppTime = SavedTime;
}

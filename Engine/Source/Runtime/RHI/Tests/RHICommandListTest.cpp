// Command-list identities and the bound-shader-state cache; replay against a back end is
// checked with the null back end's tests.
#include "RHICommandList.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"

#include <gtest/gtest.h>

TEST(RHICommandList, ResetsDrawNewIdentities)
{
    FRHICommandList List;
    const uint32 First = List.GetUID();
    EXPECT_FALSE(List.HasCommands());

    // Replaying an empty list only resets it.
    FRHICommandListExecutor::ExecuteInner(List);
    const uint32 Second = List.GetUID();
    List.Reset();
    const uint32 Third = List.GetUID();
    EXPECT_NE(First, Second);
    EXPECT_NE(Second, Third);
    EXPECT_FALSE(List.HasCommands());

    FRHICommandList Other;
    EXPECT_NE(Other.GetUID(), Third);
}

TEST(RHICommandList, LiveListsAreCounted)
{
    const int32 Before = FRHICommandListExecutor::GetNumLiveLists();
    {
        FRHICommandList A;
        FRHICommandList B;
        EXPECT_EQ(FRHICommandListExecutor::GetNumLiveLists(), Before + 2);
    }
    EXPECT_EQ(FRHICommandListExecutor::GetNumLiveLists(), Before);
}

TEST(RHICommandList, RecordsOfAnySizeAreAlignedForTheirLinksAndCounted)
{
    FRHICommandList List;
    const uint32 Sizes[] = { 5, 3, 70000, 17, 1 };
    for (const uint32 Size : Sizes)
    {
        // Every record starts with its link pointer; after an odd-sized record the next one
        // must still be aligned for it.
        void* Record = List.AllocateCommand(Size);
        EXPECT_EQ(UPTRINT(Record) % alignof(FRHICommandBase), 0u) << Size;
        // Only the links are set: the list must not be replayed with these raw records.
    }
    EXPECT_EQ(List.GetNumCommands(), 5u);
    List.Reset();
    EXPECT_EQ(List.GetNumCommands(), 0u);
}

namespace
{
    struct FCacheScope
    {
        FCacheScope()
            : SavedId(GameThreadId)
            , bSavedKnown(GIsGameThreadIdInitialized)
        {
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
        }
        ~FCacheScope()
        {
            GameThreadId = SavedId;
            GIsGameThreadIdInitialized = bSavedKnown;
        }
        uint32 SavedId;
        bool bSavedKnown;
    };

    // A back end's bound shader state: it owns its cache link.
    class FTestBoundShaderState : public FRHIBoundShaderState
    {
    public:
        FTestBoundShaderState(FRHIVertexDeclaration* Declaration, FRHIVertexShader* Vertex, FRHIPixelShader* Pixel)
            : Link(Declaration, Vertex, Pixel, nullptr, nullptr, nullptr, this)
        {
        }
        FBoundShaderStateCacheLink Link;
    };

    // What a back end's creation does: the cached state while one lives, else a new one.
    FRHIBoundShaderStateRef CreateBoundShaderState(FRHIVertexDeclaration* Declaration, FRHIVertexShader* Vertex, FRHIPixelShader* Pixel)
    {
        if (FBoundShaderStateCacheLink* Link = FindCachedBoundShaderState(Declaration, Vertex, Pixel, nullptr, nullptr, nullptr))
        {
            return Link->BoundShaderState;
        }
        return new FTestBoundShaderState(Declaration, Vertex, Pixel);
    }
}

TEST(BoundShaderStateCache, SameInputsShareAStateWhileItLives)
{
    FCacheScope Scope;
    FRHIVertexDeclarationRef Declaration(new FRHIVertexDeclaration());
    FRHIVertexShaderRef Vertex(new FRHIVertexShader());
    FRHIPixelShaderRef Pixel(new FRHIPixelShader());
    FRHIPixelShaderRef OtherPixel(new FRHIPixelShader());
    const int32 CachedBefore = GetNumCachedBoundShaderStates();

    FRHIBoundShaderStateRef First = CreateBoundShaderState(Declaration, Vertex, Pixel);
    FRHIBoundShaderStateRef Again = CreateBoundShaderState(Declaration, Vertex, Pixel);
    FRHIBoundShaderStateRef Other = CreateBoundShaderState(Declaration, Vertex, OtherPixel);
    EXPECT_EQ(First.GetReference(), Again.GetReference());
    EXPECT_NE(First.GetReference(), Other.GetReference());
    EXPECT_EQ(GetNumCachedBoundShaderStates(), CachedBefore + 2);
    // The cached state holds its inputs.
    EXPECT_EQ(Pixel.GetRefCount(), 2u);

    // Once released it leaves the cache and lets go of its inputs; the next request makes a
    // new state.
    First.SafeRelease();
    Again.SafeRelease();
    EXPECT_EQ(GetNumCachedBoundShaderStates(), CachedBefore + 1);
    EXPECT_EQ(Pixel.GetRefCount(), 1u);
    EXPECT_EQ(FindCachedBoundShaderState(Declaration, Vertex, Pixel, nullptr, nullptr, nullptr), nullptr);
    FRHIBoundShaderStateRef Fresh = CreateBoundShaderState(Declaration, Vertex, Pixel);
    EXPECT_EQ(FindCachedBoundShaderState(Declaration, Vertex, Pixel, nullptr, nullptr, nullptr)->BoundShaderState, Fresh.GetReference());
}

// The null back end end to end: start-up through "-nullrhi", inert objects, scratch memory,
// command-list replay, render resources and the dynamic buffer pools.
#include "NullRHI.h"
#include "RenderResource.h"
#include "RenderingThread.h"
#include "RHI.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    // Starts the null back end once per process and makes the test thread the game thread.
    class NullRHITest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The test thread is registered as the game thread before the back end starts, and
            // again in each suite even when the back end already exists.
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
            // The back end is created only once per process; a later suite finds GDynamicRHI set
            // and reuses it.
            if (GDynamicRHI == nullptr)
            {
                FCommandLine::Set(TEXT("-nullrhi"));
                CreateRenderInterface();
            }
        }
    };
}

TEST_F(NullRHITest, StartsThroughTheSwitchAndStays)
{
    ASSERT_NE(GDynamicRHI, nullptr);
    EXPECT_TRUE(GNullRenderInterfaceInUse);
    EXPECT_TRUE(GRenderInterfaceInitialized.load());
    EXPECT_FALSE(GSupportsTextureStreaming);
    EXPECT_EQ(GMaxShaderPlatform, SP_PCD3D_SM5);
    // One expected shader platform per feature level, in ERHIFeatureLevel order; the second level
    // is expected to hold SP_NumPlatforms.
    const int32 Expected[ERHIFeatureLevel::Num] = { SP_PCD3D_ES2, SP_NumPlatforms, SP_PCD3D_SM4, SP_PCD3D_SM5 };
    for (int32 Level = 0; Level < ERHIFeatureLevel::Num; ++Level)
    {
        EXPECT_EQ(GFeatureLevelShaderPlatforms[Level], Expected[Level]) << Level;
    }

    // A second creation does nothing, and the null back end outlives DestroyRenderInterface.
    FDynamicRHI* Existing = GDynamicRHI;
    CreateRenderInterface();
    EXPECT_EQ(GDynamicRHI, Existing);
    DestroyRenderInterface();
    EXPECT_EQ(GDynamicRHI, Existing);
}

TEST_F(NullRHITest, ResourcesListedBeforeInitGotTheirRHIObjects)
{
    // The built-in resources were linked at static initialisation, before any back end.
    ASSERT_TRUE(GBlackTexture->IsInitialized());
    // Built-in resources were registered during static initialisation, before any back end
    // existed. By the time the back end has started, each of them must hold an RHI object.
    ASSERT_TRUE(GBlackTexture->TextureRHI.IsValid());
    FRHITexture2D* Black = GBlackTexture->TextureRHI->GetTexture2D();
    ASSERT_NE(Black, nullptr);
    EXPECT_EQ(Black->GetSizeX(), 1u);
    EXPECT_EQ(Black->GetFormat(), PF_B8G8R8A8);
    EXPECT_TRUE(GBlackTexture->SamplerStateRHI.IsValid());
    EXPECT_NE(GBlackTextureCube->TextureRHI->GetTextureCube(), nullptr);
    EXPECT_NE(GBlackVolumeTexture->TextureRHI->GetTexture3D(), nullptr);
    EXPECT_NE(GBlackArrayTexture->TextureRHI->GetTexture2DArray(), nullptr);
    EXPECT_TRUE(GWhiteColorVertexBuffer->VertexBufferRHI.IsValid());
    EXPECT_EQ(GWhiteColorVertexBuffer->VertexBufferRHI->GetUsage(), 0x801u);
    EXPECT_NE(GetVector3VertexDeclaration(), nullptr);
    // The Vector3 and Vector4 declarations must be distinct objects, not one shared inert
    // declaration.
    EXPECT_NE(GetVector4VertexDeclaration(), GetVector3VertexDeclaration());
}

TEST_F(NullRHITest, LocksShareOneScratchBlock)
{
    FRHIResourceCreateInfo CreateInfo;
    FRHIVertexBufferRef VertexBuffer = RHICreateVertexBuffer(256, BUF_Dynamic, CreateInfo);
    FRHIIndexBufferRef IndexBuffer = RHICreateIndexBuffer(2, 128, 0, CreateInfo);
    FRHIStructuredBufferRef Structured = RHICreateStructuredBuffer(16, 64, 0, CreateInfo);
    FRHITexture2DRef Texture = RHICreateTexture2D(64, 64, PF_B8G8R8A8, 1, 1, 0, CreateInfo);

    void* VertexData = RHILockVertexBuffer(VertexBuffer, 0, 256, RLM_WriteOnly);
    void* IndexData = RHILockIndexBuffer(IndexBuffer, 0, 128, RLM_WriteOnly);
    void* StructuredData = RHILockStructuredBuffer(Structured, 0, 64, RLM_WriteOnly);
    // Seeded with a non-zero value so the check below proves the lock wrote DestStride rather than
    // leaving it untouched.
    uint32 Stride = 77;
    void* TextureData = RHILockTexture2D(Texture, 0, RLM_WriteOnly, Stride, false);
    ASSERT_NE(VertexData, nullptr);
    EXPECT_EQ(IndexData, VertexData);
    EXPECT_EQ(StructuredData, VertexData);
    EXPECT_EQ(TextureData, VertexData);
    EXPECT_EQ(Stride, 0u);
    EXPECT_EQ(VertexBuffer->GetSize(), 256u);
    EXPECT_EQ(IndexBuffer->GetStride(), 2u);
    EXPECT_EQ(Texture->GetSizeY(), 64u);
}

// The scratch block holds its full 64 MiB, but is not backed by huge pages: a lock writes a few
// bytes, and a huge page would clear 2 MiB on that first write.
TEST_F(NullRHITest, ScratchBlockIsWholeAndOnSmallPages)
{
    void* Data = nullptr;
    // 1<<20 vertices of 64 bytes is 2^26 bytes, exactly the 64 MiB first block. Writing its first
    // and last byte proves the whole block is mapped and faults each end in.
    RHIBeginDrawPrimitiveUP(PT_TriangleList, 1, 1u << 20, 64, Data);
    ASSERT_NE(Data, nullptr);
    uint8* Bytes = static_cast<uint8*>(Data);
    Bytes[0] = 1;
    Bytes[(SIZE_T(1) << 26) - 1] = 2;

    std::ifstream Maps("/proc/self/smaps");
    ASSERT_TRUE(Maps.is_open());
    // The first whole page of the block: over the system allocator the block need not start on one.
    const uintptr_t PageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    // Rounds up to the next page boundary: with 4096-byte pages, 0x10000010 becomes 0x10001000,
    // which lies inside the block.
    const uintptr_t Address = (reinterpret_cast<uintptr_t>(Data) + PageSize - 1) & ~(PageSize - 1);
    bool bInMapping = false;
    std::string Flags;
    for (std::string Line; std::getline(Maps, Line);)
    {
        unsigned long long Start = 0;
        unsigned long long End = 0;
        // An smaps region header starts "start-end perms offset dev ...", with its first colon in
        // the device field after the first space. Field lines such as "Size:  4 kB" have the colon
        // before any space, so they fail the test. A line with no colon gives npos, which is
        // larger than any position.
        if (std::sscanf(Line.c_str(), "%llx-%llx ", &Start, &End) == 2 && Line.find(':') > Line.find(' '))
        {
            bInMapping = Start <= Address && Address < End;
        }
        else if (bInMapping && Line.rfind("VmFlags:", 0) == 0)
        {
            // A trailing space lets the last flag on the line match the " xx " searches like any
            // other flag.
            Flags = Line + " ";
            break;
        }
    }
    ASSERT_FALSE(Flags.empty());
    // In smaps, "nh" marks a region advised against huge pages and "hg" a region advised to use
    // them.
    EXPECT_NE(Flags.find(" nh "), std::string::npos) << Flags;
    EXPECT_EQ(Flags.find(" hg "), std::string::npos) << Flags;
}

// A draw from user memory larger than the 64 MiB block gets all the bytes it asks for; the
// first block stays where it was for every other caller.
TEST_F(NullRHITest, LargeUserPointerDrawsGetEnoughScratchMemory)
{
    void* Small = nullptr;
    // 3 vertices of 12 bytes is 36 bytes, well inside the first block.
    RHIBeginDrawPrimitiveUP(PT_TriangleList, 1, 3, 12, Small);
    ASSERT_NE(Small, nullptr);

    const uint32 NumVertices = 1u << 20;
    const uint32 Stride = 100;
    void* Large = nullptr;
    // 1<<20 vertices of 100 bytes is 104,857,600 bytes, past the 67,108,864 bytes of the first
    // block. NumPrimitives is 349,525 and plays no part in the size.
    RHIBeginDrawPrimitiveUP(PT_TriangleList, NumVertices / 3, NumVertices, Stride, Large);
    ASSERT_NE(Large, nullptr);
    EXPECT_NE(Large, Small);
    // Writing every byte proves the returned memory is at least the requested size; a short block
    // would fault here.
    std::memset(Large, 0xAB, SIZE_T(NumVertices) * Stride);
    EXPECT_EQ(static_cast<uint8*>(Large)[SIZE_T(NumVertices) * Stride - 1], 0xAB);

    void* Vertices = nullptr;
    void* Indices = nullptr;
    RHIBeginDrawIndexedPrimitiveUP(PT_TriangleList, 1, 3, 12, Vertices, 0, 3, 2, Indices);
    EXPECT_EQ(Vertices, Small);
    EXPECT_EQ(Indices, Small);

    // Sizes past 4 GiB are refused rather than served short.
    void* Refused = reinterpret_cast<void*>(1);
    RHIBeginDrawPrimitiveUP(PT_TriangleList, 1, 0xFFFFFFFFu, 0xFFFFu, Refused);
    EXPECT_EQ(Refused, nullptr);
}

TEST_F(NullRHITest, InertObjectsCarryTheirDescription)
{
    FRHITexture2DRef First = RHIGetViewportBackBuffer(nullptr);
    FRHITexture2DRef Second = RHIGetViewportBackBuffer(nullptr);
    EXPECT_NE(First.GetReference(), Second.GetReference());
    EXPECT_EQ(First->GetSizeX(), 1u);
    EXPECT_EQ(First->GetFormat(), PF_B8G8R8A8);
    EXPECT_EQ(First->GetFlags(), uint32(TexCreate_RenderTarget));

    FRHIResourceCreateInfo CreateInfo;
    FRHITexture2DRef Texture = RHICreateTexture2D(256, 128, PF_DXT5, 9, 1, TexCreate_SRGB, CreateInfo);
    FRHITexture2DRef Reallocated = RHIAsyncReallocateTexture2D(Texture, 4, 32, 16, nullptr);
    EXPECT_EQ(Reallocated->GetSizeX(), 32u);
    EXPECT_EQ(Reallocated->GetNumMips(), 4u);
    EXPECT_EQ(Reallocated->GetFormat(), PF_DXT5);
    EXPECT_EQ(Reallocated->GetFlags(), uint32(TexCreate_SRGB));
    EXPECT_FALSE(RHIAsyncCreateTexture2D(4, 4, PF_B8G8R8A8, 1, 0, nullptr, 0).IsValid());

    FRHITextureReferenceRef Reference = RHICreateTextureReference(nullptr);
    RHIUpdateTextureReference(Reference, Texture);
    EXPECT_EQ(Reference->GetReferencedTexture(), Texture.GetReference());
    // Two holders: the Texture variable and the texture reference.
    EXPECT_EQ(Texture.GetRefCount(), 2u);
    RHIUpdateTextureReference(Reference, Reallocated);
    EXPECT_EQ(Texture.GetRefCount(), 1u);

    FRHIViewportRef Viewport = RHICreateViewport(nullptr, 640, 480, false);
    EXPECT_TRUE(Viewport->DoNotDeferDelete());
    uint32 Align = 9;
    // Align is seeded non-zero so the check proves it is written.
    EXPECT_EQ(RHICalcTexture2DPlatformSize(64, 64, PF_B8G8R8A8, 1, 1, 0, Align), 0u);
    EXPECT_EQ(Align, 0u);
    uint64 Result = 1234;
    // The query is passed as a temporary, so it is released right after the call; bWait is true,
    // yet the call returns at once.
    EXPECT_TRUE(RHIGetRenderQueryResult(RHICreateRenderQuery(0), Result, true));
    EXPECT_EQ(Result, 1234u);
}

TEST_F(NullRHITest, InitialContentsAreDiscardedAndReadBackIsZero)
{
    TResourceArray<uint16> Contents;
    Contents.Elements.Add(1);
    Contents.Elements.Add(2);
    FRHIResourceCreateInfo CreateInfo(&Contents);
    // Size 4 matches the two uint16 elements.
    FRHIVertexBufferRef Buffer = RHICreateVertexBuffer(4, 0, CreateInfo);
    EXPECT_TRUE(Buffer.IsValid());
    EXPECT_EQ(Contents.Elements.Num(), 0);

    TArray<FColor> Colors;
    Colors.Add(FColor(1, 2, 3, 4));
    // The rect spans x 2..6 and y 3..5, so 4*2 = 8 colours are appended after the one already
    // there; index 8 is the last appended.
    RHIReadSurfaceData(nullptr, FIntRect(2, 3, 6, 5), Colors, FReadSurfaceDataFlags());
    ASSERT_EQ(Colors.Num(), 1 + 4 * 2);
    EXPECT_EQ(Colors[8], FColor(0, 0, 0, 0));
    RHIReadSurfaceData(nullptr, FIntRect(6, 5, 2, 3), Colors, FReadSurfaceDataFlags());
    EXPECT_EQ(Colors.Num(), 9);
}

// ------------------------------------------------------------------ command lists

namespace
{
    // Records what reaches the back end.
    class FRecordingRHI : public FNullDynamicRHI
    {
    public:
        // 1 marks a non-null state and -1 a null one, so the order of calls and the nullness of
        // the state show in one vector.
        void RHISetRasterizerState(FRHIRasterizerState* NewState) override { Calls.push_back(NewState != nullptr ? 1 : -1); }
        void RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData) override
        {
            Calls.push_back(2);
            LastType = PrimitiveType;
            // A zero-filled buffer of NumVertices * VertexDataStride bytes receives the caller's
            // vertices. The end call snapshots it into Drawn, so Drawn holds what was written
            // between the begin and end calls.
            Pending.assign(SIZE_T(NumVertices) * VertexDataStride, 0);
            OutVertexData = Pending.data();
        }
        void RHIEndDrawPrimitiveUP() override
        {
            Calls.push_back(3);
            Drawn = Pending;
        }

        std::vector<int32> Calls;
        std::vector<uint8> Pending;
        std::vector<uint8> Drawn;
        uint32 LastType = 0;
    };

    class FRecordingScope
    {
    public:
        // Installs the recorder as GDynamicRHI for the scope's lifetime; the destructor puts back
        // the shared null back end so later tests reach it again.
        FRecordingScope() : Saved(GDynamicRHI) { GDynamicRHI = &Recording; }
        ~FRecordingScope() { GDynamicRHI = Saved; }
        FRecordingRHI Recording;

    private:
        FDynamicRHI* Saved;
    };
}

TEST_F(NullRHITest, ReplayedDrawsCarryTheBytesAsRecorded)
{
    FRecordingScope Scope;
    FRHIRasterizerStateRef State = RHICreateRasterizerState(FRasterizerStateInitializerRHI());
    uint8 Vertices[24];
    for (int32 Index = 0; Index < 24; ++Index)
    {
        Vertices[Index] = uint8(Index + 1);
    }

    FRHICommandList List;
    List.SetRasterizerState(State);
    // 2 vertices of 12 bytes = 24 bytes are copied into the list when the command is recorded;
    // clearing Vertices afterwards proves that replay uses the copy.
    List.DrawPrimitiveUP(PT_LineList, 1, Vertices, 12, 2);
    std::memset(Vertices, 0, sizeof(Vertices));
    EXPECT_EQ(List.GetNumCommands(), 2u);
    // Recording alone reaches the back end with nothing.
    EXPECT_TRUE(Scope.Recording.Calls.empty());

    const uint32 UID = List.GetUID();
    // Replay maps SetRasterizerState to 1 and the user-pointer draw to a begin (2) and end (3)
    // call, in recorded order.
    FRHICommandListExecutor::ExecuteList(List);
    EXPECT_EQ(Scope.Recording.Calls, (std::vector<int32>{ 1, 2, 3 }));
    EXPECT_EQ(Scope.Recording.LastType, uint32(PT_LineList));
    ASSERT_EQ(Scope.Recording.Drawn.size(), 24u);
    for (int32 Index = 0; Index < 24; ++Index)
    {
        EXPECT_EQ(Scope.Recording.Drawn[Index], uint8(Index + 1)) << Index;
    }
    EXPECT_FALSE(List.HasCommands());
    // Execution empties the list and gives it a new UID, so the list can be reused as a fresh
    // list.
    EXPECT_NE(List.GetUID(), UID);

    // The recorded state was held until its replay.
    EXPECT_EQ(State.GetRefCount(), 1u);
}

TEST_F(NullRHITest, ImmediateWorkReplaysFirstAndDroppedListsStillReplay)
{
    FRecordingScope Scope;
    FRHIRasterizerStateRef State = RHICreateRasterizerState(FRasterizerStateInitializerRHI());
    const uint8 Vertex[4] = { 9, 8, 7, 6 };

    // Recorded on the immediate list and not executed yet. Executing another list replays these
    // commands first, so the 1 comes before the 2 and 3.
    GetImmediateRHICommandList().SetRasterizerState(State);
    // The stat marker adds no entry to Calls, because the recorder logs only rasterizer states and
    // user-pointer draws.
    GetImmediateRHICommandList().RecordStatMarker();
    {
        FRHICommandList List;
        List.DrawPrimitiveUP(PT_PointList, 1, Vertex, 4, 1);
        FRHICommandListExecutor::ExecuteList(List);
    }
    EXPECT_EQ(Scope.Recording.Calls, (std::vector<int32>{ 1, 2, 3 }));
    EXPECT_FALSE(GetImmediateRHICommandList().HasCommands());

    // A list destroyed with commands replays them rather than dropping them.
    Scope.Recording.Calls.clear();
    {
        // Never executed; leaving the scope destroys the list, which must replay the state call
        // rather than drop it.
        FRHICommandList List;
        List.SetRasterizerState(State);
    }
    EXPECT_EQ(Scope.Recording.Calls, (std::vector<int32>{ 1 }));
}

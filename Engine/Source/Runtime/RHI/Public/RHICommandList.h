// Command lists: RHI work recorded as a chain of small records and replayed later, in
// order, on the thread that flushes the list. Only three kinds are recorded (the
// rasterizer state, draws from user memory and the statistics marker); everything else
// goes straight to the back end through the RHI wrappers.
//
// Records and their payloads are bump-allocated from the list's memory stack and released
// all at once when the list is reset after a replay. No RHI thread exists: the operations
// that would hand work to one find nothing to do.
#pragma once

#include "CoreTypes.h"
#include "Misc/MemoryStack.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"

#include <atomic>
#include <new>
#include <utility>

class FRHICommandListBase;
class FTaskEventRef;

struct FRHICommandBase
{
    FRHICommandBase* Next = nullptr;
    // Runs the command against the active back end, then destroys the record's payload.
    void (*ExecuteAndDestruct)(FRHICommandListBase& CmdList, FRHICommandBase* Cmd) = nullptr;
};

// A record whose payload type TCmd has Execute(FRHICommandListBase&).
template <typename TCmd>
struct FRHICommand : public FRHICommandBase
{
    static void ExecuteAndDestructThunk(FRHICommandListBase& CmdList, FRHICommandBase* Cmd)
    {
        TCmd* This = static_cast<TCmd*>(Cmd);
        This->Execute(CmdList);
        This->~TCmd();
    }
};

class FRHICommandListBase
{
public:
    FRHICommandListBase();
    // Replays commands still held, then frees the memory stack.
    ~FRHICommandListBase();

    FRHICommandListBase(const FRHICommandListBase&) = delete;
    FRHICommandListBase& operator=(const FRHICommandListBase&) = delete;

    // Room for one record of Size bytes, linked at the end of the list. Records are aligned for
    // their link pointers at least (8 bytes here, not the 4 of a 32-bit build).
    void* AllocateCommand(uint32 Size, uint32 Alignment = alignof(FRHICommandBase));
    // Payload bytes that live until the next reset.
    void* Alloc(uint32 Size, uint32 Alignment) { return MemManager.Allocate(Size, Alignment); }

    // Frees every chunk and draws a new identity.
    void Reset();

    bool HasCommands() const { return NumCommands > 0; }
    bool IsExecuting() const { return bExecuting; }
    uint32 GetNumCommands() const { return NumCommands; }
    uint32 GetUID() const { return UID; }

    // Waits that only an RHI thread would need; none exists, so they return at once.
    void WaitForDispatch() {}
    void WaitForRHIThreadTasks() {}
    void WaitForTasks(bool bKnownToBeComplete = false) {}

    template <typename TCmd, typename... ArgTypes>
    TCmd* Record(ArgTypes&&... Args)
    {
        TCmd* Cmd = new (AllocateCommand(sizeof(TCmd), alignof(TCmd))) TCmd(std::forward<ArgTypes>(Args)...);
        Cmd->ExecuteAndDestruct = &TCmd::ExecuteAndDestructThunk;
        return Cmd;
    }

protected:
    // The draw from user memory between BeginDrawPrimitiveUP and EndDrawPrimitiveUP.
    struct FDrawUpData
    {
        uint32 PrimitiveType = PT_Num;
        uint32 NumPrimitives = 0;
        uint32 NumVertices = 0;
        uint32 VertexDataStride = 0;
        void* OutVertexData = nullptr;
        uint32 MinVertexIndex = 0;
        uint32 NumIndices = 0;
        uint32 IndexDataStride = 0;
        void* OutIndexData = nullptr;
    };
    FDrawUpData DrawUPData;

private:
    friend class FRHICommandListExecutor;

    FRHICommandBase* Root = nullptr;
    // The next-field the next record is stored into.
    FRHICommandBase** CommandLink = nullptr;
    bool bExecuting = false;
    uint32 NumCommands = 0;
    uint32 UID = 0;
    uint32 ClearedWord = 0;
    FMemoryStack MemManager;
};

class FRHICommandList : public FRHICommandListBase
{
public:
    void SetRasterizerState(FRHIRasterizerState* State);
    // Hands out list memory for NumVertices x VertexDataStride bytes that the caller fills
    // before EndDrawPrimitiveUP records the draw. OutVertexData is null when the size does
    // not fit in 32 bits.
    void BeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData);
    void EndDrawPrimitiveUP();
    // Records a draw of a copy of the caller's vertices.
    void DrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, const void* VertexData, uint32 VertexDataStride, uint32 NumVertices);
};

class FRHICommandListImmediate : public FRHICommandList
{
public:
    // Replays the list when it holds commands, then the (inert) RHI-thread waits.
    void ImmediateFlush();
    // Records the statistics marker, which does nothing when replayed.
    void RecordStatMarker();
    // Replays the list when it holds commands; answers an empty event.
    FTaskEventRef RHIThreadFence();

private:
    friend class FRHICommandListExecutor;
    FRHICommandListImmediate() = default;
};

class FRHICommandListExecutor
{
public:
    static FRHICommandListImmediate& GetImmediateCommandList();
    // Parallel algorithms = not bypass and ShouldUseWorkerThreads.
    static void LatchSettings();
    static void ExecuteList(FRHICommandListImmediate& CmdList);
    // First replays the immediate list when called on the rendering thread while that list
    // holds commands and is not being replayed.
    static void ExecuteList(FRHICommandListBase& CmdList);
    static void ExecuteInner(FRHICommandListBase& CmdList);
    static bool HasPendingRHIThreadTask() { return false; }
    static bool IsBypass() { return bLatchedBypass; }
    static bool UseParallelAlgorithms() { return bLatchedUseParallelAlgorithms; }
    static int32 GetNumLiveLists() { return NumLiveLists.load(); }

private:
    friend class FRHICommandListBase;

    static bool bLatchedBypass;
    static bool bLatchedUseParallelAlgorithms;
    static std::atomic<int32> NumLiveLists;
    static std::atomic<uint32> UIDCounter;
};

inline FRHICommandListImmediate& GetImmediateRHICommandList()
{
    return FRHICommandListExecutor::GetImmediateCommandList();
}

// Inert: no RHI thread exists.
void WaitForRHIThreadFence(const FTaskEventRef& Fence);

// ------------------------------------------------------------------ bound-shader-state cache

// The six inputs of a bound shader state, each held by a counted reference.
class FBoundShaderStateCacheKey
{
public:
    FBoundShaderStateCacheKey(FRHIVertexDeclaration* InVertexDeclaration, FRHIVertexShader* InVertexShader,
        FRHIHullShader* InHullShader, FRHIDomainShader* InDomainShader, FRHIPixelShader* InPixelShader,
        FRHIGeometryShader* InGeometryShader)
        : VertexDeclaration(InVertexDeclaration)
        , VertexShader(InVertexShader)
        , HullShader(InHullShader)
        , DomainShader(InDomainShader)
        , PixelShader(InPixelShader)
        , GeometryShader(InGeometryShader)
    {
    }

    bool operator==(const FBoundShaderStateCacheKey& Other) const
    {
        return VertexDeclaration.GetReference() == Other.VertexDeclaration.GetReference()
            && VertexShader.GetReference() == Other.VertexShader.GetReference()
            && HullShader.GetReference() == Other.HullShader.GetReference()
            && DomainShader.GetReference() == Other.DomainShader.GetReference()
            && PixelShader.GetReference() == Other.PixelShader.GetReference()
            && GeometryShader.GetReference() == Other.GeometryShader.GetReference();
    }

    friend uint32 GetTypeHash(const FBoundShaderStateCacheKey& Key);

    FRHIVertexDeclarationRef VertexDeclaration;
    FRHIVertexShaderRef VertexShader;
    FRHIHullShaderRef HullShader;
    FRHIDomainShaderRef DomainShader;
    FRHIPixelShaderRef PixelShader;
    FRHIGeometryShaderRef GeometryShader;
};

// Owned by a back end's bound-shader-state object: it enters the cache when made and leaves
// it (releasing the six inputs) when the object that owns it is destroyed. The cache is
// used only on the thread that creates and destroys bound shader states, without a lock.
class FBoundShaderStateCacheLink
{
public:
    FBoundShaderStateCacheLink(FRHIVertexDeclaration* InVertexDeclaration, FRHIVertexShader* InVertexShader,
        FRHIPixelShader* InPixelShader, FRHIHullShader* InHullShader, FRHIDomainShader* InDomainShader,
        FRHIGeometryShader* InGeometryShader, FRHIBoundShaderState* InBoundShaderState);
    ~FBoundShaderStateCacheLink();

    FBoundShaderStateCacheLink(const FBoundShaderStateCacheLink&) = delete;
    FBoundShaderStateCacheLink& operator=(const FBoundShaderStateCacheLink&) = delete;

    FRHIBoundShaderState* BoundShaderState;

private:
    FBoundShaderStateCacheKey Key;
};

// The link of a live bound shader state made from these inputs, or null.
FBoundShaderStateCacheLink* FindCachedBoundShaderState(FRHIVertexDeclaration* VertexDeclaration, FRHIVertexShader* VertexShader,
    FRHIPixelShader* PixelShader, FRHIHullShader* HullShader, FRHIDomainShader* DomainShader, FRHIGeometryShader* GeometryShader);
// Bound shader states in the cache.
int32 GetNumCachedBoundShaderStates();

// Recording and replay of command lists, and the executor's settings.
#include "RHICommandList.h"
#include "DynamicRHI.h"
#include "RHIPrivate.h"

#include "Async/TaskGraph.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/AppInfo.h"

#include <cstring>

namespace
{
    FAutoConsoleVariable CVarRHICmdBypass(TEXT("r.RHICmdBypass"), 1,
        TEXT("Whether to bypass the rhi command list and send the rhi commands immediately.\n0: Disable, 1: Enable"), EConsoleObjectFlags::None);
    FAutoConsoleVariable CVarRHICmdUseParallelAlgorithms(TEXT("r.RHICmdUseParallelAlgorithms"), 1,
        TEXT("True to use parallel algorithms. Ignored if r.RHICmdBypass is 1."), EConsoleObjectFlags::None);
    FAutoConsoleVariable CVarRHICmdWidth(TEXT("r.RHICmdWidth"), 8, TEXT("Number of threads."), EConsoleObjectFlags::None);

    // Registered on the first replay; read only where an RHI thread exists.
    void RegisterRHIThreadVariables()
    {
        // The static's initialiser runs only on the first call, so ExecuteInner can call this on
        // every replay while the two variables are registered once.
        static bool bRegistered = []
        {
            IConsoleManager& Manager = FConsoleManager::Get();
            Manager.RegisterIntVariable(TEXT("r.RHICmdUseThread"), 1, TEXT("Uses the RHI thread.\n0: Disable, 1: Enable"), EConsoleObjectFlags::Cheat);
            Manager.RegisterIntVariable(TEXT("r.RHICmdForceRHIFlush"), 0,
                TEXT("Force a flush for every task sent to the RHI thread.\n0: Disable, 1: Enable"), EConsoleObjectFlags::Cheat);
            return true;
        }();
        (void)bRegistered;
    }

    // The record being replayed, for crash reports.
    FRHICommandBase* volatile GCurrentCommand = nullptr;

    // Keeps the state in an FRHIRasterizerStateRef from recording until the record is executed and
    // destroyed, handing it to RHISetRasterizerState on replay.
    struct FRHICommandSetRasterizerState : public FRHICommand<FRHICommandSetRasterizerState>
    {
        FRHIRasterizerStateRef State;

        explicit FRHICommandSetRasterizerState(FRHIRasterizerState* InState) : State(InState) {}
        void Execute(FRHICommandListBase&) { RHISetRasterizerState(State); }
    };

    // OutVertexData points into the list's own memory, which the caller fills between
    // BeginDrawPrimitiveUP and EndDrawPrimitiveUP. It stays valid until Reset frees the list's
    // chunks after replay.
    struct FRHICommandDrawPrimitiveUP : public FRHICommand<FRHICommandDrawPrimitiveUP>
    {
        uint32 PrimitiveType;
        uint32 NumPrimitives;
        uint32 NumVertices;
        uint32 VertexDataStride;
        const void* OutVertexData;

        FRHICommandDrawPrimitiveUP(uint32 InPrimitiveType, uint32 InNumPrimitives, uint32 InNumVertices, uint32 InVertexDataStride, const void* InVertexData)
            : PrimitiveType(InPrimitiveType), NumPrimitives(InNumPrimitives), NumVertices(InNumVertices), VertexDataStride(InVertexDataStride), OutVertexData(InVertexData)
        {
        }

        // Replays the draw as a begin, copy, end sequence; if the back end hands out no buffer the
        // copy is skipped but the end call is still made.
        void Execute(FRHICommandListBase&)
        {
            void* Buffer = nullptr;
            RHIBeginDrawPrimitiveUP(PrimitiveType, NumPrimitives, NumVertices, VertexDataStride, Buffer);
            if (Buffer != nullptr)
            {
                std::memcpy(Buffer, OutVertexData, SIZE_T(NumVertices) * VertexDataStride);
            }
            RHIEndDrawPrimitiveUP();
        }
    };

    struct FRHICommandStat : public FRHICommand<FRHICommandStat>
    {
        // Replay does nothing; recording it only places a record in the list.
        void Execute(FRHICommandListBase&) {}
    };
}

// While bypass is latched on, LatchSettings leaves parallel algorithms off.
bool FRHICommandListExecutor::bLatchedBypass = true;
bool FRHICommandListExecutor::bLatchedUseParallelAlgorithms = false;
std::atomic<int32> FRHICommandListExecutor::NumLiveLists{0};
// Every constructor and Reset takes the counter's old value plus one, so the first UID handed out
// is 1.
std::atomic<uint32> FRHICommandListExecutor::UIDCounter{0};

namespace
{
    // The immediate list exists from static initialisation on.
    struct FImmediateListAtStartup
    {
        FImmediateListAtStartup() { GetImmediateRHICommandList(); }
    } ImmediateListAtStartup;
}

// ------------------------------------------------------------------ list

FRHICommandListBase::FRHICommandListBase()
    : MemManager(0)
{
    // CommandLink always addresses the link the next record is written to, starting at Root.
    CommandLink = &Root;
    UID = FRHICommandListExecutor::UIDCounter.fetch_add(1) + 1;
    FRHICommandListExecutor::NumLiveLists.fetch_add(1);
}

FRHICommandListBase::~FRHICommandListBase()
{
    // Records still pending when a list is destroyed are replayed rather than dropped.
    if (HasCommands())
    {
        FRHICommandListExecutor::ExecuteList(*this);
    }
    FRHICommandListExecutor::NumLiveLists.fetch_sub(1);
}

// Appends in constant time: CommandLink addresses the previous record's Next (or Root), so the new
// record is linked there and CommandLink moves to its own Next. The alignment is raised to at
// least that of FRHICommandBase: a request for 4 becomes 8 when FRHICommandBase needs 8.
void* FRHICommandListBase::AllocateCommand(uint32 Size, uint32 Alignment)
{
    const uint32 RecordAlignment = Alignment < alignof(FRHICommandBase) ? uint32(alignof(FRHICommandBase)) : Alignment;
    FRHICommandBase* Cmd = static_cast<FRHICommandBase*>(MemManager.Allocate(Size, RecordAlignment));
    ++NumCommands;
    *CommandLink = Cmd;
    CommandLink = &Cmd->Next;
    return Cmd;
}

void FRHICommandListBase::Reset()
{
    // After the chunks are freed no record from before the reset may be touched; the list then
    // takes a fresh UID.
    MemManager.FreeChunks(nullptr);
    NumCommands = 0;
    Root = nullptr;
    CommandLink = &Root;
    ClearedWord = 0;
    UID = FRHICommandListExecutor::UIDCounter.fetch_add(1) + 1;
}

void FRHICommandList::SetRasterizerState(FRHIRasterizerState* State)
{
    Record<FRHICommandSetRasterizerState>(State);
}

void FRHICommandList::BeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData)
{
    // Computed in 64 bits so the product cannot wrap: 1,000,000 vertices of 5,000 bytes is
    // 5,000,000,000, above the limit, and is refused.
    const uint64 Bytes = uint64(NumVertices) * VertexDataStride;
    if (Bytes > 0xFFFFFFF0ull)
    {
        VT_LOG(LogRHI, Error, TEXT("A draw from user memory of %u vertices of %u bytes is too large to record"), NumVertices, VertexDataStride);
        // A refused draw leaves OutVertexData null and DrawUPData cleared, so EndDrawPrimitiveUP
        // records nothing.
        OutVertexData = nullptr;
        DrawUPData = FDrawUpData();
        return;
    }
    // The vertex memory comes from the list itself, 16-byte aligned, and the caller must fill it
    // before EndDrawPrimitiveUP.
    OutVertexData = Alloc(uint32(Bytes), 16);
    DrawUPData.PrimitiveType = PrimitiveType;
    DrawUPData.NumPrimitives = NumPrimitives;
    DrawUPData.NumVertices = NumVertices;
    DrawUPData.VertexDataStride = VertexDataStride;
    DrawUPData.OutVertexData = OutVertexData;
}

void FRHICommandList::EndDrawPrimitiveUP()
{
    // Only a draw whose begin succeeded is recorded; clearing afterwards makes a second end call
    // record nothing.
    if (DrawUPData.OutVertexData != nullptr)
    {
        Record<FRHICommandDrawPrimitiveUP>(DrawUPData.PrimitiveType, DrawUPData.NumPrimitives, DrawUPData.NumVertices,
            DrawUPData.VertexDataStride, DrawUPData.OutVertexData);
    }
    DrawUPData = FDrawUpData();
}

// The caller's vertex data is copied into the list at once, so the caller may reuse its buffer as
// soon as this returns.
void FRHICommandList::DrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, const void* VertexData, uint32 VertexDataStride, uint32 NumVertices)
{
    void* Buffer = nullptr;
    BeginDrawPrimitiveUP(PrimitiveType, NumPrimitives, NumVertices, VertexDataStride, Buffer);
    if (Buffer != nullptr)
    {
        std::memcpy(Buffer, VertexData, SIZE_T(NumVertices) * VertexDataStride);
    }
    EndDrawPrimitiveUP();
}

void FRHICommandListImmediate::ImmediateFlush()
{
    if (HasCommands())
    {
        FRHICommandListExecutor::ExecuteList(*this);
    }
    WaitForDispatch();
    WaitForTasks();
}

void FRHICommandListImmediate::RecordStatMarker()
{
    Record<FRHICommandStat>();
}

// Pending records are replayed here, so every command before the fence has already reached the
// back end and the returned event is empty.
FTaskEventRef FRHICommandListImmediate::RHIThreadFence()
{
    if (HasCommands())
    {
        FRHICommandListExecutor::ExecuteList(*this);
    }
    return FTaskEventRef();
}

// Has nothing to wait on, because RHIThreadFence has already replayed the list before returning.
void WaitForRHIThreadFence(const FTaskEventRef& Fence)
{
}

// ------------------------------------------------------------------ executor

FRHICommandListImmediate& FRHICommandListExecutor::GetImmediateCommandList()
{
    // Constructed on the first call, which ImmediateListAtStartup makes during static
    // initialisation.
    static FRHICommandListImmediate Immediate;
    return Immediate;
}

void FRHICommandListExecutor::LatchSettings()
{
    // Parallel algorithms need bypass off and ShouldUseWorkerThreads true.
    bLatchedUseParallelAlgorithms = !bLatchedBypass && ShouldUseWorkerThreads();
}

void FRHICommandListExecutor::ExecuteList(FRHICommandListImmediate& CmdList)
{
    // The immediate list is replayed directly, without the pre-flush that the general overload
    // performs.
    ExecuteInner(CmdList);
}

void FRHICommandListExecutor::ExecuteList(FRHICommandListBase& CmdList)
{
    FRHICommandListImmediate& Immediate = GetImmediateCommandList();
    // On the render thread, records already in the immediate list are replayed first, so they
    // reach the back end before this list's records. This is skipped when the immediate list is
    // already replaying or is empty.
    if (&CmdList != &Immediate && OnRenderThread() && !Immediate.IsExecuting() && Immediate.HasCommands())
    {
        ExecuteInner(Immediate);
    }
    ExecuteInner(CmdList);
}

void FRHICommandListExecutor::ExecuteInner(FRHICommandListBase& CmdList)
{
    RegisterRHIThreadVariables();
    CmdList.bExecuting = true;
    FRHICommandBase* Cmd = CmdList.Root;
    while (Cmd != nullptr)
    {
        // Next is read first because ExecuteAndDestruct destroys the record.
        FRHICommandBase* Next = Cmd->Next;
        // Points at the record being replayed and is null again once the loop ends.
        GCurrentCommand = Cmd;
        Cmd->ExecuteAndDestruct(CmdList, Cmd);
        Cmd = Next;
    }
    GCurrentCommand = nullptr;
    CmdList.bExecuting = false;
    // Resetting after replay frees the records' memory and gives the list a new UID, so it can
    // record again.
    CmdList.Reset();
}

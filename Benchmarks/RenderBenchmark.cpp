// The cost of handing work to the rendering thread and of recorded draws.
//
//   RenderCommands/Threaded   a million small render commands queued from the game thread
//                             and run on the rendering thread, then one flush
//   RenderCommands/Direct     the same bodies called directly
//   UserPointerDraws/Replayed draws from user memory recorded into a command list and
//                             replayed against the null back end
//   UserPointerDraws/Direct   the same draws made through the RHI wrappers directly
#include "NullRHI.h"
#include "RenderingThread.h"
#include "RHI.h"

#include "CoreGlobals.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CommandLine.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
    constexpr int32 NumCommands = 1000000;
    constexpr int32 NumDraws = 10000;
    // Six vertices make two triangles of a triangle list, and at 20 bytes each the vertex buffer
    // holds 120 bytes.
    constexpr uint32 NumVertices = 6;
    constexpr uint32 VertexStride = 20;

    void StartEngineParts()
    {
        // The lambda runs once per process, so the task graph and render interface are set up only
        // once for all four benchmarks.
        static bool bStarted = []
        {
            // The null RHI is requested on the command line before the render interface is
            // created, so draws reach the null back end.
            FCommandLine::Set(TEXT("-nullrhi"));
            FTaskGraph::Startup(FPlatformMisc::NumberOfCores());
            // The calling thread is attached as the game thread, and its id is recorded before the
            // flag marking it as set.
            FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
            CreateRenderInterface();
            return true;
        }();
        (void)bStarted;
    }

    struct FCounter
    {
        uint64 Value = 0;
    };

    void RenderCommandsThreaded(benchmark::State& State)
    {
        StartEngineParts();
        // The rendering thread is launched for this run only and halted after the loop; the direct
        // variants never start it.
        GUseRenderingThread = true;
        LaunchRenderThread();
        FCounter Counter;
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumCommands; ++Index)
            {
                // Each command captures the counter by reference and its index by value. Commands
                // run on the rendering thread, and the counter is read only after a flush.
                EnqueueRenderCommand([&Counter, Index] { Counter.Value += uint64(Index); });
            }
            // The flush is inside the timed loop, so each iteration includes running all one
            // million commands, not just queuing them.
            FlushRenderingCommands();
        }
        benchmark::DoNotOptimize(Counter.Value);
        HaltRenderThread();
        State.SetItemsProcessed(State.iterations() * NumCommands);
    }

    void RenderCommandsDirect(benchmark::State& State)
    {
        StartEngineParts();
        FCounter Counter;
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumCommands; ++Index)
            {
                auto Body = [&Counter, Index] { Counter.Value += uint64(Index); };
                Body();
                // ClobberMemory after every call stops the compiler from folding the loop into a
                // single sum.
                benchmark::ClobberMemory();
            }
        }
        benchmark::DoNotOptimize(Counter.Value);
        State.SetItemsProcessed(State.iterations() * NumCommands);
    }

    void UserPointerDrawsReplayed(benchmark::State& State)
    {
        StartEngineParts();
        uint8 Vertices[NumVertices * VertexStride];
        // The vertex bytes are filler; only the buffer's size and stride matter to the draw.
        std::memset(Vertices, 7, sizeof(Vertices));
        // One list is reused. Each iteration records 10,000 draws and ExecuteList replays them.
        FRHICommandList List;
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumDraws; ++Index)
            {
                // The draw is recorded with a pointer to the vertices: 2 primitives from 6
                // vertices of 20 bytes.
                List.DrawPrimitiveUP(PT_TriangleList, 2, Vertices, VertexStride, NumVertices);
            }
            FRHICommandListExecutor::ExecuteList(List);
        }
        State.SetItemsProcessed(State.iterations() * NumDraws);
    }

    void UserPointerDrawsDirect(benchmark::State& State)
    {
        StartEngineParts();
        uint8 Vertices[NumVertices * VertexStride];
        std::memset(Vertices, 7, sizeof(Vertices));
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumDraws; ++Index)
            {
                void* Buffer = nullptr;
                // Begin hands back a buffer sized for 6 vertices of 20 bytes, which is filled with
                // the 120 bytes before End issues the draw.
                RHIBeginDrawPrimitiveUP(PT_TriangleList, 2, NumVertices, VertexStride, Buffer);
                std::memcpy(Buffer, Vertices, sizeof(Vertices));
                RHIEndDrawPrimitiveUP();
                benchmark::ClobberMemory();
            }
        }
        State.SetItemsProcessed(State.iterations() * NumDraws);
    }
}

// Real time is measured because the commands run on the rendering thread, whose CPU time the
// benchmark thread's clock would not count.
BENCHMARK(RenderCommandsThreaded)->Name("RenderCommands/Threaded")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderCommandsDirect)->Name("RenderCommands/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(UserPointerDrawsReplayed)->Name("UserPointerDraws/Replayed")->Unit(benchmark::kMicrosecond);
BENCHMARK(UserPointerDrawsDirect)->Name("UserPointerDraws/Direct")->Unit(benchmark::kMicrosecond);

// Task scheduling overhead: the task graph against oneTBB on the same machine.
//
//   SpawnAndWait   one empty task launched from the main thread and waited for, again and
//                  again (cost of a round trip: launch, wake a worker, run, wake the waiter).
//   EmptyTasks/N   N independent empty tasks launched from the main thread, then one wait
//                  for all of them (cost per task: launch, queue, run, complete).
//   EmptyOwnTasks/N  the same with a task type of its own instead of a delegate task, so no
//                  delegate is copied (the copy is an allocation on the launching thread
//                  and a free on the worker). Its counters split the time into launching
//                  (launch_ms) and waiting for what is still queued after that (wait_ms).
//   Chain/N        N empty tasks, each waiting for the one before it (cost per dependency:
//                  subscription, release by the predecessor, queue, run).
//
// The graph runs tasks on its workers (at most 4) while the main thread waits; oneTBB is
// limited to the same number of threads (workers + the waiting main thread). Link TBB::tbb.
#include "Async/TaskGraph.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "Misc/CommandLine.h"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_group.h>

#include <memory>
#include <vector>

namespace
{
    FTaskGraph& StartedGraph()
    {
        static FTaskGraph* Graph = []
        {
            FCommandLine::Set(TEXT(""));
            FTaskGraph::Startup(FPlatformMisc::NumberOfCores());
            FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
            return &FTaskGraph::Get();
        }();
        return *Graph;
    }

    // The same thread budget for oneTBB: the graph's workers plus the waiting main thread.
    tbb::global_control& TbbThreadLimit()
    {
        static tbb::global_control Limit(tbb::global_control::max_allowed_parallelism, size_t(StartedGraph().WorkerCount() + 1));
        return Limit;
    }

    void EmptyWork()
    {
    }

    void TaskGraph_SpawnAndWait(benchmark::State& State)
    {
        FTaskGraph& Graph = StartedGraph();
        const FDelegateTask::FTaskDelegate Delegate = FDelegateTask::FTaskDelegate::CreateStatic(&EmptyWork);
        for (auto _ : State)
        {
            Graph.WaitForEvent(FDelegateTask::CreateAndDispatchWhenReady(Delegate, nullptr));
        }
        State.SetItemsProcessed(State.iterations());
    }

    void Tbb_SpawnAndWait(benchmark::State& State)
    {
        TbbThreadLimit();
        tbb::task_group Group;
        for (auto _ : State)
        {
            Group.run(&EmptyWork);
            Group.wait();
        }
        State.SetItemsProcessed(State.iterations());
    }

    class FEmptyTask final : public FTaskGraphTaskBase
    {
    public:
        FEmptyTask()
            : FTaskGraphTaskBase(ETaskThread::AnyThread, 0, FTaskEvent::Create())
        {
        }

        static FTaskEventRef Launch()
        {
            return ConstructInBlock<FEmptyTask>()->SetPrerequisitesAndQueue(nullptr);
        }

        void Run(TArray<void*>& Scratch, int32 CallingThread) override
        {
            CompleteAndFree(Scratch, CallingThread);
        }
    };

    void TaskGraph_EmptyOwnTasks(benchmark::State& State)
    {
        double LaunchSeconds = 0.0;
        double WaitSeconds = 0.0;
        FTaskGraph& Graph = StartedGraph();
        const int32 NumTasks = int32(State.range(0));
        FTaskEventArray Events;
        Events.Reserve(NumTasks);
        for (auto _ : State)
        {
            const double LaunchStart = FPlatformTime::Seconds();
            for (int32 Index = 0; Index < NumTasks; ++Index)
            {
                Events.Add(FEmptyTask::Launch());
            }
            const double WaitStart = FPlatformTime::Seconds();
            Graph.WaitForEvents(Events);
            const double WaitEnd = FPlatformTime::Seconds();
            LaunchSeconds += WaitStart - LaunchStart;
            WaitSeconds += WaitEnd - WaitStart;
            Events.SetNum(0, false);
        }
        State.SetItemsProcessed(State.iterations() * NumTasks);
        // Milliseconds per iteration spent launching and then waiting for the tail.
        State.counters["launch_ms"] = LaunchSeconds * 1e3 / double(State.iterations());
        State.counters["wait_ms"] = WaitSeconds * 1e3 / double(State.iterations());
    }

    void TaskGraph_EmptyTasks(benchmark::State& State)
    {
        FTaskGraph& Graph = StartedGraph();
        const int32 NumTasks = int32(State.range(0));
        const FDelegateTask::FTaskDelegate Delegate = FDelegateTask::FTaskDelegate::CreateStatic(&EmptyWork);
        FTaskEventArray Events;
        Events.Reserve(NumTasks);
        for (auto _ : State)
        {
            for (int32 Index = 0; Index < NumTasks; ++Index)
            {
                Events.Add(FDelegateTask::CreateAndDispatchWhenReady(Delegate, nullptr));
            }
            Graph.WaitForEvents(Events);
            Events.SetNum(0, false);
        }
        State.SetItemsProcessed(State.iterations() * NumTasks);
    }

    void Tbb_EmptyTasks(benchmark::State& State)
    {
        TbbThreadLimit();
        const int32 NumTasks = int32(State.range(0));
        for (auto _ : State)
        {
            tbb::task_group Group;
            for (int32 Index = 0; Index < NumTasks; ++Index)
            {
                Group.run(&EmptyWork);
            }
            Group.wait();
        }
        State.SetItemsProcessed(State.iterations() * NumTasks);
    }

    void TaskGraph_Chain(benchmark::State& State)
    {
        FTaskGraph& Graph = StartedGraph();
        const int32 NumTasks = int32(State.range(0));
        const FDelegateTask::FTaskDelegate Delegate = FDelegateTask::FTaskDelegate::CreateStatic(&EmptyWork);
        for (auto _ : State)
        {
            // The first task waits behind a gate, so the chain is built before it starts.
            FTaskEventRef Gate = FTaskEvent::Create();
            FTaskEventArray Previous;
            Previous.Add(Gate);
            for (int32 Index = 0; Index < NumTasks; ++Index)
            {
                FTaskEventRef Next = FDelegateTask::CreateAndDispatchWhenReady(Delegate, &Previous);
                Previous[0] = std::move(Next);
            }
            TArray<void*> Scratch;
            Gate->DispatchSubsequents(Scratch);
            Graph.WaitForEvents(Previous);
        }
        State.SetItemsProcessed(State.iterations() * NumTasks);
    }

    void Tbb_Chain(benchmark::State& State)
    {
        TbbThreadLimit();
        const int32 NumTasks = int32(State.range(0));
        for (auto _ : State)
        {
            tbb::flow::graph Graph;
            std::vector<std::unique_ptr<tbb::flow::continue_node<tbb::flow::continue_msg>>> Nodes;
            Nodes.reserve(NumTasks);
            for (int32 Index = 0; Index < NumTasks; ++Index)
            {
                Nodes.push_back(std::make_unique<tbb::flow::continue_node<tbb::flow::continue_msg>>(
                    Graph, [](const tbb::flow::continue_msg&) { EmptyWork(); }));
                if (Index > 0)
                {
                    tbb::flow::make_edge(*Nodes[Index - 1], *Nodes[Index]);
                }
            }
            Nodes[0]->try_put(tbb::flow::continue_msg());
            Graph.wait_for_all();
        }
        State.SetItemsProcessed(State.iterations() * NumTasks);
    }
}

BENCHMARK(TaskGraph_SpawnAndWait)->UseRealTime();
BENCHMARK(Tbb_SpawnAndWait)->UseRealTime();
BENCHMARK(TaskGraph_EmptyTasks)->Arg(64)->Arg(1024)->Arg(10000)->UseRealTime();
BENCHMARK(TaskGraph_EmptyOwnTasks)->Arg(10000)->UseRealTime();
BENCHMARK(Tbb_EmptyTasks)->Arg(64)->Arg(1024)->Arg(10000)->UseRealTime();
BENCHMARK(TaskGraph_Chain)->Arg(64)->Arg(1024)->UseRealTime();
BENCHMARK(Tbb_Chain)->Arg(64)->Arg(1024)->UseRealTime();

// The tick task manager: group placement by prerequisites, prerequisite cycles on one thread
// and across parallel queueing chunks, functions that appear during a frame, paused frames,
// worker threads and the "dumpticks" listing.
#include "TickTestSupport.h"

#include "Misc/AutoRegisteredExec.h"
#include "Misc/CharStringOps.h"
#include "UObject/ScriptStruct.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

using namespace TickTest;

namespace
{
    class TickTaskManagerTest : public TickTestBase
    {
    };
}

// Each case registers a fresh Prerequisite and Dependent, links them, runs one frame and checks
// which group Dependent actually ticked in, under both core counts.
TEST_F(TickTaskManagerTest, PrerequisitesPlaceTheDependentFunction)
{
    // Stale links the prerequisite with a null owner; Disabled and Unregistered change the
    // prerequisite's own state before the link is made.
    enum class EPrerequisite { Enabled, Disabled, Unregistered, Stale };
    // OwnGroup is Dependent's configured group, PrerequisiteGroup is the other function's group,
    // and Expected is the group Dependent must end up ticking in.
    struct FCase
    {
        const char* Label;
        ETickingGroup OwnGroup;
        ETickingGroup PrerequisiteGroup;
        EPrerequisite Kind;
        ETickingGroup Expected;
    };
    // Worked reading: Dependent in TG_PrePhysics with an enabled prerequisite in TG_PostPhysics
    // moves to TG_PostPhysics; a prerequisite in TG_DuringPhysics pushes it to TG_EndPhysics
    // instead; a later own group is kept; and a disabled, unregistered or stale prerequisite
    // leaves it in its own group.
    const FCase Cases[] = {
        {"prerequisite in TG_PostPhysics", TG_PrePhysics, TG_PostPhysics, EPrerequisite::Enabled, TG_PostPhysics},
        {"prerequisite in TG_DuringPhysics", TG_PrePhysics, TG_DuringPhysics, EPrerequisite::Enabled, TG_EndPhysics},
        {"own group TG_DuringPhysics", TG_DuringPhysics, TG_PrePhysics, EPrerequisite::Enabled, TG_DuringPhysics},
        {"both in TG_DuringPhysics", TG_DuringPhysics, TG_DuringPhysics, EPrerequisite::Enabled, TG_DuringPhysics},
        {"earlier prerequisite", TG_StartCloth, TG_PrePhysics, EPrerequisite::Enabled, TG_StartCloth},
        {"disabled prerequisite", TG_PrePhysics, TG_PostPhysics, EPrerequisite::Disabled, TG_PrePhysics},
        {"unregistered prerequisite", TG_PrePhysics, TG_PostPhysics, EPrerequisite::Unregistered, TG_PrePhysics},
        {"prerequisite whose owner is gone", TG_PrePhysics, TG_PostPhysics, EPrerequisite::Stale, TG_PrePhysics},
    };
    // Both ways the scheduler releases groups: from a worker on a machine with many cores,
    // directly on the game thread with fewer than 3.
    for (const int32 Cores : {2, 8})
    {
        // Set once per core count, so all eight cases below run under the same scheduler path.
        SetCores(Cores);
        for (const FCase& C : Cases)
        {
            // Log is fixture state shared by every iteration; clearing it keeps Find, CountOf and
            // IndexOf limited to this case's frame.
            Log.Clear();
            // Both functions are loop locals, destroyed at the end of each iteration, so no links
            // or registrations carry over to the next case.
            FRecordingTick Prerequisite(TEXT("Prerequisite"), Log, C.PrerequisiteGroup);
            FRecordingTick Dependent(TEXT("Dependent"), Log, C.OwnGroup);
            Register(Prerequisite);
            Register(Dependent);
            // The prerequisite is disabled or unregistered before the link is made, yet the
            // assertion below expects AddPrerequisite to keep the entry anyway.
            if (C.Kind == EPrerequisite::Disabled)
            {
                Prerequisite.SetTickEnabled(false);
            }
            if (C.Kind == EPrerequisite::Unregistered)
            {
                Prerequisite.UnregisterTickFunction();
            }
            // Passing nullptr as the owner is what makes the entry stale; the prerequisite
            // function itself stays registered and enabled.
            Dependent.AddPrerequisite(C.Kind == EPrerequisite::Stale ? nullptr : Owner(), Prerequisite);
            // Confirms the entry exists in every case, so any difference in the outcome comes from
            // queueing the frame, not from AddPrerequisite refusing the link.
            ASSERT_EQ(Dependent.Prerequisites.Num(), 1);

            RunFrame();

            // Find yields null if Dependent never ran, and the ASSERT stops the case before Run is
            // dereferenced.
            const FRun* Run = Log.Find(TEXT("Dependent"));
            ASSERT_NE(Run, nullptr) << C.Label;
            EXPECT_EQ(Log.CountOf(TEXT("Dependent")), 1) << C.Label;
            EXPECT_EQ(Run->ActualGroup, C.Expected) << C.Label << ", cores " << Cores;
            // The group is checked twice: as recorded while ticking, and as the function still
            // reports after the frame.
            EXPECT_EQ(Dependent.GetActualTickGroup(), C.Expected) << C.Label;
            // It ran while the driver released that group (TG_DuringPhysics may spill over).
            if (C.Expected != TG_DuringPhysics)
            {
                // Phase is the group index the driver was releasing when the tick ran, so it is
                // compared with the group's integer value.
                EXPECT_EQ(Run->Phase, int32(C.Expected)) << C.Label << ", cores " << Cores;
            }
            if (C.Kind == EPrerequisite::Enabled)
            {
                // Order is only meaningful when the prerequisite really ticked, which is only the
                // Enabled case.
                EXPECT_LT(Log.IndexOf(TEXT("Prerequisite")), Log.IndexOf(TEXT("Dependent"))) << C.Label;
            }
            else if (C.Kind != EPrerequisite::Stale)
            {
                // A disabled or unregistered prerequisite must not tick at all; the stale case is
                // skipped because its prerequisite is still registered and ticks in its own group.
                EXPECT_EQ(Log.CountOf(TEXT("Prerequisite")), 0) << C.Label;
            }
            // A stale entry is dropped while queueing; the others stay.
            EXPECT_EQ(Dependent.Prerequisites.Num(), C.Kind == EPrerequisite::Stale ? 0 : 1) << C.Label;
        }
    }
}

// AddPrerequisite ignores duplicates and unregistered functions that can never tick, and
// DropPrerequisite removes an entry by moving the last one into its slot.
TEST_F(TickTaskManagerTest, PrerequisiteEntriesAreKeptOnceAndDroppedBySwapping)
{
    // None of these is registered with Register; A only collects prerequisite entries and no frame
    // is run.
    FRecordingTick A(TEXT("A"), Log), B(TEXT("B"), Log), C(TEXT("C"), Log), Never(TEXT("Never"), Log);
    Never.bCanEverTick = false;
    A.AddPrerequisite(Owner(), B);
    A.AddPrerequisite(Owner(), B);
    // After the duplicate B is ignored and C is added, the list is [B, C]; the next add of Never
    // is rejected, which keeps the count at 2.
    A.AddPrerequisite(Owner(), C);
    A.AddPrerequisite(Owner(), Never);   // can never tick and is not registered
    ASSERT_EQ(A.Prerequisites.Num(), 2);
    Never.bCanEverTick = false;
    // Registration alone makes the next add succeed, even though bCanEverTick is still false.
    Never.RegisterWithLevel(World->PersistentLevel);
    A.AddPrerequisite(Owner(), Never);   // registered now
    // List is now [B, C, Never].
    ASSERT_EQ(A.Prerequisites.Num(), 3);

    // B sat at index 0; the last entry, Never, moves into that slot, giving [Never, C] rather than
    // shifting C forward.
    A.DropPrerequisite(Owner(), B);
    ASSERT_EQ(A.Prerequisites.Num(), 2);
    // The last entry took the dropped one's place.
    EXPECT_EQ(A.Prerequisites[0].PrerequisiteTickFunction, &Never);
    EXPECT_EQ(A.Prerequisites[1].PrerequisiteTickFunction, &C);
}

// A two-function cycle on the game thread must neither block nor push either function past
// TG_PrePhysics, and this must hold on every one of three consecutive frames.
TEST_F(TickTaskManagerTest, CycleOnOneThreadRunsBothOnce)
{
    FRecordingTick First(TEXT("First"), Log), Second(TEXT("Second"), Log);
    Register(First);
    Register(Second);
    // Each function is the other's prerequisite, so neither can be ordered strictly first.
    First.AddPrerequisite(Owner(), Second);
    Second.AddPrerequisite(Owner(), First);

    for (int32 Frame = 0; Frame < 3; ++Frame)
    {
        Log.Clear();
        RunFrame();
        EXPECT_EQ(Log.CountOf(TEXT("First")), 1);
        EXPECT_EQ(Log.CountOf(TEXT("Second")), 1);
        EXPECT_EQ(First.GetActualTickGroup(), TG_PrePhysics);
        EXPECT_EQ(Second.GetActualTickGroup(), TG_PrePhysics);
    }
}

// Parallel queueing cuts the frame's functions into 4 chunks per worker. Here chunk 2k holds
// the "A" ends and chunk 2k+1 the "B" ends of prerequisite cycles at the same offsets, so two
// workers often hold one end each at the same moment; they must not wait for each other, and
// every function still runs once. The last two chunks check that cross-group prerequisites
// are placed as on one thread.
TEST_F(TickTaskManagerTest, CyclesSplitAcrossParallelChunksEnd)
{
    // Chunk count scales with the task graph's worker count, so the layout below is built from
    // this value.
    const int32 Workers = FTaskGraph::Get().WorkerCount();
    if (Workers < 2)
    {
        GTEST_SKIP() << "parallel queueing needs two workers";
    }
    // Eight cores plus the concurrent queue variable turn parallel queueing on.
    SetCores(8);
    SetTickVariable(TEXT("AllowConcurrentTickQueue"), 1);

    // Worked sizes: with 4 workers ChunkCount is 16, the loop runs for Chunk 0, 2, …, 12, giving 7
    // A/B pairs of 30 each (420 functions), plus 30 Late and 30 Early, which totals 480 = 16 × 30.
    constexpr int32 ChunkLength = 30;
    const int32 ChunkCount = 4 * Workers;
    std::vector<std::unique_ptr<FRecordingTick>> A, B, Late, Early;
    // Each pass fills two chunks; the bound leaves exactly the last two chunks for Late and Early.
    for (int32 Chunk = 0; Chunk + 1 < ChunkCount - 2; Chunk += 2)
    {
        // First marks where this pass's A functions start, so B at offset k is linked to the A at
        // the same offset k.
        const size_t First = A.size();
        for (int32 Offset = 0; Offset < ChunkLength; ++Offset)
        {
            A.push_back(std::make_unique<FRecordingTick>(*FString::Printf(TEXT("A%d"), int32(A.size())), Log));
            Register(*A.back());
        }
        for (int32 Offset = 0; Offset < ChunkLength; ++Offset)
        {
            B.push_back(std::make_unique<FRecordingTick>(*FString::Printf(TEXT("B%d"), int32(B.size())), Log));
            Register(*B.back());
            // Mutual links make each A/B pair a two-function cycle whose ends sit in neighbouring
            // chunks.
            A[First + Offset]->AddPrerequisite(Owner(), *B.back());
            B.back()->AddPrerequisite(Owner(), *A[First + Offset]);
        }
    }
    // Late fills the second-to-last chunk and Early the last one, so each Early's prerequisite is
    // queued by another chunk.
    for (int32 Index = 0; Index < ChunkLength; ++Index)
    {
        Late.push_back(std::make_unique<FRecordingTick>(*FString::Printf(TEXT("Late%d"), Index), Log, TG_PostPhysics));
        Register(*Late.back());
    }
    for (int32 Index = 0; Index < ChunkLength; ++Index)
    {
        Early.push_back(std::make_unique<FRecordingTick>(*FString::Printf(TEXT("Early%d"), Index), Log, TG_PrePhysics));
        Register(*Early.back());
        // Early[i] in TG_PrePhysics depends on Late[i] in TG_PostPhysics, so it is expected to
        // move to TG_PostPhysics and run after Late[i].
        Early.back()->AddPrerequisite(Owner(), *Late[Index]);
    }
    const size_t Total = A.size() + B.size() + Late.size() + Early.size();
    // The exact total is required so that chunk boundaries fall where the layout intends.
    ASSERT_EQ(Total, size_t(ChunkCount * ChunkLength));

    // Many frames are run because two workers meeting on the same cycle depends on timing.
    for (int32 Frame = 0; Frame < 30; ++Frame)
    {
        Log.Clear();
        RunFrame();
        // Run count and first position of every function.
        std::unordered_map<std::u16string, std::pair<int32, int32>> Seen;
        const std::vector<FRun> Runs = Log.Snapshot();
        for (size_t Index = 0; Index < Runs.size(); ++Index)
        {
            // emplace leaves an existing entry untouched, so the index stays at the first run and
            // only the count grows.
            auto Inserted = Seen.emplace(std::u16string(*Runs[Index].Name), std::make_pair(0, int32(Index)));
            ++Inserted.first->second.first;
        }
        // Together with the per-name check below, this requires every function, each with a unique
        // name, to run exactly once.
        ASSERT_EQ(Runs.size(), Total) << "frame " << Frame;
        for (const auto& Entry : Seen)
        {
            ASSERT_EQ(Entry.second.first, 1) << "frame " << Frame;
        }
        for (size_t Index = 0; Index < Late.size(); ++Index)
        {
            EXPECT_EQ(Early[Index]->GetActualTickGroup(), TG_PostPhysics);
            // Every name is present in Seen here, so operator[] never inserts a zero entry.
            EXPECT_LT(Seen[std::u16string(*Late[Index]->Name)].second, Seen[std::u16string(*Early[Index]->Name)].second);
        }
    }
}

// A function registered or re-enabled during TG_PrePhysics must still tick in the same frame, and
// one registered during the last group must tick in TG_NewlySpawned.
TEST_F(TickTaskManagerTest, FunctionsAppearingDuringAFrameRunLaterInIt)
{
    FRecordingTick Spawner(TEXT("Spawner"), Log, TG_PrePhysics);
    FRecordingTick Spawned(TEXT("Spawned"), Log, TG_PrePhysics);
    FRecordingTick Reenabled(TEXT("Reenabled"), Log, TG_PrePhysics);
    FRecordingTick LateSpawner(TEXT("LateSpawner"), Log, TG_PostUpdateWork);
    FRecordingTick LateSpawned(TEXT("LateSpawned"), Log, TG_PrePhysics);
    Register(Spawner);
    Register(Reenabled);
    Register(LateSpawner);
    // Reenabled is registered but disabled when the frame starts, so it is not queued with the
    // others.
    Reenabled.SetTickEnabled(false);
    // Runs inside Spawner's own tick, while TG_PrePhysics is being processed.
    Spawner.OnTick = [&] {
        Register(Spawned);
        Reenabled.SetTickEnabled(true);
    };
    // TG_PostUpdateWork is the last regular group, so there is no later group left to receive
    // LateSpawned.
    LateSpawner.OnTick = [&] { Register(LateSpawned); };

    RunFrame();

    for (const TCHAR* Name : {TEXT("Spawned"), TEXT("Reenabled")})
    {
        const FRun* Run = Log.Find(Name);
        ASSERT_NE(Run, nullptr);
        EXPECT_EQ(Run->ActualGroup, TG_StartPhysics);
        EXPECT_EQ(Run->Phase, int32(TG_StartPhysics));
    }
    const FRun* Late = Log.Find(TEXT("LateSpawned"));
    ASSERT_NE(Late, nullptr);
    EXPECT_EQ(Late->ActualGroup, TG_NewlySpawned);

    // Next frame they are ordinary functions in their own group.
    Spawner.OnTick = nullptr;
    // Clearing the callbacks stops a second registration attempt in the next frame.
    LateSpawner.OnTick = nullptr;
    Log.Clear();
    RunFrame();
    // The result of Find is dereferenced unchecked; both functions are registered by now, so each
    // is expected to run.
    EXPECT_EQ(Log.Find(TEXT("Spawned"))->ActualGroup, TG_PrePhysics);
    EXPECT_EQ(Log.Find(TEXT("LateSpawned"))->ActualGroup, TG_PrePhysics);
    EXPECT_EQ(Log.CountOf(TEXT("Reenabled")), 1);
}

// Each link registers the next link while it ticks; within one frame the newly-spawned handling
// stops after 101 rounds.
TEST_F(TickTaskManagerTest, SelfSpawningChainStopsAfter101Rounds)
{
    std::vector<std::unique_ptr<FRecordingTick>> Chain;
    // SpawnNext captures itself by reference, so each copy stored in a link's OnTick still appends
    // to the same Chain.
    std::function<void()> SpawnNext = [&] {
        // Chain holds unique_ptrs, so links that are already registered keep their addresses when
        // the vector grows mid-frame.
        Chain.push_back(std::make_unique<FRecordingTick>(*FString::Printf(TEXT("Link%d"), int32(Chain.size())), Log));
        Chain.back()->OnTick = SpawnNext;
        Register(*Chain.back());
    };
    FRecordingTick Start(TEXT("Start"), Log, TG_PostUpdateWork);
    // Start clears its callback before spawning, so it starts only one chain; because it sits in
    // the last group, every link lands in TG_NewlySpawned.
    Start.OnTick = [&] {
        Start.OnTick = nullptr;
        SpawnNext();
    };
    Register(Start);

    RunFrame();
    int32 NewlySpawnedRuns = 0;
    for (const FRun& Run : Log.Snapshot())
    {
        NewlySpawnedRuns += Run.ActualGroup == TG_NewlySpawned ? 1 : 0;
    }
    // Link0 through Link100 tick, which is 101 rounds; Link100's tick registers Link101, and that
    // link is held over to the next frame.
    EXPECT_EQ(NewlySpawnedRuns, 101);
    // The 102nd function is registered but did not tick in that frame.
    ASSERT_EQ(Chain.size(), size_t(102));
    EXPECT_EQ(Log.CountOf(TEXT("Link101")), 0);

    // It ticks in the next frame like any function; stop the chain there.
    for (auto& Link : Chain)
    {
        // Without this, Link101 would register Link102 during the next frame.
        Link->OnTick = nullptr;
    }
    Log.Clear();
    RunFrame();
    EXPECT_EQ(Log.CountOf(TEXT("Link101")), 1);
    // TG_PrePhysics is the default group for a function constructed without one.
    EXPECT_EQ(Log.Find(TEXT("Link101"))->ActualGroup, TG_PrePhysics);
}

TEST_F(TickTaskManagerTest, PausedFrameRunsOnlyWhatTicksEvenWhenPaused)
{
    FRecordingTick Paused(TEXT("Paused"), Log, TG_PostPhysics);
    FRecordingTick Ordinary(TEXT("Ordinary"), Log);
    FRecordingTick DisabledPaused(TEXT("DisabledPaused"), Log);
    FRecordingTick ChildOfDisabled(TEXT("ChildOfDisabled"), Log);
    FRecordingTick Victim(TEXT("Victim"), Log);
    std::vector<std::unique_ptr<FRecordingTick>> Added;
    // Every function except Ordinary is marked to tick while paused.
    for (FRecordingTick* Function : {&Paused, &DisabledPaused, &ChildOfDisabled, &Victim})
    {
        Function->bTickEvenWhenPaused = true;
    }
    Register(Paused);
    Register(Ordinary);
    Register(DisabledPaused);
    Register(ChildOfDisabled);
    Register(Victim);
    // The disabled function and its child, which keeps its own tick enabled, are both expected to
    // be skipped.
    DisabledPaused.SetTickEnabled(false);
    ChildOfDisabled.ParentTickFunction = &DisabledPaused;
    Paused.AddPrerequisite(Owner(), Ordinary);   // ignored in a paused frame
    // Worker-thread ticking is allowed and set up here, yet the paused tick is still expected to
    // run on the game thread.
    Paused.bAllowWorkerThread = true;
    SetCores(8);
    SetTickVariable(TEXT("AllowAsyncComponentTicks"), 1);
    // A paused tick may change the list it is walked from: new functions grow the set and
    // the victim leaves it before its turn or after it.
    bool bRemovedVictim = false;
    // The 64 functions registered mid-walk must not tick in this paused frame, even though each
    // one ticks when paused.
    Paused.OnTick = [&] {
        for (int32 Index = 0; Index < 64; ++Index)
        {
            Added.push_back(std::make_unique<FRecordingTick>(TEXT("Added"), Log));
            Added.back()->bTickEvenWhenPaused = true;
            Register(*Added.back());
        }
        // True only if Victim was still registered and had not yet run when it was removed; that
        // decides whether its expected count is 0 or 1.
        bRemovedVictim = Victim.IsTickFunctionRegistered() && Log.CountOf(TEXT("Victim")) == 0;
        Victim.UnregisterTickFunction();
    };

    // The paused tick is expected to receive this delta unchanged, as checked below.
    RunPausedFrame(0.5f);

    EXPECT_EQ(Log.CountOf(TEXT("Paused")), 1);
    EXPECT_EQ(Log.CountOf(TEXT("Ordinary")), 0);
    EXPECT_EQ(Log.CountOf(TEXT("DisabledPaused")), 0);
    EXPECT_EQ(Log.CountOf(TEXT("ChildOfDisabled")), 0);
    EXPECT_EQ(Log.CountOf(TEXT("Victim")), bRemovedVictim ? 0 : 1);
    EXPECT_EQ(Log.CountOf(TEXT("Added")), 0);
    const FRun* Run = Log.Find(TEXT("Paused"));
    ASSERT_NE(Run, nullptr);
    EXPECT_EQ(Run->ThreadId, GameThreadId);
    EXPECT_EQ(Paused.LastTickType, int32(LEVELTICK_PauseTick));
    EXPECT_EQ(Paused.LastDelta, 0.5f);
    // No completion event is expected, because the paused tick runs directly rather than as a
    // task.
    EXPECT_FALSE(Paused.CompletionEvent.IsValid());
}

// Worker ticks need the variable set and more than two cores, and a function moved by its
// prerequisite runs on the game thread.
TEST_F(TickTaskManagerTest, WorkerTicksNeedTheVariableAndThreeCores)
{
    FRecordingTick Worker(TEXT("Worker"), Log);
    FRecordingTick Moved(TEXT("Moved"), Log);
    FRecordingTick Late(TEXT("Late"), Log, TG_PostPhysics);
    FRecordingTick During(TEXT("During"), Log, TG_DuringPhysics);
    FRecordingTick AfterDuring(TEXT("AfterDuring"), Log, TG_EndPhysics);
    Worker.bAllowWorkerThread = true;
    Moved.bAllowWorkerThread = true;
    Register(Worker);
    Register(Moved);
    Register(Late);
    Register(During);
    Register(AfterDuring);
    // Late's group pulls Moved into TG_PostPhysics, where it is expected to run on the game thread
    // despite bAllowWorkerThread.
    Moved.AddPrerequisite(Owner(), Late);
    SetTickVariable(TEXT("AllowAsyncComponentTicks"), 1);

    struct FCase { int32 Cores; bool bWorker; };
    // With 2 cores the Worker function is expected on the game thread; with 8 cores it is expected
    // on another thread.
    for (const FCase& C : {FCase{2, false}, FCase{8, true}})
    {
        SetCores(C.Cores);
        Log.Clear();
        RunFrame();
        ASSERT_NE(Log.Find(TEXT("Worker")), nullptr);
        EXPECT_EQ(Log.Find(TEXT("Worker"))->ThreadId != GameThreadId, C.bWorker) << "cores " << C.Cores;
        // A function moved to a later group by its prerequisite runs on the game thread.
        EXPECT_EQ(Log.Find(TEXT("Moved"))->ThreadId, GameThreadId);
        EXPECT_EQ(Log.Find(TEXT("Moved"))->ActualGroup, TG_PostPhysics);
        // TG_DuringPhysics is finished by the end of TG_EndPhysics either way.
        EXPECT_LT(Log.IndexOf(TEXT("During")), Log.IndexOf(TEXT("AfterDuring")));
        // Only with fewer than 3 cores is TG_DuringPhysics bound to its own release phase; with
        // more cores it may spill over.
        if (C.Cores < 3)
        {
            EXPECT_EQ(Log.Find(TEXT("During"))->Phase, int32(TG_DuringPhysics));
        }
    }
}

TEST_F(TickTaskManagerTest, InvisibleLevelsAndDisabledParentsDoNotTick)
{
    // Hidden starts invisible; the second frame sets bIsVisible to make it visible.
    ULevel* Hidden = AddLevel(World, false);
    FRecordingTick InHidden(TEXT("InHidden"), Log);
    // These functions are enabled before registering with a level or list, rather than going
    // through Register.
    InHidden.SetTickEnabled(true);
    InHidden.RegisterWithLevel(Hidden);
    FRecordingTick Parent(TEXT("Parent"), Log), Child(TEXT("Child"), Log), WorldLevel(TEXT("WorldLevel"), Log);
    Register(Parent);
    Register(Child);
    Child.ParentTickFunction = &Parent;
    WorldLevel.SetTickEnabled(true);
    // Registering directly with the world's list still ticks with the frame's delta and
    // LEVELTICK_All, as checked below.
    WorldLevel.RegisterWithList(World->TickList);

    // Parent is disabled and Child keeps its own enabled state; Child is expected to be skipped
    // for this reason alone.
    Parent.SetTickEnabled(false);
    RunFrame(0.125f);
    EXPECT_EQ(Log.CountOf(TEXT("InHidden")), 0);
    EXPECT_EQ(Log.CountOf(TEXT("Child")), 0);
    EXPECT_EQ(Log.CountOf(TEXT("WorldLevel")), 1);
    EXPECT_EQ(WorldLevel.LastDelta, 0.125f);
    EXPECT_EQ(WorldLevel.LastTickType, int32(LEVELTICK_All));

    // Re-enabling Parent and showing the level lets both functions run in the next frame, so these
    // states are read anew each frame.
    Parent.SetTickEnabled(true);
    Hidden->bIsVisible = true;
    Log.Clear();
    RunFrame();
    EXPECT_EQ(Log.CountOf(TEXT("InHidden")), 1);
    EXPECT_EQ(Log.CountOf(TEXT("Child")), 1);
}

TEST_F(TickTaskManagerTest, FreeingAListLeavesItsFunctionsUnregistered)
{
    FTickTaskManager& Manager = FTickTaskManager::Get();
    // The list is allocated straight from the manager, and FreeLevelList must unregister both its
    // enabled and disabled entries.
    FLevelTickList* List = Manager.AllocateLevelList();
    FRecordingTick Enabled(TEXT("Enabled"), Log), Disabled(TEXT("Disabled"), Log);
    Enabled.SetTickEnabled(true);
    Disabled.SetTickEnabled(false);
    Enabled.RegisterWithList(List);
    Disabled.RegisterWithList(List);
    ASSERT_TRUE(Enabled.IsTickFunctionRegistered());
    Manager.FreeLevelList(List);
    EXPECT_FALSE(Enabled.IsTickFunctionRegistered());
    EXPECT_FALSE(Disabled.IsTickFunctionRegistered());
    EXPECT_EQ(Enabled.GetOwnerList(), nullptr);
}

// A function enabled after the last group is left in the newly-spawned set; unregistering
// it between frames must take it out, or the next frame would queue a destroyed function.
TEST_F(TickTaskManagerTest, FunctionLeftOverFromAFrameCanBeDestroyed)
{
    FRecordingTick Keeper(TEXT("Keeper"), Log);
    Register(Keeper);
    auto Leftover = std::make_unique<FRecordingTick>(TEXT("Leftover"), Log);
    // The frame is driven by hand instead of with RunFrame, so that a registration can happen
    // after the last group but before FinishFrame.
    GFrameCounter.fetch_add(1);
    FTickTaskManager& Manager = FTickTaskManager::Get();
    Manager.BeginFrame(World, 0.1f, LEVELTICK_All);
    // Groups are run in order, from TG_PrePhysics through TG_PostUpdateWork inclusive.
    for (int32 Group = TG_PrePhysics; Group <= TG_PostUpdateWork; ++Group)
    {
        Manager.RunGroup(ETickingGroup(Group), Group != TG_DuringPhysics);
    }
    Register(*Leftover);   // after the last group, before the frame ends
    Manager.FinishFrame();
    // Destroying the function between frames is expected to remove it from the set, so the next
    // frame neither runs it nor touches freed memory.
    Leftover.reset();

    Log.Clear();
    RunFrame();
    EXPECT_EQ(Log.CountOf(TEXT("Keeper")), 1);
    EXPECT_EQ(Log.CountOf(TEXT("Leftover")), 0);
}

TEST_F(TickTaskManagerTest, DumpTicksOnAnEmptyWorld)
{
    FLineCapture Out;
    // DispatchAll must report that the command was handled; with no functions it prints only the
    // header and zero counts.
    ASSERT_TRUE(FAutoRegisteredExec::DispatchAll(World, TEXT("DUMPTICKS"), Out));
    const std::vector<FString> Expected = {
        TEXT(""),
        TEXT("============================ Tick Functions (All) ============================"),
        TEXT(""),
        TEXT("Total registered tick functions: 0, enabled: 0, disabled: 0."),
        TEXT(""),
    };
    EXPECT_EQ(Out.Lines, Expected);
    // The command is also registered under its lowercase name with the console manager.
    EXPECT_NE(FConsoleManager::Get().IsNameTaken(TEXT("dumpticks")), false);
}

TEST_F(TickTaskManagerTest, DumpTicksListsFunctionsAndPrerequisites)
{
    FRecordingTick Dependent(TEXT("Dependent"), Log), Late(TEXT("Late"), Log, TG_PostPhysics), Off(TEXT("Off"), Log);
    Register(Dependent);
    Register(Late);
    Register(Off);
    Off.SetTickEnabled(false);
    Dependent.AddPrerequisite(Owner(), Late);
    // Doomed owns the link to Off; once it is marked pending kill, the listing shows that entry as
    // "Invalid Prerequisite" but still counts it.
    UObject* Doomed = NewObject<ULevel>(World);
    Dependent.AddPrerequisite(Doomed, Off);
    Doomed->MarkPendingKill();
    RunFrame();

    struct FCase { const TCHAR* Command; std::vector<FString> Expected; };
    const FString WorldName = World->GetFullName();
    const std::vector<FString> DependentLines = {
        TEXT("Dependent[Test], Enabled, ActualTickGroup: TG_PostPhysics, Prerequesities: 2"),
        FString::Printf(TEXT("    %s, Late[Test]"), *WorldName),
        TEXT("    Invalid Prerequisite"),
    };
    // With returns a copy of Lines with More appended; the argument is taken by value, so the
    // caller's vector is untouched.
    auto With = [](std::vector<FString> Lines, const std::vector<FString>& More) {
        Lines.insert(Lines.end(), More.begin(), More.end());
        return Lines;
    };
    // The commands differ in case only; passing both filters yields the same lines as ENABLED
    // alone.
    const FCase Cases[] = {
        {TEXT("DUMPTICKS ENABLED"),
         With(With({TEXT(""), TEXT("============================ Tick Functions (Enabled) ============================")},
                   DependentLines),
              {TEXT("Late[Test], Enabled, ActualTickGroup: TG_PostPhysics, Prerequesities: 0"), TEXT(""),
               TEXT("Total registered tick functions: 3, enabled: 2, disabled: 1."), TEXT("")})},
        {TEXT("dumpticks disabled"),
         {TEXT(""), TEXT("============================ Tick Functions (Disabled) ============================"),
          TEXT("Off[Test], Disabled, ActualTickGroup: TG_PrePhysics, Prerequesities: 0"), TEXT(""),
          TEXT("Total registered tick functions: 3, enabled: 2, disabled: 1."), TEXT("")}},
        {TEXT("DUMPTICKS ENABLED DISABLED"),
         With(With({TEXT(""), TEXT("============================ Tick Functions (Enabled) ============================")},
                   DependentLines),
              {TEXT("Late[Test], Enabled, ActualTickGroup: TG_PostPhysics, Prerequesities: 0"), TEXT(""),
               TEXT("Total registered tick functions: 3, enabled: 2, disabled: 1."), TEXT("")})},
    };
    for (const FCase& C : Cases)
    {
        FLineCapture Out;
        ASSERT_TRUE(FAutoRegisteredExec::DispatchAll(World, C.Command, Out));
        // Set order decides the order of Dependent and Late; compare as multisets.
        std::vector<FString> Got = Out.Lines, Want = C.Expected;
        auto Less = [](const FString& L, const FString& R) { return FCharStringOps::Strcmp(*L, *R) < 0; };
        std::sort(Got.begin(), Got.end(), Less);
        std::sort(Want.begin(), Want.end(), Less);
        EXPECT_EQ(Got, Want) << "case " << (&C - Cases);
        // Sorting hides line order, so the header's fixed position at index 1 is checked
        // separately.
        ASSERT_GE(Out.Lines.size(), size_t(2));
        EXPECT_EQ(Out.Lines[1], C.Expected[1]);
    }
}

// Builds and reads the reflected TickFunction struct, then checks the defaults a freshly
// constructed FTickFunction reports.
TEST(TickFunctionReflection, TickFunctionIsAReflectedStructOfCoreUObject)
{
    // The UObject system is started only if it is not already up, so running after other tests
    // does not initialise it twice.
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    // The compiled-in registrations must be processed before the struct can be found by name.
    ProcessCompiledInRegistrations();
    UScriptStruct* Struct = VtReflection::FindReflectedStruct(TEXT("TickFunction"));
    ASSERT_NE(Struct, nullptr);
    EXPECT_EQ(Struct->GetPathName(), FString(TEXT("/Script/CoreUObject.TickFunction")));
    std::vector<FString> Names;
    // Fields are walked through the Next chain, so the expected list must match declaration order
    // exactly, four entries.
    for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
    {
        Names.push_back(Field->GetName());
    }
    const std::vector<FString> Expected = {TEXT("bTickEvenWhenPaused"), TEXT("bCanEverTick"), TEXT("bStartWithTickEnabled"),
                                           TEXT("bAllowTickOnDedicatedServer")};
    EXPECT_EQ(Names, Expected);

    // Construction defaults.
    FTickFunction Function;
    EXPECT_EQ(Function.TickGroup, TG_PrePhysics);
    EXPECT_TRUE(Function.IsTickFunctionEnabled());
    EXPECT_TRUE(Function.bAllowTickOnDedicatedServer);
    EXPECT_FALSE(Function.bCanEverTick || Function.bTickEvenWhenPaused || Function.bAllowWorkerThread);
    EXPECT_FALSE(Function.IsTickFunctionRegistered());
    // An unregistered default function reports "invalid" as its diagnostic text.
    EXPECT_EQ(Function.GetDiagnosticText(), FString(TEXT("invalid")));
}

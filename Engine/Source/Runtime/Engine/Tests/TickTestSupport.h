// Shared set-up for the tick tests: the object system, a running task graph with the test's
// thread as the game thread, worlds with visible levels, a recording tick function and a
// frame driver that runs the groups in the world's order. Frames advance the engine's frame
// counter by hand; nothing measures time.
#pragma once

#include "CoreGlobals.h"
#include "Async/TaskGraph.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineConsoleVariables.h"
#include "HAL/ConsoleManager.h"
#include "HAL/CriticalSection.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "Misc/CommandLine.h"
#include "Misc/OutputDevice.h"
#include "Tick/TickTaskManager.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace TickTest
{
    // Collects the lines written to it.
    class FLineCapture : public FOutputDevice
    {
    public:
        std::vector<FString> Lines;
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.push_back(FString(Text)); }
    };

    // The group the driver is releasing, -1 outside groups; read by ticks to see where they ran.
    inline std::atomic<int32> GPhase{-1};

    struct FRun
    {
        FString Name;
        int32 Phase;
        ETickingGroup ActualGroup;
        uint32 ThreadId;
    };

    // Records every run of the functions that share it; safe from workers.
    class FRunLog
    {
    public:
        void Add(const FRun& Run)
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Runs.push_back(Run);
        }
        std::vector<FRun> Snapshot() const
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            return Runs;
        }
        int32 CountOf(const FString& Name) const
        {
            int32 Count = 0;
            for (const FRun& Run : Snapshot())
            {
                Count += Run.Name == Name ? 1 : 0;
            }
            return Count;
        }
        // Position of the first run of Name, -1 when it did not run.
        int32 IndexOf(const FString& Name) const
        {
            const std::vector<FRun> Copy = Snapshot();
            for (size_t Index = 0; Index < Copy.size(); ++Index)
            {
                if (Copy[Index].Name == Name)
                {
                    return int32(Index);
                }
            }
            return -1;
        }
        const FRun* Find(const FString& Name) const
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            for (const FRun& Run : Runs)
            {
                if (Run.Name == Name)
                {
                    return &Run;
                }
            }
            return nullptr;
        }
        void Clear()
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Runs.clear();
        }

    private:
        mutable std::mutex Mutex;
        std::vector<FRun> Runs;
    };

    class FRecordingTick : public FTickFunction
    {
    public:
        FRecordingTick(const TCHAR* InName, FRunLog& InLog, ETickingGroup Group = TG_PrePhysics)
            : Name(InName)
            , Log(InLog)
        {
            TickGroup = Group;
            bCanEverTick = true;
        }

        void RunTick(float DeltaTime, int32 TickType, int32 CurrentThread, const FTaskEventRef& MyCompletionEvent) override
        {
            LastDelta = DeltaTime;
            LastTickType = TickType;
            Log.Add(FRun{Name, GPhase.load(), GetActualTickGroup(), FPlatformTLS::GetCurrentThreadId()});
            if (OnTick)
            {
                OnTick();
            }
        }

        FString GetDiagnosticText() override { return Name + TEXT("[Test]"); }

        FString Name;
        FRunLog& Log;
        float LastDelta = 0.0f;
        int32 LastTickType = 0;
        std::function<void()> OnTick;
    };

    // Sets one of the tick scheduler's console variables as the console would.
    inline void SetTickVariable(const TCHAR* Name, int32 Value)
    {
        IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(Name);
        ASSERT_NE(Variable, nullptr);
        Variable->SetFromInt(Value, EConsoleSetBy::Console);
    }

    class TickTestBase : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            FCommandLine::Set(TEXT(""));
            if (!UObjectInitialized())
            {
                StaticUObjectInit();
            }
            ProcessCompiledInRegistrations();
        }

        void SetUp() override
        {
            ASSERT_TRUE(FPlatformProcess::IsMultithreadingAllowed());
            FTaskGraph::Startup(8);
            FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            SetCores(2);
            // Changing a variable records who did it in its flags; keep the flags to put back.
            SavedAsyncFlags = EngineConsoleVariables::CVarAllowAsyncComponentTicks->GetFlagWord();
            SavedConcurrentFlags = EngineConsoleVariables::CVarAllowConcurrentTickQueue->GetFlagWord();
            World = NewWorld();
        }

        void TearDown() override
        {
            FTaskGraph::Shutdown();
            FTickTaskManager::SetPhysicalCoreCountOverride(0);
            SetTickVariable(TEXT("AllowAsyncComponentTicks"), 0);
            SetTickVariable(TEXT("AllowConcurrentTickQueue"), 0);
            EngineConsoleVariables::CVarAllowAsyncComponentTicks->SetFlagWord(SavedAsyncFlags);
            EngineConsoleVariables::CVarAllowConcurrentTickQueue->SetFlagWord(SavedConcurrentFlags);
        }

        uint32 SavedAsyncFlags = 0;
        uint32 SavedConcurrentFlags = 0;

        static void SetCores(int32 Count) { FTickTaskManager::SetPhysicalCoreCountOverride(Count); }

        // A world with its persistent level, visible.
        static UWorld* NewWorld()
        {
            UWorld* NewOne = NewObject<UWorld>(GetTransientPackageObject());
            ULevel* Level = NewObject<ULevel>(NewOne);
            Level->OwningWorld = NewOne;
            Level->bIsVisible = true;
            NewOne->PersistentLevel = Level;
            NewOne->Levels.Add(Level);
            return NewOne;
        }

        static ULevel* AddLevel(UWorld* InWorld, bool bVisible)
        {
            ULevel* Level = NewObject<ULevel>(InWorld);
            Level->OwningWorld = InWorld;
            Level->bIsVisible = bVisible;
            InWorld->Levels.Add(Level);
            return Level;
        }

        // Registers an enabled function with the persistent level.
        void Register(FTickFunction& Function)
        {
            Function.SetTickEnabled(true);
            Function.RegisterWithLevel(World->PersistentLevel);
        }

        // One frame in the world's order; TG_DuringPhysics is not waited for.
        void RunFrame(float DeltaSeconds = 0.25f)
        {
            GFrameCounter.fetch_add(1);
            FTickTaskManager& Manager = FTickTaskManager::Get();
            Manager.BeginFrame(World, DeltaSeconds, LEVELTICK_All);
            for (int32 Group = TG_PrePhysics; Group <= TG_PostUpdateWork; ++Group)
            {
                GPhase.store(Group);
                Manager.RunGroup(ETickingGroup(Group), Group != TG_DuringPhysics);
            }
            GPhase.store(-1);
            Manager.FinishFrame();
        }

        void RunPausedFrame(float DeltaSeconds = 0.25f)
        {
            GFrameCounter.fetch_add(1);
            FTickTaskManager::Get().RunPausedFrame(World, DeltaSeconds, LEVELTICK_PauseTick);
        }

        // An object to own prerequisites.
        UObject* Owner() { return World; }

        UWorld* World = nullptr;
        uint32 GameThreadId = 0;
        FRunLog Log;
    };
}

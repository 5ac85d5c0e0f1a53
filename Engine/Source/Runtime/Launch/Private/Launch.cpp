// The launch sequence as far as the engine exists: it records the game thread, takes the
// command line, installs the log devices, builds the platform-file chain, loads the
// configuration (ini hierarchy, log settings, console variables), loads the "Core" module, starts the thread pool and the task graph, runs one task through them, and shuts
// everything down again, since the engine loop is not built yet.
#include "Launch.h"
#include "Misc/CoreEvents.h"

#include "Core.h"
#include "Projects.h"
#include "UObject/PackageName.h"
#include "Windows/WindowsPlatformCrashContext.h"

#include <atomic>
#include <cstdio>

VT_DEFINE_LOG_CATEGORY_STATIC(LogLaunch, Log, VeryVerbose);

namespace
{
    void WriteToStdOut(const FString& Line)
    {
        const FWideToUtf8 Utf8(*Line, Line.Len(), 0);
        std::fwrite(Utf8.Get(), 1, static_cast<size_t>(Utf8.Length()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    // Puts each wrapper layer that exists and accepts the command line on top of the chain,
    // in this order. Answers whether the top changed.
    bool InstallPlatformFileWrappers()
    {
        FPlatformFileStack& Stack = FPlatformFileStack::Get();
        IPlatformFile* const OriginalTop = &Stack.GetTop();
        for (const TCHAR* LayerName : { TEXT("PakFile"), TEXT("CachedReadFile"), TEXT("SandboxFile"), TEXT("LogFile") })
        {
            IPlatformFile* Layer = Stack.FindLayer(LayerName);
            IPlatformFile* Top = &Stack.GetTop();
            if (Layer && Layer->ShouldWrap(Top, FCommandLine::Get()) && Layer->Attach(Top, FCommandLine::Get()))
            {
                Stack.SetTop(Layer);
                VT_LOG(LogLaunch, Log, TEXT("Platform file layer %s installed."), LayerName);
            }
        }
        return &Stack.GetTop() != OriginalTop;
    }

    // Runs one task on a worker and waits for it, so a start-up proves the graph works.
    bool RunOneTaskOnAWorker()
    {
        std::atomic<bool> bRan{false};
        const FTaskEventRef Done = FDelegateTask::CreateAndDispatchWhenReady(
            FDelegateTask::FTaskDelegate::CreateLambda([&bRan]() { bRan = true; }), nullptr, ETaskThread::AnyThread);
        FTaskGraph::Get().WaitForEvent(Done, ETaskThread::GameThread);
        return bRan;
    }
}

void SetMinidumpFileName(const TCHAR* LogDirectory)
{
    const FString Name = FString::Printf(TEXT("vantor-v%i-%s.dmp"),
        static_cast<int32>(GCurrentEngineVersion.Changelist & 0x7FFFFFFFu), *FDateTime::Now().ToString(TEXT("%Y.%m.%d-%H.%M.%S")));
    const FString Path = LogDirectory != nullptr
        ? IFileManager::Get().ToExternalWritePath(*FString::Printf(TEXT("%s%s"), LogDirectory, *Name))
        : Name;
    FCharStringOps::Strncpy(GMinidumpFileName, *Path, MAX_MINIDUMP_FILENAME_LENGTH);
}

int32 GuardedMain(const TCHAR* CmdLine)
{
    GameThreadId = FPlatformTLS::GetCurrentThreadId();
    GIsGameThreadIdInitialized = true;
    FCommandLine::Set(CmdLine);

    GLogRedirector->SetCurrentThreadAsMaster();
    InstallLogDevices();
    const bool bStdOutLog = FParser::Param(FCommandLine::Get(), TEXT("stdout"));
    if (bStdOutLog)
    {
        InstallStdOutLog();
    }

    const FName GameName(TEXT("QVX"));
    VT_LOG(LogLaunch, Display, TEXT("%s: allocator \"%s\", clock at %.3f s, command line \"%s\"."),
        *GameName.ToString(), GAllocator->GetAllocatorName(), FPlatformTime::Seconds(), FCommandLine::Get());

    InstallPlatformFileWrappers();

    FCharStringOps::Strncpy(GErrorHistory, TEXT("Fatal error!"), MAX_ERROR_HISTORY_LENGTH);
    const FString LogDirectory = FPathHelpers::GameLogDir();
    IFileManager::Get().MakeDirectory(*LogDirectory, true);
    SetMinidumpFileName(*LogDirectory);

    InitConfigSystem();
    FLogSuppressionRegistry::Get().ApplyBootSettings();
    InitLogTimes();
    LoadConsoleVariablesFromIni();
    FinishTextLocalizationStartup();
    VT_LOG(LogLaunch, Log, TEXT("Engine configuration: %s"), *GEngineIniPath);

    FModuleManager::Get().LoadModule(FName(TEXT("Core")));
    // The object system's start-up subscribes its initialisation to the core init event;
    // every module loaded after it then gets its compiled-in types registered.
    FModuleManager::Get().LoadModule(FName(TEXT("CoreUObject")));
    CoreInitEvent.Broadcast();
    FModuleManager::Get().LoadModule(FName(TEXT("InputCore")));
    FModuleManager::Get().LoadModule(FName(TEXT("Json")));
    FModuleManager::Get().LoadModule(FName(TEXT("Projects")));
    // Short module names now resolve to their script packages in object paths.
    FPackageName::MapModuleScriptPackages();
    if (!FAutomationTestHarness::Get().RunStartupSmokeTests())
    {
        VT_LOG(LogLaunch, Error, TEXT("A start-up smoke test failed."));
    }

    if (FPlatformProcess::IsMultithreadingAllowed())
    {
        GlobalThreadPool = FThreadPool::New();
        if (!GlobalThreadPool->Create(GetWorkerThreadCount(), 32 * 1024))
        {
            VT_LOG(LogLaunch, Error, TEXT("The thread pool could not start its threads."));
        }
    }
    FTaskGraph::Startup(FPlatformMisc::NumberOfCores());
    FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
    const bool bTaskRan = RunOneTaskOnAWorker();
    VT_LOG(LogLaunch, Display, TEXT("Thread pool: %d threads; task graph: %d workers; a task %s."),
        GlobalThreadPool ? GlobalThreadPool->GetNumThreads() : 0, FTaskGraph::Get().WorkerCount(),
        bTaskRan ? TEXT("ran") : TEXT("did not run"));

    // The standard-output log device starts each line with a line break, so the last log
    // line is still open.
    GLogRedirector->Flush();
    WriteToStdOut(FString(bStdOutLog ? TEXT("\nThe engine loop is not built yet; exiting.") : TEXT("The engine loop is not built yet; exiting.")));

    if (GlobalThreadPool)
    {
        GlobalThreadPool->Destroy();
        delete GlobalThreadPool;
        GlobalThreadPool = nullptr;
    }
    FTaskGraph::Shutdown();
    CoreExitEvent.Broadcast();
    FModuleManager::Get().ShutdownAllModules();
    GLogRedirector->Flush();
    return bTaskRan ? 0 : 1;
}

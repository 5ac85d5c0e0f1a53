// The engine loop's four phases. Each step keeps the order of the design; steps whose
// subsystem does not exist yet are named where they would run.
#include "LaunchEngineLoop.h"
#include "Launch.h"

#include "Core.h"
#include "CoreUObject.h"
#include "Engine.h"
#include "Projects.h"
#include "DynamicRHI.h"
#include "RHICommandList.h"
#include "RHIGlobals.h"
#include "RHIResources.h"
#include "RenderBackEnd.h"
#include "Windows/ConsoleWindowDevice.h"
#include "PhysicsEngine/PhysicsStartup.h"
#include "Rendering/RenderingSettingsCache.h"
#include "Rendering/WorldSamplerStates.h"
#include "Scalability.h"
#include "Shaders/GlobalShader.h"
#include "UObject/PackageName.h"
#include "UObject/StartupPackages.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectRegistration.h"
#include "InputCoreTypes.h"
#include "Win32System.h"
#include "Win32User.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogLaunch, Log, VeryVerbose);

FMainLoop GMainLoop;

namespace
{
    // The console-window device made at the start of pre-initialisation; other code sees it
    // (GConsoleLogDevice) only once the early modules are about to load.
    FConsoleWindowDevice* OwnedConsoleLogDevice = nullptr;

    bool InstallPlatformFileWrappers(const TCHAR* Arguments)
    {
        FPlatformFileStack& Stack = FPlatformFileStack::Get();
        for (const TCHAR* LayerName : { TEXT("PakFile"), TEXT("CachedReadFile"), TEXT("SandboxFile"), TEXT("LogFile") })
        {
            IPlatformFile* Layer = Stack.FindLayer(LayerName);
            IPlatformFile* Top = &Stack.GetTop();
            if (Layer && Layer->ShouldWrap(Top, Arguments) && Layer->Attach(Top, Arguments))
            {
                Stack.SetTop(Layer);
            }
        }
        return true;
    }

    void PreInitHeadMountedDisplay()
    {
        if (!FParser::Param(FCommandLine::Get(), TEXT("nohmd")) && !FParser::Param(FCommandLine::Get(), TEXT("emulatestereo")))
        {
            // Head-mounted display modules register under "HMD"; none exists yet.
        }
    }

    bool LoadProjectAndPluginModules(EModuleLoadPhase Phase)
    {
        return FProjectSystem::Get().LoadProjectModules(Phase) && FPluginSystem::Get().LoadEnabledPluginModules(Phase);
    }

    bool InitApplication()
    {
        GWarningContext = GetConsoleFeedbackDevice();
        FCharStringOps::Strncpy(GErrorHistory, TEXT("Fatal error!\r\n\r\n"), MAX_ERROR_HISTORY_LENGTH);
        FWindowsPlatformMisc::EarlyPlatformSetup();

        FPlatformProcess::ChangeToExecutableDir();
        const FString LogDirectory = FPathHelpers::GameLogDir();
        IFileManager::Get().MakeDirectory(*LogDirectory, false);
        SetMinidumpFileName(*LogDirectory);

        InstallLogDevices();
        InitConfigSystem();
        if (!LoadProjectAndPluginModules(EModuleLoadPhase::PostConfigInit))
        {
            return false;
        }
        PreInitHeadMountedDisplay();
        FLogSuppressionRegistry::Get().ApplyBootSettings();
        InitLogTimes();

        FTaskGraph::Startup(FPlatformMisc::NumberOfCores());
        FTaskGraph::Get().AttachThread(ETaskThread::GameThread);

        // "OnlineSubsystem" and "OnlineSubsystemUtils" are not registered yet; a load of an
        // unknown module is only a failed load.
        FModuleManager::Get().LoadModule(FName(TEXT("OnlineSubsystem")));
        FModuleManager::Get().LoadModule(FName(TEXT("OnlineSubsystemUtils")));

        // Forces the smoke tests from the engine ini or the switch; runs them only at the end
        // of start-up.
        bool bForceSmokeTests = false;
        GConfig->GetBool(TEXT("AutomationTesting"), TEXT("bForceSmokeTests"), bForceSmokeTests, GEngineIniPath);
        bForceSmokeTests = bForceSmokeTests || FParser::Param(FCommandLine::Get(), TEXT("bForceSmokeTests"));
        FAutomationTestHarness::Get().SetForceSmokeTests(bForceSmokeTests);

        CoreInitEvent.Broadcast();
        return true;
    }

    void LoadEarlyModules()
    {
        FModuleManager& Modules = FModuleManager::Get();
        Modules.LoadModule(FName(TEXT("Engine")));
        Modules.LoadModule(FName(TEXT("Renderer")));
        LoadPlatformRHIModules();
        if (!Modules.LoadModule(FName(TEXT("DiruvRHIRenderer"))))
        {
            VT_LOG(LogLaunch, Fatal, TEXT("The required module DiruvRHIRenderer could not be loaded."));
        }
        Modules.LoadModule(FName(TEXT("Landscape")));
        Modules.LoadModule(FName(TEXT("ShaderCore")));
    }

    void LoadRequiredModule(const TCHAR* Name)
    {
        if (!FModuleManager::Get().LoadModule(FName(Name)))
        {
            VT_LOG(LogLaunch, Fatal, TEXT("The required module %s could not be loaded."), Name);
        }
    }

    bool LoadCoreStartupModules()
    {
        FProgressScope SlowTask(100.0f);
        SlowTask.EnterStep(10.0f);
        FModuleManager::Get().LoadModule(FName(TEXT("Core")));
        FModuleManager::Get().LoadModule(FName(TEXT("Networking")));
        SlowTask.EnterStep(10.0f);
        LoadPlatformStartupModules();
        SlowTask.EnterStep(10.0f);
        if (FPlatformProcess::IsMultithreadingAllowed())
        {
            LoadRequiredModule(TEXT("Messaging"));
            if (!GRunningCommandlet)
            {
                // The module offers no session service yet, so none is started.
                LoadRequiredModule(TEXT("SessionServices"));
            }
            // The engine service answers on the message bus, which carries nothing yet.
        }
        SlowTask.EnterStep(10.0f);
        SlowTask.EnterStep(30.0f);
        FModuleManager::Get().LoadModule(FName(TEXT("Diruv")));
        FModuleManager::Get().LoadModule(FName(TEXT("Kivo")));
        SlowTask.EnterStep(30.0f);
        return true;
    }

    bool LoadPhasedStartupModules()
    {
        FProgressScope SlowTask(3.0f);
        for (const EModuleLoadPhase Phase : { EModuleLoadPhase::PreDefault, EModuleLoadPhase::Default, EModuleLoadPhase::PostDefault })
        {
            SlowTask.EnterStep(1.0f);
            if (!LoadProjectAndPluginModules(Phase))
            {
                return false;
            }
        }
        return true;
    }

    void DeleteWorkerThreadPool()
    {
        if (GlobalThreadPool)
        {
            GlobalThreadPool->Destroy();
            delete GlobalThreadPool;
            GlobalThreadPool = nullptr;
        }
    }
}

void PrepareApplicationExit()
{
    CoreBeforeExitEvent.Broadcast();
    CoreExitEvent.Broadcast();
    DeleteWorkerThreadPool();
    // No shader compiling manager exists whose thread would have to stop.
}

bool IsIdleWhenNotForeground()
{
    static IConsoleVariable* IdleWhenNotForeground = FConsoleManager::Get().FindVariable(TEXT("t.IdleWhenNotForeground"));
    if (IdleWhenNotForeground == nullptr || IdleWhenNotForeground->GetIntValue() == 0)
    {
        return false;
    }
    DWORD ForegroundProcess = 0;
    if (HWND Foreground = GetForegroundWindow())
    {
        GetWindowThreadProcessId(Foreground, &ForegroundProcess);
    }
    // The engine has no world contexts yet, so no level can still be loading.
    return ForegroundProcess != GetCurrentProcessId();
}

bool IsServerForOnlineSubsystems(FName WorldContextName)
{
    // Without world contexts and game worlds there is no world to act as a server.
    return false;
}

void FFrameEndFences::SyncFrameEnd(bool bAllowOneFrameThreadLag)
{
    Fences[FenceIndex].BeginFence();
    bool bProcessedGameThreadTasks = false;
    if (FTaskGraph::IsRunning() && !FTaskGraph::Get().IsProcessing(ETaskThread::GameThread))
    {
        FTaskGraph::Get().ProcessUntilIdle(ETaskThread::GameThread);
        bProcessedGameThreadTasks = true;
    }
    if (bAllowOneFrameThreadLag)
    {
        FenceIndex = (FenceIndex + 1) % 2;
    }
    Fences[FenceIndex].Wait(bProcessedGameThreadTasks);
}

int32 FMainLoop::PreInitialize(const TCHAR* Arguments)
{
    // Standard output takes UTF-8 on this platform, so "UTF8Output" has nothing to switch.
    FPlatformProcess::ChangeToExecutableDir();
    FCommandLine::Set(Arguments);
    ResolveGameAndProject(Arguments);

    delete OwnedConsoleLogDevice;
    OwnedConsoleLogDevice = new FConsoleWindowDevice();
    GLogRedirector->EnableBacklog(true);
    if (FParser::Param(FCommandLine::Get(), TEXT("stdout")))
    {
        InstallStdOutLog();
    }
    FPlatformProcess::ChangeToExecutableDir();
    VT_LOG(LogLaunch, Display, TEXT("%s starting: first instance %s, console program %s."), GProcessGameName,
        GIsFirstInstance ? TEXT("yes") : TEXT("no"), GIsConsoleProgram ? TEXT("yes") : TEXT("no"));

    if (FPathHelpers::IsProjectFilePathSet() && !FPathHelpers::FileExists(FPathHelpers::GetProjectFilePath()))
    {
        const FString Found = FProjectDictionary::GetDefault().FindProjectPath(GProcessGameName, FPlatformProcess::GetExecutableDir());
        if (!Found.IsEmpty())
        {
            FPathHelpers::SetProjectFilePath(Found);
        }
    }
    InstallPlatformFileWrappers(Arguments);

    GameThreadId = FPlatformTLS::GetCurrentThreadId();
    GIsGameThreadIdInitialized = true;
    GLogRedirector->SetCurrentThreadAsMaster();

    PrepareStartupToken(Arguments);

    const FString GameName(GProcessGameName);
    if (!GameName.IsEmpty() && GameName != TEXT("None") && !FPathHelpers::IsProjectFilePathSet())
    {
        FPathHelpers::SetProjectFilePath(FPathHelpers::GameDir()
            + FString::Printf(TEXT("%s.%s"), GProcessGameName, *FProjectManifest::GetExtension()));
    }
    if (FPathHelpers::IsProjectFilePathSet() && !FProjectSystem::Get().OpenProjectFile(FPathHelpers::GetProjectFilePath()))
    {
        VT_LOG(LogLaunch, Error, TEXT("The project file %s could not be loaded."), *FPathHelpers::GetProjectFilePath());
        return 1;
    }
    if (!GameName.IsEmpty())
    {
        CheckProjectNameMatchesGame();
    }

    FModuleManager::Get().LoadModule(FName(TEXT("CoreUObject")));
    InitializeRenderingCVarsCaching();
    NoteTokenWithoutDash();

    if (!FParser::Param(FCommandLine::Get(), TEXT("nothreading")))
    {
        GlobalThreadPool = FThreadPool::New();
        if (!GlobalThreadPool->Create(GetWorkerThreadCount(), 32 * 1024, EThreadPriority::Normal))
        {
            VT_LOG(LogLaunch, Error, TEXT("The thread pool could not start its threads."));
        }
    }
    GConsoleLogDevice = OwnedConsoleLogDevice;
    LoadEarlyModules();
    if (!InitApplication())
    {
        return 1;
    }

    // System settings, the renderer settings section, the resolution settings, the
    // scalability levels and the device profile act on console variables and settings
    // objects of the engine as they are registered.
    Scalability::LoadState(GGameUserSettingsIniPath);
    GUseRenderingThread = ShouldUseWorkerThreads();
    LoadConsoleVariablesFromIni();
    FWindowsPlatformMisc::PlatformSetup();
    GConsoleLogDevice->SetIniFilename(*GGameIniPath);
    if (!FWindowsPlatformMisc::RunInstallCommands())
    {
        FPlatformMisc::RequestExit(false);
    }

    SelectClientOrCommandlet();
    if (GetStdOutLogDevice() == nullptr && !StartupToken.bRegularClient)
    {
        InstallStdOutLog();
    }
    GCannotRenderApplication = GRunningCommandlet;
    CreateRenderInterface();
    CreateWorldSamplerStates();
    FAsyncIOSystem::Get();
    FGenericPlatformFeatures::Get();
    InitPhysics();
    FPlatformProcess::CleanShaderCaches();
    GLogRedirector->EnableBacklog(false);
    FinishTextLocalizationStartup();
    // The streaming manager, the splash screen and the UI application join here; a
    // commandlet only builds the key table.
    if (GRunningCommandlet)
    {
        EKeys::BuildKeyTable();
    }

    FProgressScope SlowTask(100.0f, FText::CreateLocalizedText(TEXT("Initializing..."), TEXT("EngineLoop"), TEXT("EngineLoop_Initializing")));
    SlowTask.EnterStep(10.0f);
    // Shader types register with the shader system, which does not exist yet.
    SlowTask.EnterStep(30.0f);
    if (GetGlobalShaderMapFor(static_cast<EShaderPlatform>(GMaxShaderPlatform)) == nullptr && GExitRequested)
    {
        return 1;
    }
    FPackageName::MapModuleScriptPackages();
    SlowTask.EnterStep(5.0f);
    ProcessCompiledInRegistrations();
    SlowTask.EnterStep(5.0f);
    LoadStartupPackages();
    SlowTask.EnterStep(10.0f);
    LoadCoreStartupModules();
    // "DiruvRHIRenderer" creates no UI renderer yet, so there is none to hand to the UI
    // application and the movie player.
    SlowTask.EnterStep(10.0f);
    if (!LoadProjectAndPluginModules(EModuleLoadPhase::PreLoadingScreen))
    {
        return 1;
    }
    SlowTask.EnterStep(5.0f);
    if (GUseRenderingThread)
    {
        LaunchRenderThread();
    }
    if (!LoadPhasedStartupModules())
    {
        return 1;
    }
    FinishInitialLoad();
    GObjectTable.ClosePermanentRange();
    SetServerQueryHook(FServerQueryDelegate::CreateStatic(&IsServerForOnlineSubsystems));

    SlowTask.EnterStep(5.0f);
    if (GRunningCommandlet)
    {
        return RunCommandlet();
    }
    if (StartupToken.bTokenDoesNotBeginWithDash)
    {
        const FString ClassName = StartupToken.Token + TEXT("Commandlet");
        if (StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *ClassName) != nullptr)
        {
            VT_LOG(LogLaunch, Fatal, TEXT("You probably meant to call a commandlet. Please use the full name %s."), *ClassName);
        }
    }
    if (GExitRequested)
    {
        if (GEngine)
        {
            GEngine->PreExit();
        }
        PrepareApplicationExit();
        return 1;
    }
    ClearPendingCleanupObjects();
    FAutomationTestHarness::Get().RunSmokeSuite();
    return 0;
}

int32 FMainLoop::Initialize()
{
    FProgressScope SlowTask(100.0f);
    SlowTask.EnterStep(10.0f);
    UClass* EngineClass = LoadClassOfBase(UGameEngine::StaticClass(), nullptr, TEXT("engine-ini:/Script/Engine.Engine.GameEngine"),
        nullptr, LoadFlag_None, nullptr);
    if (EngineClass == nullptr)
    {
        VT_LOG(LogLaunch, Fatal, TEXT("The engine class named by /Script/Engine.Engine GameEngine could not be loaded."));
    }
    GEngine = NewObject<UEngine>(GetTransientPackageObject(), EngineClass);
    GEngine->ParseCommandline();
    GStartTime = FPlatformTime::Seconds();

    SlowTask.EnterStep(60.0f);
    GEngine->Init(this);

    SlowTask.EnterStep(30.0f);
    if (!LoadProjectAndPluginModules(EModuleLoadPhase::PostEngineInit))
    {
        GExitRequested = true;
        return 1;
    }
    // The movie player, viewport rendering, the hardware survey and the UI application's
    // starved-loop callback join here with their subsystems.
    GIsRunning = true;
    VT_LOG(LogLaunch, Display, TEXT("Engine loop running (%s)."), *GEngine->GetClass()->GetName());
    return 0;
}

void FMainLoop::UpdateFrameAverage()
{
    const double Now = SecondsClock ? SecondsClock() : FPlatformTime::Seconds();
    const float FrameMilliseconds = static_cast<float>((Now - PreviousFrameAverageTime) * 1000.0);
    GAverageFrameMilliseconds = 0.25f * FrameMilliseconds + 0.75f * GAverageFrameMilliseconds;
    GAverageFramesPerSecond = 1000.0f / GAverageFrameMilliseconds;
    PreviousFrameAverageTime = Now;
}

void FMainLoop::RunFrame()
{
    FConsoleManager::Get().CallAllSinks();
    EnqueueRenderCommand([FrameNumber = GFrameCounter.load()]() {
        FRHICommandListExecutor::LatchSettings();
        RHIPushEvent(*FString::Printf(TEXT("Frame%d"), static_cast<int32>(FrameNumber + 1)));
        GetImmediateRHICommandList().ImmediateFlush();
        RHIBeginFrame();
    });
    GLogRedirector->FlushThreadedLines();

    GEngine->UpdateTimeAndHandleMaxTickRate();
    GEngine->TickFrameRateChart(static_cast<float>(FApplicationClock::DeltaTime));
    UpdateFrameAverage();
    FlushPendingDeleteRHIResources();
    FWindowsPlatformMisc::PumpWindowMessages(true);

    const bool bIdle = IsIdleWhenNotForeground();
    if (bIdle)
    {
        FPlatformProcess::SleepSeconds(0.1f);
    }
    // The UI application, its input, the movie player and the shader compiling manager do
    // not exist yet: their steps are skipped.
    GEngine->Tick(static_cast<float>(FApplicationClock::DeltaTime), bIdle);
    RHITick(static_cast<float>(FApplicationClock::DeltaTime));
    GFrameCounter.fetch_add(1);

    FPendingCleanupObjects* PreviousCleanupObjects = PendingCleanupObjects;
    PendingCleanupObjects = TakePendingCleanupObjects();
    // Registered by the Engine module before main.
    static IConsoleVariable* const OneFrameThreadLag = FConsoleManager::Get().FindVariable(TEXT("r.OneFrameThreadLag"));
    FrameEndFences.SyncFrameEnd(OneFrameThreadLag->GetIntValue() != 0);
    delete PreviousCleanupObjects;

    FCoreTicker::Get().Tick(static_cast<float>(FApplicationClock::DeltaTime));
    TickInlineThreads();
    GEngine->TickDeferredCommands();
    EnqueueRenderCommand([]() {
        GetImmediateRHICommandList().ImmediateFlush();
        RHIEndFrame();
        RHIPopEvent();
    });
}

void FMainLoop::ClearPendingCleanupObjects()
{
    delete PendingCleanupObjects;
    PendingCleanupObjects = nullptr;
}

void FMainLoop::Shutdown()
{
    // Only the process's end follows: memory freed from here on need not go back to the
    // system page range by page range.
    FPlatformMemory::KeepRegionsUntilProcessEnd();
    VT_LOG(LogLaunch, Display, TEXT("Engine loop shutting down after %llu frames."), static_cast<unsigned long long>(GFrameCounter.load()));
    GIsRunning = false;
    GConsoleLogDevice = nullptr;
    FlushAsyncLoading();
    // No engine or session service was started: there is none to stop.
    if (GEngine)
    {
        GEngine->ShutdownAudioDevices();
        GEngine->PreExit();
    }
    PrepareApplicationExit();
    TermPhysics();
    HaltRenderThread();
    DestroyRenderInterface();
    FModuleManager::Get().ShutdownAllModules();
    if (FTaskGraph::IsRunning())
    {
        FTaskGraph::Shutdown();
    }
    FAsyncIOSystem::Shutdown();
    GLogRedirector->Flush();
}

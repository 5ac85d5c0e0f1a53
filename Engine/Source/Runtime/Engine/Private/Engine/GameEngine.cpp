// The game engine: start-up, the frame, tear-down before exit and the game's console
// commands.
//
// There is no UI application, so no window or widget is made. Start-up resolves the
// requested resolution as a window would be sized and gives the viewport client a headless
// viewport of that size; the window's first-frame work, drawing and the window events have
// nothing to act on. Render commands run inline with the null back end; without a
// "Renderer" module the render-target pool step of the tick is skipped.
#include "Engine/GameEngine.h"
#include "Engine/EngineViewport.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/WorldSettings.h"
#include "GameMapsSettings.h"
#include "GeneralProjectSettings.h"
#include "RHIGlobals.h"
#include "PixelFormat.h"
#include "RenderingThread.h"
#include "RenderResource.h"

#include "CoreGlobals.h"
#include "GenericPlatform/GenericApplication.h"
#include "Math/MathUtility.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/ConvenientWindowSizes.h"
#include "Misc/FatalError.h"
#include "Misc/Parser.h"
#include "Modules/ModuleManager.h"
#include "UObject/AsyncLoading.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogGameEngine, Log, VeryVerbose);

// Resolution and window mode shared across start-up. AttachGameViewport reads it and writes back
// any command-line overrides it applies.
FSystemResolution GSystemResolution;

// These three are set by the render commands that Tick enqueues, on the pass that runs them.
bool UGameEngine::bRenderingThreadPaused = false;
float UGameEngine::RenderingClockLastDelta = 0.0f;
bool UGameEngine::bPauseRealtimeRenderClock = false;

namespace
{
    // Default display query. ApplyDisplayOverrides reads the primary display size through
    // DisplayMetricsSource, which points here.
    void QueryPlatformDisplayMetrics(FGameDisplayMetrics& OutMetrics)
    {
        FDisplayLayout Layout;
        FDisplayLayout::Query(Layout);
        OutMetrics.PrimaryDisplayWidth = Layout.PrimaryDisplayWidth;
        OutMetrics.PrimaryDisplayHeight = Layout.PrimaryDisplayHeight;
    }

    const TCHAR* WindowModeSuffix(int32 WindowMode)
    {
        // The suffix ends the r.SetRes string. For example, 1280, 720 and Windowed give
        // "1280x720w". An unknown mode gives no suffix.
        switch (WindowMode)
        {
        case EGameWindowMode::FullScreen: return TEXT("f");
        case EGameWindowMode::WindowedFullScreen: return TEXT("wf");
        case EGameWindowMode::Windowed: return TEXT("w");
        case EGameWindowMode::WindowedMirror: return TEXT("wm");
        default: return TEXT("");
        }
    }

    // The first command word of Cmd out of the alternatives; consumes it.
    bool MatchCommand(const TCHAR*& Cmd, const TCHAR* A, const TCHAR* B = nullptr)
    {
        return FParser::Command(&Cmd, A) || (B != nullptr && FParser::Command(&Cmd, B));
    }
}

FGameDisplayMetricsSource UGameEngine::DisplayMetricsSource = &QueryPlatformDisplayMetrics;

void RequestSystemResolution(int32 ResX, int32 ResY, int32 WindowMode)
{
    // If r.SetRes is not registered, the request is silently dropped.
    if (IConsoleVariable* SetRes = FConsoleManager::Get().FindVariable(TEXT("r.SetRes")))
    {
        SetRes->SetValue(*FString::Printf(TEXT("%dx%d%s"), ResX, ResY, WindowModeSuffix(WindowMode)), EConsoleSetBy::Code);
    }
}

void UEngine::RefreshTransitionType(UWorld* World)
{
    if (World == nullptr)
    {
        return;
    }
    // None and Paused follow the world settings' Pauser, so either one can turn into the other.
    // Connecting ends only once no local player is still without a player controller. Other
    // transition types are left unchanged.
    if (TransitionType == ETransitionType::TT_None || TransitionType == ETransitionType::TT_Paused)
    {
        AWorldSettings* Settings = World->GetWorldSettings();
        TransitionType = Settings != nullptr && Settings->Pauser != nullptr ? ETransitionType::TT_Paused : ETransitionType::TT_None;
    }
    else if (TransitionType == ETransitionType::TT_Connecting)
    {
        bool bPlayerWaiting = false;
        if (World->OwningGameInstance != nullptr)
        {
            for (ULocalPlayer* Player : World->OwningGameInstance->GetLocalPlayers())
            {
                if (Player != nullptr && Player->PlayerController == nullptr)
                {
                    bPlayerWaiting = true;
                    break;
                }
            }
        }
        if (!bPlayerWaiting)
        {
            TransitionType = ETransitionType::TT_None;
        }
    }
}

UGameEngine::UGameEngine(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UGameEngine::~UGameEngine()
{
    // The viewport is released before the widget and window references.
    GameSceneViewport.Reset();
    ViewportWidget.Reset();
    GameWindow.Reset();
}

void UGameEngine::FinishDestroy()
{
    Super::FinishDestroy();
}

void UGameEngine::Init(IEngineLoop* InEngineLoop)
{
    // Start-up order matters here. The game instance and its Game world context exist before the
    // viewport client is initialised with them, and StartGameInstance runs last, after the initial
    // local player is set up.
    Super::Init(InEngineLoop);

    if (!GRunningCommandlet)
    {
        // Optional: a run without the module goes on.
        FModuleManager::Get().LoadModule(FName(TEXT("GameLiveStreaming")));
    }

    if (UGameUserSettings* UserSettings = GetGameUserSettings())
    {
        UserSettings->LoadSettings(false);
    }

    // The game instance and its game world context.
    UGameMapsSettings* MapsSettings = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
    const FString GameInstanceClassName = MapsSettings->GameInstanceClass.AssetPath;
    // An empty class path falls back to the base game instance class. So does a path that fails to
    // load, or a class that is not a game instance, which also logs a warning.
    UClass* GameInstanceClass = GameInstanceClassName.Len() > 0
        ? LoadObject<UClass>(nullptr, *GameInstanceClassName)
        : UGameInstance::StaticClass();
    if (GameInstanceClass == nullptr || !GameInstanceClass->IsChildOf(UGameInstance::StaticClass()))
    {
        VT_LOG(LogGameEngine, Warning, TEXT("Game instance class '%s' could not be loaded; using GameInstance."), *GameInstanceClassName);
        GameInstanceClass = UGameInstance::StaticClass();
    }
    GameInstance = NewObject<UGameInstance>(this, GameInstanceClass);
    FWorldContext& Context = CreateNewWorldContext(EWorldContextType::Game);
    Context.OwningGameInstance = GameInstance;
    GameInstance->SetWorldContext(&Context);
    GameInstance->Init();

    UGameViewportClient* ViewportClient = nullptr;
    if (GRunsAsClient)
    {
        // The configured viewport client class is used only if it derives from the base client;
        // otherwise the base class is used. A server-only run creates no viewport client at all.
        UClass* ClientClass = GameViewportClientClass != nullptr && GameViewportClientClass->IsChildOf(UGameViewportClient::StaticClass())
            ? GameViewportClientClass
            : UGameViewportClient::StaticClass();
        ViewportClient = NewObject<UGameViewportClient>(this, ClientClass);
        ViewportClient->Init(Context, GameInstance);
        GameViewport = ViewportClient;
        Context.GameViewport = ViewportClient;
    }

    // Tick clears this flag once the viewport has a non-zero size.
    bCheckForMovieCapture = true;

    if (ViewportClient != nullptr)
    {
        AttachGameViewport(ViewportClient);
        FString Error;
        // If the first local player cannot be created, the engine stops with a fatal error
        // carrying its message.
        if (!ViewportClient->SetupInitialLocalPlayer(Error))
        {
            VT_FATAL_ERROR(TEXT("%s"), *Error);
        }
    }

    GameInstance->StartGameInstance();
    bInitialized = true;
}

void UGameEngine::ApplyDisplayOverrides(int32& ResX, int32& ResY, int32& WindowMode)
{
    const TCHAR* CommandLine = FCommandLine::Get();
    // Windowed or SimMobile wins over FullScreen. FullScreen picks windowed full screen when
    // r.FullScreenMode is non-zero, and exclusive full screen otherwise.
    if (FParser::Param(CommandLine, TEXT("Windowed")) || FParser::Param(CommandLine, TEXT("SimMobile")))
    {
        WindowMode = EGameWindowMode::Windowed;
    }
    else if (FParser::Param(CommandLine, TEXT("FullScreen")))
    {
        IConsoleVariable* FullScreenMode = FConsoleManager::Get().FindVariable(TEXT("r.FullScreenMode"));
        WindowMode = FullScreenMode != nullptr && FullScreenMode->GetIntValue() != 0 ? EGameWindowMode::WindowedFullScreen
                                                                                     : EGameWindowMode::FullScreen;
    }

    // ResX= and ResY= on the command line override the requested size.
    FParser::Value(CommandLine, TEXT("ResX="), ResX);
    FParser::Value(CommandLine, TEXT("ResY="), ResY);

    // If either dimension is below 1, both are replaced by the primary display size. In windowed
    // mode a convenient window size is used instead, when one is listed.
    if (ResX < 1 || ResY < 1)
    {
        FGameDisplayMetrics Metrics;
        DisplayMetricsSource(Metrics);
        ResX = Metrics.PrimaryDisplayWidth;
        ResY = Metrics.PrimaryDisplayHeight;
        if (WindowMode == EGameWindowMode::Windowed)
        {
            TArray<FIntPoint> Sizes;
            ListConvenientWindowSizes(Metrics.PrimaryDisplayWidth, Metrics.PrimaryDisplayHeight, Sizes);
            if (Sizes.Num() > 0)
            {
                const float DisplayAspect = Metrics.PrimaryDisplayHeight != 0
                    ? static_cast<float>(Metrics.PrimaryDisplayWidth) / static_cast<float>(Metrics.PrimaryDisplayHeight)
                    : 0.0f;
                // The search walks the list from its end and takes the first size whose aspect is
                // within 0.0001 of the display's. For example, a 2560x1440 display (1.7778)
                // accepts 1280x720 but not 1280x1024 (1.25). If nothing matches, the last listed
                // size is kept.
                FIntPoint Chosen = Sizes.Last();
                for (int32 Index = Sizes.Num() - 1; Index >= 0; --Index)
                {
                    const float Aspect = static_cast<float>(Sizes[Index].X) / static_cast<float>(Sizes[Index].Y);
                    if (FMath::Abs(Aspect - DisplayAspect) < 0.0001f)
                    {
                        Chosen = Sizes[Index];
                        break;
                    }
                }
                ResX = Chosen.X;
                ResY = Chosen.Y;
            }
        }
    }

    // Portrait is applied after every other rule. For example, 1920x1080 becomes 1080x1920.
    if (FParser::Param(CommandLine, TEXT("Portrait")))
    {
        const int32 Swapped = ResX;
        ResX = ResY;
        ResY = Swapped;
    }
}

FString UGameEngine::MakeGameWindowTitle()
{
    UGeneralProjectSettings* ProjectSettings = UGeneralProjectSettings::StaticClass()->GetDefaultObject<UGeneralProjectSettings>();
    // A configured project title is used as it stands. Otherwise the title is built from the
    // process game name, the bit width and the shader format name of the maximum shader platform.
    if (!ProjectSettings->ProjectDisplayedTitle.IsEmpty())
    {
        return ProjectSettings->ProjectDisplayedTitle.ToString();
    }
    FTextNamedArguments Arguments;
    Arguments.Add(FString(TEXT("GameName")), FTextFormatArgument(FText::FromString(FString(GProcessGameName))));
    // A 64-bit build: the title says so.
    Arguments.Add(FString(TEXT("PlatformArchitecture")), FTextFormatArgument(FText::FromString(FString(TEXT("64")))));
    Arguments.Add(FString(TEXT("RHIName")),
        FTextFormatArgument(FText::FromString(ShaderPlatformToShaderFormatName(GMaxShaderPlatform).ToString())));
    return FText::Format(FText::CreateLocalizedText(TEXT("{GameName} ({PlatformArchitecture}-bit, {RHIName})"), TEXT("VantorEd"),
                             TEXT("GameWindowTitle")),
        Arguments).ToString();
}

void UGameEngine::AttachGameViewport(UGameViewportClient* Client)
{
    // The size a window would be made at: the requested resolution with the command line's
    // overrides, requested again when they changed it.
    int32 ResX = GSystemResolution.ResX;
    int32 ResY = GSystemResolution.ResY;
    int32 WindowMode = GSystemResolution.WindowMode;
    ApplyDisplayOverrides(ResX, ResY, WindowMode);
    // The change is pushed back only when an override altered something. It is then written to
    // GSystemResolution and r.SetRes, and the console sinks run so they see the new value now.
    if (ResX != GSystemResolution.ResX || ResY != GSystemResolution.ResY || WindowMode != GSystemResolution.WindowMode)
    {
        GSystemResolution.ResX = ResX;
        GSystemResolution.ResY = ResY;
        GSystemResolution.WindowMode = WindowMode;
        RequestSystemResolution(ResX, ResY, WindowMode);
        FConsoleManager::Get().CallAllSinks();
    }
    VT_LOG(LogGameEngine, Log, TEXT("Game viewport '%s' is headless at %dx%d."), *MakeGameWindowTitle(), ResX, ResY);

    // Negative sizes are clamped to 0 before the unsigned cast. Without the clamp, -1 would become
    // 4294967295.
    GameSceneViewport = MakeShared<FEngineViewport>(Client, static_cast<uint32>(FMath::Max(ResX, 0)),
                                                    static_cast<uint32>(FMath::Max(ResY, 0)), WindowMode);
    // One headless viewport serves the client as both its viewport and its frame.
    Client->SetViewport(GameSceneViewport.Get());
    Client->SetViewportFrame(GameSceneViewport.Get());
}

UWorld* UGameEngine::FindGameWorld() const
{
    // Only the first Game-type context that has a world counts. Editor or other context types are
    // skipped.
    for (const FWorldContext* Context : WorldList)
    {
        if (Context->WorldType == EWorldContextType::Game && Context->World() != nullptr)
        {
            return Context->World();
        }
    }
    return nullptr;
}

void UGameEngine::ToggleRenderFreeze(UWorld* InWorld)
{
    // InWorld is not used. The freeze request always goes to the game viewport, if there is one.
    if (GameViewport != nullptr && GameViewport->Viewport != nullptr)
    {
        GameViewport->Viewport->RequestFreezeToggle();
    }
}

void UGameEngine::ToggleStreamingFreeze(UWorld* InWorld)
{
    if (InWorld == nullptr)
    {
        return;
    }
    // Pending loads are flushed only when freezing, so streaming freezes with nothing in flight.
    // Unfreezing does not flush.
    if (!InWorld->bStreamingFrozen)
    {
        FlushAsyncLoading();
    }
    InWorld->bStreamingFrozen = !InWorld->bStreamingFrozen;
}

void UGameEngine::DrawGameViewport(bool bShouldPresent)
{
    if (GameViewport == nullptr)
    {
        return;
    }
    // Players are laid out even when there is no viewport to draw into.
    GameViewport->LayoutPlayers();
    if (GameViewport->Viewport != nullptr)
    {
        GameViewport->Viewport->Draw(bShouldPresent);
    }
}

void UGameEngine::ForwardNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure FailureType)
{
    if (GameInstance != nullptr)
    {
        // The error counts as a server-side one when there is no driver, or when the driver is not
        // running as a client.
        const bool bIsServer = NetDriver == nullptr || NetDriver->GetNetMode() != NM_Client;
        GameInstance->HandleNetworkError(FailureType, bIsServer);
    }
}

void UGameEngine::ForwardTravelFailure(UWorld* World, ETravelFailure FailureType)
{
    if (GameInstance != nullptr)
    {
        GameInstance->HandleTravelError(FailureType);
    }
}

float UGameEngine::GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing)
{
    float ServerRate = 0.0f;
    // Only the first Game context is examined: the break runs whether or not it has a driver.
    for (const FWorldContext* Context : WorldList)
    {
        if (Context->WorldType != EWorldContextType::Game)
        {
            continue;
        }
        UWorld* World = Context->World();
        UNetDriver* Driver = World != nullptr ? World->NetDriver : nullptr;
        if (Driver != nullptr)
        {
            const ENetMode Mode = Driver->GetNetMode();
            if (Mode == NM_DedicatedServer || (Mode == NM_ListenServer && Driver->bClampListenServerTickRate))
            {
                // The configured server rate is kept within 10 to 120. For example, 200 becomes
                // 120 and 5 becomes 10.
                ServerRate = static_cast<float>(FMath::Clamp(Driver->NetServerMaxTickRate, 10, 120));
            }
        }
        break;
    }
    const float EngineRate = Super::GetMaxTickRate(DeltaTime, bAllowFrameRateSmoothing);
    // The rate from the base engine wins whenever it is non-zero. The server rate applies only
    // when that rate is 0.
    return EngineRate != 0.0f ? EngineRate : ServerRate;
}

void UGameEngine::Tick(float DeltaSeconds, bool bIdleMode)
{
    if (DeltaSeconds < 0.0f)
    {
        VT_FATAL_ERROR(TEXT("Negative delta time! Please see the support pages of the engine's maker."));
    }

    if (!GRunningCommandlet)
    {
        // After the cleanup, a client without a game viewport requests exit and skips the rest of
        // the frame.
        CleanupGameViewport();
    }
    if (GRunsAsClient && GameViewport == nullptr)
    {
        FPlatformMisc::RequestExit(false);
        return;
    }
    if (GameViewport != nullptr)
    {
        GameViewport->SetDropDetail(DeltaSeconds);
    }

    // The async-loading limit is in milliseconds and is passed in seconds. For example, 5 becomes
    // 0.005.
    TickObjectSystem(DeltaSeconds, bAsyncLoadingUseFullTimeLimit, AsyncLoadingTimeLimit / 1000.0f);

    // The current GWorld's context is remembered by handle, not pointer, because ticking can
    // replace a context's world. After the loop GWorld is set to that context's world as it is
    // then.
    FName OriginalContextHandle;
    bool bHadOriginalContext = false;
    for (const FWorldContext* Context : WorldList)
    {
        if (Context->World() != nullptr && Context->World() == GWorld)
        {
            OriginalContextHandle = Context->ContextHandle;
            bHadOriginalContext = true;
            break;
        }
    }

    bool bWorldWasPaused = false;
    // The list is indexed afresh on each pass. A load completion that runs inside the loop, such
    // as PrepareMapChange's callback, can create a new context.
    for (int32 ContextIndex = 0; ContextIndex < WorldList.Num(); ++ContextIndex)
    {
        FWorldContext& Context = *WorldList[ContextIndex];
        if (Context.World() == nullptr)
        {
            // A game started with a server's address has no world until the connection
            // brings one: its pending game still has to tick.
            if (Context.PendingNetGame != nullptr)
            {
                TickWorldTravel(Context, DeltaSeconds);
            }
            continue;
        }
        // The pause flag sent to rendering is set if any ticked world is paused.
        bWorldWasPaused |= Context.World()->IsWorldPaused();
        // GWorld points at each world while it travels and ticks.
        GWorld = Context.World();

        TickWorldTravel(Context, DeltaSeconds);
        // Travel may have left the context without a world, in which case the rest of this
        // context's work is skipped.
        if (Context.World() == nullptr)
        {
            continue;
        }
        UWorld* World = Context.World();

        if (!bIdleMode)
        {
            GameCycles = 0;
            World->TickWorld(EWorldTickKind::All, DeltaSeconds);
        }

        // The first tick after a load clears the loaded flag and raises bTriggerPostLoadMap.
        // Clients act on that flag later in the same pass.
        if (World->bWorldWasLoadedThisTick)
        {
            World->bWorldWasLoadedThisTick = false;
            // "causeevent=" of the map URL runs on the first local player.
            const TCHAR* CauseEvent = Context.LastURL.FindOptionValue(TEXT("causeevent="), nullptr);
            ULocalPlayer* FirstPlayer = Context.OwningGameInstance != nullptr ? Context.OwningGameInstance->GetFirstGamePlayer() : nullptr;
            if (CauseEvent != nullptr && FirstPlayer != nullptr)
            {
                VT_LOG(LogGameEngine, Log, TEXT("CAUSEEVENT %s: no local player command handler to run it."), CauseEvent);
            }
            World->bTriggerPostLoadMap = true;
        }

        if (GameViewport != nullptr && !bIdleMode)
        {
            GameViewport->Tick(DeltaSeconds);
        }

        RefreshTransitionType(World);

        if (!bIdleMode && !GRunningCommandlet)
        {
            DrawGameViewport(true);
        }

        if (World->bRequestedBlockOnAsyncLoading)
        {
            FlushAsyncLoading();
            World->bRequestedBlockOnAsyncLoading = false;
        }

        // Servers drive level streaming; clients instead run the post-load-map step below.
        if (GRunsAsServer)
        {
            World->UpdateLevelStreaming();
        }

        if (GRunsAsClient && World->bTriggerPostLoadMap)
        {
            World->bTriggerPostLoadMap = false;
            OnPostLoadMap();
        }

        TickCycles = 0;
        // The pending map change is committed last, after the world has ticked and drawn.
        ConditionalCommitMapChange(Context);
    }

    if (bHadOriginalContext)
    {
        for (const FWorldContext* Context : WorldList)
        {
            if (Context->ContextHandle == OriginalContextHandle)
            {
                GWorld = Context->World();
                break;
            }
        }
    }

    // Both steps run at once with the null back end and rendering on the game thread.
    EnqueueRenderCommand([bPaused = bWorldWasPaused]() { UGameEngine::bRenderingThreadPaused = bPaused; });
    // The pause state of the real-time clock is captured at enqueue time. A paused clock records
    // no delta and does not advance.
    EnqueueRenderCommand([DeltaSeconds, bClockPaused = bPauseRealtimeRenderClock]() {
        if (!bClockPaused)
        {
            UGameEngine::RenderingClockLastDelta = DeltaSeconds;
            GRenderingRealtimeClock.Tick(DeltaSeconds);
        }
        // The render-target pool belongs to the "Renderer" module, which this program has not.
    });

    if (GRunningCommandlet)
    {
        return;
    }

    // This check repeats every frame until the viewport first reports a non-zero size, then stops
    // for good.
    if (bCheckForMovieCapture && bStartWithVorurevCapture && VorurevCaptureType == 0 && GameViewport != nullptr
        && GameViewport->Viewport != nullptr)
    {
        const FIntPoint Size = GameViewport->Viewport->GetSizeXY();
        if (Size.X != 0 || Size.Y != 0)
        {
            // No movie-capture writer exists to start.
            bCheckForMovieCapture = false;
        }
    }
}

void UGameEngine::PreExit()
{
    Super::PreExit();
    // Pending travel is cancelled across the engine first, then per world below. Net drivers shut
    // down before actors end play.
    CancelAllPending();

    for (int32 ContextIndex = 0; ContextIndex < WorldList.Num(); ++ContextIndex)
    {
        FWorldContext& Context = *WorldList[ContextIndex];
        UWorld* World = Context.World();
        if (World == nullptr)
        {
            continue;
        }
        World->bIsTearingDown = true;
        CancelPending(Context);
        Context.PendingNetGame = nullptr;
        ShutdownWorldNetDriver(World);

        for (ULevel* Level : World->Levels)
        {
            if (Level == nullptr)
            {
                continue;
            }
            // Ending play may destroy actors: walk a copy.
            const TArray<AActor*> Actors = Level->Actors;
            for (AActor* Actor : Actors)
            {
                if (Actor != nullptr)
                {
                    Actor->EndPlayIfInitialized(EEndPlayReason::Quit);
                }
            }
        }

        if (World->OwningGameInstance != nullptr)
        {
            World->OwningGameInstance->Shutdown();
        }
        // The world's streaming flush kind is set just before the world is torn down.
        World->StreamingFlushKind = 2;
        World->TearDownWorld(true, true, nullptr);
    }
}

bool UGameEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    const TCHAR* Str = Cmd;
    // Recognised as a command and deliberately does nothing.
    if (MatchCommand(Str, TEXT("REATTACHCOMPONENTS"), TEXT("REREGISTERCOMPONENTS")))
    {
        return true;
    }
    if (MatchCommand(Str, TEXT("EXIT"), TEXT("QUIT")))
    {
        FString Unused;
        // Any token after EXIT or QUIT is read and ignored.
        FParser::Token(&Str, Unused, false);
        Ar.Logf(TEXT("Closing by request"));
        FPlatformMisc::RequestExit(false);
        return true;
    }
    if (MatchCommand(Str, TEXT("GETMAXTICKRATE")))
    {
        // The rate is queried with zero delta time and smoothing off.
        Ar.Logf(TEXT("%f"), GetMaxTickRate(0.0f, false));
        return true;
    }
    if (MatchCommand(Str, TEXT("CANCEL")))
    {
        if (InWorld != nullptr)
        {
            CancelPending(GetWorldContextFromWorldChecked(InWorld));
        }
        return true;
    }
    // Neither the world nor the game mode has console commands of its own yet.
    const TCHAR* SetStr = Str;
    // The SET match uses its own pointer, so a failed match leaves Str as it was.
    if (MatchCommand(SetStr, TEXT("SET"), TEXT("SETNOPEC")))
    {
        // While a pending net game exists or the game is not standalone, SET and SETNOPEC are
        // swallowed as handled. Otherwise the use is recorded and the command falls through
        // unhandled.
        if ((InWorld != nullptr && GetWorldContextFromWorldChecked(InWorld).PendingNetGame != nullptr)
            || GetNetMode(InWorld) != NM_Standalone)
        {
            return true;
        }
        GDisallowedCommandsUsed = true;
    }
    // The engine object has no console commands of its own yet, and no advertising
    // interface exists.
    return false;
}

// bCheckForMovieCapture and GameInstance are registered as transient, and MaxDeltaTime as a config
// property.
VT_IMPLEMENT_CLASS(UGameEngine, UObject,
    VT_PROPERTY(bCheckForMovieCapture, CPF_Transient)
    VT_PROPERTY(MaxDeltaTime, CPF_Config)
    VT_PROPERTY(GameInstance, CPF_Transient))

// The engine object of a standalone game run: it makes the one game instance with its game
// world context, on a client the game viewport client, its viewport and the first local
// player, browses to the start map and then runs every frame's world ticks, drawing, audio
// and streaming.
//
// A run has no UI application yet, so no window, widget or scene viewport is made: the
// viewport client gets a headless viewport of the resolved size (nothing is drawn into it),
// and the window references stay empty.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/IntPoint.h"
#include "HAL/MemoryBase.h"
#include "Templates/SharedPointer.h"

#include "Engine/Engine.h"

class FEngineViewport;
class FOutputDevice;
class SWindow;
class SViewport;
class UGameInstance;
class UNetDriver;

// Window modes of the requested resolution.
namespace EGameWindowMode
{
    enum Type : int32
    {
        FullScreen = 0,
        WindowedFullScreen = 1,
        Windowed = 2,
        WindowedMirror = 3,
    };
}

// The process-wide requested resolution record (set from the settings before the engine
// starts; the game window is made at this size).
struct FSystemResolution
{
    int32 ResX = 0;
    int32 ResY = 0;
    int32 WindowMode = EGameWindowMode::Windowed;
};
extern FSystemResolution GSystemResolution;

// Sets "r.SetRes" to "%dx%d%s" with the window mode's suffix ("f", "wf", "w", "wm").
void RequestSystemResolution(int32 ResX, int32 ResY, int32 WindowMode);

// The primary display's size and the convenient windowed sizes for it; tests replace the
// source to drive the display overrides.
struct FGameDisplayMetrics
{
    int32 PrimaryDisplayWidth = 0;
    int32 PrimaryDisplayHeight = 0;
};
typedef void (*FGameDisplayMetricsSource)(FGameDisplayMetrics& OutMetrics);

class UGameEngine : public UEngine
{
    VT_DECLARE_CLASS(UGameEngine, UEngine, CLASS_Config | CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UGameEngine(const FObjectInitializer& ObjectInitializer);
    ~UGameEngine() override;

    // ---- reflected properties ----

    // Set by Init; cleared once the start-up movie-capture check has run.
    bool bCheckForMovieCapture = false;
    // Configuration value kept for the engine ini; not read here.
    float MaxDeltaTime = 0.0f;
    // The one game instance of the process.
    UGameInstance* GameInstance = nullptr;

    // ---- native references ----

    // The game's top-level window; no UI application exists, so it never resolves.
    TWeakPtr<SWindow> GameWindow;
    // The viewport the game renders into: a headless viewport of the resolved size.
    TSharedPtr<FEngineViewport> GameSceneViewport;
    // The widget hosting the viewport; none without a UI application.
    TSharedPtr<SViewport> ViewportWidget;

    // ---- overrides of the engine's slots ----

    void FinishDestroy() override;
    void Init(IEngineLoop* InEngineLoop) override;
    // Tears the worlds down before exit: ends every actor's play with Quit, shuts the game
    // instance down and cleans each world up.
    void PreExit() override;
    void Tick(float DeltaSeconds, bool bIdleMode) override;
    // The engine's own rate when it is not 0; otherwise the server rate of the first game
    // context's net driver (dedicated, or listen with bClampListenServerTickRate), clamped
    // to [10, 120].
    float GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing = true) override;
    void ToggleRenderFreeze(UWorld* InWorld);
    void ToggleStreamingFreeze(UWorld* InWorld);
    TSharedPtr<SViewport> GetViewportWidget() const { return ViewportWidget; }
    // Lays the players out and draws the viewport (headless: the draw does nothing).
    virtual void DrawGameViewport(bool bShouldPresent);
    void DrawAndPresent() { DrawGameViewport(true); }
    virtual void ForwardNetworkFailure(UWorld* World, UNetDriver* NetDriver, ENetworkFailure FailureType);
    virtual void ForwardTravelFailure(UWorld* World, ETravelFailure FailureType);
    // Called by the tick once a loaded map has had its first tick.
    virtual void OnPostLoadMap() {}

    // Console commands: the game engine's own, then the world's, the game mode's and the
    // engine object's.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);

    // ---- window and viewport ----

    // Applies "Windowed", "SimMobile", "FullScreen", "ResX=", "ResY=" and "Portrait" of the
    // command line to the requested size and mode.
    static void ApplyDisplayOverrides(int32& ResX, int32& ResY, int32& WindowMode);
    // Resolves the requested resolution and makes the headless viewport of that size for the
    // viewport client.
    void AttachGameViewport(UGameViewportClient* Client);
    // The title of the game window: "{GameName} ({PlatformArchitecture}-bit, {RHIName})" or
    // the project's displayed title.
    static FString MakeGameWindowTitle();
    // The world of the first game context that has one, or null.
    UWorld* FindGameWorld() const;

    // Where ApplyDisplayOverrides reads the display size; the platform's display layout by
    // default.
    static FGameDisplayMetricsSource DisplayMetricsSource;

    // Whether some world was paused in the last tick, as the rendering thread sees it; written
    // only by the tick's render command.
    static bool bRenderingThreadPaused;
    // The rendering clock's step of the last tick; written only by the tick's render command.
    static float RenderingClockLastDelta;
    // The process-wide switch that stops the realtime rendering clock.
    static bool bPauseRealtimeRenderClock;
};

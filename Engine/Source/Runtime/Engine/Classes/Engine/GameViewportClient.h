// The engine's client of the game's viewport: it shows one world, lays the local players
// out on the viewport and draws each frame by asking every local player for its view. A
// headless run draws nothing: the viewport it gets keeps only its size.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

#include "Engine/EngineBaseTypes.h"
#include "Widgets/SWidget.h"

class FEngineViewport;
class SOverlay;
class SWindow;
class UGameInstance;
class ULocalPlayer;
class UNetDriver;
class UWorld;
struct FWorldContext;

// Split-screen layouts, indexing SplitscreenLayouts.
namespace ESplitscreenLayout
{
    enum Type : uint8
    {
        Single = 0,
        TwoStacked = 1,
        TwoSideBySide = 2,
        ThreeWideTop = 3,
        ThreeWideBottom = 4,
        FourQuarters = 5,
        Count = 6,
    };
}

// One player's rectangle, as fractions of the viewport.
struct FSplitscreenPlayerRect
{
    float SizeX = 0.0f;
    float SizeY = 0.0f;
    float OriginX = 0.0f;
    float OriginY = 0.0f;
};

struct FSplitscreenLayoutInfo
{
    TArray<FSplitscreenPlayerRect> PlayerData;
};

// How the viewport captures the mouse.
namespace EMouseCaptureMode
{
    enum Type : uint8
    {
        NoCapture = 0,
        CapturePermanently = 1,
        CaptureDuringMouseDown = 2,
    };
}

class UGameViewportClient : public UObject
{
    VT_DECLARE_CLASS(UGameViewportClient, UObject, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UGameViewportClient(const FObjectInitializer& ObjectInitializer);

    // Per-layout player rectangles and the most players a layout provides for.
    TArray<FSplitscreenLayoutInfo> SplitscreenLayouts;
    int32 MaxSplitscreenPlayers = 4;
    uint8 ActiveSplitscreenLayout = ESplitscreenLayout::Single;
    bool bForceSingleLayout = false;
    bool bSkipWorldRendering = false;
    // The world shown and the instance that owns the client.
    UWorld* World = nullptr;
    UGameInstance* GameInstance = nullptr;
    // The viewport this client draws into; null once the viewport has closed.
    FEngineViewport* Viewport = nullptr;
    // The viewport's frame; the client keeps no reference of its own.
    FEngineViewport* ViewportFrame = nullptr;
    TWeakPtr<SWindow> Window;
    TWeakPtr<SOverlay> ViewportOverlay;

    // ---- virtual operations ----

    // Shows the context's world (the context keeps World current across map changes) for
    // the owning instance.
    virtual void Init(FWorldContext& WorldContext, UGameInstance* OwningGameInstance);
    // Lets go of the viewport.
    virtual void DetachViewportClient();
    virtual void SetViewportFrame(FEngineViewport* InViewportFrame);
    virtual void SetViewport(FEngineViewport* InViewport);
    // Decides this frame's drop-detail flags of the world from the frame time.
    virtual void SetDropDetail(float DeltaSeconds);
    // Asks the game instance for the first local player; false with OutError on failure.
    virtual bool SetupInitialLocalPlayer(FString& OutError);
    virtual ULocalPlayer* CreatePlayer(int32 ControllerId, FString& OutError, bool bSpawnActor);
    virtual bool RemovePlayer(ULocalPlayer* ExPlayer);
    virtual void UpdateActiveSplitscreenType();
    // Writes every local player's area from the active layout.
    virtual void LayoutPlayers();
    virtual void NotifyPlayerAdded(int32 PlayerIndex, ULocalPlayer* AddedPlayer);
    virtual void NotifyPlayerRemoved(int32 PlayerIndex, ULocalPlayer* RemovedPlayer);
    // Per-frame tick; the base does nothing.
    virtual void Tick(float DeltaSeconds) {}
    // Draws the frame: the viewport asks each local player for its view. Headless: the
    // viewport has nothing to draw into and the draw is skipped.
    virtual void Draw(FEngineViewport* InViewport);
    // The viewport's window asked it to close: the client lets go of the viewport.
    virtual void CloseRequested(FEngineViewport* InViewport);
    virtual void OnTravelFailureReported(UWorld*, uint8, const FString&) {}
    virtual void OnNetworkFailureReported(UWorld*, UNetDriver*, ENetworkFailure, const FString&) {}

    // Stores the window and the overlay widget the viewport's widgets go into.
    void SetOverlayHost(const TWeakPtr<SWindow>& InWindow, const TSharedPtr<SOverlay>& InOverlay);
    // The viewport's size in pixels; zero without a viewport.
    FVector2D GetViewportSize() const;
    UWorld* GetWorld() const override { return World; }

    // ---- input state set by the players' input modes ----
    // Input reaching the viewport is dropped.
    bool bIgnoreInput = false;
    // The cursor hides while the mouse is captured.
    bool bHideCursorDuringCapture = false;
    // EMouseCaptureMode: 0 no capture, 1 capture permanently, 2 capture while a button is down.
    uint8 MouseCaptureMode = EMouseCaptureMode::CapturePermanently;
    // The widget that shows the game's viewport; null while nothing shows it (headless).
    TWeakPtr<SWidget> GameViewportWidget;
    TSharedPtr<SWidget> GetGameViewportWidget() const { return GameViewportWidget.Pin(); }
    // Widgets shown over the game's viewport, each with its z-order (higher is in front).
    struct FViewportContent
    {
        TSharedPtr<SWidget> Widget;
        int32 ZOrder = 0;
    };
    TArray<FViewportContent> ViewportContent;
    void AddViewportWidgetContent(TSharedPtr<SWidget> Content, int32 ZOrder = 0)
    {
        if (Content.IsValid())
        {
            ViewportContent.Add(FViewportContent{Content, ZOrder});
        }
    }
    void RemoveViewportWidgetContent(const TSharedPtr<SWidget>& Content)
    {
        ViewportContent.RemoveAll([&Content](const FViewportContent& Entry) { return Entry.Widget == Content; });
    }
    // The cursor's position over the viewport; false without a viewport or a cursor over it.
    bool GetMousePosition(FVector2D& MousePosition) const;

    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);
};

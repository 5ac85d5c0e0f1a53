// The game viewport client: its world and game instance, the first local player, the
// split-screen layout of the players, and the frame's draw. A headless viewport has nothing
// to render into, so the draw stops after the layout.
#include "Engine/GameViewportClient.h"
#include "Engine/Engine.h"
#include "Engine/EngineViewport.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameMapsSettings.h"

#include "UObject/GarbageCollection.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // Copies the rectangles in order, so a rectangle's position in the list is the index of the
    // player it places.
    FSplitscreenLayoutInfo MakeLayout(std::initializer_list<FSplitscreenPlayerRect> Rects)
    {
        FSplitscreenLayoutInfo Layout;
        for (const FSplitscreenPlayerRect& Rect : Rects)
        {
            Layout.PlayerData.Add(Rect);
        }
        return Layout;
    }
}

UGameViewportClient::UGameViewportClient(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // LayoutPlayers indexes SplitscreenLayouts by ActiveSplitscreenLayout, so each entry's
    // position must match the layout value that picks it. Rectangles are fractions of the
    // viewport: the fourth entry, for example, gives player 0 the full-width top half and players
    // 1 and 2 the two bottom quarters.
    SplitscreenLayouts.Add(MakeLayout({{1.0f, 1.0f, 0.0f, 0.0f}}));
    SplitscreenLayouts.Add(MakeLayout({{1.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.5f}}));
    SplitscreenLayouts.Add(MakeLayout({{0.5f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.5f, 0.0f}}));
    SplitscreenLayouts.Add(MakeLayout({{1.0f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}}));
    SplitscreenLayouts.Add(MakeLayout({{0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.5f}}));
    SplitscreenLayouts.Add(MakeLayout({{0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}}));
}

void UGameViewportClient::Init(FWorldContext& WorldContext, UGameInstance* OwningGameInstance)
{
    World = WorldContext.World();
    // AddUnique keeps a repeated Init with the same context from listing the pointer twice;
    // DetachViewportClient takes it out of every context again.
    WorldContext.ExternalReferences.AddUnique(&World);
    GameInstance = OwningGameInstance;
}

void UGameViewportClient::DetachViewportClient()
{
    Viewport = nullptr;
    ViewportFrame = nullptr;
    // The contexts must not write into a client that may be collected from now on.
    if (GEngine != nullptr)
    {
        for (FWorldContext* Context : GEngine->GetWorldContexts())
        {
            Context->ExternalReferences.Remove(&World);
        }
    }
    // Once unrooted, the client stays alive only through other references.
    RemoveFromRoot();
}

void UGameViewportClient::SetViewportFrame(FEngineViewport* InViewportFrame)
{
    ViewportFrame = InViewportFrame;
    SetViewport(InViewportFrame);
}

void UGameViewportClient::SetViewport(FEngineViewport* InViewport)
{
    FEngineViewport* const PreviousViewport = Viewport;
    Viewport = InViewport;
    // Only the change from no viewport to a viewport lays the players out; swapping one viewport
    // for another or clearing it does not.
    if (PreviousViewport == nullptr && Viewport != nullptr)
    {
        LayoutPlayers();
    }
}

void UGameViewportClient::SetDropDetail(float DeltaSeconds)
{
    // The world keeps no detail-reduction flags yet; there is nothing to decide.
}

bool UGameViewportClient::SetupInitialLocalPlayer(FString& OutError)
{
    // The layout is reset before the first player exists; adding that player lays it out again
    // through NotifyPlayerAdded when the context holds this viewport client.
    ActiveSplitscreenLayout = ESplitscreenLayout::Single;
    // The failure reports would reach handlers that do nothing: no subscription is kept.
    UGameInstance* const Instance = GEngine != nullptr ? GEngine->GetWorldContextFromGameViewportChecked(this).OwningGameInstance : GameInstance;
    if (Instance == nullptr)
    {
        return false;
    }
    // Succeeds only when a player was created.
    return Instance->MakeInitialPlayer(OutError) != nullptr;
}

ULocalPlayer* UGameViewportClient::CreatePlayer(int32 ControllerId, FString& OutError, bool bSpawnActor)
{
    return GameInstance != nullptr ? GameInstance->CreateLocalPlayer(ControllerId, OutError, bSpawnActor) : nullptr;
}

bool UGameViewportClient::RemovePlayer(ULocalPlayer* ExPlayer)
{
    // False means only that there is no game instance, because RemoveLocalPlayer always returns
    // true.
    return GameInstance != nullptr ? GameInstance->RemoveLocalPlayer(ExPlayer) : false;
}

void UGameViewportClient::UpdateActiveSplitscreenType()
{
    const int32 NumPlayers = GameInstance != nullptr ? GameInstance->GetNumLocalPlayers() : 0;
    const UGameMapsSettings* Settings = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
    uint8 Layout = ESplitscreenLayout::Single;
    // Worked cases: one player, or split screen turned off, stays Single; two players with a
    // horizontal setting become TwoStacked; three players with a setting other than favor-top or
    // favor-bottom stay Single; five players take FourQuarters, and LayoutPlayers gives the fifth
    // a zero-sized rectangle.
    if (Settings->bUseSplitscreen && !bForceSingleLayout)
    {
        if (NumPlayers > 3)
        {
            Layout = ESplitscreenLayout::FourQuarters;
        }
        else if (NumPlayers == 2)
        {
            if (Settings->TwoPlayerSplitscreenLayout == ETwoPlayerSplitScreenType::Horizontal)
            {
                Layout = ESplitscreenLayout::TwoStacked;
            }
            else if (Settings->TwoPlayerSplitscreenLayout == ETwoPlayerSplitScreenType::Vertical)
            {
                Layout = ESplitscreenLayout::TwoSideBySide;
            }
        }
        else if (NumPlayers == 3)
        {
            if (Settings->ThreePlayerSplitscreenLayout == EThreePlayerSplitScreenType::FavorTop)
            {
                Layout = ESplitscreenLayout::ThreeWideTop;
            }
            else if (Settings->ThreePlayerSplitscreenLayout == EThreePlayerSplitScreenType::FavorBottom)
            {
                Layout = ESplitscreenLayout::ThreeWideBottom;
            }
        }
    }
    ActiveSplitscreenLayout = Layout;
}

void UGameViewportClient::LayoutPlayers()
{
    UpdateActiveSplitscreenType();
    if (GameInstance == nullptr)
    {
        return;
    }
    const TArray<ULocalPlayer*>& Players = GameInstance->GetLocalPlayers();
    for (int32 Index = 0; Index < Players.Num(); ++Index)
    {
        ULocalPlayer* Player = Players[Index];
        if (Player == nullptr)
        {
            continue;
        }
        // Both indices are bounds-checked: a player past the layout's rectangles, or a layout
        // value with no entry, gets a zero size and origin. Null entries are skipped but still use
        // up their index.
        if (ActiveSplitscreenLayout < SplitscreenLayouts.Num() && Index < SplitscreenLayouts[ActiveSplitscreenLayout].PlayerData.Num())
        {
            const FSplitscreenPlayerRect& Rect = SplitscreenLayouts[ActiveSplitscreenLayout].PlayerData[Index];
            Player->ScreenSize = FVector2D(Rect.SizeX, Rect.SizeY);
            Player->ScreenOrigin = FVector2D(Rect.OriginX, Rect.OriginY);
        }
        else
        {
            Player->ScreenSize = FVector2D(0.0f, 0.0f);
            Player->ScreenOrigin = FVector2D(0.0f, 0.0f);
        }
    }
}

// The arguments are unused: any change re-lays out every player from the current list, as
// NotifyPlayerRemoved does too.
void UGameViewportClient::NotifyPlayerAdded(int32 PlayerIndex, ULocalPlayer* AddedPlayer)
{
    LayoutPlayers();
}

void UGameViewportClient::NotifyPlayerRemoved(int32 PlayerIndex, ULocalPlayer* RemovedPlayer)
{
    LayoutPlayers();
}

void UGameViewportClient::Draw(FEngineViewport* InViewport)
{
    // A headless viewport has no scene, canvas or back buffer: no view is computed and
    // nothing is drawn.
}

void UGameViewportClient::CloseRequested(FEngineViewport* InViewport)
{
    // Clearing the frame also clears the viewport, without a relayout.
    SetViewportFrame(nullptr);
}

void UGameViewportClient::SetOverlayHost(const TWeakPtr<SWindow>& InWindow, const TSharedPtr<SOverlay>& InOverlay)
{
    Window = InWindow;
    ViewportOverlay = InOverlay;
}

FVector2D UGameViewportClient::GetViewportSize() const
{
    // Without a viewport the size is zero; otherwise the integer pixel size is converted to
    // floats.
    if (Viewport == nullptr)
    {
        return FVector2D(0.0f, 0.0f);
    }
    const FIntPoint Size = Viewport->GetSizeXY();
    return FVector2D(static_cast<float>(Size.X), static_cast<float>(Size.Y));
}

void UGameViewportClient::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UGameViewportClient* This = static_cast<UGameViewportClient*>(InThis);
    // World and GameInstance are reported with this client as referencer so they stay alive while
    // it references them.
    Collector.AddReferencedObject(This->World, InThis);
    Collector.AddReferencedObject(This->GameInstance, InThis);
}

VT_IMPLEMENT_CLASS(UGameViewportClient, UObject,
    VT_PROPERTY(World, CPF_Transient)
    VT_PROPERTY(GameInstance, CPF_Transient))

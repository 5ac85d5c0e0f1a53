// The local player's lifecycle, its controller in each world, the split-screen join and its
// online identity. There is no online subsystem in this build: without an identity service a
// player's preferred id is the one the game cached, and its nickname is empty.
#include "Engine/LocalPlayer.h"
#include "GameFramework/PlayerInput.h"
#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/OnlineReplStructs.h"
#include "GameFramework/OnlineSession.h"
#include "GameFramework/PlayerController.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/CoreDelegates.h"
#include "Net/NetControlMessage.h"

#include "UObject/GarbageCollection.h"
#include "UObject/ReflectionTraits.h"

ULocalPlayer::ULocalPlayer(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // On clients, SpawnPlayerController spawns its placeholder from this class, which defaults to
    // the base controller.
    PendingLevelPlayerControllerClass = APlayerController::StaticClass();
}

ULocalPlayer::~ULocalPlayer()
{
    // The cached id is dropped only here. FinishDestroy also releases the view states for
    // non-templates.
    MainViewState.Destroy();
    RightEyeViewState.Destroy();
    CachedNetId.Reset();
}

void ULocalPlayer::PostInitProperties()
{
    Super::PostInitProperties();
    // Templates get no view state. Every other player allocates the main one here.
    if (!IsTemplate())
    {
        // No stereo rendering device exists: the right eye needs no state.
        MainViewState.Allocate();
    }
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        // The handle is kept so BeginDestroy can unregister the raw callback. Zero means nothing
        // is registered.
        ControllerConnectionHandle = GOnControllerConnectionChange.AddRaw(this, &ULocalPlayer::OnControllerConnectionChanged);
    }
}

void ULocalPlayer::BeginDestroy()
{
    if (ControllerConnectionHandle != 0)
    {
        GOnControllerConnectionChange.RemoveByHandle(ControllerConnectionHandle);
        ControllerConnectionHandle = 0;
    }
    Super::BeginDestroy();
}

void ULocalPlayer::FinishDestroy()
{
    if (!IsTemplate())
    {
        MainViewState.Destroy();
        RightEyeViewState.Destroy();
    }
    Super::FinishDestroy();
}

void ULocalPlayer::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    ULocalPlayer* This = static_cast<ULocalPlayer*>(InThis);
    if (FSceneViewStateInterface* State = This->MainViewState.GetReference())
    {
        State->AddReferencedObjects(Collector);
    }
    if (FSceneViewStateInterface* State = This->RightEyeViewState.GetReference())
    {
        State->AddReferencedObjects(Collector);
    }
    // The player base reports its references through its reflected properties.
}

void ULocalPlayer::OnControllerConnectionChanged(bool bConnected, int32 UserId, int32 InControllerId)
{
    // Only a disconnect of this player's own controller matters, and only while a player
    // controller exists.
    if (bConnected || InControllerId != ControllerId || PlayerController == nullptr)
    {
        return;
    }
    if (PlayerController->PlayerInput != nullptr)
    {
        // Flushing keeps keys that were held at the moment of the disconnect from staying pressed.
        PlayerController->PlayerInput->FlushPressedKeys();
    }
}

UWorld* ULocalPlayer::GetWorld() const
{
    return ViewportClient != nullptr ? ViewportClient->GetWorld() : nullptr;
}

void ULocalPlayer::HandleNetworkDisconnect(UWorld* InWorld, UNetDriver* NetDriver)
{
    // The player's online session handles the disconnect when one exists; otherwise the engine
    // does.
    if (OnlineSession != nullptr)
    {
        OnlineSession->HandleDisconnect(InWorld, NetDriver);
    }
    else if (GEngine != nullptr)
    {
        GEngine->HandleDisconnect(InWorld, NetDriver);
    }
}

UClass* ULocalPlayer::GetOnlineSessionClass()
{
    return UOnlineSession::StaticClass();
}

void ULocalPlayer::OnAddedToViewport(UGameViewportClient* InViewportClient, int32 InControllerId)
{
    ViewportClient = InViewportClient;
    ControllerId = InControllerId;
}

void ULocalPlayer::CreateOnlineSession()
{
    // At most one session is created. A class not derived from UOnlineSession leaves the player
    // without one.
    if (OnlineSession != nullptr)
    {
        return;
    }
    UClass* SessionClass = GetOnlineSessionClass();
    if (SessionClass == nullptr || !SessionClass->IsChildOf(UOnlineSession::StaticClass()))
    {
        return;
    }
    OnlineSession = NewObject<UOnlineSession>(this, SessionClass);
    if (OnlineSession != nullptr)
    {
        // Delegates are registered only when the player already has a world through its viewport
        // client.
        if (UWorld* World = GetWorld())
        {
            OnlineSession->RegisterOnlineDelegates(World);
        }
    }
}

void ULocalPlayer::OnRemovedFromViewport()
{
    if (OnlineSession != nullptr)
    {
        // Delegates are cleared against the current world, which is null when there is no viewport
        // client or it has no world.
        OnlineSession->ClearOnlineDelegates(GetWorld());
        OnlineSession = nullptr;
    }
}

namespace
{
    // The player's index among the game players of InWorld's context, or -1.
    int32 GamePlayerIndex(const ULocalPlayer* Player, UWorld* InWorld)
    {
        if (GEngine == nullptr || InWorld == nullptr)
        {
            return -1;
        }
        // Returns -1 when no context owns InWorld, or when the player is not among that world's
        // game players, since TArray::Find then returns INDEX_NONE.
        for (const FWorldContext* Context : GEngine->GetWorldContexts())
        {
            if (Context != nullptr && Context->World() == InWorld)
            {
                const TArray<ULocalPlayer*>& Players = GEngine->GetGamePlayers(InWorld);
                return Players.Find(const_cast<ULocalPlayer*>(Player));
            }
        }
        return -1;
    }
}

bool ULocalPlayer::SpawnPlayerController(const FString& URL, FString& OutError, UWorld* InWorld)
{
    if (InWorld == nullptr)
    {
        return false;
    }
    if (InWorld->IsServer())
    {
        // On a server the player logs in directly. The URL gains a Name option when a nickname
        // exists, and the extra login options when they are not empty.
        FURL PlayerURL(nullptr, *URL, TRAVEL_Absolute);
        const FString Nickname = GetPlayerNickname();
        if (!Nickname.IsEmpty())
        {
            PlayerURL.SetOption(*FString::Printf(TEXT("Name=%s"), *Nickname));
        }
        const FString ExtraOptions = GetExtraLoginOptions();
        if (!ExtraOptions.IsEmpty())
        {
            PlayerURL.SetOption(*FString::Printf(TEXT("%s"), *ExtraOptions));
        }
        // The preferred id is wrapped for replication, and the player's index in the game player
        // list goes along with the login.
        const FUniqueNetIdRepl UniqueId(GetPreferredNetId());
        const int32 PlayerIndex = GamePlayerIndex(this, InWorld);
        // The world's login names its own failure in OutError.
        InWorld->SpawnPlayerControllerFor(this, ROLE_SimulatedProxy, PlayerURL, UniqueId, OutError,
                                          static_cast<uint8>(PlayerIndex));
    }
    else
    {
        // On a client only a placeholder controller is spawned, and only from a class derived from
        // APlayerController. Otherwise PlayerController ends up null and the call returns false.
        UClass* ControllerClass = PendingLevelPlayerControllerClass;
        if (ControllerClass == nullptr || !ControllerClass->IsChildOf(APlayerController::StaticClass()))
        {
            ControllerClass = nullptr;
        }
        APlayerController* Placeholder =
            ControllerClass != nullptr ? Cast<APlayerController>(InWorld->SpawnActor(ControllerClass, nullptr, nullptr)) : nullptr;
        PlayerController = Placeholder;
        if (Placeholder != nullptr)
        {
            const int32 PlayerIndex = GamePlayerIndex(this, InWorld);
            // Example: the second game player gets index 1, and a player not found in the list
            // gets 255.
            Placeholder->NetPlayerIndex = static_cast<uint8>(PlayerIndex >= 0 ? PlayerIndex : 255);
        }
    }
    // The result is whether a player controller is set after either branch.
    return PlayerController != nullptr;
}

void ULocalPlayer::SendSplitscreenJoin()
{
    UWorld* World = GetWorld();
    UNetDriver* Driver = World != nullptr ? World->NetDriver : nullptr;
    UNetConnection* Server = Driver != nullptr ? Driver->ServerConnection : nullptr;
    // A join goes out only over a ready server connection, and only while bSentSplitJoin is still
    // false.
    if (Server == nullptr || Server->State != USOCK_Ready || bSentSplitJoin)
    {
        return;
    }
    // A controller the server already handed to this connection or one of its children means
    // the player has joined.
    if (PlayerController != nullptr)
    {
        if (Server->PlayerController == PlayerController)
        {
            return;
        }
        for (UChildConnection* Child : Server->Children)
        {
            if (Child != nullptr && Child->PlayerController == PlayerController)
            {
                return;
            }
        }
    }

    FURL JoinURL;
    // The join URL starts from the DefaultPlayer section of the game config and then takes the
    // nickname as its Name option.
    JoinURL.LoadOptionsFromConfig(TEXT("DefaultPlayer"), GGameIniPath);
    const FString Nickname = GetPlayerNickname();
    if (!Nickname.IsEmpty())
    {
        JoinURL.SetOption(*FString::Printf(TEXT("Name=%s"), *Nickname));
    }
    // Sent only over a control channel that is open and not closing.
    FString URLText = JoinURL.BuildString();
    FUniqueNetIdRepl UniqueId(GetPreferredNetId());
    FNetControlMessage<EControlMessage::JoinSplit>::Send(Server, URLText, UniqueId);
    bSentSplitJoin = true;
}

TSharedPtr<const FUniqueNetId> ULocalPlayer::GetPreferredNetId() const
{
    // The cached id counts only when it is set and itself valid. Otherwise the result is an empty
    // pointer.
    if (CachedNetId.IsValid() && CachedNetId->IsValid())
    {
        return CachedNetId;
    }
    // The identity service would answer for ControllerId; there is none.
    return TSharedPtr<const FUniqueNetId>();
}

FString ULocalPlayer::GetPlayerNickname() const
{
    // Nicknames come from the identity service; there is none.
    return FString();
}

FString ULocalPlayer::GetExtraLoginOptions() const
{
    // The result is empty, so SpawnPlayerController adds no extra options.
    return FString();
}

void ULocalPlayer::ChangeControllerId(int32 NewControllerId)
{
    if (NewControllerId == ControllerId)
    {
        return;
    }
    // Example: moving from 0 to 1 makes SwapControllerId give 0 to any other player of the same
    // viewport holding 1. This player holds -1 while that runs.
    const int32 CurrentControllerId = ControllerId;
    ControllerId = -1;
    if (GEngine != nullptr)
    {
        GEngine->SwapControllerId(this, CurrentControllerId, NewControllerId);
    }
    ControllerId = NewControllerId;
}

void UEngine::SwapControllerId(ULocalPlayer* NewPlayer, int32 CurrentControllerId, int32 NewControllerId)
{
    // Only players sharing NewPlayer's viewport client are considered. A player without a viewport
    // client changes no one else.
    if (NewPlayer == nullptr || NewPlayer->ViewportClient == nullptr)
    {
        return;
    }
    for (const FWorldContext* Context : WorldList)
    {
        if (Context == nullptr || Context->GameViewport != NewPlayer->ViewportClient || Context->OwningGameInstance == nullptr)
        {
            continue;
        }
        for (ULocalPlayer* Other : Context->OwningGameInstance->GetLocalPlayers())
        {
            // Every other local player on the new id takes the old one.
            if (Other != nullptr && Other != NewPlayer && Other->GetControllerId() == NewControllerId)
            {
                Other->SetControllerId(CurrentControllerId);
            }
        }
    }
}

// ---- FLocalPlayerRef ----

FLocalPlayerRef::FLocalPlayerRef(const ULocalPlayer* InLocalPlayer)
    : LocalPlayer(const_cast<ULocalPlayer*>(InLocalPlayer))
{
}

FLocalPlayerRef::FLocalPlayerRef(const TWeakObjectPtr<ULocalPlayer>& InLocalPlayer)
    : LocalPlayer(InLocalPlayer)
{
}

// A null controller, or one whose Player is not a local player, yields an empty reference.
FLocalPlayerRef::FLocalPlayerRef(const APlayerController* PlayerController)
    : LocalPlayer(PlayerController != nullptr ? Cast<ULocalPlayer>(PlayerController->Player) : nullptr)
{
}

APlayerController* FLocalPlayerRef::GetPlayerController() const
{
    return IsValid() ? LocalPlayer.Get()->PlayerController : nullptr;
}

UWorld* FLocalPlayerRef::GetWorld() const
{
    const ULocalPlayer* Player = LocalPlayer.Get();
    return Player != nullptr ? Player->GetWorld() : nullptr;
}

bool FLocalPlayerRef::IsValid() const
{
    const ULocalPlayer* Player = LocalPlayer.Get();
    // A reference is valid only while the player is alive, has a world through its viewport client
    // and has a player controller. GetPlayerController returns null otherwise.
    return Player != nullptr && Player->GetWorld() != nullptr && Player->PlayerController != nullptr;
}

// AspectRatioAxisConstraint is read from config, while ViewportClient and OnlineSession are
// flagged transient.
VT_IMPLEMENT_CLASS(ULocalPlayer, UObject,
    VT_PROPERTY(ViewportClient, CPF_Transient)
    VT_PROPERTY(AspectRatioAxisConstraint, CPF_Config)
    VT_PROPERTY(PendingLevelPlayerControllerClass, 0)
    VT_PROPERTY(bSentSplitJoin, 0)
    VT_PROPERTY(OnlineSession, CPF_Transient))

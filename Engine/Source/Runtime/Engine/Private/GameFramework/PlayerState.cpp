// Ping averaging keeps four one-second buckets of at most 7 samples each, every sample clamped
// to 1100 ms: 7 x 1100 = 7700 fits the 13 bits the sum has on the wire of older peers.
#include "GameFramework/PlayerState.h"
#include "PlayerControllerIteration.h"

#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameState.h"
#include "GameFramework/PlayerController.h"
#include "Net/RepLayout.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/ObjectCommands.h"
#include "UObject/ObjectInitializer.h"
#include "Engine/Level.h"
#include "EngineGlobals.h"
#include "Net/NetLog.h"
#include "Components/SceneComponent.h"

namespace
{
    // The count mask holds at most 7, the same limit MaxSamplesPerBucket puts on samples, so the
    // masked count in UpdatePing never wraps to 0.
    constexpr uint16 PingSumMask = 0x1FFF;
    constexpr uint8 PingCountMask = 0x07;
    constexpr uint8 MaxSamplesPerBucket = 7;

    // Gives Score, PlayerName, bIsInactive and UniqueId their OnRep_ handlers at run time. A
    // property that is missing or already has a notify function is left alone, so calls after the
    // first change nothing.
    void BindPlayerStateNotifies(UClass* Class)
    {
        struct FNotify
        {
            const TCHAR* Property;
            const TCHAR* Function;
        };
        static const FNotify Notifies[] = {
            {TEXT("Score"), TEXT("OnRep_Score")},
            {TEXT("PlayerName"), TEXT("OnRep_PlayerName")},
            {TEXT("bIsInactive"), TEXT("OnRep_bIsInactive")},
            {TEXT("UniqueId"), TEXT("OnRep_UniqueId")},
        };
        for (const FNotify& Notify : Notifies)
        {
            UProperty* Property = FindField(Class, Notify.Property);
            if (Property != nullptr && Property->RepNotifyFunc.IsNone())
            {
                Property->RepNotifyFunc = FName(Notify.Function);
                Property->SetPropertyFlags(CPF_RepNotify);
            }
        }
    }

    AGameState* GameStateOf(const UWorld* World)
    {
        // Null when there is no world or its game state is not an AGameState.
        return World != nullptr ? Cast<AGameState>(World->GameState) : nullptr;
    }
}

APlayerState::APlayerState(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // Replicated once a second, without movement; bAlwaysRelevant keeps it on every connection, so
    // each client sees the whole player list.
    RemoteRole = ROLE_SimulatedProxy;
    NetUpdateFrequency = 1.0f;
    bReplicates = true;
    bAlwaysRelevant = true;
    bReplicateMovement = false;
    bNetLoadOnClient = false;
    SessionName = FName(TEXT("Game"));
}

void APlayerState::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    UClass* Class = APlayerState::StaticClass();
    // Bound before the list is built, so the four properties with handlers carry CPF_RepNotify
    // when they are registered.
    BindPlayerStateNotifies(Class);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Score")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("PlayerName")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("bIsSpectator")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("bOnlySpectator")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("bFromPreviousLevel")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("StartTime")));
    // Ping is not sent to the owning connection. The last four use RepCond_InitialOnly, so they go
    // only with the initial state and later changes to them are not replicated.
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Ping")), RepCond_SkipOwner);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("PlayerId")), RepCond_InitialOnly);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("bIsABot")), RepCond_InitialOnly);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("bIsInactive")), RepCond_InitialOnly);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("UniqueId")), RepCond_InitialOnly);
}

// ---------------------------------------------------------------- ping

void APlayerState::UpdatePing(float InPing)
{
    // Clamped to 1.1 s, so each sample is at most 1100 ms: 0.05 s becomes 50, and 2.0 s becomes
    // 1100.
    InPing = InPing < 1.1f ? InPing : 1.1f;
    const uint32 Milliseconds = uint32(InPing * 1000.0f);
    UWorld* World = GetWorld();
    const float Now = World != nullptr ? World->GetRealTime() : 0.0f;
    // A bucket closes once a second of real time has passed since it opened. The average over all
    // four buckets is taken first, then the oldest bucket is overwritten with this sample. A gap
    // of several seconds still advances only one bucket.
    if (Now - CurPingBucketTimestamp >= 1.0f)
    {
        RecalculateAvgPing();
        CurPingBucket = uint8((CurPingBucket + 1) % 4);
        CurPingBucketTimestamp = Now;
        PingBucket[CurPingBucket].PingSum = uint16(Milliseconds & PingSumMask);
        PingBucket[CurPingBucket].PingCount = 1;
    }
    else if (PingBucket[CurPingBucket].PingCount < MaxSamplesPerBucket)
    {
        // Within the same second up to 7 samples accumulate; later samples in that second are
        // dropped.
        FPingAvgData& Bucket = PingBucket[CurPingBucket];
        Bucket.PingSum = uint16((Bucket.PingSum + Milliseconds) & PingSumMask);
        Bucket.PingCount = uint8((Bucket.PingCount + 1) & PingCountMask);
    }
}

void APlayerState::RecalculateAvgPing()
{
    int32 Sum = 0;
    int32 Count = 0;
    for (const FPingAvgData& Bucket : PingBucket)
    {
        Sum += Bucket.PingSum;
        Count += Bucket.PingCount;
    }
    // The mean over every sample in the four buckets; it is 0 when there are none.
    ExactPing = Count > 0 ? float(Sum) / float(Count) : 0.0f;
    const int32 Quarter = int32(ExactPing * 0.25f);
    // Ping is the average divided by 4 and capped at 255, so 120 ms gives 30, and 1100 ms gives
    // 275, which is capped at 255 (1020 ms).
    Ping = uint8(Quarter < 255 ? Quarter : 255);
}

// ---------------------------------------------------------------- names and messages

void APlayerState::SetPlayerName(const FString& S)
{
    PlayerName = S;
    const ENetMode Mode = GetNetMode();
    // Standalone games and listen servers get no replication callback of their own, so the notify
    // is run by hand; other modes skip it here.
    if (Mode == NM_Standalone || Mode == NM_ListenServer)
    {
        OnRep_PlayerName();
    }
    OldName = PlayerName;
    // Pushes the new name out before the next once-a-second update.
    ForceNetUpdate();
}

void APlayerState::OnRep_PlayerName()
{
    VT_LOG(LogNetTraffic, Log, TEXT("Player name of %s is now %s"), *GetName(), *PlayerName);
    OldName = PlayerName;
    UWorld* World = GetWorld();
    // A name that arrives within the first 2 s of world time, or when there is no world, marks the
    // player as welcomed without a message, so players present at the start do not announce a
    // join.
    if (World == nullptr || World->GetTimeSeconds() < 2.0f)
    {
        bHasBeenWelcomed = true;
        return;
    }
    // The first name after that announces a join, as spectator or player depending on
    // bOnlySpectator; any later name announces a name change.
    int32 Message = MessageNameChange;
    if (!bHasBeenWelcomed)
    {
        bHasBeenWelcomed = true;
        Message = bOnlySpectator ? MessageSpectatorJoined : MessageJoined;
    }
    if (ShouldBroadCastWelcomeMessage(false))
    {
        BroadcastEngineMessage(Message);
    }
}

bool APlayerState::ShouldBroadCastWelcomeMessage(bool bExiting)
{
    (void)bExiting;
    // bExiting is ignored, so joins, name changes and leaves share one rule: there is no message
    // in a standalone game or for an inactive player.
    return !bIsInactive && GetNetMode() != NM_Standalone;
}

void APlayerState::BroadcastEngineMessage(int32 Number)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // A message can run script that changes the list.
    ForEachPlayerController(World, [&](APlayerController* Controller) {
        // Controllers already pending kill get no message.
        if (!Controller->IsPendingKill())
        {
            Controller->ClientReceiveLocalizedMessage(EngineMessageClass, Number, this, nullptr, nullptr);
        }
    });
}

// ---------------------------------------------------------------- life cycle

void APlayerState::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    UWorld* World = GetWorld();
    // Every machine registers the player state with the game state; the rest of the setup runs
    // only with authority.
    AGameState* GameState = GameStateOf(World);
    if (GameState != nullptr)
    {
        GameState->AddPlayerState(this);
    }
    if (Role != ROLE_Authority)
    {
        return;
    }
    if (AController* OwningController = Cast<AController>(GetOwner()))
    {
        // Decided only when the owner is a controller: a player controller means a human and any
        // other controller a bot. Otherwise bIsABot keeps its value.
        bIsABot = Cast<APlayerController>(OwningController) == nullptr;
    }
    // Each player state of the match gets the next id the game mode hands out.
    if (World != nullptr && World->AuthorityGameMode != nullptr)
    {
        PlayerId = World->AuthorityGameMode->CurrentID++;
    }
    if (GameState != nullptr)
    {
        // Records the game state's elapsed time at creation.
        StartTime = GameState->ElapsedTime;
    }
}

void APlayerState::Destroyed()
{
    // The player state leaves the game state's list before the leave message is sent. It is then
    // unregistered from the session, and only after that does the base destruction run.
    if (AGameState* GameState = GameStateOf(GetWorld()))
    {
        GameState->RemovePlayerState(this);
    }
    if (ShouldBroadCastWelcomeMessage(true))
    {
        BroadcastEngineMessage(MessageLeft);
    }
    UnregisterPlayerWithSession();
    Super::Destroyed();
}

void APlayerState::ClientInitialize(AController* C)
{
    SetOwner(C);
}

void APlayerState::OnRep_bIsInactive()
{
    if (AGameState* GameState = GameStateOf(GetWorld()))
    {
        // Removes the player and adds it again, so the game state handles it afresh after the
        // inactive flag changes; with no game state nothing happens.
        GameState->RemovePlayerState(this);
        GameState->AddPlayerState(this);
    }
}

void APlayerState::OnRep_UniqueId()
{
    // A replicated id counts as not coming from an invite.
    RegisterPlayerWithSession(false);
}

FString APlayerState::GetHumanReadableName() const
{
    return PlayerName;
}

void APlayerState::Reset()
{
    Super::Reset();
    // Only the score is reset; the forced update sends the 0 promptly.
    Score = 0.f;
    ForceNetUpdate();
}

// ---------------------------------------------------------------- online identity

void APlayerState::SetUniqueId(const TSharedPtr<const FUniqueNetId>& InUniqueId)
{
    UniqueId.UniqueNetId = InUniqueId;
}

// This build has no online session service: the gates below are kept so that registration
// starts working where a service appears, and until then nothing is registered.
void APlayerState::RegisterPlayerWithSession(bool bWasFromInvite)
{
    (void)bWasFromInvite;
    // Standalone games and players without a valid id never get past this point.
    if (GetNetMode() == NM_Standalone || !UniqueId.IsValid())
    {
        return;
    }
}

void APlayerState::UnregisterPlayerWithSession()
{
    const APlayerState* Default = APlayerState::StaticClass()->GetDefaultObject<APlayerState>();
    // Only clients with a valid id and a session name on the class default object get past this
    // gate.
    if (GetNetMode() != NM_Client || !UniqueId.IsValid() || Default->SessionName.IsNone())
    {
        return;
    }
}

// ---------------------------------------------------------------- seamless travel and duplication

void APlayerState::CopyProperties(APlayerState* PlayerState)
{
    if (PlayerState == nullptr)
    {
        return;
    }
    // Copies onto PlayerState, not from it. The ping buckets and ExactPing stay behind; only the
    // replicated Ping value moves.
    PlayerState->Score = Score;
    PlayerState->Ping = Ping;
    PlayerState->PlayerName = PlayerName;
    PlayerState->PlayerId = PlayerId;
    PlayerState->SetUniqueId(UniqueId.UniqueNetId);
    PlayerState->StartTime = StartTime;
    PlayerState->SavedNetworkAddress = SavedNetworkAddress;
}

void APlayerState::SeamlessTravelTo(APlayerState* NewPlayerState)
{
    if (NewPlayerState == nullptr)
    {
        return;
    }
    CopyProperties(NewPlayerState);
    // Travel also carries bOnlySpectator, which CopyProperties leaves out.
    NewPlayerState->bOnlySpectator = bOnlySpectator;
}

void APlayerState::OverrideWith(APlayerState* PlayerState)
{
    if (PlayerState == nullptr)
    {
        return;
    }
    // Runs the opposite way from CopyProperties, with its own set: spectator flags, name and id
    // come from PlayerState into this one.
    bIsSpectator = PlayerState->bIsSpectator;
    bOnlySpectator = PlayerState->bOnlySpectator;
    PlayerName = PlayerState->PlayerName;
    SetUniqueId(PlayerState->UniqueId.UniqueNetId);
}

APlayerState* APlayerState::Duplicate()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    FActorSpawnSettings Settings;
    Settings.Instigator = Instigator;
    // Skips the encroachment test, so the copy is not refused for overlapping something.
    Settings.bSkipEncroachmentTest = 1;
    // Spawns the same class as this one. When spawning fails the result is null and nothing is
    // copied.
    APlayerState* NewPlayerState = Cast<APlayerState>(World->SpawnActor(GetClass(), nullptr, nullptr, Settings));
    if (NewPlayerState != nullptr)
    {
        CopyProperties(NewPlayerState);
    }
    return NewPlayerState;
}

// The four properties flagged CPF_RepNotify are the ones BindPlayerStateNotifies binds. OldName
// and bHasBeenWelcomed have no net flag and stay local to each machine.
VT_IMPLEMENT_CLASS(APlayerState, UObject,
    VT_PROPERTY(Score, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(Ping, CPF_Net)
    VT_PROPERTY(PlayerName, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(OldName, 0)
    VT_PROPERTY(PlayerId, CPF_Net)
    VT_PROPERTY(bIsSpectator, CPF_Net)
    VT_PROPERTY(bOnlySpectator, CPF_Net)
    VT_PROPERTY(bIsABot, CPF_Net)
    VT_PROPERTY(bHasBeenWelcomed, 0)
    VT_PROPERTY(bIsInactive, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(bFromPreviousLevel, CPF_Net)
    VT_PROPERTY(StartTime, CPF_Net)
    VT_PROPERTY(EngineMessageClass, 0)
    VT_PROPERTY(UniqueId, CPF_Net | CPF_RepNotify)
    VT_FUNCTION(OnRep_Score, 0)
    VT_FUNCTION(OnRep_PlayerName, 0)
    VT_FUNCTION(OnRep_bIsInactive, 0)
    VT_FUNCTION(OnRep_UniqueId, 0))

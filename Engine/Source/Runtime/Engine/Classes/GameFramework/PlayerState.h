// APlayerState: the replicated record of one player that every machine sees: name, score,
// ping, id, spectator and bot flags, the online id and when the player joined. The server makes
// one per controller; the game state lists them; seamless travel copies one into the next
// level's.
#pragma once

#include "GameFramework/Info.h"
#include "GameFramework/OnlineReplStructs.h"

class AController;

class APlayerState : public AInfo
{
    VT_DECLARE_CLASS(APlayerState, AInfo, 0, 0, "/Script/Engine", "Engine")
public:
    explicit APlayerState(const FObjectInitializer& ObjectInitializer);

    // One second of ping samples: the sum in milliseconds keeps 13 bits and the count 3 bits.
    struct FPingAvgData
    {
        uint16 PingSum = 0;
        uint8 PingCount = 0;
    };

    // ---- data (in order) ----
    float Score = 0.f;
    // Average ping in milliseconds divided by 4, at most 255.
    uint8 Ping = 0;
    FString PlayerName;
    // The name before the last change.
    FString OldName;
    // Unique index assigned by the game mode.
    int32 PlayerId = 0;
    bool bIsSpectator = false;
    bool bOnlySpectator = false;
    bool bIsABot = false;
    // The join message has been handled.
    bool bHasBeenWelcomed = false;
    // Kept after its player left.
    bool bIsInactive = false;
    // Arrived by seamless travel.
    bool bFromPreviousLevel = false;
    // The game state's elapsed time when the player joined.
    int32 StartTime = 0;
    // Message class of the join, leave and rename messages.
    UClass* EngineMessageClass = nullptr;
    // Average ping in milliseconds.
    float ExactPing = 0.f;
    FString SavedNetworkAddress;
    FUniqueNetIdRepl UniqueId;
    FName SessionName;
    FPingAvgData PingBucket[4];
    // Index of the bucket being filled (0..3).
    uint8 CurPingBucket = 0;
    // Real time at which that bucket started.
    float CurPingBucketTimestamp = 0.f;

    // Numbers of the engine messages.
    static constexpr int32 MessageJoined = 1;
    static constexpr int32 MessageNameChange = 2;
    static constexpr int32 MessageLeft = 4;
    static constexpr int32 MessageSpectatorJoined = 16;

    // ---- virtual operations added, in slot order ----
    virtual void OnRep_Score() {}
    virtual void OnRep_PlayerName();
    virtual void OnRep_bIsInactive();
    virtual void OnRep_UniqueId();
    virtual void ClientInitialize(AController* C);
    // Adds one ping sample (seconds).
    virtual void UpdatePing(float InPing);
    virtual void RecalculateAvgPing();
    virtual bool ShouldBroadCastWelcomeMessage(bool bExiting = false);
    virtual void SetPlayerName(const FString& S);
    virtual void SetUniqueId(const TSharedPtr<const FUniqueNetId>& InUniqueId);
    virtual void RegisterPlayerWithSession(bool bWasFromInvite);
    virtual void UnregisterPlayerWithSession();
    virtual APlayerState* Duplicate();
    virtual void OverrideWith(APlayerState* PlayerState);
    virtual void CopyProperties(APlayerState* PlayerState);
    virtual void SeamlessTravelTo(APlayerState* NewPlayerState);
    virtual bool IsPrimaryLocalPlayer() const { return true; }

    // ---- actor operations ----
    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    void PostInitializeComponents() override;
    void Destroyed() override;
    FString GetHumanReadableName() const override;
    void Reset() override;

private:
    // Sends engine message Number about this player to every live player controller.
    void BroadcastEngineMessage(int32 Number);
};

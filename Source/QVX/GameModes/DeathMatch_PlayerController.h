// ADeathMatch_PlayerController: the player controller between the host's match rules and the
// content's controller class. The host sends one player seven reliable client procedures;
// each body raises the matching script event on that player's machine (the respawn also
// places the pawn). The content implements the events; a native content class does so by
// overriding the event's _Implementation, which does nothing here.
#pragma once

#include "GameFramework/PlayerController.h"
#include "UObject/CoreStructs.h"

class ADeathMatch_PlayerController : public APlayerController
{
    VT_DECLARE_CLASS(ADeathMatch_PlayerController, APlayerController, CLASS_Config, 0, "/Script/QVX", "Game")
public:
    explicit ADeathMatch_PlayerController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // ---- reliable client procedures: the sending entries ----
    void RPC_GameStart();
    void RPC_GameTerminate();
    void RPC_GameChangeLevel();
    void RPC_Die();
    void RPC_Respawn(FVector _vector, FRotator _rotator);
    void RPC_OutOfBound();
    void RPC_InBound();

    // ---- their bodies, run on the owning player's machine ----
    virtual void RPC_GameStart_Implementation();
    virtual void RPC_GameTerminate_Implementation();
    virtual void RPC_GameChangeLevel_Implementation();
    virtual void RPC_Die_Implementation();
    // Moves the pawn, when there is one, to _vector with rotation _rotator without a sweep,
    // then raises EventRespawn.
    virtual void RPC_Respawn_Implementation(FVector _vector, FRotator _rotator);
    virtual void RPC_OutOfBound_Implementation();
    virtual void RPC_InBound_Implementation();

    // ---- script events: the native callers raise them by name ----
    void EventGameStart();
    void EventGameTerminate();
    void EventGameChangeLevel();
    void EventClientDie();
    void EventRespawn();
    void EventOutOfBound();
    void EventInBound();
    // Raised on the host by the death rule, before RPC_Die is sent.
    void EventServerDie();
    void EventKillMessage(int32 PlayerKillerId, const FString& PlayerKillerName, int32 PlayerKilledId,
                          const FString& PlayerKilledName, int32 WeaponType, bool isSuicide);
    void EventConnectionMessage(int32 PlayerId, const FString& PlayerName);

    // ---- the events' bodies: empty until content implements them ----
    virtual void EventGameStart_Implementation() {}
    virtual void EventGameTerminate_Implementation() {}
    virtual void EventGameChangeLevel_Implementation() {}
    virtual void EventClientDie_Implementation() {}
    virtual void EventRespawn_Implementation() {}
    virtual void EventOutOfBound_Implementation() {}
    virtual void EventInBound_Implementation() {}
    virtual void EventServerDie_Implementation() {}
    virtual void EventKillMessage_Implementation(int32 PlayerKillerId, const FString& PlayerKillerName,
                                                 int32 PlayerKilledId, const FString& PlayerKilledName,
                                                 int32 WeaponType, bool isSuicide)
    {
        (void)PlayerKillerId, (void)PlayerKillerName, (void)PlayerKilledId, (void)PlayerKilledName;
        (void)WeaponType, (void)isSuicide;
    }
    virtual void EventConnectionMessage_Implementation(int32 PlayerId, const FString& PlayerName)
    {
        (void)PlayerId, (void)PlayerName;
    }
};

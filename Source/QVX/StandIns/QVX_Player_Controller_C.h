// Stands in for the content's player controller class, the one the death-match game mode
// gives its players. Each event writes one line to LogStandIn; the host-side death event
// restores the player's health and oxygen so that the respawn finds the ship alive.
#pragma once

#include "GameModes/DeathMatch_PlayerController.h"
#include "StandIns/ContentStandIn.h"

class AQVX_Player_Controller_C : public ADeathMatch_PlayerController
{
    QVX_DECLARE_STAND_IN(AQVX_Player_Controller_C, ADeathMatch_PlayerController,
                         "/Game/Props/Blueprints/QVX_Player_Controller", "Game")
public:
    using ADeathMatch_PlayerController::ADeathMatch_PlayerController;

    // Full health and oxygen to use when the death event restores the player.
    static constexpr float RestoredHealth = 100.f;
    static constexpr float RestoredOxygen = 100.f;

    void EventGameStart_Implementation() override;
    void EventGameTerminate_Implementation() override;
    void EventGameChangeLevel_Implementation() override;
    void EventClientDie_Implementation() override;
    void EventRespawn_Implementation() override;
    void EventOutOfBound_Implementation() override;
    void EventInBound_Implementation() override;
    // On the host: health and oxygen of the player state back to full.
    void EventServerDie_Implementation() override;
    void EventKillMessage_Implementation(int32 PlayerKillerId, const FString& PlayerKillerName, int32 PlayerKilledId,
                                         const FString& PlayerKilledName, int32 WeaponType, bool isSuicide) override;
    void EventConnectionMessage_Implementation(int32 PlayerId, const FString& PlayerName) override;

private:
    void LogEvent(const TCHAR* Event);
};

#include "StandIns/QVX_Player_Controller_C.h"

#include "DefaultPlayerState.h"

#include "UObject/ReflectionTraits.h"

void AQVX_Player_Controller_C::LogEvent(const TCHAR* Event)
{
    // Each line reads as the controller's name, a colon and the event name.
    VT_LOG(LogStandIn, Log, TEXT("%s: %s"), *GetName(), Event);
}

void AQVX_Player_Controller_C::EventGameStart_Implementation() { LogEvent(TEXT("EventGameStart")); }
void AQVX_Player_Controller_C::EventGameTerminate_Implementation() { LogEvent(TEXT("EventGameTerminate")); }
void AQVX_Player_Controller_C::EventGameChangeLevel_Implementation() { LogEvent(TEXT("EventGameChangeLevel")); }
void AQVX_Player_Controller_C::EventClientDie_Implementation() { LogEvent(TEXT("EventClientDie")); }
void AQVX_Player_Controller_C::EventRespawn_Implementation() { LogEvent(TEXT("EventRespawn")); }
void AQVX_Player_Controller_C::EventOutOfBound_Implementation() { LogEvent(TEXT("EventOutOfBound")); }
void AQVX_Player_Controller_C::EventInBound_Implementation() { LogEvent(TEXT("EventInBound")); }

void AQVX_Player_Controller_C::EventServerDie_Implementation()
{
    // Only the authority changes the state; on a client, or when the player state is missing or of
    // another class, State stays null and the line says nothing was restored.
    ADefaultPlayerState* State = Role == ROLE_Authority ? Cast<ADefaultPlayerState>(PlayerState) : nullptr;
    if (State != nullptr)
    {
        // Set outright rather than added to, so the result is full whatever health and oxygen were
        // left at death.
        State->m_Health = RestoredHealth;
        State->m_Oxygen = RestoredOxygen;
    }
    VT_LOG(LogStandIn, Log, TEXT("%s: EventServerDie (%s)"), *GetName(),
           State != nullptr ? TEXT("health and oxygen restored") : TEXT("nothing to restore"));
}

void AQVX_Player_Controller_C::EventKillMessage_Implementation(int32 PlayerKillerId, const FString& PlayerKillerName,
                                                               int32 PlayerKilledId, const FString& PlayerKilledName,
                                                               int32 WeaponType, bool isSuicide)
{
    // Names are quoted, so an empty name shows as "", and " suicide" is appended only when
    // isSuicide is set.
    VT_LOG(LogStandIn, Log, TEXT("%s: EventKillMessage killer %d \"%s\" killed %d \"%s\" weapon %d%s"), *GetName(),
           PlayerKillerId, *PlayerKillerName, PlayerKilledId, *PlayerKilledName, WeaponType,
           isSuicide ? TEXT(" suicide") : TEXT(""));
}

void AQVX_Player_Controller_C::EventConnectionMessage_Implementation(int32 PlayerId, const FString& PlayerName)
{
    VT_LOG(LogStandIn, Log, TEXT("%s: EventConnectionMessage player %d \"%s\""), *GetName(), PlayerId, *PlayerName);
}

VT_IMPLEMENT_CLASS(AQVX_Player_Controller_C, UObject)

// Every procedure and event is a reflected function of the class; the native callers hand
// their parameter blocks to the module's event caller, which processes the function as an
// event. A client procedure then goes through the actor's call routing: sent to the owning
// client, or run here when this machine owns the controller.
#include "DeathMatch_PlayerController.h"

#include "PlayerControllerNetwork.h"

#include "QVXNames.h"
#include "ReflectedEvents.h"

#include "GameFramework/Pawn.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // Flags for the seven RPC_ procedures: reliable, sent to the owning client, raised as events.
    constexpr uint32 ClientProcedure = FUNC_Net | FUNC_NetReliable | FUNC_NetClient | FUNC_Event | FUNC_Public;
    // Flags for the script events; they carry no net flag, so raising one stays on the calling
    // machine's object.
    constexpr uint32 ScriptEvent = FUNC_Event | FUNC_Public | FUNC_BlueprintEvent;

    // Parameter blocks, laid out as the reflected parameters are.
    struct FRespawnParms
    {
        FVector _vector;
        FRotator _rotator;
    };
    // Unlike the game state's kill block, this one ends with isSuicide; the order must match the
    // names in EventKillMessage's registration.
    struct FKillMessageParms
    {
        int32 PlayerKillerId;
        FString PlayerKillerName;
        int32 PlayerKilledId;
        FString PlayerKilledName;
        int32 WeaponType;
        bool isSuicide;
    };
    struct FConnectionMessageParms
    {
        int32 PlayerId;
        FString PlayerName;
    };
}

// ---------------------------------------------------------------- client procedures

void ADeathMatch_PlayerController::RPC_GameStart() { RaiseReflectedEvent(this, QVXNames::RPC_GameStart); }
// A parameterless procedure hands RaiseReflectedEvent only the function name, with no block.
void ADeathMatch_PlayerController::RPC_GameTerminate() { RaiseReflectedEvent(this, QVXNames::RPC_GameTerminate); }
void ADeathMatch_PlayerController::RPC_GameChangeLevel() { RaiseReflectedEvent(this, QVXNames::RPC_GameChangeLevel); }
void ADeathMatch_PlayerController::RPC_Die() { RaiseReflectedEvent(this, QVXNames::RPC_Die); }
void ADeathMatch_PlayerController::RPC_OutOfBound() { RaiseReflectedEvent(this, QVXNames::RPC_OutOfBound); }
void ADeathMatch_PlayerController::RPC_InBound() { RaiseReflectedEvent(this, QVXNames::RPC_InBound); }

void ADeathMatch_PlayerController::RPC_Respawn(FVector _vector, FRotator _rotator)
{
    // The ship's next sample jumps to the respawn point; the host must relay it.
    if (APlayerControllerNetwork* Ship = Cast<APlayerControllerNetwork>(Pawn))
    {
        // This is done before the procedure is raised because, when this machine owns the
        // controller, the body and its move may run within that call.
        Ship->AllowNextTeleport();
    }
    // Copies the location and rotation into a block ordered like the registered names _vector,
    // _rotator.
    FRespawnParms Parms{_vector, _rotator};
    RaiseReflectedEvent(this, QVXNames::RPC_Respawn, &Parms);
}

// Each body forwards to the script event of the same meaning; RPC_Die raises EventClientDie, not
// EventServerDie.
void ADeathMatch_PlayerController::RPC_GameStart_Implementation() { EventGameStart(); }
void ADeathMatch_PlayerController::RPC_GameTerminate_Implementation() { EventGameTerminate(); }
void ADeathMatch_PlayerController::RPC_GameChangeLevel_Implementation() { EventGameChangeLevel(); }
void ADeathMatch_PlayerController::RPC_Die_Implementation() { EventClientDie(); }
void ADeathMatch_PlayerController::RPC_OutOfBound_Implementation() { EventOutOfBound(); }
void ADeathMatch_PlayerController::RPC_InBound_Implementation() { EventInBound(); }

void ADeathMatch_PlayerController::RPC_Respawn_Implementation(FVector _vector, FRotator _rotator)
{
    // The pawn moves on its player's machine; its own movement replication tells the host.
    if (Pawn != nullptr)
    {
        // The move happens before EventRespawn, so content handling the event sees the pawn
        // already placed; with no pawn, only the event is raised.
        Pawn->SetActorLocationAndRotation(_vector, _rotator, false, nullptr);
    }
    EventRespawn();
}

// ---------------------------------------------------------------- script events

void ADeathMatch_PlayerController::EventGameStart() { RaiseReflectedEvent(this, QVXNames::EventGameStart); }
void ADeathMatch_PlayerController::EventGameTerminate() { RaiseReflectedEvent(this, QVXNames::EventGameTerminate); }
void ADeathMatch_PlayerController::EventGameChangeLevel() { RaiseReflectedEvent(this, QVXNames::EventGameChangeLevel); }
void ADeathMatch_PlayerController::EventClientDie() { RaiseReflectedEvent(this, QVXNames::EventClientDie); }
void ADeathMatch_PlayerController::EventRespawn() { RaiseReflectedEvent(this, QVXNames::EventRespawn); }
void ADeathMatch_PlayerController::EventOutOfBound() { RaiseReflectedEvent(this, QVXNames::EventOutOfBound); }
void ADeathMatch_PlayerController::EventInBound() { RaiseReflectedEvent(this, QVXNames::EventInBound); }
void ADeathMatch_PlayerController::EventServerDie() { RaiseReflectedEvent(this, QVXNames::EventServerDie); }

void ADeathMatch_PlayerController::EventKillMessage(int32 PlayerKillerId, const FString& PlayerKillerName,
                                                    int32 PlayerKilledId, const FString& PlayerKilledName,
                                                    int32 WeaponType, bool isSuicide)
{
    // The names are copied into a block laid out like the registered parameters, isSuicide last.
    FKillMessageParms Parms{PlayerKillerId, PlayerKillerName, PlayerKilledId, PlayerKilledName, WeaponType, isSuicide};
    RaiseReflectedEvent(this, QVXNames::EventKillMessage, &Parms);
}

void ADeathMatch_PlayerController::EventConnectionMessage(int32 PlayerId, const FString& PlayerName)
{
    FConnectionMessageParms Parms{PlayerId, PlayerName};
    RaiseReflectedEvent(this, QVXNames::EventConnectionMessage, &Parms);
}

// The procedures and the events are both registered through VT_NET_FUNCTION, and only the flags
// tell them apart.
VT_IMPLEMENT_CLASS(ADeathMatch_PlayerController, UObject,
    VT_NET_FUNCTION(RPC_GameStart, ClientProcedure)
    VT_NET_FUNCTION(RPC_GameTerminate, ClientProcedure)
    VT_NET_FUNCTION(RPC_GameChangeLevel, ClientProcedure)
    VT_NET_FUNCTION(RPC_Die, ClientProcedure)
    VT_NET_FUNCTION(RPC_Respawn, ClientProcedure, "_vector", "_rotator")
    VT_NET_FUNCTION(RPC_OutOfBound, ClientProcedure)
    VT_NET_FUNCTION(RPC_InBound, ClientProcedure)
    VT_NET_FUNCTION(EventGameStart, ScriptEvent)
    VT_NET_FUNCTION(EventGameTerminate, ScriptEvent)
    VT_NET_FUNCTION(EventGameChangeLevel, ScriptEvent)
    VT_NET_FUNCTION(EventClientDie, ScriptEvent)
    VT_NET_FUNCTION(EventRespawn, ScriptEvent)
    VT_NET_FUNCTION(EventOutOfBound, ScriptEvent)
    VT_NET_FUNCTION(EventInBound, ScriptEvent)
    VT_NET_FUNCTION(EventServerDie, ScriptEvent)
    VT_NET_FUNCTION(EventKillMessage, ScriptEvent, "PlayerKillerId", "PlayerKillerName", "PlayerKilledId",
                    "PlayerKilledName", "WeaponType", "isSuicide")
    VT_NET_FUNCTION(EventConnectionMessage, ScriptEvent, "PlayerId", "PlayerName"))

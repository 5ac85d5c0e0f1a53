// The game instance: creates the game's world context at start and owns the local players.
// Its start-up, travel and session handling come with the game framework.
#pragma once

#include "Containers/Array.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class ULocalPlayer;
enum class ETravelFailure : uint8;
enum class ENetworkFailure : uint8;

class UGameInstance : public UObject
{
    VT_DECLARE_CLASS(UGameInstance, UObject, CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UGameInstance(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    const TArray<ULocalPlayer*>& GetLocalPlayers() const { return LocalPlayers; }
    int32 GetNumLocalPlayers() const { return LocalPlayers.Num(); }
    // The player at Index, or null when there is none.
    ULocalPlayer* GetLocalPlayerByIndex(int32 Index) const;
    ULocalPlayer* GetFirstGamePlayer() const { return GetLocalPlayerByIndex(0); }
    // The first player with that controller id, or null.
    ULocalPlayer* FindLocalPlayerFromControllerId(int32 ControllerId) const;
    // Appends a player; returns its index.
    int32 AddLocalPlayer(ULocalPlayer* Player);

    // Drops the players whose viewport has gone; called by the engine every frame.
    virtual void CleanupGameViewport() {}

    // ---- failures reported by the engine's travel (script events; the base does nothing) ----
    virtual void HandleTravelError(ETravelFailure FailureType) {}
    virtual void HandleNetworkError(ENetworkFailure FailureType, bool bIsServer) {}

    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

private:
    TArray<ULocalPlayer*> LocalPlayers;
};

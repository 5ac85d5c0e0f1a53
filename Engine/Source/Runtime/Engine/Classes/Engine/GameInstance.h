// The game instance: the one object per running game that outlives map changes. The game
// engine makes it with the game's world context; it keeps the local players, starts the game
// by browsing to the start map and answers the console command "OPEN".
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/MemoryBase.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

#include "Engine/EngineBaseTypes.h"

enum class ETravelFailure : uint8;

class APlayerController;
class FOutputDevice;
class ULocalPlayer;
class UWorld;
struct FWorldContext;

class UGameInstance : public UObject, public FExec
{
    VT_DECLARE_CLASS(UGameInstance, UObject, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Game")
public:
    explicit UGameInstance(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // ---- virtual operations, in their fixed order ----

    // Travels to the URL of "OPEN" when it names a server or an existing map; otherwise
    // writes the error to Ar. Always handled.
    virtual bool HandleOpenCommand(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld);
    virtual void Init();
    virtual void ReceiveInit();
    // Raises ReceiveShutdown and forgets the world context.
    virtual void Shutdown();
    virtual void ReceiveShutdown();
    virtual void HandleNetworkError(ENetworkFailure FailureType, bool bIsServer);
    virtual void HandleTravelError(ETravelFailure FailureType);
    // Browses to the start map: the first command-line token unless it is a switch, else the
    // default map with its local options.
    virtual void StartGameInstance();
    virtual bool JoinSession(ULocalPlayer*, int32) { return false; }
    virtual bool JoinSessionByName(ULocalPlayer*, const FString&) { return false; }
    virtual void LoadComplete(float) {}
    virtual void PreloadContentForURL(const FString&) {}
    // The first local player, made without a controller.
    virtual ULocalPlayer* MakeInitialPlayer(FString& OutError);
    virtual void StartRecordingReplay(const FString&, const FString&) {}

    // ---- console ----

    // Accepts "OPEN"; anything else is not handled.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // ---- local players ----

    // A new local player for ControllerId (a negative id takes the lowest free one), or null
    // with OutError set; with bSpawnController the player's controller is made at once.
    ULocalPlayer* CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnController);
    // The index the player got (the count before it), or -1 for no player.
    int32 AddLocalPlayer(ULocalPlayer* NewPlayer, int32 ControllerId);
    bool RemoveLocalPlayer(ULocalPlayer* ExistingPlayer);
    // Drops the players whose viewport client has lost its viewport; called every frame.
    virtual void CleanupGameViewport();

    const TArray<ULocalPlayer*>& GetLocalPlayers() const { return LocalPlayers; }
    int32 GetNumLocalPlayers() const { return LocalPlayers.Num(); }
    // The player at Index, or null when there is none.
    ULocalPlayer* GetLocalPlayerByIndex(int32 Index) const;
    ULocalPlayer* GetFirstGamePlayer() const { return GetLocalPlayerByIndex(0); }
    ULocalPlayer* LeadLocalPlayer() const { return GetLocalPlayerByIndex(0); }
    // The first player with that controller id, or null.
    ULocalPlayer* FindLocalPlayerFromControllerId(int32 ControllerId) const;
    // The controller of the first local player that has one, or null.
    APlayerController* GetFirstLocalPlayerController() const;

    // ---- world context ----

    FWorldContext* GetWorldContext() const { return WorldContext; }
    void SetWorldContext(FWorldContext* InWorldContext) { WorldContext = InWorldContext; }
    // The world of the context, or null.
    UWorld* GetWorld() const override;
    // The engine this instance was made in (its outer), or null.
    class UEngine* GetEngine() const;

    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

private:
    FWorldContext* WorldContext = nullptr;
    TArray<ULocalPlayer*> LocalPlayers;
};

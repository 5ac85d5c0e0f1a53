// AWorldSettings: the settings actor in slot 0 of every level's actors. The persistent level's
// settings govern the world: the game mode and map prefixes, gravity and kill height, time
// dilation and pause, and the switches of world composition, origin rebasing, navigation and
// bounds checks. Some of it replicates. The game mode starts play through it: it begins play of
// every actor once and marks the match started.
#pragma once

#include "Engine/AssetUserData.h"
#include "Engine/NetViewer.h"
#include "GameFramework/Info.h"
#include "Math/Vector.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

// A game mode chosen by map-name prefix.
struct FGameModeForPrefix
{
    FString Prefix;
    FString GameMode;
};
VT_REFLECTED_STRUCT(FGameModeForPrefix)

class AWorldSettings : public AInfo, public IInterface_AssetUserData
{
    VT_DECLARE_CLASS(AWorldSettings, AInfo, CLASS_Config, 0, "/Script/Engine", "game")
public:
    // Replicates, always relevant, simulated proxy on the remote side.
    explicit AWorldSettings(const FObjectInitializer& ObjectInitializer);

    void Serialize(FArchive& Ar) override;
    void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
    // The actor's own step; then, on a machine that is not a dedicated server, the settings of
    // the persistent level make the world's particle event manager when one is configured.
    void PreInitializeComponents() override;
    void PostInitializeComponents() override;

    // WorldGravityZ as set, else the level override or the physics settings' default (which
    // becomes WorldGravityZ).
    virtual float GetGravityZ() const;
    // Unless play has started: BeginPlay of every actor of the world, then play has started.
    virtual void BeginPlayForAllActors();
    // Sets the world's match-running flag.
    virtual void MarkMatchStarted();

    // ---- IInterface_AssetUserData ----

    void AttachUserData(UAssetUserData* InUserData) override;
    UAssetUserData* FindUserDataOfClass(UClass* InUserDataClass) override;
    void DropUserDataOfClass(UClass* InUserDataClass) override;

    // TimeDilation x VorurevTimeDilation x DemoPlayTimeDilation.
    float GetEffectiveTimeDilation() const { return TimeDilation * VorurevTimeDilation * DemoPlayTimeDilation; }

    bool bEnableWorldBoundsChecks = true;
    bool bEnableNavigationSystem = true;
    bool bEnableWorldComposition = false;
    bool bEnableWorldOriginRebasing = false;
    // WorldGravityZ is set and used as is.
    bool bWorldGravitySet = false;
    // GlobalGravityZ overrides the project default.
    bool bGlobalGravitySet = false;
    float KillZ = -1048575.0f;
    UClass* KillZDamageType = nullptr;
    // Gravity in use.
    mutable float WorldGravityZ = 0.0f;
    float GlobalGravityZ = 0.0f;
    UClass* PhysicsCollisionHandlerClass = nullptr;
    UClass* DefaultGameMode = nullptr;
    TArray<FGameModeForPrefix> DefaultMapPrefixes;
    UClass* GameNetworkManagerClass = nullptr;
    int32 PackedLightAndShadowMapTextureSize = 1024;
    bool bMinimizeBSPSections = false;
    FVector DefaultColorScale = FVector(1.0f, 1.0f, 1.0f);
    bool bPrecomputeVisibility = false;
    bool bPlaceCellsOnlyAlongCameraTracks = false;
    int32 VisibilityCellSize = 200;
    uint8 VisibilityAggressiveness = 0;
    bool bForceNoPrecomputedLighting = false;
    uint8 LevelLightingQuality = 4;
    UObject* DefaultBaseSoundMix = nullptr;
    float WorldToMeters = 100.0f;
    float TimeDilation = 1.0f;
    float VorurevTimeDilation = 1.0f;
    float DemoPlayTimeDilation = 1.0f;
    // The player who paused the game.
    AActor* Pauser = nullptr;
    bool bHighPriorityLoading = false;
    bool bHighPriorityLoadingLocal = false;
    // At most one entry per class of user data.
    TArray<UAssetUserData*> AssetUserData;
    // The viewers of the connection the server's replication pass is serving: the connection's
    // own, then its children's; refilled for each connection.
    TArray<FNetViewer> ReplicationViewers;
};

/*
 * A per-world settings actor that replicates to every client and holds world-wide options. On load
 * it upgrades an old package's gravity override. GetGravityZ resolves gravity from the world
 * override, then the global override, then the physics default. BeginPlayForAllActors starts play
 * for every actor once per world. Pauser, time dilation, world gravity and loading priority
 * replicate, and user data is attached, found and dropped through AssetUserDataList.
 */
#include "GameFramework/WorldSettings.h"

#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "Net/RepLayout.h"
#include "PhysicsEngine/PhysicsSettings.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"

namespace
{
// Before this package version a level's gravity override was kept without its switch.
constexpr int32 VER_WORLD_SETTINGS_GLOBAL_GRAVITY_SET = 333;
}

AWorldSettings::AWorldSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bReplicates = true;
    bAlwaysRelevant = true;
    RemoteRole = ROLE_SimulatedProxy;
}

void AWorldSettings::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Runs after Super::Serialize, so GlobalGravityZ already holds the loaded value. A nonzero
    // value in an older package turns the switch on, so the override keeps its effect; saving and
    // newer packages keep the stored switch.
    if (Ar.IsLoading() && Ar.GetPackageFileVersion() < VER_WORLD_SETTINGS_GLOBAL_GRAVITY_SET && GlobalGravityZ != 0.0f)
    {
        bGlobalGravitySet = true;
    }
}

void AWorldSettings::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::GetLifetimeReplicatedProps(OutLifetimeProps);
    UClass* Class = StaticClass();
    // These five match the CPF_Net properties in the class table below.
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("Pauser")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("TimeDilation")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("VorurevTimeDilation")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("WorldGravityZ")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("bHighPriorityLoading")));
}

void AWorldSettings::PreInitializeComponents()
{
    Super::PreInitializeComponents();
    // The particle event manager is made only once its class exists; until then a world has
    // none and nothing is configured to make one.
}

void AWorldSettings::PostInitializeComponents()
{
    Super::PostInitializeComponents();
}

float AWorldSettings::GetGravityZ() const
{
    // Without a world override the value is refreshed on each call: the global override when it is
    // set, otherwise the physics default. The result is kept in WorldGravityZ, which replicates;
    // when bWorldGravitySet is true the stored value is returned unchanged.
    if (!bWorldGravitySet)
    {
        WorldGravityZ = bGlobalGravitySet ? GlobalGravityZ : UPhysicsSettings::Get()->DefaultGravityZ;
    }
    return WorldGravityZ;
}

void AWorldSettings::BeginPlayForAllActors()
{
    UWorld* World = GetWorld();
    // bPlayStarted makes this run once per world. It is set only after the loop, so it still reads
    // false while the BeginPlay calls run.
    if (World == nullptr || World->bPlayStarted)
    {
        return;
    }
    // Levels.Num() is read on each pass, so levels added meanwhile are also visited; null levels
    // and null actors are skipped.
    for (int32 LevelIndex = 0; LevelIndex < World->Levels.Num(); ++LevelIndex)
    {
        ULevel* Level = World->Levels[LevelIndex];
        if (Level == nullptr)
        {
            continue;
        }
        // By index: BeginPlay may spawn actors into the level.
        for (int32 ActorIndex = 0; ActorIndex < Level->Actors.Num(); ++ActorIndex)
        {
            if (AActor* Actor = Level->Actors[ActorIndex])
            {
                Actor->BeginPlay();
            }
        }
    }
    World->bPlayStarted = true;
}

void AWorldSettings::MarkMatchStarted()
{
    if (UWorld* World = GetWorld())
    {
        // Without a world this has no effect.
        World->bMatchRunning = true;
    }
}

void AWorldSettings::AttachUserData(UAssetUserData* InUserData)
{
    // The three user data calls work only on AssetUserData and defer every rule to
    // AssetUserDataList.
    AssetUserDataList::Attach(AssetUserData, InUserData);
}

UAssetUserData* AWorldSettings::FindUserDataOfClass(UClass* InUserDataClass)
{
    return AssetUserDataList::FindOfClass(AssetUserData, InUserDataClass);
}

void AWorldSettings::DropUserDataOfClass(UClass* InUserDataClass)
{
    AssetUserDataList::DropOfClass(AssetUserData, InUserDataClass);
}

// Registers FGameModeForPrefix's Prefix and GameMode fields for reflection.
VT_IMPLEMENT_STRUCT(FGameModeForPrefix, "/Script/Engine", 0,
    VT_PROPERTY(Prefix, 0)
    VT_PROPERTY(GameMode, 0))

VT_IMPLEMENT_CLASS(AWorldSettings, UObject,
    VT_PROPERTY(bEnableWorldBoundsChecks, 0)
    VT_PROPERTY(bEnableNavigationSystem, 0)
    VT_PROPERTY(bEnableWorldComposition, 0)
    VT_PROPERTY(bEnableWorldOriginRebasing, 0)
    VT_PROPERTY(bWorldGravitySet, 0)
    VT_PROPERTY(bGlobalGravitySet, 0)
    VT_PROPERTY(KillZ, 0)
    VT_PROPERTY(KillZDamageType, 0)
    VT_PROPERTY(WorldGravityZ, CPF_Net)
    VT_PROPERTY(GlobalGravityZ, 0)
    VT_PROPERTY(PhysicsCollisionHandlerClass, 0)
    VT_PROPERTY(DefaultGameMode, 0)
    VT_PROPERTY(DefaultMapPrefixes, 0)
    VT_PROPERTY(GameNetworkManagerClass, 0)
    VT_PROPERTY(PackedLightAndShadowMapTextureSize, 0)
    VT_PROPERTY(bMinimizeBSPSections, 0)
    VT_PROPERTY(DefaultColorScale, 0)
    VT_PROPERTY(bPrecomputeVisibility, 0)
    VT_PROPERTY(bPlaceCellsOnlyAlongCameraTracks, 0)
    VT_PROPERTY(VisibilityCellSize, 0)
    VT_PROPERTY(VisibilityAggressiveness, 0)
    VT_PROPERTY(bForceNoPrecomputedLighting, 0)
    VT_PROPERTY(LevelLightingQuality, 0)
    VT_PROPERTY(DefaultBaseSoundMix, 0)
    VT_PROPERTY(WorldToMeters, 0)
    VT_PROPERTY(TimeDilation, CPF_Net)
    VT_PROPERTY(VorurevTimeDilation, CPF_Net)
    VT_PROPERTY(DemoPlayTimeDilation, 0)
    VT_PROPERTY(Pauser, CPF_Net)
    VT_PROPERTY(bHighPriorityLoading, CPF_Net)
    VT_PROPERTY(bHighPriorityLoadingLocal, 0)
    VT_PROPERTY(AssetUserData, 0)
    VT_PROPERTY(ReplicationViewers, CPF_Transient))

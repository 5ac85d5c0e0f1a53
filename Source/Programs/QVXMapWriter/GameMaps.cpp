/*
 * Builds the contents of the game's three maps and writes each one as a package through
 * WriteMapPackage. Place creates an actor in a level, gives it a scene root if it has none, sets
 * its location and rotation, and adds it to the level's actor list. OnCircle spreads actors evenly
 * round the origin, and TowardsOrigin turns them to face the centre. WriteGameMaps sets each map's
 * options, and the PlaceActors callbacks fill the levels.
 */
#include "GameMaps.h"

#include "MapWriter.h"

#include "Components/SceneComponent.h"
#include "DistributionPod.h"
#include "Engine/Level.h"
#include "GameFramework/PlayerStart.h"
#include "GameModes/DeathMatch_GameMode.h"
#include "LevelGenerator.h"
#include "LightProj.h"
#include "StandIns/BP_Session_Launcher_C.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>

namespace
{
    constexpr float Pi = 3.14159265358979f;

    // The first-spawn starts lie on this circle, the respawn starts on the inner one; both
    // well inside the arena's radius of 51660.
    constexpr float StartRadius = 20000.f;
    // The eight respawn starts sit 2000 above the plane on this inner circle, at 45-degree steps.
    constexpr float RespawnRadius = 10000.f;
    constexpr int32 RespawnStartCount = 8;
    constexpr float RingGeneratorDistance = 30000.f;
    // One pod per collectible type, 0 to 4, sits 1500 below the plane on this circle, at 72-degree
    // steps.
    constexpr float PodRadius = 15000.f;
    constexpr int32 PodTypeCount = 5;
    constexpr float ProjectorRadius = 40000.f;
    constexpr int32 ProjectorCount = 4;

    template <typename TActor>
    TActor* Place(ULevel& Level, const FString& Name, const FVector& Location, const FRotator& Rotation = FRotator(0.f, 0.f, 0.f))
    {
        TActor* Actor = NewObject<TActor>(&Level, TActor::StaticClass(), FName(*Name));
        // An actor whose class gives it no root component gets one named DefaultSceneRoot, so
        // every placed actor has a location to set.
        USceneComponent* Root = Actor->GetRootComponent();
        if (Root == nullptr)
        {
            Root = NewObject<USceneComponent>(Actor, USceneComponent::StaticClass(), FName(TEXT("DefaultSceneRoot")));
            Actor->RootComponent = Root;
        }
        Root->RelativeLocation = Location;
        Root->RelativeRotation = Rotation;
        Level.Actors.Add(Actor);
        return Actor;
    }

    FVector OnCircle(float Radius, int32 Index, int32 Count, float Height = 0.f)
    {
        // For example, Index 4 of 16 gives a quarter turn, so the point is about (0, Radius,
        // Height).
        const float Angle = 2.f * Pi * float(Index) / float(Count);
        return FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), Height);
    }

    // Faces the world origin from Location.
    FRotator TowardsOrigin(const FVector& Location)
    {
        // Sets yaw only, in degrees. A point at (0, 20000) gets about -90, pointing down the Y
        // axis towards the origin.
        return FRotator(0.f, std::atan2(-Location.Y, -Location.X) * 180.f / Pi, 0.f);
    }
}

void QVXGameMaps::PlaceArenaActors(ULevel& Level)
{
    constexpr int32 FirstSpawnCount = 16;
    for (int32 Index = 0; Index < FirstSpawnCount; ++Index)
    {
        const FVector Location = OnCircle(StartRadius, Index, FirstSpawnCount);
        // Two-digit tags PS00 to PS15 sort as text in index order.
        APlayerStart* Start = Place<APlayerStart>(Level, FString::Printf(TEXT("PlayerStart_PS%02d"), Index), Location, TowardsOrigin(Location));
        Start->PlayerStartTag = FName(*FString::Printf(TEXT("PS%02d"), Index));
    }
    for (int32 Index = 0; Index < RespawnStartCount; ++Index)
    {
        const FVector Location = OnCircle(RespawnRadius, Index, RespawnStartCount, 2000.f);
        Place<APlayerStart>(Level, FString::Printf(TEXT("PlayerStart_Respawn%d"), Index), Location, TowardsOrigin(Location));
    }

    Place<ALevelGenerator>(Level, TEXT("LevelGenerator"), FVector(RingGeneratorDistance, 0.f, 0.f));

    for (int32 Type = 0; Type < PodTypeCount; ++Type)
    {
        ADistributionPod* Pod = Place<ADistributionPod>(Level, FString::Printf(TEXT("DistributionPod_%d"), Type),
                                                        OnCircle(PodRadius, Type, PodTypeCount, -1500.f));
        // The pod's index is also its collectible type, so each type gets exactly one pod.
        Pod->Type_Collectible = Type;
    }

    for (int32 Index = 0; Index < ProjectorCount; ++Index)
    {
        const FVector Location = OnCircle(ProjectorRadius, Index, ProjectorCount, 5000.f);
        ALightProj* Projector = Place<ALightProj>(Level, FString::Printf(TEXT("LightProj_%d"), Index), Location, TowardsOrigin(Location));
        Projector->Angle_Axes = 30.f;
        Projector->Duree_Avant_Changement_Secondes = 5.f;
    }

    // Both the arena and the entry map place the launcher at the origin under the name
    // Session_Launcher.
    Place<ABP_Session_Launcher_C>(Level, TEXT("Session_Launcher"), FVector(0.f, 0.f, 0.f));
}

void QVXGameMaps::PlaceEntryActors(ULevel& Level)
{
    Place<ABP_Session_Launcher_C>(Level, TEXT("Session_Launcher"), FVector(0.f, 0.f, 0.f));
}

bool QVXGameMaps::WriteGameMaps(const FString& Root)
{
    // Space has no floor: nothing falls out of these worlds.
    constexpr float NoKillHeight = -1.0e7f;
    FMapWriteOptions Entry;
    Entry.KillZ = NoKillHeight;
    Entry.PlaceActors = &PlaceEntryActors;
    FMapWriteOptions Transition;
    Transition.KillZ = NoKillHeight;
    FMapWriteOptions Arena;
    Arena.KillZ = NoKillHeight;
    Arena.GameMode = ADeathMatch_GameMode::StaticClass();
    Arena.PlaceActors = &PlaceArenaActors;
    // The && chain writes the maps in order and stops at the first failure, leaving any later maps
    // unwritten. Transition has neither PlaceActors nor a game mode.
    return WriteMapPackage(Root + TEXT("Maps/Entry"), Entry) && WriteMapPackage(Root + TEXT("Maps/Transition"), Transition)
        && WriteMapPackage(Root + TEXT("Maps/Arena"), Arena);
}

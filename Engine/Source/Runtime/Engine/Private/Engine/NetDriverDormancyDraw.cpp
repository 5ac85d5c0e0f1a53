/*
 * Draws a debug box around each actor near the local player's viewpoint, colored by how one
 * connection sees it: red when the actor is in the connection's dormant set, green when it only
 * has an open channel. The connection is the server connection when there is one, else the first
 * client connection. Actors pending kill, actors farther than the cull distance and actors that
 * are neither dormant nor channeled are skipped. Each box spans the bounds of the actor's
 * registered scene components.
 */
#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "DebugDrawing.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "EngineConsoleVariables.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Class.h"

namespace
{
    // The dormant set is checked first, so an actor that is dormant and also has a channel is
    // drawn red.
    const FColor DormantColor(255, 50, 50);
    const FColor AwakeColor(0, 200, 0);

    // The first controller of the world that a local player owns.
    APlayerController* FindLocalPlayerController(const UWorld* World)
    {
        for (const TWeakObjectPtr<APlayerController>& Entry : World->PlayerControllerRefs)
        {
            APlayerController* Controller = Entry.Get();
            // The cast yields null for a player that is not a local player, so controllers of
            // remote players are passed over.
            if (Controller != nullptr && Cast<ULocalPlayer>(Controller->Player) != nullptr)
            {
                return Controller;
            }
        }
        return nullptr;
    }

    // The box around the actor's registered scene components; invalid when it has none.
    FBox ActorComponentsBox(const AActor* Actor)
    {
        FBox Box;
        for (UActorComponent* Component : Actor->OwnedComponents)
        {
            const USceneComponent* Scene = Cast<USceneComponent>(Component);
            if (Scene != nullptr && Scene->IsRegistered())
            {
                // Two opposite corners per component grow the box, e.g. origin (0,0,100) with
                // extent (50,50,100) adds (-50,-50,0) and (50,50,200).
                Box += Scene->Bounds.Origin - Scene->Bounds.BoxExtent;
                Box += Scene->Bounds.Origin + Scene->Bounds.BoxExtent;
            }
        }
        return Box;
    }
}

void UNetDriver::DrawDormancyDebugBoxes()
{
    UNetConnection* Connection = ServerConnection;
    if (Connection == nullptr && ClientConnections.Num() > 0)
    {
        Connection = ClientConnections[0];
    }
    if (Connection == nullptr || World == nullptr)
    {
        return;
    }
    const APlayerController* LocalController = FindLocalPlayerController(World);
    if (LocalController == nullptr)
    {
        return;
    }
    FVector ViewLocation;
    FRotator ViewRotation;
    LocalController->GetPlayerViewPoint(ViewLocation, ViewRotation);
    const float CullDistance = EngineConsoleVariables::CVarNetDormancyDrawCullDistance.GetValueOnGameThread();

    for (ULevel* Level : World->Levels)
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (AActor* Actor : Level->Actors)
        {
            if (Actor == nullptr || Actor->IsPendingKill())
            {
                continue;
            }
            const USceneComponent* Root = Actor->GetRootComponent();
            // An actor without a root component is measured from the world origin.
            const FVector Location = Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
            // Squared distances avoid a square root: with a cull distance of 5000, actors beyond
            // 25,000,000 squared units are skipped.
            if ((Location - ViewLocation).SizeSquared() > CullDistance * CullDistance)
            {
                continue;
            }
            const FColor* Color = nullptr;
            if (Connection->DormantSet.Contains(Actor))
            {
                Color = &DormantColor;
            }
            else if (Connection->ActorChannelMap.Contains(TWeakObjectPtr<AActor>(Actor)))
            {
                Color = &AwakeColor;
            }
            else
            {
                continue;
            }
            const FBox Box = ActorComponentsBox(Actor);
            if (Box.IsValid)
            {
                // A lifetime of -1 draws the box for one frame only, so this must run every frame
                // to keep the boxes visible.
                DrawDebugBox(World, Box.GetCenter(), Box.GetExtent(), *Color, false, -1.f, 0);
            }
        }
    }
}

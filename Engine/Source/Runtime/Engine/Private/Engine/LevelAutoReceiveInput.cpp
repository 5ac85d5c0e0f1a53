// Delivery of the actors a level queued for a player controller that did not exist yet.
#include "Engine/Level.h"

#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Class.h"

void ULevel::DeliverQueuedInputActors(APlayerController* PC)
{
    UWorld* const World = OwningWorld;
    if (PC == nullptr || World == nullptr)
    {
        return;
    }
    // The player index is the controller's position in the world's PlayerControllerRefs; a
    // controller that is not listed receives nothing.
    int32 PlayerIndex = INDEX_NONE;
    for (int32 Index = 0; Index < World->PlayerControllerRefs.Num(); ++Index)
    {
        if (World->PlayerControllerRefs[Index].Get() == PC)
        {
            PlayerIndex = Index;
            break;
        }
    }
    if (PlayerIndex == INDEX_NONE)
    {
        return;
    }

    // Collected from the back of the queue, handled front first.
    TArray<AActor*> Collected;
    // Matching entries are removed back to front, so a removal does not shift entries still to be
    // visited. Entries whose actor is gone are removed without effect, and other players' entries
    // stay queued.
    for (int32 Index = PendingAutoReceiveInputActors.Num() - 1; Index >= 0; --Index)
    {
        if (PendingAutoReceiveInputActors[Index].PlayerIndex != PlayerIndex)
        {
            continue;
        }
        AActor* const Actor = PendingAutoReceiveInputActors[Index].Actor.Get();
        PendingAutoReceiveInputActors.RemoveAt(Index);
        if (Actor != nullptr)
        {
            Collected.Add(Actor);
        }
    }
    // Walking Collected in reverse restores queue order; pawns are possessed and any other actor
    // gets input enabled.
    for (int32 Index = Collected.Num() - 1; Index >= 0; --Index)
    {
        AActor* const Actor = Collected[Index];
        if (APawn* const QueuedPawn = Cast<APawn>(Actor))
        {
            PC->Possess(QueuedPawn);
        }
        else
        {
            Actor->EnableInput(PC);
        }
    }
}

// The game mode's pausers, cheat permission and kept player states: what player controllers
// call when they pause, create their cheat manager or give up their player state.
#include "GameFramework/GameMode.h"

#include "Engine/World.h"
#include "GameFramework/GameState.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/PropertyBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/ObjectCommands.h"
#include "UObject/ObjectInitializer.h"
#include "Engine/Level.h"
#include "EngineGlobals.h"
#include "Net/NetLog.h"
#include "Components/SceneComponent.h"

namespace
{
    // Kept player states beyond this many are dropped, oldest first.
    constexpr int32 MaxInactivePlayers = 16;
}

// Pausing is allowed when the mode is marked pauseable, and in a standalone game even when it is
// not; the controller is not consulted.
bool AGameMode::AllowPausing(APlayerController* Controller)
{
    (void)Controller;
    return bPauseable || GetNetMode() == NM_Standalone;
}

// Cheats are granted only in a standalone game, and every controller gets the same answer.
bool AGameMode::AllowCheats(APlayerController* Controller)
{
    (void)Controller;
    return GetNetMode() == NM_Standalone;
}

// Each allowed call adds a new entry, even for a controller that already paused, so one controller
// can hold several entries.
bool AGameMode::SetPause(APlayerController* Controller, FCanUnpause CanUnpauseDelegate)
{
    if (!AllowPausing(Controller))
    {
        return false;
    }
    // The owner is held weakly. Once the controller is destroyed, its entry's owner reads null and
    // RemovePausersOwnedBy no longer matches it, but ClearPause can still drop it.
    Pausers.Add(FPauser{CanUnpauseDelegate, TWeakObjectPtr<UObject>(Controller)});
    UWorld* World = GetWorld();
    AWorldSettings* Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
    // An existing pauser is kept, so a second pause does not change whose player state is shown as
    // pausing.
    if (Settings != nullptr && Settings->Pauser == nullptr && Controller != nullptr)
    {
        Settings->Pauser = Controller->PlayerState;
    }
    return true;
}

// Returns true once no entry remains. Example: if the first entry is unbound and the second's
// delegate returns false, the first is removed, the second is kept, the call returns false and
// Pauser stays set.
bool AGameMode::ClearPause()
{
    // Once pausing is refused, every entry is dropped at once and the loop finds nothing to ask.
    if (!AllowPausing(nullptr) && Pausers.Num() > 0)
    {
        Pausers.Reset();
    }
    for (int32 Index = 0; Index < Pausers.Num();)
    {
        // Asked through a copy: the answer may change the list.
        const FCanUnpause CanUnpause = Pausers[Index].CanUnpause;
        // An entry with no bound delegate counts as agreeing to unpause.
        if (!CanUnpause.IsBound() || CanUnpause.Execute())
        {
            // Index is not advanced here, because the next entry has moved into this slot.
            Pausers.RemoveAt(Index);
        }
        else
        {
            ++Index;
        }
    }
    if (Pausers.Num() == 0)
    {
        UWorld* World = GetWorld();
        if (AWorldSettings* Settings = World != nullptr ? World->GetWorldSettings() : nullptr)
        {
            Settings->Pauser = nullptr;
        }
    }
    return Pausers.Num() == 0;
}

void AGameMode::RemovePausersOwnedBy(UObject* Object)
{
    if (Object == nullptr)
    {
        return;
    }
    bool bRemoved = false;
    // Walks backwards so that a removal never shifts an entry that has not been visited yet.
    for (int32 Index = Pausers.Num() - 1; Index >= 0; --Index)
    {
        if (Pausers[Index].Owner.Get() == Object)
        {
            Pausers.RemoveAt(Index);
            bRemoved = true;
        }
    }
    if (bRemoved)
    {
        // ClearPause asks the remaining delegates too, so removing one owner can end the whole
        // pause.
        ClearPause();
    }

    APlayerController* Leaving = Cast<APlayerController>(Object);
    UWorld* World = GetWorld();
    AWorldSettings* Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
    if (Leaving == nullptr || Settings == nullptr || Leaving->PlayerState == nullptr ||
        Settings->Pauser != Leaving->PlayerState)
    {
        return;
    }
    APlayerState* NewPauser = nullptr;
    // The first controller in list order with a live player state other than the leaver's takes
    // over. If there is none, the pauser becomes null even while entries remain.
    for (const TWeakObjectPtr<APlayerController>& Ref : World->PlayerControllerRefs)
    {
        APlayerController* Candidate = Ref.Get();
        if (Candidate != nullptr && Candidate->PlayerState != nullptr && Candidate->PlayerState != Leaving->PlayerState &&
            !Candidate->bPendingKillPending && !Candidate->PlayerState->bPendingKillPending)
        {
            NewPauser = Candidate->PlayerState;
            break;
        }
    }
    Settings->Pauser = NewPauser;
}

// Keeps a non-replicated duplicate of a leaving player's state for InactivePlayerStateLifeSpan.
// The original state is destroyed whether or not a copy is kept.
void AGameMode::AddInactivePlayer(APlayerState* PlayerState, APlayerController* PC)
{
    (void)PC;
    if (PlayerState == nullptr)
    {
        return;
    }
    UWorld* World = GetWorld();
    // Spectator-only states and states carried from a previous level are only destroyed, never
    // kept.
    if (!PlayerState->bOnlySpectator && !PlayerState->bFromPreviousLevel)
    {
        APlayerState* Copy = PlayerState->Duplicate();
        if (Copy != nullptr)
        {
            if (AGameState* State = World != nullptr ? Cast<AGameState>(World->GameState) : nullptr)
            {
                // The copy is taken out of the game state's active player list so it is not listed
                // as playing.
                State->RemovePlayerState(Copy);
            }
            Copy->SetReplicates(false);
            Copy->SetLifeSpan(InactivePlayerStateLifeSpan);

            // Drops null or dying entries and any earlier state from the same network address
            // (compared ignoring case), so each address keeps at most one state.
            for (int32 Index = InactivePlayerArray.Num() - 1; Index >= 0; --Index)
            {
                APlayerState* Kept = InactivePlayerArray[Index];
                if (Kept == nullptr || Kept->bPendingKillPending ||
                    Kept->SavedNetworkAddress.Equals(Copy->SavedNetworkAddress, ESearchCase::IgnoreCase))
                {
                    InactivePlayerArray.RemoveAt(Index);
                }
            }
            InactivePlayerArray.Add(Copy);
            // Example: with 16 states kept and a new address, the array reaches 17 and the oldest
            // one, at index 0, is dropped.
            while (InactivePlayerArray.Num() > MaxInactivePlayers)
            {
                InactivePlayerArray.RemoveAt(0);
            }
        }
    }
    if (World != nullptr)
    {
        World->DestroyActor(PlayerState, false, true);
    }
}

// The game mode's steps around travel and map changes.
#include "GameFramework/GameMode.h"

void AGameMode::PreCommitMapChange(const FString& PreviousMapName, const FString& NextMapName)
{
}

void AGameMode::PostCommitMapChange()
{
}

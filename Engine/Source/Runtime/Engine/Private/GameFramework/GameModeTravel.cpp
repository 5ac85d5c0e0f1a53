// The game mode's steps around travel and map changes. The base game mode has no match
// state of its own yet: these are the points where its rules hook in.
#include "GameFramework/GameMode.h"

void AGameMode::EnterLeavingMap()
{
}

void AGameMode::AbortMatch()
{
}

void AGameMode::PreCommitMapChange(const FString& PreviousMapName, const FString& NextMapName)
{
}

void AGameMode::PostCommitMapChange()
{
}

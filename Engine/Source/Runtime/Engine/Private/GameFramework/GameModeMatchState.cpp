#include "GameFramework/GameMode.h"

bool AGameMode::IsMatchInProgress() const
{
    return MatchState == FName(TEXT("InProgress"));
}

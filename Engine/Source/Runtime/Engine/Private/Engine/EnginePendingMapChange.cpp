#include "Engine/Engine.h"

bool UEngine::PrepareMapChange(FWorldContext& WorldContext, const TArray<FName>& LevelNames) { return false; }
bool UEngine::CommitMapChange(FWorldContext& WorldContext) { return false; }
bool UEngine::CommitMapChange(UWorld* InWorld) { return false; }
void UEngine::ConditionalCommitMapChange(FWorldContext& WorldContext) {}
void UEngine::AddPendingLevelStreamingStatusUpdate(UWorld*, FName, bool, bool, int32) {}
bool UEngine::IsPreparingMapChange(FWorldContext& WorldContext) { return WorldContext.LevelsToLoadForPendingMapChange.Num() > 0; }
bool UEngine::ShouldCommitPendingMapChange(const UWorld* InWorld) const { return false; }
void UEngine::SetShouldCommitPendingMapChange(UWorld* InWorld, bool) {}
void UEngine::CancelPendingMapChange(FWorldContext& WorldContext) {}

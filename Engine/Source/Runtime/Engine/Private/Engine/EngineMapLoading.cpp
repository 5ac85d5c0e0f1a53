#include "Engine/Engine.h"

bool GDisallowedCommandsUsed = false;

EBrowseResult UEngine::Browse(FWorldContext& WorldContext, FURL URL, FString& Error) { return EBrowseResult::Failure; }
bool UEngine::LoadMap(FWorldContext& WorldContext, FURL URL, UPendingNetGame* Pending, FString& Error) { return false; }
bool UEngine::TickWorldTravel(FWorldContext& WorldContext, float DeltaSeconds) { return true; }
void UEngine::BrowseToDefaultMap(FWorldContext& WorldContext) {}
void UEngine::CancelPending(FWorldContext& WorldContext) {}
void UEngine::CancelAllPending() {}
void UEngine::CancelPending(UNetDriver* PendingNetGameDriver) {}
void UEngine::CancelPending(UWorld* InWorld, UPendingNetGame* NewPendingNetGame) {}
void UEngine::HandleTravelFailure(UWorld*, ETravelFailure, const FString&) {}
void UEngine::HandleNetworkFailure(UWorld*, UNetDriver*, ENetworkFailure, const FString&) {}
void UEngine::CallHandleDisconnectForFailure(UWorld*, UNetDriver*) {}
void UEngine::HandleDisconnect(UWorld*, UNetDriver*) {}
void UEngine::SetClientTravel(UWorld*, const TCHAR*, ETravelType) {}
bool UEngine::MakeSureMapNameIsValid(FString& InOutMapName) { return false; }
void UEngine::LoadPackagesFully(UWorld*, EFullyLoadPackageType, const FString&) {}
void UEngine::CleanupPackagesToFullyLoad(FWorldContext&, EFullyLoadPackageType, const FString&) {}
void UEngine::MovePendingLevel(FWorldContext& Context) {}
void UEngine::BindFailureHandlers() {}

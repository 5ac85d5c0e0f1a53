// Admission of joining players, player starts and pawn spawning.

#include "GameFramework/GameMode.h"

#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

void AGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                         FString& ErrorMessage)
{
    (void)Address;
    (void)UniqueId;
    ErrorMessage = GameSession != nullptr ? GameSession->ApproveLogin(Options) : FString();
}

APlayerController* AGameMode::Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                                    const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
    (void)NewPlayer;
    (void)Portal;
    (void)Options;
    (void)UniqueId;
    (void)ErrorMessage;
    return nullptr;
}

void AGameMode::PostLogin(APlayerController* NewPlayer) { (void)NewPlayer; }
void AGameMode::K2_PostLogin(APlayerController* NewPlayer) { (void)NewPlayer; }
FString AGameMode::InitNewPlayer(APlayerController*, const FUniqueNetIdRepl&, const FString&, const FString&) { return FString(); }
void AGameMode::StartNewPlayer(APlayerController*) {}
void AGameMode::InitializePlayerClient(AController*) {}
bool AGameMode::MustSpectate(APlayerController*) const { return false; }
void AGameMode::Logout(AController*) {}
void AGameMode::ChangeName(AController*, const FString&, bool) {}
void AGameMode::CompleteVoiceHandshake(APlayerController*) {}
APlayerController* AGameMode::SpawnPlayerController(const FVector&, const FRotator&) { return nullptr; }
UClass* AGameMode::GetDefaultPawnClassForController(AController*) { return nullptr; }
void AGameMode::PrepareStartSpot(AActor*, AController*) {}
void AGameMode::AddPlayerStart(APlayerStart* NewPlayerStart) { PlayerStarts.AddUnique(NewPlayerStart); }
void AGameMode::RemovePlayerStart(APlayerStart* RemovedPlayerStart) { PlayerStarts.Remove(RemovedPlayerStart); }
APawn* AGameMode::SpawnDefaultPawnAt(AController*, AActor*) { return nullptr; }
void AGameMode::ApplyPlayerDefaults(APawn*) {}
bool AGameMode::HasValidStartSpot(AController*) { return false; }
AActor* AGameMode::FindPlayerStart(AController*, const FString&) { return nullptr; }
AActor* AGameMode::ChoosePlayerStart(AController*) { return nullptr; }
bool AGameMode::PlayerCanRestart(APlayerController*) { return false; }
void AGameMode::RestartPlayer(AController*) {}
AActor* AGameMode::K2_FindPlayerStart(AController* Player) { return FindPlayerStart(Player); }
int32 AGameMode::RandomIndexFromValue(int32 RandomValue, int32 Count) { return int32(float(RandomValue) * (1.0f / 32768.0f) * float(Count)); }
bool AGameMode::FindInactivePlayer(APlayerController*) { return false; }
void AGameMode::ReplicateStreamingStatus(APlayerController*) {}
void AGameMode::TeleportPlayersToBugLocation(const FString&, const FString&) {}

bool APlayerController::HasClientLoadedCurrentWorld()
{
    UNetConnection* Connection = Cast<UNetConnection>(Player);
    UWorld* World = GetWorld();
    if (Connection == nullptr || World == nullptr)
    {
        return true;
    }
    return Connection->ClientWorldPackageName == World->GetOutermost()->GetFName();
}

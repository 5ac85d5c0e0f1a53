#include "GameFramework/PlayerState.h"

#include "UObject/ReflectionTraits.h"

void APlayerState::OnRep_PlayerName()
{
}

void APlayerState::OnRep_bIsInactive()
{
}

void APlayerState::OnRep_UniqueId()
{
}

void APlayerState::ClientInitialize(AController* C)
{
}

void APlayerState::UpdatePing(float InPing)
{
}

void APlayerState::RecalculateAvgPing()
{
}

bool APlayerState::ShouldBroadCastWelcomeMessage(bool bExiting)
{
    return false;
}

void APlayerState::SetPlayerName(const FString& S)
{
}

void APlayerState::SetUniqueId(const TSharedPtr<const FUniqueNetId>& InUniqueId)
{
}

void APlayerState::RegisterPlayerWithSession(bool bWasFromInvite)
{
}

void APlayerState::UnregisterPlayerWithSession()
{
}

APlayerState* APlayerState::Duplicate()
{
    return nullptr;
}

void APlayerState::OverrideWith(APlayerState* PlayerState)
{
}

void APlayerState::CopyProperties(APlayerState* PlayerState)
{
}

void APlayerState::SeamlessTravelTo(APlayerState* NewPlayerState)
{
}

void APlayerState::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::GetLifetimeReplicatedProps(OutLifetimeProps);
}

void APlayerState::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
}

void APlayerState::PostInitializeComponents()
{
    Super::PostInitializeComponents();
}

void APlayerState::Destroyed()
{
    Super::Destroyed();
}

FString APlayerState::GetHumanReadableName() const
{
    return Super::GetHumanReadableName();
}

void APlayerState::Reset()
{
    Super::Reset();
}

void APlayerState::BroadcastEngineMessage(int32 Number)
{
}


APlayerState::APlayerState(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APlayerState, UObject,
    VT_PROPERTY(Ping, 0))

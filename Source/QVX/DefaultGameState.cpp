/*
 * Registers the game state's four fields with reflection, each editable, blueprint-visible and
 * flagged for the network. Naming them in CollectLifetimeReplicatedProperties is what makes them
 * replicate to clients.
 */
#include "DefaultGameState.h"

#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    constexpr uint64 SentField = CPF_Edit | CPF_BlueprintVisible | CPF_Net;
}

void ADefaultGameState::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    // The base is called first so the inherited replicated properties stay in the list.
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    UClass* const Class = ADefaultGameState::StaticClass();
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("gameIsStarted")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("gameIsTerminated")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("time")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("numberOfPlayerAlive")));
}

// The base tick is deliberately not called.
void ADefaultGameState::Tick(float DeltaSeconds)
{
    (void)DeltaSeconds;
}

VT_IMPLEMENT_CLASS(ADefaultGameState, UObject,
    VT_PROPERTY(gameIsStarted, SentField)
    VT_PROPERTY(gameIsTerminated, SentField)
    VT_PROPERTY(time, SentField)
    VT_PROPERTY(numberOfPlayerAlive, SentField))

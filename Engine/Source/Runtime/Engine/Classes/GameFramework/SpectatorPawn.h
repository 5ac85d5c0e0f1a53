// ASpectatorPawn: a free-flying pawn that is never replicated, for a player who watches rather
// than plays. Its controller spawns it locally.
#pragma once

#include "GameFramework/DefaultPawn.h"

class ASpectatorPawn : public ADefaultPawn
{
    VT_DECLARE_CLASS(ASpectatorPawn, ADefaultPawn, 0, 0, "/Script/Engine", "Game")
public:
    explicit ASpectatorPawn(const FObjectInitializer& ObjectInitializer);

    // Takes the controller without the pawn's possession steps: no replication or role change.
    void OnPossessed(AController* NewController) override;
};

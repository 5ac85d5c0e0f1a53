/*
 * Decides whether a player's voice is muted by looking the id up in the controller's voice packet
 * filter.
 */
#include "GameFramework/PlayerMuteList.h"

#include "GameFramework/PlayerController.h"

bool AreUniqueNetIdsEqual(const FUniqueNetId& A, const FUniqueNetId& B)
{
    // Both ids must be valid and agree in size and string, so two invalid ids never match.
    return A.IsValid() && B.IsValid() && A.GetSize() == B.GetSize() && A.ToString() == B.ToString();
}

bool APlayerController::IsTalkerMuted(const FUniqueNetId& PlayerId) const
{
    for (const TSharedPtr<const FUniqueNetId>& Muted : VoiceMutes.PacketFilter)
    {
        if (Muted.IsValid() && AreUniqueNetIdsEqual(*Muted, PlayerId))
        {
            return true;
        }
    }
    return false;
}

// A player's voice mute lists, kept by its player controller. The server fills them as players
// mute each other and filters voice packets through PacketFilter; the client keeps the talkers
// it silenced locally in PacketFilter.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "GameFramework/OnlineReplStructs.h"
#include "Templates/SharedPointer.h"

struct FPlayerMuteList
{
    // Ids this player muted by request.
    TArray<TSharedPtr<const FUniqueNetId>> ExplicitMutes;
    // Ids muted for gameplay reasons.
    TArray<TSharedPtr<const FUniqueNetId>> GameplayMutes;
    // Ids whose voice this player does not exchange.
    TArray<TSharedPtr<const FUniqueNetId>> PacketFilter;
    // The server has completed the voice handshake with this player.
    bool bHasVoiceHandshakeCompleted = false;
    int32 VoiceChannelIdx = 0;
};

// Two ids name the same player: both valid with the same size and text form.
bool AreUniqueNetIdsEqual(const FUniqueNetId& A, const FUniqueNetId& B);

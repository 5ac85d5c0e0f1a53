// Session records exchanged with the session interface.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FUniqueNetId;

// A session as the service describes it.
struct FOnlineSessionRecord
{
    TSharedPtr<const FUniqueNetId> OwningPlayerId;
    FString OwningPlayerName;
    int32 NumOpenPrivateConnections = 0;
    int32 NumOpenPublicConnections = 0;
};

// One session a search found, or the session of an accepted invite.
struct FSessionSearchResult
{
    FOnlineSessionRecord Session;
    // -1 until measured.
    int32 PingInMs = -1;
};

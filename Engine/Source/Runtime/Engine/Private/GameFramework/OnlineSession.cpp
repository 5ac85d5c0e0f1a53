/*
 * Forwards a session disconnect to the global engine's handler, and does nothing when no engine
 * exists.
 */
#include "GameFramework/OnlineSession.h"
#include "Engine/Engine.h"
#include "EngineGlobals.h"

#include "UObject/ReflectionTraits.h"

void UOnlineSession::HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver)
{
    if (GEngine != nullptr)
    {
        GEngine->HandleDisconnect(InWorld, NetDriver);
    }
}

VT_IMPLEMENT_CLASS(UOnlineSession, UObject)

// The base online-session object a local player keeps: the online session client overrides
// these hooks; the base registers nothing and hands a lost connection to the engine.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class UNetDriver;
class UWorld;

class UOnlineSession : public UObject
{
    VT_DECLARE_CLASS(UOnlineSession, UObject, CLASS_Config, 0, "/Script/Engine", "Game")
public:
    explicit UOnlineSession(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    virtual void RegisterOnlineDelegates(UWorld* InWorld) {}
    virtual void ClearOnlineDelegates(UWorld* InWorld) {}
    // The engine ends InWorld's network session.
    virtual void HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver);
};

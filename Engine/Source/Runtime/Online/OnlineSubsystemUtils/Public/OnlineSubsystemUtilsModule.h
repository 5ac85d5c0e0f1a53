// The "OnlineSubsystemUtils" module object: nothing to start or stop.
#pragma once

#include "Modules/ModuleInterface.h"

class FOnlineSubsystemUtilsModule : public IModule
{
public:
    bool CanReloadDynamically() override { return false; }
    bool CanShutDownAutomatically() override { return false; }
    bool IsGameCode() override { return false; }
};

// The interface object of one module, created when the module is loaded.
#pragma once

#include "CoreTypes.h"

// The plain answers of this base are those of a module without a class of its own: the
// hooks do nothing, no dynamic reloading, automatic shut-down at exit, not game code.
class IModule
{
public:
    virtual ~IModule() = default;

    // Called once right after a load created the object.
    virtual void OnStartup() {}
    virtual void OnBeforeUnload() {}
    virtual void OnAfterLoad() {}
    // Called when the module is unloaded.
    virtual void OnShutdown() {}
    virtual bool CanReloadDynamically() { return false; }
    // True: the module takes part in the shut-down at exit.
    virtual bool CanShutDownAutomatically() { return true; }
    virtual bool IsGameCode() { return false; }
};

// The module object of modules that have no class of their own.
class FDefaultModule : public IModule
{
};

// The module object of a game module without a class of its own.
class FDefaultGameModule : public IModule
{
public:
    bool CanReloadDynamically() override { return true; }
    bool CanShutDownAutomatically() override { return true; }
    bool IsGameCode() override { return true; }
};

// The "SandboxFile" module: offers the process-wide sandbox layer to the platform-file chain.
#include "HAL/PlatformFileModule.h"
#include "Modules/ModuleManager.h"
#include "SandboxFileLayer.h"

class FSandboxModule : public IPlatformFileModule
{
public:
    bool CanReloadDynamically() override { return true; }
    bool CanShutDownAutomatically() override { return true; }
    bool IsGameCode() override { return false; }

    IPlatformFile* GetPlatformFile() override
    {
        static FSandboxFileLayer Layer(true);
        return &Layer;
    }
};

VT_IMPLEMENT_MODULE(FSandboxModule, SandboxFile)

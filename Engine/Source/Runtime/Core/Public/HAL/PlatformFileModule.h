// The module interface of modules that provide a platform-file layer ("SandboxFile",
// "PakFile"): the chain finds their layer by loading the module by name.
#pragma once

#include "Modules/ModuleInterface.h"

class IPlatformFile;

class IPlatformFileModule : public IModule
{
public:
    // The module's layer, created on first request and kept for the life of the process.
    virtual IPlatformFile* GetPlatformFile() = 0;
};

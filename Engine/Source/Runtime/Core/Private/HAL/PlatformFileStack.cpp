/*
 * Keeps the top of the platform-file layer chain in one process-wide instance. GetTop falls back
 * to the physical platform file when no layer is set. FindLayer resolves a name to one of two
 * built-in layers, or otherwise to a layer supplied by a platform-file module that it loads by
 * that name.
 */
#include "HAL/PlatformFileStack.h"
#include "HAL/CachedReadFileLayer.h"
#include "HAL/LogFileLayer.h"
#include "HAL/PlatformFile.h"
#include "HAL/PlatformFileModule.h"
#include "Misc/CharStringOps.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

FPlatformFileStack& FPlatformFileStack::Get()
{
    static FPlatformFileStack Instance;
    return Instance;
}

IPlatformFile& FPlatformFileStack::GetTop()
{
    // The default is filled in lazily, on the first read.
    if (Top == nullptr)
    {
        Top = &FPlatformFile::GetPlatformPhysical();
    }
    return *Top;
}

void FPlatformFileStack::SetTop(IPlatformFile* Layer)
{
    // Setting null makes the next GetTop fall back to the physical file again; only a non-null
    // layer is told it is activated.
    Top = Layer;
    if (Layer != nullptr)
    {
        Layer->OnActivated();
    }
}

IPlatformFile* FPlatformFileStack::FindLayer(const TCHAR* Name)
{
    if (Name == nullptr)
    {
        return nullptr;
    }
    // The two built-in names are served from function-local statics, so each lookup returns the
    // same object.
    if (FCharStringOps::Strcmp(Name, TEXT("LogFile")) == 0)
    {
        static FLogFileLayer LogLayer;
        return &LogLayer;
    }
    if (FCharStringOps::Strcmp(Name, TEXT("CachedReadFile")) == 0)
    {
        static FCachedReadFileLayer CachedLayer;
        return &CachedLayer;
    }
    // A module that is no platform-file module has no layer to give.
    IModule* Module = FModuleManager::Get().GetOrLoadModule(FName(Name));
    // A missing module or a module of another kind both give nullptr here.
    IPlatformFileModule* FileModule = dynamic_cast<IPlatformFileModule*>(Module);
    return FileModule != nullptr ? FileModule->GetPlatformFile() : nullptr;
}

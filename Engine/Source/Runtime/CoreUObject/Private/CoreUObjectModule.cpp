// The "CoreUObject" module: its start-up makes the class objects of every compiled-in class
// and hooks the object system's initialisation to the core initialisation event.
#include "Misc/CoreEvents.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

namespace
{
// Every module loaded once the object system runs may bring compiled-in types.
void ProcessRegistrationsOfLoadedModule(FName ModuleName, EModuleChange Change)
{
    (void)ModuleName;
    if (Change == EModuleChange::Loaded && UObjectInitialized())
    {
        ProcessCompiledInRegistrations();
    }
}
} // namespace

class FCoreUObjectModule : public IModule
{
public:
    virtual void OnStartup() override
    {
        RegisterQueuedClasses();
        CoreInitEvent.AddStatic(&StaticUObjectInit);
        FModuleManager::Get().OnModulesChanged().AddStatic(&ProcessRegistrationsOfLoadedModule);
    }
};

VT_IMPLEMENT_MODULE(FCoreUObjectModule, CoreUObject)

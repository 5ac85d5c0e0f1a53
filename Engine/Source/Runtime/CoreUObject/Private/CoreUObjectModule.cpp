// The "CoreUObject" module: its start-up makes the class objects of every compiled-in class
// and hooks the object system's initialisation to the core initialisation event.
#include "Misc/CoreEvents.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

class FCoreUObjectModule : public IModule
{
public:
    virtual void OnStartup() override
    {
        RegisterQueuedClasses();
        CoreInitEvent.AddStatic(&StaticUObjectInit);
    }
};

VT_IMPLEMENT_MODULE(FCoreUObjectModule, CoreUObject)

// Registered so that start-up finds the module it requires; it carries no bus yet.
#include "Modules/ModuleManager.h"

VT_IMPLEMENT_MODULE(FDefaultModule, Messaging)

// Registered so that start-up finds the module it requires; it offers no session service
// yet, so start-up starts none.
#include "Modules/ModuleManager.h"

VT_IMPLEMENT_MODULE(FDefaultModule, SessionServices)

// Registered so that start-up finds the module it requires; the module creates no UI
// renderer yet, so start-up gives none to the UI application.
#include "Modules/ModuleManager.h"

VT_IMPLEMENT_MODULE(FDefaultModule, DiruvRHIRenderer)

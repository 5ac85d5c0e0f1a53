/*
 * Registers EngineSettings as a linked module that uses the default module class.
 */
#include "Modules/ModuleManager.h"

VT_IMPLEMENT_MODULE(FDefaultModule, EngineSettings)

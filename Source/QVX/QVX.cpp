// The game module: a game module without state of its own; what it brings are the
// reflected classes and structs compiled in under "/Script/QVX".
#include "QVX.h"

#include "Modules/ModuleManager.h"

VT_IMPLEMENT_GAME_MODULE(FDefaultGameModule, QVX)

// The game module: a game module without state of its own; what it brings are the
// reflected classes and structs compiled in under "/Script/QVX".
#include "QVX.h"

#include "Modules/ModuleManager.h"
#include "Session_Finder/Session_Manager.h"

// Shutting the module down ends the session finder's workers, which would otherwise run on
// into freed state while the process exits.
class FQVXGameModule : public FDefaultGameModule
{
public:
    void OnShutdown() override { USession_Manager::Deinitialize_Session_Manager(); }
};

VT_IMPLEMENT_GAME_MODULE(FQVXGameModule, QVX)

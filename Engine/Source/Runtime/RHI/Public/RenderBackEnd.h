// Choosing, creating and destroying the process's one rendering back end.
#pragma once

#include "CoreTypes.h"
#include "Modules/ModuleInterface.h"

class FDynamicRHI;

// The module interface of a back end ("D3D11RHI", "OpenGLDrv", "NullDrv").
class IRenderBackEndModule : public IModule
{
public:
    // The back end can run on this machine.
    virtual bool IsSupported() = 0;
    // A new, not yet initialised interface owned by the caller.
    virtual FDynamicRHI* CreateDynamicRHI() = 0;
};

// Set by pre-initialisation when the application runs a mode that never renders.
extern bool GCannotRenderApplication;

// Creates and initialises the back end; nothing when one exists.
void CreateRenderInterface();
// Start-up and shutdown under the names the launch code calls.
inline void RHIInit()
{
    CreateRenderInterface();
}
// Picks Direct3D 11 or OpenGL, loads and checks the module and returns its new interface;
// null after it has reported an unsupported back end.
FDynamicRHI* ChoosePlatformRenderInterface();
// Creates and initialises the null back end.
void InitNullRenderInterface();
// Shuts the back end down and deletes it. The null back end stays until the process ends.
void DestroyRenderInterface();
inline void RHIExit()
{
    DestroyRenderInterface();
}

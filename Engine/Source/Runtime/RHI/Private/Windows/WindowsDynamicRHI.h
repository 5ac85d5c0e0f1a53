// The back-end decision, apart from the module loading that follows it, so that it can be
// checked for any command line and Windows version.
#pragma once

#include "CoreTypes.h"

enum class ERenderBackEndChoice : int32
{
    Direct3D11,
    OpenGL,
    // More than one back end was asked for: a fatal error.
    Conflict,
};

// bWindows6OrLater: the running Windows reports major version 6 or later.
ERenderBackEndChoice ChooseRenderBackEnd(const TCHAR* CommandLine, bool bWindows6OrLater);

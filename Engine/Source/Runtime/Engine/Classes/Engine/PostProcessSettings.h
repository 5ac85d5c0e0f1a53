// FPostProcessSettings: the post-processing a view asks for, carried by camera views and
// blended into a scene view by weight. It holds no settings yet: the renderer's post-process
// passes define them when they are built.
#pragma once

#include "CoreTypes.h"
#include "UObject/ObjectMacros.h"

struct FPostProcessSettings
{
};
VT_REFLECTED_STRUCT(FPostProcessSettings)

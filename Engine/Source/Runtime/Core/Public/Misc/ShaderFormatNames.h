// Shader-format names shared between modules.
#pragma once

#include "CoreTypes.h"

// The shader format the null graphics back end reports when it is created: "PCD3D_SM5".
const ANSICHAR* GetNullShaderFormatName();

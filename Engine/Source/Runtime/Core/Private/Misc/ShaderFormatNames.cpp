// Shader-format names shared between modules.
#include "Misc/ShaderFormatNames.h"

const ANSICHAR* GetNullShaderFormatName()
{
    return "PCD3D_SM5";
}

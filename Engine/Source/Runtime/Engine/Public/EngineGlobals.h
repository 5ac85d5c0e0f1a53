// Process-wide values of the engine loop and the engine object.
#pragma once

#include "CoreTypes.h"

class UEngine;

// The engine object, created by the engine loop's initialisation (or by a commandlet).
extern UEngine* GEngine;
// Running average of the frame time in milliseconds, and its frame rate (1000 / it).
extern float GAverageFrameMilliseconds;
extern float GAverageFramesPerSecond;
// The near clipping plane of every view, in world units; set from the engine's NearClipPlane
// at initialisation.
extern float GNearClippingPlane;

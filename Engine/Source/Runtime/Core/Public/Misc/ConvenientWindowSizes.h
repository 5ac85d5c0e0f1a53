// Window sizes that fit a display comfortably, for a game started in a window without a
// configured size.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/IntPoint.h"

// Appends to OutSizes the sizes at 3/6, 4/6 and 5/6 of the display, each in the aspects
// 16:9, 16:10 and 4:3, that are smaller than the display and at least 1280 x 720; 1280 x 720
// alone when none is and the display is larger than that.
void ListConvenientWindowSizes(int32 DisplayWidth, int32 DisplayHeight, TArray<FIntPoint>& OutSizes);

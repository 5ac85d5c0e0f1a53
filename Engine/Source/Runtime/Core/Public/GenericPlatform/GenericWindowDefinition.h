// What the UI application asks of a native window. The UI fills it and shares it with the
// window, which reads it at creation and on later reshapes.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"

struct FNativeWindowDefinition
{
    // Desired screen position and size of the client area.
    float XDesiredPositionOnScreen = 0.0f;
    float YDesiredPositionOnScreen = 0.0f;
    float WidthDesiredOnScreen = 0.0f;
    float HeightDesiredOnScreen = 0.0f;

    // The system draws caption and frame.
    bool bHasOSWindowBorder = false;
    // The window is layered and takes Opacity.
    bool bSupportsTransparency = false;
    bool bAppearsInTaskbar = false;
    bool bIsTopmostWindow = false;
    bool bAcceptsInput = false;
    bool bActivateWhenFirstShown = false;
    bool bSupportsMinimize = false;
    bool bSupportsMaximize = false;
    // Whether the UI treats the window as modal; the Windows platform does not read it.
    bool bIsModalWindow = false;
    // A normal application window: system menu styles, region and drop target.
    bool bIsRegularWindow = false;
    bool bHasSizingFrame = false;
    // The native window stays at least as large as the expected maximum and resizes
    // change its region instead.
    bool bSizeWillChangeOften = false;
    // -1 when not given.
    int32 ExpectedMaxWidth = -1;
    int32 ExpectedMaxHeight = -1;

    FString Title;
    // 0 to 1.
    float Opacity = 1.0f;
    // 0 for square corners.
    int32 CornerRadius = 0;
    FNativeWindowSizeLimits SizeLimits;
};

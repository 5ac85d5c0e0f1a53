#include "GameFramework/Actor.h"

#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"

void AActor::DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos)
{
    (void)Canvas;
    (void)DebugDisplay;
    (void)YL;
    (void)YPos;
}

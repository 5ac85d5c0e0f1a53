/*
 * Appends to OutSizes every window size, made from three scales of the display's longer side and
 * three aspects, that fits strictly inside the display and is at least 1280 by 720.
 */
#include "Misc/ConvenientWindowSizes.h"

#include <cmath>

void ListConvenientWindowSizes(int32 DisplayWidth, int32 DisplayHeight, TArray<FIntPoint>& OutSizes)
{
    // Single precision throughout: the truncated results depend on it (5/6 of 2560 is
    // 2133.33, whose 9/16 is 1199.99).
    const float Scales[] = {3.0f / 6.0f, 4.0f / 6.0f, 5.0f / 6.0f};
    const float Aspects[] = {9.0f / 16.0f, 10.0f / 16.0f, 12.0f / 16.0f};
    const int32 MinWidth = 1280;
    const int32 MinHeight = 720;
    const bool bPortrait = DisplayWidth < DisplayHeight;

    for (const float Scale : Scales)
    {
        for (const float Aspect : Aspects)
        {
            float Width;
            float Height;
            if (bPortrait)
            {
                Height = std::floor(float(DisplayHeight) * Scale + 0.5f);
                Width = Height * Aspect;
            }
            else
            {
                Width = std::floor(float(DisplayWidth) * Scale + 0.5f);
                Height = Width * Aspect;
            }
            // For 1920 by 1080: 4/6 gives 1280 by 720, 800 and 960; 5/6 gives 1600 by 900 and
            // 1000, its 1200 being too tall; 3/6 gives 960 wide, below the minimum width.
            if (Width < float(DisplayWidth) && Height < float(DisplayHeight) && Width >= float(MinWidth) && Height >= float(MinHeight))
            {
                OutSizes.Add(FIntPoint(int32(Width), int32(Height)));
            }
        }
    }
    if (OutSizes.Num() == 0 && DisplayWidth > MinWidth && DisplayHeight > MinHeight)
    {
        OutSizes.Add(FIntPoint(MinWidth, MinHeight));
    }
}

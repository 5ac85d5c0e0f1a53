// What a debug display is asked to show: the categories the player switched on (for example
// "net", "physics", "collision") and the toggled sub-categories (for example "3DBones").
// Names compare without regard to case.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"

struct FDebugDisplayInfo
{
    FDebugDisplayInfo() = default;
    FDebugDisplayInfo(const TArray<FName>& InDisplayNames, const TArray<FName>& InToggledCategories)
        : DisplayNames(InDisplayNames), ToggledCategories(InToggledCategories)
    {
    }

    bool IsDisplayOn(FName DisplayName) const { return DisplayNames.Contains(DisplayName); }
    bool IsCategoryToggledOn(FName Category) const { return ToggledCategories.Contains(Category); }

    TArray<FName> DisplayNames;
    TArray<FName> ToggledCategories;
};

// UHyperlink: opens a web address in the user's browser.
#pragma once

#include "Containers/String.h"
#include "Scripting/BlueprintFunctionLibrary.h"

class UHyperlink : public UBlueprintFunctionLibrary
{
    VT_DECLARE_CLASS(UHyperlink, UBlueprintFunctionLibrary, 0, 0, "/Script/QVX", "Engine")
public:
    explicit UHyperlink(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Hands an "http://" or "https://" address (scheme in any case) to the desktop's URL
    // opener as a single argument. Anything else (local files, other schemes) is logged and
    // ignored, as is a failure to start the opener.
    static void OpenLink(FString _internetLink);
};

// UWidgetBlueprintLibrary: script functions of the UI widgets; here the ones that set a
// player's input mode. A null controller makes them do nothing.
#pragma once

#include "CoreTypes.h"
#include "Scripting/BlueprintFunctionLibrary.h"
#include "UObject/ObjectMacros.h"

class APlayerController;
class UWidget;

class UWidgetBlueprintLibrary : public UBlueprintFunctionLibrary
{
    VT_DECLARE_CLASS(UWidgetBlueprintLibrary, UBlueprintFunctionLibrary, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UWidgetBlueprintLibrary(const FObjectInitializer& ObjectInitializer);

    // Input reaches the UI only; InWidgetToFocus (may be null) takes focus.
    static void SetInputMode_UIOnly(APlayerController* Target, UWidget* InWidgetToFocus, bool bLockMouseToViewport);
    // Input reaches the UI and the game; InWidgetToFocus (may be null) takes focus.
    static void SetInputMode_GameAndUI(APlayerController* Target, UWidget* InWidgetToFocus,
                                       bool bLockMouseToViewport, bool bHideCursorDuringCapture);
    // Input reaches the game only.
    static void SetInputMode_GameOnly(APlayerController* Target);
};

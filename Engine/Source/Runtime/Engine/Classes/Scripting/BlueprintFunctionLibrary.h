// UBlueprintFunctionLibrary: the base of classes that only hold static script-callable
// functions. It has no state; its class default object is the context of their calls.
#pragma once

#include "CoreTypes.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UBlueprintFunctionLibrary : public UObject
{
    VT_DECLARE_CLASS(UBlueprintFunctionLibrary, UObject, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    explicit UBlueprintFunctionLibrary(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

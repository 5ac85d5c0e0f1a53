/*
 * Registers UBlueprintFunctionLibrary with the reflection system as a UObject subclass.
 */
#include "Scripting/BlueprintFunctionLibrary.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UBlueprintFunctionLibrary, UObject)

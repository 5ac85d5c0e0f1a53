/*
 * Registers UTexture with reflection as a direct subclass of UObject.
 */
#include "Engine/Texture.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UTexture, UObject)

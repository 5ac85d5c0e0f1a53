#include "Engine/AssetUserData.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UAssetUserData, UObject)

#include "Engine/GameViewportClient.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UGameViewportClient, UObject)

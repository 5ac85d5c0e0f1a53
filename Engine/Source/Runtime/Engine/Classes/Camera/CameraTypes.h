// Types shared by the player camera manager and the player controller's camera procedures.
#pragma once

#include "CoreTypes.h"
#include "UObject/ObjectMacros.h"

// The space a camera animation or shake plays in; carried as its byte value.
namespace ECameraAnimPlaySpace
{
enum Type : uint8
{
    CameraLocal = 0,
    World = 1,
    UserDefined = 2,
};
}

// How a view target change blends.
enum EViewTargetBlendFunction : uint8
{
    VTBlend_Linear = 0,
    VTBlend_Cubic = 1,
    VTBlend_EaseIn = 2,
    VTBlend_EaseOut = 3,
    VTBlend_EaseInOut = 4,
};

struct FViewTargetTransitionParams
{
    // Seconds.
    float BlendTime = 0.f;
    // An EViewTargetBlendFunction value.
    uint8 BlendFunction = VTBlend_Cubic;
    float BlendExp = 2.f;
    bool bLockOutgoing = false;
};
VT_REFLECTED_STRUCT(FViewTargetTransitionParams)

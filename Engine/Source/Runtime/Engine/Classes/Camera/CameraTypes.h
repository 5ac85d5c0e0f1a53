// Types shared by cameras, the player camera manager and the player controller's camera
// procedures.
#pragma once

#include "CoreTypes.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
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

// The view a camera gives: where it is, where it looks and how wide.
struct FMinimalViewInfo
{
    FVector Location = FVector(0.f);
    FRotator Rotation = FRotator(0.f, 0.f, 0.f);
    // Horizontal field of view in degrees.
    float FOV = 90.f;
    // Width over height.
    float AspectRatio = 1.33333333f;
    bool bConstrainAspectRatio = false;
};

// Types shared by cameras, the player camera manager, the player controller's camera
// procedures and the local player's view: the point of view a camera gives and how a change
// of view target blends.
#pragma once

#include "CoreTypes.h"
#include "Engine/PostProcessSettings.h"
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

enum class ECameraProjectionMode : uint8
{
    Perspective = 0,
    Orthographic = 1,
};
VT_REFLECTED_ENUM(ECameraProjectionMode)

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
    // While set, the outgoing target's view stays as it was when the blend began.
    bool bLockOutgoing = false;

    // The blend weight after the fraction TimePct (0..1) of the blend time has passed, by
    // BlendFunction; an unknown function weighs 1.
    float GetBlendAlpha(float TimePct) const;
};
VT_REFLECTED_STRUCT(FViewTargetTransitionParams)

// The view a camera gives: where it is, where it looks and how wide.
struct FMinimalViewInfo
{
    FVector Location = FVector(0.f);
    FRotator Rotation = FRotator(0.f, 0.f, 0.f);
    // Horizontal field of view in degrees.
    float FOV = 90.f;
    // World units across the view in orthographic projection.
    float OrthoWidth = 512.f;
    // Width over height.
    float AspectRatio = 1.33333333f;
    bool bConstrainAspectRatio = false;
    ECameraProjectionMode ProjectionMode = ECameraProjectionMode::Perspective;
    float PostProcessBlendWeight = 0.f;
    FPostProcessSettings PostProcessSettings;

    // Moves this view towards Other by Weight: location, FOV, ortho width and aspect ratio
    // linearly, each rotation component by Weight times the shortest signed angle to Other's
    // (so 350 towards 10 passes through 0). bConstrainAspectRatio is or-ed in; projection mode
    // and post-process settings stay.
    void BlendViewInfo(const FMinimalViewInfo& Other, float Weight);
    // Every blended field equal (post-process settings are not compared).
    bool Equals(const FMinimalViewInfo& Other) const;
};
VT_REFLECTED_STRUCT(FMinimalViewInfo)

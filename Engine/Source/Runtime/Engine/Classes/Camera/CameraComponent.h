// UCameraComponent: a scene component that gives a view from its place. An actor that is a
// view target uses its first active camera component for the view.
#pragma once

#include "Camera/CameraTypes.h"
#include "Components/SceneComponent.h"

class UCameraComponent : public USceneComponent
{
    VT_DECLARE_CLASS(UCameraComponent, USceneComponent, 0, 0, "/Script/Engine", "Engine")
public:
    // Active from the start.
    explicit UCameraComponent(const FObjectInitializer& ObjectInitializer);

    float FieldOfView = 90.f;
    float AspectRatio = 1.777778f;
    bool bConstrainAspectRatio = false;
    // Weight of PostProcessSettings in the views this camera gives.
    float PostProcessBlendWeight = 1.f;
    FPostProcessSettings PostProcessSettings;

    // The component's world location and rotation with its field of view, aspect
    // and post-process settings.
    virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView);
};

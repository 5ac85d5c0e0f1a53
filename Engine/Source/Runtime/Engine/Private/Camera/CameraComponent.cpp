/*
 * A camera component that activates automatically and reports its world location and rotation,
 * field of view, aspect-ratio settings and post-process weight as the desired view.
 */
#include "Camera/CameraComponent.h"

#include "UObject/ReflectionTraits.h"

UCameraComponent::UCameraComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bAutoActivate = true;
}

void UCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView)
{
    (void)DeltaTime;
    DesiredView.Location = GetComponentLocation();
    DesiredView.Rotation = GetComponentRotation();
    DesiredView.FOV = FieldOfView;
    DesiredView.AspectRatio = AspectRatio;
    DesiredView.bConstrainAspectRatio = bConstrainAspectRatio;
    DesiredView.PostProcessBlendWeight = PostProcessBlendWeight;
    // Settings are copied only at a positive weight; otherwise the view keeps the post-process
    // settings it already had.
    if (PostProcessBlendWeight > 0.f)
    {
        DesiredView.PostProcessSettings = PostProcessSettings;
    }
}

VT_IMPLEMENT_CLASS(UCameraComponent, UObject,
    VT_PROPERTY(FieldOfView, CPF_Edit)
    VT_PROPERTY(AspectRatio, CPF_Edit)
    VT_PROPERTY(bConstrainAspectRatio, CPF_Edit)
    VT_PROPERTY(PostProcessBlendWeight, CPF_Edit)
    VT_PROPERTY(PostProcessSettings, CPF_Edit))

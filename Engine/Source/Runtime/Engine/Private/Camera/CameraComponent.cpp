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
}

VT_IMPLEMENT_CLASS(UCameraComponent, UObject,
    VT_PROPERTY(FieldOfView, CPF_Edit)
    VT_PROPERTY(AspectRatio, CPF_Edit)
    VT_PROPERTY(bConstrainAspectRatio, CPF_Edit))

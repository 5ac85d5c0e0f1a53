// UCameraModifier: an object that may change a player camera's view and its view rotation
// every frame. The camera manager walks its ModifierList in order; a modifier that answers
// true stops the walk for that frame. This base changes nothing; subclasses do the work.
#pragma once

#include "Camera/CameraTypes.h"
#include "UObject/Object.h"

class AActor;
class APlayerCameraManager;

class UCameraModifier : public UObject
{
    VT_DECLARE_CLASS(UCameraModifier, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UCameraModifier(const FObjectInitializer& ObjectInitializer);

    // The camera this modifier is listed with.
    APlayerCameraManager* CameraOwner = nullptr;
    bool bDisabled = false;

    // Lists the modifier at the end of Camera's ModifierList (once) and remembers the camera.
    virtual bool AddedToCamera(APlayerCameraManager* Camera);
    virtual bool IsDisabled() const { return bDisabled; }
    // Changes InOutPOV; true stops the later modifiers this frame.
    virtual bool ModifyCamera(APlayerCameraManager* Camera, float DeltaTime, FMinimalViewInfo& InOutPOV);
    // Changes the view rotation and its pending delta; true stops the later modifiers.
    virtual bool ProcessViewRotation(AActor* ViewTarget, float DeltaTime, FRotator& OutViewRotation,
                                     FRotator& OutDeltaRot);
};

// The render scene of a world, as the game thread sees it: every call captures what the
// renderer needs of a component and hands the change to the rendering thread. A headless
// world has no scene; components then keep their render state without a proxy.
#pragma once

#include "CoreTypes.h"

class UPrimitiveComponent;

class FSceneInterface
{
public:
    virtual ~FSceneInterface() = default;

    // Makes the primitive's proxy and adds it to the scene.
    virtual void AddPrimitive(UPrimitiveComponent* Primitive) = 0;
    // Removes the primitive's proxy; the component may be registered again later.
    virtual void RemovePrimitive(UPrimitiveComponent* Primitive) = 0;
    // Drops whatever the scene still keeps about an unregistered primitive.
    virtual void ReleasePrimitive(UPrimitiveComponent* Primitive) = 0;
    // Sends the primitive's new world transform and bounds.
    virtual void UpdatePrimitiveTransform(UPrimitiveComponent* Primitive) = 0;
    // Sends the primitive's new attachment (its lighting group follows the attach root).
    virtual void UpdatePrimitiveAttachment(UPrimitiveComponent* Primitive) = 0;
    // An ERHIFeatureLevel value.
    virtual int32 GetFeatureLevel() const = 0;
};

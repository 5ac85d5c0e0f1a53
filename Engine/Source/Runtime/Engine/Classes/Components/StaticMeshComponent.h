// UStaticMeshComponent: a primitive component that shows a static mesh. The mesh asset and
// its render data are not part of this build yet, so the component is a primitive with the
// primitive's collision, overlaps, visibility and transform, and nothing drawn.
#pragma once

#include "Components/PrimitiveComponent.h"

class UStaticMeshComponent : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UStaticMeshComponent, UPrimitiveComponent, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UStaticMeshComponent(const FObjectInitializer& ObjectInitializer);
};

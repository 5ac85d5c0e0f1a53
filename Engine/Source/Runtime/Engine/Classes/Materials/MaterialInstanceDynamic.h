// A material instance made at run time, whose parameters game code changes while playing.
#pragma once

#include "Materials/MaterialInstance.h"

class UMaterialInstanceDynamic : public UMaterialInstance
{
    VT_DECLARE_CLASS(UMaterialInstanceDynamic, UMaterialInstance, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UMaterialInstanceDynamic(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // A new instance of ParentMaterial inside InOuter (the transient package when null).
    static UMaterialInstanceDynamic* Create(UMaterialInterface* ParentMaterial, UObject* InOuter);
};

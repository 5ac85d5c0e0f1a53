// A static level piece of the arena: a visible root mesh with a body mesh attached to it.
#pragma once

#include "GameFramework/Actor.h"

class UStaticMeshComponent;

class ALevelElement : public AActor
{
    VT_DECLARE_CLASS(ALevelElement, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    // Creates the two meshes, mesh_root as the visible root; able to tick.
    explicit ALevelElement(const FObjectInitializer& ObjectInitializer);

    virtual void BeginPlay() override;
    virtual void Tick(float DeltaSeconds) override;

protected:
    UStaticMeshComponent* mesh_root = nullptr;
    UStaticMeshComponent* mesh_body = nullptr;
};

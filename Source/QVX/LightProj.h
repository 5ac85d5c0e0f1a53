// ALightProj: a projector whose root mesh swings smoothly, on every machine, between random
// orientations within ±Angle_Axes / 2 degrees of its placed orientation, one swing every
// Duree_Avant_Changement_Secondes seconds.
#pragma once

#include "GameFramework/Actor.h"

class UStaticMeshComponent;

class ALightProj : public AActor
{
    VT_DECLARE_CLASS(ALightProj, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    // Creates the three meshes, Mesh_Root the root; able to tick.
    explicit ALightProj(const FObjectInitializer& ObjectInitializer);

    // Forces a 60-degree range and 5-second swings, keeps the placed orientation, resets the
    // seeded generator to 0 and picks the first target.
    virtual void BeginPlay() override;
    // Advances the swing; the frame that completes it picks the next target and stays put.
    virtual void Tick(float DeltaSeconds) override;

    // The current orientation becomes the swing's start; the target is the placed orientation
    // offset on pitch, yaw and roll by (SRand - 0.5) x Angle_Axes each.
    void PickNewOrientation();

    UStaticMeshComponent* Mesh_Root = nullptr;
    UStaticMeshComponent* Mesh_Projo = nullptr;
    UStaticMeshComponent* Mesh_Collision = nullptr;
    float Angle_Axes = 0.f;
    float Duree_Avant_Changement_Secondes = 0.f;
    FRotator m_BaseRotation = FRotator(0.f, 0.f, 0.f);
    FRotator m_FromRotation = FRotator(0.f, 0.f, 0.f);
    FRotator m_ToRotation = FRotator(0.f, 0.f, 0.f);
    float m_SwingTimer = 0.f;
};

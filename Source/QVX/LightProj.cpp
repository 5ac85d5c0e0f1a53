/*
 * Swings a projector's root mesh between random orientations. BeginPlay records the placed
 * orientation as the base and picks a first target. Each Tick advances a timer and blends from the
 * swing's start toward its target in proportion to the time elapsed; reaching the period starts a
 * new swing from wherever the mesh is. Mesh_Projo and Mesh_Collision hang under the root and
 * follow it.
 */
#include "LightProj.h"

#include "Components/StaticMeshComponent.h"
#include "Math/MathUtility.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

ALightProj::ALightProj(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    Mesh_Root = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("Mesh_Root")));
    Mesh_Projo = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("Mesh_Projo")));
    Mesh_Collision = ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(this, FName(TEXT("Mesh_Collision")));
    RootComponent = Mesh_Root;
    Mesh_Projo->AttachTo(Mesh_Root);
    Mesh_Collision->AttachTo(Mesh_Root);
    PrimaryActorTick.bCanEverTick = true;
}

void ALightProj::BeginPlay()
{
    Super::BeginPlay();
    // These assignments replace any value edited on the instance.
    Angle_Axes = 60.f;
    Duree_Avant_Changement_Secondes = 5.f;
    // Read before the first pick, so every target is drawn around where the actor was placed
    // rather than around the previous target.
    m_BaseRotation = Mesh_Root->GetComponentRotation();
    m_SwingTimer = 0.f;
    FMath::SetSRandSeed(0);
    PickNewOrientation();
}

void ALightProj::PickNewOrientation()
{
    m_FromRotation = Mesh_Root->GetComponentRotation();
    // SRand - 0.5 spans -0.5 to 0.5, so with Angle_Axes at 60 each offset stays within 30 degrees.
    const float PitchOffset = (FMath::SRand() - 0.5f) * Angle_Axes;
    const float YawOffset = (FMath::SRand() - 0.5f) * Angle_Axes;
    const float RollOffset = (FMath::SRand() - 0.5f) * Angle_Axes;
    m_ToRotation = FRotator(m_BaseRotation.Pitch + PitchOffset, m_BaseRotation.Yaw + YawOffset,
                            m_BaseRotation.Roll + RollOffset);
}

void ALightProj::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    m_SwingTimer += DeltaSeconds;
    if (m_SwingTimer >= Duree_Avant_Changement_Secondes)
    {
        m_SwingTimer = 0.f;
        PickNewOrientation();
    }
    // Example: 2.5 s into a 5 s swing gives Alpha 0.5, the midpoint between start and target.
    const float Alpha = m_SwingTimer / Duree_Avant_Changement_Secondes;
    // Component by component, without wrapping the angles.
    const FRotator Rotation(m_FromRotation.Pitch * (1.f - Alpha) + m_ToRotation.Pitch * Alpha,
                            m_FromRotation.Yaw * (1.f - Alpha) + m_ToRotation.Yaw * Alpha,
                            m_FromRotation.Roll * (1.f - Alpha) + m_ToRotation.Roll * Alpha);
    Mesh_Root->SetWorldRotation(Rotation, false);
}

namespace
{
    constexpr uint64 SubobjectField = CPF_ExportObject | CPF_InstancedReference;
}

VT_IMPLEMENT_CLASS(ALightProj, UObject,
    VT_PROPERTY(Mesh_Root, SubobjectField)
    VT_PROPERTY(Mesh_Projo, SubobjectField)
    VT_PROPERTY(Mesh_Collision, SubobjectField)
    VT_PROPERTY(Angle_Axes, CPF_Edit)
    VT_PROPERTY(Duree_Avant_Changement_Secondes, CPF_Edit))

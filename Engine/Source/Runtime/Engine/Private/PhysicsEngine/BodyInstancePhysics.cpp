// The dynamics side of FBodyInstance: simulation switch, forces, velocities, mass, damping,
// sleep, transforms and welding. Each operation acts on the body's physics actor when there is
// one and does nothing to the parts that do not exist.
#include "PhysicsEngine/BodyInstance.h"

#include "Components/PrimitiveComponent.h"
#include "Components/ShapeComponent.h"
#include "Engine/CollisionProfile.h"
#include "Math/MathUtility.h"
#include "PhysicsEngine/BodySetup.h"
#include "PhysicsEngine/PhysicsActor.h"
#include "Serialization/Archive.h"
#include "UObject/Linker.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

namespace
{
    // Packages up to this version could leave the profile name unset.
    constexpr int32 VersionUnsetProfileName = 352;
    // Packages before these versions hold settings that may not match their named profile.
    constexpr int32 VersionVerifiedProfiles = 220;
    constexpr int32 VersionShapeProfiles = 255;

    // The actor's motion can be changed by forces: it is dynamic and not kinematic.
    bool IsSimulatedDynamic(const FPhysicsActor* Actor)
    {
        return Actor != nullptr && Actor->IsDynamic() && !Actor->IsKinematic();
    }

    // Direction and magnitude of a radial force or impulse at the actor's centre of mass;
    // false when the centre lies outside the radius.
    bool ComputeRadialPush(const FPhysicsActor& Actor, const FVector& Origin, float Radius, float Strength,
                           uint8 Falloff, FVector& OutPush)
    {
        const FVector Delta = Actor.GetWorldCenterOfMass() - Origin;
        const float Distance = Delta.Size();
        if (Radius < Distance)
        {
            return false;
        }
        const FVector Direction = Distance > 0.0f ? Delta / Distance : FVector(0.f, 0.f, 0.f);
        float Magnitude = Strength;
        if (Falloff == RIF_Linear && Radius > 0.0f)
        {
            Magnitude *= 1.0f - Distance / Radius;
        }
        OutPush = Direction * Magnitude;
        return true;
    }
}

FPhysicsActor* FBodyInstance::GetActorForScene(int32 SceneType) const
{
    if (SceneType < 0)
    {
        return SyncActor != nullptr ? SyncActor : AsyncActor;
    }
    if (SceneType == 0)
    {
        return SyncActor;
    }
    return SceneType <= 2 ? AsyncActor : nullptr;
}

FPhysicsActor* FBodyInstance::GetRigidDynamic() const
{
    FPhysicsActor* const Actor = SyncActor != nullptr ? SyncActor : AsyncActor;
    return Actor != nullptr && Actor->IsDynamic() ? Actor : nullptr;
}

// ---------------------------------------------------------------- creation and release

void FBodyInstance::InitBody(UBodySetup* Setup, const FTransform& Transform, UPrimitiveComponent* PrimComp,
                             FPhysScene* InRBScene)
{
    const FVector Scale = Transform.GetScale3D();
    if (FMath::Abs(Scale.X) < 1.e-4f && FMath::Abs(Scale.Y) < 1.e-4f && FMath::Abs(Scale.Z) < 1.e-4f)
    {
        return;
    }
    OwnerComponent = PrimComp;
    BodySetup = Setup;
    Scale3D = Scale;
    if (SyncActor != nullptr || AsyncActor != nullptr || InRBScene == nullptr)
    {
        OwnerComponent = nullptr;
        BodySetup = nullptr;
        return;
    }
    // No physics library makes actors for the scene yet: the body keeps its settings and has
    // no physics body.
}

void FBodyInstance::ReleasePhysicsBodies()
{
    if (SyncActor != nullptr)
    {
        SyncActor->Release();
        SyncActor = nullptr;
    }
    if (AsyncActor != nullptr)
    {
        AsyncActor->Release();
        AsyncActor = nullptr;
    }
}

void FBodyInstance::FixupLoadedCollision(UObject* Loader)
{
    const ULinkerLoad* const Linker = Loader != nullptr ? Loader->GetLinker() : nullptr;
    const int32 Version = Linker != nullptr ? Linker->GetPackageFileVersion() : GPackageFileVersion;
    const FName CustomName = UCollisionProfile::CustomCollisionProfileName();
    if (Version <= VersionUnsetProfileName && CollisionProfileName.IsNone())
    {
        CollisionProfileName = CustomName;
    }
    if (CollisionProfileName.IsNone() || CollisionProfileName == CustomName)
    {
        return;
    }
    const bool bVerify = Version < VersionVerifiedProfiles ||
                         (Version < VersionShapeProfiles && Loader != nullptr && Loader->IsA(UShapeComponent::StaticClass()));
    if (!bVerify)
    {
        SetCollisionProfileName(CollisionProfileName);
        return;
    }
    // Old data: the name is kept only when the settings still are the profile's.
    FCollisionResponseTemplate Template;
    if (!UCollisionProfile::Get()->GetProfileRecord(CollisionProfileName, Template) ||
        !Template.Matches(ECollisionEnabled::Type(CollisionEnabled), GetObjectType(), GetResponseToChannels()))
    {
        CollisionProfileName = CustomName;
    }
}

int32 FBodyInstance::GetMemoryFootprint() const
{
    // No physics library measures its objects yet.
    return 0;
}

// ---------------------------------------------------------------- simulation

void FBodyInstance::SetSimulatePhysics(bool bSimulate, bool bMaintainPhysicsBlending)
{
    UPrimitiveComponent* const Owner = OwnerComponent.Get();
    if (bSimulate && Owner != nullptr && Owner->IsRegistered() && Owner->GetBodyInstance(NAME_None, true) == this)
    {
        if (Owner->GetAttachParent() != nullptr)
        {
            Owner->DetachFromParent(true);
        }
        else if (!bSimulatePhysics)
        {
            TArray<FBodyInstance*> WeldedBodies;
            TArray<FName> Labels;
            Owner->CollectWeldedBodies(WeldedBodies, Labels);
            for (int32 Index = 0; Index < WeldedBodies.Num(); ++Index)
            {
                FBodyInstance* const Child = WeldedBodies[Index];
                UPrimitiveComponent* const ChildOwner = Child != this ? Child->OwnerComponent.Get() : nullptr;
                if (ChildOwner != nullptr)
                {
                    const FTransform ChildSocket = ChildOwner->GetSocketTransform(Labels[Index]);
                    WeldChild(Child, ChildSocket.GetRelativeTransform(Owner->GetComponentTransform()));
                }
            }
        }
    }
    bSimulatePhysics = bSimulate;
    if (!bMaintainPhysicsBlending)
    {
        PhysicsBlendWeight = bSimulate ? 1.0f : 0.0f;
    }
    ApplySimulatePhysics();
}

void FBodyInstance::ApplySimulatePhysics()
{
    const bool bSimulating = IsSimulatingPhysics();
    FPhysicsActor* const Dynamic = GetRigidDynamic();
    if (Dynamic == nullptr)
    {
        return;
    }
    Dynamic->SetKinematic(!bSimulating);
    Dynamic->SetContinuousCollision(bSimulating && bUseCCD);
    if (bSimulatePhysics && bStartAwake)
    {
        Dynamic->WakeUp();
    }
    PhysicsBlendWeight = bSimulating ? 1.0f : 0.0f;
    bSimulatePhysics = bSimulating;
}

// ---------------------------------------------------------------- forces and impulses

void FBodyInstance::AddForce(const FVector& Force, bool bAllowSubstepping)
{
    // No substepping: the force goes to the actor at once.
    (void)bAllowSubstepping;
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->AddForce(Force, EPhysicsForceMode::Force);
    }
}

void FBodyInstance::AddForceAtLocation(const FVector& Force, const FVector& Location, bool bAllowSubstepping)
{
    (void)bAllowSubstepping;
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->AddForceAtPosition(Force, Location, EPhysicsForceMode::Force);
    }
}

void FBodyInstance::AddTorque(const FVector& Torque, bool bAllowSubstepping)
{
    (void)bAllowSubstepping;
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->AddTorque(Torque, EPhysicsForceMode::Force);
    }
}

void FBodyInstance::AddImpulse(const FVector& Impulse, bool bVelChange)
{
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->AddForce(Impulse, bVelChange ? EPhysicsForceMode::VelocityChange : EPhysicsForceMode::Impulse);
    }
}

void FBodyInstance::AddAngularImpulse(const FVector& AngularImpulse, bool bVelChange)
{
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->AddTorque(AngularImpulse, bVelChange ? EPhysicsForceMode::VelocityChange : EPhysicsForceMode::Impulse);
    }
}

void FBodyInstance::AddImpulseAtLocation(const FVector& Impulse, const FVector& Location)
{
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->AddForceAtPosition(Impulse, Location, EPhysicsForceMode::Impulse);
    }
}

void FBodyInstance::AddRadialForce(const FVector& Origin, float Radius, float Strength, uint8 Falloff)
{
    FPhysicsActor* const Actor = GetRigidDynamic();
    FVector Push;
    if (IsSimulatedDynamic(Actor) && ComputeRadialPush(*Actor, Origin, Radius, Strength, Falloff, Push))
    {
        Actor->AddForce(Push, EPhysicsForceMode::Force);
    }
}

void FBodyInstance::AddRadialImpulse(const FVector& Origin, float Radius, float Strength, uint8 Falloff, bool bVelChange)
{
    FPhysicsActor* const Actor = GetRigidDynamic();
    FVector Push;
    if (IsSimulatedDynamic(Actor) && ComputeRadialPush(*Actor, Origin, Radius, Strength, Falloff, Push))
    {
        Actor->AddForce(Push, bVelChange ? EPhysicsForceMode::VelocityChange : EPhysicsForceMode::Impulse);
    }
}

// ---------------------------------------------------------------- velocities and transforms

void FBodyInstance::SetLinearVelocity(const FVector& NewVel, bool bAddToCurrent)
{
    if (FPhysicsActor* const Actor = GetRigidDynamic())
    {
        Actor->SetLinearVelocity(bAddToCurrent ? Actor->GetLinearVelocity() + NewVel : NewVel);
    }
}

void FBodyInstance::SetAngularVelocity(const FVector& NewAngVel, bool bAddToCurrent)
{
    if (FPhysicsActor* const Actor = GetRigidDynamic())
    {
        Actor->SetAngularVelocity(bAddToCurrent ? Actor->GetAngularVelocity() + NewAngVel : NewAngVel);
    }
}

void FBodyInstance::SetPhysicsMaxAngularVelocity(float NewMaxAngVel, bool bAddToCurrent)
{
    MaxAngularVelocity = bAddToCurrent ? MaxAngularVelocity + NewMaxAngVel : NewMaxAngVel;
    if (FPhysicsActor* const Actor = GetRigidDynamic())
    {
        Actor->SetMaxAngularVelocity(MaxAngularVelocity);
    }
}

FVector FBodyInstance::GetWorldVelocity() const
{
    const FPhysicsActor* const Actor = GetRigidDynamic();
    return Actor != nullptr ? Actor->GetLinearVelocity() : FVector(0.f, 0.f, 0.f);
}

FVector FBodyInstance::GetWorldAngularVelocity() const
{
    const FPhysicsActor* const Actor = GetRigidDynamic();
    return Actor != nullptr ? Actor->GetAngularVelocity() : FVector(0.f, 0.f, 0.f);
}

FVector FBodyInstance::GetCenterOfMass() const
{
    const FPhysicsActor* const Actor = GetRigidDynamic();
    return Actor != nullptr ? Actor->GetWorldCenterOfMass() : FVector(0.f, 0.f, 0.f);
}

void FBodyInstance::SetBodyTransform(const FTransform& NewTransform, bool bTeleport)
{
    (void)bTeleport;
    FPhysicsActor* const Actor = GetActorForScene(-1);
    if (Actor == nullptr)
    {
        return;
    }
    const FTransform Pose(NewTransform.GetRotation(), NewTransform.GetTranslation());
    if (Actor->GetGlobalPose().NearlyEquals(Pose, 1.e-4f))
    {
        return;
    }
    Actor->SetGlobalPose(Pose);
}

bool FBodyInstance::UpdateBodyScale(const FVector& InScale3D)
{
    // The body holds no shapes whose geometry could be rebuilt for the new scale.
    (void)InScale3D;
    return false;
}

// ---------------------------------------------------------------- mass, damping, sleep

float FBodyInstance::GetBodyMass() const
{
    const FPhysicsActor* const Actor = GetRigidDynamic();
    return Actor != nullptr ? Actor->GetMass() : 0.0f;
}

void FBodyInstance::SetMassScale(float InMassScale)
{
    MassScale = InMassScale;
    UpdateMassProperties();
}

void FBodyInstance::UpdateMassProperties()
{
    // The mass comes from the shapes' volume and density; without shapes the actor keeps the
    // mass it has.
}

void FBodyInstance::ApplyDamping()
{
    if (FPhysicsActor* const Actor = GetRigidDynamic())
    {
        Actor->SetDamping(LinearDamping, AngularDamping);
    }
}

bool FBodyInstance::IsAwake() const
{
    const FPhysicsActor* const Actor = GetRigidDynamic();
    return Actor != nullptr && !Actor->IsSleeping();
}

void FBodyInstance::Wake()
{
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->WakeUp();
    }
}

void FBodyInstance::PutToSleep()
{
    FPhysicsActor* const Actor = GetRigidDynamic();
    if (IsSimulatedDynamic(Actor))
    {
        Actor->PutToSleep();
    }
}

// ---------------------------------------------------------------- settings pushed to the body

void FBodyInstance::CreateAxisLock()
{
    // The axis lock is a joint of the physics library between the body and the world; without
    // a library there is nothing to join.
}

void FBodyInstance::SetPhysMaterialOverride(UPhysicalMaterial* NewPhysMaterial)
{
    PhysMaterialOverride = NewPhysMaterial;
    UpdatePhysicalMaterials();
}

void FBodyInstance::UpdatePhysicalMaterials()
{
    // Materials go to the shapes; the body holds none.
}

void FBodyInstance::SetNotifyRigidBodyCollision(bool bNewNotifyRigidBodyCollision)
{
    bNotifyRigidBodyCollision = bNewNotifyRigidBodyCollision;
    UpdatePhysicsFilterData();
}

const FWalkableSlopeOverride& FBodyInstance::GetWalkableSlopeOverride() const
{
    const UBodySetup* const Setup = BodySetup.Get();
    if (bOverrideWalkableSlopeOnInstance || Setup == nullptr)
    {
        return WalkableSlopeOverride;
    }
    return Setup->WalkableSlopeOverride;
}

// ---------------------------------------------------------------- welding

bool FBodyInstance::WeldChild(FBodyInstance* Child, const FTransform& RelativeTransform)
{
    // Welding rebuilds the child's shapes on this body's actor; bodies hold no shapes yet.
    (void)Child;
    (void)RelativeTransform;
    return false;
}

void FBodyInstance::UnweldChild(FBodyInstance* Child)
{
    // No shapes of the child live on this body's actor.
    (void)Child;
}

VT_IMPLEMENT_STRUCT(FWalkableSlopeOverride, "/Script/Engine", 0,
    VT_PROPERTY(WalkableSlopeBehavior, CPF_Edit)
    VT_PROPERTY(WalkableSlopeAngle, CPF_Edit))

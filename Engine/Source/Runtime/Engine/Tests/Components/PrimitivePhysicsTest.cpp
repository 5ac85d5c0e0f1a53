/*
 * Checks how a primitive component's physics API reaches its body instance and, through that body,
 * a recording physics actor from the test support header. Before each test the fixture builds two
 * damage types. NewSimulatingPrimitive then binds a fresh primitive's body to the one shared
 * FRecordingPhysicsActor member and lists it, so that TearDown can unbind it before the actor is
 * destroyed. Each test calls the component and then reads what the actor recorded: pushes with
 * their kind, amount, position and mode, wake and pose-write counts, velocities and sleep state.
 * Tests that need physics state point the world's physics scene at a static byte's address, and
 * TearDown clears it.
 */
#include "PrimitiveTestSupport.h"

#include "UObject/ReflectionTraits.h"

#include "Engine/DamageEvents.h"
#include "Engine/RepMovement.h"
#include "GameFramework/DamageType.h"
#include "PhysicalMaterials/PhysicalMaterial.h"
#include "Math/MathUtility.h"

#include <cmath>
#include <cstring>
#include <limits>

// Implements the reflection class of the probe component that both test fixtures create through
// NewPrimitive.
VT_IMPLEMENT_CLASS(UPrimitiveProbeComponent, UObject)

// Damage types whose class defaults the physical reaction reads.
class UPushingDamageType : public UDamageType
{
    VT_DECLARE_CLASS(UPushingDamageType, UDamageType, 0, 0, "/Script/PrimitiveComponentTests", "Engine")
public:
    explicit UPushingDamageType(const FObjectInitializer& ObjectInitializer) : UDamageType(ObjectInitializer)
    {
        // The point damage test expects an impulse of this size along the normalised shot
        // direction: (0, 3, 4) has length 5, so the push is 500 × (0, 0.6, 0.8) = (0, 300, 400).
        DamageImpulse = 500.0f;
        // Makes radial damage arrive as a velocity change rather than an impulse, which the radial
        // case at the end of the damage test checks.
        bRadialDamageVelChange = true;
    }
};
VT_IMPLEMENT_CLASS(UPushingDamageType, UObject)

class UHarmlessDamageType : public UDamageType
{
    VT_DECLARE_CLASS(UHarmlessDamageType, UDamageType, 0, 0, "/Script/PrimitiveComponentTests", "Engine")
public:
    explicit UHarmlessDamageType(const FObjectInitializer& ObjectInitializer) : UDamageType(ObjectInitializer)
    {
        // With no impulse strength the damage still lands but produces no push, even with a usable
        // shot direction.
        DamageImpulse = 0.0f;
    }
};
VT_IMPLEMENT_CLASS(UHarmlessDamageType, UObject)

namespace
{
// Stands for a physics scene: bodies only test it for null.
uint8 GPhysicsSceneStandIn = 0;

// The fixture's single recording actor is shared by every primitive a test creates through
// NewSimulatingPrimitive, so pushes and wakes from several primitives land in one record.
class PrimitivePhysicsTest : public PrimitiveTestBase
{
protected:
    void SetUp() override
    {
        PrimitiveTestBase::SetUp();
        // The damage-type classes must be built before the damage test asks for their StaticClass.
        UPushingDamageType::StaticBuildClass();
        UHarmlessDamageType::StaticBuildClass();
    }

    // A primitive whose body has the recording actor and simulates.
    UPrimitiveProbeComponent* NewSimulatingPrimitive()
    {
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        // Binds the body to this component and to the recording actor; without that actor the
        // getters answer zero, as the first test shows.
        Primitive->BodyInstance.OwnerComponent = Primitive;
        Primitive->BodyInstance.SyncActor = &Actor;
        // Simulation is switched on only after the actor is bound, so the actor receives the
        // switch and becomes non-kinematic.
        Primitive->SetSimulatePhysics(true);
        // Resets the wake count after setup, so a test such as the gravity test counts only the
        // wakes its own calls cause.
        Actor.Wakes = 0;
        // Listed so TearDown can unbind the body from the actor.
        WithActor.Add(Primitive);
        return Primitive;
    }

    void TearDown() override
    {
        // The actor dies with the test; the components may be destroyed later.
        for (UPrimitiveProbeComponent* const Primitive : WithActor)
        {
            // Clearing the pointer leaves no body referring to the fixture's actor member once
            // that member is gone.
            Primitive->BodyInstance.SyncActor = nullptr;
        }
        // Some tests set the scene to the address of a static byte; it is cleared so no later test
        // inherits it.
        World->PhysScene = nullptr;
        PrimitiveTestBase::TearDown();
    }

    // Records every call that reaches it through a body's SyncActor; gtest constructs the fixture
    // per test, so each test starts with an empty record.
    FRecordingPhysicsActor Actor;
    // Primitives whose body points at Actor, unbound again in TearDown.
    TArray<UPrimitiveProbeComponent*> WithActor;
};
} // namespace

TEST_F(PrimitivePhysicsTest, WithoutAPhysicsBodyEveryGetterAnswersZero)
{
    // NewPrimitive gives a component whose body has no actor, so every physics query falls back to
    // its empty answer.
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    Primitive->ComponentVelocity = FVector(3.f, 0.f, 0.f);
    Primitive->SetSimulatePhysics(true);

    // The setting is kept for when a body exists, but nothing simulates.
    EXPECT_TRUE(Primitive->BodyInstance.bSimulatePhysics);
    EXPECT_FALSE(Primitive->IsSimulatingPhysics());
    EXPECT_FALSE(Primitive->IsAnySimulatingPhysics());
    // Mass and velocity getters return zero rather than stale values when no actor is bound.
    EXPECT_EQ(Primitive->GetMass(), 0.0f);
    EXPECT_EQ(Primitive->CalculateMass(NAME_None), 0.0f);
    EXPECT_EQ(Primitive->GetPhysicsLinearVelocity(NAME_None), FVector(0.f));
    EXPECT_EQ(Primitive->GetPhysicsAngularVelocity(NAME_None), FVector(0.f));
    EXPECT_EQ(Primitive->GetCenterOfMass(NAME_None), FVector(0.f));
    EXPECT_FALSE(Primitive->RigidBodyIsAwake(NAME_None));
    EXPECT_FALSE(Primitive->HasValidPhysicsState());
    // Not simulating: the scene component's velocity.
    EXPECT_EQ(Primitive->GetComponentVelocity(), FVector(3.f, 0.f, 0.f));
    FRigidBodyState State;
    // With no actor the state cannot be read and the call reports failure.
    EXPECT_FALSE(Primitive->GetRigidBodyState(State, NAME_None));

    // Calls without a body change nothing and do not fail.
    Primitive->AddImpulse(FVector(1.f, 0.f, 0.f), NAME_None, false);
    Primitive->SetPhysicsLinearVelocity(FVector(1.f, 0.f, 0.f), false, NAME_None);
    Primitive->WakeRigidBody(NAME_None);
    EXPECT_EQ(Primitive->GetPhysicsLinearVelocity(NAME_None), FVector(0.f));

    // An overridden mass answers without a body.
    Primitive->BodyInstance.bOverrideMass = true;
    Primitive->BodyInstance.MassInKg = 42.0f;
    // The override is answered from BodyInstance fields alone, so no actor is needed.
    EXPECT_EQ(Primitive->CalculateMass(NAME_None), 42.0f);
}

TEST_F(PrimitivePhysicsTest, SimulatingBodyAnswersFromItsActor)
{
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    EXPECT_TRUE(Primitive->IsSimulatingPhysics());
    // Turning simulation on with an actor bound makes that actor non-kinematic.
    EXPECT_FALSE(Actor.bKinematic);
    // A simulating body starts with full physics blend weight.
    EXPECT_EQ(Primitive->BodyInstance.PhysicsBlendWeight, 1.0f);

    Actor.LinearVelocity = FVector(1.f, 2.f, 3.f);
    Actor.AngularVelocity = FVector(0.f, 90.f, 0.f);
    Actor.CenterOfMass = FVector(5.f, 0.f, 0.f);
    EXPECT_EQ(Primitive->GetPhysicsLinearVelocity(NAME_None), FVector(1.f, 2.f, 3.f));
    // While simulating, the component velocity is read from the body rather than from
    // ComponentVelocity.
    EXPECT_EQ(Primitive->GetComponentVelocity(), FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Primitive->GetPhysicsAngularVelocity(NAME_None), FVector(0.f, 90.f, 0.f));
    EXPECT_EQ(Primitive->GetCenterOfMass(NAME_None), FVector(5.f, 0.f, 0.f));
    // The test never sets a mass, so 10 is what the recording actor reports, not a value set here.
    EXPECT_EQ(Primitive->GetMass(), 10.0f);

    // The add flag sums with the current velocity: (1, 2, 3) + (1, 0, 0) = (2, 2, 3).
    Primitive->SetPhysicsLinearVelocity(FVector(1.f, 0.f, 0.f), true, NAME_None);
    EXPECT_EQ(Actor.LinearVelocity, FVector(2.f, 2.f, 3.f));
    // Without the add flag the new angular velocity replaces the old one.
    Primitive->SetAllPhysicsAngularVelocity(FVector(0.f, 0.f, 10.f), false);
    EXPECT_EQ(Actor.AngularVelocity, FVector(0.f, 0.f, 10.f));
    Primitive->SetPhysicsMaxAngularVelocity(100.0f, true, NAME_None);
    EXPECT_EQ(Actor.MaxAngularVelocity, 500.0f);

    // Damping setters write through to the actor, and the getter reads the value back.
    Primitive->SetLinearDamping(0.5f);
    Primitive->SetAngularDamping(0.25f);
    EXPECT_EQ(Actor.LinearDamping, 0.5f);
    EXPECT_EQ(Actor.AngularDamping, 0.25f);
    EXPECT_EQ(Primitive->GetLinearDamping(), 0.5f);

    // The all-bodies helpers reach the single body, and the awake state is read back from the
    // actor.
    Primitive->PutAllRigidBodiesToSleep();
    EXPECT_FALSE(Primitive->RigidBodyIsAwake(NAME_None));
    Primitive->WakeAllRigidBodies();
    EXPECT_TRUE(Primitive->RigidBodyIsAwake(NAME_None));

    // Turning simulation off makes the actor kinematic again.
    Primitive->SetSimulatePhysics(false);
    EXPECT_TRUE(Actor.bKinematic);
    EXPECT_FALSE(Primitive->IsSimulatingPhysics());
}

TEST_F(PrimitivePhysicsTest, ForcesAndImpulsesReachTheActorInTheirModes)
{
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    // Seven calls, each recorded by the actor in call order, which the table below matches entry
    // by entry.
    Primitive->AddForce(FVector(1.f, 0.f, 0.f), NAME_None);
    Primitive->AddForceAtLocation(FVector(2.f, 0.f, 0.f), FVector(0.f, 0.f, 5.f), NAME_None);
    Primitive->AddTorque(FVector(3.f, 0.f, 0.f), NAME_None);
    // The last argument picks the force mode: false records an impulse, true a velocity change.
    Primitive->AddImpulse(FVector(4.f, 0.f, 0.f), NAME_None, false);
    Primitive->AddImpulse(FVector(5.f, 0.f, 0.f), NAME_None, true);
    Primitive->AddAngularImpulse(FVector(6.f, 0.f, 0.f), NAME_None, true);
    // The at-location impulse is recorded as a force at a position with impulse mode, not as a
    // plain force.
    Primitive->AddImpulseAtLocation(FVector(7.f, 0.f, 0.f), FVector(1.f, 1.f, 1.f), NAME_None);

    struct FExpected
    {
        const char* Kind;
        float Amount;
        EPhysicsForceMode Mode;
    };
    // Only the X component is compared, since every call above pushes along X with a distinct
    // size.
    const FExpected Expected[] = {
        {"Force", 1.f, EPhysicsForceMode::Force},
        {"ForceAtPosition", 2.f, EPhysicsForceMode::Force},
        {"Torque", 3.f, EPhysicsForceMode::Force},
        {"Force", 4.f, EPhysicsForceMode::Impulse},
        {"Force", 5.f, EPhysicsForceMode::VelocityChange},
        {"Torque", 6.f, EPhysicsForceMode::VelocityChange},
        {"ForceAtPosition", 7.f, EPhysicsForceMode::Impulse},
    };
    ASSERT_EQ(Actor.Pushes.Num(), int32(sizeof(Expected) / sizeof(Expected[0])));
    for (int32 Index = 0; Index < Actor.Pushes.Num(); ++Index)
    {
        EXPECT_STREQ(Actor.Pushes[Index].Kind, Expected[Index].Kind) << Index;
        EXPECT_EQ(Actor.Pushes[Index].Amount.X, Expected[Index].Amount) << Index;
        EXPECT_EQ(Actor.Pushes[Index].Mode, Expected[Index].Mode) << Index;
    }
    // The application point is kept only for at-location pushes; the force at (0, 0, 5) carries
    // it.
    EXPECT_EQ(Actor.Pushes[1].Position, FVector(0.f, 0.f, 5.f));

    // A kinematic body takes no forces.
    Primitive->SetSimulatePhysics(false);
    // Once simulation is off the body drops the force, so the count stays at seven.
    Primitive->AddForce(FVector(1.f, 0.f, 0.f), NAME_None);
    EXPECT_EQ(Actor.Pushes.Num(), 7);
}

TEST_F(PrimitivePhysicsTest, RadialPushesFallOffAndCanBeIgnored)
{
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    // The radial origin is the world origin, so the body's centre of mass sits 60 units away.
    Actor.CenterOfMass = FVector(60.f, 0.f, 0.f);

    // Outside the radius: nothing.
    Primitive->AddRadialForce(FVector(0.f), 50.0f, 1000.0f, RIF_Linear);
    // A radius of 50 does not reach 60 units, so nothing is pushed.
    EXPECT_EQ(Actor.Pushes.Num(), 0);

    // Linear falloff scales by 1 − distance/radius: 1000 × (1 − 60/120) = 500, along the direction
    // from the origin to the centre of mass, which is +X.
    Primitive->AddRadialForce(FVector(0.f), 120.0f, 1000.0f, RIF_Linear);
    ASSERT_EQ(Actor.Pushes.Num(), 1);
    EXPECT_TRUE(VectorsNear(Actor.Pushes[0].Amount, FVector(500.f, 0.f, 0.f)));
    EXPECT_EQ(Actor.Pushes[0].Mode, EPhysicsForceMode::Force);

    // Constant falloff applies the full 1000 anywhere inside the radius, and the true flag turns
    // it into a velocity change.
    Primitive->AddRadialImpulse(FVector(0.f), 120.0f, 1000.0f, RIF_Constant, true);
    ASSERT_EQ(Actor.Pushes.Num(), 2);
    EXPECT_TRUE(VectorsNear(Actor.Pushes[1].Amount, FVector(1000.f, 0.f, 0.f)));
    EXPECT_EQ(Actor.Pushes[1].Mode, EPhysicsForceMode::VelocityChange);

    // With both ignore flags set, neither call records a push, whatever the falloff.
    Primitive->bIgnoreRadialImpulse = true;
    Primitive->bIgnoreRadialForce = true;
    Primitive->AddRadialImpulse(FVector(0.f), 120.0f, 1000.0f, RIF_Constant, false);
    Primitive->AddRadialForce(FVector(0.f), 120.0f, 1000.0f, RIF_Constant);
    EXPECT_EQ(Actor.Pushes.Num(), 2);
}

TEST_F(PrimitivePhysicsTest, GravityChangesOnlyWhenItDiffersAndWakesWhenEnabled)
{
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    // The actor starts asleep so that any wake shows in both the count and the flag.
    Actor.bSleeping = true;

    // Gravity is already on by default, so asking for it again changes nothing and does not wake
    // the body.
    Primitive->SetEnableGravity(true);
    EXPECT_EQ(Actor.Wakes, 0);
    EXPECT_TRUE(Actor.bSleeping);

    // Turning gravity off reaches the actor but does not wake it.
    Primitive->SetEnableGravity(false);
    EXPECT_FALSE(Primitive->IsGravityEnabled());
    EXPECT_FALSE(Actor.bGravity);
    EXPECT_EQ(Actor.Wakes, 0);

    // Only the change back to on wakes a sleeping body, and it does so once.
    Primitive->SetEnableGravity(true);
    EXPECT_TRUE(Primitive->IsGravityEnabled());
    EXPECT_TRUE(Actor.bGravity);
    EXPECT_EQ(Actor.Wakes, 1);
    EXPECT_FALSE(Actor.bSleeping);
}

TEST_F(PrimitivePhysicsTest, SettingsReachTheOwnBody)
{
    // No actor is bound: these setters write only to BodyInstance fields, which the test reads
    // directly.
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();

    Primitive->SetLockedAxis(ELockedAxis::Z);
    EXPECT_EQ(Primitive->BodyInstance.LockedAxisMode, ELockedAxis::Z);

    Primitive->SetAllMassScale(3.0f);
    EXPECT_EQ(Primitive->BodyInstance.MassScale, 3.0f);

    UPhysicalMaterial* const Material = NewObject<UPhysicalMaterial>(GetTransientPackageObject());
    Primitive->SetPhysMaterialOverride(Material);
    EXPECT_EQ(Primitive->BodyInstance.PhysMaterialOverride, Material);

    Primitive->SetNotifyRigidBodyCollision(true);
    EXPECT_TRUE(Primitive->BodyInstance.bNotifyRigidBodyCollision);

    FWalkableSlopeOverride Override;
    Override.WalkableSlopeBehavior = WalkableSlope_Increase;
    Override.WalkableSlopeAngle = 30.0f;
    Primitive->SetWalkableSlopeOverride(Override);
    // Setting an override also flags the instance so it uses its own slope settings.
    EXPECT_TRUE(Primitive->BodyInstance.bOverrideWalkableSlopeOnInstance);
    EXPECT_EQ(Primitive->GetWalkableSlopeOverride().WalkableSlopeAngle, 30.0f);

    // A pending-kill component keeps its lock.
    Primitive->MarkPendingKill();
    // The lock stays at Z because the setter does nothing on a component marked pending kill.
    Primitive->SetLockedAxis(ELockedAxis::X);
    EXPECT_EQ(Primitive->BodyInstance.LockedAxisMode, ELockedAxis::Z);
}

TEST_F(PrimitivePhysicsTest, PointAndRadialDamagePushSimulatingBodies)
{
    struct FCase
    {
        const char* Label;
        UClass* DamageType;
        FVector ShotDirection;
        bool bSimulating;
        bool bExpectPush;
    };
    // A shot direction of length 0.00001 counts as zero, so it cannot be normalised into a push.
    const FCase Cases[] = {
        {"pushes along the shot", UPushingDamageType::StaticClass(), FVector(0.f, 3.f, 4.f), true, true},
        {"zero shot direction", UPushingDamageType::StaticClass(), FVector(0.f, 0.f, 0.00001f), true, false},
        {"no impulse in the type", UHarmlessDamageType::StaticClass(), FVector(1.f, 0.f, 0.f), true, false},
        {"body not simulating", UPushingDamageType::StaticClass(), FVector(1.f, 0.f, 0.f), false, false},
    };
    for (const FCase& C : Cases)
    {
        // Each row makes a new primitive on the same shared actor, so the record is cleared first.
        Actor.Pushes.Reset();
        UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
        // Switching simulation off after NewSimulatingPrimitive makes that row's body kinematic.
        Primitive->SetSimulatePhysics(C.bSimulating);
        FHitResult Hit;
        Hit.ImpactPoint = FVector(10.f, 20.f, 30.f);
        const FPointDamageEvent Event(5.0f, Hit, C.ShotDirection, C.DamageType);
        // Damage goes in through ReceiveComponentDamage, and the damage type's class defaults
        // decide strength and mode.
        Primitive->ReceiveComponentDamage(5.0f, Event, nullptr, nullptr);
        if (!C.bExpectPush)
        {
            EXPECT_EQ(Actor.Pushes.Num(), 0) << C.Label;
            continue;
        }
        ASSERT_EQ(Actor.Pushes.Num(), 1) << C.Label;
        EXPECT_STREQ(Actor.Pushes[0].Kind, "ForceAtPosition") << C.Label;
        EXPECT_TRUE(VectorsNear(Actor.Pushes[0].Amount, FVector(0.f, 300.f, 400.f))) << C.Label;
        // The push is applied at the hit's impact point and recorded as a force at a position.
        EXPECT_EQ(Actor.Pushes[0].Position, FVector(10.f, 20.f, 30.f)) << C.Label;
        EXPECT_EQ(Actor.Pushes[0].Mode, EPhysicsForceMode::Impulse) << C.Label;
    }

    // Radial damage: a linear radial impulse of the type's strength, velocity change as the
    // type says.
    Actor.Pushes.Reset();
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    Actor.CenterOfMass = FVector(50.f, 0.f, 0.f);
    FRadialDamageEvent Radial;
    Radial.DamageTypeClass = UPushingDamageType::StaticClass();
    Radial.Params.OuterRadius = 100.0f;
    Primitive->ReceiveComponentDamage(5.0f, Radial, nullptr, nullptr);
    ASSERT_EQ(Actor.Pushes.Num(), 1);
    // With an outer radius of 100 and the centre of mass 50 along X, linear falloff gives the
    // type's 500 × (1 − 50/100) = 250 along +X.
    EXPECT_TRUE(VectorsNear(Actor.Pushes[0].Amount, FVector(250.f, 0.f, 0.f)));
    EXPECT_EQ(Actor.Pushes[0].Mode, EPhysicsForceMode::VelocityChange);
}

TEST_F(PrimitivePhysicsTest, WeldingFollowsTheRootsSimulation)
{
    UPrimitiveProbeComponent* const Parent = NewPrimitive();
    UPrimitiveProbeComponent* const Child = NewPrimitive();
    ASSERT_TRUE(Child->AttachTo(Parent));

    // Only to the current attachment.
    UPrimitiveProbeComponent* const Stranger = NewPrimitive();
    // Welding is refused to a component the child is not attached to, and nothing is marked.
    EXPECT_FALSE(Child->WeldTo(Stranger, NAME_None, false));
    EXPECT_FALSE(Child->BodyInstance.bWelded);

    // A simulating child is welded only when forced.
    Child->BodyInstance.bSimulatePhysics = true;
    // A simulating child is refused when the force flag is not set.
    EXPECT_FALSE(Child->WeldTo(Parent, NAME_None, false));
    EXPECT_FALSE(Child->BodyInstance.bWelded);

    // A root that does not simulate: the child is marked welded but keeps its own body and
    // stops simulating.
    EXPECT_FALSE(Child->WeldTo(Parent, NAME_None, true));
    EXPECT_TRUE(Child->BodyInstance.bWelded);
    EXPECT_EQ(Child->BodyInstance.WeldParentBody, nullptr);
    EXPECT_FALSE(Child->BodyInstance.bSimulatePhysics);
    // With no parent body to take over, the welded lookup falls back to the child's own instance.
    EXPECT_EQ(Child->GetBodyInstance(NAME_None, true), &Child->BodyInstance);

    // A simulating root takes the child's body.
    Parent->BodyInstance.bSimulatePhysics = true;
    // Once the root simulates, the weld succeeds and the child's body points at the parent's
    // instance.
    EXPECT_TRUE(Child->WeldTo(Parent, NAME_None, false));
    EXPECT_EQ(Child->BodyInstance.WeldParentBody, &Parent->BodyInstance);
    EXPECT_EQ(Child->GetBodyInstance(NAME_None, true), &Parent->BodyInstance);
    // Passing false asks for the component's own instance and ignores the weld.
    EXPECT_EQ(Child->GetBodyInstance(NAME_None, false), &Child->BodyInstance);

    // A grandchild welded below the child reaches the same root.
    UPrimitiveProbeComponent* const Grandchild = NewPrimitive();
    ASSERT_TRUE(Grandchild->AttachTo(Child));
    EXPECT_TRUE(Grandchild->WeldTo(Child, NAME_None, false));
    // The grandchild's parent body is the root's instance, not the child's, because the child is
    // itself welded to the root.
    EXPECT_EQ(Grandchild->BodyInstance.WeldParentBody, &Parent->BodyInstance);

    TArray<FBodyInstance*> Bodies;
    TArray<FName> Labels;
    // Collects the root and each welded descendant in attachment order: parent, child, grandchild.
    Parent->CollectWeldedBodies(Bodies, Labels);
    ASSERT_EQ(Bodies.Num(), 3);
    EXPECT_EQ(Bodies[0], &Parent->BodyInstance);
    EXPECT_EQ(Bodies[1], &Child->BodyInstance);
    EXPECT_EQ(Bodies[2], &Grandchild->BodyInstance);

    // Un-welding frees the child again.
    Child->RegisterComponentWithWorld(World);
    Child->UnWeldFromParent();
    EXPECT_FALSE(Child->BodyInstance.bWelded);
    EXPECT_EQ(Child->BodyInstance.WeldParentBody, nullptr);
    // After un-welding, the welded lookup returns the child's own instance again.
    EXPECT_EQ(Child->GetBodyInstance(NAME_None, true), &Child->BodyInstance);
}

TEST_F(PrimitivePhysicsTest, PhysicsStateNeedsASetupAScaleAndCollision)
{
    UBodySetup* const Setup = NewObject<UBodySetup>(GetTransientPackageObject());
    // Set before any row registers, so every row runs with a scene present; TearDown clears it.
    World->PhysScene = reinterpret_cast<FPhysScene*>(&GPhysicsSceneStandIn);

    struct FCase
    {
        const char* Label;
        bool bWithSetup;
        FVector Scale;
        bool bCollision;
        bool bAlwaysCreate;
        bool bExpectState;
        bool bExpectBodyInit;
    };
    // A missing setup or a zero scale axis still creates physics state but leaves the body
    // uninitialised; disabling collision suppresses physics state unless bAlwaysCreatePhysicsState
    // is set.
    const FCase Cases[] = {
        {"setup and scale", true, FVector(2.f), true, false, true, true},
        {"no body setup", false, FVector(2.f), true, false, true, false},
        {"a zero scale axis", true, FVector(1.f, 0.f, 1.f), true, false, true, false},
        {"no collision", true, FVector(2.f), false, false, false, false},
        {"no collision, always create", true, FVector(2.f), false, true, true, true},
    };
    for (const FCase& C : Cases)
    {
        UPrimitiveProbeComponent* const Primitive = NewPrimitive();
        Primitive->ProbeBodySetup = C.bWithSetup ? Setup : nullptr;
        // Scale is set before registration so that body initialisation copies it into Scale3D.
        Primitive->SetRelativeScale3D(C.Scale);
        Primitive->bAlwaysCreatePhysicsState = C.bAlwaysCreate;
        if (!C.bCollision)
        {
            Primitive->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        }
        // Registration creates physics state and, when the row allows it, initialises the body
        // from the setup.
        Primitive->RegisterComponentWithWorld(World);
        EXPECT_EQ(Primitive->IsPhysicsStateCreated(), C.bExpectState) << C.Label;
        EXPECT_EQ(Primitive->BodyInstance.BodySetup.Get(), C.bExpectBodyInit ? Setup : nullptr) << C.Label;
        if (C.bExpectBodyInit)
        {
            EXPECT_EQ(Primitive->BodyInstance.OwnerComponent.Get(), Primitive) << C.Label;
            EXPECT_EQ(Primitive->BodyInstance.Scale3D, C.Scale) << C.Label;
        }
        // No physics library makes an actor.
        EXPECT_FALSE(Primitive->HasValidPhysicsState()) << C.Label;
        // Each row is unregistered so the next starts from a fresh registration.
        Primitive->UnregisterComponent();
    }
}

TEST_F(PrimitivePhysicsTest, PhysicsStateMovesAndReleasesTheBody)
{
    World->PhysScene = reinterpret_cast<FPhysScene*>(&GPhysicsSceneStandIn);
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    Primitive->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Primitive->IsPhysicsStateCreated());
    // The actor is bound only after registration; HasValidPhysicsState then reports true because
    // an actor exists.
    Primitive->BodyInstance.SyncActor = &Actor;
    WithActor.Add(Primitive);
    EXPECT_TRUE(Primitive->HasValidPhysicsState());

    // Moving the component writes the new pose into the actor.
    Primitive->SetWorldLocation(FVector(100.f, 0.f, 0.f));
    EXPECT_TRUE(VectorsNear(Actor.Pose.GetTranslation(), FVector(100.f, 0.f, 0.f)));
    // Baseline count for checking that an unchanged transform writes nothing.
    const int32 Writes = Actor.PoseWrites;
    // The same place again moves nothing.
    Primitive->UpdateComponentToWorld();
    EXPECT_EQ(Actor.PoseWrites, Writes);

    // Unregistering releases the actor exactly once and clears the body's pointer to it.
    Primitive->UnregisterComponent();
    EXPECT_EQ(Actor.Releases, 1);
    EXPECT_EQ(Primitive->BodyInstance.SyncActor, nullptr);
}

TEST_F(PrimitivePhysicsTest, ReplicatedStatesThatAreNotFiniteNeverReachTheBody)
{
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    // Starting pose and velocity that every row must leave untouched.
    Actor.Pose = FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(1.f, 2.f, 3.f));
    Actor.LinearVelocity = FVector(4.f, 0.f, 0.f);
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();

    struct FCase
    {
        const char* Label;
        FVector Position;
        FQuat Rotation;
        FVector LinVel;
        FVector AngVel;
    };
    // Rows cover NaN and infinite components and quaternions that are not unit length; each is
    // rejected the same way.
    const FCase Cases[] = {
        {"NaN rotation", FVector(0.f), FQuat(NaN, 0.f, 0.f, NaN), FVector(0.f), FVector(0.f)},
        {"NaN position", FVector(NaN, 0.f, 0.f), FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f), FVector(0.f)},
        {"infinite position", FVector(0.f, Inf, 0.f), FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f), FVector(0.f)},
        {"NaN linear velocity", FVector(0.f), FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f, 0.f, NaN), FVector(0.f)},
        {"infinite angular velocity", FVector(0.f), FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f), FVector(-Inf, 0.f, 0.f)},
        {"zero rotation", FVector(0.f), FQuat(0.f, 0.f, 0.f, 0.f), FVector(0.f), FVector(0.f)},
        {"rotation of length 1.1", FVector(0.f), FQuat(0.f, 0.f, 0.f, 1.1f), FVector(0.f), FVector(0.f)},
    };
    // Default thresholds are enough, since no row is expected to reach the body.
    const FRigidBodyErrorCorrection Correction;
    for (const FCase& C : Cases)
    {
        FRigidBodyState State;
        State.Position = C.Position;
        State.Quaternion = C.Rotation;
        State.LinVel = C.LinVel;
        State.AngVel = C.AngVel;
        // Flagged as needing an update so that ConditionalApplyRigidBodyState does try to apply
        // it.
        State.Flags = RigidBody_NeedsUpdate;
        // Marker value: DeltaPos must come back unchanged, showing that no correction was written.
        FVector DeltaPos(7.f, 7.f, 7.f);
        // Treated as reached: the update is dropped.
        EXPECT_TRUE(Primitive->ConditionalApplyRigidBodyState(State, Correction, DeltaPos, NAME_None)) << C.Label;
        // The request flag is cleared as if the state had been applied.
        EXPECT_EQ(State.Flags & RigidBody_NeedsUpdate, 0) << C.Label;
        EXPECT_EQ(Actor.PoseWrites, 0) << C.Label;
        EXPECT_EQ(Actor.Pose.GetTranslation(), FVector(1.f, 2.f, 3.f)) << C.Label;
        EXPECT_EQ(Actor.LinearVelocity, FVector(4.f, 0.f, 0.f)) << C.Label;
        EXPECT_EQ(DeltaPos, FVector(7.f, 7.f, 7.f)) << C.Label;
    }
}

TEST_F(PrimitivePhysicsTest, ReplicatedStatesSnapOrBlendTowardsTheServer)
{
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    FRigidBodyErrorCorrection Correction;
    // The threshold is squared, so position errors over 5 units snap.
    Correction.LinearDeltaThresholdSq = 25.0f;
    Correction.LinearInterpAlpha = 0.5f;
    Correction.LinearRecipFixTime = 2.0f;
    Correction.AngularDeltaThreshold = 0.5f;
    Correction.AngularInterpAlpha = 0.5f;
    Correction.AngularRecipFixTime = 1.0f;
    // Blending needs a moving body: squared speed above 1, meaning a speed above 1.
    Correction.BodySpeedThresholdSq = 1.0f;

    // Far away: the body is teleported there with the server's velocities and counts as
    // restored.
    FRigidBodyState Far;
    Far.Position = FVector(100.f, 0.f, 0.f);
    Far.Quaternion = FQuat(0.f, 0.f, 0.f, 1.f);
    Far.LinVel = FVector(0.f, 5.f, 0.f);
    FVector DeltaPos;
    // The body starts at the origin, 100 units away; 10000 > 25, so it snaps, takes the server
    // velocity and returns true.
    EXPECT_TRUE(Primitive->ApplyRigidBodyState(Far, Correction, DeltaPos, NAME_None));
    EXPECT_TRUE(VectorsNear(Actor.Pose.GetTranslation(), FVector(100.f, 0.f, 0.f)));
    EXPECT_TRUE(VectorsNear(DeltaPos, FVector(100.f, 0.f, 0.f)));
    EXPECT_EQ(Actor.LinearVelocity, FVector(0.f, 5.f, 0.f));

    // Near, while moving fast enough: half the way now, the rest through a fix-up velocity.
    FRigidBodyState Near = Far;
    Near.Position = FVector(102.f, 0.f, 0.f);
    // Now 2 units off: 4 < 25, and the body's squared speed of 25 is above 1, so it blends. Half
    // of the 2 units is applied now, taking the body to 101 with DeltaPos 1. The remaining 1 unit
    // times LinearRecipFixTime 2 adds 2 to the X velocity, giving (2, 5, 0). The body is not
    // restored yet, so the call returns false.
    EXPECT_FALSE(Primitive->ApplyRigidBodyState(Near, Correction, DeltaPos, NAME_None));
    EXPECT_TRUE(VectorsNear(Actor.Pose.GetTranslation(), FVector(101.f, 0.f, 0.f)));
    EXPECT_TRUE(VectorsNear(DeltaPos, FVector(1.f, 0.f, 0.f)));
    EXPECT_TRUE(VectorsNear(Actor.LinearVelocity, FVector(2.f, 5.f, 0.f)));

    // A sleeping server state puts a restored body to sleep; the flag asks for the update.
    FRigidBodyState Asleep = Far;
    Asleep.Position = FVector(101.f, 0.f, 0.f);
    Asleep.LinVel = FVector(0.f);
    Asleep.Flags = RigidBody_Sleeping;
    // The body already sits at 101, so the state counts as reached and the body is put to sleep.
    EXPECT_TRUE(Primitive->ConditionalApplyRigidBodyState(Asleep, Correction, DeltaPos, NAME_None));
    // Only the sleeping flag was set, and it is kept.
    EXPECT_EQ(Asleep.Flags, RigidBody_Sleeping);
    EXPECT_TRUE(Actor.bSleeping);

    // An awake state without the update flag is left alone.
    FRigidBodyState Idle = Far;
    Idle.Flags = 0;
    // Without the update flag and not asleep, nothing is applied and false comes back.
    EXPECT_FALSE(Primitive->ConditionalApplyRigidBodyState(Idle, Correction, DeltaPos, NAME_None));

    FRigidBodyState Read;
    // Reading the state back reports the blended position and the sleeping flag.
    ASSERT_TRUE(Primitive->GetRigidBodyState(Read, NAME_None));
    EXPECT_TRUE(VectorsNear(Read.Position, FVector(101.f, 0.f, 0.f)));
    EXPECT_EQ(Read.Flags, RigidBody_Sleeping);
}

TEST_F(PrimitivePhysicsTest, PostPhysicsTickRunsOnlyForFullTicksOfLiveTargets)
{
    UPrimitiveProbeComponent* const Primitive = NewPrimitive();
    FPrimitiveComponentPostPhysicsTickFunction& Tick = Primitive->PostPhysicsComponentTick;
    EXPECT_EQ(Tick.TickGroup, TG_PostPhysics);
    // The post-physics tick is off until a component enables it.
    EXPECT_FALSE(Tick.bCanEverTick);

    // Registration sets the target and the prerequisites.
    Primitive->PrimaryComponentTick.bCanEverTick = true;
    // Both the primary tick and this one are enabled before registration, which is when tick
    // functions get registered.
    Tick.bCanEverTick = true;
    Primitive->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Tick.IsTickFunctionRegistered());
    EXPECT_EQ(Tick.Target, Primitive);
    // The post-physics tick waits for the component's own primary tick and for the world's end of
    // physics.
    EXPECT_TRUE(Tick.Prerequisites.Contains(FTickPrerequisite(Primitive, &Primitive->PrimaryComponentTick)));
    EXPECT_TRUE(Tick.Prerequisites.Contains(FTickPrerequisite(World, &World->EndPhysicsTickFunction)));

    // Level tick type 0 and viewports-only ticks are skipped; only a full tick runs
    // PostPhysicsTick.
    Tick.RunTick(0.1f, 0, 0, FTaskEventRef());
    Tick.RunTick(0.1f, LEVELTICK_ViewportsOnly, 0, FTaskEventRef());
    EXPECT_EQ(Primitive->PostPhysicsTicks, 0);
    Tick.RunTick(0.1f, LEVELTICK_All, 0, FTaskEventRef());
    EXPECT_EQ(Primitive->PostPhysicsTicks, 1);
    // The diagnostic text ends with the method the tick calls.
    EXPECT_TRUE(Tick.GetDiagnosticText().EndsWith(TEXT("[UPrimitiveComponent::PostPhysicsTick]")));

    Primitive->UnregisterComponent();
    EXPECT_FALSE(Tick.IsTickFunctionRegistered());

    // Run by hand after unregistering: a pending-kill target is skipped even on a full tick.
    Primitive->MarkPendingKill();
    Tick.RunTick(0.1f, LEVELTICK_All, 0, FTaskEventRef());
    EXPECT_EQ(Primitive->PostPhysicsTicks, 1);
}

TEST_F(PrimitivePhysicsTest, ComponentFollowsItsSimulatedBody)
{
    World->PhysScene = reinterpret_cast<FPhysScene*>(&GPhysicsSceneStandIn);
    UPrimitiveProbeComponent* const Primitive = NewSimulatingPrimitive();
    Primitive->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Primitive->IsPhysicsStateCreated());
    // The body's pose is moved away from the component: 50 along X with 90 degrees of yaw.
    Actor.Pose = FTransform(FRotator(0.f, 90.f, 0.f).Quaternion(), FVector(50.f, 0.f, 0.f));
    const int32 Writes = Actor.PoseWrites;

    // Copies the body's pose onto the component.
    Primitive->SyncComponentToRBPhysics();
    EXPECT_TRUE(VectorsNear(Primitive->GetComponentLocation(), FVector(50.f, 0.f, 0.f)));
    EXPECT_NEAR(Primitive->GetComponentRotation().Yaw, 90.f, 1.e-3f);
    // The body is where the component went; it is not pushed back.
    EXPECT_EQ(Actor.PoseWrites, Writes);

    // Not simulating: the component stays.
    Primitive->SetSimulatePhysics(false);
    // After simulation is switched off, the sync leaves the component where it was and ignores the
    // new pose at (0, 80, 0).
    Actor.Pose = FTransform(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f, 80.f, 0.f));
    Primitive->SyncComponentToRBPhysics();
    EXPECT_TRUE(VectorsNear(Primitive->GetComponentLocation(), FVector(50.f, 0.f, 0.f)));
}

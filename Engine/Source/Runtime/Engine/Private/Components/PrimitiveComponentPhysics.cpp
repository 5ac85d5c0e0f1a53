// The physics face of UPrimitiveComponent: which body an operation reaches, when it is
// refused, welding of attached bodies, the physics state, replicated rigid-body states and the
// post-physics tick. The body operations themselves live in FBodyInstance.
#include "Components/PrimitiveComponent.h"

#include "Engine/DamageEvents.h"
#include "Engine/RepMovement.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/DamageType.h"
#include "Math/MathUtility.h"
#include "PhysicsEngine/BodySetup.h"
#include "PhysicsEngine/PhysicsActor.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

namespace
{
    // Attachment data may come from a package: walks up the attach chain stop after this many
    // steps, so a cycle cannot hold them.
    constexpr int32 MaxWeldChainLength = 1024;

    // The unit vector of V: unit vectors are kept, lengths below 1e-4 (squared 1e-8) give
    // zero, other lengths are scaled by a reciprocal square root refined by one Newton step.
    FVector NormalizeShotDirection(const FVector& V)
    {
        const float SquareSum = V.SizeSquared();
        if (SquareSum == 1.0f)
        {
            return V;
        }
        if (SquareSum < 1.e-8f)
        {
            return FVector(0.f, 0.f, 0.f);
        }
        // Example: V of (3,4,0) has a squared length of 25. The estimate is 0.2, and the refined
        // value is 0.5·0.2·(3−25·0.04) = 0.2, which gives (0.6,0.8,0).
        const float Estimate = 1.0f / FMath::Sqrt(SquareSum);
        const float Refined = 0.5f * Estimate * (3.0f - SquareSum * Estimate * Estimate);
        return V * Refined;
    }

    bool IsFiniteVector(const FVector& V)
    {
        return FMath::IsFinite(V.X) && FMath::IsFinite(V.Y) && FMath::IsFinite(V.Z);
    }

    bool IsFiniteQuat(const FQuat& Q)
    {
        return FMath::IsFinite(Q.X) && FMath::IsFinite(Q.Y) && FMath::IsFinite(Q.Z) && FMath::IsFinite(Q.W);
    }

    // Whether NewState can be applied to a body: every part finite, and a rotation whose
    // squared length is at least 1e-4 and within 1e-4 of 1. A NaN length would pass the
    // length tests, so finiteness is tested first.
    bool IsApplicableRigidBodyState(const FRigidBodyState& NewState)
    {
        // A NaN or infinity in any part of the state rejects it.
        if (!IsFiniteVector(NewState.Position) || !IsFiniteQuat(NewState.Quaternion) ||
            !IsFiniteVector(NewState.LinVel) || !IsFiniteVector(NewState.AngVel))
        {
            return false;
        }
        const float QuatSizeSquared = NewState.Quaternion.SizeSquared();
        // Example: a quaternion of (0,0,0,1) passes; one of (0,0,0,0.5) has a squared length of
        // 0.25 and fails.
        return QuatSizeSquared >= 1.e-4f && FMath::Abs(QuatSizeSquared - 1.0f) <= 1.e-4f;
    }
}

// ---------------------------------------------------------------- the post-physics tick

void FPrimitiveComponentPostPhysicsTickFunction::RunTick(float DeltaTime, int32 TickType, int32 CurrentThread,
                                                          const FTaskEventRef& MyCompletionEvent)
{
    (void)DeltaTime;
    (void)CurrentThread;
    (void)MyCompletionEvent;
    // Only full level ticks run the post-physics step; every other tick type returns at once.
    if (TickType != LEVELTICK_All)
    {
        return;
    }
    // The target must be set, not pending kill and not unreachable; otherwise the tick is skipped
    // silently.
    if (Target != nullptr && !Target->IsPendingKill() && !Target->IsUnreachable())
    {
        Target->PostPhysicsTick(*this);
    }
}

FString FPrimitiveComponentPostPhysicsTickFunction::GetDiagnosticText()
{
    // The target's full name followed by the method this tick runs, for tick diagnostics.
    return GetFullNameSafe(Target) + TEXT("[UPrimitiveComponent::PostPhysicsTick]");
}

// This version does nothing. RunTick calls it once per full level tick, after the prerequisites
// set up in RegisterComponentTicks.
void UPrimitiveComponent::PostPhysicsTick(FPrimitiveComponentPostPhysicsTickFunction& ThisTickFunction)
{
    (void)ThisTickFunction;
}

void UPrimitiveComponent::RegisterComponentTicks(bool bRegister)
{
    // The base class registers its own ticks first, so PrimaryComponentTick is set up before it is
    // used as a prerequisite.
    Super::RegisterComponentTicks(bRegister);
    if (bRegister)
    {
        if (SetupActorComponentTickFunction(&PostPhysicsComponentTick))
        {
            // Target is set only when the setup succeeds, and RunTick refuses a null target.
            PostPhysicsComponentTick.Target = this;
            if (PrimaryComponentTick.bCanEverTick)
            {
                // The post-physics tick runs after the component's primary tick when that tick can
                // ever run, and always after the world's end-physics tick.
                PostPhysicsComponentTick.AddPrerequisite(this, PrimaryComponentTick);
            }
            if (UWorld* const ComponentWorld = GetWorld())
            {
                PostPhysicsComponentTick.AddPrerequisite(ComponentWorld, ComponentWorld->EndPhysicsTickFunction);
            }
        }
    }
    else if (PostPhysicsComponentTick.IsTickFunctionRegistered())
    {
        // Unregistering happens only when the tick is registered.
        PostPhysicsComponentTick.UnregisterTickFunction();
    }
}

// ---------------------------------------------------------------- body resolution

FBodyInstance* UPrimitiveComponent::GetBodyInstance(FName BoneName, bool bGetWelded) const
{
    (void)BoneName;
    FBodyInstance* const OwnBody = const_cast<FBodyInstance*>(&BodyInstance);
    // BoneName plays no part. With bGetWelded set and this body welded, the welding root's body is
    // returned if it simulates. GetWeldingRoot calls back with bGetWelded false, so the lookup
    // goes only one level deep.
    if (bGetWelded && BodyInstance.bWelded)
    {
        FName RootSocketName;
        UPrimitiveComponent* const Root = GetWeldingRoot(NAME_None, AttachSocketName, &RootSocketName, false);
        if (Root != nullptr)
        {
            FBodyInstance* const RootBody = Root->GetBodyInstance(RootSocketName, false);
            if (RootBody != nullptr && RootBody->bSimulatePhysics)
            {
                return RootBody;
            }
        }
    }
    // Returned through const_cast, so a const caller still gets a mutable body.
    return OwnBody;
}

UBodySetup* UPrimitiveComponent::FindBodySetup()
{
    // This version has no body setup, so CreatePhysicsState makes no body here and
    // CanEditSimulatePhysics is false.
    return nullptr;
}

// ---------------------------------------------------------------- physics operations

bool UPrimitiveComponent::IsSimulatingPhysics(FName BoneName) const
{
    // With welding in effect, this reports whether the root's body simulates.
    const FBodyInstance* const Body = GetBodyInstance(BoneName, true);
    return Body != nullptr && Body->IsSimulatingPhysics();
}

bool UPrimitiveComponent::IsAnySimulatingPhysics() const
{
    return IsSimulatingPhysics();
}

FVector UPrimitiveComponent::GetComponentVelocity() const
{
    // A simulating body reports its own world velocity, which may be the welding root's; otherwise
    // the scene-component velocity is used.
    if (IsSimulatingPhysics())
    {
        if (const FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
        {
            return Body->GetWorldVelocity();
        }
    }
    return Super::GetComponentVelocity();
}

void UPrimitiveComponent::SetSimulatePhysics(bool bSimulate)
{
    // Always changes this component's own body, never a welding root.
    BodyInstance.SetSimulatePhysics(bSimulate, false);
}

bool UPrimitiveComponent::CanEditSimulatePhysics()
{
    return FindBodySetup() != nullptr;
}

void UPrimitiveComponent::SetLockedAxis(ELockedAxis::Type LockedAxis)
{
    // Uses the component's own body, not the welded one, and does nothing while the component is
    // pending kill.
    FBodyInstance* const Body = GetBodyInstance(NAME_None, false);
    if (Body != nullptr && !IsPendingKill())
    {
        Body->LockedAxisMode = LockedAxis;
        Body->CreateAxisLock();
    }
}

void UPrimitiveComponent::AddImpulse(FVector Impulse, FName BoneName, bool bVelChange)
{
    // Like the other body operations here, this goes through welding, so an impulse on a welded
    // child reaches the root's body.
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->AddImpulse(Impulse, bVelChange);
    }
}

void UPrimitiveComponent::AddAngularImpulse(FVector Impulse, FName BoneName, bool bVelChange)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->AddAngularImpulse(Impulse, bVelChange);
    }
}

void UPrimitiveComponent::AddImpulseAtLocation(FVector Impulse, FVector Location, FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->AddImpulseAtLocation(Impulse, Location);
    }
}

void UPrimitiveComponent::AddRadialImpulse(FVector Origin, float Radius, float Strength, uint8 Falloff, bool bVelChange)
{
    // Components that opt out of radial impulses return before any body lookup.
    if (bIgnoreRadialImpulse)
    {
        return;
    }
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        Body->AddRadialImpulse(Origin, Radius, Strength, Falloff, bVelChange);
    }
}

void UPrimitiveComponent::AddForce(FVector Force, FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->AddForce(Force, true);
    }
}

void UPrimitiveComponent::AddForceAtLocation(FVector Force, FVector Location, FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->AddForceAtLocation(Force, Location, true);
    }
}

void UPrimitiveComponent::AddRadialForce(FVector Origin, float Radius, float Strength, uint8 Falloff)
{
    // Opt-out matching bIgnoreRadialImpulse, for radial forces.
    if (bIgnoreRadialForce)
    {
        return;
    }
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        Body->AddRadialForce(Origin, Radius, Strength, Falloff);
    }
}

void UPrimitiveComponent::SetAllPhysicsLinearVelocity(FVector NewVel, bool bAddToCurrent)
{
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        Body->SetLinearVelocity(NewVel, bAddToCurrent);
    }
}

void UPrimitiveComponent::SetNotifyRigidBodyCollision(bool bNewNotifyRigidBodyCollision)
{
    BodyInstance.SetNotifyRigidBodyCollision(bNewNotifyRigidBodyCollision);
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetAllPhysicsAngularVelocity(const FVector& NewAngVel, bool bAddToCurrent)
{
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        Body->SetAngularVelocity(NewAngVel, bAddToCurrent);
    }
}

void UPrimitiveComponent::SetAllPhysicsPosition(FVector NewPos)
{
    // Moves the component without a sweep; no body is addressed directly.
    SetWorldLocation(NewPos, false);
}

void UPrimitiveComponent::SetAllPhysicsRotation(FRotator NewRot)
{
    SetWorldRotation(NewRot, false);
}

void UPrimitiveComponent::WakeAllRigidBodies()
{
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        Body->Wake();
    }
}

void UPrimitiveComponent::SetEnableGravity(bool bGravityEnabled)
{
    FBodyInstance* const Body = GetBodyInstance(NAME_None, true);
    // An unchanged value returns early, so the body is not woken again.
    if (Body == nullptr || Body->bEnableGravity == bGravityEnabled)
    {
        return;
    }
    Body->bEnableGravity = bGravityEnabled;
    // Only a dynamic physics actor gets the gravity switch; the flag on the body instance is
    // stored either way.
    if (FPhysicsActor* const Actor = Body->GetActorForScene(-1))
    {
        if (Actor->IsDynamic())
        {
            Actor->SetGravityEnabled(bGravityEnabled);
        }
    }
    // Enabling gravity also wakes the body; disabling it leaves the sleep state alone.
    if (bGravityEnabled)
    {
        Body->Wake();
    }
}

bool UPrimitiveComponent::IsGravityEnabled() const
{
    const FBodyInstance* const Body = GetBodyInstance(NAME_None, true);
    return Body != nullptr && Body->bEnableGravity;
}

void UPrimitiveComponent::SetLinearDamping(float InDamping)
{
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        // The value is stored on the body instance and then pushed by ApplyDamping.
        Body->LinearDamping = InDamping;
        Body->ApplyDamping();
    }
}

float UPrimitiveComponent::GetLinearDamping() const
{
    const FBodyInstance* const Body = GetBodyInstance(NAME_None, true);
    // Without a body the result is 0, which cannot be told apart from a real zero damping.
    return Body != nullptr ? Body->LinearDamping : 0.0f;
}

void UPrimitiveComponent::SetAngularDamping(float InDamping)
{
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        Body->AngularDamping = InDamping;
        Body->ApplyDamping();
    }
}

float UPrimitiveComponent::GetAngularDamping() const
{
    const FBodyInstance* const Body = GetBodyInstance(NAME_None, true);
    return Body != nullptr ? Body->AngularDamping : 0.0f;
}

void UPrimitiveComponent::SetMassScale(FName BoneName, float InMassScale)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->SetMassScale(InMassScale);
    }
}

void UPrimitiveComponent::SetAllMassScale(float InMassScale)
{
    // Equivalent to SetMassScale with NAME_None.
    SetMassScale(NAME_None, InMassScale);
}

float UPrimitiveComponent::GetMass() const
{
    const FBodyInstance* const Body = GetBodyInstance(NAME_None, true);
    return Body != nullptr ? Body->GetBodyMass() : 0.0f;
}

float UPrimitiveComponent::CalculateMass(FName BoneName)
{
    (void)BoneName;
    // Priority order: the override in kilograms, then the body setup held by the instance, then
    // FindBodySetup, and otherwise 0. BoneName plays no part.
    if (BodyInstance.bOverrideMass)
    {
        return BodyInstance.MassInKg;
    }
    if (UBodySetup* const Setup = BodyInstance.BodySetup.Get())
    {
        return Setup->CalculateMass(this);
    }
    if (UBodySetup* const Setup = FindBodySetup())
    {
        return Setup->CalculateMass(this);
    }
    return 0.0f;
}

void UPrimitiveComponent::PutAllRigidBodiesToSleep()
{
    if (FBodyInstance* const Body = GetBodyInstance(NAME_None, true))
    {
        Body->PutToSleep();
    }
}

bool UPrimitiveComponent::RigidBodyIsAwake(FName BoneName) const
{
    const FBodyInstance* const Body = GetBodyInstance(BoneName, true);
    return Body != nullptr && Body->IsAwake();
}

void UPrimitiveComponent::SetPhysMaterialOverride(UPhysicalMaterial* NewPhysMaterial)
{
    BodyInstance.SetPhysMaterialOverride(NewPhysMaterial);
}

void UPrimitiveComponent::AddTorque(FVector Torque, FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->AddTorque(Torque, true);
    }
}

void UPrimitiveComponent::SetPhysicsLinearVelocity(FVector NewVel, bool bAddToCurrent, FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->SetLinearVelocity(NewVel, bAddToCurrent);
    }
}

void UPrimitiveComponent::SetPhysicsAngularVelocity(FVector NewAngVel, bool bAddToCurrent, FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->SetAngularVelocity(NewAngVel, bAddToCurrent);
    }
}

void UPrimitiveComponent::SetPhysicsMaxAngularVelocity(float NewMaxAngVel, bool bAddToCurrent, FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->SetPhysicsMaxAngularVelocity(NewMaxAngVel, bAddToCurrent);
    }
}

FVector UPrimitiveComponent::GetPhysicsLinearVelocity(FName BoneName)
{
    const FBodyInstance* const Body = GetBodyInstance(BoneName, true);
    return Body != nullptr ? Body->GetWorldVelocity() : FVector(0.f, 0.f, 0.f);
}

FVector UPrimitiveComponent::GetPhysicsAngularVelocity(FName BoneName)
{
    const FBodyInstance* const Body = GetBodyInstance(BoneName, true);
    return Body != nullptr ? Body->GetWorldAngularVelocity() : FVector(0.f, 0.f, 0.f);
}

FVector UPrimitiveComponent::GetCenterOfMass(FName BoneName)
{
    const FBodyInstance* const Body = GetBodyInstance(BoneName, true);
    return Body != nullptr ? Body->GetCenterOfMass() : FVector(0.f, 0.f, 0.f);
}

void UPrimitiveComponent::SetWalkableSlopeOverride(const FWalkableSlopeOverride& NewOverride)
{
    // Setting an override also marks it as set on the instance; the getter returns whatever the
    // body instance reports.
    BodyInstance.bOverrideWalkableSlopeOnInstance = true;
    BodyInstance.WalkableSlopeOverride = NewOverride;
}

FWalkableSlopeOverride UPrimitiveComponent::GetWalkableSlopeOverride() const
{
    return BodyInstance.GetWalkableSlopeOverride();
}

void UPrimitiveComponent::WakeRigidBody(FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->Wake();
    }
}

void UPrimitiveComponent::PutRigidBodyToSleep(FName BoneName)
{
    if (FBodyInstance* const Body = GetBodyInstance(BoneName, true))
    {
        Body->PutToSleep();
    }
}

// ---------------------------------------------------------------- welding

UPrimitiveComponent* UPrimitiveComponent::GetWeldingRoot(FName BoneName, FName SocketName, FName* OutSocketName,
                                                         bool bAllowUnWelded) const
{
    // A missing or non-primitive parent means there is no welding root.
    UPrimitiveComponent* Parent = Cast<UPrimitiveComponent>(AttachParent);
    if (Parent == nullptr)
    {
        return nullptr;
    }
    const FBodyInstance* const MyBody = GetBodyInstance(BoneName, false);
    // Unless bAllowUnWelded is set, a body that neither auto-welds nor is welded has no root.
    if (MyBody != nullptr && !bAllowUnWelded && !MyBody->bAutoWeld && !MyBody->bWelded)
    {
        return nullptr;
    }
    FName CurrentSocket = SocketName;
    // Example: C is attached to B, which is attached to A, and B is welded while A is not.
    // Starting at B, B's body is welded, so the walk moves on to A with B's attach socket. A's
    // body is not welded, so A is returned with that socket.
    for (int32 Step = 0; Step < MaxWeldChainLength; ++Step)
    {
        const FBodyInstance* const ParentBody = Parent->GetBodyInstance(CurrentSocket, false);
        UPrimitiveComponent* const Further = Cast<UPrimitiveComponent>(Parent->AttachParent);
        if (ParentBody == nullptr || !ParentBody->bWelded)
        {
            if (OutSocketName != nullptr)
            {
                *OutSocketName = CurrentSocket;
            }
            return Parent;
        }
        if (Further == nullptr)
        {
            // If every ancestor up to the top is welded, or the step limit is reached, there is no
            // root and the result is null.
            break;
        }
        CurrentSocket = Parent->AttachSocketName;
        Parent = Further;
    }
    return nullptr;
}

bool UPrimitiveComponent::WeldTo(USceneComponent* InParent, FName InSocketName, bool bWeldSimulatedChild)
{
    // WeldTo does not attach anything; the component must already be attached to InParent at
    // InSocketName.
    if (InParent == nullptr || InParent != AttachParent || InSocketName != AttachSocketName)
    {
        return false;
    }
    FBodyInstance* const MyBody = GetBodyInstance(NAME_None, false);
    // A simulating child is refused unless bWeldSimulatedChild is set.
    if (MyBody == nullptr || (!bWeldSimulatedChild && MyBody->bSimulatePhysics))
    {
        return false;
    }

    // Any earlier weld is undone first, so a body is welded to at most one root.
    UnWeldFromParent();

    FName RootSocketName;
    UPrimitiveComponent* const Root = GetWeldingRoot(NAME_None, InSocketName, &RootSocketName, true);
    FBodyInstance* const RootBody = Root != nullptr ? Root->GetBodyInstance(RootSocketName, false) : nullptr;
    if (RootBody == nullptr)
    {
        return false;
    }
    if (MyBody->WeldParentBody == RootBody)
    {
        return true;
    }

    MyBody->bWelded = true;
    // If the root does not simulate, the child stays flagged as welded but gets no parent body,
    // has its own simulation turned off, and the call returns false.
    if (!RootBody->bSimulatePhysics)
    {
        MyBody->WeldParentBody = nullptr;
        SetSimulatePhysics(false);
        return false;
    }

    // When the root is the direct parent, the relative transform is used as is; otherwise this
    // component's world transform is taken relative to the root's.
    const FTransform RelativeToRoot = Root == AttachParent
                                          ? GetRelativeTransform()
                                          : ComponentToWorld.GetRelativeTransform(Root->ComponentToWorld);
    RootBody->WeldChild(MyBody, RelativeToRoot);
    MyBody->WeldParentBody = RootBody;
    return true;
}

void UPrimitiveComponent::WeldToParentAtSocket(USceneComponent* InParent, FName InSocketName)
{
    // Attaches with the world position kept if the component is not already attached there, then
    // welds even a simulating child.
    if (InParent != AttachParent || InSocketName != AttachSocketName)
    {
        AttachTo(InParent, InSocketName, EAttachLocation::KeepWorldPosition, false);
    }
    WeldTo(InParent, InSocketName, true);
}

void UPrimitiveComponent::UnWeldFromParent()
{
    FBodyInstance* const MyBody = GetBodyInstance(NAME_None, false);
    UWorld* const ComponentWorld = GetWorld();
    // Nothing happens unless this component's own body is welded, a world exists and the component
    // is not pending kill.
    if (MyBody == nullptr || !MyBody->bWelded || ComponentWorld == nullptr || IsPendingKill())
    {
        return;
    }

    FName RootSocketName;
    UPrimitiveComponent* const Root = GetWeldingRoot(NAME_None, AttachSocketName, &RootSocketName, false);
    FBodyInstance* const RootBody = Root != nullptr ? Root->GetBodyInstance(RootSocketName, false) : nullptr;
    if (RootBody == nullptr)
    {
        return;
    }
    // A root that is being destroyed or is unreachable is not asked to unweld; the child's weld
    // flags are cleared anyway.
    const bool bRootSurvives = !Root->IsPendingKill() && !Root->IsUnreachable();
    if (bRootSurvives)
    {
        RootBody->UnweldChild(MyBody);
    }

    MyBody->bWelded = false;
    MyBody->WeldParentBody = nullptr;

    bool bRecreated = false;
    UBodySetup* const MySetup = FindBodySetup();
    // If this body has no physics body of its own, it is created from FindBodySetup at the current
    // transform. Auto-weld is held off during creation and restored afterwards.
    if (MySetup != nullptr && !MyBody->HasPhysicsBody())
    {
        const bool bSavedAutoWeld = MyBody->bAutoWeld;
        MyBody->bAutoWeld = false;
        MyBody->InitBody(MySetup, ComponentToWorld, this, ComponentWorld->PhysScene);
        MyBody->bAutoWeld = bSavedAutoWeld;
        bRecreated = true;
    }

    // Each welded body further down this subtree is taken off the root and, if this body was just
    // created, welded onto it relative to this component's transform.
    TArray<FBodyInstance*> WeldedBodies;
    TArray<FName> Labels;
    CollectWeldedBodies(WeldedBodies, Labels);
    for (int32 Index = 0; Index < WeldedBodies.Num(); ++Index)
    {
        FBodyInstance* const Child = WeldedBodies[Index];
        if (Child == MyBody)
        {
            continue;
        }
        if (bRootSurvives)
        {
            RootBody->UnweldChild(Child);
        }
        if (bRecreated)
        {
            UPrimitiveComponent* const ChildOwner = Child->OwnerComponent.Get();
            if (ChildOwner != nullptr)
            {
                const FTransform ChildSocket = ChildOwner->GetSocketTransform(Labels[Index]);
                MyBody->WeldChild(Child, ChildSocket.GetRelativeTransform(ComponentToWorld));
            }
        }
    }
}

void UPrimitiveComponent::UnWeldChildren()
{
    // Over a copy of the list: a child's un-weld may re-create bodies of the subtree.
    const TArray<USceneComponent*> Children = AttachChildren;
    for (USceneComponent* const Child : Children)
    {
        if (UPrimitiveComponent* const PrimitiveChild = Cast<UPrimitiveComponent>(Child))
        {
            PrimitiveChild->UnWeldFromParent();
        }
    }
}

void UPrimitiveComponent::CollectWeldedBodies(TArray<FBodyInstance*>& OutWeldedBodies, TArray<FName>& OutLabels)
{
    // This component's own body comes first, labelled NAME_None. The walk descends only through
    // welded children, so an unwelded child ends its branch.
    OutWeldedBodies.Add(&BodyInstance);
    OutLabels.Add(NAME_None);
    for (USceneComponent* const Child : AttachChildren)
    {
        UPrimitiveComponent* const PrimitiveChild = Cast<UPrimitiveComponent>(Child);
        if (PrimitiveChild == nullptr)
        {
            continue;
        }
        const FBodyInstance* const ChildBody = PrimitiveChild->GetBodyInstance(NAME_None, false);
        if (ChildBody != nullptr && ChildBody->bWelded)
        {
            PrimitiveChild->CollectWeldedBodies(OutWeldedBodies, OutLabels);
        }
    }
}

// ---------------------------------------------------------------- physical reaction to damage

void UPrimitiveComponent::ReceiveComponentDamage(float DamageAmount, const FDamageEvent& DamageEvent,
                                                 AController* EventInstigator, AActor* DamageCauser)
{
    (void)DamageAmount;
    (void)EventInstigator;
    (void)DamageCauser;
    // Without a damage type there is no physical reaction.
    const UDamageType* const DamageType = GetDamageTypeDefaultObject(DamageEvent);
    if (DamageType == nullptr)
    {
        return;
    }
    if (DamageEvent.IsOfType(FPointDamageEvent::ClassID))
    {
        const FPointDamageEvent& PointEvent = static_cast<const FPointDamageEvent&>(DamageEvent);
        // Point damage pushes only when DamageImpulse is positive, the shot direction is not
        // negligible and the hit bone's body simulates.
        if (DamageType->DamageImpulse > 0.0f && !PointEvent.ShotDirection.IsNearlyZero(1.e-4f) &&
            IsSimulatingPhysics(PointEvent.HitInfo.BoneName))
        {
            // Example: a ShotDirection of (3,4,0) with a DamageImpulse of 100 gives an impulse of
            // (60,80,0) at the impact point.
            const FVector Impulse = NormalizeShotDirection(PointEvent.ShotDirection) * DamageType->DamageImpulse;
            AddImpulseAtLocation(Impulse, PointEvent.HitInfo.ImpactPoint, PointEvent.HitInfo.BoneName);
        }
    }
    else if (DamageEvent.IsOfType(FRadialDamageEvent::ClassID))
    {
        const FRadialDamageEvent& RadialEvent = static_cast<const FRadialDamageEvent&>(DamageEvent);
        if (DamageType->DamageImpulse > 0.0f)
        {
            // Radial damage uses the outer radius with linear falloff; AddRadialImpulse still
            // honours bIgnoreRadialImpulse.
            AddRadialImpulse(RadialEvent.Origin, RadialEvent.Params.OuterRadius, DamageType->DamageImpulse, RIF_Linear,
                             DamageType->bRadialDamageVelChange);
        }
    }
}

// ---------------------------------------------------------------- physics state

bool UPrimitiveComponent::WantsPhysicsState() const
{
    // The component must be registered, and either be forced to have a physics state or have
    // collision enabled.
    return IsRegistered() && (bAlwaysCreatePhysicsState || IsCollisionEnabled());
}

void UPrimitiveComponent::CreatePhysicsState()
{
    Super::CreatePhysicsState();
    // An existing body is kept, not created again.
    if (BodyInstance.HasPhysicsBody())
    {
        return;
    }
    UBodySetup* const Setup = FindBodySetup();
    if (Setup == nullptr)
    {
        return;
    }
    const FVector Scale = ComponentToWorld.GetScale3D();
    // Example: a scale of (1,1,0) has a product of 0, so no body is made; (2,2,2) gives 8 and goes
    // ahead.
    if (FMath::Abs(Scale.X * Scale.Y * Scale.Z) <= 1.e-8f)
    {
        return;
    }
    UWorld* const ComponentWorld = GetWorld();
    // A null world hands a null physics scene to InitBody.
    BodyInstance.InitBody(Setup, ComponentToWorld, this, ComponentWorld != nullptr ? ComponentWorld->PhysScene : nullptr);
}

bool UPrimitiveComponent::HasValidPhysicsState() const
{
    return BodyInstance.HasPhysicsBody();
}

void UPrimitiveComponent::ReleasePhysicsState()
{
    // Weld links are undone before release, first to the parent and then to the children, so no
    // weld still refers to the body being released.
    UnWeldFromParent();
    UnWeldChildren();
    if (BodyInstance.HasPhysicsBody())
    {
        BodyInstance.ReleasePhysicsBodies();
    }
    Super::ReleasePhysicsState();
}

void UPrimitiveComponent::OnUpdateTransform(bool bSkipPhysicsMove)
{
    Super::OnUpdateTransform(bSkipPhysicsMove);
    // The transform and scale reach the body only when a physics state exists and no skip was
    // asked for. MoveComponent hands MOVECOMP_SkipPhysicsMove on as bSkipPhysicsMove.
    if (bHasPhysicsState && !bSkipPhysicsMove)
    {
        BodyInstance.SetBodyTransform(ComponentToWorld, false);
        BodyInstance.UpdateBodyScale(ComponentToWorld.GetScale3D());
    }
}

void UPrimitiveComponent::OnActorEnableCollisionChanged()
{
    BodyInstance.UpdatePhysicsFilterData();
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::UpdatePhysicsToRBChannels()
{
    // Without a physics body there is no filter data to update.
    if (BodyInstance.HasPhysicsBody())
    {
        BodyInstance.UpdatePhysicsFilterData();
    }
}

// ---------------------------------------------------------------- replicated rigid-body state

bool UPrimitiveComponent::GetRigidBodyState(FRigidBodyState& OutState, FName BoneName)
{
    FBodyInstance* const Body = GetBodyInstance(BoneName, true);
    // Returns false when no simulating body is found through welding; OutState is then left
    // unchanged.
    if (Body == nullptr || !Body->IsSimulatingPhysics())
    {
        return false;
    }
    const FTransform BodyTransform = Body->GetWorldTransform();
    OutState.Position = BodyTransform.GetTranslation();
    OutState.Quaternion = BodyTransform.GetRotation();
    OutState.LinVel = Body->GetWorldVelocity();
    OutState.AngVel = Body->GetWorldAngularVelocity();
    // Flags carries only the sleeping bit.
    OutState.Flags = Body->IsAwake() ? 0 : RigidBody_Sleeping;
    return true;
}

bool UPrimitiveComponent::ConditionalApplyRigidBodyState(FRigidBodyState& UpdatedState,
                                                         const FRigidBodyErrorCorrection& ErrorCorrection,
                                                         FVector& OutDeltaPos, FName BoneName)
{
    // If the incoming state says sleeping but the body is awake, an update is forced so that the
    // body can be put to sleep.
    if ((UpdatedState.Flags & RigidBody_Sleeping) != 0 && RigidBodyIsAwake(BoneName))
    {
        UpdatedState.Flags |= RigidBody_NeedsUpdate;
    }
    if ((UpdatedState.Flags & RigidBody_NeedsUpdate) == 0)
    {
        // False means nothing was applied. RigidBody_NeedsUpdate is cleared only once
        // ApplyRigidBodyState reports the state as reached, so a partial correction is tried again
        // next time.
        return false;
    }
    if (ApplyRigidBodyState(UpdatedState, ErrorCorrection, OutDeltaPos, BoneName))
    {
        UpdatedState.Flags &= uint8(~RigidBody_NeedsUpdate);
    }
    return true;
}

bool UPrimitiveComponent::ApplyRigidBodyState(const FRigidBodyState& NewState,
                                              const FRigidBodyErrorCorrection& ErrorCorrection, FVector& OutDeltaPos,
                                              FName BoneName)
{
    FBodyInstance* const Body = GetBodyInstance(BoneName, true);
    if (Body == nullptr || !Body->IsSimulatingPhysics())
    {
        // Without a simulating body the state counts as reached, so the caller stops retrying.
        return true;
    }
    // A state from the network that cannot be applied is dropped as if it had been reached.
    if (!IsApplicableRigidBodyState(NewState))
    {
        return true;
    }

    FRigidBodyState Current;
    GetRigidBodyState(Current, BoneName);
    const bool bShouldSleep = (NewState.Flags & RigidBody_Sleeping) != 0;

    // Position: small errors of a moving body are closed over time by a fix-up velocity.
    FVector FixLinVel(0.f, 0.f, 0.f);
    FVector NewPosition = NewState.Position;
    const FVector DeltaPos = NewState.Position - Current.Position;
    // The correction only happens when the error is under LinearDeltaThresholdSq and the body
    // moves at least BodySpeedThresholdSq; otherwise the body jumps to the target. Example:
    // current (0,0,0), target (10,0,0), LinearInterpAlpha 0.2 and LinearRecipFixTime 1 give a
    // position of (2,0,0), a FixLinVel of (8,0,0) and an OutDeltaPos of (2,0,0).
    if (DeltaPos.SizeSquared() < ErrorCorrection.LinearDeltaThresholdSq &&
        Current.LinVel.SizeSquared() >= ErrorCorrection.BodySpeedThresholdSq)
    {
        NewPosition = Current.Position + DeltaPos * ErrorCorrection.LinearInterpAlpha;
        FixLinVel = (NewState.Position - NewPosition) * ErrorCorrection.LinearRecipFixTime;
    }
    OutDeltaPos = NewPosition - Current.Position;

    // Rotation, the same way for small angles.
    FVector FixAngVel(0.f, 0.f, 0.f);
    FQuat NewRotation = NewState.Quaternion;
    const FQuat DeltaQuat = NewState.Quaternion * Current.Quaternion.Inverse();
    // The clamp keeps Acos inside its domain when rounding pushes W past ±1.
    const float ClampedW = FMath::Clamp(DeltaQuat.W, -1.0f, 1.0f);
    float DeltaAngle = 2.0f * FMath::Acos(ClampedW);
    const float AxisScale = FMath::Sqrt(FMath::Max(1.0f - ClampedW * ClampedW, 0.0f));
    // For a delta close to no rotation the axis cannot be recovered, so X is used; the angle is
    // then near 0 anyway.
    FVector DeltaAxis = AxisScale < 1.e-4f ? FVector(1.f, 0.f, 0.f)
                                           : FVector(DeltaQuat.X, DeltaQuat.Y, DeltaQuat.Z) / AxisScale;
    DeltaAngle = FMath::UnwindRadians(DeltaAngle);
    // Example: a delta of 90 degrees about Z gives a W of about 0.707, a DeltaAngle of π/2 and an
    // axis of (0,0,1). If that is under the threshold, an AngularInterpAlpha of 0.5 and an
    // AngularRecipFixTime of 1 give a FixAngVel of (0,0,45).
    if (FMath::Abs(DeltaAngle) < ErrorCorrection.AngularDeltaThreshold)
    {
        NewRotation = FQuat::Slerp(Current.Quaternion, NewState.Quaternion, ErrorCorrection.AngularInterpAlpha);
        FixAngVel = DeltaAxis.GetSafeNormal() * FMath::RadiansToDegrees(DeltaAngle) *
                    (1.0f - ErrorCorrection.AngularInterpAlpha) * ErrorCorrection.AngularRecipFixTime;
    }

    Body->SetBodyTransform(FTransform(NewRotation, NewPosition), true);
    Body->SetLinearVelocity(NewState.LinVel + FixLinVel, false);
    Body->SetAngularVelocity(NewState.AngVel + FixAngVel, false);

    // The state counts as restored when both correcting velocities are under 0.01 in length (1e-4
    // squared).
    const bool bRestored = FixLinVel.SizeSquared() < 1.e-4f && FixAngVel.SizeSquared() < 1.e-4f;

    // A sleeping body is always woken. An awake body is put to sleep only when the state says
    // sleeping and has been restored.
    if (Body->IsAwake())
    {
        if (bShouldSleep && bRestored)
        {
            Body->PutToSleep();
        }
    }
    else
    {
        Body->Wake();
    }
    return bRestored;
}

// ---------------------------------------------------------------- the component follows its body

void UPrimitiveComponent::SyncComponentToRBPhysics()
{
    // The component follows its body only when it is registered, has a physics body, neither it
    // nor its owner is pending kill, and it simulates.
    if (!IsRegistered())
    {
        return;
    }
    FBodyInstance* const Body = GetBodyInstance(NAME_None, true);
    if (Body == nullptr || !Body->HasPhysicsBody())
    {
        return;
    }
    AActor* const Owner = GetOwner();
    if (Owner != nullptr && Owner->IsPendingKill())
    {
        return;
    }
    if (IsPendingKill() || !IsSimulatingPhysics())
    {
        return;
    }

    const FTransform NewTransform = GetTransformFromBody(*Body);
    const FVector CurrentLocation = ComponentToWorld.GetTranslation();
    const FVector NewLocation = NewTransform.GetTranslation();
    // A change within 1e-4 in both location and rotation is not applied.
    if (NewLocation.Equals(CurrentLocation, 1.e-4f) &&
        NewTransform.GetRotation().Equals(ComponentToWorld.GetRotation(), 1.e-4f))
    {
        return;
    }
    // Moves without a sweep. MOVECOMP_SkipPhysicsMove keeps OnUpdateTransform from writing this
    // transform back to the body it came from.
    MoveComponent(NewLocation - CurrentLocation, NewTransform.GetRotation().ToRotator(), false, nullptr,
                  MOVECOMP_SkipPhysicsMove);
}

// Registers the error-correction thresholds and rates used by ApplyRigidBodyState as editable
// properties.
VT_IMPLEMENT_STRUCT(FRigidBodyErrorCorrection, "/Script/Engine", 0,
    VT_PROPERTY(LinearDeltaThresholdSq, CPF_Edit)
    VT_PROPERTY(LinearInterpAlpha, CPF_Edit)
    VT_PROPERTY(LinearRecipFixTime, CPF_Edit)
    VT_PROPERTY(AngularDeltaThreshold, CPF_Edit)
    VT_PROPERTY(AngularInterpAlpha, CPF_Edit)
    VT_PROPERTY(AngularRecipFixTime, CPF_Edit)
    VT_PROPERTY(BodySpeedThresholdSq, CPF_Edit))

// The tick function's switches are listed again here: the base structure's registration is
// private to the tick task manager.
VT_IMPLEMENT_STRUCT(FPrimitiveComponentPostPhysicsTickFunction, "/Script/Engine", 0,
    VT_PROPERTY(bTickEvenWhenPaused, CPF_Edit)
    VT_PROPERTY(bCanEverTick, CPF_Edit)
    VT_PROPERTY(bStartWithTickEnabled, CPF_Edit)
    VT_PROPERTY(bAllowTickOnDedicatedServer, CPF_Edit))

// Shared set-up of the primitive component physics and rendering tests: a physics actor and a
// render scene that record what the component asks of them, a primitive with a body setup and
// material slots, and a game world with a level to register it in.
#pragma once

#include "SceneComponentTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/Level.h"
#include "Materials/MaterialInterface.h"
#include "PhysicsEngine/BodySetup.h"
#include "PhysicsEngine/PhysicsActor.h"
#include "SceneInterface.h"

// A rigid actor that keeps the state the body writes and records every force-like call.
class FRecordingPhysicsActor : public FPhysicsActor
{
public:
    // One record per AddForce, AddForceAtPosition or AddTorque call, appended to Pushes in call
    // order, so a test can check both what was pushed and the sequence.
    struct FPush
    {
        // "Force", "ForceAtPosition" or "Torque".
        const char* Kind;
        FVector Amount;
        // Only the ForceAtPosition record carries a real point; Force and Torque records store a
        // zero vector here.
        FVector Position;
        // Stored exactly as the component passed it, so a test can tell which mode each call
        // chose.
        EPhysicsForceMode Mode;
    };

    virtual bool IsDynamic() const override { return bDynamic; }
    virtual bool IsKinematic() const override { return bKinematic; }
    virtual void SetKinematic(bool bInKinematic) override { bKinematic = bInKinematic; }
    virtual void SetContinuousCollision(bool bEnable) override { bContinuousCollision = bEnable; }
    virtual FTransform GetGlobalPose() const override { return Pose; }
    // Each pose write counts in PoseWrites and wakes the body by clearing bSleeping, but does not
    // add to Wakes; only an explicit WakeUp does that.
    virtual void SetGlobalPose(const FTransform& InPose) override
    {
        Pose = InPose;
        ++PoseWrites;
        bSleeping = false;
    }
    virtual FVector GetLinearVelocity() const override { return LinearVelocity; }
    virtual void SetLinearVelocity(const FVector& Velocity) override { LinearVelocity = Velocity; }
    virtual FVector GetAngularVelocity() const override { return AngularVelocity; }
    virtual void SetAngularVelocity(const FVector& Velocity) override { AngularVelocity = Velocity; }
    virtual void SetMaxAngularVelocity(float DegreesPerSecond) override { MaxAngularVelocity = DegreesPerSecond; }
    virtual bool IsSleeping() const override { return bSleeping; }
    virtual void WakeUp() override
    {
        bSleeping = false;
        ++Wakes;
    }
    // Only sets the flag; no counter records it, so a test sees sleeping only through bSleeping.
    virtual void PutToSleep() override { bSleeping = true; }
    virtual void AddForce(const FVector& Force, EPhysicsForceMode Mode) override
    {
        Pushes.Add({"Force", Force, FVector(0.f), Mode});
    }
    virtual void AddForceAtPosition(const FVector& Force, const FVector& WorldPosition, EPhysicsForceMode Mode) override
    {
        Pushes.Add({"ForceAtPosition", Force, WorldPosition, Mode});
    }
    virtual void AddTorque(const FVector& Torque, EPhysicsForceMode Mode) override
    {
        Pushes.Add({"Torque", Torque, FVector(0.f), Mode});
    }
    virtual float GetMass() const override { return Mass; }
    virtual FVector GetWorldCenterOfMass() const override { return CenterOfMass; }
    virtual void SetGravityEnabled(bool bEnabled) override { bGravity = bEnabled; }
    virtual void SetDamping(float InLinear, float InAngular) override
    {
        LinearDamping = InLinear;
        AngularDamping = InAngular;
    }
    // Only counts; every field stays readable afterwards, so a test can check the final state and
    // how many times the body was released.
    virtual void Release() override { ++Releases; }

    // A fresh actor reports itself dynamic and kinematic until a test or the component changes
    // these fields.
    bool bDynamic = true;
    bool bKinematic = true;
    bool bContinuousCollision = false;
    bool bSleeping = false;
    bool bGravity = true;
    FTransform Pose;
    int32 PoseWrites = 0;
    FVector LinearVelocity = FVector(0.f);
    FVector AngularVelocity = FVector(0.f);
    float MaxAngularVelocity = 0.0f;
    // Mass and CenterOfMass have no setter override; tests write these fields directly to shape
    // what the component reads.
    float Mass = 10.0f;
    FVector CenterOfMass = FVector(0.f);
    // The value -1 marks that SetDamping has not run yet; a single call sets both dampings.
    float LinearDamping = -1.0f;
    float AngularDamping = -1.0f;
    int32 Wakes = 0;
    int32 Releases = 0;
    TArray<FPush> Pushes;
};

// A render scene that records the calls it gets, in order.
class FRecordingScene : public FSceneInterface
{
public:
    // One entry per scene call; Primitive is only recorded, never dereferenced or owned here.
    struct FCall
    {
        const TCHAR* Operation;
        UPrimitiveComponent* Primitive;
    };

    virtual void AddPrimitive(UPrimitiveComponent* Primitive) override { Calls.Add({TEXT("Add"), Primitive}); }
    virtual void RemovePrimitive(UPrimitiveComponent* Primitive) override { Calls.Add({TEXT("Remove"), Primitive}); }
    virtual void ReleasePrimitive(UPrimitiveComponent* Primitive) override { Calls.Add({TEXT("Release"), Primitive}); }
    virtual void UpdatePrimitiveTransform(UPrimitiveComponent* Primitive) override { Calls.Add({TEXT("Transform"), Primitive}); }
    virtual void UpdatePrimitiveAttachment(UPrimitiveComponent* Primitive) override
    {
        Calls.Add({TEXT("Attachment"), Primitive});
    }
    virtual int32 GetFeatureLevel() const override { return 3; }

    // The operations in order, joined by blanks.
    FString Operations() const
    {
        // For Add followed by Transform the result is "Add Transform"; with no calls it stays
        // empty.
        FString Result;
        for (const FCall& Call : Calls)
        {
            // The blank goes only between entries, so the string has no leading or trailing blank.
            if (!Result.IsEmpty())
            {
                Result += TEXT(" ");
            }
            Result += Call.Operation;
        }
        return Result;
    }

    TArray<FCall> Calls;
};

// A primitive with an optional body setup, material slots and static lighting support, that
// counts its post-physics ticks.
class UPrimitiveProbeComponent : public UPrimitiveComponent
{
    // PrimitiveTestBase::SetUp builds this class through StaticBuildClass before any probe is
    // created.
    VT_DECLARE_CLASS(UPrimitiveProbeComponent, UPrimitiveComponent, 0, 0, "/Script/PrimitiveComponentTests", "Engine")
public:
    explicit UPrimitiveProbeComponent(const FObjectInitializer& ObjectInitializer) : UPrimitiveComponent(ObjectInitializer) {}

    // Returns null unless the test sets ProbeBodySetup, so one probe class covers primitives with
    // and without a body setup.
    virtual UBodySetup* FindBodySetup() override { return ProbeBodySetup; }
    virtual void PostPhysicsTick(FPrimitiveComponentPostPhysicsTickFunction& ThisTickFunction) override
    {
        (void)ThisTickFunction;
        ++PostPhysicsTicks;
    }
    virtual int32 GetNumMaterials() const override { return Materials.Num(); }
    // Out-of-range indices, negatives included, give null instead of asserting.
    virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const override
    {
        return Materials.IsValidIndex(ElementIndex) ? Materials[ElementIndex] : nullptr;
    }
    // Every call counts, even for an index outside Materials, which then leaves the slots
    // unchanged; the slot count changes only when a test resizes Materials.
    virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override
    {
        ++SetMaterialCalls;
        if (Materials.IsValidIndex(ElementIndex))
        {
            Materials[ElementIndex] = Material;
        }
    }
    // Appends rather than replaces, so entries already in OutMaterials stay in front; null slots
    // are appended too.
    virtual void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const override
    {
        OutMaterials.Append(Materials);
    }
    virtual bool SupportsStaticLighting() const override { return bProbeSupportsStaticLighting; }

    UBodySetup* ProbeBodySetup = nullptr;
    TArray<UMaterialInterface*> Materials;
    bool bProbeSupportsStaticLighting = false;
    int32 PostPhysicsTicks = 0;
    int32 SetMaterialCalls = 0;
};

class PrimitiveTestBase : public SceneComponentTestBase
{
protected:
    // Order matters: the base set-up runs first, then the probe class is built so NewComponent can
    // create it, then the world gets one visible level that is both its persistent level and in
    // its level list.
    void SetUp() override
    {
        SceneComponentTestBase::SetUp();
        UPrimitiveProbeComponent::StaticBuildClass();
        World = NewGameWorld();
        ULevel* const Level = NewObject<ULevel>(World);
        Level->OwningWorld = World;
        Level->bIsVisible = true;
        World->PersistentLevel = Level;
        World->Levels.Add(Level);
        // The fixture owner is outered to that level, so it sits in the game world the primitives
        // register in.
        Owner = NewObject<AActor>(Level, AActor::StaticClass());
    }

    // Without an argument the fixture owner is used, so a test passes an owner only when it needs
    // a second actor.
    UPrimitiveProbeComponent* NewPrimitive(AActor* InOwner = nullptr)
    {
        return NewComponent<UPrimitiveProbeComponent>(InOwner != nullptr ? InOwner : Owner);
    }

    UWorld* World = nullptr;
    AActor* Owner = nullptr;
};

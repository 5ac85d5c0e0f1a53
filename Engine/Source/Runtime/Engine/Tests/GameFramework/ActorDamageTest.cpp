// Actor damage, hits and noise: the damage table (point, radial, generic), who hears about the
// damage taken (script events, bound delegates, the hit component, the instigating controller),
// the radial falloff, blocking hits and physics collisions, and the make-noise path.
#include "ActorTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/DamageEvents.h"
#include "Engine/NetDriver.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DamageType.h"
#include "GameFramework/Pawn.h"
#include "PhysicsEngine/RigidBodyCollision.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"

#include <string>
#include <vector>

// Records the damage its owner hands it.
class UDamageTestPrimitive : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UDamageTestPrimitive, UPrimitiveComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UDamageTestPrimitive(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Called with the unscaled amount, once for point damage and once per radial hit on this
    // component, as the table's {10} and {100, 100} show.
    void ReceiveComponentDamage(float DamageAmount, const FDamageEvent&, AController*, AActor*) override
    {
        ComponentDamage.push_back(DamageAmount);
    }
    // Amounts in call order; a fresh actor per case keeps each list to one case.
    std::vector<float> ComponentDamage;
};
VT_IMPLEMENT_CLASS(UDamageTestPrimitive, UObject)

// Records the script events of damage and hits; point damage is scaled by PointDamageScale.
class ADamageTestActor : public AActor
{
    VT_DECLARE_CLASS(ADamageTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    // Body becomes the root, so the actor's location is Body's; MakeNoise uses it to fill in a
    // zero noise location.
    explicit ADamageTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        Body = ObjectInitializer.CreateDefaultSubobject<UDamageTestPrimitive>(this, FName(TEXT("Body")));
        RootComponent = Body;
    }

    // The point damage passed on is Damage times PointDamageScale: 10 × 0.5 gives 5, and a scale
    // of 0 gives 0, after which no event fires.
    float InternalTakePointDamage(float Damage, const FPointDamageEvent&, AController*, AActor*) override
    {
        return Damage * PointDamageScale;
    }
    // int(Damage) truncates, so event texts show whole numbers only; the damage type is kept for
    // the damage-type test.
    void ReceiveAnyDamage(float Damage, const UDamageType* DamageType, AController*, AActor*) override
    {
        Events.push_back("Any " + std::to_string(int(Damage)));
        LastDamageType = DamageType;
    }
    // Keeps the hit location to show which location reaches the script.
    void ReceivePointDamage(float Damage, const UDamageType*, FVector HitLocation, FVector, UPrimitiveComponent*, FName,
                            FVector, AController*, AActor*) override
    {
        Events.push_back("Point " + std::to_string(int(Damage)));
        LastLocation = HitLocation;
    }
    // Keeps the impact point of the hit it is given; with several hits the radial test shows it is
    // the first in the list.
    void ReceiveRadialDamage(float DamageReceived, const UDamageType*, FVector, const FHitResult& HitInfo, AController*,
                             AActor*) override
    {
        Events.push_back("Radial " + std::to_string(int(DamageReceived)));
        LastLocation = HitInfo.ImpactPoint;
    }
    // bSelfMoved picks "moved" or "still"; with bDestroyOnHit the actor destroys itself inside the
    // event, which the hit test uses to show that later notifications are skipped.
    void ReceiveHit(UPrimitiveComponent*, AActor* Other, UPrimitiveComponent*, bool bSelfMoved, FVector, FVector,
                    FVector NormalImpulse, const FHitResult&) override
    {
        Events.push_back(std::string("Hit ") + (bSelfMoved ? "moved" : "still"));
        LastOther = Other;
        LastImpulse = NormalImpulse;
        if (bDestroyOnHit)
        {
            Destroy();
        }
    }

    UDamageTestPrimitive* Body = nullptr;
    float PointDamageScale = 1.0f;
    bool bDestroyOnHit = false;
    // Script events in the order the engine calls them, e.g. point before any.
    std::vector<std::string> Events;
    const UDamageType* LastDamageType = nullptr;
    FVector LastLocation = FVector(0.f);
    AActor* LastOther = nullptr;
    FVector LastImpulse = FVector(0.f);
};
VT_IMPLEMENT_CLASS(ADamageTestActor, UObject)

// Records what its pawns caused.
class ADamageTestController : public AController
{
    VT_DECLARE_CLASS(ADamageTestController, AController, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ADamageTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Called only for damage actually taken: the table expects no entry when the taken amount is
    // 0.
    void NotifyInstigatedDamage(float Damage, UDamageType*, AActor* DamagedActor, AActor*) override
    {
        Instigated.push_back(Damage);
        LastDamaged = DamagedActor;
    }
    std::vector<float> Instigated;
    AActor* LastDamaged = nullptr;
};
VT_IMPLEMENT_CLASS(ADamageTestController, UObject)

class UDamageTestKind : public UDamageType
{
    // A subclass of UDamageType, used to show that the event's class reaches handlers as its
    // default object.
    VT_DECLARE_CLASS(UDamageTestKind, UDamageType, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UDamageTestKind(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UDamageTestKind, UObject)

// An actor class whose script events are switched off.
class ADamageTestScriptless : public AActor
{
    // CLASS_ScriptDisabled is all that sets it apart from a plain actor; CanNotifyActor refuses
    // it.
    VT_DECLARE_CLASS(ADamageTestScriptless, AActor, CLASS_ScriptDisabled, 0, "/Script/EngineTests", "Engine")
public:
    explicit ADamageTestScriptless(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(ADamageTestScriptless, UObject)

// Bound to the actor's and component's script-bindable events.
class UDamageTestListener : public UObject
{
    // Its functions are called by name through the dynamic delegates that Bind sets up, and record
    // what they receive.
    VT_DECLARE_CLASS(UDamageTestListener, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UDamageTestListener(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void AnyDamage(float Damage, UDamageType* DamageType, AController* InstigatedBy, AActor* DamageCauser)
    {
        Calls.push_back("Any " + std::to_string(int(Damage)));
        LastDamageType = DamageType;
        LastInstigator = InstigatedBy;
        LastCauser = DamageCauser;
    }
    void PointDamage(float Damage, AController* InstigatedBy, FVector HitLocation, UPrimitiveComponent* HitComponent,
                     FName BoneName, FVector ShotFromDirection, UDamageType* DamageType, AActor* DamageCauser)
    {
        Calls.push_back("Point " + std::to_string(int(Damage)));
        LastInstigator = InstigatedBy;
        LastLocation = HitLocation;
        LastComponent = HitComponent;
        LastBone = BoneName;
        LastDirection = ShotFromDirection;
        LastDamageType = DamageType;
        LastCauser = DamageCauser;
    }
    // The hit arrives by value; its ImpactPoint is kept as LastLocation.
    void ActorHit(AActor* SelfActor, AActor* OtherActor, FVector NormalImpulse, FHitResult Hit)
    {
        Calls.push_back("ActorHit");
        LastSelf = SelfActor;
        LastOther = OtherActor;
        LastImpulse = NormalImpulse;
        LastLocation = Hit.ImpactPoint;
    }
    // Keeps the hit's bone name, which the physics test expects to be the bone of the reporting
    // body.
    void ComponentHit(AActor* OtherActor, UPrimitiveComponent* OtherComp, FVector NormalImpulse, FHitResult Hit)
    {
        Calls.push_back("ComponentHit");
        LastOther = OtherActor;
        LastComponent = OtherComp;
        LastImpulse = NormalImpulse;
        LastBone = Hit.BoneName;
    }

    std::vector<std::string> Calls;
    UDamageType* LastDamageType = nullptr;
    AController* LastInstigator = nullptr;
    AActor* LastCauser = nullptr;
    AActor* LastSelf = nullptr;
    AActor* LastOther = nullptr;
    FVector LastLocation = FVector(0.f);
    FVector LastDirection = FVector(0.f);
    FVector LastImpulse = FVector(0.f);
    UPrimitiveComponent* LastComponent = nullptr;
    FName LastBone;
};
// Registers each listener function with its parameter names; Bind finds a function by the name
// given as text, so the two must match.
VT_IMPLEMENT_CLASS(UDamageTestListener, UObject,
    VT_FUNCTION(AnyDamage, 0, "Damage", "DamageType", "InstigatedBy", "DamageCauser")
    VT_FUNCTION(PointDamage, 0, "Damage", "InstigatedBy", "HitLocation", "FHitComponent", "BoneName",
                "ShotFromDirection", "DamageType", "DamageCauser")
    VT_FUNCTION(ActorHit, 0, "SelfActor", "OtherActor", "NormalImpulse", "Hit")
    VT_FUNCTION(ComponentHit, 0, "OtherActor", "OtherComp", "NormalImpulse", "Hit"))

// The noise emitter a pawn hands out: records what the default noise handler gives it.
class UDamageTestNoiseEmitter : public UObject
{
    VT_DECLARE_CLASS(UDamageTestNoiseEmitter, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UDamageTestNoiseEmitter(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Appends one entry per heard noise, keeping the three lists aligned by index.
    void MakeNoise(AActor* NoiseMaker, float Loudness, FVector NoiseLocation)
    {
        Makers.push_back(NoiseMaker);
        Loudnesses.push_back(Loudness);
        Locations.push_back(NoiseLocation);
    }
    std::vector<AActor*> Makers;
    std::vector<float> Loudnesses;
    std::vector<FVector> Locations;
};
VT_IMPLEMENT_CLASS(UDamageTestNoiseEmitter, UObject,
    VT_FUNCTION(MakeNoise, 0, "NoiseMaker", "Loudness", "NoiseLocation"))

class ADamageTestPawn : public APawn
{
    VT_DECLARE_CLASS(ADamageTestPawn, APawn, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ADamageTestPawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // The emitter stays null until a test sets one, which covers the default handler's case
    // without an emitter.
    UObject* GetNoiseEmitterComponent() const override { return Emitter; }
    UDamageTestNoiseEmitter* Emitter = nullptr;
};
VT_IMPLEMENT_CLASS(ADamageTestPawn, UObject)

// A driver whose only answer that matters is the client mode.
class UDamageTestClientDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UDamageTestClientDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UDamageTestClientDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Available and not a server: with this driver on the world, GetNetMode reports a client.
    bool IsAvailable() const override { return true; }
    bool IsServer() const override { return false; }
};
VT_IMPLEMENT_CLASS(UDamageTestClientDriver, UObject)

using namespace ActorTest;

namespace
{
    using FEvents = std::vector<std::string>;

    class ActorDamageTest : public ActorTestBase
    {
    protected:
        // The noise handler is global and the MakeNoise test installs a lambda that captures a
        // local vector, so it is reset here and no later test calls into a vector that no longer
        // exists; the test driver is taken off the world before the base tear-down.
        void TearDown() override
        {
            AActor::ResetNoiseHandler();
            if (World != nullptr)
            {
                World->NetDriver = nullptr;
            }
            ActorTestBase::TearDown();
        }

        // Spawns at a location with no rotation and default settings; callers assert the result
        // non-null where it matters.
        template <class T>
        T* SpawnAt(const FVector& Location)
        {
            FActorSpawnSettings Settings;
            return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, nullptr, Settings));
        }

        UDamageTestListener* MakeListener()
        {
            return NewObject<UDamageTestListener>(GetTransientPackageObject());
        }

        // Adds a binding straight to the invocation list, keyed by the listener's object index and
        // serial number and by the function's name.
        static void Bind(FDynamicMulticastDelegate& Event, UObject* Listener, const TCHAR* Function)
        {
            const FWeakObjectPtr Weak(Listener);
            Event.InvocationList.Add(FDynamicDelegate(Weak.GetObjectIndex(), Weak.GetSerialNumber(), FName(Function)));
        }

        // A blocking hit on Component with an upward normal and bone Spine, which the listener
        // checks look for; the actor is the component's owner, null when there is no component.
        FHitResult HitOn(UPrimitiveComponent* Component, const FVector& ImpactPoint)
        {
            FHitResult Hit;
            Hit.bBlockingHit = true;
            Hit.Component = Component;
            Hit.Actor = Component != nullptr ? Component->GetOwner() : nullptr;
            Hit.ImpactPoint = ImpactPoint;
            Hit.ImpactNormal = FVector(0.f, 0.f, 1.f);
            Hit.BoneName = FName(TEXT("Spine"));
            return Hit;
        }
    };
}

TEST_F(ActorDamageTest, DamageTable)
{
    // Every fixture test here starts play before spawning any actor.
    StartPlay();
    enum class EKind { Point, Radial, Generic };
    struct FCase
    {
        const char* Label;
        EKind Kind;
        float Amount;
        float PointScale;
        bool bWithHit;
        float Expected;
        FEvents Events;
        std::vector<float> ComponentDamage;
    };
    // The radial numbers fit minimum + (amount − minimum) × scale: 10 + (100 − 10) × 0.5 = 55, and
    // with no hit the scale is 0 and 10 is left.
    const FCase Cases[] = {
        // A subclass that takes nothing silences every notification.
        {"point reduced to 0", EKind::Point, 10.f, 0.f, true, 0.f, {}, {}},
        {"point halved", EKind::Point, 10.f, 0.5f, true, 5.f, {"Point 5", "Any 5"}, {10.f}},
        // Closest impact 300 from the origin between radii 100 and 500, falloff 1: scale 0.5;
        // each of the two hits on the body damages it with the amount given.
        {"radial at 300", EKind::Radial, 100.f, 1.f, true, 55.f, {"Radial 55", "Any 55"}, {100.f, 100.f}},
        // No impact: beyond every radius, only the minimum damage is left.
        {"radial without hits", EKind::Radial, 100.f, 1.f, false, 10.f, {"Radial 10", "Any 10"}, {}},
        {"generic", EKind::Generic, 5.f, 1.f, false, 5.f, {"Any 5"}, {}},
    };

    for (const FCase& C : Cases)
    {
        // A new victim and instigator per case, so records from earlier cases don't mix in.
        ADamageTestActor* Victim = SpawnAt<ADamageTestActor>(FVector(0.f));
        ADamageTestController* Instigator = Spawn<ADamageTestController>();
        ASSERT_NE(Victim, nullptr) << C.Label;
        ASSERT_NE(Instigator, nullptr) << C.Label;
        Victim->PointDamageScale = C.PointScale;

        // -1 is never an expected result, so a case that reaches no branch fails.
        float Taken = -1.f;
        switch (C.Kind)
        {
        case EKind::Point:
        {
            // Hit at (1, 2, 3) from direction +X, with no damage type class.
            const FPointDamageEvent Event(C.Amount, HitOn(Victim->Body, FVector(1.f, 2.f, 3.f)), FVector(1.f, 0.f, 0.f),
                                          nullptr);
            Taken = Victim->TakeDamage(C.Amount, Event, Instigator, Instigator);
            break;
        }
        case EKind::Radial:
        {
            FRadialDamageEvent Event;
            // Minimum 10, inner 100, outer 500 and falloff 1 are the numbers the radial cases are
            // worked from.
            Event.Params.MinimumDamage = 10.f;
            Event.Params.InnerRadius = 100.f;
            Event.Params.OuterRadius = 500.f;
            Event.Params.DamageFalloff = 1.f;
            Event.Origin = FVector(0.f);
            if (C.bWithHit)
            {
                // The far hit at 400 comes first and the near one at 300 second; the scale uses
                // the near one.
                Event.ComponentHits.Add(HitOn(Victim->Body, FVector(400.f, 0.f, 0.f)));
                Event.ComponentHits.Add(HitOn(Victim->Body, FVector(0.f, 300.f, 0.f)));
            }
            Taken = Victim->TakeDamage(C.Amount, Event, Instigator, Instigator);
            break;
        }
        case EKind::Generic:
            Taken = Victim->TakeDamage(C.Amount, FDamageEvent(UDamageType::StaticClass()), Instigator, Instigator);
            break;
        }

        EXPECT_FLOAT_EQ(Taken, C.Expected) << C.Label;
        EXPECT_EQ(Victim->Events, C.Events) << C.Label;
        EXPECT_EQ(Victim->Body->ComponentDamage, C.ComponentDamage) << C.Label;
        // The instigating controller hears of exactly one amount, the damage taken, and of nothing
        // when it is 0.
        const std::vector<float> Instigated = C.Expected != 0.f ? std::vector<float>{C.Expected} : std::vector<float>{};
        EXPECT_EQ(Instigator->Instigated, Instigated) << C.Label;
        if (C.Expected != 0.f)
        {
            EXPECT_EQ(Instigator->LastDamaged, Victim) << C.Label;
        }
    }
}

TEST_F(ActorDamageTest, RadialHitsOnlyDamageOwnComponentsAndFirstHitReachesTheScript)
{
    StartPlay();
    ADamageTestActor* Victim = SpawnAt<ADamageTestActor>(FVector(0.f));
    ADamageTestActor* Bystander = SpawnAt<ADamageTestActor>(FVector(0.f));
    FRadialDamageEvent Event;
    Event.Params.OuterRadius = 1000.f;
    // Falloff 0 keeps the scale at 1, so the full 20 is taken.
    Event.Params.DamageFalloff = 0.f;
    Event.ComponentHits.Add(HitOn(Bystander->Body, FVector(7.f, 0.f, 0.f)));
    Event.ComponentHits.Add(HitOn(Victim->Body, FVector(0.f, 8.f, 0.f)));

    EXPECT_FLOAT_EQ(Victim->TakeDamage(20.f, Event, nullptr, nullptr), 20.f);
    // Only the victim's own component is damaged; the bystander's hit in the same event is
    // skipped.
    EXPECT_EQ(Victim->Body->ComponentDamage, std::vector<float>({20.f}));
    EXPECT_TRUE(Bystander->Body->ComponentDamage.empty());
    // The script sees the first hit of the list, whoever it belongs to.
    EXPECT_EQ(Victim->LastLocation, FVector(7.f, 0.f, 0.f));
}

TEST_F(ActorDamageTest, DamageReachesBoundDelegatesWithTheirParameters)
{
    StartPlay();
    ADamageTestActor* Victim = SpawnAt<ADamageTestActor>(FVector(0.f));
    ADamageTestController* Instigator = Spawn<ADamageTestController>();
    UDamageTestListener* Listener = MakeListener();
    // Both events go to one listener; the point event is delivered before the any-damage event.
    Bind(Victim->OnTakeAnyDamage, Listener, TEXT("AnyDamage"));
    Bind(Victim->OnTakePointDamage, Listener, TEXT("PointDamage"));

    const FPointDamageEvent Event(12.f, HitOn(Victim->Body, FVector(4.f, 5.f, 6.f)), FVector(0.f, 1.f, 0.f),
                                  UDamageTestKind::StaticClass());
    // The victim is passed as its own damage causer, and the listener must receive it unchanged.
    EXPECT_FLOAT_EQ(Victim->TakeDamage(12.f, Event, Instigator, Victim), 12.f);

    EXPECT_EQ(Listener->Calls, FEvents({"Point 12", "Any 12"}));
    EXPECT_EQ(Listener->LastInstigator, Instigator);
    EXPECT_EQ(Listener->LastLocation, FVector(4.f, 5.f, 6.f));
    EXPECT_EQ(Listener->LastComponent, Victim->Body);
    EXPECT_EQ(Listener->LastBone, FName(TEXT("Spine")));
    EXPECT_EQ(Listener->LastDirection, FVector(0.f, 1.f, 0.f));
    // The event carries a class, and handlers receive that class's default object.
    EXPECT_EQ(Listener->LastDamageType, UDamageTestKind::StaticClass()->GetDefaultObject());
    EXPECT_EQ(Listener->LastCauser, Victim);
}

TEST_F(ActorDamageTest, DamageTypeOfTheEvent)
{
    StartPlay();
    ADamageTestActor* Victim = SpawnAt<ADamageTestActor>(FVector(0.f));
    struct FCase
    {
        const char* Label;
        UClass* EventClass;
        UClass* Expected;
    };
    // A null class or a class that is not a damage type both fall back to UDamageType.
    const FCase Cases[] = {
        {"none", nullptr, UDamageType::StaticClass()},
        {"not a damage type", AActor::StaticClass(), UDamageType::StaticClass()},
        {"the base", UDamageType::StaticClass(), UDamageType::StaticClass()},
        {"a subclass", UDamageTestKind::StaticClass(), UDamageTestKind::StaticClass()},
    };
    for (const FCase& C : Cases)
    {
        // Generic events of 1 damage; only the damage type is checked.
        Victim->TakeDamage(1.f, FDamageEvent(C.EventClass), nullptr, nullptr);
        EXPECT_EQ(Victim->LastDamageType, C.Expected->GetDefaultObject()) << C.Label;
    }

    // Defaults on the base damage type's default object.
    const UDamageType* Defaults = static_cast<const UDamageType*>(UDamageType::StaticClass()->GetDefaultObject());
    EXPECT_TRUE(Defaults->bScaleMomentumByMass);
    EXPECT_FALSE(Defaults->bCausedByWorld);
    EXPECT_FALSE(Defaults->bRadialDamageVelChange);
    EXPECT_FLOAT_EQ(Defaults->DamageImpulse, 800.f);
    EXPECT_FLOAT_EQ(Defaults->DamageFalloff, 1.f);
}

TEST(DamageEvents, TypeTestsAndRadialFalloff)
{
    const FDamageEvent Generic;
    const FPointDamageEvent Point;
    const FRadialDamageEvent Radial;
    // Type IDs: generic 0, point 1, radial 2; an event matches its own ID and the generic 0, never
    // the other kind's.
    EXPECT_TRUE(Generic.IsOfType(0));
    EXPECT_FALSE(Generic.IsOfType(1));
    EXPECT_TRUE(Point.IsOfType(0));
    EXPECT_TRUE(Point.IsOfType(1));
    EXPECT_FALSE(Point.IsOfType(2));
    EXPECT_TRUE(Radial.IsOfType(0));
    EXPECT_TRUE(Radial.IsOfType(2));
    EXPECT_FALSE(Radial.IsOfType(1));
    EXPECT_EQ(Point.GetTypeID(), 1);
    EXPECT_EQ(Radial.GetTypeID(), 2);

    struct FCase
    {
        float Inner;
        float Outer;
        float Falloff;
        float Distance;
        float Expected;
    };
    // The cases fit ((Outer − Distance) / (Outer − Inner)) ^ Falloff between the radii, 1 inside
    // the inner and 0 from the outer on: 200 / 400 = 0.5, squared 0.25, and with the inner counted
    // as 0, 50 / 100 = 0.5.
    const FCase Cases[] = {
        {100.f, 500.f, 1.f, 300.f, 0.5f},
        {100.f, 500.f, 2.f, 300.f, 0.25f},
        {100.f, 500.f, 1.f, 100.f, 1.f},   // at the inner radius
        {100.f, 500.f, 1.f, 500.f, 0.f},   // at the outer radius
        {100.f, 500.f, 0.f, 499.f, 1.f},   // no falloff
        {100.f, 500.f, 1.f, -50.f, 1.f},   // negative distance counts as 0
        {-10.f, 100.f, 1.f, 50.f, 0.5f},   // negative inner radius counts as 0
        {200.f, 50.f, 1.f, 150.f, 1.f},    // outer below inner: the inner radius is the edge
        {200.f, 50.f, 1.f, 200.f, 0.f},
        {0.f, 0.f, 1.f, 0.f, 0.f},         // no radius at all
    };
    for (const FCase& C : Cases)
    {
        FRadialDamageParams Params;
        Params.InnerRadius = C.Inner;
        Params.OuterRadius = C.Outer;
        Params.DamageFalloff = C.Falloff;
        EXPECT_FLOAT_EQ(Params.GetDamageScale(C.Distance), C.Expected)
            << C.Inner << " " << C.Outer << " " << C.Falloff << " " << C.Distance;
    }
}

TEST_F(ActorDamageTest, BlockingHitReachesScriptActorAndComponent)
{
    StartPlay();
    ADamageTestActor* Self = SpawnAt<ADamageTestActor>(FVector(0.f));
    ADamageTestActor* Other = SpawnAt<ADamageTestActor>(FVector(0.f));
    UDamageTestListener* Listener = MakeListener();
    Bind(Self->OnActorHit, Listener, TEXT("ActorHit"));
    Bind(Self->Body->OnComponentHit, Listener, TEXT("ComponentHit"));

    const FHitResult Hit = HitOn(Other->Body, FVector(9.f, 9.f, 9.f));
    // The script event comes first, then the actor delegate, then the component delegate; a
    // blocking hit carries no impulse.
    Self->DeliverBlockingHit(Self->Body, Other->Body, true, Hit);
    EXPECT_EQ(Self->Events, FEvents({"Hit moved"}));
    EXPECT_EQ(Self->LastOther, Other);
    EXPECT_EQ(Self->LastImpulse, FVector(0.f));
    EXPECT_EQ(Listener->Calls, FEvents({"ActorHit", "ComponentHit"}));
    EXPECT_EQ(Listener->LastSelf, Self);
    EXPECT_EQ(Listener->LastOther, Other);
    EXPECT_EQ(Listener->LastComponent, Other->Body);
    EXPECT_EQ(Listener->LastBone, FName(TEXT("Spine")));

    // An actor destroyed by its own hit event hears nothing more, nor does its dying component.
    Listener->Calls.clear();
    Self->bDestroyOnHit = true;
    // Destroyed during ReceiveHit, the actor still logs that event, but neither delegate is
    // called.
    Self->DeliverBlockingHit(Self->Body, Other->Body, false, Hit);
    EXPECT_TRUE(Self->IsPendingKill());
    EXPECT_EQ(Self->Events, FEvents({"Hit moved", "Hit still"}));
    EXPECT_TRUE(Listener->Calls.empty());
}

TEST_F(ActorDamageTest, BlockingHitOfADeferredMoveReachesTheOwner)
{
    StartPlay();
    ADamageTestActor* Self = SpawnAt<ADamageTestActor>(FVector(0.f));
    ADamageTestActor* Other = SpawnAt<ADamageTestActor>(FVector(0.f));
    {
        // The scope holds the blocking hit back; the inner braces end it, and the hit is delivered
        // then as a move by Self.
        FScopedMovementUpdate Scope(Self->Body);
        Scope.AppendBlockingHit(HitOn(Other->Body, FVector(1.f, 0.f, 0.f)));
        EXPECT_TRUE(Self->Events.empty());
    }
    EXPECT_EQ(Self->Events, FEvents({"Hit moved"}));
    EXPECT_EQ(Self->LastOther, Other);
}

TEST_F(ActorDamageTest, PhysicsCollisionBuildsTheHitFromTheFirstContact)
{
    StartPlay();
    ADamageTestActor* Self = SpawnAt<ADamageTestActor>(FVector(0.f));
    ADamageTestActor* Other = SpawnAt<ADamageTestActor>(FVector(0.f));
    UDamageTestListener* Listener = MakeListener();
    Bind(Self->OnActorHit, Listener, TEXT("ActorHit"));
    Bind(Self->Body->OnComponentHit, Listener, TEXT("ComponentHit"));

    FRigidBodyCollisionInfo Mine;
    Mine.Actor = Self;
    Mine.Component = Self->Body;
    // Body index 3 and bone Hand describe Self's side; the bone reaches the component-hit
    // delegate.
    Mine.BodyIndex = 3;
    Mine.BoneName = FName(TEXT("Hand"));
    FRigidBodyCollisionInfo Theirs;
    Theirs.Actor = Other;
    Theirs.Component = Other->Body;
    FCollisionImpactData Data;
    // Two contacts; the hit is built from the first, and the total normal impulse goes to both the
    // script event and the delegates.
    Data.ContactInfos.Add(FRigidBodyContactInfo{FVector(1.f, 2.f, 3.f), FVector(0.f, 0.f, 1.f), 0.f, nullptr});
    Data.ContactInfos.Add(FRigidBodyContactInfo{FVector(7.f, 7.f, 7.f), FVector(1.f, 0.f, 0.f), 0.f, nullptr});
    Data.TotalNormalImpulse = FVector(0.f, 0.f, 50.f);

    // The physics path reports the hit as a move by Self.
    Self->DispatchPhysicsCollisionHit(Mine, Theirs, Data);
    EXPECT_EQ(Self->Events, FEvents({"Hit moved"}));
    EXPECT_EQ(Self->LastOther, Other);
    EXPECT_EQ(Self->LastImpulse, FVector(0.f, 0.f, 50.f));
    EXPECT_EQ(Listener->Calls, FEvents({"ActorHit", "ComponentHit"}));
    EXPECT_EQ(Listener->LastImpulse, FVector(0.f, 0.f, 50.f));
    EXPECT_EQ(Listener->LastBone, FName(TEXT("Hand")));
}

TEST_F(ActorDamageTest, CanNotifyActor)
{
    StartPlay();
    AActorTestActor* Plain = Spawn<AActorTestActor>();
    AActorTestActor* Dying = Spawn<AActorTestActor>();
    ADamageTestScriptless* Scriptless = Spawn<ADamageTestScriptless>();
    // Destroy succeeds and the actor is then pending kill, which CanNotifyActor refuses.
    ASSERT_TRUE(Dying->Destroy());

    EXPECT_TRUE(AActor::CanNotifyActor(Plain));
    EXPECT_FALSE(AActor::CanNotifyActor(nullptr));
    EXPECT_FALSE(AActor::CanNotifyActor(Dying));
    EXPECT_FALSE(AActor::CanNotifyActor(Scriptless));
}

TEST_F(ActorDamageTest, MakeNoise)
{
    StartPlay();
    ADamageTestPawn* Pawn = Spawn<ADamageTestPawn>();
    ASSERT_NE(Pawn, nullptr);
    AActor* Rootless = Spawn<AActor>();
    ADamageTestActor* Rooted = SpawnAt<ADamageTestActor>(FVector(10.f, 20.f, 30.f));
    ASSERT_NE(Rootless, nullptr);
    ASSERT_NE(Rooted, nullptr);

    struct FNoise
    {
        AActor* Maker;
        float Loudness;
        APawn* Instigator;
        FVector Location;
    };
    std::vector<FNoise> Heard;
    // Records each noise that reaches the handler; TearDown removes it, since it captures Heard by
    // reference.
    AActor::InstallNoiseHandler(FMakeNoiseDelegate::CreateLambda(
        [&Heard](AActor* Maker, float Loudness, APawn* Instigator, const FVector& Location) {
            Heard.push_back({Maker, Loudness, Instigator, Location});
        }));
    // An unbound handler is ignored: the lambda stays.
    AActor::InstallNoiseHandler(FMakeNoiseDelegate());

    // A zero location on an actor without a root component stays zero.
    Rootless->MakeNoise(0.5f, Pawn, FVector(0.f));
    ASSERT_EQ(Heard.size(), 1u);
    EXPECT_EQ(Heard[0].Maker, Rootless);
    EXPECT_EQ(Heard[0].Location, FVector(0.f));

    // With a root, a zero location is replaced by the actor's location, (10, 20, 30).
    Rooted->MakeNoise(1.f, Pawn, FVector(0.f));
    ASSERT_EQ(Heard.size(), 2u);
    EXPECT_EQ(Heard[1].Location, FVector(10.f, 20.f, 30.f));

    // A non-zero location is passed on as given.
    Rooted->MakeNoise(1.f, Pawn, FVector(1.f, 1.f, 1.f));
    ASSERT_EQ(Heard.size(), 3u);
    EXPECT_EQ(Heard[2].Location, FVector(1.f, 1.f, 1.f));

    // Without any instigator nothing is heard; the actor's own Instigator stands in.
    Rooted->MakeNoise(1.f, nullptr, FVector(0.f));
    EXPECT_EQ(Heard.size(), 3u);
    Rooted->Instigator = Pawn;
    Rooted->MakeNoise(2.f, nullptr, FVector(0.f));
    ASSERT_EQ(Heard.size(), 4u);
    EXPECT_EQ(Heard[3].Instigator, Pawn);
    EXPECT_FLOAT_EQ(Heard[3].Loudness, 2.f);

    // A client makes no noise.
    UDamageTestClientDriver* Driver = NewObject<UDamageTestClientDriver>(GetTransientPackageObject());
    // The world's driver makes the actor a client; TearDown takes it off the world.
    World->NetDriver = Driver;
    ASSERT_EQ(Rooted->GetNetMode(), NM_Client);
    Rooted->MakeNoise(1.f, Pawn, FVector(0.f));
    EXPECT_EQ(Heard.size(), 4u);
}

TEST_F(ActorDamageTest, DefaultNoiseHandlerRecordsWithTheInstigatorsEmitter)
{
    StartPlay();
    // Back to the default handler, which passes each noise to the instigator's emitter.
    AActor::ResetNoiseHandler();
    ADamageTestPawn* Pawn = Spawn<ADamageTestPawn>();
    ADamageTestActor* Maker = SpawnAt<ADamageTestActor>(FVector(5.f, 0.f, 0.f));
    ASSERT_NE(Pawn, nullptr);

    // A pawn without an emitter: nothing to record with, nothing fails.
    Maker->MakeNoise(1.f, Pawn, FVector(0.f));

    Pawn->Emitter = NewObject<UDamageTestNoiseEmitter>(GetTransientPackageObject());
    // Recorded with the maker, the loudness and, since the location given is zero, the maker's
    // location (5, 0, 0).
    Maker->MakeNoise(0.75f, Pawn, FVector(0.f));
    EXPECT_EQ(Pawn->Emitter->Makers, std::vector<AActor*>({Maker}));
    EXPECT_EQ(Pawn->Emitter->Loudnesses, std::vector<float>({0.75f}));
    EXPECT_EQ(Pawn->Emitter->Locations, std::vector<FVector>({FVector(5.f, 0.f, 0.f)}));
}

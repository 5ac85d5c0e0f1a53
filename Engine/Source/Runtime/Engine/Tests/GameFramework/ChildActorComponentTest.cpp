// Child actor components and component instance data: spawning and removing the child actor
// (its name freed at once, the nesting guard), its record across a re-run of construction
// (name and attached actors), and the instance cache matching records to new components by
// name or class position.
#include "ActorTestSupport.h"

#include "ComponentInstanceDataCache.h"
#include "Components/ChildActorComponent.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <memory>
#include <vector>

// A component whose state (Value) survives a re-run through a record of its own type.
class UInstanceTestComponent : public USceneComponent
{
    VT_DECLARE_CLASS(UInstanceTestComponent, USceneComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UInstanceTestComponent(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    struct FRecord : public FActorComponentInstanceData
    {
        explicit FRecord(const UInstanceTestComponent* Source)
            : FActorComponentInstanceData(Source), Value(Source->Value)
        {
            ++LiveRecords;
        }
        ~FRecord() override { --LiveRecords; }
        void ApplyToComponent(UActorComponent* Component, ECacheApplyPhase Phase) override
        {
            FActorComponentInstanceData::ApplyToComponent(Component, Phase);
            UInstanceTestComponent* Target = static_cast<UInstanceTestComponent*>(Component);
            Target->Value = Value;
            Target->AppliedPhases.push_back(int32(Phase));
        }
        int32 Value;
    };

    FActorComponentInstanceData* CaptureInstanceData() override { return new FRecord(this); }
    FName GetInstanceDataTypeName() const override { return FName(TEXT("InstanceTestData")); }

    int32 Value = 0;
    std::vector<int32> AppliedPhases;
    static int32 LiveRecords;
};
int32 UInstanceTestComponent::LiveRecords = 0;
VT_IMPLEMENT_CLASS(UInstanceTestComponent, UObject)

// An actor with a child actor component under its root; the component's class is chosen by
// the test before the component is created.
class AChildTestOwner : public AActor
{
    VT_DECLARE_CLASS(AChildTestOwner, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AChildTestOwner(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
    }
};
VT_IMPLEMENT_CLASS(AChildTestOwner, UObject)

using namespace ActorTest;

namespace
{
    class ChildActorComponentTest : public ActorTestBase
    {
    protected:
        template <class T>
        T* SpawnAt(const FVector& Location)
        {
            FActorSpawnSettings Settings;
            return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, nullptr, Settings));
        }

        // A child actor component made by the owner's construction script, under its root at
        // (0, 0, 50), creating its child actor of ChildClass.
        UChildActorComponent* AddChildActorComponent(AActor* Owner, UClass* ChildClass, const TCHAR* Name)
        {
            UChildActorComponent* Component = NewObject<UChildActorComponent>(Owner, UChildActorComponent::StaticClass(), FName(Name));
            Component->CreationMethod = EComponentCreationMethod::UserConstructionScript;
            Component->ChildActorClass = ChildClass;
            Component->AttachTo(Owner->GetRootComponent());
            Component->SetRelativeLocation(FVector(0.f, 0.f, 50.f));
            Owner->RegisterCreatedComponent(Component);
            Component->OnComponentCreated();
            return Component;
        }

        UInstanceTestComponent* AddScriptComponent(AActor* Owner, const TCHAR* Name, int32 Value)
        {
            UInstanceTestComponent* Component = NewObject<UInstanceTestComponent>(Owner, UInstanceTestComponent::StaticClass(), FName(Name));
            Component->CreationMethod = EComponentCreationMethod::UserConstructionScript;
            Component->Value = Value;
            Component->AttachTo(Owner->GetRootComponent());
            Owner->RegisterCreatedComponent(Component);
            return Component;
        }

        // What a re-run does to the script-made components: each is destroyed and moved out of
        // the way so that its name is free.
        void DestroyScriptComponents(AActor* Owner)
        {
            const TArray<UActorComponent*> Made = Owner->BlueprintCreatedComponents;
            Owner->BlueprintCreatedComponents.Reset();
            for (UActorComponent* Component : Made)
            {
                Component->DestroyComponent();
                Component->Rename(*MakeUniqueObjectName(Owner, Component->GetClass(), FName(TEXT("TRASH_Test"))).ToString(),
                                  Owner, REN_DoNotDirty);
            }
        }
    };
}

TEST_F(ChildActorComponentTest, CreationSpawnsTheChildOnTheComponent)
{
    StartPlay();
    AChildTestOwner* Owner = SpawnAt<AChildTestOwner>(FVector(100.f, 0.f, 0.f));
    UChildActorComponent* Component = AddChildActorComponent(Owner, AActorTestActor::StaticClass(), TEXT("Turret"));

    AActor* Child = Component->ChildActor;
    ASSERT_NE(Child, nullptr);
    EXPECT_TRUE(Child->IsA(AActorTestActor::StaticClass()));
    EXPECT_EQ(Component->ChildActorObjectName, Child->GetFName());
    EXPECT_EQ(Child->ParentComponentActor.Get(), Owner);
    EXPECT_EQ(Child->GetRootComponent()->GetAttachParent(), Component);
    EXPECT_EQ(Child->GetOuter(), Owner->GetOuter());
    EXPECT_TRUE(Child->bActorInitialized);
    const FVector Location = Child->K2_GetActorLocation();
    EXPECT_NEAR(Location.X, 100.f, 1e-3f);
    EXPECT_NEAR(Location.Z, 50.f, 1e-3f);
    EXPECT_EQ(Component->GetInstanceDataTypeName(), FName(TEXT("ChildActorInstanceData")));

    // The child's class nesting itself through the owner chain is refused: the owner's own
    // class, and the class of an actor further up the chain of parents.
    UChildActorComponent* Nested = AddChildActorComponent(Owner, AChildTestOwner::StaticClass(), TEXT("Nested"));
    EXPECT_EQ(Nested->ChildActor, nullptr);
    UChildActorComponent* Grandchild = AddChildActorComponent(Child, AChildTestOwner::StaticClass(), TEXT("Grandchild"));
    EXPECT_EQ(Grandchild->ChildActor, nullptr);

    // Classes that are no actor classes spawn nothing.
    UChildActorComponent* NotAnActor = AddChildActorComponent(Owner, UActorTestNotAnActor::StaticClass(), TEXT("Odd"));
    EXPECT_EQ(NotAnActor->ChildActor, nullptr);
}

TEST_F(ChildActorComponentTest, RemovalFreesTheNameAtOnce)
{
    StartPlay();
    AChildTestOwner* Owner = SpawnAt<AChildTestOwner>(FVector(0.f));
    UChildActorComponent* Component = AddChildActorComponent(Owner, AActorTestActor::StaticClass(), TEXT("Turret"));
    AActor* Old = Component->ChildActor;
    ASSERT_NE(Old, nullptr);
    const FName OldName = Old->GetFName();

    Component->OnComponentDestroyed();
    EXPECT_EQ(Component->ChildActor, nullptr);
    EXPECT_TRUE(Old->IsPendingKill());
    EXPECT_TRUE(Old->GetName().StartsWith(TEXT("DESTROYED_ActorTestActor_CHILDACTOR")));
    ASSERT_NE(Component->PendingInstanceData, nullptr);
    EXPECT_EQ(Component->PendingInstanceData->ChildActorObjectName, OldName);

    // The next child, in the same frame, takes the old name.
    Component->SpawnChildActor();
    ASSERT_NE(Component->ChildActor, nullptr);
    EXPECT_NE(Component->ChildActor, Old);
    EXPECT_EQ(Component->ChildActor->GetFName(), OldName);
    EXPECT_EQ(Component->PendingInstanceData, nullptr);

    // The record of a removed child is handed out once, then captures are made fresh.
    Component->RemoveChildActor();
    FActorComponentInstanceData* Pending = Component->PendingInstanceData;
    FActorComponentInstanceData* Captured = Component->CaptureInstanceData();
    EXPECT_EQ(Captured, Pending);
    EXPECT_EQ(Component->PendingInstanceData, nullptr);
    FActorComponentInstanceData* Fresh = Component->CaptureInstanceData();
    EXPECT_NE(Fresh, nullptr);
    EXPECT_NE(Fresh, Captured);
    delete Captured;
    delete Fresh;
}

TEST_F(ChildActorComponentTest, ReRunKeepsChildNameAndAttachedActors)
{
    StartPlay();
    AChildTestOwner* Owner = SpawnAt<AChildTestOwner>(FVector(0.f));
    UChildActorComponent* Component = AddChildActorComponent(Owner, AActorTestActor::StaticClass(), TEXT("Turret"));
    AActor* OldChild = Component->ChildActor;
    ASSERT_NE(OldChild, nullptr);
    const FName ChildName = OldChild->GetFName();

    // Another actor hangs on the child at a socket with an offset.
    AActorTestActor* Rider = Spawn<AActorTestActor>();
    Rider->GetRootComponent()->AttachTo(OldChild->GetRootComponent(), FName(TEXT("Seat")));
    Rider->GetRootComponent()->SetRelativeLocation(FVector(5.f, 6.f, 7.f));

    std::unique_ptr<FComponentInstanceCache> Cache = std::make_unique<FComponentInstanceCache>(Owner);
    ASSERT_TRUE(Cache->HasInstanceData());
    DestroyScriptComponents(Owner);
    EXPECT_TRUE(OldChild->IsPendingKill());
    EXPECT_EQ(Rider->GetRootComponent()->GetAttachParent(), nullptr);

    // The new construction makes the component again; the record restores the rest.
    UChildActorComponent* Rebuilt = AddChildActorComponent(Owner, AActorTestActor::StaticClass(), TEXT("Turret"));
    Cache->ApplyRecords(Owner, ECacheApplyPhase::PostSimpleConstructionScript);
    Cache.reset();

    AActor* NewChild = Rebuilt->ChildActor;
    ASSERT_NE(NewChild, nullptr);
    EXPECT_EQ(NewChild->GetFName(), ChildName);
    EXPECT_EQ(Rebuilt->ChildActorObjectName, ChildName);
    USceneComponent* RiderRoot = Rider->GetRootComponent();
    EXPECT_EQ(RiderRoot->GetAttachParent(), NewChild->GetRootComponent());
    EXPECT_EQ(RiderRoot->AttachSocketName, FName(TEXT("Seat")));
    EXPECT_NEAR(RiderRoot->RelativeLocation.X, 5.f, 1e-3f);
    EXPECT_NEAR(RiderRoot->RelativeLocation.Z, 7.f, 1e-3f);
    EXPECT_NEAR(RiderRoot->GetComponentLocation().Z, 57.f, 1e-3f);
}

TEST_F(ChildActorComponentTest, RecordsMatchByNameOrClassPositionLatestFirst)
{
    AChildTestOwner* Owner = SpawnAt<AChildTestOwner>(FVector(0.f));
    AddScriptComponent(Owner, TEXT("Left"), 11);
    AddScriptComponent(Owner, TEXT("Right"), 22);
    {
        FComponentInstanceCache Cache(Owner);
        EXPECT_EQ(UInstanceTestComponent::LiveRecords, 2);
        DestroyScriptComponents(Owner);

        // Renamed between the runs: the class position still finds each one's record.
        UInstanceTestComponent* First = AddScriptComponent(Owner, TEXT("Port"), 0);
        UInstanceTestComponent* Second = AddScriptComponent(Owner, TEXT("Starboard"), 0);
        Cache.ApplyRecords(Owner, ECacheApplyPhase::PostSimpleConstructionScript);
        Cache.ApplyRecords(Owner, ECacheApplyPhase::PostUserConstructionScript);
        EXPECT_EQ(First->Value, 11);
        EXPECT_EQ(Second->Value, 22);
        EXPECT_EQ(First->AppliedPhases, std::vector<int32>({0, 1}));
    }
    EXPECT_EQ(UInstanceTestComponent::LiveRecords, 0);

    // The order flips between the runs, so each new component is accepted by two records: one
    // by name, one by class position. The record captured later (the old "Left") wins both.
    AChildTestOwner* Other = SpawnAt<AChildTestOwner>(FVector(0.f));
    AddScriptComponent(Other, TEXT("Right"), 1);
    AddScriptComponent(Other, TEXT("Left"), 2);
    {
        FComponentInstanceCache Cache(Other);
        DestroyScriptComponents(Other);
        UInstanceTestComponent* NewLeft = AddScriptComponent(Other, TEXT("Left"), 0);
        UInstanceTestComponent* NewRight = AddScriptComponent(Other, TEXT("Right"), 0);
        Cache.ApplyRecords(Other, ECacheApplyPhase::PostUserConstructionScript);
        EXPECT_EQ(NewLeft->Value, 2);
        EXPECT_EQ(NewRight->Value, 2);
    }
}

TEST_F(ChildActorComponentTest, InstanceComponentOnScriptParentKeepsItsPlace)
{
    AChildTestOwner* Owner = SpawnAt<AChildTestOwner>(FVector(10.f, 0.f, 0.f));
    UInstanceTestComponent* Parent = AddScriptComponent(Owner, TEXT("Arm"), 0);
    Parent->SetRelativeLocation(FVector(0.f, 100.f, 0.f));
    USceneComponent* Lamp = NewObject<USceneComponent>(Owner, USceneComponent::StaticClass(), FName(TEXT("Lamp")));
    Lamp->CreationMethod = EComponentCreationMethod::Instance;
    Lamp->AttachTo(Parent);
    Lamp->SetRelativeLocation(FVector(0.f, 0.f, 30.f));

    FComponentInstanceCache Cache(Owner);
    ASSERT_EQ(Cache.InstanceTransformsToRoot.Num(), 1);
    DestroyScriptComponents(Owner);
    // The new parent stands elsewhere; the lamp hangs on the root where it was relative to it.
    UInstanceTestComponent* NewParent = AddScriptComponent(Owner, TEXT("Arm"), 0);
    NewParent->SetRelativeLocation(FVector(0.f, -500.f, 0.f));
    Cache.ApplyRecords(Owner, ECacheApplyPhase::PostUserConstructionScript);

    EXPECT_EQ(Lamp->GetAttachParent(), Owner->GetRootComponent());
    const FVector Location = Lamp->GetComponentLocation();
    EXPECT_NEAR(Location.X, 10.f, 1e-3f);
    EXPECT_NEAR(Location.Y, 100.f, 1e-3f);
    EXPECT_NEAR(Location.Z, 30.f, 1e-3f);
}

TEST_F(ChildActorComponentTest, ConstructionAppliesTheCacheAfterTheUserScript)
{
    StartPlay();
    // The test class counts as made from a script class while this test runs; its user
    // construction script makes one component.
    UClass* const Class = AActorTestActor::StaticClass();
    std::vector<UInstanceTestComponent*> Made;
    AActorTestActor::OnUserConstructionScript = [this, &Made](AActorTestActor* Actor) {
        Made.push_back(AddScriptComponent(Actor, TEXT("Gear"), 0));
    };
    Class->ClassFlags |= CLASS_GeneratedFromAsset;

    AActorTestActor* Actor = Spawn<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    ASSERT_EQ(Made.size(), 1u);
    Made[0]->Value = 42;

    FComponentInstanceCache Cache(Actor);
    DestroyScriptComponents(Actor);
    Actor->ExecuteConstruction(Actor->GetTransform(), &Cache);

    Class->ClassFlags &= ~uint32(CLASS_GeneratedFromAsset);
    AActorTestActor::OnUserConstructionScript = nullptr;

    ASSERT_EQ(Made.size(), 2u);
    EXPECT_EQ(Made[1]->Value, 42);
    // Phase 0 found no component yet: the script makes it.
    EXPECT_EQ(Made[1]->AppliedPhases, std::vector<int32>({1}));
}

TEST_F(ChildActorComponentTest, ARecordedNameHeldByAnotherActorIsNotTaken)
{
    StartPlay();
    AChildTestOwner* Owner = SpawnAt<AChildTestOwner>(FVector(0.f));
    AActorTestActor* Holder = Spawn<AActorTestActor>();
    const FName HeldName = Holder->GetFName();

    UChildActorComponent* Component = NewObject<UChildActorComponent>(Owner, UChildActorComponent::StaticClass(), FName(TEXT("Turret")));
    Component->ChildActorClass = AActorTestActor::StaticClass();
    Component->ChildActorObjectName = HeldName;
    Component->AttachTo(Owner->GetRootComponent());
    Component->OnComponentCreated();

    ASSERT_NE(Component->ChildActor, nullptr);
    EXPECT_NE(Component->ChildActor, Holder);
    EXPECT_NE(Component->ChildActor->GetFName(), HeldName);
    EXPECT_EQ(Holder->GetFName(), HeldName);
    EXPECT_FALSE(Holder->IsPendingKill());
    EXPECT_EQ(Holder->Events.back(), "BeginPlay");
}

// What relates an actor to other objects: owners and their children lists, attachment of the
// root with its replication record, controlling cinematics, components made by construction
// scripts, the input component on player controllers' stacks and the camera view.
#include "ActorTestSupport.h"

#include "Camera/CameraComponent.h"
#include "Camera/CameraTypes.h"
#include "Components/InputComponent.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ReflectionTraits.h"

using namespace ActorTest;

// An actor without a root component.
class AOwnershipTestRootless : public AActor
{
    VT_DECLARE_CLASS(AOwnershipTestRootless, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AOwnershipTestRootless(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // Ticking is enabled so the actor has a primary tick of its own to take prerequisites; the
        // cinematic test checks that this rootless actor's PrimaryActorTick receives the
        // cinematic's tick.
        PrimaryActorTick.bCanEverTick = true;
    }
};

// A camera under its root.
class AOwnershipTestCameraActor : public AActorTestActor
{
    VT_DECLARE_CLASS(AOwnershipTestCameraActor, AActorTestActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AOwnershipTestCameraActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // The camera is a default subobject hung under the root inherited from AActorTestActor, so
        // it follows the actor; the view test relies on this chain.
        Camera = ObjectInitializer.CreateDefaultSubobject<UCameraComponent>(this, FName(TEXT("Camera")));
        Camera->AttachTo(RootComponent);
        // With the root at (10, 0, 0), this 50 on Z puts the camera view at (10, 0, 50), and 70 is
        // the field of view that view must report.
        Camera->RelativeLocation = FVector(0.f, 0.f, 50.f);
        Camera->FieldOfView = 70.f;
    }
    UCameraComponent* Camera = nullptr;
};

VT_IMPLEMENT_CLASS(AOwnershipTestRootless, UObject)
VT_IMPLEMENT_CLASS(AOwnershipTestCameraActor, UObject)

namespace
{
    class ActorOwnershipTest : public ActorTestBase
    {
    protected:
        // The base SetUp runs first, then play starts, so every test here spawns into a world that
        // is already playing.
        void SetUp() override
        {
            ActorTestBase::SetUp();
            StartPlay();
        }

        // Every actor's Children lists exactly the actors whose Owner it is.
        static void ExpectChildrenConsistent(const TArray<AActor*>& Actors)
        {
            // For each candidate parent, this counts the actors whose owner it is and checks that
            // each is in its Children. Comparing that count with Children.Num() then rules out
            // stale or duplicate entries, for example C left behind in B's list after C moves to
            // A.
            for (AActor* Parent : Actors)
            {
                int32 Owned = 0;
                for (AActor* Child : Actors)
                {
                    if (Child->GetOwner() == Parent)
                    {
                        ++Owned;
                        EXPECT_TRUE(Parent->Children.Contains(Child));
                    }
                }
                EXPECT_EQ(Parent->Children.Num(), Owned);
            }
        }
    };
}

TEST_F(ActorOwnershipTest, SetOwnerRefusesCyclesAndKeepsChildrenConsistent)
{
    AActor* A = Spawn<AActorTestActor>();
    AActor* B = Spawn<AActorTestActor>();
    AActor* C = Spawn<AActorTestActor>();
    const TArray<AActor*> All = {A, B, C};

    struct FStep
    {
        AActor* Actor;
        AActor* NewOwner;
        AActor* ExpectedOwner;
    };
    // Each row is the actor, the owner it is given and the owner it must end with. Row 3 would
    // close the loop A→C→B→A and is refused, so A keeps no owner. Row 6 is allowed because by then
    // the chain is B→C→A.
    const FStep Steps[] = {
        {B, A, A},       // A owns B
        {C, B, B},       // B owns C
        {A, C, nullptr}, // C is owned through B by A: refused
        {A, A, nullptr}, // an actor never owns itself
        {C, A, A},       // C moves from B to A
        {B, C, C},       // now allowed: C no longer hangs under B
        {C, nullptr, nullptr},
        {B, nullptr, nullptr},
    };
    for (const FStep& Step : Steps)
    {
        // Consistency is checked after every single step, not only at the end, so a move that
        // forgets to leave the old owner's Children shows up at once.
        Step.Actor->SetOwner(Step.NewOwner);
        EXPECT_EQ(Step.Actor->GetOwner(), Step.ExpectedOwner);
        ExpectChildrenConsistent(All);
    }

    // A pending-kill actor keeps its owner.
    B->SetOwner(A);
    B->MarkPendingKill();
    // Once B is pending kill, SetOwner makes no change, and A stays its owner.
    B->SetOwner(C);
    EXPECT_EQ(B->GetOwner(), A);
}

TEST_F(ActorOwnershipTest, AttachingTheRootFillsTheReplicationRecord)
{
    AActorTestActor* Parent = Spawn<AActorTestActor>();
    AActorTestActor* Child = Spawn<AActorTestActor>();
    AOwnershipTestRootless* Rootless = Spawn<AOwnershipTestRootless>();
    // Parent at X 100 and child at X 150, so attaching with KeepWorldPosition must record an
    // offset of 150 - 100 = 50 on X.
    Parent->GetRootComponent()->SetWorldLocation(FVector(100.f, 0.f, 0.f));
    Child->GetRootComponent()->SetWorldLocation(FVector(150.f, 0.f, 0.f));

    // A parent without root changes nothing.
    Child->AttachRootComponentToActor(Rootless, FName(TEXT("Socket")), EAttachLocation::KeepWorldPosition);
    // Attaching to an actor without a root leaves the component unattached and every field of the
    // replication record empty.
    EXPECT_EQ(Child->GetRootComponent()->GetAttachParent(), nullptr);
    EXPECT_EQ(Child->AttachmentReplication.AttachParent, nullptr);
    EXPECT_EQ(Child->AttachmentReplication.AttachSocket, NAME_None);

    Child->AttachRootComponentToActor(Parent, FName(TEXT("Socket")), EAttachLocation::KeepWorldPosition);
    EXPECT_EQ(Child->AttachmentReplication.AttachParent, Parent);
    EXPECT_EQ(Child->AttachmentReplication.AttachSocket, FName(TEXT("Socket")));
    EXPECT_EQ(Child->AttachmentReplication.AttachComponent, nullptr);
    // 50 on X is the child's world place, 150, minus the parent's, 100, kept because the
    // attachment preserved world position.
    EXPECT_EQ(Child->AttachmentReplication.LocationOffset, FVector(50.f, 0.f, 0.f));
    EXPECT_TRUE(Child->IsAttachedTo(Parent));
    EXPECT_TRUE(Child->IsBasedOnActor(Parent));
    EXPECT_FALSE(Parent->IsAttachedTo(Child));
    EXPECT_EQ(Child->GetAttachParentActor(), Parent);
    EXPECT_EQ(Child->GetAttachParentSocketName(), FName(TEXT("Socket")));

    // After detaching, the record is cleared and the child is still at its world place of 150,
    // checked below.
    Child->DetachRootComponentFromParent(true);
    EXPECT_EQ(Child->AttachmentReplication.AttachParent, nullptr);
    EXPECT_FALSE(Child->IsAttachedTo(Parent));
    EXPECT_EQ(Child->GetAttachParentActor(), nullptr);
    EXPECT_EQ(Child->GetAttachParentSocketName(), NAME_None);
    EXPECT_EQ(Child->GetRootComponent()->GetComponentLocation(), FVector(150.f, 0.f, 0.f));

    // To a component: the record names the owner of the top of the parent's chain.
    AActorTestThreeComponents* Holder = Spawn<AActorTestThreeComponents>();
    // Holder->Child is a component under Holder's root. The record names Holder as the parent
    // actor and that component as the attach component. SnapToTarget makes the offset zero.
    Child->AttachRootComponentTo(Holder->Child, FName(TEXT("Hand")), EAttachLocation::SnapToTarget);
    EXPECT_EQ(Child->AttachmentReplication.AttachParent, Holder);
    EXPECT_EQ(Child->AttachmentReplication.AttachComponent, Holder->Child);
    EXPECT_EQ(Child->AttachmentReplication.LocationOffset, FVector(0.f));
    EXPECT_EQ(Child->GetAttachParentActor(), Holder);

    // Only the components attached directly to the given parent come off.
    Holder->DetachSceneComponentsFromParent(Holder->GetRootComponent(), true);
    // Detaching from Holder's root frees Holder->Child, which hung directly under it.
    EXPECT_EQ(Holder->Child->GetAttachParent(), nullptr);
    // A null parent is passed with nothing checked afterwards; the call only has to return.
    Holder->DetachSceneComponentsFromParent(nullptr, true);
}

TEST_F(ActorOwnershipTest, ControllingCinematicIsListedAndPrerequisiteOnce)
{
    AActorTestActor* Driven = Spawn<AActorTestActor>();
    AOwnershipTestRootless* Rootless = Spawn<AOwnershipTestRootless>();
    AActorTestActor* Cinematic = Spawn<AActorTestActor>();
    // Entry pairs the cinematic with its own primary tick, the form in which it is looked up among
    // the prerequisites below.
    const FTickPrerequisite Entry(Cinematic, &Cinematic->PrimaryActorTick);
    // The root component must be able to tick for its prerequisite to count.
    Driven->GetRootComponent()->PrimaryComponentTick.bCanEverTick = true;

    // Adding the same cinematic twice must leave one list entry and one prerequisite on the
    // actor's tick and on the root's tick.
    Driven->AddControllingVorurevActor(Cinematic);
    Driven->AddControllingVorurevActor(Cinematic);
    EXPECT_EQ(Driven->ControllingVorurevActors.Num(), 1);
    EXPECT_EQ(Driven->PrimaryActorTick.Prerequisites.Num(), 1);
    EXPECT_EQ(Driven->GetRootComponent()->PrimaryComponentTick.Prerequisites.Num(), 1);
    // A listed controlling actor alone does not make IsVorurevControlled report true.
    EXPECT_FALSE(Driven->IsVorurevControlled());

    Rootless->AddControllingVorurevActor(Cinematic);
    EXPECT_TRUE(Rootless->PrimaryActorTick.Prerequisites.Contains(Entry));

    // Removal empties the list and takes Entry off both the actor tick and the root component
    // tick.
    Driven->RemoveControllingVorurevActor(Cinematic);
    EXPECT_EQ(Driven->ControllingVorurevActors.Num(), 0);
    EXPECT_FALSE(Driven->PrimaryActorTick.Prerequisites.Contains(Entry));
    EXPECT_FALSE(Driven->GetRootComponent()->PrimaryComponentTick.Prerequisites.Contains(Entry));
}

TEST_F(ActorOwnershipTest, ConstructedComponentsAreDestroyedAndRenamedOutOfTheWay)
{
    AActorTestThreeComponents* Actor = Spawn<AActorTestThreeComponents>();
    USceneComponent* const NativeRoot = Actor->GetRootComponent();
    // The child and one initialising component stand for components a script made.
    Actor->Child->CreationMethod = EComponentCreationMethod::UserConstructionScript;
    Actor->First->CreationMethod = EComponentCreationMethod::SimpleConstructionScript;
    // The names are saved now because destruction renames the components; the loop below checks
    // that no owned component still carries them.
    const FName ChildName = Actor->Child->GetFName();
    const FName FirstName = Actor->First->GetFName();

    UActorTestComponent* Added = NewObject<UActorTestComponent>(Actor);
    // Adding the same instance component twice leaves one entry and sets its creation method to
    // Instance.
    Actor->AddInstanceComponent(Added);
    Actor->AddInstanceComponent(Added);
    EXPECT_EQ(Added->CreationMethod, EComponentCreationMethod::Instance);
    EXPECT_EQ(Actor->InstanceComponents.Num(), 1);

    USceneComponent* const OldChild = Actor->Child;
    UActorTestComponent* const OldFirst = Actor->First;
    Actor->DestroyConstructedComponents();

    EXPECT_EQ(Actor->GetRootComponent(), NativeRoot);
    EXPECT_TRUE(OldChild->IsPendingKill());
    EXPECT_TRUE(OldFirst->IsPendingKill());
    // A destroyed component gets a TRASH_ name followed by its class name, which frees its old
    // name. Its outer is still the actor.
    EXPECT_TRUE(OldChild->GetName().StartsWith(TEXT("TRASH_SceneComponent")));
    EXPECT_TRUE(OldFirst->GetName().StartsWith(TEXT("TRASH_ActorTestComponent")));
    EXPECT_EQ(OldChild->GetOuter(), Actor);
    for (UActorComponent* Component : Actor->OwnedComponents)
    {
        EXPECT_NE(Component->GetFName(), ChildName);
        EXPECT_NE(Component->GetFName(), FirstName);
    }
    // Only the components marked as script-made die; the native Second and the instance component
    // Added survive.
    EXPECT_FALSE(Actor->Second->IsPendingKill());
    EXPECT_FALSE(Added->IsPendingKill());
}

TEST_F(ActorOwnershipTest, RerunKeepsNativeComponentsAndSkipsDyingActors)
{
    AActorTestThreeComponents* Actor = Spawn<AActorTestThreeComponents>();
    // The rerun must keep this world location, checked right after it.
    Actor->GetRootComponent()->SetWorldLocation(FVector(5.f, 6.f, 7.f));
    AActorTestActor* Rider = Spawn<AActorTestActor>();
    // Rider hangs on Child, a native component, so the first rerun leaves it attached there.
    Rider->GetRootComponent()->AttachTo(Actor->Child);

    Actor->RerunConstructionScripts();
    EXPECT_EQ(Actor->GetRootComponent()->GetComponentLocation(), FVector(5.f, 6.f, 7.f));
    EXPECT_FALSE(Actor->Child->IsPendingKill());
    // The rider hangs on a native component: it stays where it is.
    EXPECT_EQ(Rider->GetRootComponent()->GetAttachParent(), Actor->Child);

    // A rider on a script-made component comes back on the root.
    Actor->Child->CreationMethod = EComponentCreationMethod::UserConstructionScript;
    // Now Child counts as script-made, so the rerun moves Rider onto the actor's root.
    Actor->RerunConstructionScripts();
    EXPECT_EQ(Rider->GetRootComponent()->GetAttachParent(), Actor->GetRootComponent());

    // A rerun on a pending-kill actor changes nothing: the root before and after is the same
    // object.
    Actor->MarkPendingKill();
    USceneComponent* const Root = Actor->GetRootComponent();
    Actor->RerunConstructionScripts();
    EXPECT_EQ(Actor->GetRootComponent(), Root);
}

TEST_F(ActorOwnershipTest, InputComponentIsStackedOncePerController)
{
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    APlayerController* First = Spawn<APlayerController>();
    APlayerController* Second = Spawn<APlayerController>();
    // Priority and input blocking are copied from the actor onto the input component that
    // EnableInput creates.
    Actor->InputPriority = 7;
    Actor->bBlockInput = true;

    // A null controller creates no input component.
    Actor->EnableInput(nullptr);
    EXPECT_EQ(Actor->InputComponent, nullptr);

    Actor->EnableInput(First);
    // Enabling twice for the same controller still puts the component on its stack once.
    Actor->EnableInput(First);
    ASSERT_NE(Actor->InputComponent, nullptr);
    EXPECT_EQ(Actor->InputComponent->Priority, 7);
    EXPECT_TRUE(Actor->InputComponent->bBlockInput);
    EXPECT_EQ(First->InputComponentStack.Num(), 1);
    Actor->EnableInput(Second);
    EXPECT_EQ(Second->InputComponentStack.Num(), 1);

    // Disabling for one controller takes the component off that stack only; Second keeps its
    // entry.
    Actor->DisableInput(First);
    EXPECT_EQ(First->InputComponentStack.Num(), 0);
    EXPECT_EQ(Second->InputComponentStack.Num(), 1);

    Actor->EnableInput(First);
    // A null controller disables input everywhere: both stacks end empty.
    Actor->DisableInput(nullptr);
    EXPECT_EQ(First->InputComponentStack.Num(), 0);
    EXPECT_EQ(Second->InputComponentStack.Num(), 0);
}

TEST_F(ActorOwnershipTest, CameraViewComesFromAnActiveCameraElseTheEyes)
{
    AOwnershipTestCameraActor* Actor = Spawn<AOwnershipTestCameraActor>();
    Actor->GetRootComponent()->SetWorldLocation(FVector(10.f, 0.f, 0.f));
    // The camera must be active to be chosen for the view.
    Actor->Camera->Activate();

    FMinimalViewInfo View;
    Actor->ComputeCameraView(0.f, View);
    // Root at (10, 0, 0) plus the camera's relative (0, 0, 50) gives (10, 0, 50), and the FOV is
    // the camera's 70.
    EXPECT_EQ(View.Location, FVector(10.f, 0.f, 50.f));
    EXPECT_EQ(View.FOV, 70.f);

    // An inactive camera is passed over: the eyes view point (the root) is used.
    Actor->Camera->Deactivate();
    FMinimalViewInfo EyesView;
    Actor->ComputeCameraView(0.f, EyesView);
    EXPECT_EQ(EyesView.Location, FVector(10.f, 0.f, 0.f));
    // With no active camera the view comes from the eyes point at the root, with a field of view
    // of 90.
    EXPECT_EQ(EyesView.FOV, 90.f);

    Actor->Camera->Activate();
    // With the search switched off, even an active camera is skipped and the view stays at the
    // root.
    Actor->bFindCameraComponentWhenViewTarget = false;
    FMinimalViewInfo Unsearched;
    Actor->ComputeCameraView(0.f, Unsearched);
    EXPECT_EQ(Unsearched.Location, FVector(10.f, 0.f, 0.f));
}

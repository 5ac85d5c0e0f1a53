/*
 * Implements the recording test classes. Each actor life-cycle override appends its hook name to
 * Events, or its delta to TickDeltas, before forwarding to the base, so tests can read back the
 * order in which the hooks ran. The component counts its initialise and uninitialise calls
 * instead. The static OnUserConstructionScript lets a test inject work into the user construction
 * script. The VT_IMPLEMENT_CLASS entries register every test class and expose Ping, the three
 * component properties and the listener's two functions.
 */
#include "ActorTestSupport.h"

#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

UActorTestComponent::UActorTestComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // Opts the component into InitializeComponent and UninitializeComponent calls, which the two
    // counters record.
    bWantsInitializeComponent = true;
}

void UActorTestComponent::InitializeComponent()
{
    ++Initializes;
    Super::InitializeComponent();
}

void UActorTestComponent::UninitializeComponent()
{
    ++Uninitializes;
    Super::UninitializeComponent();
}

// Empty by default. This is a static, so it outlives each test and would run in every later
// AActorTestActor construction script unless the test that sets it resets it.
std::function<void(AActorTestActor*)> AActorTestActor::OnUserConstructionScript;

AActorTestActor::AActorTestActor(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    // Every test actor gets a scene root, so subclasses can attach to it or change its mobility.
    RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
}

void AActorTestActor::PostActorCreated()
{
    Events.push_back("PostActorCreated");
    Super::PostActorCreated();
}

void AActorTestActor::OnConstruction(const FTransform& Transform)
{
    Events.push_back("OnConstruction");
    Super::OnConstruction(Transform);
}

// The base is not called here: the hook is recorded first, then the injected callback runs if one
// is set.
void AActorTestActor::UserConstructionScript()
{
    Events.push_back("UserConstructionScript");
    if (OnUserConstructionScript)
    {
        OnUserConstructionScript(this);
    }
}

void AActorTestActor::PreInitializeComponents()
{
    Events.push_back("PreInitializeComponents");
    Super::PreInitializeComponents();
}

void AActorTestActor::PostInitializeComponents()
{
    Events.push_back("PostInitializeComponents");
    Super::PostInitializeComponents();
}

void AActorTestActor::BeginPlay()
{
    Events.push_back("BeginPlay");
    Super::BeginPlay();
}

void AActorTestActor::Tick(float DeltaSeconds)
{
    TickDeltas.push_back(DeltaSeconds);
    Super::Tick(DeltaSeconds);
}

void AActorTestActor::EndPlay(EEndPlayReason EndPlayReason)
{
    // The reason is stored as its integer value, so the entry reads "EndPlay " followed by that
    // number.
    Events.push_back("EndPlay " + std::to_string(int(EndPlayReason)));
    Super::EndPlay(EndPlayReason);
}

void AActorTestActor::Destroyed()
{
    Events.push_back("Destroyed");
    Super::Destroyed();
}

AActorTestThreeComponents::AActorTestThreeComponents(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    Child = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Child")));
    // Only Child hangs under the root; First and Second are created but not attached.
    Child->AttachTo(RootComponent);
    First = ObjectInitializer.CreateDefaultSubobject<UActorTestComponent>(this, FName(TEXT("First")));
    Second = ObjectInitializer.CreateDefaultSubobject<UActorTestComponent>(this, FName(TEXT("Second")));
}

VT_IMPLEMENT_CLASS(UActorTestComponent, UObject)
VT_IMPLEMENT_CLASS(AActorTestActor, UObject,
    VT_FUNCTION(Ping, 0))
VT_IMPLEMENT_CLASS(AActorTestThreeComponents, UObject,
    VT_PROPERTY(Child, 0)
    VT_PROPERTY(First, 0)
    VT_PROPERTY(Second, 0))
VT_IMPLEMENT_CLASS(AActorTestUnrouted, UObject)
VT_IMPLEMENT_CLASS(AActorTestReplicated, UObject)
VT_IMPLEMENT_CLASS(AActorTestShortLived, UObject)
VT_IMPLEMENT_CLASS(AActorTestStaticRoot, UObject)
VT_IMPLEMENT_CLASS(UActorTestNotAnActor, UObject)
VT_IMPLEMENT_CLASS(AActorTestAbstract, UObject)
VT_IMPLEMENT_CLASS(UActorTestUserData, UObject)
VT_IMPLEMENT_CLASS(UActorTestOtherUserData, UObject)
VT_IMPLEMENT_CLASS(UActorTestListener, UObject,
    VT_FUNCTION(Ended, 0, "Reason")
    VT_FUNCTION(Gone, 0))

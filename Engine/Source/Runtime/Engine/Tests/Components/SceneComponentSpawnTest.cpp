// Headless runs: actors spawned into a world without a renderer scene keep the world
// transforms of their component trees; no render state is made.
#include "GameFramework/ActorTestSupport.h"

#include "Components/SceneComponent.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

// A root with an arm 10 units ahead and a tip 5 units to the arm's right.
class ASceneSpawnTestActor : public AActor
{
    VT_DECLARE_CLASS(ASceneSpawnTestActor, AActor, 0, 0, "/Script/SceneComponentTests", "Engine")
public:
    explicit ASceneSpawnTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        Root = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
        RootComponent = Root;
        Arm = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Arm")));
        Arm->RelativeLocation = FVector(10.f, 0.f, 0.f);
        Arm->AttachTo(Root);
        Tip = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Tip")));
        Tip->RelativeLocation = FVector(0.f, 5.f, 0.f);
        Tip->AttachTo(Arm);
    }

    USceneComponent* Root = nullptr;
    USceneComponent* Arm = nullptr;
    USceneComponent* Tip = nullptr;
};

VT_IMPLEMENT_CLASS(ASceneSpawnTestActor, UObject,
    VT_PROPERTY(Root, 0)
    VT_PROPERTY(Arm, 0)
    VT_PROPERTY(Tip, 0))

namespace
{
class SceneComponentSpawnTest : public ActorTest::ActorTestBase
{
protected:
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        ASceneSpawnTestActor::StaticBuildClass();
        StartPlay();
    }

    ASceneSpawnTestActor* SpawnAt(const FVector& Location, const FRotator& Rotation)
    {
        return static_cast<ASceneSpawnTestActor*>(
            World->SpawnActor(ASceneSpawnTestActor::StaticClass(), &Location, &Rotation));
    }
};

bool Near(const FVector& A, const FVector& B)
{
    return A.Equals(B, 1.e-3f);
}
} // namespace

TEST_F(SceneComponentSpawnTest, SpawnedComponentTreesKeepTheirWorldTransforms)
{
    ASSERT_EQ(World->RenderScene, nullptr);
    ASceneSpawnTestActor* First = SpawnAt(FVector(100.f, 200.f, 300.f), FRotator(0.f, 90.f, 0.f));
    ASSERT_NE(First, nullptr);
    ASSERT_EQ(First->GetRootComponent(), First->Root);
    EXPECT_TRUE(First->Root->IsRegistered());
    EXPECT_TRUE(First->Tip->IsRegistered());
    EXPECT_EQ(First->Tip->AttachParent, First->Arm);

    const FVector ArmAt(100.f, 210.f, 300.f);
    const FVector TipAt(95.f, 210.f, 300.f);
    EXPECT_TRUE(Near(First->Root->GetComponentLocation(), FVector(100.f, 200.f, 300.f)));
    EXPECT_TRUE(Near(First->Arm->GetComponentLocation(), ArmAt));
    EXPECT_TRUE(Near(First->Tip->GetComponentLocation(), TipAt));

    // Another actor, the end of the frame and a second look: nothing moved, nothing rendered.
    ASceneSpawnTestActor* Second = SpawnAt(FVector(-50.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f));
    ASSERT_NE(Second, nullptr);
    World->SendEndOfFrameUpdates();
    EXPECT_TRUE(Near(First->Arm->GetComponentLocation(), ArmAt));
    EXPECT_TRUE(Near(First->Tip->GetComponentLocation(), TipAt));
    EXPECT_TRUE(Near(Second->Tip->GetComponentLocation(), FVector(-40.f, 5.f, 0.f)));
    EXPECT_FALSE(First->Tip->IsRenderStateCreated());

    // Moving the root carries the tree along.
    First->Root->SetWorldLocation(FVector(0.f, 0.f, 0.f));
    EXPECT_TRUE(Near(First->Tip->GetComponentLocation(), FVector(-5.f, 10.f, 0.f)));
}

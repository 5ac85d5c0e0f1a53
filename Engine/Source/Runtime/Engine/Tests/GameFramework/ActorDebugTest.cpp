// The actor's debug display on a recording canvas: the lines and their order per category,
// their colours and positions, and the texts of pending-kill, rootless and networked actors.
#include "ActorTestSupport.h"

#include "Components/PrimitiveComponent.h"
#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "Engine/NetDriver.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <vector>

// A colliding box root.
class UDebugTestBox : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UDebugTestBox, UPrimitiveComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UDebugTestBox(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override
    {
        // CollisionAndPhysicsCategories expects these bounds to print Collision Radius 5 and
        // Height 20. Here 5 is the X-Y length of the extent, sqrt(3*3 + 4*4), and 20 is its Z
        // value, so the sphere radius of 25 does not appear in that line.
        return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(3.f, 4.f, 20.f), 25.f);
    }
};
VT_IMPLEMENT_CLASS(UDebugTestBox, UObject)

class ADebugTestActor : public AActor
{
    VT_DECLARE_CLASS(ADebugTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ADebugTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // The box becomes the root, so the debug display has a root to read velocity, bounds and
        // overlaps from. A plain actor has no root and prints No RootComponent instead.
        Box = ObjectInitializer.CreateDefaultSubobject<UDebugTestBox>(this, FName(TEXT("Box")));
        RootComponent = Box;
    }
    UDebugTestBox* Box = nullptr;
};
VT_IMPLEMENT_CLASS(ADebugTestActor, UObject)

class UDebugTestClientDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UDebugTestClientDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UDebugTestClientDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // The driver is available and is not a server, so the world no longer counts as standalone.
    // That turns on the net category line in NetLineOnlyOutsideStandalone.
    bool IsAvailable() const override { return true; }
    bool IsServer() const override { return false; }
};
VT_IMPLEMENT_CLASS(UDebugTestClientDriver, UObject)

using namespace ActorTest;

namespace
{
    class ActorDebugTest : public ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTestBase::SetUp();
            // Each test gets a fresh canvas that records every text drawn on it instead of
            // rendering it, and Draw reads those records back.
            Canvas = NewObject<UCanvas>(GetTransientPackageObject());
        }
        void TearDown() override
        {
            // Any net driver a test installed is cleared before the base teardown runs, so the
            // client driver does not stay on the world.
            World->NetDriver = nullptr;
            ActorTestBase::TearDown();
        }

        // Draws the actor's lines from y = 100 with a line height of 12; the texts drawn.
        std::vector<FString> Draw(AActor* Actor, std::initializer_list<const TCHAR*> Categories)
        {
            // Category names become FNames for FDebugDisplayInfo. An empty list asks for no extra
            // categories and yields only the name, location and instigator-owner lines.
            TArray<FName> Names;
            for (const TCHAR* Category : Categories)
            {
                Names.Add(FName(Category));
            }
            // Draw runs several times in one test, so earlier records are dropped first. The
            // returned texts and GetDrawnTexts() then cover only this call.
            Canvas->ClearDrawnTexts();
            float LineHeight = 12.f;
            YPos = 100.f;
            // YPos is passed by reference and moves down one line height for each text drawn, so
            // tests read the end position through the YPos member.
            Actor->DisplayDebug(Canvas, FDebugDisplayInfo(Names, TArray<FName>()), LineHeight, YPos);
            std::vector<FString> Texts;
            for (const FCanvasTextRecord& Record : Canvas->GetDrawnTexts())
            {
                Texts.push_back(Record.Text);
            }
            return Texts;
        }

        static FString Str(const TCHAR* Text) { return FString(Text); }

        UCanvas* Canvas = nullptr;
        // Holds the end position of the last Draw; every call starts it at 100.
        float YPos = 0.f;
    };
}

TEST_F(ActorDebugTest, PlainActorDrawsThreeLinesAtTheLeftEdge)
{
    // Without a root the location and rotation are zeros.
    AActor* Actor = Spawn<AActor>();
    const std::vector<FString> Texts = Draw(Actor, {});
    ASSERT_EQ(Texts.size(), 3u);
    EXPECT_EQ(Texts[0], Actor->GetName());
    EXPECT_EQ(Texts[1], Str(TEXT("Location: X=0.000 Y=0.000 Z=0.000 Rotation: P=0.000000 Y=0.000000 R=0.000000")));
    EXPECT_EQ(Texts[2], Str(TEXT(" Instigator: None Owner: None")));
    // Three lines of height 12 starting at 100 end at 100 + 3 * 12 = 136.
    EXPECT_FLOAT_EQ(YPos, 136.f);

    const TArray<FCanvasTextRecord>& Records = Canvas->GetDrawnTexts();
    for (int32 Index = 0; Index < Records.Num(); ++Index)
    {
        // Every line starts at x = 4, and each sits one line height below the previous one: 100,
        // 112, 124.
        EXPECT_FLOAT_EQ(Records[Index].X, 4.f);
        EXPECT_FLOAT_EQ(Records[Index].Y, 100.f + 12.f * float(Index));
        EXPECT_FLOAT_EQ(Records[Index].ScaleX, 1.f);
        EXPECT_FALSE(Records[Index].RenderInfo.bClipText);
        EXPECT_FALSE(Records[Index].RenderInfo.bEnableShadow);
    }
    // The name line is red and the line after it is white.
    EXPECT_EQ(Records[0].Color, FColor(255, 0, 0, 255));
    EXPECT_EQ(Records[1].Color, FColor(255, 255, 255, 255));

    // A placed root gives its world location and rotation.
    const FVector Location(1.5f, -2.f, 300.f);
    const FRotator Rotation(0.f, 45.f, 0.f);
    FActorSpawnSettings Settings;
    AActor* Placed = World->SpawnActor(AActorTestActor::StaticClass(), &Location, &Rotation, Settings);
    const std::vector<FString> PlacedTexts = Draw(Placed, {});
    ASSERT_EQ(PlacedTexts.size(), 3u);
    EXPECT_TRUE(PlacedTexts[1].StartsWith(TEXT("Location: X=1.500 Y=-2.000 Z=300.000 Rotation: P=")));
    EXPECT_TRUE(PlacedTexts[1].Contains(TEXT(" Y=45.000")));
}

TEST_F(ActorDebugTest, PendingKillRootlessAndOwnedActors)
{
    AActorTestActor* Owner = Spawn<AActorTestActor>();
    AActor* Rootless = Spawn<AActor>();
    Rootless->SetOwner(Owner);
    // A rootless actor with the collision category reports zero radius and height, then No
    // RootComponent and an empty overlap list. The owner's name appears in the last line.
    const std::vector<FString> Texts = Draw(Rootless, {TEXT("collision")});
    const std::vector<FString> Expected = {
        Rootless->GetName(),
        Str(TEXT("Location: X=0.000 Y=0.000 Z=0.000 Rotation: P=0.000000 Y=0.000000 R=0.000000")),
        Str(TEXT("Collision Radius: 0.000000 Height: 0.000000")),
        Str(TEXT("No RootComponent")),
        Str(TEXT("Overlapping nothing")),
        FString::Printf(TEXT(" Instigator: None Owner: %s"), *Owner->GetName()),
    };
    EXPECT_EQ(Texts, Expected);
    // Lines after the collision switch are yellow.
    EXPECT_EQ(Canvas->GetDrawnTexts().Last().Color, FColor(255, 255, 0, 255));

    const FString Name = Owner->GetName();
    ASSERT_TRUE(Owner->Destroy());
    // After Destroy the actor is pending kill, and its first line carries the DELETED marker after
    // the name read before destruction.
    const std::vector<FString> Dying = Draw(Owner, {});
    ASSERT_FALSE(Dying.empty());
    EXPECT_EQ(Dying[0], Name + TEXT(" DELETED (IsPendingKill() == true)"));
}

TEST_F(ActorDebugTest, CollisionAndPhysicsCategories)
{
    ADebugTestActor* Actor = Spawn<ADebugTestActor>();
    ADebugTestActor* A = Spawn<ADebugTestActor>();
    ADebugTestActor* B = Spawn<ADebugTestActor>();
    // The box bounds are refreshed from CalcBounds before the collision line reads them.
    Actor->Box->UpdateBounds();
    Actor->Box->ComponentVelocity = FVector(3.f, 4.f, 12.f);

    std::vector<FString> Texts = Draw(Actor, {TEXT("physics"), TEXT("collision")});
    // Physics adds the velocity line after the location line, and collision adds the radius and
    // overlap lines. With a root there is no No RootComponent line, so there are six lines in all.
    ASSERT_EQ(Texts.size(), 6u);
    // Velocity (3, 4, 12) prints Speed 13, since 9 + 16 + 144 = 169, and Speed2D 5 from the X and
    // Y parts alone.
    EXPECT_EQ(Texts[2], Str(TEXT("Velocity: X=3.000 Y=4.000 Z=12.000 Speed: 13.000000 Speed2D: 5.000000")));
    EXPECT_EQ(Texts[3], Str(TEXT("Collision Radius: 5.000000 Height: 20.000000")));
    EXPECT_EQ(Texts[4], Str(TEXT("Overlapping nothing")));

    // Overlap records are written straight into the box's list, one per other actor, A first and
    // then B.
    for (ADebugTestActor* Other : {A, B})
    {
        FOverlapInfo Info;
        Info.OverlapInfo.Component = Other->Box;
        Actor->Box->OverlappingComponents.Add(Info);
    }
    Texts = Draw(Actor, {TEXT("collision")});
    ASSERT_EQ(Texts.size(), 5u);
    // Each touched actor's name is followed by one space, including the last name.
    EXPECT_EQ(Texts[3], Str(TEXT("Touching ")) + A->GetName() + TEXT(" ") + B->GetName() + TEXT(" "));

    // An overlapped actor that is going away is left out.
    ASSERT_TRUE(A->Destroy());
    Texts = Draw(Actor, {TEXT("collision")});
    EXPECT_EQ(Texts[3], Str(TEXT("Touching ")) + B->GetName() + TEXT(" "));
}

TEST_F(ActorDebugTest, NetLineOnlyOutsideStandalone)
{
    AActorTestActor* Actor = Spawn<AActorTestActor>();
    // Without a net driver the world counts as standalone, and the net category adds nothing to
    // the three base lines.
    EXPECT_EQ(Draw(Actor, {TEXT("net")}).size(), 3u);

    World->NetDriver = NewObject<UDebugTestClientDriver>(GetTransientPackageObject());
    Actor->Role = ROLE_SimulatedProxy;
    Actor->RemoteRole = ROLE_Authority;
    std::vector<FString> Texts = Draw(Actor, {TEXT("net")});
    ASSERT_EQ(Texts.size(), 4u);
    // Roles print as their numeric enum values: simulated proxy as 1 and authority as 3.
    EXPECT_EQ(Texts[1], Str(TEXT("ROLE: 1 RemoteRole: 3 NetNode: 3")));

    Actor->bTearOff = true;
    // Upper-case NET still selects the net category. A torn-off actor gets Tear Off appended to
    // the net line.
    Texts = Draw(Actor, {TEXT("NET")});
    ASSERT_EQ(Texts.size(), 4u);
    EXPECT_EQ(Texts[1], Str(TEXT("ROLE: 1 RemoteRole: 3 NetNode: 3 Tear Off")));
}

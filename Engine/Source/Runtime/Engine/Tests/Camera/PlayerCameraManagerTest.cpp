// The player camera manager: view-target blends and their weights, the camera styles and when
// modifiers apply, view limits, the camera cache, colour scaling and fading, view-target
// repair, and the packed rotation a client reports to its server.
#include "GameFramework/PlayerTestSupport.h"
#include "Components/ScriptedCollisionQuery.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Camera/CameraModifier.h"
#include "Camera/PlayerCameraManager.h"
#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetDriver.h"
#include "GameFramework/PlayerState.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

#include <vector>

// Moves the view 100 units along X and widens it by 10 degrees; optionally claims the frame
// and the view rotation so that later modifiers do not run.
class UCameraTestModifier : public UCameraModifier
{
    VT_DECLARE_CLASS(UCameraTestModifier, UCameraModifier, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UCameraTestModifier(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Each call adds one to Calls, 100 to the view's X and 10 to its FOV. A view that went through
    // N of these reads X and FOV raised by 100·N and 10·N. Returning bStopsWalk as true is what
    // the tests below expect to keep later modifiers in the list from running.
    bool ModifyCamera(APlayerCameraManager*, float, FMinimalViewInfo& InOutPOV) override
    {
        ++Calls;
        InOutPOV.Location.X += 100.f;
        InOutPOV.FOV += 10.f;
        return bStopsWalk;
    }
    // Adds 5 degrees of yaw per call and counts the call in RotationCalls. With two enabled
    // modifiers a yaw of 10 comes back as 20, and the return value decides, as in ModifyCamera,
    // whether the ones after it are asked.
    bool ProcessViewRotation(AActor*, float, FRotator& OutViewRotation, FRotator&) override
    {
        ++RotationCalls;
        OutViewRotation.Yaw += 5.f;
        return bStopsWalk;
    }

    // Set by a test to make both hooks claim the frame or the rotation. The counters let a test
    // tell which modifiers the camera walked past.
    bool bStopsWalk = false;
    int32 Calls = 0;
    int32 RotationCalls = 0;
};
VT_IMPLEMENT_CLASS(UCameraTestModifier, UObject)

// Records what its camera reports and what the server tells its client.
class ACameraTestController : public APlayerTestController
{
    VT_DECLARE_CLASS(ACameraTestController, APlayerTestController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit ACameraTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Runs in place because the controller has no connection. Each report is kept in order, so a
    // test can split the packed pitch and yaw of the latest one.
    void ServerUpdateCamera_Implementation(FVector_NetQuantize CamLoc, int32 CamPitchAndYaw) override
    {
        CameraLocations.push_back(CamLoc);
        PackedRotations.push_back(CamPitchAndYaw);
    }
    // Only the target is kept. AServerTellsARemoteClientItsViewTarget compares this list with
    // every SetViewTarget that should reach the client, blends included.
    void ClientSetViewTarget_Implementation(AActor* A, FViewTargetTransitionParams TransitionParams) override
    {
        ToldTargets.push_back(A);
        (void)TransitionParams;
    }

    std::vector<FVector> CameraLocations;
    std::vector<int32> PackedRotations;
    std::vector<AActor*> ToldTargets;
};
VT_IMPLEMENT_CLASS(ACameraTestController, UObject)

// A camera whose "script" places the view itself while bScripted is set.
class ACameraTestScriptedCamera : public APlayerCameraManager
{
    VT_DECLARE_CLASS(ACameraTestScriptedCamera, APlayerCameraManager, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ACameraTestScriptedCamera(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Every call records the target it was asked about, even while bScripted is clear, so a test
    // can tell whether a style asked the script at all. Returning false leaves the target's own
    // view in place; true replaces location, rotation and FOV with the fixed values below.
    bool BlueprintUpdateCamera(AActor* CameraTarget, FVector& NewCameraLocation, FRotator& NewCameraRotation,
                               float& NewCameraFOV) override
    {
        ScriptedTargets.push_back(CameraTarget);
        if (!bScripted)
        {
            return false;
        }
        NewCameraLocation = FVector(-1.f, -2.f, -3.f);
        NewCameraRotation = FRotator(0.f, 45.f, 0.f);
        NewCameraFOV = 110.f;
        return true;
    }
    bool bScripted = false;
    std::vector<AActor*> ScriptedTargets;
};
VT_IMPLEMENT_CLASS(ACameraTestScriptedCamera, UObject)

// A driver that makes its world a client or a server. Controllers here have no connection,
// so their procedures run their bodies in place, where the test controller records them.
class UCameraTestDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UCameraTestDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UCameraTestDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Reporting itself available lets the world's net mode follow IsServer; with bServer clear the
    // world reads NM_Client, as the packed-rotation test asserts.
    bool IsAvailable() const override { return true; }
    bool IsServer() const override { return bServer; }
    bool bServer = false;
};
VT_IMPLEMENT_CLASS(UCameraTestDriver, UObject)

namespace
{
using PlayerTest::PlayerTestBase;

// Absolute tolerance for angles and coordinates. The blend tests, whose targets stand 1000 units
// apart, use a looser 0.05 of their own.
constexpr float Tolerance = 1e-3f;

class PlayerCameraManagerTest : public PlayerTestBase
{
protected:
    // Tests that install a UCameraTestDriver leave it in World->NetDriver. The pointer is cleared
    // before the base teardown runs, so the world is torn down without it; a null World is passed
    // over.
    void TearDown() override
    {
        if (World != nullptr)
        {
            World->NetDriver = nullptr;
        }
        PlayerTestBase::TearDown();
    }

    // A controller of a player sitting at this machine, with its camera manager.
    ACameraTestController* SpawnLocalController()
    {
        // The ULocalPlayer is what makes this controller local. A controller spawned without one,
        // as in OnlyLocalPlayersComputeTheirCamera, does not compute its own camera. A failed
        // spawn passes null through.
        ACameraTestController* Controller = Spawn<ACameraTestController>();
        if (Controller != nullptr)
        {
            Controller->Player = NewObject<ULocalPlayer>(GetTransientPackageObject());
        }
        return Controller;
    }

    // Spawns through the world with default settings at the given place. The cast matches the
    // class requested, which is T's own.
    template <class T>
    T* SpawnAt(const FVector& Location, const FRotator& Rotation = FRotator(0.f, 0.f, 0.f))
    {
        return static_cast<T*>(World->SpawnActor(T::StaticClass(), &Location, &Rotation, FActorSpawnSettings()));
    }

    // A plain actor standing at Location, facing Rotation.
    AActorTestActor* SpawnTarget(const FVector& Location, const FRotator& Rotation = FRotator(0.f, 0.f, 0.f))
    {
        return SpawnAt<AActorTestActor>(Location, Rotation);
    }

    // One camera frame at world time Seconds.
    static void Frame(APlayerCameraManager* Camera, float Seconds, float DeltaTime, UWorld* InWorld)
    {
        InWorld->GameTime = Seconds;
        Camera->UpdateCamera(DeltaTime);
    }
};

// Each component is checked on its own within Tolerance, and a failure is tagged with What.
void ExpectVectorNear(const FVector& Actual, const FVector& Expected, const char* What)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance) << What;
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance) << What;
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance) << What;
}
} // namespace

TEST_F(PlayerCameraManagerTest, InitializationViewsTheControllerAndComputesAFirstView)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    ASSERT_NE(Camera, nullptr);
    EXPECT_EQ(Camera->PCOwner, Controller);
    EXPECT_EQ(Camera->GetOwningPlayerController(), Controller);
    // Right after spawning, the camera views its own controller. With no pawn possessed,
    // GetViewTargetPawn is null.
    EXPECT_EQ(Camera->GetViewTarget(), Controller);
    EXPECT_EQ(Camera->GetViewTargetPawn(), nullptr);
    EXPECT_EQ(Camera->CameraStyle, FName(TEXT("Default")));
    EXPECT_EQ(Camera->RootComponent, Camera->TransformComponent);
    EXPECT_EQ(Camera->TransformComponent->GetFName(), FName(TEXT("TransformComponent0")));
    EXPECT_TRUE(Camera->bHidden);
    EXPECT_FALSE(Camera->bReplicates);
    EXPECT_FALSE(Camera->bCanBeDamaged);
    // Colour scaling is on from the start, at the world's default scale.
    EXPECT_TRUE(Camera->bEnableColorScaling);
    EXPECT_EQ(Camera->ColorScale, FVector(1.f, 1.f, 1.f));
    EXPECT_FALSE(Camera->bEnableColorScaleInterp);
    EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), 90.f);
    EXPECT_TRUE(Camera->ShouldTickIfViewportsOnly());

    // Viewing nothing means viewing the owner.
    AActorTestActor* Target = SpawnTarget(FVector(10.f, 0.f, 0.f));
    Camera->SetViewTarget(Target);
    EXPECT_EQ(Camera->GetViewTarget(), Target);
    Camera->SetViewTarget(nullptr);
    EXPECT_EQ(Camera->GetViewTarget(), Controller);
}

TEST_F(PlayerCameraManagerTest, BlendWeightsFollowTheBlendFunction)
{
    struct FCase
    {
        uint8 Function;
        float Exp;
        float Elapsed;
        float Weight;
    };
    // Each case blends from a target at X 0 to one at X 1000 over one second, so the camera's X
    // divided by 1000 is the blend weight at Elapsed. The expected weights fit t for linear and
    // 3t²−2t³ for cubic (3·0.04 − 2·0.008 = 0.104 at 0.2). Ease-in fits t^Exp (0.5³ = 0.125) and
    // ease-out t^(1/Exp) (√0.25 = 0.5). Ease-in-out fits the two halves of ease-in: 0.5·(2·0.25)²
    // = 0.125, and 1 − 0.125 at 0.75.
    const FCase Cases[] = {
        {VTBlend_Linear, 2.f, 0.3f, 0.3f},
        {VTBlend_Cubic, 2.f, 0.5f, 0.5f},
        {VTBlend_Cubic, 2.f, 0.2f, 0.104f},
        {VTBlend_EaseIn, 2.f, 0.5f, 0.25f},
        {VTBlend_EaseIn, 3.f, 0.5f, 0.125f},
        {VTBlend_EaseOut, 2.f, 0.25f, 0.5f},
        {VTBlend_EaseInOut, 2.f, 0.25f, 0.125f},
        {VTBlend_EaseInOut, 2.f, 0.75f, 0.875f},
    };
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    AActorTestActor* From = SpawnTarget(FVector(0.f, 0.f, 0.f));
    AActorTestActor* To = SpawnTarget(FVector(1000.f, 0.f, 0.f));
    float Now = 1.f;
    for (const FCase& C : Cases)
    {
        // Setting From without parameters switches at once. The zero-length frame that follows
        // ends any blend left by the previous case, so each case starts with no pending target.
        Camera->SetViewTarget(From);
        Frame(Camera, Now += 1.f, 0.f, World);
        ASSERT_EQ(Camera->PendingViewTarget.Target, nullptr);
        FViewTargetTransitionParams Params;
        Params.BlendTime = 1.f;
        Params.BlendFunction = C.Function;
        Params.BlendExp = C.Exp;
        Camera->SetViewTarget(To, Params);
        // GetViewTarget already reports the pending target while the blend runs, though ViewTarget
        // holds From until the blend ends.
        EXPECT_EQ(Camera->GetViewTarget(), To) << int(C.Function);
        // Now grows by one each frame, so every frame is a new world second and the cache moves
        // on.
        Frame(Camera, Now += 1.f, C.Elapsed, World);
        EXPECT_NEAR(Camera->GetCameraLocation().X, 1000.f * C.Weight, 0.05f)
            << "function " << int(C.Function) << " at " << C.Elapsed;
        EXPECT_EQ(Camera->ViewTarget.Target, From);
        EXPECT_EQ(Camera->PendingViewTarget.Target, To);
    }

    // The blend ends once its time has run out: the pending target becomes the target.
    Frame(Camera, Now += 1.f, 5.f, World);
    EXPECT_EQ(Camera->ViewTarget.Target, To);
    EXPECT_EQ(Camera->PendingViewTarget.Target, nullptr);
    // The remaining time stops at zero: five seconds against the one-second blend leave 0, not −4.
    EXPECT_FLOAT_EQ(Camera->BlendTimeToGo, 0.f);
    EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, 1000.f);
}

TEST_F(PlayerCameraManagerTest, RotationBlendsTakeTheShortestWay)
{
    struct FCase
    {
        float FromYaw;
        float ToYaw;
        float Elapsed;
        float ExpectedYaw;
    };
    // Linear one-second blends between two targets at the origin that differ only in yaw. Halfway
    // from 350 to 10 gives 0, not 180, so the blend crosses 360 instead of going the long way; 170
    // to −170 passes through 180.
    const FCase Cases[] = {
        {350.f, 10.f, 0.5f, 0.f},
        {350.f, 10.f, 0.25f, 355.f},
        {10.f, 350.f, 0.5f, 0.f},
        {170.f, -170.f, 0.5f, 180.f},
        {0.f, 90.f, 0.5f, 45.f},
    };
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    float Now = 1.f;
    for (const FCase& C : Cases)
    {
        AActorTestActor* From = SpawnTarget(FVector(0.f), FRotator(0.f, C.FromYaw, 0.f));
        AActorTestActor* To = SpawnTarget(FVector(0.f), FRotator(0.f, C.ToYaw, 0.f));
        Camera->SetViewTarget(From);
        Frame(Camera, Now += 1.f, 0.f, World);
        FViewTargetTransitionParams Params;
        Params.BlendTime = 1.f;
        Params.BlendFunction = VTBlend_Linear;
        Camera->SetViewTarget(To, Params);
        Frame(Camera, Now += 1.f, C.Elapsed, World);
        // The yaw is brought into [0, 360) and the difference normalised, so an expected 0 also
        // matches a result of 360 or −0.0001.
        const float Yaw = FRotator::ClampAxis(Camera->GetCameraRotation().Yaw);
        const float Off = FRotator::NormalizeAxis(Yaw - C.ExpectedYaw);
        EXPECT_NEAR(Off, 0.f, Tolerance) << C.FromYaw << " to " << C.ToYaw << " gave " << Yaw;
    }
}

TEST_F(PlayerCameraManagerTest, BlendsAreCancelledLockedAndNotRestarted)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    AActorTestActor* From = SpawnTarget(FVector(0.f, 0.f, 0.f));
    AActorTestActor* To = SpawnTarget(FVector(1000.f, 0.f, 0.f));
    Camera->SetViewTarget(From);
    Frame(Camera, 1.f, 0.f, World);

    FViewTargetTransitionParams Params;
    Params.BlendTime = 2.f;
    Params.BlendFunction = VTBlend_Linear;
    Camera->SetViewTarget(To, Params);
    Frame(Camera, 2.f, 0.5f, World);
    // From stands at X 0 and To at X 1000. With a linear two-second blend, 0.5 s in gives weight
    // 0.25 and X 250.
    EXPECT_NEAR(Camera->GetCameraLocation().X, 250.f, 0.05f);

    // Asking for the pending target again keeps the running blend.
    Camera->SetViewTarget(To, Params);
    // The running blend keeps its remaining time, 2 − 0.5 = 1.5, instead of starting a fresh 2.
    EXPECT_FLOAT_EQ(Camera->BlendTimeToGo, 1.5f);

    // Back to the current target: the blend stops at once.
    Camera->SetViewTarget(From, Params);
    EXPECT_EQ(Camera->PendingViewTarget.Target, nullptr);
    Frame(Camera, 3.f, 0.1f, World);
    // X stays 0 although 0.1 s passes, because no blend is left to advance.
    EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, 0.f);
    EXPECT_EQ(Camera->GetViewTarget(), From);

    // With the outgoing view locked, the outgoing target's moves no longer reach the blend.
    Frame(Camera, 3.5f, 0.f, World);
    Params.bLockOutgoing = true;
    Camera->SetViewTarget(To, Params);
    // The locked blend to To starts here, while From still stands at 0.
    Frame(Camera, 4.f, 0.f, World);
    From->SetActorLocation(FVector(-5000.f, 0.f, 0.f));
    Frame(Camera, 5.f, 1.f, World);
    // One second of two gives weight 0.5. The locked outgoing view stays at 0, so X is 0.5·0 +
    // 0.5·1000 = 500, although From has moved to −5000.
    EXPECT_NEAR(Camera->GetCameraLocation().X, 500.f, 0.05f);

    // Unlocked, they do.
    Camera->SetViewTarget(From);
    Frame(Camera, 6.f, 0.f, World);
    Params.bLockOutgoing = false;
    Camera->SetViewTarget(To, Params);
    Frame(Camera, 7.f, 0.f, World);
    From->SetActorLocation(FVector(0.f, 0.f, 0.f));
    Frame(Camera, 8.f, 1.f, World);
    // This blend starts with From at −5000, and From then moves back to 0. An unlocked outgoing
    // view follows the move and gives 500; a view frozen at −5000 would give 0.5·(−5000) + 500 =
    // −2000.
    EXPECT_NEAR(Camera->GetCameraLocation().X, 500.f, 0.05f);
}

TEST_F(PlayerCameraManagerTest, ViewRotationIsLimited)
{
    struct FCase
    {
        FRotator View;
        FRotator Delta;
        FRotator Expected;
    };
    const FCase Cases[] = {
        {FRotator(100.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), FRotator(89.99f, 0.f, 0.f)},
        {FRotator(-100.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), FRotator(270.01f, 0.f, 0.f)},
        {FRotator(-45.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f), FRotator(315.f, 0.f, 0.f)},
        {FRotator(80.f, 0.f, 0.f), FRotator(20.f, 0.f, 0.f), FRotator(89.99f, 0.f, 0.f)},
        {FRotator(0.f, 350.f, 0.f), FRotator(0.f, 20.f, 0.f), FRotator(0.f, 10.f, 0.f)},
        {FRotator(0.f, -90.f, 0.f), FRotator(0.f, 0.f, 0.f), FRotator(0.f, 270.f, 0.f)},
        {FRotator(0.f, 0.f, 120.f), FRotator(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 89.99f)},
        {FRotator(10.f, 20.f, 0.f), FRotator(5.f, 5.f, 0.f), FRotator(15.f, 25.f, 0.f)},
    };
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    for (const FCase& C : Cases)
    {
        FRotator View = C.View;
        FRotator Delta = C.Delta;
        // ProcessViewRotation applies Delta to View, consumes it, and limits the result. Pitch and
        // roll are held within ±89.99 and every axis comes back in [0, 360). So a pitch of −100
        // becomes −89.99 and then 270.01, and a yaw of 350 + 20 wraps to 10.
        Camera->ProcessViewRotation(0.1f, View, Delta);
        EXPECT_NEAR(View.Pitch, C.Expected.Pitch, Tolerance) << C.View.Pitch << "," << C.View.Yaw << "," << C.View.Roll;
        EXPECT_NEAR(View.Yaw, C.Expected.Yaw, Tolerance) << C.View.Pitch << "," << C.View.Yaw << "," << C.View.Roll;
        EXPECT_NEAR(View.Roll, C.Expected.Roll, Tolerance) << C.View.Pitch << "," << C.View.Yaw << "," << C.View.Roll;
        EXPECT_TRUE(Delta.IsZero());
    }

    // Narrow yaw limits: outside the range the nearer end wins.
    Camera->ViewYawMin = 0.f;
    Camera->ViewYawMax = 90.f;
    FRotator View(0.f, 120.f, 0.f);
    FRotator Delta(0.f, 0.f, 0.f);
    Camera->ProcessViewRotation(0.f, View, Delta);
    EXPECT_NEAR(View.Yaw, 90.f, Tolerance);
    View = FRotator(0.f, 300.f, 0.f);
    // A yaw of 300 lies 60 from 0 (through 360) and 210 from 90, so it goes to 0. The nearer end
    // is therefore measured around the circle.
    Camera->ProcessViewRotation(0.f, View, Delta);
    EXPECT_NEAR(View.Yaw, 0.f, Tolerance);
}

TEST_F(PlayerCameraManagerTest, ModifiersSeeTheViewRotationInOrderUntilOneClaimsIt)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    auto* First = Cast<UCameraTestModifier>(Camera->SpawnCameraModifier(UCameraTestModifier::StaticClass()));
    auto* Second = Cast<UCameraTestModifier>(Camera->SpawnCameraModifier(UCameraTestModifier::StaticClass()));
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(Camera->ModifierList.Num(), 2);
    EXPECT_EQ(First->CameraOwner, Camera);
    // Only modifier classes are spawned and added. An actor class or null yields null and leaves
    // the list at two.
    EXPECT_EQ(Camera->SpawnCameraModifier(AActor::StaticClass()), nullptr);
    EXPECT_EQ(Camera->SpawnCameraModifier(nullptr), nullptr);

    FRotator View(0.f, 10.f, 0.f);
    FRotator Delta(0.f, 0.f, 0.f);
    Camera->ProcessViewRotation(0.f, View, Delta);
    // Both modifiers add 5 to the yaw of 10, giving 20.
    EXPECT_NEAR(View.Yaw, 20.f, Tolerance);

    First->bStopsWalk = true;
    View = FRotator(0.f, 10.f, 0.f);
    // First claims the rotation, so only its 5 is added (15) and Second is not called. Second's
    // count stays at the 1 from the previous walk.
    Camera->ProcessViewRotation(0.f, View, Delta);
    EXPECT_NEAR(View.Yaw, 15.f, Tolerance);
    EXPECT_EQ(Second->RotationCalls, 1);

    // A disabled modifier is passed over, even when it would claim the rotation.
    First->bDisabled = true;
    View = FRotator(0.f, 10.f, 0.f);
    // First is skipped without being called, so its count stays at 2 from the two earlier walks.
    // Second adds the only 5.
    Camera->ProcessViewRotation(0.f, View, Delta);
    EXPECT_NEAR(View.Yaw, 15.f, Tolerance);
    EXPECT_EQ(First->RotationCalls, 2);
    EXPECT_EQ(Second->RotationCalls, 2);
}

TEST_F(PlayerCameraManagerTest, StylesDecideTheViewAndWhetherModifiersApply)
{
    struct FCase
    {
        const TCHAR* Style;
        bool bAlwaysApplyModifiers;
        bool bModified;
    };
    // Each case checks whether one frame in the given style ran the modifier. Default and an
    // unknown style apply modifiers. Fixed, ThirdPerson, FreeCam, FreeCam_Default and FirstPerson
    // do not, unless bAlwaysApplyModifiers is set.
    const FCase Cases[] = {
        {TEXT("Default"), false, true},
        {TEXT("SomeGameStyle"), false, true},
        {TEXT("Fixed"), false, false},
        {TEXT("ThirdPerson"), false, false},
        {TEXT("FreeCam"), false, false},
        {TEXT("FreeCam_Default"), false, false},
        {TEXT("FirstPerson"), false, false},
        {TEXT("FirstPerson"), true, true},
        {TEXT("ThirdPerson"), true, true},
    };
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    AActorTestActor* Target = SpawnTarget(FVector(0.f, 0.f, 0.f));
    Camera->SetViewTarget(Target);
    auto* Modifier = Cast<UCameraTestModifier>(Camera->SpawnCameraModifier(UCameraTestModifier::StaticClass()));
    ASSERT_NE(Modifier, nullptr);
    float Now = 1.f;
    for (const FCase& C : Cases)
    {
        // The first frame leaves a known view for "Fixed" to keep.
        Camera->CameraStyle = FName(TEXT("FirstPerson"));
        Camera->bAlwaysApplyModifiers = false;
        Frame(Camera, Now += 1.f, 0.f, World);
        Camera->CameraStyle = FName(C.Style);
        Camera->bAlwaysApplyModifiers = C.bAlwaysApplyModifiers;
        // Comparing Calls before and after the second frame separates this style's frame from the
        // setup frame.
        const int32 CallsBefore = Modifier->Calls;
        Frame(Camera, Now += 1.f, 0.f, World);
        const bool bModified = Modifier->Calls != CallsBefore;
        EXPECT_EQ(bModified, C.bModified) << Utf8(FString(C.Style));
        // Only these two styles leave the target at the origin as the base view: FirstPerson takes
        // the target's location, and Fixed keeps the unmodified setup frame. A modified view
        // therefore reads X 100 and FOV 100, an unmodified one X 0 and FOV 90.
        if (FName(C.Style) == FName(TEXT("FirstPerson")) || FName(C.Style) == FName(TEXT("Fixed")))
        {
            EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, C.bModified ? 100.f : 0.f) << Utf8(FString(C.Style));
            EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), C.bModified ? 100.f : 90.f) << Utf8(FString(C.Style));
        }
    }
}

TEST_F(PlayerCameraManagerTest, StylesPlaceTheCamera)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    // Target stands at (100, 200, 300) facing yaw 90, that is +Y. The camera goes FreeCamDistance
    // behind a facing and is raised by FreeCamOffset.
    AActorTestActor* Target = SpawnTarget(FVector(100.f, 200.f, 300.f), FRotator(0.f, 90.f, 0.f));
    Camera->SetViewTarget(Target);
    Camera->FreeCamDistance = 50.f;
    Camera->FreeCamOffset = FVector(0.f, 0.f, 20.f);
    Controller->SetControlRotation(FRotator(0.f, 180.f, 0.f));

    // Third person: behind the target along its own facing, raised by the offset.
    Camera->CameraStyle = FName(TEXT("ThirdPerson"));
    Frame(Camera, 1.f, 0.f, World);
    // Behind along +Y by 50 gives Y 200 − 50 = 150; the offset gives Z 300 + 20 = 320.
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(100.f, 150.f, 320.f), "ThirdPerson");
    EXPECT_NEAR(Camera->GetCameraRotation().Yaw, 90.f, Tolerance);
    // The manager actor follows the view.
    ExpectVectorNear(Camera->K2_GetActorLocation(), FVector(100.f, 150.f, 320.f), "manager actor");

    // Free camera: behind along the controller's rotation instead.
    Camera->CameraStyle = FName(TEXT("FreeCam"));
    Frame(Camera, 2.f, 0.f, World);
    // The control rotation's yaw of 180 faces −X, so behind is +X: X 100 + 50 = 150, with Y and Z
    // as before.
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(150.f, 200.f, 320.f), "FreeCam");
    EXPECT_NEAR(FRotator::ClampAxis(Camera->GetCameraRotation().Yaw), 180.f, Tolerance);

    // Fixed: the view stays where it was while the target moves away.
    Camera->CameraStyle = FName(TEXT("Fixed"));
    Target->SetActorLocation(FVector(-1000.f, 0.f, 0.f));
    Frame(Camera, 3.f, 0.f, World);
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(150.f, 200.f, 320.f), "Fixed");

    // First person: the target's eyes.
    Camera->CameraStyle = FName(TEXT("FirstPerson"));
    Frame(Camera, 4.f, 0.f, World);
    // (−1000, 0, 0) is where Target was moved before the Fixed frame. Fixed ignored that move;
    // FirstPerson picks it up.
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(-1000.f, 0.f, 0.f), "FirstPerson");

    // Viewing the controller itself in third person starts from its focal location (its
    // pawn's place), turned by the controller's own rotation.
    APlayerTestPawn* Pawn = Spawn<APlayerTestPawn>();
    ASSERT_NE(Pawn, nullptr);
    Controller->Possess(Pawn);
    Pawn->SetActorLocation(FVector(500.f, 0.f, 0.f));
    Controller->SetActorLocation(FVector(-77.f, 0.f, 0.f));
    Controller->SetActorRotation(FRotator(0.f, 0.f, 0.f));
    Camera->CameraStyle = FName(TEXT("ThirdPerson"));
    Camera->SetViewTarget(Controller);
    Frame(Camera, 5.f, 0.f, World);
    // The pawn is at X 500 and the controller's yaw of 0 faces +X, so 50 behind gives X 450 and
    // the offset gives Z 20. The controller's own location of −77 plays no part.
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(450.f, 0.f, 20.f), "ThirdPerson of the controller");
}

TEST_F(PlayerCameraManagerTest, AFreeCameraStopsWhereItsBoxIsBlocked)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    AActorTestActor* Target = SpawnTarget(FVector(0.f, 0.f, 0.f));
    Camera->SetViewTarget(Target);
    Camera->CameraStyle = FName(TEXT("ThirdPerson"));
    // With the target at the origin facing +X, the free camera is meant to stand at X −100.
    Camera->FreeCamDistance = 100.f;

    FScriptedCollisionQuery Query;
    FScopedCollisionQuery Scope(World, &Query);
    Frame(Camera, 1.f, 0.f, World);
    // One sweep per frame. No hit has been scripted yet, so the camera reaches the full distance.
    ASSERT_EQ(Query.SweepCalls, 1);
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(-100.f, 0.f, 0.f), "free");
    // From the target back to the camera, on the camera channel, not through the camera or
    // its target.
    ExpectVectorNear(Query.LastStart, FVector(0.f, 0.f, 0.f), "sweep start");
    ExpectVectorNear(Query.LastEnd, FVector(-100.f, 0.f, 0.f), "sweep end");
    EXPECT_EQ(Query.LastChannel, ECC_Camera);
    EXPECT_EQ(Query.LastParams.TraceTag, FName(TEXT("FreeCam")));
    EXPECT_FALSE(Query.LastParams.bTraceComplex);
    EXPECT_TRUE(Query.LastParams.IsIgnoredActor(Camera));
    EXPECT_TRUE(Query.LastParams.IsIgnoredActor(Target));

    FHitResult Wall;
    Wall.bBlockingHit = true;
    Wall.Location = FVector(-40.f, 0.f, 0.f);
    Query.SweepHits.Add(Wall);
    // A blocking hit at X −40 stops the camera at the hit's location instead of at −100.
    Frame(Camera, 2.f, 0.f, World);
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(-40.f, 0.f, 0.f), "blocked");
}

TEST_F(PlayerCameraManagerTest, AScriptedViewReplacesTheTargetsOwnView)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    FActorSpawnSettings CameraSettings;
    CameraSettings.Owner = Controller;
    // This camera is wired up by hand: it is owned by the controller, made its manager in place of
    // the one the controller spawned with, and then initialised for it.
    ACameraTestScriptedCamera* Camera = Spawn<ACameraTestScriptedCamera>(CameraSettings);
    ASSERT_NE(Camera, nullptr);
    Controller->PlayerCameraManager = Camera;
    Camera->InitializeForController(Controller);
    AActorTestActor* Target = SpawnTarget(FVector(10.f, 20.f, 30.f), FRotator(0.f, 90.f, 0.f));
    Camera->SetViewTarget(Target);

    // Without a scripted answer the target gives its own view.
    Frame(Camera, 1.f, 0.f, World);
    ASSERT_FALSE(Camera->ScriptedTargets.empty());
    EXPECT_EQ(Camera->ScriptedTargets.back(), Target);
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(10.f, 20.f, 30.f), "own view");
    EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), 90.f);

    Camera->bScripted = true;
    Frame(Camera, 2.f, 0.f, World);
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(-1.f, -2.f, -3.f), "scripted view");
    EXPECT_NEAR(Camera->GetCameraRotation().Yaw, 45.f, Tolerance);
    EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), 110.f);

    // The built-in styles never ask the script.
    Camera->CameraStyle = FName(TEXT("FirstPerson"));
    // The size of ScriptedTargets before the frame counts earlier calls. An unchanged size
    // afterwards means FirstPerson never called BlueprintUpdateCamera.
    const size_t Asked = Camera->ScriptedTargets.size();
    Frame(Camera, 3.f, 0.f, World);
    EXPECT_EQ(Camera->ScriptedTargets.size(), Asked);
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(10.f, 20.f, 30.f), "first person");
}

TEST_F(PlayerCameraManagerTest, CameraActorsGiveTheirComponentsViewWithModifiersAlways)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    ACameraActor* CameraActor = SpawnAt<ACameraActor>(FVector(5.f, 6.f, 7.f));
    ASSERT_NE(CameraActor, nullptr);
    ASSERT_NE(CameraActor->CameraComponent, nullptr);
    CameraActor->CameraComponent->FieldOfView = 60.f;
    CameraActor->CameraComponent->AspectRatio = 2.f;
    CameraActor->CameraComponent->bConstrainAspectRatio = true;
    Camera->SetViewTarget(CameraActor);
    auto* Modifier = Cast<UCameraTestModifier>(Camera->SpawnCameraModifier(UCameraTestModifier::StaticClass()));
    ASSERT_NE(Modifier, nullptr);

    // Even in a style that would otherwise skip them.
    Camera->CameraStyle = FName(TEXT("FirstPerson"));
    Frame(Camera, 1.f, 0.f, World);
    // The camera actor's view sits at (5, 6, 7) with a FOV of 60. The one modifier adds 100 to X
    // and 10 to FOV, giving 105 and 70, and the component's aspect settings reach the cache
    // unchanged.
    ExpectVectorNear(Camera->GetCameraLocation(), FVector(105.f, 6.f, 7.f), "camera actor");
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.FOV, 70.f);
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.AspectRatio, 2.f);
    EXPECT_TRUE(Camera->CameraCache.POV.bConstrainAspectRatio);

    // A modifier that claims the frame hides the later ones.
    auto* Later = Cast<UCameraTestModifier>(Camera->SpawnCameraModifier(UCameraTestModifier::StaticClass()));
    ASSERT_NE(Later, nullptr);
    Modifier->bStopsWalk = true;
    Frame(Camera, 2.f, 0.f, World);
    // Modifier claims the frame, so Later is never called and the FOV stays at 60 + 10.
    EXPECT_EQ(Later->Calls, 0);
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.FOV, 70.f);
    Modifier->bStopsWalk = false;
    Frame(Camera, 3.f, 0.f, World);
    EXPECT_EQ(Later->Calls, 1);
    // Both modifiers run once: 60 + 10 + 10 = 80.
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.FOV, 80.f);
}

TEST_F(PlayerCameraManagerTest, EachViewStartsFromTheCamerasDefaults)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    AActorTestActor* Target = SpawnTarget(FVector(0.f));
    Camera->SetViewTarget(Target);
    Camera->DefaultFOV = 75.f;
    Camera->DefaultOrthoWidth = 1024.f;
    Camera->bIsOrthographic = true;
    Frame(Camera, 1.f, 0.f, World);
    // The view takes DefaultFOV, DefaultOrthoWidth and bIsOrthographic, with a post-process blend
    // weight of 1.
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.FOV, 75.f);
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.OrthoWidth, 1024.f);
    EXPECT_EQ(Camera->CameraCache.POV.ProjectionMode, ECameraProjectionMode::Orthographic);
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.PostProcessBlendWeight, 1.f);
    EXPECT_TRUE(Camera->IsOrthographic());

    // Locks override what the view says.
    EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), 75.f);
    // A lock wins over the cached view until it is lifted. Unlocking returns to the cached 75 and
    // 1024 without another frame.
    Camera->LockFOV(30.f);
    EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), 30.f);
    Camera->UnlockFOV();
    EXPECT_FLOAT_EQ(Camera->GetFOVAngle(), 75.f);
    EXPECT_FLOAT_EQ(Camera->GetOrthoWidth(), 1024.f);
    Camera->LockOrthoWidth(64.f);
    EXPECT_FLOAT_EQ(Camera->GetOrthoWidth(), 64.f);
    Camera->UnlockOrthoWidth();
    EXPECT_FLOAT_EQ(Camera->GetOrthoWidth(), 1024.f);
}

TEST_F(PlayerCameraManagerTest, TheCacheKeepsOneEntryPerWorldSecond)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    AActorTestActor* Target = SpawnTarget(FVector(1.f, 0.f, 0.f));
    Camera->SetViewTarget(Target);
    Frame(Camera, 10.f, 0.1f, World);
    // TimeStamp is the world time at which the cache was filled.
    EXPECT_FLOAT_EQ(Camera->CameraCache.TimeStamp, 10.f);
    EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, 1.f);

    Target->SetActorLocation(FVector(2.f, 0.f, 0.f));
    Frame(Camera, 11.f, 0.1f, World);
    // A frame in a new world second first moves the previous cache (time 10, X 1) into
    // LastFrameCameraCache, then computes X 2.
    EXPECT_FLOAT_EQ(Camera->LastFrameCameraCache.TimeStamp, 10.f);
    EXPECT_FLOAT_EQ(Camera->LastFrameCameraCache.POV.Location.X, 1.f);

    // A second update in the same world second refreshes the cache only.
    Target->SetActorLocation(FVector(3.f, 0.f, 0.f));
    Frame(Camera, 11.f, 0.f, World);
    EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, 3.f);
    EXPECT_FLOAT_EQ(Camera->LastFrameCameraCache.TimeStamp, 10.f);
    EXPECT_FLOAT_EQ(Camera->LastFrameCameraCache.POV.Location.X, 1.f);

    // A blend starts from what was shown last.
    AActorTestActor* Next = SpawnTarget(FVector(100.f, 0.f, 0.f));
    FViewTargetTransitionParams Params;
    Params.BlendTime = 1.f;
    Camera->SetViewTarget(Next, Params);
    // The outgoing view of the blend comes from LastFrameCameraCache, at X 1, not from the
    // refreshed CameraCache at X 3.
    EXPECT_FLOAT_EQ(Camera->ViewTarget.POV.Location.X, 1.f);

    // The origin shift moves every cached place.
    Camera->ApplyOriginShift(FVector(0.f, 0.f, 50.f), true);
    // Every cached location had Z 0, so each now reads 50, the pending target's view included.
    EXPECT_FLOAT_EQ(Camera->CameraCache.POV.Location.Z, 50.f);
    EXPECT_FLOAT_EQ(Camera->LastFrameCameraCache.POV.Location.Z, 50.f);
    EXPECT_FLOAT_EQ(Camera->ViewTarget.POV.Location.Z, 50.f);
    EXPECT_FLOAT_EQ(Camera->PendingViewTarget.POV.Location.Z, 50.f);
}

TEST_F(PlayerCameraManagerTest, ColourScaleAndFadeFollowTime)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;

    World->GameTime = 10.f;
    // Interpolation starts at world time 10, from the current scale (1, 1, 1) toward (0, 0.5, 1),
    // over 2 s.
    Camera->SetDesiredColorScale(FVector(0.f, 0.5f, 1.f), 2.f);
    EXPECT_TRUE(Camera->bEnableColorScaleInterp);
    Frame(Camera, 11.f, 1.f, World);
    // One second of two puts each channel halfway: (1 + 0)/2 = 0.5, (1 + 0.5)/2 = 0.75, and 1
    // stays 1.
    ExpectVectorNear(Camera->ColorScale, FVector(0.5f, 0.75f, 1.f), "halfway");
    EXPECT_TRUE(Camera->bEnableColorScaleInterp);
    Frame(Camera, 13.f, 2.f, World);
    // Once the two seconds have passed, the target scale is reached exactly and interpolation
    // switches off.
    ExpectVectorNear(Camera->ColorScale, FVector(0.f, 0.5f, 1.f), "done");
    EXPECT_FALSE(Camera->bEnableColorScaleInterp);

    // The same scale again starts nothing.
    Camera->SetDesiredColorScale(FVector(0.f, 0.5f, 1.f), 2.f);
    EXPECT_FALSE(Camera->bEnableColorScaleInterp);

    // No time at all lands on the scale in the next frame instead of dividing by zero.
    Camera->SetDesiredColorScale(FVector(1.f, 1.f, 1.f), 0.f);
    Frame(Camera, 13.f, 0.f, World);
    ExpectVectorNear(Camera->ColorScale, FVector(1.f, 1.f, 1.f), "immediate");
    EXPECT_FALSE(Camera->bEnableColorScaleInterp);

    // A fade from 0 to 1 over 2 seconds.
    Camera->bEnableFading = true;
    Camera->FadeAlpha = FVector2D(0.f, 1.f);
    Camera->FadeTime = 2.f;
    Camera->FadeTimeRemaining = 2.f;
    Frame(Camera, 14.f, 0.5f, World);
    // Half a second of two leaves 1.5 remaining, so the amount is 0 + (1 − 0)·(1 − 1.5/2) = 0.25.
    EXPECT_FLOAT_EQ(Camera->FadeAmount, 0.25f);
    EXPECT_FLOAT_EQ(Camera->FadeTimeRemaining, 1.5f);
    Frame(Camera, 20.f, 5.f, World);
    // Five seconds overshoot the 1.5 left. The remaining time stops at 0 and the amount at 1.
    EXPECT_FLOAT_EQ(Camera->FadeAmount, 1.f);
    EXPECT_FLOAT_EQ(Camera->FadeTimeRemaining, 0.f);
    // Once it ran out, the fade stays.
    Frame(Camera, 21.f, 1.f, World);
    EXPECT_FLOAT_EQ(Camera->FadeAmount, 1.f);
}

TEST_F(PlayerCameraManagerTest, BrokenViewTargetsFallBackToThePawnThenTheController)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;

    // A destroyed target falls back to the controller while it has no pawn.
    AActorTestActor* Target = SpawnTarget(FVector(0.f));
    Camera->SetViewTarget(Target);
    Target->Destroy();
    // Destroying the viewed actor changes the view at once, without a frame.
    EXPECT_EQ(Camera->GetViewTarget(), Controller);

    // With a pawn, to the pawn.
    APlayerTestPawn* Pawn = Spawn<APlayerTestPawn>();
    ASSERT_NE(Pawn, nullptr);
    Controller->Possess(Pawn);
    AActorTestActor* Other = SpawnTarget(FVector(0.f));
    Camera->SetViewTarget(Other);
    Other->Destroy();
    EXPECT_EQ(Camera->GetViewTarget(), Pawn);
    EXPECT_EQ(Camera->GetViewTargetPawn(), Pawn);

    // Viewing another player's controller or player state means viewing that player's pawn.
    APlayerTestController* OtherPlayer = Spawn<APlayerTestController>();
    ASSERT_NE(OtherPlayer, nullptr);
    FActorSpawnSettings StateSettings;
    StateSettings.Owner = OtherPlayer;
    OtherPlayer->PlayerState = Spawn<APlayerState>(StateSettings);
    ASSERT_NE(OtherPlayer->PlayerState, nullptr);
    APlayerTestPawn* OtherPawn = Spawn<APlayerTestPawn>();
    ASSERT_NE(OtherPawn, nullptr);
    OtherPlayer->Possess(OtherPawn);
    // Possession hands the pawn the player's state. The checks below reach the pawn from either
    // the controller or the state.
    ASSERT_EQ(OtherPawn->PlayerState, OtherPlayer->PlayerState);

    Camera->SetViewTarget(OtherPlayer);
    EXPECT_EQ(Camera->GetViewTarget(), OtherPawn);
    // The view record keeps the viewed player's state alongside the pawn it resolved to.
    EXPECT_EQ(Camera->ViewTarget.PlayerState, OtherPlayer->PlayerState);
    Camera->SetViewTarget(OtherPlayer->PlayerState);
    EXPECT_EQ(Camera->GetViewTarget(), OtherPawn);

    // When that pawn dies the camera goes home.
    OtherPawn->Destroy();
    EXPECT_EQ(Camera->GetViewTarget(), Pawn);

    // A player state whose player has no pawn is dropped with its target.
    OtherPlayer->Pawn = nullptr;
    FTViewTarget Record;
    Record.Target = OtherPlayer->PlayerState;
    // CheckViewTarget on a bare record applies the same repair. The state's player now has no
    // pawn, so the record falls back to Controller's pawn and clears its player state.
    Record.CheckViewTarget(Controller);
    EXPECT_EQ(Record.Target, Pawn);
    EXPECT_EQ(Record.PlayerState, nullptr);
}

TEST_F(PlayerCameraManagerTest, OnlyLocalPlayersComputeTheirCamera)
{
    // A server's copy of a remote player: the remote machine computes the camera.
    ACameraTestController* Remote = Spawn<ACameraTestController>();
    ASSERT_NE(Remote, nullptr);
    APlayerCameraManager* Camera = Remote->PlayerCameraManager;
    AActorTestActor* Target = SpawnTarget(FVector(7.f, 0.f, 0.f));
    Camera->SetViewTarget(Target);
    Frame(Camera, 1.f, 0.f, World);
    // Remote has no ULocalPlayer, so the camera location stays at 0 although the target stands at
    // 7.
    EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, 0.f);

    // Unless it is debugged here, or client-side updates are off.
    Camera->bDebugClientSideCamera = true;
    Frame(Camera, 2.f, 0.f, World);
    // With bDebugClientSideCamera set, this machine computes the view anyway: X 7.
    EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, 7.f);
    Camera->bDebugClientSideCamera = false;
    Camera->bUseClientSideCameraUpdates = false;
    Target->SetActorLocation(FVector(8.f, 0.f, 0.f));
    Frame(Camera, 3.f, 0.f, World);
    // Clearing bUseClientSideCameraUpdates also makes this machine compute the view, here after
    // the target moved to 8.
    EXPECT_FLOAT_EQ(Camera->GetCameraLocation().X, 8.f);
}

TEST_F(PlayerCameraManagerTest, ClientsReportTheirCameraWithAPackedRotation)
{
    struct FCase
    {
        float Pitch;
        float Yaw;
        int32 High;
        int32 Low;
    };
    // 360 / 65536 degrees is one step; half a step rounds up in either direction.
    const float HalfStep = 180.f / 65536.f;
    // Yaw fills the high 16 bits and pitch the low, at 65536 steps per turn with negative angles
    // wrapped. Yaw 90 gives 90/360·65536 = 16384 and pitch −45 gives 315/360·65536 = 57344. A yaw
    // of 359.99 gives 65534.18, stored as 65534.
    const FCase Cases[] = {
        {-45.f, 90.f, 16384, 57344},
        {0.f, 0.f, 0, 0},
        {45.f, -90.f, 49152, 8192},
        {HalfStep, -HalfStep, 0, 1},
        {0.f, 359.99f, 65534, 0},
    };
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    // The driver is made in the transient package and put into the world; TearDown takes it out
    // again.
    UCameraTestDriver* Driver = NewObject<UCameraTestDriver>(GetTransientPackageObject());
    World->NetDriver = Driver;
    ASSERT_EQ(Camera->GetNetMode(), NM_Client);
    // A fixed camera keeps the view it is given, so the rotation arrives unchanged.
    Camera->CameraStyle = FName(TEXT("Fixed"));

    float Now = 1.f;
    for (const FCase& C : Cases)
    {
        Camera->ViewTarget.POV.Location = FVector(1.f, 2.f, 3.f);
        Camera->ViewTarget.POV.Rotation = FRotator(C.Pitch, C.Yaw, 0.f);
        Controller->PackedRotations.clear();

        // Nothing is sent until asked for.
        Frame(Camera, Now += 1.f, 0.f, World);
        EXPECT_TRUE(Controller->PackedRotations.empty());

        // The flag asks for one report, and the camera clears it once the report is sent, so each
        // case sees exactly one.
        Camera->bShouldSendClientSideCameraUpdate = true;
        Frame(Camera, Now += 1.f, 0.f, World);
        EXPECT_FALSE(Camera->bShouldSendClientSideCameraUpdate);
        ASSERT_EQ(Controller->PackedRotations.size(), 1u) << C.Pitch << "," << C.Yaw;
        // The value is read as unsigned so that shifting out the high half brings in no sign bit;
        // a high half of 49152 or 57344 sets it.
        const uint32 Packed = uint32(Controller->PackedRotations[0]);
        EXPECT_EQ(int32(Packed >> 16), C.High) << C.Pitch << "," << C.Yaw;
        EXPECT_EQ(int32(Packed & 0xFFFF), C.Low) << C.Pitch << "," << C.Yaw;
        ExpectVectorNear(Controller->CameraLocations.back(), FVector(1.f, 2.f, 3.f), "reported location");
    }
}

TEST_F(PlayerCameraManagerTest, AServerTellsARemoteClientItsViewTarget)
{
    ACameraTestController* Remote = Spawn<ACameraTestController>();
    ASSERT_NE(Remote, nullptr);
    APlayerCameraManager* Camera = Remote->PlayerCameraManager;
    UCameraTestDriver* Driver = NewObject<UCameraTestDriver>(GetTransientPackageObject());
    Driver->bServer = true;
    World->NetDriver = Driver;
    // A connection's controller on a server: its owner plays elsewhere.
    Remote->SetReplicates(true);
    Remote->SetAutonomousProxy(true);
    ASSERT_FALSE(Remote->IsLocalPlayerController());
    AActorTestActor* Target = SpawnTarget(FVector(0.f));
    Camera->SetViewTarget(Target);
    // A switch without a blend reaches the client at once.
    EXPECT_EQ(Remote->ToldTargets, std::vector<AActor*>({Target}));

    // Abandoning a blend is sent too, so that the client stops blending.
    FViewTargetTransitionParams Params;
    Params.BlendTime = 1.f;
    AActorTestActor* Next = SpawnTarget(FVector(0.f));
    Camera->SetViewTarget(Next, Params);
    EXPECT_EQ(Remote->ToldTargets, std::vector<AActor*>({Target, Next}));
    Camera->SetViewTarget(Target, Params);
    // Going back to the current target mid-blend cancels the blend. That reaches the client as a
    // third entry, Target again.
    EXPECT_EQ(Remote->ToldTargets, std::vector<AActor*>({Target, Next, Target}));

    // A local player's camera tells nobody.
    ACameraTestController* Local = SpawnLocalController();
    ASSERT_NE(Local, nullptr);
    ASSERT_TRUE(Local->IsLocalPlayerController());
    Local->PlayerCameraManager->SetViewTarget(Target);
    EXPECT_TRUE(Local->ToldTargets.empty());
}

TEST_F(PlayerCameraManagerTest, DebugDisplayShowsStyleTargetAndCompactView)
{
    ACameraTestController* Controller = SpawnLocalController();
    ASSERT_NE(Controller, nullptr);
    APlayerCameraManager* Camera = Controller->PlayerCameraManager;
    UCanvas* Canvas = NewObject<UCanvas>(GetTransientPackageObject());
    const FDebugDisplayInfo DebugDisplay;

    struct FCase
    {
        FVector Location;
        FRotator Rotation;
        const TCHAR* Expected;
    };
    // The second line prints location and rotation in a compact form. An all-zero value prints as
    // V(0) or R(0); otherwise only the non-zero components appear, with two decimals. 0.00001
    // counts as zero, and a yaw of 360 counts as 0.
    const FCase Cases[] = {
        {FVector(0.f), FRotator(0.f, 0.f, 0.f), TEXT("   CamLoc:V(0) CamRot:R(0) FOV:90.000000")},
        {FVector(1.5f, 0.f, -2.f), FRotator(0.f, 360.f, 0.f), TEXT("   CamLoc:V(X=1.50, Z=-2.00) CamRot:R(0) FOV:90.000000")},
        {FVector(0.00001f, 0.f, 0.f), FRotator(10.f, 0.f, -5.f), TEXT("   CamLoc:V(0) CamRot:R(P=10.00, R=-5.00) FOV:90.000000")},
    };
    for (const FCase& C : Cases)
    {
        Camera->CameraCache.POV.Location = C.Location;
        Camera->CameraCache.POV.Rotation = C.Rotation;
        Camera->CameraCache.POV.FOV = 90.f;
        Camera->CameraCache.POV.AspectRatio = 1.5f;
        Canvas->ClearDrawnTexts();
        float YL = 10.f;
        float YPos = 20.f;
        // DisplayDebug draws three lines starting at YPos and adds YL after each. The lines land
        // at 20, 30 and 40, leaving YPos at 50.
        Camera->DisplayDebug(Canvas, DebugDisplay, YL, YPos);
        const TArray<FCanvasTextRecord>& Lines = Canvas->GetDrawnTexts();
        ASSERT_EQ(Lines.Num(), 3);
        // In the Default style with no target set, the controller is its own view target, so its
        // name ends the first line.
        EXPECT_EQ(Lines[0].Text, FString::Printf(TEXT("   Camera Style:Default main ViewTarget:%s"), *Controller->GetName()));
        EXPECT_EQ(Lines[1].Text, FString(C.Expected));
        EXPECT_EQ(Lines[2].Text, FString(TEXT("   AspectRatio: 1.500")));
        EXPECT_FLOAT_EQ(Lines[0].X, 4.f);
        EXPECT_FLOAT_EQ(Lines[0].Y, 20.f);
        EXPECT_FLOAT_EQ(Lines[2].Y, 40.f);
        EXPECT_EQ(Lines[0].Color, FColor(255, 255, 255, 255));
        EXPECT_FLOAT_EQ(YPos, 50.f);
    }
}

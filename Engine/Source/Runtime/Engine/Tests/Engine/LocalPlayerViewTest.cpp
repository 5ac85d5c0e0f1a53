/*
 * Tests how ULocalPlayer turns its screen area, its controller's camera manager and view locks
 * into view rectangles, projection and view matrices, and scene views. The fixture gives a player
 * the whole unit screen area and a spawned test controller with a camera manager, with a 1280x720
 * FEngineViewport as the default target. ComputeProjectionData, ComputeViewPoint and
 * BuildSceneView read that state. r.LockView commands sent through Exec store locks and named
 * views in the process-wide FViewLockRegistry, and TearDown releases this player's lock so the
 * next test starts unlocked. Clipboard output is read back through FPlatformMisc.
 */
#include "../GameFramework/PlayerTestSupport.h"

#include "Camera/PlayerCameraManager.h"
#include "Engine/EngineViewport.h"
#include "Engine/LocalPlayer.h"
#include "EngineGlobals.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformMisc.h"
#include "Math/MathUtility.h"
#include "UObject/TextBuffer.h"

#include <cmath>

namespace
{
    class LocalPlayerViewTest : public PlayerTest::PlayerTestBase
    {
    protected:
        void SetUp() override
        {
            PlayerTest::PlayerTestBase::SetUp();
            Player = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
            // Origin and size are fractions of the viewport; (0,0) with (1,1) covers all of it.
            Player->ScreenOrigin = FVector2D(0.f, 0.f);
            Player->ScreenSize = FVector2D(1.f, 1.f);
            Controller = SpawnController();
            ASSERT_NE(Controller, nullptr);
            ASSERT_NE(Controller->PlayerCameraManager, nullptr);
            Camera = Controller->PlayerCameraManager;
            Player->SwitchController(Controller);
        }
        void TearDown() override
        {
            // The registry is process-wide and keyed by player, so a lock left here would change
            // the next test's view.
            FViewLockRegistry::Get().ReleaseLock(Player);
            PlayerTest::PlayerTestBase::TearDown();
        }

        // What the clipboard holds now.
        static FString Clipboard()
        {
            FString Text;
            FPlatformMisc::PasteFromClipboard(Text);
            return Text;
        }

        ULocalPlayer* Player = nullptr;
        APlayerTestController* Controller = nullptr;
        APlayerCameraManager* Camera = nullptr;
        // The default viewport, used when a test does not size its own.
        FEngineViewport Viewport = FEngineViewport(nullptr, 1280, 720, 2);
        FStringCollectorDevice Output;
    };
}

TEST_F(LocalPlayerViewTest, ViewRectanglesComeFromThePlayersAreaOfTheViewport)
{
    struct FCase
    {
        FVector2D Origin;
        FVector2D Size;
        uint32 Width;
        uint32 Height;
        FIntRect Expected;
    };
    // X = trunc(origin×width), size = trunc(size×width), max = X + size. In case 3: X =
    // trunc(250.25) = 250, width = trunc(500.5) = 500, right = 750; Y = trunc(250.5) = 250, height
    // = 250, bottom = 500.
    const FCase Cases[] = {
        { FVector2D(0.5f, 0.f), FVector2D(0.5f, 1.f), 1280, 720, FIntRect(640, 0, 1280, 720) },
        { FVector2D(0.f, 0.5f), FVector2D(1.f, 0.5f), 1280, 720, FIntRect(0, 360, 1280, 720) },
        // Products are truncated toward zero.
        { FVector2D(0.25f, 0.5f), FVector2D(0.5f, 0.5f), 1001, 501, FIntRect(250, 250, 750, 500) },
    };
    for (const FCase& C : Cases)
    {
        Player->ScreenOrigin = C.Origin;
        Player->ScreenSize = C.Size;
        FEngineViewport Sized(nullptr, C.Width, C.Height, 2);
        FViewProjectionData Data;
        ASSERT_TRUE(Player->ComputeProjectionData(&Sized, eSSP_FULL, Data));
        EXPECT_EQ(Data.GetViewRect(), C.Expected) << C.Width << "x" << C.Height;
        // With no aspect constraint, the constrained rect equals the full view rect.
        EXPECT_EQ(Data.GetConstrainedViewRect(), C.Expected) << C.Width << "x" << C.Height;
        EXPECT_TRUE(Data.HasValidViewRect());
    }
}

TEST_F(LocalPlayerViewTest, ProjectionDataNeedsAViewportAControllerAndAnArea)
{
    FViewProjectionData Data;
    // A null viewport, a zero-width viewport and a player with no controller each make
    // ComputeProjectionData fail.
    EXPECT_FALSE(Player->ComputeProjectionData(nullptr, eSSP_FULL, Data));
    FEngineViewport Empty(nullptr, 0, 720, 2);
    EXPECT_FALSE(Player->ComputeProjectionData(&Empty, eSSP_FULL, Data));
    Player->SwitchController(nullptr);
    EXPECT_FALSE(Player->ComputeProjectionData(&Viewport, eSSP_FULL, Data));
}

TEST_F(LocalPlayerViewTest, PerspectiveMultipliersFollowTheAspectRatioConstraint)
{
    struct FCase
    {
        uint8 Constraint;
        uint32 Width;
        uint32 Height;
        float FOV;
        float ExpectedX;   // M[0][0] x tan(half FOV)
        float ExpectedY;   // M[1][1] x tan(half FOV)
    };
    // At 1280x720 with FOV 90, tan(45°) = 1. MaintainYFOV keeps Y at 1 and scales X by 720/1280 =
    // 0.5625; MaintainXFOV keeps X at 1 and scales Y by 1280/720 ≈ 1.7778. Multiplying by tan
    // removes the FOV, so FOV 60 gives the same pair.
    const FCase Cases[] = {
        { AspectRatio_MaintainYFOV, 1280, 720, 90.f, 0.5625f, 1.f },
        { AspectRatio_MajorAxisFOV, 1280, 720, 90.f, 1.f, 1.7777778f },
        { AspectRatio_MaintainXFOV, 1280, 720, 90.f, 1.f, 1.7777778f },
        // A tall area keeps the vertical field of view on the major axis.
        { AspectRatio_MajorAxisFOV, 720, 1280, 90.f, 1.7777778f, 1.f },
        { AspectRatio_MaintainXFOV, 1280, 720, 60.f, 1.f, 1.7777778f },
        // An FOV of 0 is taken as 0.001 degrees.
        { AspectRatio_MaintainXFOV, 1280, 720, 0.f, 1.f, 1.7777778f },
    };
    for (const FCase& C : Cases)
    {
        Player->AspectRatioAxisConstraint = C.Constraint;
        // Forces the camera's FOV for this case.
        Camera->LockFOV(C.FOV);
        FEngineViewport Sized(nullptr, C.Width, C.Height, 2);
        FViewProjectionData Data;
        ASSERT_TRUE(Player->ComputeProjectionData(&Sized, eSSP_FULL, Data));
        // Applies the same 0.001 clamp as the FOV 0 case, so tan stays non-zero and the
        // multipliers stay finite.
        const float TanHalf = std::tan(FMath::Max(0.001f, C.FOV) * PI / 360.f);
        const FMatrix& M = Data.ProjectionMatrix;
        EXPECT_NEAR(M.M[0][0] * TanHalf, C.ExpectedX, 1e-5f) << int32(C.Constraint) << " " << C.Width << " " << C.FOV;
        EXPECT_NEAR(M.M[1][1] * TanHalf, C.ExpectedY, 1e-5f) << int32(C.Constraint) << " " << C.Width << " " << C.FOV;
        // With the near plane in [3][2] and zeros in [2][2] and [3][3], clip z is the near
        // distance and w is view z, so depth does not depend on any far plane.
        EXPECT_EQ(M.M[2][3], 1.f);
        EXPECT_EQ(M.M[3][2], GNearClippingPlane);
        EXPECT_EQ(M.M[2][2], 0.f);
        EXPECT_EQ(M.M[3][3], 0.f);
        // The level-of-detail factor follows the field of view.
        EXPECT_FLOAT_EQ(Controller->CachedLODDistanceFactor, C.FOV / Camera->DefaultFOV);
    }
}

TEST_F(LocalPlayerViewTest, OrthographicAndLetterboxedProjections)
{
    Camera->CameraCache.POV.ProjectionMode = ECameraProjectionMode::Orthographic;
    Camera->CameraCache.POV.OrthoWidth = 512.f;
    Player->AspectRatioAxisConstraint = AspectRatio_MaintainYFOV;
    FViewProjectionData Data;
    ASSERT_TRUE(Player->ComputeProjectionData(&Viewport, eSSP_FULL, Data));
    // The near value is read back from the view matrix, and R is then built from it and the
    // constant 4194304 to match the orthographic depth terms.
    const float Near = Data.ViewMatrix.M[3][2];
    const float R = 1.f / ((Near - 4194304.f) - Near);
    // Orthographic areas always keep the horizontal width.
    EXPECT_FLOAT_EQ(Data.ProjectionMatrix.M[0][0], 1.f / 256.f);
    // A half-width of 256 over a 1280/720 aspect gives a half-height of 144, so M[1][1] = 1/144.
    EXPECT_FLOAT_EQ(Data.ProjectionMatrix.M[1][1], 1.f / (256.f / (1280.f / 720.f)));
    EXPECT_FLOAT_EQ(Data.ProjectionMatrix.M[2][2], 2.f * R);
    EXPECT_FLOAT_EQ(Data.ProjectionMatrix.M[3][2], 1.f + (-((Near - 4194304.f) + Near) * R) * 2.f * R);
    EXPECT_EQ(Data.ProjectionMatrix.M[3][3], 1.f);
    EXPECT_EQ(Data.ProjectionMatrix.M[2][3], 0.f);

    // A zero width gives unit scales rather than a division by zero.
    Camera->CameraCache.POV.OrthoWidth = 0.f;
    ASSERT_TRUE(Player->ComputeProjectionData(&Viewport, eSSP_FULL, Data));
    EXPECT_EQ(Data.ProjectionMatrix.M[0][0], 1.f);
    EXPECT_EQ(Data.ProjectionMatrix.M[1][1], 1.f);

    // A constrained aspect ratio letterboxes the area and keeps its own ratio.
    Camera->CameraCache.POV.ProjectionMode = ECameraProjectionMode::Perspective;
    Camera->CameraCache.POV.bConstrainAspectRatio = true;
    Camera->CameraCache.POV.AspectRatio = 2.f;
    // For 2:1 in 1280x720 the height is 1280 / 2 = 640. The remaining 80 rows split as 40 above
    // and 40 below, which gives (0,40)-(1280,680), while the view rect stays full.
    ASSERT_TRUE(Player->ComputeProjectionData(&Viewport, eSSP_FULL, Data));
    EXPECT_EQ(Data.GetViewRect(), FIntRect(0, 0, 1280, 720));
    EXPECT_EQ(Data.GetConstrainedViewRect(), FIntRect(0, 40, 1280, 680));
    EXPECT_NEAR(Data.ProjectionMatrix.M[0][0], 1.f, 1e-5f);
    // The multipliers follow the 2:1 ratio: 1 horizontally and 2 vertically.
    EXPECT_NEAR(Data.ProjectionMatrix.M[1][1], 2.f, 1e-5f);
}

TEST_F(LocalPlayerViewTest, TheViewMatrixLooksFromTheViewPointAlongItsRotation)
{
    struct FCase
    {
        const TCHAR* Lock;
        FVector World;
        FVector Expected;   // X right, Y up, Z forward
    };
    // The arguments are X Y Z Pitch Yaw Roll. Case 1: standing at (100,0,0), (300,50,20) is 200
    // ahead, 50 right and 20 up. A yaw of 90 faces +Y, so (0,200,0) is 200 ahead and -30 on X is
    // 30 to the right. A pitch of 90 faces up, so (0,0,70) is 70 ahead.
    const FCase Cases[] = {
        { TEXT("r.LockView 100 0 0 0 0 0"), FVector(300.f, 50.f, 20.f), FVector(50.f, 20.f, 200.f) },
        { TEXT("r.LockView 0 0 0 0 90 0"), FVector(0.f, 200.f, 0.f), FVector(0.f, 0.f, 200.f) },
        { TEXT("r.LockView 0 0 0 0 90 0"), FVector(-30.f, 0.f, 0.f), FVector(30.f, 0.f, 0.f) },
        { TEXT("r.LockView 0 0 0 90 0 0"), FVector(0.f, 0.f, 70.f), FVector(0.f, 0.f, 70.f) },
    };
    for (const FCase& C : Cases)
    {
        // Each case starts unlocked so its command locks at its own view point.
        FViewLockRegistry::Get().ReleaseLock(Player);
        ASSERT_TRUE(Player->Exec(World, C.Lock, Output));
        FViewProjectionData Data;
        ASSERT_TRUE(Player->ComputeProjectionData(&Viewport, eSSP_FULL, Data));
        const FVector View = Data.ViewMatrix.TransformPosition(C.World);
        EXPECT_NEAR(View.X, C.Expected.X, 1e-3f) << Utf8(C.Lock);
        EXPECT_NEAR(View.Y, C.Expected.Y, 1e-3f) << Utf8(C.Lock);
        EXPECT_NEAR(View.Z, C.Expected.Z, 1e-3f) << Utf8(C.Lock);
    }
}

TEST_F(LocalPlayerViewTest, LockViewLocksTogglesAndCopiesTheViewToTheClipboard)
{
    FVector Location;
    FRotator Rotation;
    float FOV = 0.f;
    FViewLockRegistry& Registry = FViewLockRegistry::Get();

    // Six numbers lock there, with an FOV of 90, and put the view on the clipboard.
    Camera->LockFOV(75.f);
    ASSERT_TRUE(Player->Exec(World, TEXT("r.LockView 1 2 3 10 20 30"), Output));
    ASSERT_TRUE(Registry.GetLockedViewPoint(Player, Location, Rotation, FOV));
    EXPECT_EQ(Location, FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Rotation, FRotator(10.f, 20.f, 30.f));
    EXPECT_EQ(FOV, 90.f);
    // The clipboard gets the six values in the order typed, each with six decimals, separated by
    // spaces.
    EXPECT_EQ(Clipboard(), FString(TEXT("1.000000 2.000000 3.000000 10.000000 20.000000 30.000000")));
    FMinimalViewInfo ViewInfo;
    // ComputeViewPoint reports the locked point and FOV, not the camera's.
    Player->ComputeViewPoint(ViewInfo, eSSP_FULL);
    EXPECT_EQ(ViewInfo.Location, FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(ViewInfo.FOV, 90.f);

    // No arguments toggle: unlock, then lock at the camera's view (its FOV included).
    ASSERT_TRUE(Player->Exec(World, TEXT("r.LockView"), Output));
    EXPECT_FALSE(Registry.GetLockedViewPoint(Player, Location, Rotation, FOV));
    // Now unlocked, so this records the camera's own view to compare with the next lock.
    Player->ComputeViewPoint(ViewInfo, eSSP_FULL);
    ASSERT_TRUE(Player->Exec(World, TEXT("r.LockView"), Output));
    ASSERT_TRUE(Registry.GetLockedViewPoint(Player, Location, Rotation, FOV));
    EXPECT_EQ(Location, ViewInfo.Location);
    // The toggle lock takes the camera's FOV of 75, unlike the six-number form.
    EXPECT_EQ(FOV, 75.f);

    // Malformed argument lists change nothing.
    const TCHAR* const Ignored[] = {
        TEXT("r.LockView ?"),
        TEXT("r.LockView 1 2 3 4 5"),
        TEXT("r.LockView a b 1 2 3 4 5 6"),
    };
    for (const TCHAR* Command : Ignored)
    {
        // A marker value that reveals whether the command wrote to the clipboard.
        FPlatformMisc::CopyToClipboard(TEXT("untouched"));
        ASSERT_TRUE(Player->Exec(World, Command, Output));
        ASSERT_TRUE(Registry.GetLockedViewPoint(Player, Location, Rotation, FOV)) << Utf8(Command);
        // The lock stays where the toggle put it.
        EXPECT_EQ(Location, ViewInfo.Location) << Utf8(Command);
        EXPECT_EQ(Clipboard(), FString(TEXT("untouched"))) << Utf8(Command);
    }
}

TEST_F(LocalPlayerViewTest, SeveralLockCommandsDefineNamedViewsAndLeaveThePlayerUnlocked)
{
    FViewLockRegistry& Registry = FViewLockRegistry::Get();
    FVector Location;
    FRotator Rotation;
    float FOV = 0.f;
    // Entries separated by ";" each give a name and six numbers; they only define views.
    ASSERT_TRUE(Player->Exec(World, TEXT("r.LockView LPVTestNorth 10 20 30 0 90 0;LPVTestSouth -10 -20 -30 0 -90 0;"), Output));
    EXPECT_FALSE(Registry.GetLockedViewPoint(Player, Location, Rotation, FOV));

    // One word takes the named view.
    ASSERT_TRUE(Player->Exec(World, TEXT("r.LockView LPVTestSouth"), Output));
    // The named view's location and rotation are used as given.
    ASSERT_TRUE(Registry.GetLockedViewPoint(Player, Location, Rotation, FOV));
    EXPECT_EQ(Location, FVector(-10.f, -20.f, -30.f));
    EXPECT_EQ(Rotation, FRotator(0.f, -90.f, 0.f));
}

TEST_F(LocalPlayerViewTest, NamedViewsGoToTheClipboardInAFormLockViewReadsBack)
{
    // A locally constructed registry starts with no named views, so copying writes an empty
    // string.
    FViewLockRegistry Registry;
    Registry.CopyNamedViewsToClipboard();
    EXPECT_EQ(Clipboard(), FString());

    Registry.HandleLockViewCommand(Player, TEXT("A 1 2 3 4 5 6;B 7 8 9 10 11 12"));
    Registry.CopyNamedViewsToClipboard();
    const FString Copied = Clipboard();
    // Views are joined by ";" and a newline, each written as its name followed by six numbers with
    // six decimals.
    EXPECT_EQ(Copied, FString(TEXT("A 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000;\n"
                                   "B 7.000000 8.000000 9.000000 10.000000 11.000000 12.000000")));

    FViewLockRegistry Reloaded;
    // Feeding the copied text back defines the same views, shown by the identical second copy; the
    // newline after each ";" is accepted.
    Reloaded.HandleLockViewCommand(Player, *Copied);
    Reloaded.CopyNamedViewsToClipboard();
    EXPECT_EQ(Clipboard(), Copied);
    FVector Location;
    FRotator Rotation;
    float FOV = 0.f;
    // Defining views from text does not lock the player.
    EXPECT_FALSE(Reloaded.GetLockedViewPoint(Player, Location, Rotation, FOV));

    // The console command copies the process-wide registry's views.
    FViewLockRegistry::Get().HandleLockViewCommand(Player, TEXT("LPVTestCopy 1 1 1 0 0 0"));
    // Emptied so Contains can only match what r.CopyLockedViews writes.
    FPlatformMisc::CopyToClipboard(TEXT(""));
    ASSERT_TRUE(FConsoleManager::Get().ProcessConsoleInput(TEXT("r.CopyLockedViews"), Output, World));
    EXPECT_TRUE(Clipboard().Contains(TEXT("LPVTestCopy 1.000000 1.000000 1.000000 0.000000 0.000000 0.000000")));
}

TEST_F(LocalPlayerViewTest, SceneViewsNeedAControllerAnAreaAndAViewport)
{
    FVector Location;
    FRotator Rotation;
    FSceneViewGroup Family;
    // No viewport, a zero-width area and a missing controller each return null, and none of these
    // calls adds a view to the family.
    EXPECT_EQ(Player->BuildSceneView(&Family, Location, Rotation, nullptr), nullptr);
    Player->ScreenSize = FVector2D(0.f, 1.f);
    EXPECT_EQ(Player->BuildSceneView(&Family, Location, Rotation, &Viewport), nullptr);
    Player->ScreenSize = FVector2D(1.f, 1.f);
    Player->SwitchController(nullptr);
    EXPECT_EQ(Player->BuildSceneView(&Family, Location, Rotation, &Viewport), nullptr);
    EXPECT_EQ(Family.Views.Num(), 0);
}

TEST_F(LocalPlayerViewTest, TheSceneViewCarriesTheCamerasFadeColourScaleAndPostProcessing)
{
    Camera->bEnableFading = true;
    // The expected overlay is (1, 0.2, 0) from 255/255 and 51/255, with an alpha of 1 for a fade
    // amount of 1.5.
    Camera->FadeColor = FColor(255, 51, 0, 7);
    Camera->FadeAmount = 1.5f;
    Camera->bEnableColorScaling = true;
    Camera->ColorScale = FVector(0.5f, 0.25f, 2.f);
    Camera->bGameCameraCutThisFrame = true;
    // Two camera blends weighted 0.25 and 0.5, plus the view's own weight of 0.75, give the three
    // weights checked below.
    Camera->PostProcessBlendCache.Add(FPostProcessSettings());
    Camera->PostProcessBlendCache.Add(FPostProcessSettings());
    Camera->PostProcessBlendCacheWeights.Add(0.25f);
    Camera->PostProcessBlendCacheWeights.Add(0.5f);
    Camera->CameraCache.POV.PostProcessBlendWeight = 0.75f;
    // A filled camera cache is where the player looks from.
    Camera->CameraCache.TimeStamp = 1.f;
    Camera->CameraCache.POV.Location = FVector(5.f, 6.f, 7.f);
    Camera->CameraCache.POV.Rotation = FRotator(0.f, 45.f, 0.f);
    // The view's CursorPos is expected to match this position.
    Viewport.SetMousePos(FIntPoint(12, 34));

    FSceneViewGroup Family;
    FVector Location;
    FRotator Rotation;
    // Location and Rotation are filled with the camera cache's point of view.
    FSceneView* View = Player->BuildSceneView(&Family, Location, Rotation, &Viewport);
    ASSERT_NE(View, nullptr);
    ASSERT_EQ(Family.Views.Num(), 1);
    EXPECT_EQ(Family.Views[0], View);
    EXPECT_EQ(Location, FVector(5.f, 6.f, 7.f));
    EXPECT_EQ(Rotation, FRotator(0.f, 45.f, 0.f));
    EXPECT_EQ(View->ViewLocation, Location);
    EXPECT_EQ(View->ViewRect, FIntRect(0, 0, 1280, 720));
    EXPECT_FLOAT_EQ(View->OverlayColor.R, 1.f);
    EXPECT_FLOAT_EQ(View->OverlayColor.G, 0.2f);
    EXPECT_FLOAT_EQ(View->OverlayColor.B, 0.f);
    EXPECT_FLOAT_EQ(View->OverlayColor.A, 1.f);
    // R and B come from the camera's ColorScale, and alpha is 1.
    EXPECT_FLOAT_EQ(View->ColorScale.R, 0.5f);
    EXPECT_FLOAT_EQ(View->ColorScale.B, 2.f);
    EXPECT_FLOAT_EQ(View->ColorScale.A, 1.f);
    EXPECT_TRUE(View->bCameraCut);
    EXPECT_EQ(View->BackgroundColor.A, 1.f);
    // The view uses the player's main view state, which must exist.
    EXPECT_EQ(View->State, Player->MainViewState.GetReference());
    EXPECT_NE(View->State, nullptr);
    EXPECT_EQ(View->ViewActor, Controller->GetViewTarget());
    EXPECT_EQ(View->CursorPos, FIntPoint(12, 34));
    EXPECT_FLOAT_EQ(View->WorldToMetersScale, 100.f);
    // The camera's blends first, in order, then the view's own.
    ASSERT_EQ(View->PostProcessBlendWeights.Num(), 3);
    EXPECT_EQ(View->PostProcessBlendWeights[0], 0.25f);
    EXPECT_EQ(View->PostProcessBlendWeights[1], 0.5f);
    EXPECT_EQ(View->PostProcessBlendWeights[2], 0.75f);
    EXPECT_TRUE(View->bFinalPostProcessEnded);
    EXPECT_TRUE(Family.EngineShowFlags.TemporalAA);
    EXPECT_TRUE(Family.EngineShowFlags.MotionBlur);

    // A captured mouse has no cursor position; an orthographic view switches temporal
    // anti-aliasing and motion blur off.
    Viewport.SetMouseCapture(true);
    Camera->CameraCache.POV.ProjectionMode = ECameraProjectionMode::Orthographic;
    FSceneView* Ortho = Player->BuildSceneView(&Family, Location, Rotation, &Viewport);
    ASSERT_NE(Ortho, nullptr);
    // A second build adds to the same family, which now holds two views.
    EXPECT_EQ(Family.Views.Num(), 2);
    EXPECT_EQ(Ortho->CursorPos, FIntPoint(-1, -1));
    EXPECT_FALSE(Ortho->IsPerspectiveProjection());
    EXPECT_FALSE(Family.EngineShowFlags.TemporalAA);
    EXPECT_FALSE(Family.EngineShowFlags.MotionBlur);
}

// The HUD tools: the projection scale fix-up, the sight circle, target choice, the HUD's
// player records, laser aiming, shield impacts and the pawn lookup. A local player looks
// from the origin along +X through a 1000 x 500 viewport with a 90 degree field of view, so a
// point at distance D straight ahead lands on the centre (500, 250) and one unit across at
// D moves it 500 / D pixels. A scripted collision query stands in for the physics scene.
#include "GameWorldTestSupport.h"

#include "BaseProjectile.h"
#include "Hyperlink.h"
#include "DefaultPlayerState.h"
#include "PlayerModuleTools.h"
#include "SaveOptionsFile.h"

#include "Components/ScriptedCollisionQuery.h"
#include "Engine/EngineViewport.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/PlayerController.h"
#include "HAL/ConsoleManager.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records the object types of each query and hides the targets whose location is listed.
class FTargetingQuery : public FScriptedCollisionQuery
{
public:
    // Calls the base first so its bookkeeping (RaycastCalls, LastParams, LastStart, LastEnd, which
    // the tests read) still runs, then discards the base's answer. Only a ray whose end lies
    // within 0.01 units of a listed location reports a blocking hit, so a target is hidden exactly
    // when the tool aims its ray at that target's position.
    bool RaycastSingle(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                       ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                       const FCollisionResponseParams& ResponseParams,
                       const FCollisionObjectQueryParams& ObjectParams) override
    {
        FScriptedCollisionQuery::RaycastSingle(World, OutHit, Start, End, TraceChannel, Params, ResponseParams,
                                               ObjectParams);
        // Pushed on every single ray, so ObjectTypes.back() is always the mask of the latest query
        // of either kind.
        ObjectTypes.push_back(ObjectParams.ObjectTypesToQuery);
        for (const FVector& Hidden : HiddenTargets)
        {
            // 1e-4 compares squared lengths, so the tolerance is 0.01 units, which is enough for
            // float positions copied from the same FVector.
            if ((Hidden - End).SizeSquared() < 1e-4f)
            {
                OutHit.bBlockingHit = true;
                OutHit.Location = End;
                return true;
            }
        }
        // Returns false for any other end, even if the base filled OutHit, so an unlisted target
        // always counts as visible.
        return false;
    }

    bool RaycastMulti(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                      ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                      const FCollisionResponseParams& ResponseParams,
                      const FCollisionObjectQueryParams& ObjectParams) override
    {
        // Unlike RaycastSingle, the multi-hit result comes entirely from the base, which the laser
        // test feeds through RaycastHits.
        ObjectTypes.push_back(ObjectParams.ObjectTypesToQuery);
        return FScriptedCollisionQuery::RaycastMulti(World, OutHits, Start, End, TraceChannel, Params, ResponseParams,
                                                     ObjectParams);
    }

    // Exact world positions to block; cleared by tests that reuse the query for later cases.
    std::vector<FVector> HiddenTargets;
    // One entry per ray of either kind, in call order.
    std::vector<int32> ObjectTypes;
};

class PlayerModuleToolsTest : public GameTest::GameWorldTest
{
protected:
    // Each test runs in a fresh temporary directory because SetFullScreen writes the options file
    // into the current directory. Fullscreen off and quality 100 give a scale factor of 1, so
    // projections match the plain viewport numbers from the file comment.
    void SetUp() override
    {
        GameTest::GameWorldTest::SetUp();
        OldDirectory = std::filesystem::current_path();
        // mkdtemp replaces the XXXXXX in place, so the buffer must be writable and must outlive
        // the call that reads it back into Directory.
        char Template[] = "/tmp/qvx-hud-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Directory = Template;
        std::filesystem::current_path(Directory);
        SetFullScreen(false);
        SetQuality(TEXT("100"));

        Query = std::make_unique<FTargetingQuery>();
        // The scope routes the world's ray queries to Query for its lifetime, so it must be reset
        // before Query in TearDown.
        QueryScope = std::make_unique<FScopedCollisionQuery>(World, Query.get());

        Controller = Spawn<APlayerController>();
        ASSERT_NE(Controller, nullptr);
        ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject());
        ViewportClient = NewObject<UGameViewportClient>(GetTransientPackageObject());
        // The 1000 x 500 size is what produces the centre (500, 250) used throughout.
        Viewport = std::make_unique<FEngineViewport>(ViewportClient, 1000, 500, 2);
        ViewportClient->Viewport = Viewport.get();
        ViewportClient->World = World;
        Local->ViewportClient = ViewportClient;
        Local->ScreenOrigin = FVector2D(0.f, 0.f);
        // Screen size (1, 1) with origin (0, 0) gives the player the whole viewport, so
        // projections span the full 1000 x 500.
        Local->ScreenSize = FVector2D(1.f, 1.f);
        Local->PlayerController = Controller;
        // Linking controller and local player both ways lets ProjectWorldLocationToScreen find the
        // viewport through the controller.
        Controller->Player = Local;
    }

    void TearDown() override
    {
        // The client is detached from the viewport before the viewport is destroyed, so it never
        // holds a pointer to freed memory.
        if (ViewportClient != nullptr)
        {
            ViewportClient->Viewport = nullptr;
        }
        Viewport.reset();
        QueryScope.reset();
        Query.reset();
        // The console variable and the cached options outlive the test, so they are put back to
        // the baseline before other tests run.
        SetQuality(TEXT("100"));
        SetFullScreen(false);
        // The working directory is left before the temporary directory is removed beneath it.
        std::filesystem::current_path(OldDirectory);
        std::filesystem::remove_all(Directory);
    }

    // Puts the full-screen choice into the cached options, as the menus do by saving and
    // reading the options file.
    static void SetFullScreen(bool bFullScreen)
    {
        // Only the fourth argument varies; the rest are fixed placeholders, so every other option
        // reads back the same in each test.
        USaveOptionsFile::WriteOptionInFile(0, 0, 0, bFullScreen, 0, 0, 0, 0, 0, false, false, 0, 0, TEXT("P"), 0,
                                            TEXT("G"), true, 0);
        // Reading the file back also refreshes the cached options that the projection fix-up
        // consults, and fails the test at once if the write did not land.
        ASSERT_EQ(USaveOptionsFile::ReadOptionFile(true).m_fullscreen, bFullScreen);
    }

    static void SetQuality(const TCHAR* Value)
    {
        // sg.ResolutionQuality is process-wide, so every change here must be undone in TearDown.
        IConsoleVariable* Quality = FConsoleManager::Get().FindVariable(TEXT("sg.ResolutionQuality"));
        ASSERT_NE(Quality, nullptr);
        Quality->SetValue(Value, EConsoleSetBy::Code);
    }

    FVector2D Project(const FVector& Point) const
    {
        FVector2D Screen;
        // A point behind the viewer fails to project; EXPECT_TRUE reports that instead of silently
        // returning an unusable point.
        EXPECT_TRUE(Controller->ProjectWorldLocationToScreen(Point, Screen));
        return Screen;
    }

    AGameTestPawn* SpawnPawn(const FVector& Location)
    {
        AGameTestPawn* Pawn = Spawn<AGameTestPawn>();
        Pawn->SetActorLocation(Location);
        return Pawn;
    }

    // A playing ship's record at Position, with a box of half size 10 around it.
    ADefaultPlayerState* MakeState(int32 Id, const FVector& Position)
    {
        // m_Position is what the plasma search measures distance to and aims its ray at, while
        // m_MeshBounds feeds the screen-circle corners, so both are set to the same point.
        ADefaultPlayerState* State = Spawn<ADefaultPlayerState>();
        State->PlayerId = Id;
        State->m_Position = Position;
        State->m_MeshBounds.m_Origin = Position;
        State->m_MeshBounds.m_BoxExtent = FVector(10.f, 10.f, 10.f);
        return State;
    }

    std::filesystem::path OldDirectory;
    std::filesystem::path Directory;
    std::unique_ptr<FTargetingQuery> Query;
    std::unique_ptr<FScopedCollisionQuery> QueryScope;
    APlayerController* Controller = nullptr;
    UGameViewportClient* ViewportClient = nullptr;
    std::unique_ptr<FEngineViewport> Viewport;
    const FProjectionData NoProjection{};
    const FVector2D Centre{500.f, 250.f};
};
} // namespace

TEST_F(PlayerModuleToolsTest, ProjectedPointScalesWithQualityAndFullScreen)
{
    struct FCase
    {
        const TCHAR* Quality;
        bool bFullScreen;
        FVector2D ViewportSize;
        FVector2D Resolution;
        float Factor;
    };
    // At 1280 x 720, squared diagonals are 4852800 and 2156800, ratio 2.25. Quality 51 leaves the
    // factor at 1 and quality 50 makes it 2. Fullscreen adds ratio minus 1, giving 1 + 1.25 = 2.25
    // and 2 + 1.25 = 3.25.
    const FCase Cases[] = {
        {TEXT("100"), false, {1920.f, 1080.f}, {1280.f, 720.f}, 1.f},
        {TEXT("51"), false, {1920.f, 1080.f}, {1280.f, 720.f}, 1.f},
        {TEXT("50"), false, {1920.f, 1080.f}, {1280.f, 720.f}, 2.f},
        // Squared diagonals in the ratio 2.25.
        {TEXT("100"), true, {1920.f, 1080.f}, {1280.f, 720.f}, 2.25f},
        {TEXT("50"), true, {1920.f, 1080.f}, {1280.f, 720.f}, 3.25f},
        // A viewport smaller than the resolution, or an unknown size, adds nothing.
        {TEXT("100"), true, {1280.f, 720.f}, {1920.f, 1080.f}, 1.f},
        {TEXT("100"), true, {1920.f, 1080.f}, {0.f, 0.f}, 1.f},
        {TEXT("50"), true, {0.f, 0.f}, {1280.f, 720.f}, 2.f},
    };
    for (const FCase& C : Cases)
    {
        // Both global settings are set per case, so the order of the cases doesn't matter.
        SetQuality(C.Quality);
        SetFullScreen(C.bFullScreen);
        FProjectionData Data;
        Data.m_ViewportSize = C.ViewportSize;
        Data.m_Resolution = C.Resolution;
        // Opposite signs on X and Y show that both axes are scaled by the same factor with their
        // sign kept.
        const FVector2D Fixed = UPlayerModuleTools::FixProjectedPointWithScale(FVector2D(10.f, -20.f), Data);
        EXPECT_FLOAT_EQ(Fixed.X, 10.f * C.Factor) << Utf8(C.Quality) << " " << C.bFullScreen << " " << C.ViewportSize.X;
        EXPECT_FLOAT_EQ(Fixed.Y, -20.f * C.Factor) << Utf8(C.Quality) << " " << C.bFullScreen << " " << C.ViewportSize.X;
    }
}

TEST_F(PlayerModuleToolsTest, WidgetPositionMapsToTheCanvasAndSurvivesAnEmptyViewport)
{
    struct FCase
    {
        FVector2D Viewport;
        FVector2D Expected;
    };
    // With a 1000 x 500 viewport and a 500 x 750 canvas, (100, 50) maps to 100 * 500 / 1000 = 50
    // and 50 * 750 / 500 = 75. A zero in either viewport dimension returns the point unchanged
    // rather than dividing by zero.
    const FCase Cases[] = {
        {{1000.f, 500.f}, {50.f, 75.f}},
        {{0.f, 0.f}, {100.f, 50.f}},
        {{1000.f, 0.f}, {100.f, 50.f}},
        {{0.f, 500.f}, {100.f, 50.f}},
    };
    for (const FCase& C : Cases)
    {
        const FVector2D Position =
            UPlayerModuleTools::FixeWidgetPosition(FVector2D(100.f, 50.f), C.Viewport, FVector2D(500.f, 750.f));
        EXPECT_EQ(Position, C.Expected) << C.Viewport.X << " x " << C.Viewport.Y;
    }
}

TEST_F(PlayerModuleToolsTest, BoundingBoxCornersComeInTheirFixedOrder)
{
    FAABBData Box;
    Box.m_Origin = FVector(1.f, 2.f, 3.f);
    Box.m_BoxExtent = FVector(10.f, 20.f, 30.f);
    const TArray<FVector> Corners = UPlayerModuleTools::GetMeshBoundingBox(Box);
    // Corner i keeps this exact order; callers that pair corners by index rely on it. With origin
    // (1, 2, 3) and extent (10, 20, 30), each axis takes 1 ± 10, 2 ± 20, 3 ± 30.
    const FVector Expected[] = {
        {11.f, 22.f, 33.f}, {11.f, -18.f, -27.f}, {11.f, -18.f, 33.f}, {11.f, 22.f, -27.f},
        {-9.f, 22.f, 33.f}, {-9.f, -18.f, 33.f},  {-9.f, 22.f, -27.f}, {-9.f, -18.f, -27.f},
    };
    ASSERT_EQ(Corners.Num(), 8);
    for (int32 Index = 0; Index < 8; ++Index)
    {
        EXPECT_EQ(Corners[Index], Expected[Index]) << Index;
    }
}

TEST_F(PlayerModuleToolsTest, PointsOnTheCircleNeedAPointStrictlyInsideOrTheCentreInTheirRectangle)
{
    // Projects to (500 + 100 * 500 / 1000, 250) = (550, 250), so a centre 100 pixels to the right
    // sits exactly on the circle's radius.
    const FVector Ahead(1000.f, 100.f, 0.f);
    const FVector2D OnScreen = Project(Ahead);
    // Both in [512, 1024), so the offset below is exact.
    ASSERT_GE(OnScreen.X, 512.f);

    // A corner exactly on the radius does not count; one a little nearer does.
    EXPECT_FALSE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Ahead}, OnScreen + FVector2D(100.f, 0.f),
                                                                100.f, NoProjection));
    // Passing at 99.5 but not at 100 shows the distance test is strict.
    EXPECT_TRUE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Ahead}, OnScreen + FVector2D(99.5f, 0.f),
                                                               100.f, NoProjection));

    // Corners all 300 pixels or more from the centre, but around it.
    FAABBData Around;
    // The corners are about 600 * 500 / 1000 = 300 pixels out on each axis, far beyond the radius.
    // The call succeeds only because their screen rectangle encloses the centre.
    Around.m_Origin = FVector(1000.f, 0.f, 0.f);
    Around.m_BoxExtent = FVector(10.f, 600.f, 600.f);
    EXPECT_TRUE(UPlayerModuleTools::PointsAreOnTheScreenCircle(
        Controller, UPlayerModuleTools::GetMeshBoundingBox(Around), Centre, 100.f, NoProjection));
    FAABBData Aside = Around;
    // Shifted to Y from 400 to 1600, every corner lands to the right of the centre, so the
    // rectangle misses it and no corner is within 100 pixels.
    Aside.m_Origin.Y = 1000.f;
    EXPECT_FALSE(UPlayerModuleTools::PointsAreOnTheScreenCircle(
        Controller, UPlayerModuleTools::GetMeshBoundingBox(Aside), Centre, 100.f, NoProjection));

    // The rectangle holds its low edges, not its high ones.
    const FVector Low(1000.f, -400.f, 200.f);
    // Low projects to (300, 150) and High to (700, 350), so MidY is 250. With radius 1 neither
    // corner is near enough, so only the rectangle test decides the result.
    const FVector High(1000.f, 400.f, -200.f);
    const FVector2D LowOnScreen = Project(Low);
    const FVector2D HighOnScreen = Project(High);
    const float MidY = (LowOnScreen.Y + HighOnScreen.Y) * 0.5f;
    // A centre on the low X edge (300) counts as inside.
    EXPECT_TRUE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Low, High}, FVector2D(LowOnScreen.X, MidY),
                                                               1.f, NoProjection));
    // The same test on the high X edge (700) fails, so that edge is excluded.
    EXPECT_FALSE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Low, High},
                                                                FVector2D(HighOnScreen.X, MidY), 1.f, NoProjection));

    // A point behind the view ends the list; nothing after it is looked at.
    const FVector Behind(-100.f, 0.f, 0.f);
    const FVector Centred(1000.f, 0.f, 0.f);
    // Behind first stops the scan before Centred is projected; in the reverse order Centred is
    // already inside, so the result comes back before Behind is reached.
    EXPECT_FALSE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Behind, Centred}, Centre, 100.f,
                                                                NoProjection));
    EXPECT_TRUE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Centred, Behind}, Centre, 100.f,
                                                               NoProjection));

    // The scale fix-up applies before the test: doubled, the point leaves the circle.
    SetQuality(TEXT("50"));
    // At quality 50 Centred's projection becomes (1000, 500), 500 pixels from the given centre.
    // The circle's centre is not rescaled, so the caller must pass it in the doubled space.
    EXPECT_FALSE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Centred}, Centre, 100.f, NoProjection));
    EXPECT_TRUE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {Centred}, Centre * 2.f, 100.f,
                                                               NoProjection));

    // A null controller or an empty point list yields false rather than a failure.
    EXPECT_FALSE(UPlayerModuleTools::PointsAreOnTheScreenCircle(nullptr, {Centred}, Centre, 100.f, NoProjection));
    EXPECT_FALSE(UPlayerModuleTools::PointsAreOnTheScreenCircle(Controller, {}, Centre, 100.f, NoProjection));
}

TEST_F(PlayerModuleToolsTest, PlasmaTargetIsTheNearestVisibleCandidate)
{
    AGameTestPawn* Owner = SpawnPawn(FVector(2000.f, 0.f, 0.f));
    // Squared distances 100 and 50 from the owner.
    ADefaultPlayerState* Far = MakeState(2, FVector(2010.f, 0.f, 0.f));
    ADefaultPlayerState* Near = MakeState(3, FVector(2005.f, 5.f, 0.f));

    // Far comes first and costs a ray. Near, at squared distance 50 < 100, beats it and costs a
    // second. Near wins because its distance is smaller, not because it comes later.
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {Far, Near}, Owner, Controller, NoProjection), 3);
    // Only a candidate that would beat the best so far costs a ray.
    EXPECT_EQ(Query->RaycastCalls, 2);
    // In this order Far (100) can't beat Near (50), so only one more ray is cast, giving a running
    // total of 3. The counter accumulates over the whole test.
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {Near, Far}, Owner, Controller, NoProjection), 3);
    EXPECT_EQ(Query->RaycastCalls, 3);
    // The ray ignores the owner and stops only at non-pawn objects.
    EXPECT_EQ(Query->ObjectTypes.back(), 0xE3);
    // Only the owner is ignored; candidates aren't added, so the ray's result depends on what lies
    // at the target's position.
    ASSERT_EQ(Query->LastParams.IgnoredActors.Num(), 1);
    EXPECT_EQ(Query->LastParams.IgnoredActors[0], Owner);
    EXPECT_FALSE(Query->LastParams.bTraceComplex);

    // A hidden candidate gives way to the next; with both hidden there is none.
    Query->HiddenTargets = {Near->m_Position};
    // With Near hidden the search falls through to Far (id 2); a hidden best does not end the
    // search.
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {Near, Far}, Owner, Controller, NoProjection), 2);
    Query->HiddenTargets = {Near->m_Position, Far->m_Position};
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {Near, Far}, Owner, Controller, NoProjection), -1);
    Query->HiddenTargets.clear();

    // Equally near: the first in the array.
    ADefaultPlayerState* Twin = MakeState(4, FVector(2005.f, -5.f, 0.f));
    // Twin and Near are both at squared distance 50, so the comparison is strict and the earlier
    // one keeps the place.
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {Twin, Near}, Owner, Controller, NoProjection), 4);
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {Near, Twin}, Owner, Controller, NoProjection), 3);
}

TEST_F(PlayerModuleToolsTest, PlasmaTargetSkipsWhatCannotBeTargeted)
{
    AGameTestPawn* Owner = SpawnPawn(FVector(2000.f, 0.f, 0.f));
    // Valid is 100 units ahead of the owner and projects near the screen's centre, so it passes
    // every filter.
    ADefaultPlayerState* Valid = MakeState(9, FVector(2100.f, 0.f, 0.f));
    // Self shares the asking id 1 and is skipped even though it is the nearest.
    ADefaultPlayerState* Self = MakeState(1, FVector(2001.f, 0.f, 0.f));
    ADefaultPlayerState* Dead = MakeState(5, FVector(2002.f, 0.f, 0.f));
    Dead->m_IsDead = true;
    ADefaultPlayerState* Spectator = MakeState(6, FVector(2003.f, 0.f, 0.f));
    Spectator->m_IsSpectate = true;
    // Near the owner but far off the screen's centre.
    ADefaultPlayerState* OffCircle = MakeState(7, FVector(2004.f, 1500.f, 0.f));
    // On the centre, 40001 units away.
    ADefaultPlayerState* OutOfRange = MakeState(8, FVector(42001.f, 0.f, 0.f));
    // The null entry comes first and is skipped without a crash.
    const TArray<ADefaultPlayerState*> States = {nullptr, Self, Dead, Spectator, OffCircle, OutOfRange, Valid};
    // Each rejected candidate is filtered before any ray, so this call and the next together cast
    // just the one ray for Valid.
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, States, Owner, Controller, NoProjection), 9);
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {Self, Dead, Spectator, OffCircle, OutOfRange}, Owner,
                                                    Controller, NoProjection),
              -1);
    EXPECT_EQ(Query->RaycastCalls, 1);

    // At 39999 units the ship is accepted, so the range limit lies between 39999 and 40001. Both
    // the position and the bounds origin move, because range uses m_Position while the circle test
    // uses the bounds.
    OutOfRange->m_Position.X = 41999.f;
    OutOfRange->m_MeshBounds.m_Origin.X = 41999.f;
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, {OutOfRange}, Owner, Controller, NoProjection), 8);

    // A missing owner or controller returns -1 without touching the list.
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, States, nullptr, Controller, NoProjection), -1);
    EXPECT_EQ(UPlayerModuleTools::GetPlasmaTargetId(1, States, Owner, nullptr, NoProjection), -1);
}

TEST_F(PlayerModuleToolsTest, HudRecordsListVisibleShipsInPawnOrder)
{
    // At quality 50 the points are doubled, so the ships sit where they land near (250, 125).
    SetQuality(TEXT("50"));
    AGameTestPawn* Owner = SpawnPawn(FVector(2000.f, 0.f, 0.f));
    // The owner carries a player state with id 1, which is the id the HUD list excludes and also
    // what qualifies it to ask.
    Owner->PlayerState = MakeState(1, Owner->K2_GetActorLocation());

    struct FShip
    {
        int32 Id;
        FVector Location;
        bool bDead;
        bool bHidden;
    };
    // Ship 2 projects to (500 - 1500 * 500 / 3000, 250 - 750 * 500 / 3000) = (250, 125), which
    // doubles to the screen centre. Ship 5 lands near (252, 125). Ship 3 is dead and ship 4 is
    // hidden, although ship 4 also projects to (250, 125).
    const FShip Ships[] = {
        {2, FVector(3000.f, -1500.f, 750.f), false, false},
        {3, FVector(3000.f, -1480.f, 740.f), true, false},
        {4, FVector(2500.f, -1250.f, 625.f), false, true},
        {5, FVector(2600.f, -1290.f, 650.f), false, false},
    };
    for (const FShip& Ship : Ships)
    {
        AGameTestPawn* Pawn = SpawnPawn(Ship.Location);
        ADefaultPlayerState* State = MakeState(Ship.Id, Ship.Location);
        State->PlayerName = FString::Printf(TEXT("Pilot%d"), Ship.Id);
        State->m_IsDead = Ship.bDead;
        // Player states are linked through pawns, so the HUD walks pawns in spawn order rather
        // than a list of states.
        Pawn->PlayerState = State;
        if (Ship.bHidden)
        {
            // The hidden location equals the ray's end only if the HUD aims its visibility ray at
            // the ship's position.
            Query->HiddenTargets.push_back(Ship.Location);
        }
    }
    // A pawn without a player is no ship.
    SpawnPawn(FVector(2500.f, 0.f, 0.f));

    const TArray<FPlayerInfoForHUD> Infos = UPlayerModuleTools::GetPlayerInfosForHUD(Owner, Controller, NoProjection);
    // Only ships 2 and 5 survive: the dead, the hidden, the playerless pawn and the owner itself
    // are left out.
    ASSERT_EQ(Infos.Num(), 2);
    const int32 ExpectedIds[] = {2, 5};
    const FVector ExpectedLocations[] = {Ships[0].Location, Ships[3].Location};
    for (int32 Index = 0; Index < 2; ++Index)
    {
        const FPlayerInfoForHUD& Info = Infos[Index];
        EXPECT_EQ(Info.PlayerId, ExpectedIds[Index]);
        EXPECT_EQ(Utf8(Info.PlayerName), "Pilot" + std::to_string(ExpectedIds[Index]));
        EXPECT_EQ(Info.Location, ExpectedLocations[Index]);
        // DistanceSquared is measured from the owner pawn, not from the camera at the origin.
        EXPECT_FLOAT_EQ(Info.DistanceSquared, (ExpectedLocations[Index] - Owner->K2_GetActorLocation()).SizeSquared());
        // Projected, then doubled at quality 50.
        const FVector2D Expected = Project(ExpectedLocations[Index]) * 2.f;
        EXPECT_FLOAT_EQ(Info.LocationProjected.X, Expected.X);
        EXPECT_FLOAT_EQ(Info.LocationProjected.Y, Expected.Y);
    }

    // The asker must be a pawn with a player.
    Owner->PlayerState = nullptr;
    // Without a player state the owner can't be recognised, so the list is empty rather than
    // including every ship.
    EXPECT_EQ(UPlayerModuleTools::GetPlayerInfosForHUD(Owner, Controller, NoProjection).Num(), 0);
    // A plain actor is not a pawn and also gives an empty list.
    AActor* NotAPawn = Spawn<AActor>();
    EXPECT_EQ(UPlayerModuleTools::GetPlayerInfosForHUD(NotAPawn, Controller, NoProjection).Num(), 0);
}

TEST_F(PlayerModuleToolsTest, LaserAimsPastTheShootersOwnShip)
{
    // OwnShip's id 7 matches the id passed to GetLaserTransform, so its hits are skipped.
    AGameTestPawn* OwnShip = SpawnPawn(FVector(100.f, 0.f, 200.f));
    OwnShip->PlayerState = MakeState(7, OwnShip->K2_GetActorLocation());
    // NoPlayer has no player state; its hit is skipped too, as the third case shows.
    AGameTestPawn* NoPlayer = SpawnPawn(FVector(200.f, 0.f, 200.f));
    AGameTestPawn* Enemy = SpawnPawn(FVector(3000.f, 0.f, 200.f));
    Enemy->PlayerState = MakeState(8, Enemy->K2_GetActorLocation());

    // Builds a blocking hit at a given place; a null actor stands for scenery such as the wall.
    auto HitOn = [](AActor* Actor, const FVector& Location) {
        FHitResult Hit;
        Hit.bBlockingHit = true;
        Hit.Actor = Actor;
        Hit.Location = Location;
        return Hit;
    };
    // The ship looks along +Y (yaw 90): forward (0, 1, 0), right (-1, 0, 0), up (0, 0, 1).
    const FTransform SpawnTransform(FRotator(0.f, 90.f, 0.f).Quaternion(), FVector(10.f, 20.f, 30.f),
                           FVector(3.f, 3.f, 3.f));
    // Muzzle is the spawn location moved -300 along the right axis (-1, 0, 0), giving (10 + 300,
    // 20, 30).
    const FVector Muzzle(10.f + 300.f, 20.f, 30.f);
    // The sight starts 200 up at (10, 20, 230) and runs 50000 along forward (0, 1, 0), giving (10,
    // 50020, 230).
    const FVector SightEnd(10.f, 20.f + 50000.f, 230.f);
    const FVector Wall(10.f, 4000.f, 230.f);
    const FVector EnemyAt(10.f, 3000.f, 230.f);

    struct FCase
    {
        const char* Label;
        TArray<FHitResult> Hits;
        FVector Aim;
    };
    // Hits are ordered as the sweep returns them, and the first acceptable one decides the aim.
    // With no acceptable hit the laser aims at the sight's end.
    const FCase Cases[] = {
        {"nothing", {}, SightEnd},
        {"own ship only", {HitOn(OwnShip, FVector(10.f, 100.f, 230.f))}, SightEnd},
        {"enemy behind own ship and a ship without player",
         {HitOn(OwnShip, FVector(10.f, 100.f, 230.f)), HitOn(NoPlayer, FVector(10.f, 200.f, 230.f)),
          HitOn(Enemy, EnemyAt), HitOn(nullptr, Wall)},
         EnemyAt},
        {"hit without an actor", {HitOn(OwnShip, FVector(10.f, 100.f, 230.f)), HitOn(nullptr, Wall)}, Wall},
    };
    for (const FCase& C : Cases)
    {
        Query->RaycastHits = C.Hits;
        // The same spawn transform and owner id are used in every case, so only the scripted hits
        // differ.
        const FTransform Result = UPlayerModuleTools::GetLaserTransform(-300.f, SpawnTransform, World, 7);
        EXPECT_LT((Result.GetTranslation() - Muzzle).Size(), 1e-2f) << C.Label;
        // The spawn's scale of 3 is not carried over; the result always has unit scale.
        EXPECT_EQ(Result.GetScale3D(), FVector(1.f, 1.f, 1.f)) << C.Label;
        const FVector Forward = Result.GetRotation().RotateVector(FVector(1.f, 0.f, 0.f));
        // The shot points from the muzzle, not from the sight's start, to the chosen point, so it
        // converges on what the sight sees.
        const FVector Wanted = (C.Aim - Muzzle).GetSafeNormal();
        EXPECT_LT((Forward - Wanted).Size(), 1e-4f) << C.Label;
        // No roll: the right axis stays level.
        EXPECT_NEAR(Result.GetRotation().RotateVector(FVector(0.f, 1.f, 0.f)).Z, 0.f, 1e-5f) << C.Label;
        // These two checks show the sweep runs along the sight line, not the muzzle line.
        EXPECT_LT((Query->LastStart - FVector(10.f, 20.f, 230.f)).Size(), 1e-2f) << C.Label;
        EXPECT_LT((Query->LastEnd - SightEnd).Size(), 1e-2f) << C.Label;
        // The laser sweep uses a different object mask from the plasma ray, read from the latest
        // query.
        EXPECT_EQ(Query->ObjectTypes.back(), 0xE7) << C.Label;
    }

    // Without a world no sweep is made and the shot aims at the sight's end.
    const int32 Calls = Query->RaycastCalls;
    Query->RaycastHits = {HitOn(Enemy, EnemyAt)};
    // A null world skips the sweep entirely, so the scripted enemy hit is ignored.
    const FTransform Alone = UPlayerModuleTools::GetLaserTransform(-300.f, SpawnTransform, nullptr, 7);
    // The unchanged call count shows no ray was cast at all.
    EXPECT_EQ(Query->RaycastCalls, Calls);
    const FVector Forward = Alone.GetRotation().RotateVector(FVector(1.f, 0.f, 0.f));
    EXPECT_LT((Forward - (SightEnd - Muzzle).GetSafeNormal()).Size(), 1e-4f);
}

TEST_F(PlayerModuleToolsTest, PawnLookupById)
{
    AGameTestPawn* First = SpawnPawn(FVector(0.f, 0.f, 0.f));
    AGameTestPawn* Second = SpawnPawn(FVector(0.f, 0.f, 0.f));
    ADefaultPlayerState* State = MakeState(4, FVector(0.f, 0.f, 0.f));
    First->PlayerState = State;
    // Both pawns share id 4; the lookup returns the first spawned, First, even when asked through
    // Second.
    Second->PlayerState = State;
    // A pawn with no player state must be stepped over without a crash.
    SpawnPawn(FVector(0.f, 0.f, 0.f));

    EXPECT_EQ(UPlayerModuleTools::ToolsGetPawnById(Second, 4), First);
    EXPECT_EQ(UPlayerModuleTools::ToolsGetPawnById(Second, 5), nullptr);
    // A null context pawn gives null rather than a failure.
    EXPECT_EQ(UPlayerModuleTools::ToolsGetPawnById(nullptr, 4), nullptr);
}

TEST_F(PlayerModuleToolsTest, ProjectileBeyondTheArenaHitsTheShieldOnce)
{
    // A null projectile still reports success; the return value does not signal whether an impact
    // was spawned.
    EXPECT_TRUE(UPlayerModuleTools::Generate_Impact_Projectile(nullptr));

    struct FCase
    {
        FVector Location;
        bool bImpact;
    };
    // (40000, 30000, 0) lies exactly 50000 from the origin and produces no impact. Raising Z to
    // 1000 pushes it just past that and does, so the boundary itself counts as inside. (0, 0,
    // -60000) shows depth counts as well as horizontal distance.
    const FCase Cases[] = {
        {FVector(40000.f, 30000.f, 0.f), false},
        {FVector(40000.f, 30000.f, 1000.f), true},
        {FVector(0.f, 0.f, -60000.f), true},
    };
    for (const FCase& C : Cases)
    {
        // A fresh projectile per case keeps m_ShieldImpactSpawned from one case from leaking into
        // the next.
        ABaseProjectile* Projectile = Spawn<ABaseProjectile>();
        ASSERT_NE(Projectile, nullptr);
        // SetActorLocation needs a root component to move the actor, so one is supplied if the
        // spawned projectile lacks it.
        if (Projectile->GetRootComponent() == nullptr)
        {
            Projectile->RootComponent = NewObject<USceneComponent>(Projectile);
        }
        Projectile->SetActorLocation(C.Location);
        EXPECT_TRUE(UPlayerModuleTools::Generate_Impact_Projectile(Projectile));
        EXPECT_EQ(Projectile->m_ShieldImpactSpawned, C.bImpact) << C.Location.Z;
    }
}

TEST(PlayerModuleToolsReflection, LibrariesAndStructsAreInTheGamePackage)
{
    // This test is not in the fixture, so it starts the object system itself before looking up
    // packages.
    StartObjectSystemForGameTests();
    UPackage* Package = FindPackageByName(nullptr, TEXT("/Script/QVX"));
    ASSERT_NE(Package, nullptr);
    struct FStructCase
    {
        const TCHAR* Name;
        const char* Fields;
    };
    // Fields are compared in declaration order as one space-separated string, so renaming,
    // reordering, adding or removing a field fails the test.
    const FStructCase Structs[] = {
        {TEXT("ProjectionData"), "m_ViewportSize m_Resolution"},
        {TEXT("PlayerInfoForHUD"), "PlayerName Location LocationProjected PlayerId DistanceSquared"},
        {TEXT("StrucOptionsData"),
         "m_musicvolume m_soundvolume m_Resolution m_fullscreen m_resolutionQuality m_antiAliasing m_ShadowQuality "
         "m_EffectsQuality m_PostProcessQuality m_Occulus m_axeInversion m_axeVertical m_axeHorizontal m_Pseudo "
         "m_TypeVaisseau m_NomPartie m_FichierInit m_TypeVue"},
    };
    for (const FStructCase& C : Structs)
    {
        UScriptStruct* Struct = FindObject<UScriptStruct>(Package, C.Name);
        ASSERT_NE(Struct, nullptr) << Utf8(C.Name);
        std::string Names;
        // Children walks this struct's own fields only, through Next, so inherited fields would
        // not appear.
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
        {
            Names += (Names.empty() ? "" : " ") + Utf8(Field->GetName());
        }
        EXPECT_EQ(Names, C.Fields);
    }

    struct FClassCase
    {
        UClass* Class;
        const TCHAR* Name;
        const TCHAR* Function;
    };
    const FClassCase Classes[] = {
        {UPlayerModuleTools::StaticClass(), TEXT("PlayerModuleTools"), TEXT("GetPlasmaTargetId")},
        {UHyperlink::StaticClass(), TEXT("Hyperlink"), TEXT("OpenLink")},
        {USaveOptionsFile::StaticClass(), TEXT("SaveOptionsFile"), TEXT("ReadOptionFile")},
    };
    for (const FClassCase& C : Classes)
    {
        EXPECT_EQ(FindObject<UClass>(Package, C.Name), C.Class) << Utf8(C.Name);
        // Each library must derive directly from UBlueprintFunctionLibrary.
        EXPECT_EQ(C.Class->GetSuperClass(), UBlueprintFunctionLibrary::StaticClass());
        UFunction* Function = C.Class->FindFunctionByName(FName(C.Function));
        ASSERT_NE(Function, nullptr) << Utf8(C.Function);
        // Both flags must be set; masking first ignores any other flags the function carries.
        EXPECT_EQ(Function->FunctionFlags & (FUNC_Static | FUNC_Native), uint32(FUNC_Static | FUNC_Native)) << Utf8(C.Function);
    }
}

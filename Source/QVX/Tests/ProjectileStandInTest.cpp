// The projectile stand-ins: their paths, their flight, and the host-side hit that damages a
// ship and has the game state destroy the projectile.
#include "GameWorldTestSupport.h"

#include "BaseProjectile.h"
#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"
#include "StandIns/BP_GatlingProj_C.h"
#include "StandIns/BP_Impact_Porjectile_On_Shield_C.h"
#include "StandIns/BP_LaserProj_C.h"
#include "StandIns/BP_PlasmaProj_C.h"
#include "StandIns/BP_TeslaProj_C.h"

using GameTest::FScopedLogLines;
using GameTest::GameWorldTest;

namespace
{
    // A host world with the death-match game state and three ships on the X axis: the
    // shooter's (player 1) at the origin, player 2's at (5000, 100, 0), just inside the hit
    // radius of a shot along X, and player 3's at (8000, 1000, 0), far outside it.
    class ProjectileStandInTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            // Lines still queued from earlier tests reach no collector of this one.
            GetGlobalLog()->FlushThreadedLines();
            GameWorldTest::SetUp();
            World->bPlayStarted = true;
            GameState = Spawn<ADeathMatch_GameState>();
            ASSERT_NE(GameState, nullptr);
            World->GameState = GameState;
            Shooter = SpawnShip(1, FVector(0.f, 0.f, 0.f));
            Victim = SpawnShip(2, FVector(5000.f, 100.f, 0.f));
            Bystander = SpawnShip(3, FVector(8000.f, 1000.f, 0.f));
        }

        // Nor do this test's lines reach a later one.
        void TearDown() override { GetGlobalLog()->FlushThreadedLines(); }

        ADefaultPlayerState* SpawnShip(int32 PlayerId, const FVector& Location)
        {
            AGameTestPawn* Pawn = Spawn<AGameTestPawn>();
            ADefaultPlayerState* State = Spawn<ADefaultPlayerState>();
            if (Pawn == nullptr || State == nullptr)
            {
                return nullptr;
            }
            State->PlayerId = PlayerId;
            State->m_LastShootingEnemyId = -1;
            State->m_LastShootingEnemyWeaponType = -1;
            Pawn->PlayerState = State;
            Pawn->SetActorLocation(Location);
            return State;
        }

        ABaseProjectile* Fire(UClass* Class, int32 ProjectileId, const FVector& Start, const FVector& End)
        {
            ABaseProjectile* Projectile = static_cast<ABaseProjectile*>(World->SpawnActor(Class, &Start, nullptr));
            if (Projectile != nullptr)
            {
                Projectile->InitializeProjectile(0, 1, -1, ProjectileId);
                // As the game state's spawn multicast registers the copies it spawns.
                GameState->LiveProjectiles.Add(Projectile);
                Projectile->LaunchLerpEvent(Start, End);
            }
            return Projectile;
        }

        // Ticks until the projectile is gone or Steps frames have passed.
        static void Fly(ABaseProjectile* Projectile, int32 Steps, float DeltaSeconds)
        {
            for (int32 Step = 0; Step < Steps && !Projectile->IsPendingKill(); ++Step)
            {
                Projectile->Tick(DeltaSeconds);
            }
        }

        static bool HasLine(const std::vector<FString>& Lines, const std::string& Text)
        {
            for (const FString& Line : Lines)
            {
                if (Utf8(Line) == Text)
                {
                    return true;
                }
            }
            return false;
        }

        ADeathMatch_GameState* GameState = nullptr;
        ADefaultPlayerState* Shooter = nullptr;
        ADefaultPlayerState* Victim = nullptr;
        ADefaultPlayerState* Bystander = nullptr;
    };

    struct FWeaponCase
    {
        const TCHAR* Path;
        UClass* Class;
        int32 WeaponType;
        float Damage;
    };

    std::vector<FWeaponCase> WeaponCases()
    {
        return {
            { TEXT("/Game/Props/Blueprints/Projectiles/Laser/BP_LaserProj.BP_LaserProj_C"),
              ABP_LaserProj_C::StaticClass(), 0, ABP_LaserProj_C::Weapon.Damage },
            { TEXT("/Game/Props/Blueprints/Projectiles/Plasma/BP_PlasmaProj.BP_PlasmaProj_C"),
              ABP_PlasmaProj_C::StaticClass(), 1, ABP_PlasmaProj_C::Weapon.Damage },
            { TEXT("/Game/Props/Blueprints/Projectiles/Gatling/BP_GatlingProj.BP_GatlingProj_C"),
              ABP_GatlingProj_C::StaticClass(), 2, ABP_GatlingProj_C::Weapon.Damage },
            { TEXT("/Game/Props/Blueprints/Projectiles/Tesla/BP_TeslaProj.BP_TeslaProj_C"),
              ABP_TeslaProj_C::StaticClass(), 3, ABP_TeslaProj_C::Weapon.Damage },
        };
    }
}

TEST_F(ProjectileStandInTest, PathsFindTheStandIns)
{
    for (const FWeaponCase& Case : WeaponCases())
    {
        EXPECT_EQ(LoadClassOfBase(ABaseProjectile::StaticClass(), nullptr, Case.Path, nullptr, LoadFlag_None, nullptr),
                  Case.Class)
            << Utf8(Case.Path);
        EXPECT_GT(Case.Damage, 0.f) << Utf8(Case.Path);
    }
    EXPECT_EQ(LoadClassOfBase(AActor::StaticClass(), nullptr,
                              TEXT("/Game/Materials/Shield/Decals/BP_Impact_Porjectile_On_Shield.BP_Impact_Porjectile_On_Shield_C"),
                              nullptr, LoadFlag_None, nullptr),
              ABP_Impact_Porjectile_On_Shield_C::StaticClass());
}

// Each weapon flies from the shooter past the victim: the victim loses the weapon's damage
// and records shooter and weapon; the shooter's own ship and the far ship are untouched; the
// game state destroys the projectile after its death callback.
TEST_F(ProjectileStandInTest, HostHitDamagesTheFirstShipAndDestroysTheProjectile)
{
    int32 ProjectileId = 10;
    for (const FWeaponCase& Case : WeaponCases())
    {
        Victim->m_Health = 100.f;
        Victim->m_LastShootingEnemyId = -1;
        Victim->m_LastShootingEnemyWeaponType = -1;
        FScopedLogLines Log;
        ABaseProjectile* Projectile = Fire(Case.Class, ProjectileId, FVector(0.f, 0.f, 0.f), FVector(20000.f, 0.f, 0.f));
        ASSERT_NE(Projectile, nullptr) << Utf8(Case.Path);
        const FString Name = Projectile->GetName();
        Fly(Projectile, 200, 0.05f);

        EXPECT_FLOAT_EQ(Victim->m_Health, 100.f - Case.Damage) << Utf8(Case.Path);
        EXPECT_EQ(Victim->m_LastShootingEnemyId, 1) << Utf8(Case.Path);
        EXPECT_EQ(Victim->m_LastShootingEnemyWeaponType, Case.WeaponType) << Utf8(Case.Path);
        for (const ADefaultPlayerState* Untouched : { Shooter, Bystander })
        {
            EXPECT_FLOAT_EQ(Untouched->m_Health, 100.f) << Utf8(Case.Path);
            EXPECT_EQ(Untouched->m_LastShootingEnemyId, -1) << Utf8(Case.Path);
            EXPECT_EQ(Untouched->m_LastShootingEnemyWeaponType, -1) << Utf8(Case.Path);
        }
        EXPECT_TRUE(Projectile->IsPendingKill()) << Utf8(Case.Path);
        // It stopped at the victim, not at the end of its flight.
        EXPECT_LT(Projectile->K2_GetActorLocation().X, 8000.f) << Utf8(Case.Path);
        const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
        EXPECT_TRUE(HasLine(Lines, Utf8(Name) + ": OnDeathCallback")) << Utf8(Case.Path);
        EXPECT_TRUE(HasLine(Lines, Utf8(Name) + ": LaunchLerpEvent from (0.0, 0.0, 0.0) to (20000.0, 0.0, 0.0)"))
            << Utf8(Case.Path);
        ++ProjectileId;
    }
}

TEST_F(ProjectileStandInTest, HitsTakeHealthNoLowerThanZero)
{
    Victim->m_Health = 3.f;
    ABaseProjectile* Projectile = Fire(ABP_PlasmaProj_C::StaticClass(), 4, FVector(0.f, 0.f, 0.f), FVector(9000.f, 0.f, 0.f));
    ASSERT_NE(Projectile, nullptr);
    Fly(Projectile, 200, 0.05f);
    EXPECT_EQ(Victim->m_Health, 0.f);
    EXPECT_EQ(Victim->m_LastShootingEnemyWeaponType, 1);
}

// One frame's step that passes two ships hits the one whose sphere it enters first: the
// victim's sphere starts at X 4771, that of a ship whose centre lies nearer the start but
// further off the line at X 4850.
TEST_F(ProjectileStandInTest, OneLongStepHitsTheShipItEntersFirst)
{
    ADefaultPlayerState* Grazed = SpawnShip(4, FVector(4900.f, 245.f, 0.f));
    ASSERT_NE(Grazed, nullptr);
    ABaseProjectile* Projectile = Fire(ABP_LaserProj_C::StaticClass(), 6, FVector(0.f, 0.f, 0.f), FVector(20000.f, 0.f, 0.f));
    ASSERT_NE(Projectile, nullptr);
    Projectile->Tick(1.0f);
    EXPECT_EQ(Victim->m_LastShootingEnemyId, 1);
    EXPECT_EQ(Grazed->m_LastShootingEnemyId, -1);
    EXPECT_FLOAT_EQ(Grazed->m_Health, 100.f);
    EXPECT_TRUE(Projectile->IsPendingKill());
}

// A shot that passes every ship outside its radius writes nothing and asks for its
// destruction at the end of its flight.
TEST_F(ProjectileStandInTest, MissWritesNothingAndEndsTheFlight)
{
    FScopedLogLines Log;
    const FVector End(10000.f, 600.f, 0.f);
    ABaseProjectile* Projectile = Fire(ABP_GatlingProj_C::StaticClass(), 8, FVector(0.f, 600.f, 0.f), End);
    ASSERT_NE(Projectile, nullptr);
    Projectile->Tick(0.1f);
    EXPECT_FALSE(Projectile->IsPendingKill());
    EXPECT_GT(Projectile->K2_GetActorLocation().X, 0.f);
    Fly(Projectile, 200, 0.1f);
    for (const ADefaultPlayerState* State : { Shooter, Victim, Bystander })
    {
        EXPECT_FLOAT_EQ(State->m_Health, 100.f);
        EXPECT_EQ(State->m_LastShootingEnemyId, -1);
        EXPECT_EQ(State->m_LastShootingEnemyWeaponType, -1);
    }
    EXPECT_TRUE(Projectile->IsPendingKill());
    EXPECT_LT((Projectile->K2_GetActorLocation() - End).Size(), 0.5f);
}

// Dead and spectating players' ships are not hit; the shot goes on to the next ship.
TEST_F(ProjectileStandInTest, DeadAndSpectatingShipsAreNotHit)
{
    struct FCase { bool bDead; bool bSpectate; };
    const FCase Cases[] = { { true, false }, { false, true } };
    int32 ProjectileId = 20;
    for (const FCase& Case : Cases)
    {
        Victim->m_IsDead = Case.bDead;
        Victim->m_IsSpectate = Case.bSpectate;
        Bystander->m_LastShootingEnemyId = -1;
        // Aimed through the victim at the bystander.
        ABaseProjectile* Projectile =
            Fire(ABP_TeslaProj_C::StaticClass(), ProjectileId++, FVector(0.f, -800.f, 0.f), FVector(16000.f, 2800.f, 0.f));
        ASSERT_NE(Projectile, nullptr);
        Fly(Projectile, 400, 0.05f);
        EXPECT_EQ(Victim->m_LastShootingEnemyId, -1) << Case.bDead;
        EXPECT_FLOAT_EQ(Victim->m_Health, 100.f) << Case.bDead;
        EXPECT_EQ(Bystander->m_LastShootingEnemyId, 1) << Case.bDead;
    }
}

// The game state destroys only the projectile with the requested id; an unknown id is
// ignored.
TEST_F(ProjectileStandInTest, GameStateDestroysByProjectileId)
{
    ABaseProjectile* First = Fire(ABP_LaserProj_C::StaticClass(), 0, FVector(0.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f));
    ABaseProjectile* Second = Fire(ABP_LaserProj_C::StaticClass(), 1, FVector(0.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f));
    ASSERT_TRUE(First && Second);
    GameState->DestroyProjectile(7);
    EXPECT_FALSE(First->IsPendingKill());
    EXPECT_FALSE(Second->IsPendingKill());
    GameState->DestroyProjectile(1);
    EXPECT_FALSE(First->IsPendingKill());
    EXPECT_TRUE(Second->IsPendingKill());
}

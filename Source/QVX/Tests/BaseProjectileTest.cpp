// The projectile base: its ids, the pawn lookup by player id, the beam trace and the
// once-only shield impact.
#include "GameWorldTestSupport.h"

#include "BaseProjectile.h"
#include "DefaultPlayerState.h"
#include "StandIns/BP_Impact_Porjectile_On_Shield_C.h"
#include "StandIns/BP_LaserProj_C.h"

#include "Components/ScriptedCollisionQuery.h"
#include "Particles/ParticleSystemComponent.h"
#include "UObject/Function.h"
#include "UObject/ObjectCommands.h"

#include <cmath>
#include <cstddef>

using GameTest::FScopedLogLines;
using GameTest::GameWorldTest;

namespace
{
    // Answers ray casts as a collision scene would: the nearest scripted object whose object
    // type the query asks for.
    class FObjectTypeQuery : public FScriptedCollisionQuery
    {
    public:
        // One scripted object: its object type decides whether a query can see it, and its
        // distance decides where the hit lands.
        struct FObject
        {
            ECollisionChannel ObjectType;
            // Distance along the ray's direction from its start.
            float Distance;
        };
        TArray<FObject> Objects;
        FCollisionObjectQueryParams LastObjectParams;

        // Records each call's arguments for the tests, then picks the nearest object whose type
        // bit is set in the query's mask and which lies no farther than the ray's length; an
        // object exactly at the length still hits, and on equal distances the earlier listed
        // object wins because the comparison is strict.
        bool RaycastSingle(const UWorld*, FHitResult& OutHit, const FVector& Start, const FVector& End,
                           ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                           const FCollisionResponseParams&, const FCollisionObjectQueryParams& ObjectParams) override
        {
            ++RaycastCalls;
            LastStart = Start;
            LastEnd = End;
            LastChannel = TraceChannel;
            LastParams = Params;
            LastObjectParams = ObjectParams;
            const float Length = (End - Start).Size();
            const FObject* Nearest = nullptr;
            for (const FObject& Object : Objects)
            {
                // Bit n of the mask stands for channel value n, so an object whose type is not
                // asked for is invisible to the ray.
                const bool bQueried = (ObjectParams.ObjectTypesToQuery >> int32(Object.ObjectType)) & 1;
                if (bQueried && Object.Distance <= Length && (Nearest == nullptr || Object.Distance < Nearest->Distance))
                {
                    Nearest = &Object;
                }
            }
            if (Nearest == nullptr)
            {
                return false;
            }
            OutHit.bBlockingHit = true;
            // Time is the fraction of the ray travelled: a wall at 5000 on a 20000-long ray gives
            // 0.25, and the location is interpolated from it.
            OutHit.Time = Nearest->Distance / Length;
            OutHit.Location = Start + (End - Start) * OutHit.Time;
            OutHit.ImpactPoint = OutHit.Location;
            return true;
        }
    };

    class BaseProjectileTest : public GameWorldTest
    {
    protected:
        // Play has started: spawned actors begin play.
        void SetUp() override
        {
            // Lines still queued from earlier tests reach no collector of this one.
            GetGlobalLog()->FlushThreadedLines();
            GameWorldTest::SetUp();
            World->bPlayStarted = true;
        }

        // Nor do this test's lines reach a later one.
        void TearDown() override { GetGlobalLog()->FlushThreadedLines(); }

        UParticleSystemComponent* NewEmitter(AActor* Owner)
        {
            // Each call makes a fresh component owned by the given actor, so its beam points are
            // unset and its scale is still 1.
            return NewObject<UParticleSystemComponent>(Owner, UParticleSystemComponent::StaticClass());
        }

        // A pawn of player PlayerId (no player state for INDEX_NONE).
        AGameTestPawn* SpawnShip(int32 PlayerId)
        {
            // The player state is a separate actor whose PlayerId is what GetPawnById matches on;
            // a pawn made for INDEX_NONE has none, so a lookup has nothing to match it by.
            AGameTestPawn* Pawn = Spawn<AGameTestPawn>();
            if (Pawn != nullptr && PlayerId != INDEX_NONE)
            {
                ADefaultPlayerState* State = Spawn<ADefaultPlayerState>();
                State->PlayerId = PlayerId;
                Pawn->PlayerState = State;
            }
            return Pawn;
        }

        int32 CountShieldImpacts() const
        {
            int32 Count = 0;
            // Destroyed actors can still be listed in the level, so null and pending-kill entries
            // are skipped and only live shield impacts are counted.
            for (AActor* Actor : World->PersistentLevel->Actors)
            {
                Count += Actor != nullptr && !Actor->IsPendingKill()
                                 && Actor->IsA(ABP_Impact_Porjectile_On_Shield_C::StaticClass())
                             ? 1
                             : 0;
            }
            return Count;
        }
    };

    // Compares the length of the difference rather than each component, within 0.05 units by
    // default.
    bool Near(const FVector& A, const FVector& B, float Tolerance = 0.05f)
    {
        return (A - B).Size() <= Tolerance;
    }
}

TEST_F(BaseProjectileTest, NewProjectileHasNoIdsAndFindsTheShieldImpact)
{
    ABaseProjectile* Projectile = Spawn<ABaseProjectile>();
    ASSERT_NE(Projectile, nullptr);
    // Owner and target default to -1, the projectile id to 0, and no shield impact has been
    // spawned yet.
    EXPECT_EQ(Projectile->GetTargetId(), -1);
    EXPECT_EQ(Projectile->GetOwnerId(), -1);
    EXPECT_EQ(Projectile->m_ProjectileId, 0);
    EXPECT_FALSE(Projectile->m_ShieldImpactSpawned);
    EXPECT_TRUE(Projectile->PrimaryActorTick.bCanEverTick);
    EXPECT_EQ(Projectile->m_ShieldImpactClass, ABP_Impact_Porjectile_On_Shield_C::StaticClass());

    // The ids are reflected, the owner and target as protected properties.
    struct FCase { const TCHAR* Name; bool bProtected; };
    const FCase Cases[] = {
        { TEXT("m_ProjectileId"), false },
        { TEXT("m_TargetId"), true },
        { TEXT("m_OwnerId"), true },
    };
    for (const FCase& Case : Cases)
    {
        // Each property is looked up by its declared name, and only owner and target carry the
        // protected flag.
        UProperty* Property = FindField(ABaseProjectile::StaticClass(), Case.Name);
        ASSERT_NE(Property, nullptr) << Utf8(Case.Name);
        EXPECT_EQ(Property->HasAnyPropertyFlags(CPF_Protected), Case.bProtected) << Utf8(Case.Name);
    }
}

TEST_F(BaseProjectileTest, InitializeStoresIdsAndRaisesTheEventWithTheType)
{
    ABP_LaserProj_C* Projectile = Spawn<ABP_LaserProj_C>();
    ASSERT_NE(Projectile, nullptr);
    FScopedLogLines Log;
    // Arguments go in as type, owner, target and projectile id; the log line below shows each one
    // landing in its field and the type reaching the event.
    Projectile->InitializeProjectile(3, 7, 9, 12);
    EXPECT_EQ(Projectile->GetOwnerId(), 7);
    EXPECT_EQ(Projectile->GetTargetId(), 9);
    EXPECT_EQ(Projectile->m_ProjectileId, 12);
    // Only lines in the LogStandIn category count, and exactly one means the event fired once.
    const std::vector<FString> Lines = Log.LinesOf(TEXT("LogStandIn"));
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Utf8(Lines[0]), Utf8(Projectile->GetName()) + ": OnInitializeProjectile type 3 projectile 12 owner 7 target 9");

    // Each setter overwrites its own id independently, and -1 is accepted.
    Projectile->SetTargetId(-1);
    Projectile->SetOwnerId(4);
    EXPECT_EQ(Projectile->GetTargetId(), -1);
    EXPECT_EQ(Projectile->GetOwnerId(), 4);
}

TEST_F(BaseProjectileTest, GetPawnByIdTakesTheFirstListedLivePawnOfThePlayer)
{
    ABaseProjectile* Projectile = Spawn<ABaseProjectile>();
    AGameTestPawn* WithoutState = SpawnShip(INDEX_NONE);
    AGameTestPawn* First = SpawnShip(5);
    AGameTestPawn* Second = SpawnShip(5);
    AGameTestPawn* Other = SpawnShip(6);
    ASSERT_TRUE(Projectile && WithoutState && First && Second && Other);
    // Both pawns now share one player state with id 5, so which of them is found depends on the
    // order of the actor list.
    Second->PlayerState = First->PlayerState;

    // An unknown id and -1 both find nothing, even though one pawn has no player state at all.
    EXPECT_EQ(Projectile->GetPawnById(42), nullptr);
    EXPECT_EQ(Projectile->GetPawnById(-1), nullptr);
    EXPECT_EQ(Projectile->GetPawnById(6), Other);
    EXPECT_EQ(Projectile->GetPawnById(5), First);

    // A pawn that no longer exists is skipped.
    ASSERT_TRUE(World->DestroyActor(First));
    // With the first pawn destroyed, the lookup falls through to the next pawn of the same player.
    EXPECT_EQ(Projectile->GetPawnById(5), Second);
}

TEST_F(BaseProjectileTest, BeamStopsAtTheFirstBlockingObjectTypeAndPassesPawns)
{
    ABP_LaserProj_C* Projectile = Spawn<ABP_LaserProj_C>();
    ASSERT_NE(Projectile, nullptr);
    // Facing +Y: the beam runs along the projectile's forward axis.
    Projectile->SetActorRotation(FRotator(0.f, 90.f, 0.f));
    // At yaw 90 the trace runs 20000 units along +Y, so each expected ratio is the hit distance
    // divided by 20000: 5000 gives 0.25 and 15000 gives 0.75.
    const FVector Start(100.f, 200.f, 300.f);
    const FVector FarEnd = Start + FVector(0.f, 20000.f, 0.f);

    struct FCase
    {
        const char* What;
        TArray<FObjectTypeQuery::FObject> Objects;
        float Ratio;
    };
    // Pawn, visibility and camera objects are never hit in these cases, so they leave the beam at
    // full length even when they stand in front of a wall; every other type listed stops it.
    const FCase Cases[] = {
        { "nothing ahead", {}, 1.0f },
        { "a wall at 5000", { { ECC_WorldStatic, 5000.f } }, 0.25f },
        { "a ship before the wall", { { ECC_Pawn, 2000.f }, { ECC_WorldStatic, 5000.f } }, 0.25f },
        { "only a ship", { { ECC_Pawn, 2000.f } }, 1.0f },
        { "a dynamic object", { { ECC_WorldDynamic, 4000.f } }, 0.2f },
        { "a physics body", { { ECC_PhysicsBody, 10000.f } }, 0.5f },
        { "a vehicle", { { ECC_Vehicle, 1000.f } }, 0.05f },
        { "a destructible", { { ECC_Destructible, 15000.f } }, 0.75f },
        { "visibility and camera only", { { ECC_Visibility, 1000.f }, { ECC_Camera, 3000.f } }, 1.0f },
    };
    for (const FCase& Case : Cases)
    {
        // A fresh query for each case keeps the call count at one and the recorded arguments
        // specific to that case.
        FObjectTypeQuery Query;
        Query.Objects = Case.Objects;
        FScopedCollisionQuery Scope(World, &Query);
        UParticleSystemComponent* Emitter = NewEmitter(Projectile);
        UParticleSystemComponent* Little = NewEmitter(Projectile);
        float Ratio = -1.f;
        Projectile->CreateBeam(Emitter, Little, Start, Ratio, 55);

        EXPECT_NEAR(Ratio, Case.Ratio, 1e-4f) << Case.What;
        ASSERT_EQ(Query.RaycastCalls, 1) << Case.What;
        // The mask the beam asks for is compared as a whole value; the cases above show which
        // types it admits.
        EXPECT_EQ(Query.LastObjectParams.ObjectTypesToQuery, 0xE3) << Case.What;
        EXPECT_TRUE(Near(Query.LastStart, Start)) << Case.What;
        EXPECT_TRUE(Near(Query.LastEnd, FarEnd)) << Case.What;
        // The projectile itself is not ignored.
        EXPECT_FALSE(Query.LastParams.IsIgnoredActor(Projectile)) << Case.What;

        // The expected end is the start plus the ratio's share of the full 20000 units; the looser
        // 0.5 tolerance below allows for float error at that range.
        const FVector BeamEnd = Start + FVector(0.f, 20000.f * Case.Ratio, 0.f);
        EXPECT_TRUE(Near(Emitter->GetComponentScale(), FVector(10.f, 10.f, 10.f))) << Case.What;
        EXPECT_TRUE(Near(Little->GetComponentScale(), FVector(5.f, 5.f, 5.f))) << Case.What;
        struct FBeam { UParticleSystemComponent* Component; int32 Emitter; bool bSet; };
        // The main emitter gets points on beam 0 only and the little one on beams 0 to 2, each
        // running from the same start to the same end; the next index of each is expected to stay
        // unset.
        const FBeam Beams[] = {
            { Emitter, 0, true }, { Emitter, 1, false },
            { Little, 0, true }, { Little, 1, true }, { Little, 2, true }, { Little, 3, false },
        };
        for (const FBeam& Beam : Beams)
        {
            const UParticleSystemComponent::FBeamPoints* Points = Beam.Component->GetBeamPoints(Beam.Emitter);
            if (!Beam.bSet)
            {
                EXPECT_TRUE(Points == nullptr || (!Points->bHasSource && !Points->bHasTarget)) << Case.What;
                continue;
            }
            ASSERT_NE(Points, nullptr) << Case.What << " emitter " << Beam.Emitter;
            EXPECT_TRUE(Points->bHasSource && Points->bHasTarget) << Case.What;
            EXPECT_TRUE(Near(Points->SourcePoint, Start)) << Case.What << " emitter " << Beam.Emitter;
            EXPECT_TRUE(Near(Points->TargetPoint, BeamEnd, 0.5f)) << Case.What << " emitter " << Beam.Emitter;
            EXPECT_EQ(Points->SourceIndex, 0);
            EXPECT_EQ(Points->TargetIndex, 0);
        }
    }
}

TEST_F(BaseProjectileTest, BeamWithoutEitherEmitterChangesNothing)
{
    ABaseProjectile* Projectile = Spawn<ABaseProjectile>();
    ASSERT_NE(Projectile, nullptr);
    FObjectTypeQuery Query;
    FScopedCollisionQuery Scope(World, &Query);
    UParticleSystemComponent* Emitter = NewEmitter(Projectile);
    float Ratio = -7.f;
    // With either emitter missing, CreateBeam returns before tracing: the ratio keeps its sentinel
    // -7, no raycast runs and the scale stays 1.
    Projectile->CreateBeam(Emitter, nullptr, FVector(0.f, 0.f, 0.f), Ratio, 0);
    Projectile->CreateBeam(nullptr, Emitter, FVector(0.f, 0.f, 0.f), Ratio, 0);
    EXPECT_EQ(Ratio, -7.f);
    EXPECT_EQ(Query.RaycastCalls, 0);
    EXPECT_EQ(Emitter->GetBeamPoints(0), nullptr);
    EXPECT_TRUE(Near(Emitter->GetComponentScale(), FVector(1.f, 1.f, 1.f)));
}

TEST_F(BaseProjectileTest, ShieldImpactSpawnsOnceAtTheOriginFacingTheDirection)
{
    ABaseProjectile* Projectile = Spawn<ABaseProjectile>();
    ASSERT_NE(Projectile, nullptr);
    FScopedLogLines Log;
    // The up vector (0, 60000, 60000) points halfway between +Y and +Z, so the yaw is atan2(60000,
    // 0) = 90 and the pitch is atan2(60000, 60000) = 45, as checked below; the second call is
    // ignored because the flag is already set.
    Projectile->Spawn_Impact_On_Shield(FVector(0.f, 60000.f, 60000.f));
    Projectile->Spawn_Impact_On_Shield(FVector(60000.f, 0.f, 0.f));
    EXPECT_TRUE(Projectile->m_ShieldImpactSpawned);
    ASSERT_EQ(CountShieldImpacts(), 1);

    ABP_Impact_Porjectile_On_Shield_C* Impact = nullptr;
    for (AActor* Actor : World->PersistentLevel->Actors)
    {
        // Keeps the first shield impact found in the level's actor list.
        Impact = Impact != nullptr ? Impact : Cast<ABP_Impact_Porjectile_On_Shield_C>(Actor);
    }
    ASSERT_NE(Impact, nullptr);
    // The impact is placed at the origin, not at the projectile and not along the up vector.
    EXPECT_TRUE(Near(Impact->K2_GetActorLocation(), FVector(0.f, 0.f, 0.f)));
    const FRotator Rotation = Impact->GetRootComponent()->GetComponentRotation();
    EXPECT_NEAR(Rotation.Pitch, 45.f, 0.01f);
    EXPECT_NEAR(Rotation.Yaw, 90.f, 0.01f);
    EXPECT_NEAR(Rotation.Roll, 0.f, 0.01f);
    EXPECT_EQ(Log.LinesOf(TEXT("LogStandIn")).size(), 1u);

    // A second projectile has its own shield impact.
    ABaseProjectile* Another = Spawn<ABaseProjectile>();
    Another->Spawn_Impact_On_Shield(FVector(1.f, 0.f, 0.f));
    EXPECT_EQ(CountShieldImpacts(), 2);
}

TEST_F(BaseProjectileTest, ShieldImpactWithoutItsClassStillCountsAsDone)
{
    ABaseProjectile* Projectile = Spawn<ABaseProjectile>();
    ASSERT_NE(Projectile, nullptr);
    // With no class to spawn, the flag is still set and no actor appears.
    Projectile->m_ShieldImpactClass = nullptr;
    Projectile->Spawn_Impact_On_Shield(FVector(1.f, 0.f, 0.f));
    EXPECT_TRUE(Projectile->m_ShieldImpactSpawned);
    EXPECT_EQ(CountShieldImpacts(), 0);
}

// The natives and events carry the names and parameters that content binds to; a script call
// of CreateBeam hands its ratio back through the parameter block.
TEST_F(BaseProjectileTest, ReflectedFunctionsAndScriptCallOfTheBeam)
{
    struct FCase { const TCHAR* Function; const char* Parameters; };
    const FCase Cases[] = {
        { TEXT("InitializeProjectile"), "_Type _OwnerId _TargetId _ProjectileId" },
        { TEXT("GetOwnerId"), "ReturnValue" },
        { TEXT("SetOwnerId"), "_NewId" },
        { TEXT("GetTargetId"), "ReturnValue" },
        { TEXT("SetTargetId"), "_NewId" },
        { TEXT("GetPawnById"), "_Id ReturnValue" },
        { TEXT("CreateBeam"), "_Emitter _EmitterLittle _StartPoint _Ratio _Damage" },
        { TEXT("Spawn_Impact_On_Shield"), "new_Up" },
        { TEXT("OnInitializeProjectile"), "_Type" },
        { TEXT("LaunchLerpEvent"), "_StartLocation _EndLocation" },
        { TEXT("SpawnImpactEvent"), "_Location _IsAsteroid" },
        { TEXT("OnDeathCallback"), "" },
    };
    for (const FCase& Case : Cases)
    {
        // Parameter names are read from the function's children in declaration order; a return
        // value shows up as a field named ReturnValue after the inputs.
        UFunction* Function = ABaseProjectile::StaticClass()->FindFunctionByName(FName(Case.Function));
        ASSERT_NE(Function, nullptr) << Utf8(Case.Function);
        std::string Names;
        for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
        {
            Names += (Names.empty() ? "" : " ") + Utf8(Field->GetName());
        }
        EXPECT_EQ(Names, Case.Parameters) << Utf8(Case.Function);
    }

    ABP_LaserProj_C* Projectile = Spawn<ABP_LaserProj_C>();
    ASSERT_NE(Projectile, nullptr);
    FObjectTypeQuery Query;
    // A dynamic object sits 5000 units along the ray, and the query ignores direction, so the
    // unrotated projectile still gets 0.25.
    Query.Objects.Add({ ECC_WorldDynamic, 5000.f });
    FScopedCollisionQuery Scope(World, &Query);
    // Mirrors CreateBeam's parameters in order, so a pointer to this struct can serve as the
    // parameter block.
    struct FCreateBeamParms
    {
        UParticleSystemComponent* _Emitter;
        UParticleSystemComponent* _EmitterLittle;
        FVector _StartPoint;
        float _Ratio;
        int32 _Damage;
    };
    FCreateBeamParms Parms{ NewEmitter(Projectile), NewEmitter(Projectile), FVector(0.f, 0.f, 0.f), -1.f, 0 };
    UFunction* CreateBeam = Projectile->FindFunction(FName(TEXT("CreateBeam")));
    ASSERT_NE(CreateBeam, nullptr);
    // The block holds the parameters at their native offsets (the block ends after the last).
    ASSERT_EQ(CreateBeam->ParamBlockSize, int32(offsetof(FCreateBeamParms, _Damage) + sizeof(int32)));
    UProperty* RatioParameter = FindField(CreateBeam, TEXT("_Ratio"));
    ASSERT_NE(RatioParameter, nullptr);
    // _Ratio is an out parameter at the same offset, so ProcessEvent writes the computed ratio
    // back into Parms._Ratio, replacing -1.
    EXPECT_EQ(RatioParameter->Offset, int32(offsetof(FCreateBeamParms, _Ratio)));
    EXPECT_TRUE(RatioParameter->HasAnyPropertyFlags(CPF_OutParm));
    Projectile->ProcessEvent(CreateBeam, &Parms);
    EXPECT_NEAR(Parms._Ratio, 0.25f, 1e-4f);
}

// Outside a world: no pawn, no beam, no shield impact.
TEST_F(BaseProjectileTest, WithoutAWorldNothingHappens)
{
    // Created in the transient package instead of spawned, so the projectile has no world.
    ABaseProjectile* Projectile = NewObject<ABaseProjectile>(GetTransientPackageObject(), ABaseProjectile::StaticClass());
    ASSERT_NE(Projectile, nullptr);
    ASSERT_EQ(Projectile->GetWorld(), nullptr);
    // A ship with player id 3 exists in the test world, yet the worldless projectile cannot find
    // it.
    ASSERT_NE(SpawnShip(3), nullptr);
    EXPECT_EQ(Projectile->GetPawnById(3), nullptr);
    UParticleSystemComponent* Emitter = NewEmitter(Projectile);
    UParticleSystemComponent* Little = NewEmitter(Projectile);
    float Ratio = -2.f;
    Projectile->CreateBeam(Emitter, Little, FVector(0.f, 0.f, 0.f), Ratio, 0);
    EXPECT_EQ(Ratio, -2.f);
    EXPECT_EQ(Emitter->GetBeamPoints(0), nullptr);
    Projectile->Spawn_Impact_On_Shield(FVector(1.f, 0.f, 0.f));
    // Unlike the missing-class case, having no world leaves the flag clear.
    EXPECT_FALSE(Projectile->m_ShieldImpactSpawned);
}

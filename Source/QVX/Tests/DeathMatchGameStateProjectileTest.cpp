// The death-match game state's projectile registry: ids handed out on the host, the copies
// its multicasts spawn, drive and destroy, and the parameters of those multicasts carried
// from a host's game state to a client's.
#include "GameWorldTestSupport.h"

#include "BaseProjectile.h"
#include "GameModes/DeathMatch_GameState.h"
#include "StandIns/BP_GatlingProj_C.h"
#include "StandIns/BP_LaserProj_C.h"
#include "StandIns/BP_PlasmaProj_C.h"
#include "StandIns/BP_TeslaProj_C.h"

#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

#include <deque>
#include <string>
#include <vector>

using GameTest::FScopedLogLines;
using GameTest::GameWorldTest;

// A host's game state that also writes every multicast it makes as the wire carries it: its
// parameters through the function's replication layout.
class ADeathMatchWireGameState : public ADeathMatch_GameState
{
    VT_DECLARE_CLASS(ADeathMatchWireGameState, ADeathMatch_GameState, 0, 0, "/Script/QVXTests", "Game")
public:
    explicit ADeathMatchWireGameState(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    struct FSentCall
    {
        FName Function;
        std::vector<uint8> Bits;
        int64 NumBits = 0;
    };

    void InvokeWithParams(UFunction* Function, void* Parms) override
    {
        if (Function->HasAnyFunctionFlags(FUNC_NetMulticast))
        {
            FPackageMapBitWriter Writer(Map(), 0, true);
            LayoutOf(Function)->WriteFunctionParameters(Writer, Parms);
            Sent.push_back({Function->GetFName(),
                            std::vector<uint8>(Writer.GetData(), Writer.GetData() + Writer.GetNumBytes()),
                            Writer.GetNumBits()});
        }
        Super::InvokeWithParams(Function, Parms);
    }

    // Reads each call sent so far and runs it on Client, as its replicator would; false when
    // a call did not read back whole.
    bool Deliver(ADeathMatch_GameState* Client)
    {
        while (!Sent.empty())
        {
            const FSentCall Call = Sent.front();
            Sent.pop_front();
            UFunction* Function = Client->FindFunction(Call.Function);
            if (Function == nullptr || Function->ParamBlockSize > sizeof(Block))
            {
                return false;
            }
            FPackageMapBitReader Reader(Map(), const_cast<uint8*>(Call.Bits.data()), Call.NumBits);
            FMemory::Memzero(Block, sizeof(Block));
            LayoutOf(Function)->ReadFunctionParameters(Reader, Block);
            if (Reader.HasError() || Reader.GetPosBits() != Call.NumBits)
            {
                return false;
            }
            Client->ProcessEvent(Function, Block);
        }
        return true;
    }

    std::deque<FSentCall> Sent;

private:
    UPackageMap* Map()
    {
        if (PackageMap == nullptr)
        {
            PackageMap = NewObject<UPackageMap>(GetTransientPackageObject(), UPackageMap::StaticClass());
        }
        return PackageMap;
    }
    TSharedPtr<FRepLayout> LayoutOf(UFunction* Function)
    {
        TSharedPtr<FRepLayout> Layout = MakeShared<FRepLayout>();
        Layout->BuildFromFunction(Function);
        return Layout;
    }

    UPackageMap* PackageMap = nullptr;
    alignas(16) uint8 Block[512];
};

VT_IMPLEMENT_CLASS(ADeathMatchWireGameState, UObject)

namespace
{
    // A host world with its game state; shots are fired from the origin along X.
    class DeathMatchGameStateProjectileTest : public GameWorldTest
    {
    protected:
        void SetUp() override
        {
            GetGlobalLog()->FlushThreadedLines();
            GameWorldTest::SetUp();
            World->bPlayStarted = true;
            GameState = Spawn<ADeathMatch_GameState>();
            ASSERT_NE(GameState, nullptr);
            World->GameState = GameState;
        }

        void TearDown() override { GetGlobalLog()->FlushThreadedLines(); }

        static void Fire(ADeathMatch_GameState* Host, int32 Type, int32 OwnerId = 1, int32 TargetId = -1)
        {
            Host->SpawnProjectile(Type, OwnerId, TargetId, FTransform());
        }

        // The registered projectiles that still live, as (id, class) in registry order.
        static std::vector<std::pair<int32, UClass*>> Registered(const ADeathMatch_GameState* State)
        {
            std::vector<std::pair<int32, UClass*>> Result;
            for (const TWeakObjectPtr<ABaseProjectile>& Entry : State->LiveProjectiles)
            {
                if (ABaseProjectile* Projectile = Entry.Get())
                {
                    Result.emplace_back(Projectile->m_ProjectileId, Projectile->GetClass());
                }
            }
            return Result;
        }

        static int32 CountLines(const std::vector<FString>& Lines, const FString& Line)
        {
            int32 Count = 0;
            for (const FString& Each : Lines)
            {
                Count += Each == Line ? 1 : 0;
            }
            return Count;
        }

        ADeathMatch_GameState* GameState = nullptr;
    };
}

TEST_F(DeathMatchGameStateProjectileTest, ConstructionFindsTheProjectileClassOfEachWeapon)
{
    UClass* const Expected[] = {ABP_LaserProj_C::StaticClass(), ABP_PlasmaProj_C::StaticClass(),
                                ABP_GatlingProj_C::StaticClass(), ABP_TeslaProj_C::StaticClass()};
    for (int32 Type = 0; Type < ADeathMatch_GameState::NumWeaponTypes; ++Type)
    {
        EXPECT_EQ(GameState->ProjectileClasses[Type], Expected[Type]) << "weapon " << Type;
    }
    EXPECT_EQ(GameState->NextProjectileId, 0);
    EXPECT_EQ(GameState->LiveProjectiles.Num(), 0);
}

// Shots 0, 1, 0 take the ids 0 and 1, 2, then 3 and 4; unknown types send nothing; a new
// level's game state starts again at 0.
TEST_F(DeathMatchGameStateProjectileTest, IdsCountFromZeroPerLevelWithTwoForALaser)
{
    struct FShot
    {
        int32 Type;
        int32 NextAfter;
        std::vector<std::pair<int32, UClass*>> Added;
    };
    UClass* const Laser = ABP_LaserProj_C::StaticClass();
    UClass* const Plasma = ABP_PlasmaProj_C::StaticClass();
    const FShot Shots[] = {
        {0, 2, {{0, Laser}, {1, Laser}}},
        {1, 3, {{2, Plasma}}},
        {0, 5, {{3, Laser}, {4, Laser}}},
        {4, 5, {}},
        {-1, 5, {}},
    };
    std::vector<std::pair<int32, UClass*>> Expected;
    for (const FShot& Shot : Shots)
    {
        Fire(GameState, Shot.Type, 7, 9);
        EXPECT_EQ(GameState->NextProjectileId, Shot.NextAfter) << "type " << Shot.Type;
        Expected.insert(Expected.end(), Shot.Added.begin(), Shot.Added.end());
        EXPECT_EQ(Registered(GameState), Expected) << "type " << Shot.Type;
    }
    for (const TWeakObjectPtr<ABaseProjectile>& Entry : GameState->LiveProjectiles)
    {
        EXPECT_EQ(Entry->GetOwnerId(), 7);
        EXPECT_EQ(Entry->GetTargetId(), 9);
    }

    // The next level: a fresh game state hands out 0 again.
    ADeathMatch_GameState* NextLevel = Spawn<ADeathMatch_GameState>();
    ASSERT_NE(NextLevel, nullptr);
    Fire(NextLevel, 2);
    EXPECT_EQ(Registered(NextLevel), (std::vector<std::pair<int32, UClass*>>{{0, ABP_GatlingProj_C::StaticClass()}}));
    EXPECT_EQ(NextLevel->NextProjectileId, 1);
}

// The two beams of a laser leave 300 units either side of the ship's axis, other shots from
// the axis itself.
TEST_F(DeathMatchGameStateProjectileTest, LaserBeamsSpawnEitherSideOfTheShip)
{
    const FTransform Ship(FRotator(0.f, 90.f, 0.f).Quaternion(), FVector(100.f, 200.f, 300.f), FVector(1.f, 1.f, 1.f));
    GameState->SpawnProjectile(0, 1, -1, Ship);
    GameState->SpawnProjectile(3, 1, -1, Ship);
    ASSERT_EQ(GameState->LiveProjectiles.Num(), 3);
    // Facing +Y, the ship's right is -X.
    const FVector Expected[] = {{-200.f, 200.f, 300.f}, {400.f, 200.f, 300.f}, {100.f, 200.f, 300.f}};
    for (int32 Index = 0; Index < 3; ++Index)
    {
        const FVector Location = GameState->LiveProjectiles[Index]->K2_GetActorLocation();
        EXPECT_LT((Location - Expected[Index]).Size(), 0.01f)
            << "projectile " << Index << " at " << Location.X << ", " << Location.Y << ", " << Location.Z;
    }
}

// Destroying id 1 of the laser pair 0 and 1 removes the second beam only, after its death
// event; repeating it or an unknown id changes nothing.
TEST_F(DeathMatchGameStateProjectileTest, DestroyRemovesOnlyTheProjectileWithTheId)
{
    Fire(GameState, 0);
    Fire(GameState, 2);
    ASSERT_EQ(GameState->LiveProjectiles.Num(), 3);
    ABaseProjectile* First = GameState->LiveProjectiles[0].Get();
    ABaseProjectile* Second = GameState->LiveProjectiles[1].Get();
    ABaseProjectile* Gatling = GameState->LiveProjectiles[2].Get();
    const FString DeathLine = Second->GetName() + TEXT(": OnDeathCallback");

    GetGlobalLog()->FlushThreadedLines();
    FScopedLogLines Log;
    GameState->DestroyProjectile(1);
    GameState->DestroyProjectile(1);
    GameState->DestroyProjectile(7);
    EXPECT_EQ(CountLines(Log.LinesOf(TEXT("LogStandIn")), DeathLine), 1);
    EXPECT_TRUE(Second->IsPendingKill());
    EXPECT_FALSE(First->IsPendingKill());
    EXPECT_FALSE(Gatling->IsPendingKill());
    ASSERT_EQ(GameState->LiveProjectiles.Num(), 2);
    EXPECT_EQ(GameState->LiveProjectiles[0].Get(), First);
    EXPECT_EQ(GameState->LiveProjectiles[1].Get(), Gatling);
}

// Lerp launch, lost target and impact reach the projectile with the id; an unknown id is
// ignored.
TEST_F(DeathMatchGameStateProjectileTest, ProjectileEventsReachTheProjectileWithTheId)
{
    Fire(GameState, 1, 1, 4);
    Fire(GameState, 2, 1, 5);
    ABaseProjectile* Plasma = GameState->FindLiveProjectile(0);
    ABaseProjectile* Gatling = GameState->FindLiveProjectile(1);
    ASSERT_TRUE(Plasma && Gatling);

    GetGlobalLog()->FlushThreadedLines();
    FScopedLogLines Log;
    GameState->ServerLaunchProjectileLerp(1, FVector(1.f, 2.f, 3.f), FVector(400.f, 500.f, 600.f));
    GameState->ServerSpawnProjectileImpact(0, FVector(7.f, 8.f, 9.f), true);
    GameState->ServerSpawnProjectileImpact(1, FVector(-1.f, 0.f, 0.f), false);
    GameState->ServerLostProjectileTarget(1);
    GameState->ServerLaunchProjectileLerp(9, FVector(), FVector());
    GameState->ServerLostProjectileTarget(9);
    GameState->ServerSpawnProjectileImpact(9, FVector(), false);

    const std::vector<FString> Expected = {
        Gatling->GetName() + TEXT(": LaunchLerpEvent from (1.0, 2.0, 3.0) to (400.0, 500.0, 600.0)"),
        Plasma->GetName() + TEXT(": SpawnImpactEvent at (7.0, 8.0, 9.0) on an asteroid"),
        Gatling->GetName() + TEXT(": SpawnImpactEvent at (-1.0, 0.0, 0.0)"),
    };
    EXPECT_EQ(Log.LinesOf(TEXT("LogStandIn")), Expected);
    EXPECT_EQ(Plasma->GetTargetId(), 4);
    EXPECT_EQ(Gatling->GetTargetId(), -1);
}

// A projectile destroyed another way (its own script, the level's end) leaves no entry that a
// later call can reach: no death event on the gone actor, and the next live projectile with
// the id, if any, is the one found.
TEST_F(DeathMatchGameStateProjectileTest, ProjectilesGoneAnotherWayAreSkipped)
{
    Fire(GameState, 1);
    Fire(GameState, 3);
    ABaseProjectile* Gone = GameState->FindLiveProjectile(0);
    ABaseProjectile* Tesla = GameState->FindLiveProjectile(1);
    ASSERT_TRUE(Gone && Tesla);
    ASSERT_TRUE(World->DestroyActor(Gone));
    EXPECT_FALSE(GameState->LiveProjectiles[0].IsValid());
    EXPECT_EQ(GameState->FindLiveProjectile(0), nullptr);

    // A second copy with the same id, as when a client's registry met a stale entry.
    ABaseProjectile* Copy = static_cast<ABaseProjectile*>(World->SpawnActor(ABP_PlasmaProj_C::StaticClass(), nullptr, nullptr));
    ASSERT_NE(Copy, nullptr);
    Copy->InitializeProjectile(1, 1, 6, 0);
    GameState->LiveProjectiles.Add(Copy);

    GetGlobalLog()->FlushThreadedLines();
    FScopedLogLines Log;
    GameState->ServerLostProjectileTarget(0);
    EXPECT_EQ(Copy->GetTargetId(), -1);
    GameState->DestroyProjectile(0);
    const std::vector<FString> Expected = {Copy->GetName() + TEXT(": OnDeathCallback")};
    EXPECT_EQ(Log.LinesOf(TEXT("LogStandIn")), Expected);
    EXPECT_TRUE(Copy->IsPendingKill());
    EXPECT_FALSE(Tesla->IsPendingKill());

    // The next spawn drops the entries of projectiles that are gone.
    Fire(GameState, 2);
    EXPECT_EQ(Registered(GameState).size(), size_t(GameState->LiveProjectiles.Num()));
    EXPECT_EQ(Registered(GameState), (std::vector<std::pair<int32, UClass*>>{
                                         {1, ABP_TeslaProj_C::StaticClass()}, {2, ABP_GatlingProj_C::StaticClass()}}));
}

// Without a world nothing is spawned, and a type the classes do not cover registers nothing.
TEST_F(DeathMatchGameStateProjectileTest, SpawnWithoutAWorldOrAClassRegistersNothing)
{
    GameState->ProjectileClasses[2] = nullptr;
    Fire(GameState, 2);
    EXPECT_EQ(GameState->NextProjectileId, 1) << "the id is spent on the host";
    EXPECT_EQ(GameState->LiveProjectiles.Num(), 0);
    // A later multicast for the failed spawn's id is ignored; a type beyond 3 spawns nothing.
    GameState->DestroyProjectile(0);
    GameState->RPC_SpawnProjectileOnClients_Implementation(4, 1, -1, 1, FTransform());
    EXPECT_EQ(GameState->LiveProjectiles.Num(), 0);

    ADeathMatch_GameState* Detached = NewObject<ADeathMatch_GameState>(GetTransientPackageObject());
    ASSERT_EQ(Detached->GetWorld(), nullptr);
    Detached->RPC_SpawnProjectileOnClients_Implementation(1, 1, -1, 0, FTransform());
    Detached->RPC_DestroyProjectileOnClients_Implementation(0);
    EXPECT_EQ(Detached->LiveProjectiles.Num(), 0);
}

// A client's game state in a world of its own runs the host's multicasts as they arrive: the
// same projectiles with the same ids, driven and destroyed in step with the host's.
TEST_F(DeathMatchGameStateProjectileTest, ClientCopiesFollowTheHostsMulticasts)
{
    ADeathMatchWireGameState* Host = Spawn<ADeathMatchWireGameState>();
    ASSERT_NE(Host, nullptr);

    UWorld* ClientWorld = NewObject<UWorld>(GetTransientPackageObject());
    ULevel* ClientLevel = NewObject<ULevel>(ClientWorld);
    ClientLevel->OwningWorld = ClientWorld;
    ClientLevel->bIsVisible = true;
    ClientWorld->PersistentLevel = ClientLevel;
    ClientWorld->Levels.Add(ClientLevel);
    ClientWorld->CurrentLevel = ClientLevel;
    ClientWorld->bIsSetUp = true;
    ASSERT_NE(ClientWorld->SpawnActor<AWorldSettings>(), nullptr);
    ClientWorld->bActorsPrepared = true;
    ClientWorld->bPlayStarted = true;
    ADeathMatch_GameState* Client = ClientWorld->SpawnActor<ADeathMatch_GameState>();
    ASSERT_NE(Client, nullptr);

    const FTransform Ship(FRotator(10.f, 20.f, 0.f).Quaternion(), FVector(-50.f, 60.f, 70.f), FVector(1.f, 1.f, 1.f));
    Host->SpawnProjectile(0, 3, 8, Ship);
    Host->SpawnProjectile(1, 3, -1, Ship);
    Host->SpawnProjectile(9, 3, -1, Ship);
    ASSERT_EQ(Host->Sent.size(), size_t(2)) << "an unknown type sends nothing";
    ASSERT_TRUE(Host->Deliver(Client));

    EXPECT_EQ(Registered(Client), Registered(Host));
    EXPECT_EQ(Client->NextProjectileId, 0) << "clients take the ids from the host";
    ASSERT_EQ(Client->LiveProjectiles.Num(), 3);
    for (int32 Index = 0; Index < 3; ++Index)
    {
        const ABaseProjectile* Here = Host->LiveProjectiles[Index].Get();
        const ABaseProjectile* There = Client->LiveProjectiles[Index].Get();
        EXPECT_EQ(There->GetWorld(), ClientWorld);
        EXPECT_EQ(There->GetOwnerId(), 3);
        EXPECT_EQ(There->GetTargetId(), Here->GetTargetId());
        EXPECT_LT((There->K2_GetActorLocation() - Here->K2_GetActorLocation()).Size(), 0.01f) << Index;
    }

    const FString ClientSecondBeam = Client->FindLiveProjectile(1)->GetName();
    GetGlobalLog()->FlushThreadedLines();
    FScopedLogLines Log;
    Host->ServerLaunchProjectileLerp(2, FVector(1.f, 1.f, 1.f), FVector(9.f, 9.f, 9.f));
    Host->ServerSpawnProjectileImpact(2, FVector(4.f, 5.f, 6.f), true);
    Host->ServerLostProjectileTarget(0);
    Host->DestroyProjectile(1);
    const std::vector<FString> HostLines = Log.LinesOf(TEXT("LogStandIn"));
    ASSERT_TRUE(Host->Deliver(Client));
    std::vector<FString> ClientLines = Log.LinesOf(TEXT("LogStandIn"));
    ClientLines.erase(ClientLines.begin(), ClientLines.begin() + HostLines.size());

    ABaseProjectile* ClientPlasma = Client->FindLiveProjectile(2);
    ASSERT_NE(ClientPlasma, nullptr);
    const std::vector<FString> Expected = {
        ClientPlasma->GetName() + TEXT(": LaunchLerpEvent from (1.0, 1.0, 1.0) to (9.0, 9.0, 9.0)"),
        ClientPlasma->GetName() + TEXT(": SpawnImpactEvent at (4.0, 5.0, 6.0) on an asteroid"),
        ClientSecondBeam + TEXT(": OnDeathCallback"),
    };
    EXPECT_EQ(ClientLines, Expected);
    EXPECT_EQ(Client->FindLiveProjectile(0)->GetTargetId(), -1);
    EXPECT_EQ(Client->FindLiveProjectile(1), nullptr);
    EXPECT_EQ(Registered(Client), Registered(Host));
}

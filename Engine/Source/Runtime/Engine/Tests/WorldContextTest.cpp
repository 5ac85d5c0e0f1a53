// World contexts: lookups that append a context on a miss, destruction in order, the player
// queries of a world's game instance, viewport clean-up and the named net drivers of a
// context, made from test driver classes.
#include "EngineTestSupport.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/EngineViewport.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetDriver.h"
#include "Engine/PendingNetGame.h"
#include "Engine/WorldAccess.h"
#include "UObject/ReflectionTraits.h"

// A driver that always reports itself available and records whether Shutdown was called.
class UWorldContextTestNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UWorldContextTestNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UWorldContextTestNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool IsAvailable() const override { return true; }
    void Shutdown() override { bShutDown = true; }
    bool bShutDown = false;
};

// A driver that always reports itself unavailable, so creation must move on to the definition's
// other class.
class UUnavailableTestNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UUnavailableTestNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UUnavailableTestNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool IsAvailable() const override { return false; }
};

VT_IMPLEMENT_CLASS(UWorldContextTestNetDriver, UObject)
VT_IMPLEMENT_CLASS(UUnavailableTestNetDriver, UObject)

namespace
{
    // Worlds are only compared by address here.
    UWorld* FakeWorld(int32& Storage)
    {
        // Each int in a caller's array has its own address, so each gives a distinct fake world.
        return reinterpret_cast<UWorld*>(&Storage);
    }

    UNetDriver* GWorldNetDriver = nullptr;
    UNetDriver* WorldNetDriver(const UWorld*) { return GWorldNetDriver; }
    void SetWorldNetDriver(UWorld*, UNetDriver* Driver) { GWorldNetDriver = Driver; }
    int32 GDemoDriversDestroyed = 0;
    void DestroyDemoDriver(UWorld*) { ++GDemoDriversDestroyed; }

    class WorldContextTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The object system is started once for the whole suite, not once per test.
            StartObjectSystemForEngineTests();
        }

        void SetUp() override
        {
            // A fresh engine in each test means every test starts with no contexts, so the first
            // handle is Context_0.
            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            // Each definition holds a name, a driver class and a second class: GameNetDriver uses
            // the test driver, Unavailable and Missing reach the test driver only through their
            // second class, and Broken names two classes that do not exist.
            const FNetDriverDefinition Definitions[] = {
                { FName(TEXT("GameNetDriver")), FName(TEXT("/Script/EngineTests.WorldContextTestNetDriver")), FName(TEXT("/Script/EngineTests.UnavailableTestNetDriver")) },
                { FName(TEXT("Unavailable")), FName(TEXT("/Script/EngineTests.UnavailableTestNetDriver")), FName(TEXT("/Script/EngineTests.WorldContextTestNetDriver")) },
                { FName(TEXT("Missing")), FName(TEXT("/Script/EngineTests.NoSuchDriver")), FName(TEXT("/Script/EngineTests.WorldContextTestNetDriver")) },
                { FName(TEXT("Broken")), FName(TEXT("/Script/EngineTests.NoSuchDriver")), FName(TEXT("/Script/EngineTests.NoOtherDriver")) },
            };
            for (const FNetDriverDefinition& Definition : Definitions)
            {
                Engine->NetDriverDefinitions.Add(Definition);
            }
        }

        void TearDown() override
        {
            ResetWorldAccess();
            GWorldNetDriver = nullptr;
            GDemoDriversDestroyed = 0;
        }

        UGameInstance* MakeGameInstance(int32 NumPlayers)
        {
            UGameInstance* GameInstance = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
            // Controller ids start at 10, so the first player is found under id 10 and not under
            // 0.
            for (int32 Index = 0; Index < NumPlayers; ++Index)
            {
                ULocalPlayer* Player = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
                Player->SetControllerId(10 + Index);
                GameInstance->AddLocalPlayer(Player, 10 + Index);
            }
            return GameInstance;
        }

        // Names come out in the order of the context's active driver list, so the comparisons also
        // check order.
        TArray<FName> DriverNames(const FWorldContext& Context)
        {
            TArray<FName> Names;
            for (const FNamedNetDriver& Entry : Context.ActiveNetDrivers)
            {
                Names.Add(Entry.NetDriver->NetDriverName);
            }
            return Names;
        }

        UGameEngine* Engine = nullptr;
    };
}

TEST_F(WorldContextTest, LookupMissAppendsANamedContextOfTypeNone)
{
    int32 Worlds[3] = {};
    FWorldContext& Game = Engine->CreateNewWorldContext(EWorldContextType::Game);
    Game.SetCurrentWorld(FakeWorld(Worlds[0]));
    // Handles are numbered from 0 in creation order.
    EXPECT_EQ(Game.ContextHandle, FName(TEXT("Context_0")));
    EXPECT_EQ(&Engine->GetWorldContextFromWorldChecked(FakeWorld(Worlds[0])), &Game);

    // A lookup for an unknown world appends a context of type None with the next handle,
    // Context_1, no world and a valid last URL.
    FWorldContext& Missed = Engine->GetWorldContextFromWorldChecked(FakeWorld(Worlds[1]));
    EXPECT_NE(&Missed, &Game);
    EXPECT_EQ(Missed.WorldType, EWorldContextType::None);
    EXPECT_EQ(Missed.ContextHandle, FName(TEXT("Context_1")));
    EXPECT_EQ(Missed.World(), nullptr);
    EXPECT_EQ(Missed.LastURL.Valid, 1);

    // Every miss appends again: the new context holds no world, so nothing finds it.
    UGameViewportClient* Viewport = NewObject<UGameViewportClient>(GetTransientPackageObject(), UGameViewportClient::StaticClass());
    UPendingNetGame* Pending = NewObject<UPendingNetGame>(GetTransientPackageObject(), UPendingNetGame::StaticClass());
    // The viewport and pending-game lookups miss too and append Context_2 and Context_3.
    EXPECT_EQ(Engine->GetWorldContextFromGameViewportChecked(Viewport).ContextHandle, FName(TEXT("Context_2")));
    EXPECT_EQ(Engine->GetWorldContextFromPendingNetGameChecked(Pending).ContextHandle, FName(TEXT("Context_3")));
    // The last-URL lookup appends a fifth context and returns a reference into it, so the map set
    // here lands on index 4.
    Engine->LastURLFromWorld(FakeWorld(Worlds[2])).Map = TEXT("/Game/Elsewhere");
    ASSERT_EQ(Engine->GetWorldContexts().Num(), 5);
    EXPECT_EQ(Engine->GetWorldContexts()[4]->LastURL.Map, FString(TEXT("/Game/Elsewhere")));

    Game.GameViewport = Viewport;
    Game.PendingNetGame = Pending;
    EXPECT_EQ(&Engine->GetWorldContextFromGameViewportChecked(Viewport), &Game);
    EXPECT_EQ(&Engine->GetWorldContextFromPendingNetGameChecked(Pending), &Game);
    EXPECT_EQ(Engine->PendingNetGameFromWorld(FakeWorld(Worlds[0])), Pending);
    // Once the viewport and pending game are set on Game, the lookups find it and no more contexts
    // are appended.
    EXPECT_EQ(Engine->GetWorldContexts().Num(), 5);
}

TEST_F(WorldContextTest, DestroyingAContextKeepsTheOrderAndClearsItsReferences)
{
    int32 Worlds[3] = {};
    UWorld* Followers[3] = {};
    for (int32 Index = 0; Index < 3; ++Index)
    {
        FWorldContext& Context = Engine->CreateNewWorldContext(EWorldContextType::Game);
        // Registering the external reference before SetCurrentWorld lets SetCurrentWorld write the
        // world through it.
        Context.ExternalReferences.Add(&Followers[Index]);
        Context.SetCurrentWorld(FakeWorld(Worlds[Index]));
        EXPECT_EQ(Followers[Index], FakeWorld(Worlds[Index]));
    }
    int32 Unknown = 0;
    // Destroying an unknown world is expected to leave all three contexts in place.
    Engine->DestroyWorldContext(FakeWorld(Unknown));
    EXPECT_EQ(Engine->GetWorldContexts().Num(), 3);

    Engine->DestroyWorldContext(FakeWorld(Worlds[1]));
    // Destroying the middle context nulls its external reference and keeps the other two in their
    // original order.
    EXPECT_EQ(Followers[1], nullptr);
    ASSERT_EQ(Engine->GetWorldContexts().Num(), 2);
    EXPECT_EQ(Engine->GetWorldContexts()[0]->World(), FakeWorld(Worlds[0]));
    EXPECT_EQ(Engine->GetWorldContexts()[1]->World(), FakeWorld(Worlds[2]));
}

TEST_F(WorldContextTest, PlayerQueriesAnswerFromTheGameInstance)
{
    int32 Worlds[2] = {};
    FWorldContext& Single = Engine->CreateNewWorldContext(EWorldContextType::Game);
    Single.SetCurrentWorld(FakeWorld(Worlds[0]));
    Single.OwningGameInstance = MakeGameInstance(1);
    FWorldContext& NoInstance = Engine->CreateNewWorldContext(EWorldContextType::Game);
    NoInstance.SetCurrentWorld(FakeWorld(Worlds[1]));

    EXPECT_EQ(Engine->GetNumGamePlayers(FakeWorld(Worlds[0])), 1);
    EXPECT_EQ(Engine->GetFirstGamePlayer(FakeWorld(Worlds[0])), Single.OwningGameInstance->GetLocalPlayers()[0]);
    // With one player, index 1 is out of range and gives null.
    EXPECT_EQ(Engine->GetGamePlayer(FakeWorld(Worlds[0]), 1), nullptr);
    EXPECT_EQ(Engine->GetLocalPlayerFromControllerId(FakeWorld(Worlds[0]), 10), Engine->GetFirstGamePlayer(FakeWorld(Worlds[0])));
    EXPECT_EQ(Engine->GetLocalPlayerFromControllerId(FakeWorld(Worlds[0]), 11), nullptr);
    // A context with no game instance reports no players.
    EXPECT_EQ(Engine->GetNumGamePlayers(FakeWorld(Worlds[1])), 0);
    EXPECT_EQ(Engine->GetFirstGamePlayer(FakeWorld(Worlds[1])), nullptr);

    EXPECT_FALSE(Engine->IsSplitScreen(nullptr));
    EXPECT_FALSE(Engine->IsSplitScreen(FakeWorld(Worlds[0])));
    NoInstance.OwningGameInstance = MakeGameInstance(2);
    // With no world given, the answer turns true once the second context has two players, even
    // though the first still has one.
    EXPECT_TRUE(Engine->IsSplitScreen(nullptr));
    EXPECT_TRUE(Engine->IsSplitScreen(FakeWorld(Worlds[1])));
    EXPECT_FALSE(Engine->IsSplitScreen(FakeWorld(Worlds[0])));

    // With no world given, the net mode is expected to be standalone.
    EXPECT_EQ(Engine->GetNetMode(nullptr), NM_Standalone);
}

TEST_F(WorldContextTest, ViewportClientsWithoutAViewportAreDropped)
{
    FWorldContext& Closed = Engine->CreateNewWorldContext(EWorldContextType::Game);
    FWorldContext& Open = Engine->CreateNewWorldContext(EWorldContextType::Game);
    Closed.GameViewport = NewObject<UGameViewportClient>(GetTransientPackageObject(), UGameViewportClient::StaticClass());
    Open.GameViewport = NewObject<UGameViewportClient>(GetTransientPackageObject(), UGameViewportClient::StaticClass());
    // Only this client gets an engine viewport; the client without one is dropped by the clean-up
    // below.
    FEngineViewport OpenViewport(Open.GameViewport, 640, 480, 2);
    Open.GameViewport->Viewport = &OpenViewport;
    Engine->GameViewport = Closed.GameViewport;

    Engine->CleanupGameViewport();
    EXPECT_EQ(Closed.GameViewport, nullptr);
    // Clean-up clears both the closed context's client and the engine's pointer to it, and leaves
    // the open one.
    EXPECT_EQ(Engine->GameViewport, nullptr);
    EXPECT_NE(Open.GameViewport, nullptr);
}

TEST_F(WorldContextTest, NamedNetDriversComeFromTheirDefinitions)
{
    FWorldContext& Context = Engine->CreateNewWorldContext(EWorldContextType::Game);
    struct FCase { const TCHAR* Name; const TCHAR* Definition; bool bCreated; };
    // Only the second class rescues Unavailable and Missing, Broken has no class to fall back on,
    // an unknown definition fails, and a name already in use fails even with a valid definition.
    const FCase Cases[] = {
        { TEXT("GameNetDriver"), TEXT("GameNetDriver"), true },
        { TEXT("GameNetDriver"), TEXT("Unavailable"), false },     // the name is taken
        { TEXT("FallbackForUnavailable"), TEXT("Unavailable"), true },
        { TEXT("FallbackForMissing"), TEXT("Missing"), true },
        { TEXT("NoClass"), TEXT("Broken"), false },
        { TEXT("NoDefinition"), TEXT("NoSuchDefinition"), false },
    };
    for (const FCase& Case : Cases)
    {
        const int32 Before = Context.ActiveNetDrivers.Num();
        EXPECT_EQ(Engine->CreateNamedNetDriver(Context, FName(Case.Name), FName(Case.Definition)), Case.bCreated) << Utf8(Case.Name);
        EXPECT_EQ(Context.ActiveNetDrivers.Num(), Before + (Case.bCreated ? 1 : 0)) << Utf8(Case.Name);
        if (Case.bCreated)
        {
            const FNamedNetDriver& Entry = Context.ActiveNetDrivers.Last();
            // Every successful case is expected to yield the test driver, because each working
            // path ends at that class, and the entry records the definition it came from.
            EXPECT_EQ(Entry.NetDriver->GetClass(), UWorldContextTestNetDriver::StaticClass()) << Utf8(Case.Name);
            EXPECT_EQ(Entry.NetDriverDef->DefName, FName(Case.Definition));
            EXPECT_EQ(Engine->FindNamedNetDriver(Context, FName(Case.Name)), Entry.NetDriver);
        }
    }
    // A failed creation leaves nothing findable under its name.
    EXPECT_EQ(Engine->FindNamedNetDriver(Context, FName(TEXT("NoClass"))), nullptr);
}

TEST_F(WorldContextTest, DestroyingANetDriverMovesTheLastIntoItsPlace)
{
    int32 WorldStorage = 0;
    UWorld* World = FakeWorld(WorldStorage);
    FWorldContext& Context = Engine->CreateNewWorldContext(EWorldContextType::Game);
    Context.SetCurrentWorld(World);
    const FName Names[] = {FName(TEXT("First")), FName(TEXT("Second")), FName(TEXT("Third"))};
    for (const FName& Name : Names)
    {
        // The three drivers are created in order as [First, Second, Third] on the context found
        // through the fake world.
        ASSERT_TRUE(Engine->CreateNamedNetDriver(World, Name, FName(TEXT("GameNetDriver"))));
    }
    UNetDriver* First = Engine->FindNamedNetDriver(World, Names[0]);
    First->SetWorld(World);

    // Destroying the first entry moves the last into its slot, giving [Third, Second], shuts the
    // driver down, clears its world and marks it pending kill.
    Engine->DestroyNamedNetDriver(World, Names[0]);
    EXPECT_EQ(DriverNames(Context), (TArray<FName>{Names[2], Names[1]}));
    EXPECT_TRUE(static_cast<UWorldContextTestNetDriver*>(First)->bShutDown);
    EXPECT_EQ(First->GetWorld(), nullptr);
    EXPECT_TRUE(First->HasAnyFlags(RF_PendingKill));
    EXPECT_EQ(Engine->FindNamedNetDriver(World, Names[0]), nullptr);
}

TEST_F(WorldContextTest, ShuttingDownAWorldsNetDriversLeavesOtherWorldsDrivers)
{
    GWorldAccess.GetNetDriver = &WorldNetDriver;
    GWorldAccess.SetNetDriver = &SetWorldNetDriver;
    GWorldAccess.DestroyDemoNetDriver = &DestroyDemoDriver;
    int32 Worlds[2] = {};
    FWorldContext& Context = Engine->CreateNewWorldContext(EWorldContextType::Game);
    Context.SetCurrentWorld(FakeWorld(Worlds[0]));
    const FName Game(TEXT("GameNetDriver"));
    const FName Beacon(TEXT("BeaconNetDriver"));
    const FName Other(TEXT("OtherWorldDriver"));
    for (const FName& Name : {Game, Beacon, Other})
    {
        ASSERT_TRUE(Engine->CreateNamedNetDriver(Context, Name, Game));
    }
    GWorldNetDriver = Engine->FindNamedNetDriver(Context, Game);
    GWorldNetDriver->SetWorld(FakeWorld(Worlds[0]));
    Engine->FindNamedNetDriver(Context, Beacon)->SetWorld(FakeWorld(Worlds[0]));
    // Game and Beacon belong to world 0, while Other belongs to world 1.
    Engine->FindNamedNetDriver(Context, Other)->SetWorld(FakeWorld(Worlds[1]));

    // Shutting down world 0 removes both of its drivers, clears the world's driver through the set
    // hook, destroys its demo driver once, and leaves only Other.
    Engine->ShutdownWorldNetDriver(FakeWorld(Worlds[0]));
    EXPECT_EQ(GWorldNetDriver, nullptr);
    EXPECT_EQ(GDemoDriversDestroyed, 1);
    EXPECT_EQ(DriverNames(Context), TArray<FName>{Other});
}

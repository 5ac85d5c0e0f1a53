// Opening a world for clients: the three failures reach the engine's network-failure event,
// and a listening driver's client rate follows the internet rate unless "lanplay" is given.
#include "WorldTestSupport.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/NetDriver.h"
#include "EngineGlobals.h"
#include "Misc/CommandLine.h"
#include "UObject/ReflectionTraits.h"

// Listens when its class default says so, otherwise fails with "no port".
class UWorldListenTestNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UWorldListenTestNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UWorldListenTestNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    bool IsAvailable() const override { return true; }

    // Takes the rates the test asks for, as a driver takes its configuration.
    bool InitListen(FNetworkNotify* Notify, FURL& ListenURL, bool bReuseAddressAndPort, FString& Error) override
    {
        (void)ListenURL;
        (void)bReuseAddressAndPort;
        // The world is expected to pass itself here; the listening test compares this pointer with
        // the world cast to FNetworkNotify.
        ListenNotify = Notify;
        // The rates are copied before the success check, so a failed listen also leaves them set;
        // the statics must be assigned before StartListening creates and initialises the driver.
        MaxInternetClientRate = NextInternetRate;
        MaxClientRate = NextClientRate;
        // The rate test expects the new world's ServerTravelCountdown to equal this 4.0 after a
        // successful listen.
        ServerTravelPause = 4.0f;
        if (!bListenSucceeds)
        {
            // This exact text is expected in the recorded failure's Error for the listen-failure
            // case.
            Error = TEXT("no port");
            return false;
        }
        return true;
    }

    FNetworkNotify* ListenNotify = nullptr;
    // These statics are shared by every instance and read inside InitListen; SetUp and TearDown
    // put them back to the values below, so one test's settings cannot reach the next.
    static bool bListenSucceeds;
    static int32 NextInternetRate;
    static int32 NextClientRate;
};

bool UWorldListenTestNetDriver::bListenSucceeds = true;
int32 UWorldListenTestNetDriver::NextInternetRate = 10000;
int32 UWorldListenTestNetDriver::NextClientRate = 15000;

VT_IMPLEMENT_CLASS(UWorldListenTestNetDriver, UObject)

namespace
{
// Holds the arguments of one NetworkFailureEvent broadcast, so a test can check each failure in
// the order it was raised.
struct FRecordedFailure
{
    UWorld* World = nullptr;
    UNetDriver* Driver = nullptr;
    ENetworkFailure Failure = ENetworkFailure::ConnectionLost;
    FString Error;
};

class WorldListeningTest : public WorldTestBase
{
protected:
    // GEngine is swapped to the new engine and the failure recorder is attached before any world
    // exists, so failures raised through GEngine are recorded against this fixture.
    void SetUp() override
    {
        WorldTestBase::SetUp();
        Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        // The game driver name maps to the test driver class in both class slots.
        Engine->NetDriverDefinitions.Add({FName(TEXT("GameNetDriver")), FName(TEXT("/Script/EngineTests.WorldListenTestNetDriver")),
                                          FName(TEXT("/Script/EngineTests.WorldListenTestNetDriver"))});
        SavedEngine = GEngine;
        GEngine = Engine;
        Engine->NetworkFailureEvent.AddLambda([this](UWorld* InWorld, UNetDriver* Driver, ENetworkFailure Failure, const FString& Error) {
            Failures.Add({InWorld, Driver, Failure, Error});
        });
        UWorldListenTestNetDriver::bListenSucceeds = true;
        ListeningWorld = MakeGameWorld();
        // Registering a game context with the listening world as its current world ties the world
        // to this engine.
        Engine->CreateNewWorldContext(EWorldContextType::Game).SetCurrentWorld(ListeningWorld);
    }

    void TearDown() override
    {
        GEngine = SavedEngine;
        UWorldListenTestNetDriver::bListenSucceeds = true;
        UWorldListenTestNetDriver::NextInternetRate = 10000;
        UWorldListenTestNetDriver::NextClientRate = 15000;
        // Clearing the command line keeps a "-lanplay" set by the rate cases out of later tests.
        FCommandLine::Set(TEXT(""));
        WorldTestBase::TearDown();
    }

    UGameEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
    UWorld* ListeningWorld = nullptr;
    TArray<FRecordedFailure> Failures;
};
}

TEST_F(WorldListeningTest, EachFailureReachesTheNetworkFailureEvent)
{
    FURL URL;

    // No definition for the game net driver: nothing can be made.
    Engine->NetDriverDefinitions.Empty();
    // With no definitions, no driver can be made, so the failure carries a null driver and the
    // world keeps none.
    EXPECT_FALSE(ListeningWorld->StartListening(URL));
    ASSERT_EQ(Failures.Num(), 1);
    EXPECT_EQ(Failures[0].Failure, ENetworkFailure::NetDriverCreateFailure);
    EXPECT_EQ(Failures[0].World, ListeningWorld);
    EXPECT_EQ(Failures[0].Driver, nullptr);
    EXPECT_EQ(ListeningWorld->NetDriver, nullptr);

    // The driver is made but cannot listen: its error text is reported and it is let go.
    Engine->NetDriverDefinitions.Add({FName(TEXT("GameNetDriver")), FName(TEXT("/Script/EngineTests.WorldListenTestNetDriver")),
                                      FName(TEXT("/Script/EngineTests.WorldListenTestNetDriver"))});
    UWorldListenTestNetDriver::bListenSucceeds = false;
    EXPECT_FALSE(ListeningWorld->StartListening(URL));
    ASSERT_EQ(Failures.Num(), 2);
    EXPECT_EQ(Failures[1].Failure, ENetworkFailure::NetDriverListenFailure);
    EXPECT_EQ(Failures[1].Error, FString(TEXT("no port")));
    ASSERT_NE(Failures[1].Driver, nullptr);
    // The failed driver is reported but no longer bound to any world.
    EXPECT_EQ(Failures[1].Driver->GetWorld(), nullptr);
    EXPECT_EQ(ListeningWorld->NetDriver, nullptr);

    // A world that already has a driver.
    Engine->DestroyNamedNetDriver(ListeningWorld, FName(TEXT("GameNetDriver")));
    UWorldListenTestNetDriver::bListenSucceeds = true;
    ASSERT_TRUE(ListeningWorld->StartListening(URL));
    UNetDriver* Listening = ListeningWorld->NetDriver;
    EXPECT_EQ(static_cast<UWorldListenTestNetDriver*>(Listening)->ListenNotify, static_cast<FNetworkNotify*>(ListeningWorld));
    EXPECT_EQ(Listening->GetWorld(), ListeningWorld);
    // A second listen on a world that already has a driver fails with an empty error and keeps the
    // existing driver.
    EXPECT_FALSE(ListeningWorld->StartListening(URL));
    ASSERT_EQ(Failures.Num(), 3);
    EXPECT_EQ(Failures[2].Failure, ENetworkFailure::NetDriverAlreadyExists);
    EXPECT_TRUE(Failures[2].Error.IsEmpty());
    EXPECT_EQ(ListeningWorld->NetDriver, Listening);
    EXPECT_EQ(ListeningWorld->GetNetMode(), NM_ListenServer);
    EXPECT_TRUE(ListeningWorld->IsServer());
}

TEST_F(WorldListeningTest, ClientRateFollowsTheInternetRateUnlessLanPlay)
{
    struct FCase
    {
        const TCHAR* CommandLine;
        int32 InternetRate;
        int32 ClientRate;
        int32 Expected;
    };
    // Expected is the driver's MaxClientRate after listening; e.g. 10000 against 15000 gives
    // 10000, 2500 leaves 15000 because only rates above 2500 count, and 20000 leaves 15000.
    const FCase Cases[] = {
        {TEXT(""), 10000, 15000, 10000},
        // Only rates above 2500 count.
        {TEXT(""), 2500, 15000, 15000},
        {TEXT(""), 2501, 15000, 2501},
        // Never raised.
        {TEXT(""), 20000, 15000, 15000},
        {TEXT("-lanplay"), 10000, 15000, 15000},
    };
    for (const FCase& C : Cases)
    {
        // The command line is set before the world listens, since "-lanplay" is checked then.
        FCommandLine::Set(C.CommandLine);
        // Each case uses a fresh world, because a second listen on a world that already has a
        // driver fails with NetDriverAlreadyExists.
        UWorld* NewOne = MakeGameWorld();
        Engine->CreateNewWorldContext(EWorldContextType::Game).SetCurrentWorld(NewOne);
        UWorldListenTestNetDriver::NextInternetRate = C.InternetRate;
        UWorldListenTestNetDriver::NextClientRate = C.ClientRate;
        FURL URL;
        ASSERT_TRUE(NewOne->StartListening(URL)) << Utf8(C.CommandLine) << C.InternetRate;
        EXPECT_EQ(NewOne->NetDriver->MaxClientRate, C.Expected) << Utf8(C.CommandLine) << " " << C.InternetRate;
        EXPECT_EQ(NewOne->ServerTravelCountdown, 4.0f);
    }
    EXPECT_EQ(Failures.Num(), 0);
}

TEST_F(WorldListeningTest, AListeningDriverReceivesWithItsWorldsTick)
{
    FURL URL;
    ASSERT_TRUE(ListeningWorld->StartListening(URL));
    UNetDriver* Listening = ListeningWorld->NetDriver;
    const float Before = Listening->Time;
    // A 0.25 broadcast on the world's tick dispatch must advance the driver's Time by exactly
    // 0.25, so listening hooks the driver to that event.
    ListeningWorld->OnTickDispatch.Broadcast(0.25f);
    EXPECT_FLOAT_EQ(Listening->Time, Before + 0.25f);
}

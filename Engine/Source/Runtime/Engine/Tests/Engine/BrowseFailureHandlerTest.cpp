// The engine's own handlers of its failure events with a game instance and a local player: the
// instance hears of the failure, the player's controller follows the world across loads, and a
// disconnect sends the context back to the default map.
#include "MapLoadTestSupport.h"

#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/WeakObjectPtrTemplates.h"

// Records what the engine tells it.
class UBrowseTestGameInstance : public UGameInstance
{
    VT_DECLARE_CLASS(UBrowseTestGameInstance, UGameInstance, CLASS_Transient, 0, "/Script/EngineTests", "Game")
public:
    explicit UBrowseTestGameInstance(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Each call is appended in order, so the tests can check both how many failures reached the
    // instance and which ones.
    void HandleTravelError(ETravelFailure FailureType) override { TravelErrors.push_back(FailureType); }
    void HandleNetworkError(ENetworkFailure FailureType, bool bIsServer) override { NetworkErrors.push_back({FailureType, bIsServer}); }

    std::vector<ETravelFailure> TravelErrors;
    // Each entry pairs the failure with the bIsServer flag it came with.
    std::vector<std::pair<ENetworkFailure, bool>> NetworkErrors;
};

VT_IMPLEMENT_CLASS(UBrowseTestGameInstance, UObject)

using namespace MapLoadTest;

namespace
{
class BrowseFailureHandlerTest : public MapLoadTestBase
{
protected:
    // The context is owned by the test instance, and the player joins it at index 0 before the
    // engine's failure handlers are bound. Default is written because a disconnect returns there.
    void SetUp() override
    {
        MapLoadTestBase::SetUp();
        Instance = NewObject<UBrowseTestGameInstance>(Engine, UBrowseTestGameInstance::StaticClass());
        Context->OwningGameInstance = Instance;
        Player = NewObject<ULocalPlayer>(Instance, ULocalPlayer::StaticClass());
        Instance->AddLocalPlayer(Player, 0);
        Engine->BindFailureHandlers();
        WriteMap(TEXT("Arena"));
        WriteMap(TEXT("Default"));
    }

    // Text is appended to the Arena path as URL options. The ASSERT returns from this helper only,
    // so a caller keeps running after a failed load and its next checks report the fallout.
    void Load(const TCHAR* Text)
    {
        FString Error;
        ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *(Map(TEXT("Arena")) + Text), TRAVEL_Absolute), nullptr, Error))
            << Utf8(Error);
    }

    UBrowseTestGameInstance* Instance = nullptr;
    ULocalPlayer* Player = nullptr;
};
}

TEST_F(BrowseFailureHandlerTest, PlayerControllerFollowsTheWorld)
{
    Load(TEXT(""));
    APlayerController* First = Player->PlayerController;
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->Player, Player);
    EXPECT_EQ(First->GetWorld(), Context->World());
    EXPECT_EQ(Context->World()->OwningGameInstance, Instance);

    // Set before the reload to show that loading a new world clears it.
    Player->bSentSplitJoin = true;
    // A weak pointer shows that the first controller dies with the old world, instead of holding
    // it alive.
    const TWeakObjectPtr<APlayerController> OldController(First);
    Load(TEXT(""));
    EXPECT_FALSE(OldController.IsValid());
    EXPECT_FALSE(Player->bSentSplitJoin);
    ASSERT_NE(Player->PlayerController, nullptr);
    EXPECT_EQ(Player->PlayerController->GetWorld(), Context->World());
}

TEST_F(BrowseFailureHandlerTest, TravelFailureDisconnectsToTheDefaultMap)
{
    // Listen puts the option in LastURL, so the check below can see the failure handler strip it.
    Load(TEXT("?Listen"));
    Engine->TravelFailureEvent.Broadcast(Context->World(), ETravelFailure::ClientTravelFailure, TEXT("gone"));
    ASSERT_EQ(Instance->TravelErrors.size(), 1u);
    EXPECT_EQ(Instance->TravelErrors[0], ETravelFailure::ClientTravelFailure);
    EXPECT_EQ(Context->TravelURL, FString(TEXT("?closed")));
    EXPECT_FALSE(Context->LastURL.ContainsOption(TEXT("Listen")));
    // The tick performs the queued "?closed" travel and returns false, and the context lands on
    // the default map.
    EXPECT_FALSE(Engine->TickWorldTravel(*Context, 0.1f));
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Default")));
    EXPECT_NE(Player->PlayerController, nullptr);

    // Without a world the engine does nothing.
    Engine->TravelFailureEvent.Broadcast(nullptr, ETravelFailure::InvalidURL, TEXT(""));
    EXPECT_EQ(Instance->TravelErrors.size(), 1u);
}

TEST_F(BrowseFailureHandlerTest, NetworkFailuresOfTheGameDriver)
{
    // Listen gives the world a game net driver, which the broadcasts below name.
    Load(TEXT("?Listen"));
    UWorld* World = Context->World();
    UNetDriver* Driver = World->NetDriver;
    ASSERT_NE(Driver, nullptr);

    // A listen server keeps running when a client's connection is lost or times out.
    for (ENetworkFailure Failure : {ENetworkFailure::ConnectionLost, ENetworkFailure::ConnectionTimeout})
    {
        Engine->NetworkFailureEvent.Broadcast(World, Driver, Failure, TEXT(""));
        EXPECT_TRUE(Context->TravelURL.IsEmpty());
    }
    ASSERT_EQ(Instance->NetworkErrors.size(), 2u);
    // The instance hears these failures with bIsServer true, because this world is a listen
    // server.
    EXPECT_TRUE(Instance->NetworkErrors[0].second);

    // A driver of another name is not the engine's concern.
    const FName SavedName = Driver->NetDriverName;
    // The name is restored after this check, so the final broadcast comes from the game driver
    // again.
    Driver->NetDriverName = FName(TEXT("BeaconDriver"));
    Engine->NetworkFailureEvent.Broadcast(World, Driver, ENetworkFailure::FailureReceived, TEXT(""));
    EXPECT_EQ(Instance->NetworkErrors.size(), 2u);
    Driver->NetDriverName = SavedName;

    // Any other failure leaves.
    Engine->NetworkFailureEvent.Broadcast(World, Driver, ENetworkFailure::FailureReceived, TEXT(""));
    EXPECT_EQ(Instance->NetworkErrors.size(), 3u);
    EXPECT_EQ(Context->TravelURL, FString(TEXT("?closed")));
}

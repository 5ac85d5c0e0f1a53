// World creation and set-up: the persistent level, the world settings in slot 0, the default
// physics volume, set-up running once, play preparation and the start of play.
#include "WorldTestSupport.h"

#include "GameFramework/DefaultPhysicsVolume.h"
#include "GameFramework/PhysicsVolume.h"
#include "PhysicsEngine/PhysicsSettings.h"
#include "UObject/ReflectionTraits.h"

#include <algorithm>

class WorldSetUpTest : public WorldTestBase
{
};

class UWorldTestUserData : public UAssetUserData
{
    VT_DECLARE_CLASS(UWorldTestUserData, UAssetUserData, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UWorldTestUserData(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

VT_IMPLEMENT_CLASS(UWorldTestUserData, UObject)

TEST_F(WorldSetUpTest, NewWorldHasItsPersistentLevelSettingsAndDefaultPhysicsVolume)
{
    // The counter is built before the world is made, so it sees the creation and both
    // initialisation broadcasts of this one world, and each is expected exactly once.
    FWorldEventCounter Events;
    UWorld* NewOne = MakeGameWorld();
    ASSERT_NE(NewOne, nullptr);

    EXPECT_EQ(Events.Creations, 1);
    EXPECT_EQ(Events.PreInitializations, 1);
    EXPECT_EQ(Events.PostInitializations, 1);
    EXPECT_TRUE(NewOne->bIsSetUp);
    EXPECT_TRUE(NewOne->IsGameWorld());
    EXPECT_TRUE(NewOne->IsAudioEnabled());

    // The persistent level is expected to be outered to the world, owned by it, visible, and the
    // only entry of Levels, as well as the current spawn level.
    ULevel* Level = NewOne->PersistentLevel;
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->GetName(), FString(TEXT("PersistentLevel")));
    EXPECT_EQ(Level->GetOuter(), NewOne);
    EXPECT_EQ(Level->OwningWorld, NewOne);
    EXPECT_TRUE(Level->bIsVisible);
    ASSERT_EQ(NewOne->Levels.Num(), 1);
    EXPECT_EQ(NewOne->Levels[0], Level);
    EXPECT_EQ(NewOne->CurrentLevel, Level);
    // The outermost package of a new world is flagged as holding a map.
    EXPECT_TRUE(NewOne->GetOutermost()->HasAnyPackageFlags(PackageFlag_ContainsMap));

    ASSERT_GT(Level->Actors.Num(), 0);
    // Slot 0 of the persistent level is where the world settings are expected, and both
    // GetWorldSettings and FirstActorAsWorldSettings must return that same actor.
    AWorldSettings* Settings = Cast<AWorldSettings>(Level->Actors[0]);
    ASSERT_NE(Settings, nullptr);
    EXPECT_EQ(NewOne->GetWorldSettings(), Settings);
    EXPECT_EQ(Level->FirstActorAsWorldSettings(), Settings);
    // A new world's settings actor replicates, is always relevant, and has the simulated-proxy
    // remote role.
    EXPECT_TRUE(Settings->bReplicates);
    EXPECT_TRUE(Settings->bAlwaysRelevant);
    EXPECT_EQ(Settings->RemoteRole, ROLE_SimulatedProxy);

    // The default physics volume is expected to be an ADefaultPhysicsVolume placed in the level's
    // actor list, with terminal velocity and fluid friction copied from the shared
    // UPhysicsSettings defaults.
    APhysicsVolume* Volume = NewOne->GetDefaultPhysicsVolume();
    ASSERT_NE(Volume, nullptr);
    EXPECT_TRUE(Volume->IsA(ADefaultPhysicsVolume::StaticClass()));
    EXPECT_EQ(Volume->Priority, -1000000);
    EXPECT_EQ(Volume->TerminalVelocity, UPhysicsSettings::Get()->DefaultTerminalVelocity);
    EXPECT_EQ(Volume->FluidFriction, UPhysicsSettings::Get()->DefaultFluidFriction);
    EXPECT_TRUE(Level->Actors.Contains(Volume));
    // The default volume never joins the list of the other volumes.
    EXPECT_EQ(NewOne->GetNonDefaultPhysicsVolumeCount(), 0);
}

TEST_F(WorldSetUpTest, SetUpWorldRunsOnceAndRaisesNoEventTheSecondTime)
{
    UWorld* NewOne = MakeGameWorld();
    // These are captured after the first set-up so the second call can be compared against them:
    // same actor count, same slot-0 actor, same default volume.
    AActor* Settings = NewOne->PersistentLevel->Actors[0];
    APhysicsVolume* Volume = NewOne->GetDefaultPhysicsVolume();
    const int32 ActorCount = NewOne->PersistentLevel->Actors.Num();

    // This counter only exists for the second call, so its zero counts show that a repeated
    // SetUpWorld raises no initialisation broadcasts.
    FWorldEventCounter Events;
    NewOne->SetUpWorld(FWorldInitOptions::ForMapLoad());
    EXPECT_EQ(Events.PreInitializations, 0);
    EXPECT_EQ(Events.PostInitializations, 0);
    EXPECT_EQ(NewOne->PersistentLevel->Actors.Num(), ActorCount);
    EXPECT_EQ(NewOne->PersistentLevel->Actors[0], Settings);
    EXPECT_EQ(NewOne->GetDefaultPhysicsVolume(), Volume);
}

// A loaded level whose first actor is no settings actor gets one in slot 0; the former first
// actor gives up its name, goes to the new actor's old slot and is destroyed.
TEST_F(WorldSetUpTest, LevelWithoutSettingsGetsThemInSlotZero)
{
    // The fixture world's persistent level starts empty, so the first plain actor spawned lands in
    // slot 0, where set-up would look for the settings.
    AActorTestActor* FormerFirst = World->SpawnActor<AActorTestActor>();
    AActorTestActor* Second = World->SpawnActor<AActorTestActor>();
    ASSERT_NE(FormerFirst, nullptr);
    ASSERT_NE(Second, nullptr);
    ASSERT_EQ(World->PersistentLevel->Actors[0], FormerFirst);

    World->SetUpWorld(FWorldInitOptions::ForMapLoad());

    const TArray<AActor*>& Actors = World->PersistentLevel->Actors;
    ASSERT_GT(Actors.Num(), 0);
    AWorldSettings* Settings = Cast<AWorldSettings>(Actors[0]);
    ASSERT_NE(Settings, nullptr);
    // The new settings actor takes the class name, and the displaced actor is expected to end up
    // under a different name.
    EXPECT_EQ(Settings->GetFName(), AWorldSettings::StaticClass()->GetFName());
    EXPECT_NE(FormerFirst->GetFName(), Settings->GetFName());
    EXPECT_TRUE(FormerFirst->IsPendingKill());
    // The destroyed actor is gone from the list, the second actor stays, and no null hole is left
    // where the actors were swapped.
    EXPECT_FALSE(Actors.Contains(FormerFirst));
    EXPECT_TRUE(Actors.Contains(Second));
    EXPECT_FALSE(Actors.Contains(nullptr));
    // The new settings keep their own components: nothing of the destroyed actor's.
    EXPECT_NE(Settings->RootComponent, FormerFirst->RootComponent);
}

TEST_F(WorldSetUpTest, PrepareActorsForPlayKeepsTheOpenURLWhenTheURLAsksToLoad)
{
    UWorld* NewOne = MakeGameWorld();
    // The original URL is kept so the first call can be checked for leaving the open URL
    // untouched.
    const FURL Original = NewOne->OpenURL;
    NewOne->GameTime = 5.0f;
    NewOne->RealTime = 6.0f;

    // The "load" option is what the assertion below checks for; with it, the first call keeps the
    // open URL and the 5-second game time.
    FURL Loading(nullptr, TEXT("/Game/Maps/Arena?load?Name=Bob"), TRAVEL_Absolute);
    ASSERT_TRUE(Loading.ContainsOption(TEXT("load")));
    NewOne->PrepareActorsForPlay(Loading, false);
    EXPECT_EQ(NewOne->OpenURL.Map, Original.Map);
    EXPECT_EQ(NewOne->OpenURL.Op.Num(), Original.Op.Num());
    EXPECT_EQ(NewOne->GameTime, 5.0f);
    EXPECT_TRUE(NewOne->AreActorsPrepared());
    // Actors were initialised: the settings actor routed its post-initialisation.
    EXPECT_TRUE(NewOne->GetWorldSettings()->bActorInitialized);

    // This second call differs from the first both in lacking "load" and in its flag, and it
    // replaces the open URL and resets game and real time to 0.
    FURL Playing(nullptr, TEXT("/Game/Maps/Arena?Name=Bob"), TRAVEL_Absolute);
    NewOne->PrepareActorsForPlay(Playing, true);
    EXPECT_EQ(NewOne->OpenURL.Map, Playing.Map);
    EXPECT_EQ(NewOne->GameTime, 0.0f);
    EXPECT_EQ(NewOne->RealTime, 0.0f);
}

TEST_F(WorldSetUpTest, BeginPlayForAllActorsRunsOncePerActor)
{
    UWorld* NewOne = MakeGameWorld();
    AActorTestActor* First = NewOne->SpawnActor<AActorTestActor>();
    AActorTestActor* Second = NewOne->SpawnActor<AActorTestActor>();
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    // Preparing actors for play does not by itself start play; only BeginPlayForAllActors below
    // does.
    NewOne->PrepareActorsForPlay(FURL(), true);
    EXPECT_FALSE(NewOne->HasPlayStarted());

    AWorldSettings* Settings = NewOne->GetWorldSettings();
    Settings->BeginPlayForAllActors();
    EXPECT_TRUE(NewOne->HasPlayStarted());
    // The second call must be a no-op: each actor's event log is expected to hold "BeginPlay"
    // exactly once.
    Settings->BeginPlayForAllActors();

    for (AActorTestActor* Actor : {First, Second})
    {
        EXPECT_EQ(std::count(Actor->Events.begin(), Actor->Events.end(), std::string("BeginPlay")), 1);
    }
    // Starting the match on the settings sets the world's match-running flag.
    Settings->MarkMatchStarted();
    EXPECT_TRUE(NewOne->bMatchRunning);
}

TEST_F(WorldSetUpTest, LevelWithoutActorsHasNoWorldSettings)
{
    // The plain fixture world has no actors at all, so there is no settings actor, gravity queries
    // answer 0, and neither preparation nor play has happened.
    ASSERT_EQ(World->PersistentLevel->Actors.Num(), 0);
    EXPECT_EQ(World->GetWorldSettings(), nullptr);
    EXPECT_EQ(World->GetWorldSettings(false, true), nullptr);
    EXPECT_EQ(World->QueryGravityZ(), 0.0f);
    EXPECT_FALSE(World->AreActorsPrepared());
    EXPECT_FALSE(World->HasPlayStarted());

    // A plain actor in slot 0 is found only by the unchecked form.
    AActorTestActor* Plain = World->SpawnActor<AActorTestActor>();
    EXPECT_EQ(World->GetWorldSettings(), nullptr);
    EXPECT_EQ(World->GetWorldSettings(false, true), reinterpret_cast<AWorldSettings*>(Plain));
}

TEST_F(WorldSetUpTest, GravityFollowsTheSettingsAndThePhysicsDefault)
{
    UWorld* NewOne = MakeGameWorld();
    AWorldSettings* Settings = NewOne->GetWorldSettings();
    UPhysicsSettings* Physics = UPhysicsSettings::Get();
    // UPhysicsSettings is shared by every test, so its gravity default is saved here and restored
    // before the dilation checks.
    const float SavedDefault = Physics->DefaultGravityZ;

    EXPECT_EQ(NewOne->QueryGravityZ(), SavedDefault);
    Physics->DefaultGravityZ = -500.0f;
    // With no gravity set on the settings, the world follows the physics default: changing it to
    // -500 changes both the queried gravity and the settings' WorldGravityZ.
    EXPECT_EQ(NewOne->QueryGravityZ(), -500.0f);
    EXPECT_EQ(Settings->WorldGravityZ, -500.0f);

    Settings->GlobalGravityZ = -100.0f;
    Settings->bGlobalGravitySet = true;
    // Setting the global gravity flag makes GetGravityZ answer the global value, -100.
    EXPECT_EQ(Settings->GetGravityZ(), -100.0f);

    Settings->bWorldGravitySet = true;
    Settings->WorldGravityZ = -42.0f;
    // Once the world gravity flag is also set, its value, -42, wins over the global -100.
    EXPECT_EQ(Settings->GetGravityZ(), -42.0f);
    Physics->DefaultGravityZ = SavedDefault;

    Settings->TimeDilation = 2.0f;
    Settings->VorurevTimeDilation = 0.5f;
    Settings->DemoPlayTimeDilation = 3.0f;
    // With the three dilation fields set to 2, 0.5 and 3, the effective dilation is expected to be
    // 3.
    EXPECT_EQ(Settings->GetEffectiveTimeDilation(), 3.0f);
}

TEST_F(WorldSetUpTest, TearDownBroadcastsCleanupAndForgetsReplicatedActors)
{
    UWorld* NewOne = MakeGameWorld();
    // Listing the settings actor puts one entry in ReplicatedActors, which tear-down must empty
    // while broadcasting one cleanup event.
    NewOne->ListReplicatedActor(NewOne->GetWorldSettings());
    ASSERT_TRUE(NewOne->ReplicatedActors.Contains(NewOne->GetWorldSettings()));
    FWorldEventCounter Events;
    NewOne->TearDownWorld(true, true);
    EXPECT_EQ(Events.Cleanups, 1);
    EXPECT_EQ(NewOne->ReplicatedActors.Num(), 0);
}

TEST_F(WorldSetUpTest, SettingsKeepOneUserDataPerClass)
{
    UWorld* NewOne = MakeGameWorld();
    AWorldSettings* Settings = NewOne->GetWorldSettings();
    UWorldTestUserData* First = NewObject<UWorldTestUserData>(Settings, UWorldTestUserData::StaticClass());
    UWorldTestUserData* Second = NewObject<UWorldTestUserData>(Settings, UWorldTestUserData::StaticClass());
    // The null attach is expected to add nothing, and the second object of the same class replaces
    // the first, leaving one entry, Second.
    Settings->AttachUserData(nullptr);
    Settings->AttachUserData(First);
    Settings->AttachUserData(Second);
    ASSERT_EQ(Settings->AssetUserData.Num(), 1);
    EXPECT_EQ(Settings->FindUserDataOfClass(UWorldTestUserData::StaticClass()), Second);
    // A class with no attached entry finds nothing.
    EXPECT_EQ(Settings->FindUserDataOfClass(AWorldSettings::StaticClass()), nullptr);

    // Removal takes only the first matching entry.
    Settings->AssetUserData.Add(First);
    // After the Add the list is [Second, First]; dropping by class removes only Second, leaving
    // First in slot 0.
    Settings->DropUserDataOfClass(UWorldTestUserData::StaticClass());
    ASSERT_EQ(Settings->AssetUserData.Num(), 1);
    EXPECT_EQ(Settings->AssetUserData[0], First);
}

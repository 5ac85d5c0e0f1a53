// The world's registries and queries: no duplicates where the lists keep none, the default
// physics volume left out, the replicated-actor list's swap removal, dead weak entries, the
// level list and the parameter collection instances.
#include "WorldTestSupport.h"

#include "Camera/CameraActor.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DefaultPhysicsVolume.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PhysicsVolume.h"
#include "GameFramework/PlayerController.h"
#include "Materials/MaterialParameterCollection.h"

namespace
{
class WorldRegistriesTest : public WorldTestBase
{
protected:
    // Creates an object outered to the persistent level without spawning it, so it is not added to
    // the level's Actors array.
    template <class T>
    T* Make()
    {
        return NewObject<T>(World->PersistentLevel, T::StaticClass());
    }
};
}

TEST_F(WorldRegistriesTest, ListsKeepTheirRules)
{
    APlayerController* Player = Make<APlayerController>();
    AController* Plain = Make<AController>();
    World->ListController(Player);
    // The duplicate listing is ignored; a player controller goes into both lists and a plain one
    // only into ControllerRefs, giving 2 and 1.
    World->ListController(Player);
    World->ListController(Plain);
    EXPECT_EQ(World->ControllerRefs.Num(), 2);
    ASSERT_EQ(World->PlayerControllerRefs.Num(), 1);
    EXPECT_EQ(World->GetFirstPlayerController(), Player);
    World->UnlistController(Player);
    EXPECT_EQ(World->ControllerRefs.Num(), 1);
    EXPECT_EQ(World->PlayerControllerRefs.Num(), 0);
    EXPECT_EQ(World->GetFirstPlayerController(), nullptr);

    APhysicsVolume* Volume = Make<APhysicsVolume>();
    ADefaultPhysicsVolume* DefaultVolume = Make<ADefaultPhysicsVolume>();
    // The default volume is listed but left out of the non-default count.
    World->ListPhysicsVolume(DefaultVolume);
    EXPECT_EQ(World->GetNonDefaultPhysicsVolumeCount(), 0);
    World->ListPhysicsVolume(Volume);
    // The physics-volume list keeps duplicates (count 2), yet one unlist below removes both
    // entries.
    World->ListPhysicsVolume(Volume);
    EXPECT_EQ(World->GetNonDefaultPhysicsVolumeCount(), 2);
    World->UnlistPhysicsVolume(Volume);
    EXPECT_EQ(World->GetNonDefaultPhysicsVolumeCount(), 0);

    ACameraActor* Camera = Make<ACameraActor>();
    World->ListAutoCamera(Camera);
    World->ListAutoCamera(Camera);
    EXPECT_EQ(World->AutoCameraRefs.Num(), 1);

    // Unlisting a pawn tells its controller first.
    APawn* Pawn = Make<APawn>();
    // The controller and pawn are linked both ways so the unlist can be seen clearing the
    // controller's side.
    Plain->Pawn = Pawn;
    Pawn->Controller = Plain;
    World->ListPawn(Pawn);
    World->ListPawn(Pawn);
    EXPECT_EQ(World->PawnRefs.Num(), 1);
    World->UnlistPawn(Pawn);
    EXPECT_EQ(World->PawnRefs.Num(), 0);
    EXPECT_EQ(Plain->Pawn, nullptr);
}

TEST_F(WorldRegistriesTest, UnlistingAReplicatedActorMovesTheLastIntoItsPlace)
{
    AActorTestActor* A = Make<AActorTestActor>();
    AActorTestActor* B = Make<AActorTestActor>();
    AActorTestActor* C = Make<AActorTestActor>();
    for (AActor* Actor : {static_cast<AActor*>(A), static_cast<AActor*>(B), static_cast<AActor*>(C), static_cast<AActor*>(A)})
    {
        // Listing A a second time is refused, leaving [A, B, C].
        World->ListReplicatedActor(Actor);
    }
    ASSERT_EQ(World->ReplicatedActors.Num(), 3);
    // Removing A from slot 0 moves the last entry, C, into that slot: [A, B, C] becomes [C, B].
    World->UnlistReplicatedActor(A);
    ASSERT_EQ(World->ReplicatedActors.Num(), 2);
    EXPECT_EQ(World->ReplicatedActors[0], C);
    EXPECT_EQ(World->ReplicatedActors[1], B);

    // Refused: none, pending kill, or of a level that is not the world's.
    World->ListReplicatedActor(nullptr);
    AActorTestActor* Doomed = Make<AActorTestActor>();
    Doomed->MarkPendingKill();
    World->ListReplicatedActor(Doomed);
    UWorld* Other = NewWorld();
    // An actor outered to another world's persistent level is refused, like the null and
    // pending-kill actors.
    World->ListReplicatedActor(NewObject<AActorTestActor>(Other->PersistentLevel, AActorTestActor::StaticClass()));
    EXPECT_EQ(World->ReplicatedActors.Num(), 2);
}

TEST_F(WorldRegistriesTest, FirstPlayerControllerLooksOnlyAtTheFirstEntry)
{
    APlayerController* First = Make<APlayerController>();
    APlayerController* Second = Make<APlayerController>();
    ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
    Second->Player = Local;
    World->ListController(First);
    World->ListController(Second);
    EXPECT_EQ(World->GetFirstPlayerController(), First);
    EXPECT_EQ(World->FirstLocalPlayer(), Local);

    First->MarkPendingKill();
    // Only slot 0 is read, so a dead first entry yields null even though Second is alive.
    EXPECT_EQ(World->GetFirstPlayerController(), nullptr);
    // The reader of local players skips the dead entry.
    EXPECT_EQ(World->FirstLocalPlayer(), Local);
    // Marking a controller pending kill does not unlist it.
    EXPECT_EQ(World->PlayerControllerRefs.Num(), 2);
}

TEST_F(WorldRegistriesTest, QueriesOfAWorldWithoutDrivers)
{
    EXPECT_TRUE(World->IsServer());
    // Without drivers the world is standalone and still counts as a server.
    EXPECT_EQ(World->GetNetMode(), NM_Standalone);
    World->GameTime = 10.0f;
    // 10 minus 4 gives 6.
    EXPECT_EQ(World->TimeSince(4.0f), 6.0f);
    World->OpenURL.Host = TEXT("10.0.0.2");
    World->OpenURL.Port = 7777;
    EXPECT_EQ(World->AddressText(), FString(TEXT("10.0.0.2:7777")));
    EXPECT_TRUE(World->OwnsObject(Make<AActorTestActor>()));
    EXPECT_FALSE(World->OwnsObject(nullptr));

    EXPECT_FALSE(World->AppendLevel(nullptr));
    int32 Changes = 0;
    World->OnLevelsChanged.AddLambda([&Changes]() { ++Changes; });
    ULevel* Streamed = NewObject<ULevel>(World);
    // A repeated append still returns true and fires OnLevelsChanged, but the level is stored
    // once: two levels (persistent plus streamed) and two change events.
    EXPECT_TRUE(World->AppendLevel(Streamed));
    EXPECT_TRUE(World->AppendLevel(Streamed));
    EXPECT_EQ(World->GetNumLevels(), 2);
    EXPECT_EQ(World->FindLevelIndex(Streamed), 1);
    EXPECT_EQ(Changes, 2);

    Make<AActorTestActor>();
    World->PersistentLevel->Actors.Add(Make<AActorTestActor>());
    Streamed->Actors.Add(NewObject<AActorTestActor>(Streamed, AActorTestActor::StaticClass()));
    // Only actors in the levels' Actors arrays are counted; the bare Make adds nothing, so one
    // persistent and one streamed actor give 2.
    EXPECT_EQ(World->CountActors(), 2);
}

TEST_F(WorldRegistriesTest, ACollectionHasOneInstanceTheNewest)
{
    UMaterialParameterCollection* Collection =
        NewObject<UMaterialParameterCollection>(GetTransientPackageObject(), UMaterialParameterCollection::StaticClass());
    World->AddCollectionInstance(Collection, false);
    UMaterialParameterCollectionInstance* Older = World->FindCollectionInstance(Collection);
    ASSERT_NE(Older, nullptr);
    // Adding with true replaces the older instance with a new one bound to this world, and the
    // loop checks that exactly one instance matches the collection.
    World->AddCollectionInstance(Collection, true);
    UMaterialParameterCollectionInstance* Newer = World->FindCollectionInstance(Collection);
    ASSERT_NE(Newer, nullptr);
    EXPECT_NE(Newer, Older);
    EXPECT_EQ(Newer->GetWorld(), World);
    int32 Matching = 0;
    for (UMaterialParameterCollectionInstance* Instance : World->ParameterCollectionInstances)
    {
        Matching += Instance->GetCollection() == Collection ? 1 : 0;
    }
    EXPECT_EQ(Matching, 1);
    Collection->MarkPendingKill();
}

// Detaching keeps the slot; an actor missing from its level's array while transactional means
// the array is corrupt, which ends the program.
TEST_F(WorldRegistriesTest, DetachActorKeepsTheSlotAndGuardsTheArray)
{
    AActorTestActor* Kept = World->SpawnActor<AActorTestActor>();
    AActorTestActor* Detached = World->SpawnActor<AActorTestActor>();
    World->ListReplicatedActor(Detached);
    const int32 Count = World->PersistentLevel->Actors.Num();
    // Detaching with true leaves the array length unchanged while the actor can no longer be found
    // in it, and drops it from the replicated list.
    World->DetachActor(Detached, true);
    EXPECT_EQ(World->PersistentLevel->Actors.Num(), Count);
    EXPECT_EQ(World->PersistentLevel->Actors.Find(Detached), INDEX_NONE);
    EXPECT_TRUE(World->PersistentLevel->Actors.Contains(Kept));
    EXPECT_FALSE(World->ReplicatedActors.Contains(Detached));

    AActorTestActor* Stray = Make<AActorTestActor>();
    // Stray was never added to the Actors array, and with the transactional flag set, detaching it
    // ends the program.
    Stray->SetFlags(RF_Transactional);
    const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
    // Threadsafe style runs the dying statement in a fresh process; the previous style is put back
    // afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(World->DetachActor(Stray, false), "Could not remove actor .*ActorTestActor.* from world \\(check level is /Engine/Transient");
    GTEST_FLAG_SET(death_test_style, SavedStyle);
}

// Pending map changes: preparing while one is in progress, committing before the packages have
// arrived, the conditional commit that waits for them, packages without a level, queued
// streaming-status updates, and a map load that cancels a prepared change.
#include "MapLoadTestSupport.h"

#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "UObject/AsyncLoading.h"

using namespace MapLoadTest;

namespace
{
// Each test starts with Arena loaded as the context's running world, which the fixture keeps in
// World.
class MapLoadPendingMapChangeTest : public MapLoadTestBase
{
protected:
    void SetUp() override
    {
        // The base set-up mounts the content root and creates the engine and context, so it must
        // run before the map is written and loaded.
        MapLoadTestBase::SetUp();
        WriteMap(TEXT("Arena"));
        FString Error;
        // If this load fails, the ASSERT ends the set-up and World stays null.
        ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
        World = Context->World();
    }

    // PrepareMapChange and the streaming levels compare long package names as FNames, so tests
    // build them here.
    FName Name(const TCHAR* Short) const { return FName(*Map(Short)); }

    // Scans the world's streaming levels in order, skipping entries that are not ULevelStreaming,
    // and returns the first whose level package matches. It returns null when none does, which
    // callers assert against before dereferencing.
    ULevelStreaming* StreamingLevelOf(FName PackageName) const
    {
        for (UObject* Object : World->StreamingLevels)
        {
            ULevelStreaming* Streaming = Cast<ULevelStreaming>(Object);
            if (Streaming != nullptr && Streaming->GetLevelPackageFName() == PackageName)
            {
                return Streaming;
            }
        }
        return nullptr;
    }

    // The tests compare Context->World() with this pointer to show that a commit keeps the same
    // world object.
    UWorld* World = nullptr;
};
}

TEST_F(MapLoadPendingMapChangeTest, PreparedTwiceCommittedTooEarlyThenCommittedConditionally)
{
    WriteMap(TEXT("Next"));
    WriteMap(TEXT("Other"));
    // With nothing prepared, the commit fails and leaves a description of why.
    EXPECT_FALSE(Engine->IsPreparingMapChange(*Context));
    EXPECT_FALSE(Engine->CommitMapChange(*Context));
    EXPECT_EQ(Context->PendingMapChangeFailureDescription, FString(TEXT("No map change is being prepared")));

    // Preparing records the single requested name both on the context and in the world's
    // PreparingLevelNames.
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, {Name(TEXT("Next"))}));
    EXPECT_TRUE(Engine->IsPreparingMapChange(*Context));
    ASSERT_EQ(World->PreparingLevelNames.Num(), 1);

    // A second change waits for the first, which stays as it was.
    EXPECT_FALSE(Engine->PrepareMapChange(*Context, {Name(TEXT("Other"))}));
    EXPECT_EQ(Context->PendingMapChangeFailureDescription, FString(TEXT("Current map change still in progress")));
    ASSERT_EQ(Context->LevelsToLoadForPendingMapChange.Num(), 1);
    EXPECT_EQ(Context->LevelsToLoadForPendingMapChange[0], Name(TEXT("Next")));
    EXPECT_EQ(World->PreparingLevelNames[0], Name(TEXT("Next")));

    // Nothing has loaded yet.
    EXPECT_FALSE(Engine->CommitMapChange(*Context));
    // No WaitForAsyncLoading has run yet, so the packages have not arrived and the commit refuses.
    EXPECT_EQ(Context->PendingMapChangeFailureDescription, FString(TEXT("Map change is not ready yet")));
    EXPECT_TRUE(Engine->IsPreparingMapChange(*Context));

    // Without the request the conditional commit does nothing.
    Engine->ConditionalCommitMapChange(*Context);
    EXPECT_TRUE(Engine->IsPreparingMapChange(*Context));

    // The request flag is read back through the world, and only a set flag lets the conditional
    // commit act.
    Engine->SetShouldCommitPendingMapChange(World, true);
    EXPECT_TRUE(Engine->ShouldCommitPendingMapChange(World));
    // No wait for loading comes before this call, so the expectations below require it to finish
    // the pending load itself.
    Engine->ConditionalCommitMapChange(*Context);
    EXPECT_FALSE(Engine->IsPreparingMapChange(*Context));
    // A successful commit clears the request flag, the loaded list, the failure text and the
    // world's preparing names.
    EXPECT_FALSE(Engine->ShouldCommitPendingMapChange(World));
    EXPECT_TRUE(Context->LoadedLevelsForPendingMapChange.IsEmpty());
    EXPECT_TRUE(Context->PendingMapChangeFailureDescription.IsEmpty());
    EXPECT_TRUE(World->PreparingLevelNames.IsEmpty());

    // The world keeps running with the new map's level streamed in as its persistent level.
    EXPECT_EQ(Context->World(), World);
    EXPECT_EQ(World->CommittedPersistentLevelName, Name(TEXT("Next")));
    EXPECT_EQ(World->AllowLevelLoadOverride, 3);
    ULevelStreaming* Streaming = StreamingLevelOf(Name(TEXT("Next")));
    ASSERT_NE(Streaming, nullptr);
    EXPECT_TRUE(Streaming->IsA(ULevelStreamingPersistent::StaticClass()));
    // The name is the prefix plus the long package name; with a root of "/MapLoad42_1" it reads
    // "LevelStreamingPersistent_/MapLoad42_1/Next".
    EXPECT_EQ(Streaming->GetName(), FString::Printf(TEXT("LevelStreamingPersistent_%s"), *Map(TEXT("Next"))));
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_TRUE(Streaming->bShouldBeVisible);
    ASSERT_NE(Streaming->LoadedLevel, nullptr);
    EXPECT_EQ(Streaming->LoadedLevel->GetOutermost()->GetName(), Map(TEXT("Next")));
    EXPECT_NE(World->Levels.Find(Streaming->LoadedLevel), INDEX_NONE);
    // The original persistent level stays at index 0, and the committed level is added after it.
    EXPECT_EQ(World->Levels[0], World->PersistentLevel);
}

TEST_F(MapLoadPendingMapChangeTest, PackagesWithoutALevelCountAsArrived)
{
    WriteMap(TEXT("Next"));
    const FString NoWorld = WriteMap(TEXT("NoWorld"), FMapWriteOptions{false});
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, {Name(TEXT("Next")), FName(*NoWorld), Name(TEXT("Missing"))}));
    // LoadedLevelsForPendingMapChange fills only once the asynchronous loads have finished.
    WaitForAsyncLoading();

    // There is one slot per requested name; the package without a world and the missing name each
    // leave null.
    ASSERT_EQ(Context->LoadedLevelsForPendingMapChange.Num(), 3);
    int32 Nulls = 0;
    for (ULevel* Level : Context->LoadedLevelsForPendingMapChange)
    {
        Nulls += Level == nullptr ? 1 : 0;
    }
    EXPECT_EQ(Nulls, 2);
    // The failure text names the package without a world, not the missing one.
    EXPECT_EQ(Context->PendingMapChangeFailureDescription, FString::Printf(TEXT("Couldn't find level in package %s"), *NoWorld));

    // This is the overload that takes the world, and it commits despite the two null entries.
    EXPECT_TRUE(Engine->CommitMapChange(World));
    ULevelStreaming* Streaming = StreamingLevelOf(Name(TEXT("Next")));
    ASSERT_NE(Streaming, nullptr);
    ASSERT_NE(Streaming->LoadedLevel, nullptr);
    EXPECT_NE(World->Levels.Find(Streaming->LoadedLevel), INDEX_NONE);
}

TEST_F(MapLoadPendingMapChangeTest, QueuedStreamingUpdatesApplyAtTheCommit)
{
    WriteMap(TEXT("Next"));
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, {Name(TEXT("Next"))}));
    // The new persistent level is asked to stay loaded but hidden; the persistent streaming
    // level is visible whatever its flag says.
    Engine->AddPendingLevelStreamingStatusUpdate(World, Name(TEXT("Next")), true, false, 2);
    // The update is queued on the context and held until the commit applies it.
    ASSERT_EQ(Context->PendingLevelStreamingStatusUpdates.Num(), 1);
    WaitForAsyncLoading();
    EXPECT_TRUE(Engine->CommitMapChange(*Context));

    EXPECT_TRUE(Context->PendingLevelStreamingStatusUpdates.IsEmpty());
    ULevelStreaming* Streaming = StreamingLevelOf(Name(TEXT("Next")));
    ASSERT_NE(Streaming, nullptr);
    EXPECT_TRUE(Streaming->bShouldBeLoaded);
    EXPECT_FALSE(Streaming->bShouldBeVisible);
    EXPECT_EQ(Streaming->CurrentLodIndex, 2);
    ASSERT_NE(Streaming->LoadedLevel, nullptr);
    EXPECT_NE(World->Levels.Find(Streaming->LoadedLevel), INDEX_NONE);
    // After the commit, the streaming level is not left in the root set.
    EXPECT_FALSE(Streaming->HasAnyFlags(RF_RootSet));

    // A world no context holds never commits, and asking makes no context.
    const int32 Contexts = Engine->GetWorldContexts().Num();
    UWorld* Stray = NewObject<UWorld>(GetTransientPackageObject());
    // Stray is never given to a context, so the lookup finds none and must not create one.
    EXPECT_FALSE(Engine->ShouldCommitPendingMapChange(Stray));
    EXPECT_EQ(Engine->GetWorldContexts().Num(), Contexts);
}

TEST_F(MapLoadPendingMapChangeTest, MapLoadCancelsAPreparedChange)
{
    WriteMap(TEXT("Next"));
    ASSERT_TRUE(Engine->PrepareMapChange(*Context, {Name(TEXT("Next"))}));
    Engine->SetShouldCommitPendingMapChange(World, true);
    FString Error;
    // This reloads Arena over the prepared and requested change, which has not yet been committed.
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, *Map(TEXT("Arena")), TRAVEL_Absolute), nullptr, Error)) << Utf8(Error);
    EXPECT_FALSE(Engine->IsPreparingMapChange(*Context));
    EXPECT_TRUE(Context->LoadedLevelsForPendingMapChange.IsEmpty());
    EXPECT_FALSE(Context->bShouldCommitPendingMapChange);
    // This checks the reloaded world, a different object from the fixture's World.
    EXPECT_TRUE(Context->World()->PreparingLevelNames.IsEmpty());
}

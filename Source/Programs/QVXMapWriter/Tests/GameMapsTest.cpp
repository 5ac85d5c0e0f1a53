// The game's maps as the game reads them: written into a content root of the test's own and
// loaded back from disk.
#include "GameMaps.h"

#include "QVXTestSupport.h"

#include "Components/SceneComponent.h"
#include "DistributionPod.h"
#include "GameFramework/PlayerStart.h"
#include "GameModes/DeathMatch_GameMode.h"
#include "LevelGenerator.h"
#include "LightProj.h"
#include "StandIns/BP_Session_Launcher_C.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"

#include <filesystem>
#include <set>
#include <unistd.h>

namespace
{
    // The maps are written once per process and loaded once each; every test reads them.
    class GameMapsTest : public testing::Test
    {
    protected:
        // Runs once before the suite. It starts the object system and clears any folder left by an
        // earlier process with the same id. It then mounts Root on that folder and writes all
        // three maps; a failed write aborts setup.
        static void SetUpTestSuite()
        {
            StartObjectSystemForGameTests();
            std::filesystem::remove_all(Folder);
            std::filesystem::create_directories(Folder);
            FPackageName::MountContentRoot(Root, FString((Folder.string() + "/").c_str()));
            ASSERT_TRUE(QVXGameMaps::WriteGameMaps(Root));
        }

        // Removes the written maps after the last test.
        static void TearDownTestSuite() { std::filesystem::remove_all(Folder); }

        // Loads Maps/<Name> from the mounted root and finds the world object inside that has the
        // map's name. Gives null when the package does not load.
        static UWorld* Load(const TCHAR* Name)
        {
            UPackage* Package = LoadPackage(nullptr, *(Root + TEXT("Maps/") + Name), 0);
            return Package != nullptr ? FindObject<UWorld>(Package, Name) : nullptr;
        }

        // Collects the persistent level's actors of type TActor; Cast skips null entries and other
        // classes.
        template <typename TActor>
        static TArray<TActor*> ActorsOf(UWorld& World)
        {
            TArray<TActor*> Found;
            for (AActor* Actor : World.PersistentLevel->Actors)
            {
                if (TActor* Typed = Cast<TActor>(Actor))
                {
                    Found.Add(Typed);
                }
            }
            return Found;
        }

        // Positions are read from the root's relative location, which is where Place sets them.
        static FVector Where(const AActor& Actor) { return Actor.GetRootComponent()->RelativeLocation; }

        static const FString Root;
        static const std::filesystem::path Folder;
    };

    // The process id keeps the mount point and folder apart from those of other test processes
    // running at the same time.
    const FString GameMapsTest::Root = FString::Printf(TEXT("/GameMapsTest%d/"), int32(getpid()));
    const std::filesystem::path GameMapsTest::Folder =
        std::filesystem::temp_directory_path() / ("GameMapsTest-" + std::to_string(getpid()));

    // Respawn starts carry no tag, whose text None holds no "ps", so only the PS00 to PS15 starts
    // match.
    bool IsFirstSpawnTag(const APlayerStart& Start)
    {
        return Start.PlayerStartTag.ToString().ToLower().Contains(TEXT("ps"));
    }
}

TEST_F(GameMapsTest, ArenaRunsTheDeathMatchWithSixteenOrderedStartsAndRespawnStarts)
{
    UWorld* Arena = Load(TEXT("Arena"));
    ASSERT_NE(Arena, nullptr);
    ASSERT_NE(Arena->PersistentLevel, nullptr);
    // The level's first actor is expected to be its world settings, which carry the game mode.
    AWorldSettings* Settings = Cast<AWorldSettings>(Arena->PersistentLevel->Actors[0]);
    ASSERT_NE(Settings, nullptr);
    EXPECT_EQ(Settings->DefaultGameMode, ADeathMatch_GameMode::StaticClass());

    TArray<APlayerStart*> Ordered;
    TArray<APlayerStart*> Respawn;
    for (APlayerStart* Start : ActorsOf<APlayerStart>(*Arena))
    {
        (IsFirstSpawnTag(*Start) ? Ordered : Respawn).Add(Start);
    }
    ASSERT_EQ(Ordered.Num(), 16);
    EXPECT_GT(Respawn.Num(), 0);
    // After sorting by tag, position Index must hold the two-digit tag PS<Index>.
    ADeathMatch_GameMode::SortPlayerStartsByTag(Ordered);
    std::set<std::pair<float, float>> Places;
    for (int32 Index = 0; Index < Ordered.Num(); ++Index)
    {
        EXPECT_EQ(Utf8(Ordered[Index]->PlayerStartTag.ToString()), Utf8(FString::Printf(TEXT("PS%02d"), Index)));
        Places.insert({ Where(*Ordered[Index]).X, Where(*Ordered[Index]).Y });
    }
    // Each first spawn has its own place, inside the arena's bounds.
    EXPECT_EQ(Places.size(), 16u);
    for (APlayerStart* Start : Ordered)
    {
        EXPECT_LT(Where(*Start).Size(), 51660.f);
    }
}

TEST_F(GameMapsTest, ArenaPlacesTheRingGeneratorPodsAndProjectorsEachWithASceneRoot)
{
    UWorld* Arena = Load(TEXT("Arena"));
    ASSERT_NE(Arena, nullptr);
    for (AActor* Actor : Arena->PersistentLevel->Actors)
    {
        // World settings are skipped; they are not placed through Place.
        if (Actor != nullptr && !Actor->IsA(AWorldSettings::StaticClass()))
        {
            ASSERT_NE(Actor->GetRootComponent(), nullptr) << Utf8(Actor->GetName());
            // The root must be owned by its actor, as Place makes it when it creates one.
            EXPECT_EQ(Actor->GetRootComponent()->GetOuter(), Actor) << Utf8(Actor->GetName());
        }
    }

    const TArray<ALevelGenerator*> Generators = ActorsOf<ALevelGenerator>(*Arena);
    ASSERT_EQ(Generators.Num(), 1);
    // A generator at the origin would give a ring of radius zero.
    EXPECT_GT(Where(*Generators[0]).Size(), 0.f) << "the ring's radius is the generator's distance from its centre";

    std::set<int32> PodTypes;
    for (ADistributionPod* Pod : ActorsOf<ADistributionPod>(*Arena))
    {
        PodTypes.insert(Pod->Type_Collectible);
    }
    EXPECT_EQ(PodTypes, (std::set<int32>{ 0, 1, 2, 3, 4 }));

    const TArray<ALightProj*> Projectors = ActorsOf<ALightProj>(*Arena);
    ASSERT_FALSE(Projectors.IsEmpty());
    for (ALightProj* Projector : Projectors)
    {
        EXPECT_EQ(Projector->Angle_Axes, 30.f);
        EXPECT_EQ(Projector->Duree_Avant_Changement_Secondes, 5.f);
    }
    EXPECT_EQ(ActorsOf<ABP_Session_Launcher_C>(*Arena).Num(), 1);
}

TEST_F(GameMapsTest, EntryHoldsTheLauncherUnderTheConfiguredGameModeAndTransitionIsEmpty)
{
    UWorld* Entry = Load(TEXT("Entry"));
    ASSERT_NE(Entry, nullptr);
    // Entry sets no game mode of its own, so DefaultGameMode must be null.
    EXPECT_EQ(Cast<AWorldSettings>(Entry->PersistentLevel->Actors[0])->DefaultGameMode, nullptr);
    EXPECT_EQ(ActorsOf<ABP_Session_Launcher_C>(*Entry).Num(), 1);

    UWorld* Transition = Load(TEXT("Transition"));
    ASSERT_NE(Transition, nullptr);
    // Transition places no actors, so only its world settings remain.
    ASSERT_EQ(Transition->PersistentLevel->Actors.Num(), 1);
    EXPECT_NE(Cast<AWorldSettings>(Transition->PersistentLevel->Actors[0]), nullptr);
}

// The "stat" command's group toggles and the names of statistics files.
#include "Stats/StatCommands.h"

#include "Async/TaskGraph.h"
#include "Containers/Set.h"
#include "Misc/CommandLine.h"
#include "Misc/EngineVersion.h"
#include "Misc/OutputDevice.h"

#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Discards all output so commands can run without a log.
    class FNullDevice : public FOutputDevice
    {
    public:
        void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
    };

    // Converts to UTF-8 for std::string events and gtest messages; the third argument adds room
    // for the terminator.
    std::string Utf8(const FString& Text)
    {
        const FWideToUtf8 Converted(*Text, Text.Len(), 1);
        return std::string(Converted.Get());
    }

    // A stand-in for the viewport client: answers the query from its list of displayed
    // groups, switches groups on show and hide, and records every event in order.
    class StatCommandsTest : public testing::Test
    {
    protected:
        // Saves the command line for TearDown and starts the task graph with the game thread
        // attached, so commands that queue work for the game thread have a queue to reach.
        void SetUp() override
        {
            SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
            FTaskGraph::Startup(8);
            FTaskGraph::Get().AttachThread(ETaskThread::GameThread);
        }

        // The events are globals that outlive the fixture, so every listener added here is removed
        // by handle; one left behind would call into a destroyed fixture in later tests. The
        // map-name provider and command line are reset too.
        void TearDown() override
        {
            for (uint64 Handle : QueryHandles)
            {
                GStatGroupQueryEvent.RemoveByHandle(Handle);
            }
            GStatGroupShowEvent.RemoveByHandle(ShowHandle);
            GStatGroupHideEvent.RemoveByHandle(HideHandle);
            GStatHideAllEvent.RemoveByHandle(HideAllHandle);
            FTaskGraph::Shutdown();
            GStatsFileMapNameProvider = FStatsFileMapNameProvider();
            FCommandLine::Set(*SavedCommandLine);
        }

        // Show adds the group to Displayed, hide removes it and hide-all empties it, so Displayed
        // mirrors what the toggles asked for.
        void ListenToToggles()
        {
            ShowHandle = GStatGroupShowEvent.AddLambda([this](const FString& Group) {
                Events.push_back("show " + Utf8(Group));
                Displayed.Add(Group);
            });
            HideHandle = GStatGroupHideEvent.AddLambda([this](const FString& Group) {
                Events.push_back("hide " + Utf8(Group));
                Displayed.Remove(Group);
            });
            HideAllHandle = GStatHideAllEvent.AddLambda([this](bool bAllViewports) {
                Events.push_back(bAllViewports ? "hide all viewports" : "hide this viewport");
                Displayed.Empty();
            });
        }

        // With bAnswer false the listener records the query but leaves bShownHere as the
        // broadcaster set it; handles go in a vector because a test may add several listeners.
        void ListenToQueries(bool bAnswer)
        {
            QueryHandles.push_back(GStatGroupQueryEvent.AddLambda([this, bAnswer](const FString& Group, bool& bShownHere, bool&) {
                Events.push_back("query " + Utf8(Group));
                if (bAnswer)
                {
                    bShownHere = Displayed.Contains(Group);
                }
            }));
        }

        // Sends the command to every registered exec handler; each stat command in these tests is
        // expected to yield false.
        bool Run(const TCHAR* Command)
        {
            return FAutoRegisteredExec::DispatchAll(nullptr, Command, Null);
        }

        FNullDevice Null;
        FString SavedCommandLine;
        // Groups currently shown, as the toggle listeners set them.
        TSet<FString> Displayed;
        // Every event in arrival order, as text such as "query X" or "show X".
        std::vector<std::string> Events;
        std::vector<uint64> QueryHandles;
        uint64 ShowHandle = 0;
        uint64 HideHandle = 0;
        uint64 HideAllHandle = 0;
    };
}

TEST_F(StatCommandsTest, CommandTogglesOnlyTheFirstNamedGroup)
{
    ListenToToggles();
    ListenToQueries(true);

    struct FCase
    {
        const TCHAR* Command;
        std::vector<std::string> Expected;
    };
    // Words other than stat, and stat with no group, broadcast nothing; after stat only the first
    // token counts, a trailing '+' is dropped and a STATGROUP_ prefix is stripped in any case.
    // Across the five cases naming StatCmdUnit it is shown, hidden, shown, hidden, shown, and
    // hide-all then empties Displayed.
    const FCase Cases[] = {
        { TEXT("stat"), {} },
        { TEXT("stat  \t \r\n"), {} },
        { TEXT("stats StatCmdUnit"), {} },
        { TEXT("statistics"), {} },
        { TEXT("stat StatCmdUnit"), { "query StatCmdUnit", "show StatCmdUnit" } },
        { TEXT("stat StatCmdUnit+"), { "query StatCmdUnit", "hide StatCmdUnit" } },
        { TEXT("  STAT\tStatCmdUnit  StatCmdFps"), { "query StatCmdUnit", "show StatCmdUnit" } },
        { TEXT("stat STATGROUP_StatCmdUnit"), { "query StatCmdUnit", "hide StatCmdUnit" } },
        { TEXT("stat statgroup_StatCmdUnit+"), { "query StatCmdUnit", "show StatCmdUnit" } },
        // A lone '+' leaves an empty token, which is the None name.
        { TEXT("stat +"), { "query None", "show None" } },
        { TEXT("stat statgroup_none"), { "hide all viewports" } },
        { TEXT("stat STATGROUP_NONE+ StatCmdFps"), { "hide all viewports" } },
    };
    for (const FCase& C : Cases)
    {
        Events.clear();
        // Events restart per case, but Displayed carries over, which is why the same group
        // alternates between show and hide.
        EXPECT_FALSE(Run(C.Command)) << Utf8(C.Command);
        EXPECT_EQ(Events, C.Expected) << Utf8(C.Command);
    }
    // The final hide-all left nothing displayed.
    EXPECT_TRUE(Displayed.IsEmpty());
}

TEST_F(StatCommandsTest, GroupIsHiddenUnlessAListenerSaysItIsNotShown)
{
    ListenToToggles();

    // No query listener: the toggle broadcasts nothing at all.
    EXPECT_FALSE(Run(TEXT("stat StatCmdQuiet")));
    EXPECT_TRUE(Events.empty());

    // A query listener that leaves shown-here alone: the group counts as shown, so it is hidden.
    ListenToQueries(false);
    EXPECT_FALSE(Run(TEXT("stat StatCmdQuiet")));
    EXPECT_EQ(Events, (std::vector<std::string>{ "query StatCmdQuiet", "hide StatCmdQuiet" }));
}

TEST_F(StatCommandsTest, ToggleFlagsAndAnswers)
{
    ListenToToggles();
    bool bShownElsewhereSeen = true;
    // Records the shown-elsewhere flag it receives and checks shown-here, then flips both so the
    // test can see the caller reads them back.
    QueryHandles.push_back(GStatGroupQueryEvent.AddLambda([&](const FString&, bool& bShownHere, bool& bShownElsewhere) {
        bShownElsewhereSeen = bShownElsewhere;
        EXPECT_TRUE(bShownHere) << "shown here must start true";
        bShownHere = false;
        bShownElsewhere = true;
    }));

    // These starting values are overwritten: the listener sees shown-here true and shown-elsewhere
    // false whatever the caller passes.
    bool bShownHere = false;
    bool bShownElsewhere = true;
    // The listener answers not shown here, so the call returns true and a show event follows.
    EXPECT_TRUE(BroadcastStatGroupToggle(FName(TEXT("StatCmdFlags")), bShownHere, bShownElsewhere));
    EXPECT_FALSE(bShownElsewhereSeen) << "shown elsewhere must start false";
    EXPECT_FALSE(bShownHere);
    EXPECT_TRUE(bShownElsewhere);
    EXPECT_EQ(Events, (std::vector<std::string>{ "show StatCmdFlags" }));

    Events.clear();
    // For the None group only hide-all fires and the call returns false; the flags keep the
    // starting values true and false, so the query listener did not change them.
    EXPECT_FALSE(BroadcastStatGroupToggle(FName(TEXT("StatGroup_None")), bShownHere, bShownElsewhere));
    EXPECT_TRUE(bShownHere);
    EXPECT_FALSE(bShownElsewhere);
    EXPECT_EQ(Events, (std::vector<std::string>{ "hide all viewports" }));
}

TEST_F(StatCommandsTest, WithoutWaitingTheToggleRunsWhenTheGameThreadProcessesItsQueue)
{
    ListenToToggles();
    ListenToQueries(true);

    // With false as the wait flag the command is queued for the game thread and returns before any
    // event is broadcast.
    EXPECT_FALSE(RunStatCommand(TEXT("stat StatCmdLater"), false, Null));
    EXPECT_TRUE(Events.empty());

    // Running the game thread's queue performs the toggle.
    FTaskGraph::Get().ProcessUntilIdle(ETaskThread::GameThread);
    EXPECT_EQ(Events, (std::vector<std::string>{ "query StatCmdLater", "show StatCmdLater" }));
}

TEST(StatsFilePath, PartsFromExplicitInputs)
{
    // A fixed time so the date and time parts of every name are known.
    const FDateTime Time(2026, 5, 28, 18, 4, 9);
    // BuildFolder joins map, platform and changelist with '-'; Join adds '/', then map, platform,
    // day and time, and the file name with no separator before it.
    EXPECT_TEXT_EQ(FStatsFilePathParts::Join(FStatsFilePathParts::BuildFolder(TEXT("Arena"), 2479750), TEXT("Arena"), Time, TEXT("Shot0.bmp")),
                   TEXT("Arena-VidadovEdOzizuv-2479750/Arena-VidadovEdOzizuv-28-18.04.09Shot0.bmp"));
    // The run folder carries month.day and the time instead of the changelist.
    EXPECT_TEXT_EQ(FStatsFilePathParts::RunFolder(TEXT("Arena"), Time), TEXT("Arena-VidadovEdOzizuv-05.28-18.04.09"));

    struct FCase
    {
        const TCHAR* Folder;
        const TCHAR* Expected;
    };
    // An empty folder gives a bare file name, a folder already ending in either slash gets no
    // second separator, and a folder with no trailing slash gets '/'.
    const FCase Cases[] = {
        { TEXT(""), TEXT("M-VidadovEdOzizuv-28-18.04.09f.txt") },
        { TEXT("Dir"), TEXT("Dir/M-VidadovEdOzizuv-28-18.04.09f.txt") },
        { TEXT("Dir/"), TEXT("Dir/M-VidadovEdOzizuv-28-18.04.09f.txt") },
        { TEXT("Dir\\"), TEXT("Dir\\M-VidadovEdOzizuv-28-18.04.09f.txt") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(FStatsFilePathParts::Join(C.Folder, TEXT("M"), Time, TEXT("f.txt")), C.Expected);
    }
}

TEST(StatsFilePath, LongMapNamesKeepTheLast100CharactersOfEachPart)
{
    // 120 characters: "a" then 119 digits, so the start of the name is recognisable.
    FString Map = TEXT("a");
    // Each step appends the current length mod 10, giving "a", "a1", "a12" and so on up to 120
    // characters.
    while (Map.Len() < 120)
    {
        Map += FString::Printf(TEXT("%i"), Map.Len() % 10);
    }
    const FDateTime Time(2026, 5, 28, 18, 4, 9);

    const FString Build = FStatsFilePathParts::BuildFolder(Map, 7);
    // A part longer than 100 characters keeps only its last 100, so the start of the map name is
    // dropped.
    EXPECT_EQ(Build.Len(), 100);
    EXPECT_TEXT_EQ(Build, (Map + TEXT("-VidadovEdOzizuv-7")).Right(100));

    const FString Run = FStatsFilePathParts::RunFolder(Map, Time);
    EXPECT_EQ(Run.Len(), 100);
    EXPECT_TEXT_EQ(Run, (Map + TEXT("-VidadovEdOzizuv-05.28-18.04.09")).Right(100));

    const FString Path = FStatsFilePathParts::Join(Build, Map, Time, TEXT("file.bin"));
    EXPECT_TEXT_EQ(Path, Build + TEXT("/") + (Map + TEXT("-VidadovEdOzizuv-28-18.04.09")).Right(100) + TEXT("file.bin"));
    EXPECT_FALSE(Path.Contains(TEXT("a0")));
}

TEST(StatsFilePath, MapNameStaysOnePathComponent)
{
    const FDateTime Time(2026, 5, 28, 18, 4, 9);
    // '/' and '\' in the map name become '_', so "../../etc\x" yields ".._.._etc_x" and the name
    // cannot add directories.
    const FString Path = FStatsFilePathParts::Join(FStatsFilePathParts::BuildFolder(TEXT("../../etc\\x"), 1), TEXT("/abs/Map"), Time, TEXT("s.bmp"));
    EXPECT_TEXT_EQ(Path, TEXT(".._.._etc_x-VidadovEdOzizuv-1/_abs_Map-VidadovEdOzizuv-28-18.04.09s.bmp"));
    EXPECT_TEXT_EQ(FStatsFilePathParts::RunFolder(TEXT("a/b"), Time), TEXT("a_b-VidadovEdOzizuv-05.28-18.04.09"));
}

TEST_F(StatCommandsTest, FilePathUsesTheMapProviderAndTheChangelist)
{
    // The provider supplies the map name used in every part of the path.
    GStatsFileMapNameProvider = FStatsFileMapNameProvider::CreateLambda([] { return FString(TEXT("Arena")); });

    // The value of -gABC replaces the changelist in the build folder.
    FCommandLine::Set(TEXT("-gABC=12345"));
    const FString WithSwitch = BuildStatsFilePath(TEXT("Shot0.bmp"), false);
    EXPECT_TRUE(WithSwitch.StartsWith(TEXT("Arena-VidadovEdOzizuv-12345/Arena-VidadovEdOzizuv-"), ESearchCase::CaseSensitive)) << Utf8(WithSwitch);
    EXPECT_TRUE(WithSwitch.EndsWith(TEXT("Shot0.bmp"), ESearchCase::CaseSensitive)) << Utf8(WithSwitch);

    // Without the switch the engine version's changelist is used.
    FCommandLine::Set(TEXT(""));
    const FString Default = BuildStatsFilePath(TEXT("Shot0.bmp"), false);
    const FString Expected = FString::Printf(TEXT("Arena-VidadovEdOzizuv-%i/"), (int32)GCurrentEngineVersion.ChangelistNumber());
    EXPECT_TRUE(Default.StartsWith(*Expected, ESearchCase::CaseSensitive)) << Utf8(Default);

    // An unbound provider leaves the map part empty, so each name starts with the dash.
    GStatsFileMapNameProvider = FStatsFileMapNameProvider();
    const FString NoMap = BuildStatsFilePath(TEXT("x"), false);
    EXPECT_TRUE(NoMap.StartsWith(*FString::Printf(TEXT("-VidadovEdOzizuv-%i/-VidadovEdOzizuv-"), (int32)GCurrentEngineVersion.ChangelistNumber()),
                                 ESearchCase::CaseSensitive))
        << Utf8(NoMap);
}

TEST_F(StatCommandsTest, RunFolderIsFixedByTheFirstCall)
{
    // Text before the first '/', which is the run folder when the path is built with the second
    // argument true.
    auto FolderOf = [](const FString& Path) {
        const int32 Slash = Path.Find(TEXT("/"), ESearchCase::CaseSensitive);
        return Slash < 0 ? FString() : Path.Left(Slash);
    };

    GStatsFileMapNameProvider = FStatsFileMapNameProvider::CreateLambda([] { return FString(TEXT("StatMapOne")); });
    // The first call fixes the run folder; the second, with a different map, reuses that folder
    // but names its file after the new map.
    const FString First = BuildStatsFilePath(TEXT("a.csv"), true);
    GStatsFileMapNameProvider = FStatsFileMapNameProvider::CreateLambda([] { return FString(TEXT("StatMapTwo")); });
    const FString Second = BuildStatsFilePath(TEXT("b.csv"), true);

    const FString Folder = FolderOf(First);
    ASSERT_FALSE(Folder.IsEmpty()) << Utf8(First);
    EXPECT_TEXT_EQ(FolderOf(Second), Folder);
    EXPECT_TRUE(Second.Contains(TEXT("/StatMapTwo-VidadovEdOzizuv-"), ESearchCase::CaseSensitive)) << Utf8(Second);

    // "<map>-<platform>-mm.dd-HH.MM.SS"
    const FString Stamp = Folder.Right(14);
    // The last 14 characters are the stamp; everything before them must end with the platform
    // part, and Shape marks with 'd' each position that must be a digit.
    EXPECT_TRUE(Folder.Left(Folder.Len() - 14).EndsWith(TEXT("-VidadovEdOzizuv-"), ESearchCase::CaseSensitive)) << Utf8(Folder);
    const char* Shape = "dd.dd-dd.dd.dd";
    for (int32 Index = 0; Index < 14; ++Index)
    {
        const bool bDigit = Stamp[Index] >= TEXT('0') && Stamp[Index] <= TEXT('9');
        EXPECT_EQ(bDigit, Shape[Index] == 'd') << Utf8(Folder);
    }
}

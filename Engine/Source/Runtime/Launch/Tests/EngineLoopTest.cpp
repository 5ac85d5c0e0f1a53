// The engine loop inside the test process: the choice between a regular client and a
// commandlet from the first words of the command line, and the frame-time average of the
// first frames on a clock the test drives.
#include "LaunchEngineLoop.h"

#include "Core.h"
#include "CoreUObject.h"
#include "DynamicRHI.h"
#include "Engine.h"
#include "RenderBackEnd.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Converts Text.Len() characters to UTF-8 so that gtest can compare and print them.
    std::string Utf8(const FString& Text)
    {
        const FWideToUtf8 Converted(*Text, Text.Len(), 0);
        return std::string(Converted.Get(), Converted.Length());
    }

    class EngineLoopTest : public testing::Test
    {
    protected:
        // Once per suite, it sets the command line if none is set and starts the object system if
        // it is not yet up. It then registers the compiled-in classes and records this thread as
        // the game thread.
        static void SetUpTestSuite()
        {
            if (!FCommandLine::IsInitialized())
            {
                FCommandLine::Set(TEXT(""));
            }
            if (!UObjectInitialized())
            {
                StaticUObjectInit();
            }
            ProcessCompiledInRegistrations();
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
        }

        // Every case rewrites the process-wide command line, project file and game name. They are
        // saved here and restored in TearDown, together with the commandlet and server flags that
        // the choice sets.
        void SetUp() override
        {
            SavedCommandLine = FCommandLine::Get();
            SavedProjectFile = FPathHelpers::GetProjectFilePath();
            SavedGameName = GProcessGameName;
        }

        void TearDown() override
        {
            FCommandLine::Set(*SavedCommandLine);
            FPathHelpers::SetProjectFilePath(SavedProjectFile);
            // Copies back at most 64 characters.
            FCharStringOps::Strncpy(GProcessGameName, *SavedGameName, 64);
            GRunningCommandlet = false;
            GRunsAsServer = false;
        }

        FString SavedCommandLine;
        FString SavedProjectFile;
        FString SavedGameName;
    };

    // The time that RunFrame reads when a loop's SecondsClock points at TestClock. Each frame sets
    // it before running.
    double GTestClockSeconds = 0.0;
    double TestClock()
    {
        return GTestClockSeconds;
    }
}

TEST_F(EngineLoopTest, FirstWordsChooseClientOrCommandlet)
{
    struct FCase
    {
        const TCHAR* Arguments;
        const TCHAR* ProjectFile;
        bool bCommandlet;
        const TCHAR* Token;
        // The command line after the choice; null when it stays as given.
        const TCHAR* CommandLine;
    };
    // The cases cover each way of choosing. "QVX Arena" names the game, so "QVX" leaves the
    // command line and "Arena" becomes the token. "SmokeTest" gets "Commandlet" added to it.
    // "-RUN=" is found after other switches and in any case. A bare "QVX.vproject" matches the
    // project file already set. A leading switch, or no arguments, leaves a regular client.
    const FCase Cases[] = {
        { TEXT("Arena?listen -nullrhi"), TEXT(""), false, TEXT("Arena?listen"), nullptr },
        { TEXT("QVX Arena -nullrhi"), TEXT(""), false, TEXT("Arena"), TEXT("Arena -nullrhi") },
        { TEXT("qvx"), TEXT(""), false, TEXT(""), TEXT("") },
        { TEXT("SmokeTestCommandlet -x"), TEXT(""), true, TEXT("SmokeTestCommandlet"), nullptr },
        { TEXT("SmokeTest -x"), TEXT(""), true, TEXT("SmokeTestCommandlet"), nullptr },
        { TEXT("-nullrhi -RUN=SmokeTest"), TEXT(""), true, TEXT("SmokeTestCommandlet"), nullptr },
        { TEXT("-run=SmokeTestCommandlet"), TEXT(""), true, TEXT("SmokeTestCommandlet"), nullptr },
        { TEXT("-nullrhi"), TEXT(""), false, TEXT("-nullrhi"), nullptr },
        { TEXT(""), TEXT(""), false, TEXT(""), nullptr },
        { TEXT("Games/QVX/QVX.vproject Arena"), TEXT("Games/QVX/QVX.vproject"), false, TEXT("Arena"), TEXT("Arena") },
        { TEXT("QVX.vproject Arena"), TEXT("Games/QVX/QVX.vproject"), false, TEXT("Arena"), TEXT("Arena") },
    };
    for (const FCase& Case : Cases)
    {
        const std::string Label = Utf8(Case.Arguments);
        // Every case starts from game QVX, so a first word "qvx" names the game whatever its case.
        FCharStringOps::Strncpy(GProcessGameName, TEXT("QVX"), 64);
        FPathHelpers::SetProjectFilePath(Case.ProjectFile);
        FCommandLine::Set(Case.Arguments);

        // A new loop for each case keeps a token from carrying over; the three calls run in this
        // order.
        FMainLoop Loop;
        Loop.PrepareStartupToken(Case.Arguments);
        Loop.NoteTokenWithoutDash();
        Loop.SelectClientOrCommandlet();

        EXPECT_EQ(GRunningCommandlet, Case.bCommandlet) << Label;
        EXPECT_EQ(Loop.GetStartupToken().bRegularClient, !Case.bCommandlet) << Label;
        // A commandlet is expected to mark the process as a server as well; the client flag stays
        // set in every case.
        EXPECT_EQ(GRunsAsServer, Case.bCommandlet) << Label;
        EXPECT_TRUE(GRunsAsClient) << Label;
        EXPECT_EQ(Utf8(Loop.GetStartupToken().Token), Utf8(Case.Token)) << Label;
        EXPECT_EQ(Utf8(FCommandLine::Get()), Utf8(Case.CommandLine ? Case.CommandLine : Case.Arguments)) << Label;
    }
}

TEST_F(EngineLoopTest, ProjectArgumentNamesTheProjectAndItsGame)
{
    struct FCase { const TCHAR* Arguments; bool bProject; const TCHAR* GameName; };
    const FCase Cases[] = {
        { TEXT("Some/Dir/QVX.vproject Arena"), true, TEXT("QVX") },
        { TEXT("  Other.VPROJECT"), true, TEXT("Other") },
        { TEXT("-Some.vproject"), false, TEXT("") },
        { TEXT("Arena?game=x"), false, TEXT("") },
        { TEXT(""), false, TEXT("") },
    };
    for (const FCase& Case : Cases)
    {
        FString ProjectFile;
        FString GameName;
        EXPECT_EQ(FMainLoop::ParseProjectArgument(Case.Arguments, ProjectFile, GameName), Case.bProject) << Utf8(Case.Arguments);
        EXPECT_EQ(Utf8(GameName), Utf8(Case.GameName)) << Utf8(Case.Arguments);
    }
}

TEST_F(EngineLoopTest, FrameAverageStartsFromAZeroClockAndDecays)
{
    if (GDynamicRHI == nullptr)
    {
        // The null render interface is started only when no render interface exists yet.
        InitNullRenderInterface();
    }
    UGameEngine* Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
    ASSERT_NE(Engine, nullptr);
    UEngine* SavedEngine = GEngine;
    GEngine = Engine;
    // Zeroed so that the first frame decays from an average of 0.
    GAverageFrameMilliseconds = 0.0f;

    FMainLoop Loop;
    Loop.SecondsClock = &TestClock;
    const uint64 FramesBefore = GFrameCounter.load();
    // The first frame measures from a previous time of 0: a quarter of the whole reading.
    const struct { double Clock; float Average; } Frames[] = {
        { 2.0, 500.0f },
        { 2.1, 400.0f },
        { 2.2, 325.0f },
        { 2.3, 268.75f },
    };
    // Each frame takes three quarters of the old average plus a quarter of the frame time. At 2.0,
    // 0.75×0 + 0.25×2000 ms gives 500. At 2.1, 375 + 25 gives 400. At 2.2, 300 + 25 gives 325. At
    // 2.3, 243.75 + 25 gives 268.75. Frames per second is 1000 divided by the average.
    for (const auto& Frame : Frames)
    {
        GTestClockSeconds = Frame.Clock;
        Loop.RunFrame();
        EXPECT_NEAR(GAverageFrameMilliseconds, Frame.Average, 0.01f) << Frame.Clock;
        EXPECT_NEAR(GAverageFramesPerSecond, 1000.0f / Frame.Average, 0.01f) << Frame.Clock;
    }
    // RunFrame advances the frame counter by one each time.
    EXPECT_EQ(GFrameCounter.load() - FramesBefore, 4u);
    // Releases what the four frames queued for clean-up, before the saved engine is put back.
    Loop.ClearPendingCleanupObjects();
    GEngine = SavedEngine;
}

/*
 * Tests for the automation harness singleton. A test built here can be started through `StartTest`
 * by its name or command. `FinishTest` collects a result from the lines the test logged and from
 * its answer. `EndRun` hands the warning device back to the one in place before the run, so each
 * case calls them in that order. The cases also check listing filters, variant entries, starting a
 * test while another runs, and the smoke suite. The fixture saves and restores the command line,
 * the unattended flag and `GWarningContext`, which the harness reads and changes.
 */
#include "Misc/AutomationTest.h"

#include "CoreGlobals.h"
#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
    // A test whose flags, lines and answer the fixture chooses.
    class FScriptedTest : public FAutomationTest
    {
    public:
        // The name and complex flag go to the base class, and the flags are kept for `GetFlags`,
        // so one class can play any kind of test the listing filters look at.
        FScriptedTest(const TCHAR* InName, uint32 InFlags, bool bInComplex = false)
            : FAutomationTest(InName, bInComplex)
            , Flags(InFlags)
        {
        }

        virtual uint32 GetFlags() const override { return Flags; }
        // The default of one empty name and one empty parameter yields a single entry under the
        // plain test name; `EntriesAndParameters` replaces both arrays to get two entries.
        virtual void GetVariants(TArray<FString>& OutNames, TArray<FString>& OutParameters) const override
        {
            OutNames = VariantNames;
            OutParameters = VariantParameters;
        }
        // Counts runs and records the parameters so cases can see whether and how the harness ran
        // the test. Each scripted line goes to `GWarningContext`, which during a run is the
        // harness's own device, so the harness sees the lines in its result. The returned answer
        // is separate from the lines: false fails the test even with no error logged.
        virtual bool Run(const FString& InParameters) override
        {
            ++Runs;
            LastParameters = InParameters;
            for (const FLine& Line : Lines)
            {
                GWarningContext->LogTextAt(Line.Verbosity, Line.Text);
            }
            return bAnswer;
        }

        struct FLine { ELogVerbosity::Type Verbosity; const TCHAR* Text; };
        uint32 Flags;
        bool bAnswer = true;
        TArray<FLine> Lines;
        TArray<FString> VariantNames{ FString() };
        TArray<FString> VariantParameters{ FString() };
        int32 Runs = 0;
        FString LastParameters;
    };

    // Restores the process state the harness reads and changes.
    class AutomationHarness : public testing::Test
    {
    protected:
        // The command line is saved only when it has been set up, and then emptied so switches the
        // test process was started with cannot change what the listing keeps. `GWarningContext` is
        // pointed at a console device the cases can inspect and expect back after each run.
        void SetUp() override
        {
            SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
            FCommandLine::Set(TEXT(""));
            FAppInfo::SetUnattended(false);
            SavedContext = GWarningContext;
            GWarningContext = &Device;
        }
        // A case that stops early, for example on a failed `ASSERT`, can leave a run active.
        // Finishing it into a scratch result and ending it keeps that state from reaching the next
        // case through the singleton. The switches a case may have set are then reset, and the
        // saved process state is put back last.
        void TearDown() override
        {
            FAutomationTestHarness& Harness = FAutomationTestHarness::Get();
            if (GAutomationTestingActive)
            {
                FAutomationRunResult Scratch;
                Harness.FinishTest(Scratch);
                Harness.EndRun();
            }
            Harness.SetForceSmokeTests(false);
            Harness.SetDisabledOnly(false);
            FAppInfo::SetUnattended(false);
            FCommandLine::Set(*SavedCommandLine);
            GWarningContext = SavedContext;
        }

        // Only the command of each runnable entry is kept, since the filtering cases just ask
        // whether a name is present.
        TArray<FString> ListedCommands()
        {
            TArray<FAutomationTestEntry> Entries;
            FAutomationTestHarness::Get().ListRunnableTests(Entries);
            TArray<FString> Commands;
            for (const FAutomationTestEntry& Entry : Entries)
            {
                Commands.Add(Entry.TestCommand);
            }
            return Commands;
        }

        FConsoleFeedbackDevice Device;
        FFeedbackDevice* SavedContext = nullptr;
        FString SavedCommandLine;
    };
}

TEST_F(AutomationHarness, PassingAndFailingRuns)
{
    FAutomationTestHarness& Harness = FAutomationTestHarness::Get();
    FScriptedTest Pass(TEXT("Core.Pass"), 0);
    Pass.Lines.Add({ ELogVerbosity::Display, TEXT("progress") });
    Pass.Lines.Add({ ELogVerbosity::Warning, TEXT("careful") });
    FScriptedTest Fail(TEXT("Core.Fail"), 0);
    Fail.Lines.Add({ ELogVerbosity::Error, TEXT("broken") });
    FScriptedTest Refuses(TEXT("Core.Refuses"), 0);
    Refuses.bAnswer = false;

    bool bPreSeen = false;
    // The lambda captures a local by reference, so it is removed at the end of the case; left in
    // place on the singleton, it would write to a dead stack slot in later cases.
    uint64 PreHandle = Harness.PreTestingEvent.AddLambda([&bPreSeen] { bPreSeen = true; });

    // The lowercase name still finds `Core.Pass`, so the lookup by name ignores case.
    Harness.StartTest(TEXT("core.pass"), 0);
    EXPECT_TRUE(bPreSeen);
    EXPECT_TRUE(GAutomationTestingActive);
    // Starting a test marks the process unattended and swaps in the harness's device; `EndRun`
    // undoes both, as the checks after it show.
    EXPECT_TRUE(FAppInfo::RunsUnattended());
    EXPECT_EQ(GWarningContext, static_cast<FFeedbackDevice*>(&Harness.GetFeedbackDevice()));
    FAutomationRunResult Result;
    EXPECT_TRUE(Harness.FinishTest(Result));
    Harness.EndRun();
    EXPECT_FALSE(GAutomationTestingActive);
    EXPECT_EQ(GWarningContext, static_cast<FFeedbackDevice*>(&Device));
    // The result sorts lines by verbosity: the warning goes to `Warnings`, the display line to
    // `LogItems`, and neither fails the test.
    EXPECT_EQ(Result.bSuccessful, 1);
    ASSERT_EQ(Result.Warnings.Num(), 1);
    EXPECT_EQ(Result.Warnings[0], FString(TEXT("careful")));
    ASSERT_EQ(Result.LogItems.Num(), 1);
    EXPECT_EQ(Result.LogItems[0], FString(TEXT("progress")));
    EXPECT_GE(Result.Duration, 0.0f);

    // True but an error line: failed.
    Harness.StartTest(TEXT("Core.Fail"), 0);
    EXPECT_FALSE(Harness.FinishTest(Result));
    Harness.EndRun();
    EXPECT_EQ(Result.bSuccessful, 0);
    ASSERT_EQ(Result.Errors.Num(), 1);
    EXPECT_EQ(Result.Errors[0], FString(TEXT("broken")));

    // No lines are logged here; the false answer from `Run` alone fails the test.
    Harness.StartTest(TEXT("Core.Refuses"), 0);
    EXPECT_FALSE(Harness.FinishTest(Result));
    Harness.EndRun();

    // A warning fails the test when the replaced device treats warnings as errors.
    Device.bTreatWarningsAsErrors = true;
    Harness.StartTest(TEXT("Core.Pass"), 0);
    EXPECT_FALSE(Harness.FinishTest(Result));
    Harness.EndRun();
    EXPECT_EQ(Result.Errors.Num(), 1);
    EXPECT_EQ(Result.Warnings.Num(), 0);

    // An unknown name starts nothing.
    Harness.StartTest(TEXT("Core.Missing"), 0);
    EXPECT_FALSE(GAutomationTestingActive);
    Harness.PreTestingEvent.RemoveByHandle(PreHandle);
}

TEST_F(AutomationHarness, ListingFiltersByProcessAndFeatures)
{
    // Each row gives the test's flags, the command line switches and unattended state to set, and
    // whether the test must be listed under them.
    struct FCase { uint32 Flags; const TCHAR* Switches; bool bUnattended; bool bListed; };
    const FCase Cases[] = {
        { 0x1, TEXT(""), false, false },
        { 0x6, TEXT(""), false, true },
        { 0x4, TEXT(""), false, false },
        { 0x0, TEXT(""), false, true },
        { 0x100, TEXT(""), false, true },
        { 0x100, TEXT("-nullrhi"), false, false },
        { 0x200, TEXT("-nullrhi"), false, true },
        { 0x200, TEXT(""), true, false },
        { 0x300, TEXT(""), true, true },
        { 0x10000, TEXT(""), false, false },
    };
    for (const FCase& C : Cases)
    {
        FCommandLine::Set(C.Switches);
        FAppInfo::SetUnattended(C.bUnattended);
        // The test is built inside the loop, so each row checks one fresh test with that row's
        // flags.
        FScriptedTest Test(TEXT("Core.Filtered"), C.Flags);
        TArray<FString> Commands = ListedCommands();
        // The message prints the flags and unattended state so a failing row can be found; the
        // switches are not printed.
        EXPECT_EQ(Commands.Contains(FString(TEXT("Core.Filtered"))), C.bListed)
            << "flags " << C.Flags << " unattended " << C.bUnattended;
    }

    // The disabled-only switch lists the disabled tests alone.
    FCommandLine::Set(TEXT(""));
    FAppInfo::SetUnattended(false);
    FScriptedTest Disabled(TEXT("Core.Disabled"), 0x10000);
    FScriptedTest Enabled(TEXT("Core.Enabled"), 0);
    // `TearDown` turns this switch off again, so later cases list enabled tests as usual.
    FAutomationTestHarness::Get().SetDisabledOnly(true);
    TArray<FString> Commands = ListedCommands();
    EXPECT_TRUE(Commands.Contains(FString(TEXT("Core.Disabled"))));
    EXPECT_FALSE(Commands.Contains(FString(TEXT("Core.Enabled"))));
}

TEST_F(AutomationHarness, EntriesAndParameters)
{
    // Two variants give two entries: the empty name keeps the plain name and command, and `Big`
    // with `Param` gives `Core.Variants.Big` and the command `Core.Variants Param`.
    FScriptedTest Test(TEXT("Core.Variants"), EAutomationTestFlags::SmokeTest);
    Test.VariantNames = { FString(), FString(TEXT("Big")) };
    Test.VariantParameters = { FString(), FString(TEXT("Param")) };
    // Built as complex, this test's entry has the complex type even though its flags mark it as a
    // smoke test.
    FScriptedTest Complex(TEXT("Core.Complex"), EAutomationTestFlags::SmokeTest, true);

    TArray<FAutomationTestEntry> Entries;
    Test.AppendEntries(Entries);
    Complex.AppendEntries(Entries);
    ASSERT_EQ(Entries.Num(), 3);
    EXPECT_EQ(Entries[0].DisplayName, FString(TEXT("Core.Variants")));
    EXPECT_EQ(Entries[0].TestCommand, FString(TEXT("Core.Variants")));
    EXPECT_EQ(Entries[1].DisplayName, FString(TEXT("Core.Variants.Big")));
    EXPECT_EQ(Entries[1].TestCommand, FString(TEXT("Core.Variants Param")));
    EXPECT_EQ(Entries[1].Parameters, FString(TEXT("Param")));
    EXPECT_EQ(Entries[1].TestType, EAutomationTestType::Smoke);
    EXPECT_EQ(Entries[2].TestType, EAutomationTestType::Complex);

    FAutomationTestHarness& Harness = FAutomationTestHarness::Get();
    FAutomationRunResult Result;
    // Starting by the variant's command passes the text after the space, `Param`, to `Run`. The
    // second argument comes back from `GetRoleIndex`.
    Harness.StartTest(Entries[1].TestCommand, 2);
    EXPECT_EQ(Test.LastParameters, FString(TEXT("Param")));
    EXPECT_EQ(Harness.GetRoleIndex(), 2);
    Harness.FinishTest(Result);
    Harness.EndRun();
}

TEST_F(AutomationHarness, StartingDuringARunEndsItFirst)
{
    struct FCommand : IAutomationCommand
    {
        virtual bool Update() override { return true; }
    };
    FAutomationTestHarness& Harness = FAutomationTestHarness::Get();
    FScriptedTest First(TEXT("Core.First"), 0);
    First.Lines.Add({ ELogVerbosity::Error, TEXT("first failed") });
    FScriptedTest Second(TEXT("Core.Second"), 0);

    // The counter shows how often a run is ended; it reaches 1 when the second start ends the
    // first run, and 2 after `EndRun`.
    int32 PostRuns = 0;
    uint64 PostHandle = Harness.PostTestingEvent.AddLambda([&PostRuns] { ++PostRuns; });

    Harness.StartTest(TEXT("Core.First"), 0);
    Harness.EnqueueLatentCommand(TSharedPtr<IAutomationCommand>(new FCommand()));
    Harness.EnqueueNetworkCommand(TSharedPtr<IAutomationCommand>(new FCommand()));
    // Starting while `Core.First` runs ends that run first. Its queued latent and network commands
    // are dropped, and its result is stored as failed because of its error line.
    Harness.StartTest(TEXT("Core.Second"), 0);

    EXPECT_EQ(PostRuns, 1);
    EXPECT_EQ(Harness.NumLatentCommands(), 0);
    EXPECT_EQ(Harness.NumNetworkCommands(), 0);
    EXPECT_EQ(First.GetLastResult().bSuccessful, 0);
    EXPECT_EQ(Harness.GetCurrentTest(), static_cast<FAutomationTest*>(&Second));

    FAutomationRunResult Result;
    EXPECT_TRUE(Harness.FinishTest(Result));
    Harness.EndRun();
    EXPECT_EQ(PostRuns, 2);
    // The device of before the first run is back, not the harness's own.
    EXPECT_EQ(GWarningContext, static_cast<FFeedbackDevice*>(&Device));
    Harness.PostTestingEvent.RemoveByHandle(PostHandle);
}

TEST_F(AutomationHarness, SmokeSuite)
{
    FAutomationTestHarness& Harness = FAutomationTestHarness::Get();
    FScriptedTest Normal(TEXT("Core.Normal"), 0);

    // Not forced, or nothing to run: passes without running anything.
    EXPECT_TRUE(Harness.RunSmokeSuite());
    Harness.SetForceSmokeTests(true);
    EXPECT_TRUE(Harness.RunSmokeSuite());
    EXPECT_EQ(Normal.Runs, 0);
    EXPECT_EQ(Device.GetScopeStack().Num(), 0);

    // Once forced, the suite runs every registered smoke test and leaves no run active afterwards.
    FScriptedTest Smoke(TEXT("Core.Smoke"), EAutomationTestFlags::SmokeTest);
    EXPECT_TRUE(Harness.RunSmokeSuite());
    EXPECT_EQ(Smoke.Runs, 1);
    EXPECT_FALSE(GAutomationTestingActive);

    // One refusing smoke test makes the suite return false. The other smoke test still runs, the
    // test without the smoke flag never does, and the device from before is restored.
    FScriptedTest Broken(TEXT("Core.SmokeBroken"), EAutomationTestFlags::SmokeTest);
    Broken.bAnswer = false;
    EXPECT_FALSE(Harness.RunSmokeSuite());
    EXPECT_EQ(Smoke.Runs, 2);
    EXPECT_EQ(Broken.Runs, 1);
    EXPECT_EQ(Normal.Runs, 0);
    EXPECT_EQ(Device.GetScopeStack().Num(), 0);
    EXPECT_EQ(GWarningContext, static_cast<FFeedbackDevice*>(&Device));

    // Not forced: nothing runs even with smoke tests registered.
    Harness.SetForceSmokeTests(false);
    EXPECT_TRUE(Harness.RunSmokeSuite());
    EXPECT_EQ(Broken.Runs, 1);
}

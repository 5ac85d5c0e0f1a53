/*
 * Keeps a name-keyed registry of automation tests, filled by each test's constructor and emptied
 * by its destructor, and runs them one at a time through a single harness. StartTest swaps the
 * global warning context for a feedback device that files log lines into the current test's
 * result, and RunTestNow runs the test synchronously. FinishTest then turns the run's return value
 * and its logged errors into a result, and EndRun restores the saved context. The startup smoke
 * suite lists tests filtered by flags and command line, then drives each smoke entry through that
 * start, finish and end sequence.
 */
#include "Misc/AutomationTest.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Internationalization/Text.h"
#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Parser.h"
#include "Misc/ProgressScope.h"

bool GAutomationTestingActive = false;

namespace
{
    // Splits "Name Parameters" at the first blank; false when there is no blank.
    bool HasSwitch(const TCHAR* Switch)
    {
        // An uninitialised command line reads as every switch being absent instead of being parsed
        // too early.
        return FCommandLine::IsInitialized() && FParser::Param(FCommandLine::Get(), Switch);
    }

    bool SplitRequest(const FString& Request, FString& OutName, FString& OutParameters)
    {
        // Example: "Foo.Bar 3" gives name Foo.Bar with parameters 3 and true, while "Foo.Bar"
        // gives name Foo.Bar and false.
        if (Request.Split(FString(TEXT(" ")), &OutName, &OutParameters))
        {
            return true;
        }
        OutName = Request;
        return false;
    }
}

FAutomationTest::FAutomationTest(const FString& InName, bool bInComplex)
    : bComplex(bInComplex)
    , TestName(InName)
{
    // The harness is created by the first registration, and a test stays registered only as long
    // as its object lives.
    FAutomationTestHarness::Get().RegisterTest(TestName, this);
}

FAutomationTest::~FAutomationTest()
{
    FAutomationTestHarness::Get().UnregisterTest(TestName, this);
}

void FAutomationTest::AppendEntries(TArray<FAutomationTestEntry>& OutEntries) const
{
    TArray<FString> VariantNames;
    TArray<FString> VariantParameters;
    // One entry is made per variant parameter, so a test whose GetVariants returns no parameters
    // lists nothing.
    GetVariants(VariantNames, VariantParameters);
    const FString OwnDisplayName = GetDisplayName();
    const uint32 Flags = GetFlags();

    for (int32 Index = 0; Index < VariantParameters.Num(); ++Index)
    {
        FAutomationTestEntry Entry;
        Entry.DisplayName = OwnDisplayName;
        Entry.TestCommand = TestName;
        // An empty parameter keeps the plain name and command. Otherwise, with display name Foo,
        // variant Fast and parameter 2, the entry is Foo.Fast with command "Foo 2"; a missing
        // variant name leaves nothing after the dot.
        if (!VariantParameters[Index].IsEmpty())
        {
            const FString VariantName = Index < VariantNames.Num() ? VariantNames[Index] : FString();
            Entry.DisplayName = FString::Printf(TEXT("%s.%s"), *OwnDisplayName, *VariantName);
            Entry.TestCommand = FString::Printf(TEXT("%s %s"), *TestName, *VariantParameters[Index]);
        }
        // Complex outranks the smoke flag, so a complex test never lists as Smoke and
        // RunSmokeSuite skips it.
        Entry.TestType = bComplex ? EAutomationTestType::Complex
                         : (Flags & EAutomationTestFlags::SmokeTest) ? EAutomationTestType::Smoke
                                                                      : EAutomationTestType::Normal;
        Entry.RequiredParticipants = GetRequiredParticipants();
        Entry.Parameters = VariantParameters[Index];
        Entry.DevicesRunning = 0;
        OutEntries.Add(Entry);
    }
}

void FAutomationFeedbackDevice::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    // With no attached test nothing is recorded, and one verbosity value is dropped unless a
    // commandlet is running.
    if ((static_cast<int32>(Verbosity) == 0x40 && !GRunningCommandlet) || CurrentTest == nullptr)
    {
        return;
    }
    if (CurrentTest->SuppressesLogs())
    {
        return;
    }
    // RunTestNow cleared this result, so it collects lines only from the current run.
    FAutomationRunResult& Result = CurrentTest->GetLastResult();
    const FString Line(Text ? Text : TEXT(""));
    // The whole value counts: a warning with flag bits set is a log item.
    if (Verbosity == ELogVerbosity::Warning)
    {
        (bTreatWarningsAsErrors ? Result.Errors : Result.Warnings).Add(Line);
    }
    else if (Verbosity == ELogVerbosity::Error)
    {
        Result.Errors.Add(Line);
    }
    else
    {
        Result.LogItems.Add(Line);
    }
}

FAutomationTestHarness& FAutomationTestHarness::Get()
{
    static FAutomationTestHarness Harness;
    return Harness;
}

FAutomationTestHarness::~FAutomationTestHarness()
{
    // Detaching the device leaves it pointing at no test once the harness is torn down.
    Registry.Empty();
    LatentCommands.Empty();
    NetworkCommands.Empty();
    Parameters.Empty();
    FeedbackDevice.AttachTest(nullptr);
}

bool FAutomationTestHarness::RegisterTest(const FString& Name, FAutomationTest* Test)
{
    // Rejects empty names and null tests; a second test under an existing name replaces the first
    // in the map.
    if (Name.IsEmpty() || Test == nullptr)
    {
        return false;
    }
    Registry.Add(Name, Test);
    return true;
}

void FAutomationTestHarness::UnregisterTest(const FString& Name, FAutomationTest* Test)
{
    FAutomationTest** Found = Registry.Find(Name);
    // Only removes the entry if it still points at this test, so a test replaced under its name
    // cannot unregister its replacement.
    if (Found != nullptr && *Found == Test)
    {
        Registry.Remove(Name);
    }
    // A test destroyed mid-run stops being current, and FinishTest then reports a failure with an
    // empty result.
    if (CurrentTest == Test)
    {
        CurrentTest = nullptr;
        FeedbackDevice.AttachTest(nullptr);
    }
}

FAutomationTest* FAutomationTestHarness::FindTest(const FString& Name) const
{
    FAutomationTest* const* Found = Registry.Find(Name);
    return Found ? *Found : nullptr;
}

void FAutomationTestHarness::ListRunnableTests(TArray<FAutomationTestEntry>& OutEntries) const
{
    OutEntries.Empty();

    // Game tests are always supported, and commandlet tests only inside a commandlet. Under
    // nullrhi or a commandlet only RequiresUser stays supported, and unattended runs drop
    // RequiresUser, which can leave no feature supported.
    uint32 SupportedKinds = EAutomationTestFlags::Game;
    if (GRunningCommandlet)
    {
        SupportedKinds |= EAutomationTestFlags::Commandlet;
    }

    uint32 SupportedFeatures = EAutomationTestFlags::FeatureMask;
    if (HasSwitch(TEXT("nullrhi")) || GRunningCommandlet)
    {
        SupportedFeatures = EAutomationTestFlags::RequiresUser;
    }
    if (FAppInfo::RunsUnattended())
    {
        SupportedFeatures &= ~static_cast<uint32>(EAutomationTestFlags::RequiresUser);
    }

    for (const auto& Pair : Registry)
    {
        const FAutomationTest* Test = Pair.Value;
        const uint32 Flags = Test->GetFlags();
        const uint32 Kinds = Flags & EAutomationTestFlags::ApplicationMask;
        const uint32 Features = Flags & EAutomationTestFlags::FeatureMask;
        const bool bDisabled = (Flags & EAutomationTestFlags::Disabled) != 0;
        // Tests with no kind or no feature bits match any run. Disabled tests are listed only when
        // bDisabledOnly is set, and enabled ones only when it is clear; bSmokeOnly further keeps
        // only smoke-flagged tests.
        if ((Kinds == 0 || (Kinds & SupportedKinds) != 0) && (Features == 0 || (Features & SupportedFeatures) != 0) &&
            bDisabled == bDisabledOnly && (!bSmokeOnly || (Flags & EAutomationTestFlags::SmokeTest) != 0))
        {
            Test->AppendEntries(OutEntries);
        }
    }
}

void FAutomationTestHarness::StartTest(const FString& Request, int32 InRoleIndex)
{
    // An active run is abandoned first: its queued commands are dropped, its result is finished
    // into a scratch value that is thrown away, and the saved warning context is put back.
    if (GAutomationTestingActive)
    {
        LatentCommands.Empty();
        NetworkCommands.Empty();
        FAutomationRunResult Scratch;
        FinishTest(Scratch);
        EndRun();
    }

    FString Name;
    FString RequestParameters;
    // Only the name matters here, for the registry check; RunTestNow splits the request again to
    // take the parameters.
    SplitRequest(Request, Name, RequestParameters);
    RoleIndex = InRoleIndex;

    // Nothing starts during a slow task, during play-in-editor, or for an unknown name, and then
    // the global flag and warning context stay as they are.
    if (!GSlowTaskActive && !GPlayingInEditor && Registry.Find(Name) != nullptr)
    {
        PreTestingEvent.Broadcast();
        // The current context is saved for EndRun, and the device copies its warnings-as-errors
        // setting; with no context, warnings stay warnings.
        CachedFeedbackDevice = GWarningContext;
        FeedbackDevice.bTreatWarningsAsErrors = CachedFeedbackDevice ? CachedFeedbackDevice->bTreatWarningsAsErrors : false;
        GWarningContext = &FeedbackDevice;
        GAutomationTestingActive = true;
        RunTestNow(Request);
    }
}

void FAutomationTestHarness::RunTestNow(const FString& Request)
{
    FString Name;
    FString RequestParameters;
    if (SplitRequest(Request, Name, RequestParameters))
    {
        Parameters = RequestParameters;
    }
    // An unknown name returns before CurrentTest is set, so a later FinishTest reports failure.
    FAutomationTest** Found = Registry.Find(Name);
    if (Found == nullptr)
    {
        return;
    }
    CurrentTest = *Found;
    CurrentTest->GetLastResult().Clear();
    FeedbackDevice.AttachTest(CurrentTest);
    StartTime = FPlatformTime::Seconds();
    // The test runs synchronously; FinishTest combines its return value with the errors logged
    // meanwhile.
    bTestSuccessful = CurrentTest->Run(Parameters);
}

bool FAutomationTestHarness::FinishTest(FAutomationRunResult& OutResult)
{
    // Detaching first keeps later log lines out of the result being read.
    FeedbackDevice.AttachTest(nullptr);
    if (CurrentTest == nullptr)
    {
        // The test left the registry during its run, or no test ran.
        bTestSuccessful = false;
        OutResult = FAutomationRunResult();
        return false;
    }
    // A run passes only if Run returned true and no error line was recorded, including warnings
    // promoted to errors.
    const bool bSuccess = bTestSuccessful && CurrentTest->GetLastResult().Errors.Num() == 0;
    bTestSuccessful = bSuccess;
    CurrentTest->GetLastResult().bSuccessful = bSuccess ? 1 : 0;
    OutResult = CurrentTest->GetLastResult();
    // Measured from RunTestNow's start time to now, so it includes any time between the run and
    // this call.
    OutResult.Duration = static_cast<float>(FPlatformTime::Seconds() - StartTime);
    // Cleared so that a second FinishTest reports failure instead of returning the same result
    // again.
    CurrentTest = nullptr;
    return bSuccess;
}

void FAutomationTestHarness::EndRun()
{
    GAutomationTestingActive = false;
    // Puts back the context StartTest saved and forgets it, then tells listeners that testing has
    // ended.
    GWarningContext = CachedFeedbackDevice;
    CachedFeedbackDevice = nullptr;
    PostTestingEvent.Broadcast();
}

bool FAutomationTestHarness::RunSmokeSuite()
{
    bSmokeOnly = true;
    bool bAllPassed = true;

    // Without the force flag, nothing runs and the suite reports success.
    if (bForceSmokeTests)
    {
        TArray<FAutomationTestEntry> Entries;
        ListRunnableTests(Entries);
        if (Entries.Num() > 0)
        {
            // One progress step per listed entry, including the non-smoke entries skipped below,
            // so the total matches the list.
            FProgressScope Progress(static_cast<float>(Entries.Num()), FText(), true, GWarningContext);
            TMap<FString, FAutomationRunResult> Results;
            for (const FAutomationTestEntry& Entry : Entries)
            {
                Progress.EnterStep(1.0f, FText());
                if (Entry.TestType != EAutomationTestType::Smoke)
                {
                    continue;
                }
                // Add returns the stored value, so FinishTest writes straight into the map entry.
                FAutomationRunResult& Result = Results.Add(Entry.TestCommand, FAutomationRunResult());
                // Each smoke test goes through the full StartTest, FinishTest, EndRun sequence, so
                // the warning context is swapped and restored per test.
                StartTest(Entry.TestCommand, 0);
                const bool bPassed = FinishTest(Result);
                EndRun();
                if (!bPassed)
                {
                    bAllPassed = false;
                }
            }

            // Results are kept per command for the length of the suite; nothing prints them.
        }
    }

    // bSmokeOnly is set only during this suite, so at other times ListRunnableTests does not
    // filter on the smoke flag.
    bSmokeOnly = false;
    return bAllPassed;
}

bool FAutomationTestHarness::RunStartupSmokeTests()
{
    bool bForce = false;
    if (GConfig != nullptr)
    {
        // The config value and the bForceSmokeTests switch can each turn forcing on; a flag
        // already true is never turned off here.
        GConfig->GetBool(TEXT("AutomationTesting"), TEXT("bForceSmokeTests"), bForce, GEngineIniPath);
    }
    if (HasSwitch(TEXT("bForceSmokeTests")))
    {
        bForce = true;
    }
    bForceSmokeTests = bForceSmokeTests || bForce;
    return RunSmokeSuite();
}

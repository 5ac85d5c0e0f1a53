// Automation tests and the harness that lists and runs them.
//
// Tests register themselves by name with the one harness when constructed and leave it
// when destroyed. A run replaces GWarningContext by the harness's feedback device, so
// every line written there during the run lands in the running test's result.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "HAL/OutputDevices.h"
#include "Templates/SharedPointer.h"

// Set while an automation run is in progress; the program then counts as unattended.
extern bool GAutomationTestingActive;

namespace EAutomationTestFlags
{
    enum Type : uint32
    {
        // The kinds of process a test suits; none set means any.
        Editor = 0x1,
        Game = 0x2,
        Commandlet = 0x4,
        ApplicationMask = 0x7,
        // Features a test needs.
        RequiresRealRenderer = 0x100,
        RequiresUser = 0x200,
        FeatureMask = 0x300,
        Disabled = 0x10000,
        SmokeTest = 0x1000000,
    };
}

namespace EAutomationTestType
{
    enum Type : uint8
    {
        Smoke = 1,
        Normal = 2,
        Complex = 4,
    };
}

struct FAutomationRunResult
{
    int32 bSuccessful = 0;
    TArray<FString> Errors;
    TArray<FString> Warnings;
    TArray<FString> LogItems;
    float Duration = 0.0f;

    // Empties the three lists; the flag and duration stay.
    void Clear()
    {
        Errors.Empty();
        Warnings.Empty();
        LogItems.Empty();
    }
};

// One runnable variant of a test.
struct FAutomationTestEntry
{
    FString DisplayName;
    FString TestCommand;
    FString Parameters;
    uint8 TestType = EAutomationTestType::Normal;
    int32 RequiredParticipants = 1;
    int32 DevicesRunning = 0;
};

// A command queued by a test to run over later frames or on other devices.
class IAutomationCommand
{
public:
    virtual ~IAutomationCommand() = default;
    // True when the command has finished.
    virtual bool Update() = 0;
};

class FAutomationTest
{
public:
    // Registers the test with the harness under InName; a test of the same name is replaced.
    FAutomationTest(const FString& InName, bool bInComplex);
    // Leaves the harness's registry.
    virtual ~FAutomationTest();
    FAutomationTest(const FAutomationTest&) = delete;
    FAutomationTest& operator=(const FAutomationTest&) = delete;

    virtual uint32 GetFlags() const = 0;
    virtual int32 GetRequiredParticipants() const { return 1; }
    // One display name and one parameter text per variant.
    virtual void GetVariants(TArray<FString>& OutDisplayNames, TArray<FString>& OutParameters) const = 0;
    virtual bool Run(const FString& Parameters) = 0;
    virtual FString GetDisplayName() const { return TestName; }

    // Appends one entry per variant to OutEntries.
    void AppendEntries(TArray<FAutomationTestEntry>& OutEntries) const;

    const FString& GetTestName() const { return TestName; }
    bool IsComplex() const { return bComplex; }
    bool SuppressesLogs() const { return bSuppressLogs; }
    void SetSuppressLogs(bool bInSuppressLogs) { bSuppressLogs = bInSuppressLogs; }
    FAutomationRunResult& GetLastResult() { return LastResult; }
    const FAutomationRunResult& GetLastResult() const { return LastResult; }

protected:
    bool bComplex;
    bool bSuppressLogs = false;
    FString TestName;
    FAutomationRunResult LastResult;
};

// The warning device of a run: hands each line to the attached test's result.
class FAutomationFeedbackDevice : public FFeedbackDevice
{
public:
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;

    void AttachTest(FAutomationTest* InTest) { CurrentTest = InTest; }
    FAutomationTest* GetAttachedTest() const { return CurrentTest; }

private:
    FAutomationTest* CurrentTest = nullptr;
};

class FAutomationTestHarness
{
public:
    // The one harness, made on first use.
    static FAutomationTestHarness& Get();

    // The tests runnable in this kind of process, one entry per variant, in registry order.
    void ListRunnableTests(TArray<FAutomationTestEntry>& OutEntries) const;
    // Runs the test named by Request ("Name" or "Name Parameters"); a run in progress is
    // finished and ended first. Nothing when the test is unknown, a progress dialog is
    // open or the program plays in the editor.
    void StartTest(const FString& Request, int32 InRoleIndex);
    // Finishes the running test into OutResult; true when it returned true and logged no
    // error.
    bool FinishTest(FAutomationRunResult& OutResult);
    // Restores the warning device of before the run and broadcasts the post-testing event.
    void EndRun();
    // Runs every smoke test once when forced; true when each one that ran succeeded.
    bool RunSmokeSuite();

    // The start-up call: forces the smoke tests when the engine ini ("AutomationTesting",
    // "bForceSmokeTests") or the switch "bForceSmokeTests" asks for it, then runs the suite.
    bool RunStartupSmokeTests();

    bool RegisterTest(const FString& Name, FAutomationTest* Test);
    void UnregisterTest(const FString& Name, FAutomationTest* Test);
    FAutomationTest* FindTest(const FString& Name) const;

    void EnqueueLatentCommand(const TSharedPtr<IAutomationCommand>& Command) { LatentCommands.Add(Command); }
    void EnqueueNetworkCommand(const TSharedPtr<IAutomationCommand>& Command) { NetworkCommands.Add(Command); }
    int32 NumLatentCommands() const { return LatentCommands.Num(); }
    int32 NumNetworkCommands() const { return NetworkCommands.Num(); }

    void SetForceSmokeTests(bool bForce) { bForceSmokeTests = bForce; }
    bool GetForceSmokeTests() const { return bForceSmokeTests; }
    // Lists only the disabled tests when set, only the enabled ones otherwise.
    void SetDisabledOnly(bool bInDisabledOnly) { bDisabledOnly = bInDisabledOnly; }
    int32 GetRoleIndex() const { return RoleIndex; }
    FAutomationTest* GetCurrentTest() const { return CurrentTest; }
    FAutomationFeedbackDevice& GetFeedbackDevice() { return FeedbackDevice; }

    FMulticastDelegate<void()> PreTestingEvent;
    FMulticastDelegate<void()> PostTestingEvent;

    ~FAutomationTestHarness();

private:
    FAutomationTestHarness() = default;
    void RunTestNow(const FString& Request);

    FFeedbackDevice* CachedFeedbackDevice = nullptr;
    FAutomationFeedbackDevice FeedbackDevice;
    TMap<FString, FAutomationTest*> Registry;
    TArray<TSharedPtr<IAutomationCommand>> LatentCommands;
    TArray<TSharedPtr<IAutomationCommand>> NetworkCommands;
    bool bSmokeOnly = false;
    double StartTime = 0.0;
    bool bTestSuccessful = false;
    FAutomationTest* CurrentTest = nullptr;
    FString Parameters;
    bool bDisabledOnly = false;
    int32 RoleIndex = 0;
    bool bForceSmokeTests = false;
};

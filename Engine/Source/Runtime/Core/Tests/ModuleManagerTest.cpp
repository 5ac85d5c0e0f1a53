// The module manager, module registrants, the feature registry and the shared pointer the
// manager hands modules out with. The manager is process-wide: every test uses module
// names of its own.
#include "Modules/FeatureRegistry.h"
#include "Modules/ModuleManager.h"
#include "Templates/SharedPointer.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // What the recording modules did, in order: "startup:<name>", "shutdown:<name>",
    // "destroy:<name>".
    std::vector<std::string> GModuleLog;

    // Appends startup, shutdown and destroy events with its label to GModuleLog, the destroy entry
    // from the destructor, so a test can tell when the last owner of an instance let go.
    // CanShutDownAutomatically returns the flag given at construction; the shutdown-order test
    // passes false to keep one module loaded.
    class FRecordingModule : public IModule
    {
    public:
        FRecordingModule(std::string InName, bool bInAutoShutdown)
            : Name(std::move(InName))
            , bAutoShutdown(bInAutoShutdown)
        {
        }
        ~FRecordingModule() override { GModuleLog.push_back("destroy:" + Name); }
        void OnStartup() override { GModuleLog.push_back("startup:" + Name); }
        void OnShutdown() override { GModuleLog.push_back("shutdown:" + Name); }
        bool CanShutDownAutomatically() override { return bAutoShutdown; }

    private:
        std::string Name;
        bool bAutoShutdown;
    };

    // Converts to UTF-8 for GModuleLog labels, event strings and failure messages.
    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return std::string(Utf8.Get());
    }

    // Registers a recording module under Name.
    // Base followed by a number no earlier call gave: the manager keeps a record of every
    // name it has seen, so a test that watches a name become known needs a new one each run.
    FString FreshModuleName(const TCHAR* Base)
    {
        // The counter is shared by every base, so numbers never repeat within the process: if the
        // first call is FreshModuleName("MMTestOnce") it returns "MMTestOnce1", and the next call,
        // whatever its base, ends in 2.
        static int32 Calls = 0;
        return FString::Printf(TEXT("%s%d"), Base, ++Calls);
    }

    // The initializer builds a new FRecordingModule each time it runs, so a module loaded again
    // after its release is a new instance; the label is copied into the lambda as a std::string
    // and does not depend on Name staying valid.
    FName AddRecordingModule(const TCHAR* Name, bool bAutoShutdown = true)
    {
        const FName ModuleName(Name);
        const std::string Label = ToUtf8(FString(Name));
        FModuleManager::Get().AddLinkedModuleInitializer(ModuleName,
            FInitializeModuleDelegate::CreateLambda([Label, bAutoShutdown]() -> IModule* { return new FRecordingModule(Label, bAutoShutdown); }));
        return ModuleName;
    }

    // Records the modules-changed events of the test's own modules (prefix "MMTest").
    struct FChangeRecorder
    {
        FChangeRecorder()
        {
            // The lambda captures this, so the destructor must remove it by handle before the
            // recorder goes away. In these tests the change values show up as 2 when a name
            // becomes known, 0 on load and 1 on unload.
            Handle = FModuleManager::Get().OnModulesChanged().AddLambda([this](FName Name, EModuleChange Change) {
                const FString Text = Name.ToString();
                // The modules-changed event is process-wide; filtering on the prefix keeps events
                // from other modules out of the comparisons.
                if (Text.StartsWith(TEXT("MMTest")))
                {
                    Events.push_back(ToUtf8(Text) + ":" + std::to_string(static_cast<int>(Change)));
                }
            });
        }
        ~FChangeRecorder() { FModuleManager::Get().OnModulesChanged().RemoveByHandle(Handle); }
        std::vector<std::string> Events;
        uint64 Handle;
    };

    // Overrides only IsGameCode, so a load of MMTestStatic can be told apart from a default
    // module.
    class FStaticModule : public IModule
    {
    public:
        bool IsGameCode() override { return true; }
    };
}

// The test below expects this to list MMTestStatic among the linked modules and to create an
// FStaticModule when it loads.
VT_IMPLEMENT_MODULE(FStaticModule, MMTestStatic)
static FModuleRegistrant GDefaultRegistrant("MMTestDefault");

TEST(ModuleManager, StaticRegistrantsAndDefaultModule)
{
    FModuleManager& Manager = FModuleManager::Get();

    TArray<FName> Names;
    // The pattern is lower case yet finds the MMTest names, so matching ignores case; '?' stands
    // for one character, and exactly one linked name fits "MMTest?tatic".
    Manager.ListLinkedModules(TEXT("mmtest*"), Names);
    EXPECT_NE(Names.Find(FName(TEXT("MMTestStatic"))), INDEX_NONE);
    EXPECT_NE(Names.Find(FName(TEXT("MMTestDefault"))), INDEX_NONE);
    Names.Empty();
    Manager.ListLinkedModules(TEXT("MMTest?tatic"), Names);
    EXPECT_EQ(Names.Num(), 1);

    IModule* Static = Manager.LoadModuleInterface(TEXT("MMTestStatic"));
    ASSERT_NE(Static, nullptr);
    EXPECT_TRUE(Static->IsGameCode());

    // The default module: hooks do nothing, no reload, automatic shut-down, not game code.
    IModule* Default = Manager.LoadModuleInterface(TEXT("MMTestDefault"));
    ASSERT_NE(Default, nullptr);
    EXPECT_FALSE(Default->CanReloadDynamically());
    EXPECT_TRUE(Default->CanShutDownAutomatically());
    EXPECT_FALSE(Default->IsGameCode());

    // FDefaultGameModule differs from the default module by allowing reload and counting as game
    // code.
    FDefaultGameModule Game;
    EXPECT_TRUE(Game.CanReloadDynamically());
    EXPECT_TRUE(Game.CanShutDownAutomatically());
    EXPECT_TRUE(Game.IsGameCode());

    // Both releases return true because both modules were loaded above; the names are left
    // unloaded for later tests.
    EXPECT_TRUE(Manager.ReleaseModule(TEXT("MMTestStatic"), false));
    EXPECT_TRUE(Manager.ReleaseModule(TEXT("MMTestDefault"), false));
}

// A second initializer for a name already registered replaces the first: only "startup:second"
// appears, so the first initializer never ran. GModuleLog is cleared first so only this load's
// events are compared.
TEST(ModuleManager, LaterRegistrationOfTheSameNameWins)
{
    GModuleLog.clear();
    const FName Name = AddRecordingModule(TEXT("MMTestReplaced"));
    FModuleManager::Get().AddLinkedModuleInitializer(Name,
        FInitializeModuleDelegate::CreateLambda([]() -> IModule* { return new FRecordingModule("second", true); }));

    ASSERT_NE(FModuleManager::Get().LoadModule(Name).Get(), nullptr);
    EXPECT_EQ(GModuleLog, std::vector<std::string>({ "startup:second" }));
    FModuleManager::Get().ReleaseModule(Name, false);
}

// Uses a fresh name so the event for a newly known name is seen on every run.
TEST(ModuleManager, LoadStartsOnceAndQueriesAgree)
{
    FModuleManager& Manager = FModuleManager::Get();
    GModuleLog.clear();
    FChangeRecorder Recorder;
    const FString Text = FreshModuleName(TEXT("MMTestOnce"));
    const std::string Label = ToUtf8(Text);
    const FName Name = AddRecordingModule(*Text);

    EXPECT_FALSE(Manager.IsModuleLoaded(Name));
    EXPECT_EQ(Manager.GetLoadedModuleInterface(Name), nullptr);
    EXPECT_FALSE(Manager.GetModule(Name).IsValid());

    // Reason starts as a value other than Loaded, so passing requires the call to write it.
    EModuleLoadOutcome Reason = EModuleLoadOutcome::NotFound;
    TSharedPtr<IModule> First = Manager.LoadModuleReporting(Name, Reason);
    EXPECT_EQ(Reason, EModuleLoadOutcome::Loaded);
    ASSERT_TRUE(First.IsValid());

    // A second load returns the instance already loaded and does not start it again.
    TSharedPtr<IModule> Second = Manager.LoadModuleReporting(Name, Reason);
    EXPECT_EQ(Reason, EModuleLoadOutcome::Loaded);
    EXPECT_EQ(Second.Get(), First.Get());
    EXPECT_EQ(Manager.GetOrLoadModule(Name), First.Get());
    EXPECT_EQ(Manager.LoadModuleInterface(Name), First.Get());
    EXPECT_EQ(Manager.GetLoadedModuleInterface(Name), First.Get());
    EXPECT_EQ(Manager.GetModule(Name).Get(), First.Get());
    EXPECT_TRUE(Manager.IsModuleLoaded(Name));

    // One startup in all, although the module was requested through six different calls.
    EXPECT_EQ(GModuleLog, std::vector<std::string>({ "startup:" + Label }));
    // The name becomes known (2) before the load is reported (0).
    EXPECT_EQ(Recorder.Events, std::vector<std::string>({ Label + ":2", Label + ":0" }));
    Manager.ReleaseModule(Name, false);
}

// An unknown name reports NotFound and an initializer returning null reports InitializerFailed;
// each name is tried twice to show a failure is reported the same way again and never turns into a
// loaded module.
TEST(ModuleManager, FailedLoadsReportTheirReason)
{
    FModuleManager& Manager = FModuleManager::Get();
    FChangeRecorder Recorder;
    const FString Unknown = FreshModuleName(TEXT("MMTestUnknown"));
    const FString Null = FreshModuleName(TEXT("MMTestNull"));
    FModuleManager::Get().AddLinkedModuleInitializer(FName(*Null),
        FInitializeModuleDelegate::CreateLambda([]() -> IModule* { return nullptr; }));

    struct FCase
    {
        FString Name;
        EModuleLoadOutcome Expected;
    };
    const FCase Cases[] = {
        { Unknown, EModuleLoadOutcome::NotFound },
        { Null, EModuleLoadOutcome::InitializerFailed },
    };
    for (const FCase& Case : Cases)
    {
        const FName Name(*Case.Name);
        for (int32 Attempt = 0; Attempt < 2; ++Attempt)
        {
            // Reason starts as Loaded, the one value each failing call must overwrite.
            EModuleLoadOutcome Reason = EModuleLoadOutcome::Loaded;
            EXPECT_FALSE(Manager.LoadModuleReporting(Name, Reason).IsValid()) << ToUtf8(Case.Name);
            EXPECT_EQ(Reason, Case.Expected) << ToUtf8(Case.Name);
        }
        EXPECT_FALSE(Manager.IsModuleLoaded(Name));
        EXPECT_EQ(Manager.GetOrLoadModule(Name), nullptr);
        EXPECT_EQ(Manager.LoadModuleInterface(Name), nullptr);
        // Releasing a module that never loaded returns false.
        EXPECT_FALSE(Manager.ReleaseModule(Name, false));
    }
    // The failed loads still made one record each: the name became known once.
    EXPECT_EQ(Recorder.Events, std::vector<std::string>({ ToUtf8(Unknown) + ":2", ToUtf8(Null) + ":2" }));

    EModuleLoadOutcome Reason = EModuleLoadOutcome::Loaded;
    // The empty name also reports NotFound; its text does not start with "MMTest", so the recorder
    // would not list it in any case.
    EXPECT_FALSE(Manager.LoadModuleReporting(FName(), Reason).IsValid());
    EXPECT_EQ(Reason, EModuleLoadOutcome::NotFound);
}

// Release runs OnShutdown at once, but destruction waits for the last shared pointer, and here the
// test holds one.
TEST(ModuleManager, ReleaseShutsDownAndAllowsANewLoad)
{
    FModuleManager& Manager = FModuleManager::Get();
    GModuleLog.clear();
    FChangeRecorder Recorder;
    const FString Text = FreshModuleName(TEXT("MMTestRelease"));
    const std::string Label = ToUtf8(Text);
    const FName Name = AddRecordingModule(*Text);

    TSharedPtr<IModule> Held = Manager.LoadModule(Name);
    ASSERT_TRUE(Held.IsValid());
    EXPECT_TRUE(Manager.ReleaseModule(Name, false));
    EXPECT_FALSE(Manager.IsModuleLoaded(Name));
    // A second release of the same name returns false.
    EXPECT_FALSE(Manager.ReleaseModule(Name, false));
    // Still held here, so not destroyed yet.
    EXPECT_EQ(GModuleLog, std::vector<std::string>({ "startup:" + Label, "shutdown:" + Label }));
    // Dropping the test's pointer removes the last reference, which destroys the module.
    Held.Reset();
    EXPECT_EQ(GModuleLog.back(), "destroy:" + Label);

    // The name loads again after release, through a new instance from the same initializer.
    TSharedPtr<IModule> Again = Manager.LoadModule(Name);
    ASSERT_TRUE(Again.IsValid());
    EXPECT_EQ(GModuleLog.back(), "startup:" + Label);
    // This time the test lets go first, so the manager holds the last reference and the release
    // itself destroys the module.
    Again.Reset();
    Manager.ReleaseModule(Name, false);
    EXPECT_EQ(GModuleLog.back(), "destroy:" + Label);

    // Known (2) once, then load (0) and unload (1) for each of the two loads.
    EXPECT_EQ(Recorder.Events,
        std::vector<std::string>({ Label + ":2", Label + ":0", Label + ":1", Label + ":0", Label + ":1" }));
}

// Shutting everything down also releases modules other tests left loaded; they load again
// on their next request.
TEST(ModuleManager, ShutdownRunsInReverseOfFirstSeenOrder)
{
    // ShutdownAllModules goes through modules in reverse of the order their names were first seen.
    // RegisterModuleName makes C seen before A, Stays and B, so the seen order is C, A, Stays, B
    // and the shutdown order B, A, C; Stays is skipped because it refuses automatic shutdown.
    FModuleManager& Manager = FModuleManager::Get();
    FChangeRecorder Recorder;
    const FName A = AddRecordingModule(TEXT("MMTestOrderA"));
    const FName B = AddRecordingModule(TEXT("MMTestOrderB"));
    const FName C = AddRecordingModule(TEXT("MMTestOrderC"));
    const FName Stays = AddRecordingModule(TEXT("MMTestOrderStays"), false);

    // C is seen first, so it is loaded first in load order although it starts up last.
    Manager.RegisterModuleName(C);
    Manager.LoadModule(A);
    Manager.LoadModule(Stays);
    Manager.LoadModule(B);
    Manager.LoadModule(C);

    // Cleared right before the shutdown so only the exit sequence's entries are collected.
    GModuleLog.clear();
    Manager.ShutdownAllModules();

    std::vector<std::string> Ours;
    // The shutdown also touches modules of other tests, so only this test's entries are compared.
    for (const std::string& Line : GModuleLog)
    {
        if (Line.find("MMTestOrder") != std::string::npos)
        {
            Ours.push_back(Line);
        }
    }
    EXPECT_EQ(Ours, std::vector<std::string>({ "shutdown:MMTestOrderB", "destroy:MMTestOrderB", "shutdown:MMTestOrderA",
                        "destroy:MMTestOrderA", "shutdown:MMTestOrderC", "destroy:MMTestOrderC" }));
    // A module that refuses automatic shutdown stays loaded; it is released by hand at the end.
    EXPECT_TRUE(Manager.IsModuleLoaded(Stays));
    EXPECT_FALSE(Manager.IsModuleLoaded(A));
    // No Unloaded events during the exit sequence.
    for (const std::string& Event : Recorder.Events)
    {
        EXPECT_EQ(Event.find(":1"), std::string::npos) << Event;
    }
    Manager.ReleaseModule(Stays, false);
}

// A module with a linked initializer counts as a compatible module file; a name with none does
// not.
TEST(ModuleManager, LinkedModulesAreTheOnlyModuleFiles)
{
    FModuleManager& Manager = FModuleManager::Get();
    const FName Name = AddRecordingModule(TEXT("MMTestFile"));
    EXPECT_TRUE(Manager.IsModuleFileCompatible(Name));
    EXPECT_FALSE(Manager.IsModuleFileCompatible(FName(TEXT("MMTestNoSuchFile"))));

    TMap<FName, FString> Paths;
    // LocateModuleFiles lists linked modules with an empty path; "mmtestfi*" matches only
    // MMTestFile among these tests' names.
    Manager.LocateModuleFiles(TEXT("mmtestfi*"), Paths);
    ASSERT_EQ(Paths.Num(), 1);
    ASSERT_NE(Paths.Find(Name), nullptr);
    EXPECT_TRUE(Paths.Find(Name)->IsEmpty());

    // true appends to the game directory list and false to the engine list; each new directory
    // goes at the end.
    Manager.AddModuleDirectory(TEXT("Game/Binaries/"), true);
    Manager.AddModuleDirectory(TEXT("Engine/Binaries/"), false);
    EXPECT_EQ(Manager.GetGameModuleDirectories().Last(), FString(TEXT("Game/Binaries/")));
    EXPECT_EQ(Manager.GetEngineModuleDirectories().Last(), FString(TEXT("Engine/Binaries/")));
}

namespace
{
    // Carries an Id so events and lists can tell the implementations apart.
    class ITestFeature : public IFeatureImplementation
    {
    public:
        explicit ITestFeature(int32 InId) : Id(InId) {}
        int32 Id;
    };
}

// The registry keeps each feature's implementations newest first and holds each implementation
// once, yet announces every register and unregister call. Trace: First, Second, First gives
// [Second, First]; Third makes [Third, Second, First]; removing Second gives [Third, First];
// adding it back gives [Second, Third, First].
TEST(FeatureRegistry, RegisterLookUpAndUnregister)
{
    FFeatureRegistry& Registry = FFeatureRegistry::Get();
    const FName Feature(TEXT("MMTestFeature"));
    ITestFeature First(1), Second(2), Third(3);

    std::vector<std::string> Events;
    // Kind is a string literal, so the pointer captured by the inner lambda stays valid for the
    // whole program.
    auto Record = [&Events](const char* Kind) {
        return [&Events, Kind](const FName& Name, IFeatureImplementation* Impl) {
            Events.push_back(std::string(Kind) + std::to_string(static_cast<ITestFeature*>(Impl)->Id));
        };
    };
    const uint64 RegisteredHandle = Registry.OnImplementationRegistered().AddLambda(Record("+"));
    const uint64 UnregisteredHandle = Registry.OnImplementationUnregistered().AddLambda(Record("-"));

    EXPECT_EQ(Registry.GetImplementationCount(Feature), 0);
    Registry.RegisterImplementation(Feature, &First);
    Registry.RegisterImplementation(Feature, &Second);
    // Registering First again neither adds a second entry nor moves it to the front, but still
    // fires "+1".
    Registry.RegisterImplementation(Feature, &First);
    EXPECT_EQ(Registry.GetImplementationCount(Feature), 2);
    EXPECT_EQ(Registry.GetImplementation(Feature, 0), &Second);
    EXPECT_EQ(Registry.GetImplementation(Feature, 1), &First);

    Registry.RegisterImplementation(Feature, &Third);
    Registry.UnregisterImplementation(Feature, &Second);
    // Removing Second a second time leaves the list unchanged but still fires "-2".
    Registry.UnregisterImplementation(Feature, &Second);
    // A removed implementation registered again counts as the newest.
    Registry.RegisterImplementation(Feature, &Second);

    const TArray<ITestFeature*> List = Registry.GetImplementationList<ITestFeature>(Feature);
    ASSERT_EQ(List.Num(), 3);
    EXPECT_EQ(List[0]->Id, 2);
    EXPECT_EQ(List[1]->Id, 3);
    EXPECT_EQ(List[2]->Id, 1);

    EXPECT_EQ(Events, std::vector<std::string>({ "+1", "+2", "+1", "+3", "-2", "-2", "+2" }));

    // The handlers capture the local Events by reference and the registry outlives the test, so
    // they are removed before Events goes out of scope.
    Registry.OnImplementationRegistered().RemoveByHandle(RegisteredHandle);
    Registry.OnImplementationUnregistered().RemoveByHandle(UnregisteredHandle);
    // Unregistering all three leaves the feature empty for any later run in the process.
    for (ITestFeature* Impl : { &First, &Second, &Third })
    {
        Registry.UnregisterImplementation(Feature, Impl);
    }
    EXPECT_EQ(Registry.GetImplementationCount(Feature), 0);
    EXPECT_TRUE(Registry.GetImplementationList<ITestFeature>(Feature).IsEmpty());
}

// Checks reference counting across conversion to a base type, move, copy assignment and
// self-assignment, and that a custom deleter runs once.
TEST(SharedPtr, CountsReferencesAndDestroysWithTheLast)
{
    int32 Destroyed = 0;
    struct FBase
    {
        virtual ~FBase() = default;
    };
    struct FTracked : FBase
    {
        explicit FTracked(int32& InCounter) : Counter(InCounter) {}
        ~FTracked() override { ++Counter; }
        int32& Counter;
    };

    TSharedPtr<FTracked> First(new FTracked(Destroyed));
    {
        TSharedPtr<FBase> AsBase = First;
        // Moving leaves AsBase empty and the count unchanged: First and Moved make 2.
        TSharedPtr<FBase> Moved = std::move(AsBase);
        EXPECT_FALSE(AsBase.IsValid());
        EXPECT_EQ(First.GetSharedReferenceCount(), 2);
        TSharedPtr<FBase> Assigned;
        Assigned = Moved;
        // Self-assignment must not change the count: First, Moved and Assigned make 3.
        Assigned = Assigned;
        EXPECT_EQ(First.GetSharedReferenceCount(), 3);
    }
    // Leaving the scope releases the three inner pointers, leaving First the only owner, so
    // nothing is destroyed yet.
    EXPECT_EQ(Destroyed, 0);
    EXPECT_TRUE(First.IsUnique());
    First.Reset();
    EXPECT_EQ(Destroyed, 1);
    // Reset destroys the object once and leaves First empty, with count 0.
    EXPECT_EQ(First.GetSharedReferenceCount(), 0);

    int32 Deleted = 0;
    {
        // The deleter runs when the last of the two copies goes, not once per copy.
        TSharedPtr<int32, ESPMode::ThreadSafe> Custom(new int32(5), [&Deleted](int32* Value) {
            ++Deleted;
            delete Value;
        });
        TSharedPtr<int32, ESPMode::ThreadSafe> Copy = Custom;
        EXPECT_EQ(*Copy, 5);
    }
    EXPECT_EQ(Deleted, 1);
    // A null raw pointer gives an invalid pointer.
    EXPECT_FALSE(TSharedPtr<int32>(static_cast<int32*>(nullptr)).IsValid());
}

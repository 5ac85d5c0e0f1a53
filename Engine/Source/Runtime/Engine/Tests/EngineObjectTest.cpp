// The engine object's own services: its switches, the objects it loads by path, the server
// actors spawned from ini lines, the world of a context object, the user settings and the
// references it reports to garbage collection.
#include "EngineTestSupport.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/NetDriver.h"
#include "Engine/PendingNetGame.h"
#include "Engine/WorldAccess.h"
#include "GameFramework/GameUserSettings.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ReflectionTraits.h"

#include <vector>

// Config-class test object. Health is registered as a config property and Armor only as an edit
// property, so server actor lines can show which fields they may set.
class UServerActorTestActor : public UObject
{
    VT_DECLARE_CLASS(UServerActorTestActor, UObject, CLASS_Config, 0, "/Script/EngineTests", "Engine")
public:
    explicit UServerActorTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Both fields start at 1, so a test can tell a value written by a server actor line from one
    // left alone.
    int32 Health = 1;
    int32 Armor = 1;
};

// The reflection flags, not the C++ declaration, decide which fields a parsed "Name=Value" token
// may reach: Health carries CPF_Config and Armor only CPF_Edit.
VT_IMPLEMENT_CLASS(UServerActorTestActor, UObject,
    VT_PROPERTY(Health, CPF_Config)
    VT_PROPERTY(Armor, CPF_Edit))

namespace
{
    // Test actors created through SpawnTestActor, in spawn order. SetUp clears it so each test
    // counts only its own spawns.
    std::vector<UServerActorTestActor*> GSpawned;

    // Spawn function installed through GWorldAccess.SpawnActor. It ignores the world argument (the
    // tests pass null) and creates the object in the transient package.
    UObject* SpawnTestActor(UWorld*, UClass* Class)
    {
        UObject* Actor = NewObject<UObject>(GetTransientPackageObject(), Class);
        // Only test actors are recorded, so objects of other classes created by this hook leave
        // GSpawned unchanged.
        if (Actor->IsA(UServerActorTestActor::StaticClass()))
        {
            GSpawned.push_back(static_cast<UServerActorTestActor*>(Actor));
        }
        return Actor;
    }

    // Output device that keeps each log line written to it, so a test can count messages after
    // attaching it to GLogRedirector.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }
        TArray<FString> Lines;
    };

    // Records every reference reported to it.
    class FRecordingCollector : public FReferenceCollector
    {
    public:
        bool IsIgnoringArchetypeRef() const override { return false; }
        bool IsIgnoringTransient() const override { return false; }
        // Null entries are skipped, so Reported holds only non-null pointers and Saw can compare
        // addresses directly.
        void HandleObjectReference(UObject*& Object, const UObject*, const UProperty*) override
        {
            if (Object != nullptr)
            {
                Reported.Add(Object);
            }
        }
        // Linear scan comparing addresses as void pointers. This lets a test look for a pointer
        // that is not a real UObject, such as the address of a local int cast to a world pointer.
        bool Saw(const void* Object) const
        {
            for (UObject* Candidate : Reported)
            {
                if (static_cast<const void*>(Candidate) == Object)
                {
                    return true;
                }
            }
            return false;
        }
        TArray<UObject*> Reported;
    };

    class EngineObjectTest : public testing::Test
    {
    protected:
        // Starts the object system once for the whole suite, before any test creates objects.
        static void SetUpTestSuite()
        {
            StartObjectSystemForEngineTests();
        }

        // Saves the command line so tests may overwrite it, gives each test a fresh game engine
        // and empties the spawn record.
        void SetUp() override
        {
            SavedCommandLine = FCommandLine::Get();
            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            GSpawned.clear();
        }

        // Restores the command line and resets the world hooks and GWorld, because tests install
        // their own hooks and point GWorld at locals that go out of scope.
        void TearDown() override
        {
            FCommandLine::Set(*SavedCommandLine);
            ResetWorldAccess();
            GWorld = nullptr;
        }

        FString SavedCommandLine;
        UGameEngine* Engine = nullptr;
    };
}

TEST_F(EngineObjectTest, CommandLineSwitchesOfTheEngine)
{
    // Each case pairs a command line with the bUseSound and bDisableAILogging values
    // ParseCommandline is expected to produce.
    struct FCase { const TCHAR* CommandLine; bool bUseSound; bool bDisableAILogging; };
    const FCase Cases[] = {
        { TEXT(""), true, false },
        { TEXT("-nosound"), false, false },
        { TEXT("-noailogging"), true, true },
        // "enableailogging" is read last and wins.
        { TEXT("-enableailogging -noailogging"), true, false },
    };
    for (const FCase& Case : Cases)
    {
        FCommandLine::Set(Case.CommandLine);
        // A fresh engine per case, so no switch set by an earlier case carries over.
        UGameEngine* Fresh = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        // Both capture flags are set before parsing to show that ParseCommandline clears them; the
        // FPS is expected to be 30 afterwards.
        Fresh->bStartWithVorurevCapture = true;
        Fresh->bCompressVorurevCapture = true;
        Fresh->ParseCommandline();
        // The case's command line is streamed in UTF-8 so a failure names the case.
        EXPECT_EQ(Fresh->bUseSound, Case.bUseSound) << Utf8(Case.CommandLine);
        EXPECT_EQ(Fresh->bDisableAILogging, Case.bDisableAILogging) << Utf8(Case.CommandLine);
        EXPECT_FALSE(Fresh->bStartWithVorurevCapture);
        EXPECT_FALSE(Fresh->bCompressVorurevCapture);
        EXPECT_EQ(Fresh->VorurevCaptureFPS, 30);
    }
}

TEST_F(EngineObjectTest, ObjectReferencesLoadOnlyWhatResolves)
{
    // Names resolve by path: the console and singleton names point at the test class, the local
    // player name at a class that does not exist, and the font names at content that is not there.
    Engine->ConsoleClassName = TEXT("/Script/EngineTests.ServerActorTestActor");
    Engine->LocalPlayerClassName = TEXT("/Script/EngineTests.NoSuchClass");
    Engine->TinyFontName = TEXT("/Game/NoContent/NoFont.NoFont");
    Engine->AdditionalFontNames.Add(TEXT("/Game/NoContent/Other.Other"));
    Engine->GameSingletonClassName = TEXT("/Script/EngineTests.ServerActorTestActor");
    // A class already loaded under another path is loaded again from its name.
    Engine->GameViewportClientClass = UGameInstance::StaticClass();
    Engine->GameViewportClientClassName = TEXT("/Script/EngineTests.ServerActorTestActor");

    // Resolving names are expected to load and the rest to stay null or empty; DefaultTexture was
    // never named and stays null.
    Engine->InitializeObjectReferences();
    EXPECT_EQ(Engine->ConsoleClass, UServerActorTestActor::StaticClass());
    EXPECT_EQ(Engine->GameViewportClientClass, UServerActorTestActor::StaticClass());
    EXPECT_EQ(Engine->LocalPlayerClass, nullptr);
    EXPECT_EQ(Engine->TinyFont, nullptr);
    EXPECT_EQ(Engine->DefaultTexture, nullptr);
    EXPECT_EQ(Engine->AdditionalFonts.Num(), 0);
    // ASSERT rather than EXPECT because the next lines dereference GameSingleton.
    ASSERT_NE(Engine->GameSingleton, nullptr);
    EXPECT_EQ(Engine->GameSingleton->GetClass(), UServerActorTestActor::StaticClass());
    // The singleton is created with the engine as its outer.
    EXPECT_EQ(Engine->GameSingleton->GetOuter(), Engine);
}

TEST_F(EngineObjectTest, ServerActorLinesSpawnAndSetConfigurableProperties)
{
    // Spawns go through SpawnTestActor so the test sees each created actor.
    GWorldAccess.SpawnActor = &SpawnTestActor;
    // Lowercase "health" tests case-insensitive lookup, "Armor" a non-config property and "Flag" a
    // token without "=".
    Engine->ServerActors.Add(TEXT("/Script/EngineTests.ServerActorTestActor health=5 Armor=7 Flag"));
    // A line whose class does not resolve spawns nothing.
    Engine->ServerActors.Add(TEXT("/Script/EngineTests.NoSuchActor Health=9"));
    // Runtime lines are handled after ServerActors, which is why this actor is expected second in
    // GSpawned.
    Engine->RuntimeServerActors.Add(TEXT("/Script/EngineTests.ServerActorTestActor Health=6"));

    Engine->SpawnServerActors(nullptr);
    ASSERT_EQ(GSpawned.size(), 2u);
    // The property is found without regard to case; a property that is not configurable and
    // a token without "=" are left alone.
    EXPECT_EQ(GSpawned[0]->Health, 5);
    EXPECT_EQ(GSpawned[0]->Armor, 1);
    EXPECT_EQ(GSpawned[1]->Health, 6);
}

TEST_F(EngineObjectTest, ServerActorClassTokenLongerThanTheLimitIsRefused)
{
    GWorldAccess.SpawnActor = &SpawnTestActor;
    // Grows one character at a time: the loop runs while the length is at most 2048, so it stops
    // at 2049, one past the limit.
    FString TooLong = TEXT("/Script/EngineTests.ServerActorTestActor");
    while (TooLong.Len() <= 2048)
    {
        TooLong += TEXT("X");
    }
    FString AtLimit = TEXT("/Script/EngineTests.ServerActorTestActor");
    Engine->ServerActors.Add(TooLong + TEXT(" Health=5"));
    // A token of exactly 2048 characters is still read (and names no class here).
    FString Padded = TEXT("/Script/EngineTests.NoSuch");
    // Stops at exactly 2048 characters, since the loop runs only while the length is below 2048.
    while (Padded.Len() < 2048)
    {
        Padded += TEXT("Y");
    }
    // Names no class, so it spawns nothing and must not produce a refusal message.
    Engine->ServerActors.Add(Padded);
    Engine->ServerActors.Add(AtLimit + TEXT(" Health=3"));

    // Capture is attached only around SpawnServerActors. Flush runs before removal so buffered
    // lines reach the device.
    FCaptureDevice Capture;
    GLogRedirector->AddDevice(&Capture);
    Engine->SpawnServerActors(nullptr);
    GLogRedirector->Flush();
    GLogRedirector->RemoveDevice(&Capture);

    // Only the AtLimit line spawns; the over-long line is refused before its Health token is
    // applied.
    ASSERT_EQ(GSpawned.size(), 1u);
    EXPECT_EQ(GSpawned[0]->Health, 3);
    int32 Refusals = 0;
    for (const FString& Line : Capture.Lines)
    {
        Refusals += Line.Contains(TEXT("longer than 2048")) ? 1 : 0;
    }
    // Exactly one refusal: the 2049-character token is refused, the 2048-character one is not.
    EXPECT_EQ(Refusals, 1);
}

TEST_F(EngineObjectTest, WorldOfAContextObject)
{
    // GWorld is pointed at a local int; the checks below only compare the returned pointer.
    int32 WorldStandIn = 0;
    GWorld = reinterpret_cast<UWorld*>(&WorldStandIn);
    // Loads the driver class by path, with UNetDriver as the required base class.
    UNetDriver* Driver = NewObject<UNetDriver>(GetTransientPackageObject(),
        LoadClassOfBase(UNetDriver::StaticClass(), nullptr, TEXT("/Script/EngineTests.WorldContextTestNetDriver"), nullptr, 0, nullptr));
    ASSERT_NE(Driver, nullptr);
    int32 OtherWorld = 0;

    // With a null context, non-strict lookup gives null and strict lookup gives GWorld.
    EXPECT_EQ(Engine->GetWorldFromContextObject(nullptr, false), nullptr);
    EXPECT_EQ(Engine->GetWorldFromContextObject(nullptr, true), GWorld);
    // An object without a world: not strict gives null, strict the current world.
    EXPECT_EQ(Engine->GetWorldFromContextObject(Engine, false), nullptr);
    EXPECT_EQ(Engine->GetWorldFromContextObject(Engine, true), GWorld);
    // A class with a world of its own answers for itself, even without one.
    EXPECT_EQ(Engine->GetWorldFromContextObject(Driver, true), nullptr);
    // After SetWorld, both modes return the driver's own world.
    Driver->SetWorld(reinterpret_cast<UWorld*>(&OtherWorld));
    EXPECT_EQ(Engine->GetWorldFromContextObject(Driver, false), reinterpret_cast<UWorld*>(&OtherWorld));
    EXPECT_EQ(Engine->GetWorldFromContextObject(Driver, true), reinterpret_cast<UWorld*>(&OtherWorld));
}

TEST_F(EngineObjectTest, GameUserSettingsAreMadeOnceOfTheConfiguredClass)
{
    // A class that is not a UGameUserSettings subclass.
    Engine->GameUserSettingsClass = UGameInstance::StaticClass();
    UGameUserSettings* Settings = Engine->GetGameUserSettings();
    ASSERT_NE(Settings, nullptr);
    // A class that is not a settings class gives the settings class itself.
    EXPECT_EQ(Settings->GetClass(), UGameUserSettings::StaticClass());
    // The second call returns the same object: settings are made once and kept.
    EXPECT_EQ(Engine->GetGameUserSettings(), Settings);
}

TEST_F(EngineObjectTest, PackageWithoutALinkerHasAZeroGuid)
{
    // No package of this name is loaded, so there is no linker and the result equals a
    // default-constructed FGuid.
    EXPECT_EQ(Engine->GetPackageGuid(FName(TEXT("/Game/NoContent/NoPackage"))), FGuid());
}

TEST_F(EngineObjectTest, EveryContextsObjectsAreReportedToTheCollector)
{
    // One game context holding each kind of reference the engine reports: world, game instance,
    // pending net game, an extra referencer, a fully-loaded package's object and a net driver.
    FWorldContext& Context = Engine->CreateNewWorldContext(EWorldContextType::Game);
    int32 WorldStandIn = 0;
    Context.SetCurrentWorld(reinterpret_cast<UWorld*>(&WorldStandIn));
    Context.OwningGameInstance = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
    Context.PendingNetGame = NewObject<UPendingNetGame>(GetTransientPackageObject(), UPendingNetGame::StaticClass());
    UObject* Referencer = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
    Context.ObjectReferencers.Add(Referencer);
    FFullyLoadedPackagesInfo Info;
    UObject* Loaded = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
    Info.LoadedObjects.Add(Loaded);
    Context.PackagesToFullyLoad.Add(Info);
    // Both class names in the definition are the test driver class.
    Engine->NetDriverDefinitions.Add(FNetDriverDefinition{FName(TEXT("GameNetDriver")),
        FName(TEXT("/Script/EngineTests.WorldContextTestNetDriver")), FName(TEXT("/Script/EngineTests.WorldContextTestNetDriver"))});
    // ASSERT because a check below reads the first active net driver.
    ASSERT_TRUE(Engine->CreateNamedNetDriver(Context, FName(TEXT("GameNetDriver")), FName(TEXT("GameNetDriver"))));

    FRecordingCollector Collector;
    // Calls the class's reference reporter directly on this engine, as garbage collection would.
    UGameEngine::StaticClass()->InstanceReferenceReporter(Engine, Collector);
    EXPECT_TRUE(Collector.Saw(Context.OwningGameInstance));
    EXPECT_TRUE(Collector.Saw(Context.PendingNetGame));
    EXPECT_TRUE(Collector.Saw(Referencer));
    EXPECT_TRUE(Collector.Saw(Loaded));
    EXPECT_TRUE(Collector.Saw(Context.ActiveNetDrivers[0].NetDriver));
    // The world pointer is reported even though it points at a local int; Saw compares addresses
    // only.
    EXPECT_TRUE(Collector.Saw(&WorldStandIn));
}

// Transient class returned by the world-class hook, so worlds can be plain objects with a settable
// type byte.
class UCleanupTestWorld : public UObject
{
    VT_DECLARE_CLASS(UCleanupTestWorld, UObject, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UCleanupTestWorld(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Read through GWorldAccess.GetWorldType. The test below shows that worlds of type 4 and 5
    // pass the cleanup check outside any context, while the default 1 does not.
    uint8 WorldType = 1;
};

VT_IMPLEMENT_CLASS(UCleanupTestWorld, UObject)

namespace
{
    UClass* CleanupTestWorldClass()
    {
        return UCleanupTestWorld::StaticClass();
    }

    uint8 CleanupTestWorldType(const UWorld* World)
    {
        // Reinterpret cast: in this test, every world pointer handed to the engine is a
        // UCleanupTestWorld.
        return reinterpret_cast<const UCleanupTestWorld*>(World)->WorldType;
    }

    UWorld* AsWorld(UCleanupTestWorld* World)
    {
        return reinterpret_cast<UWorld*>(World);
    }
}

TEST_F(EngineObjectTest, WorldsLeftAfterAMapLoadAreFatalUnlessHeldOrExempt)
{
    // Redirects world class and type lookups so the cleanup check scans UCleanupTestWorld objects.
    GWorldAccess.GetWorldClass = &CleanupTestWorldClass;
    GWorldAccess.GetWorldType = &CleanupTestWorldType;
    // Held by a world context, so it is not counted as left behind.
    UCleanupTestWorld* Held = NewObject<UCleanupTestWorld>(GetTransientPackageObject(), UCleanupTestWorld::StaticClass());
    Engine->CreateNewWorldContext(EWorldContextType::Game).SetCurrentWorld(AsWorld(Held));
    UCleanupTestWorld* Preview = NewObject<UCleanupTestWorld>(GetTransientPackageObject(), UCleanupTestWorld::StaticClass());
    Preview->WorldType = 4;
    UCleanupTestWorld* Inactive = NewObject<UCleanupTestWorld>(GetTransientPackageObject(), UCleanupTestWorld::StaticClass());
    Inactive->WorldType = 5;

    // Passes: the held world is in a context, and the other two have types that the check skips.
    Engine->VerifyLoadMapWorldCleanup();

    // A type-1 world outside any context, named so the fatal message can be matched.
    UCleanupTestWorld* Leaked = NewObject<UCleanupTestWorld>(GetTransientPackageObject(), UCleanupTestWorld::StaticClass(),
        FName(TEXT("LeakedWorld")));
    // Runs in a child process, because the check ends the process with code 3 and a message naming
    // the world.
    EXPECT_EXIT(Engine->VerifyLoadMapWorldCleanup(), testing::ExitedWithCode(3),
        "LeakedWorld not cleaned up by garbage collection!");
    // Once a context holds the same world, the check passes.
    Engine->CreateNewWorldContext(EWorldContextType::Game).SetCurrentWorld(AsWorld(Leaked));
    Engine->VerifyLoadMapWorldCleanup();

    // Later tests in this process run with other engine objects: exempt these worlds.
    Held->WorldType = 5;
    Leaked->WorldType = 5;
}

// Shared set-up of the actor tests: a world with its persistent level and world settings,
// actor and component classes that record the hooks the life cycle calls, and frame drivers
// for the tick task manager and the world's timers.
#pragma once

#include "EngineTestSupport.h"
#include "TickTestSupport.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/LogRedirector.h"
#include "TimerManager.h"

#include <functional>

#include <string>
#include <vector>

// Counts its initialisation.
class UActorTestComponent : public UActorComponent
{
    VT_DECLARE_CLASS(UActorTestComponent, UActorComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UActorTestComponent(const FObjectInitializer& ObjectInitializer);
    virtual void InitializeComponent() override;
    virtual void UninitializeComponent() override;
    int32 Initializes = 0;
    int32 Uninitializes = 0;
};

// Records every life-cycle hook in order. Ticks; has a scene root.
class AActorTestActor : public AActor
{
    VT_DECLARE_CLASS(AActorTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AActorTestActor(const FObjectInitializer& ObjectInitializer);

    virtual void PostActorCreated() override;
    virtual void OnConstruction(const FTransform& Transform) override;
    virtual void UserConstructionScript() override;
    virtual void PreInitializeComponents() override;
    virtual void PostInitializeComponents() override;
    virtual void BeginPlay() override;
    virtual void Tick(float DeltaSeconds) override;
    virtual void EndPlay(EEndPlayReason EndPlayReason) override;
    virtual void Destroyed() override;

    // A script-callable function.
    void Ping() { ++Pings; }

    std::vector<std::string> Events;
    std::vector<float> TickDeltas;
    int32 Pings = 0;
    // Runs inside the user construction script, when the class is made a script class.
    static std::function<void(AActorTestActor*)> OnUserConstructionScript;
};

// Three initialising components under the root: the benchmark's and the auto-destroy test's actor.
class AActorTestThreeComponents : public AActorTestActor
{
    VT_DECLARE_CLASS(AActorTestThreeComponents, AActorTestActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AActorTestThreeComponents(const FObjectInitializer& ObjectInitializer);
    USceneComponent* Child = nullptr;
    UActorTestComponent* First = nullptr;
    UActorTestComponent* Second = nullptr;
};

// Replicates: a remote role to exchange.
class AActorTestReplicated : public AActorTestThreeComponents
{
    VT_DECLARE_CLASS(AActorTestReplicated, AActorTestThreeComponents, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AActorTestReplicated(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) { bReplicates = true; }
};

// Lives 2.5 seconds after BeginPlay.
class AActorTestShortLived : public AActorTestActor
{
    VT_DECLARE_CLASS(AActorTestShortLived, AActorTestActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AActorTestShortLived(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) { InitialLifeSpan = 2.5f; }
};

// Its root is static.
class AActorTestStaticRoot : public AActorTestActor
{
    VT_DECLARE_CLASS(AActorTestStaticRoot, AActorTestActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AActorTestStaticRoot(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        RootComponent->Mobility = EComponentMobility::Static;
    }
};

// Forgets to call the base PostInitializeComponents.
class AActorTestUnrouted : public AActor
{
    VT_DECLARE_CLASS(AActorTestUnrouted, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AActorTestUnrouted(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    virtual void PostInitializeComponents() override {}
};

// Not an actor at all.
class UActorTestNotAnActor : public UObject
{
    VT_DECLARE_CLASS(UActorTestNotAnActor, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UActorTestNotAnActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

// An abstract actor class.
class AActorTestAbstract : public AActor
{
    VT_DECLARE_CLASS(AActorTestAbstract, AActor, CLASS_Abstract, 0, "/Script/EngineTests", "Engine")
public:
    explicit AActorTestAbstract(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

// Listens to an actor's script-bindable events.
class UActorTestListener : public UObject
{
    VT_DECLARE_CLASS(UActorTestListener, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UActorTestListener(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    void Ended(EEndPlayReason Reason) { Reasons.push_back(Reason); }
    void Gone() { ++Gones; }
    std::vector<EEndPlayReason> Reasons;
    int32 Gones = 0;
};

// Two kinds of user data.
class UActorTestUserData : public UAssetUserData
{
    VT_DECLARE_CLASS(UActorTestUserData, UAssetUserData, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UActorTestUserData(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

class UActorTestOtherUserData : public UAssetUserData
{
    VT_DECLARE_CLASS(UActorTestOtherUserData, UAssetUserData, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UActorTestOtherUserData(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};

namespace ActorTest
{
    // Collects the log lines written while it lives.
    class FScopedLogLines : public FOutputDevice
    {
    public:
        // Lines still queued by earlier code are flushed first, so they never show up here.
        FScopedLogLines()
        {
            GetGlobalLog()->FlushThreadedLines();
            GetGlobalLog()->AddDevice(this);
        }
        ~FScopedLogLines() override
        {
            GetGlobalLog()->FlushThreadedLines();
            GetGlobalLog()->RemoveDevice(this);
        }
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.push_back(FString(Text)); }
        int32 CountContaining(const TCHAR* Text)
        {
            GetGlobalLog()->FlushThreadedLines();
            int32 Count = 0;
            for (const FString& Line : Lines)
            {
                Count += Line.Contains(Text) ? 1 : 0;
            }
            return Count;
        }
        std::vector<FString> Lines;
    };

    class ActorTestBase : public TickTest::TickTestBase
    {
    protected:
        void SetUp() override
        {
            TickTest::TickTestBase::SetUp();
            PrepareWorld();
        }

        // The world's persistent level is the spawn level; element 0 is the world settings.
        void PrepareWorld()
        {
            World->CurrentLevel = World->PersistentLevel;
            World->bIsSetUp = true;
            Settings = World->SpawnActor<AWorldSettings>();
            ASSERT_NE(Settings, nullptr);
            ASSERT_EQ(World->PersistentLevel->Actors[0], Settings);
        }

        // A fresh world in place of the current one.
        void ReplaceWorld()
        {
            World = NewWorld();
            PrepareWorld();
        }

        // As map load leaves a world: actors prepared for play, then play begun for every
        // actor already there.
        void StartPlay()
        {
            World->bActorsPrepared = true;
            World->PersistentLevel->InitializeLevelActors();
            World->bPlayStarted = true;
            for (int32 Index = 0; Index < World->PersistentLevel->Actors.Num(); ++Index)
            {
                AActor* Actor = World->PersistentLevel->Actors[Index];
                if (Actor != nullptr && Actor->bActorInitialized)
                {
                    Actor->BeginPlay();
                }
            }
        }

        template <class T>
        T* Spawn(FActorSpawnSettings Settings = FActorSpawnSettings())
        {
            return static_cast<T*>(World->SpawnActor(T::StaticClass(), nullptr, nullptr, Settings));
        }

        // One engine frame of the world's timers.
        void TickTimers(float DeltaSeconds)
        {
            GFrameCounter.fetch_add(1);
            World->GetTimerManager().Tick(DeltaSeconds);
        }

        AWorldSettings* Settings = nullptr;
    };
}

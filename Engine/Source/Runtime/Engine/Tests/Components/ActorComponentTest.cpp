// Actor components: registration, activation, ticking through the tick task manager, the
// end-of-frame render updates, re-registration, asset user data and the post-rename check.
// A world "allows render state" when it has a scene; the base component never touches the
// scene itself, so the tests give such worlds a stand-in address.
#include "EngineTestSupport.h"
#include "GameFramework/ActorTestSupport.h"
#include "TickTestSupport.h"

#include "Components/ActorComponent.h"
#include "Components/ApplicationLifecycleComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/AssetUserData.h"
#include "Engine/NetDriver.h"
#include "Engine/WorldAccess.h"
#include "GameFramework/Actor.h"
#include "Misc/ApplicationNotifications.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/CoreNet.h"
#include "UObject/ObjectCommands.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"

#include <vector>

using namespace TickTest;

// Counts the hooks the component base calls.
class UComponentTestProbe : public UActorComponent
{
    VT_DECLARE_CLASS(UComponentTestProbe, UActorComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UComponentTestProbe(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Each hook bumps its counter before calling Super, so a count records that the base invoked
    // the hook, whatever the base hook then does.
    virtual void OnRegister() override
    {
        ++Registers;
        Super::OnRegister();
    }
    virtual void OnUnregister() override
    {
        ++Unregisters;
        Super::OnUnregister();
    }
    // The callback runs after Super, so it sees render state that already exists; a test uses it
    // to request a transform send from inside the end-of-frame update.
    virtual void CreateRenderState() override
    {
        ++RenderCreates;
        Super::CreateRenderState();
        if (AfterCreateRenderState)
        {
            AfterCreateRenderState(this);
        }
    }
    virtual void DestroyRenderState() override
    {
        ++RenderDestroys;
        Super::DestroyRenderState();
    }
    virtual void SendRenderTransform() override
    {
        ++TransformSends;
        Super::SendRenderTransform();
    }
    virtual void SendDynamicRenderData() override
    {
        ++DynamicSends;
        Super::SendDynamicRenderData();
    }
    virtual void CreatePhysicsState() override
    {
        ++PhysicsCreates;
        Super::CreatePhysicsState();
    }
    virtual void ReleasePhysicsState() override
    {
        ++PhysicsReleases;
        Super::ReleasePhysicsState();
    }
    // The base asks this only when the world has a physics scene: in a world without one, physics
    // state is not created even when this returns true.
    virtual bool WantsPhysicsState() const override { return bWantsPhysics; }
    virtual void InitializeComponent() override
    {
        ++Initializes;
        Super::InitializeComponent();
    }
    // Super runs first; the recorded DeltaTime is the value handed in, already scaled by any owner
    // dilation. The recorded group is where the tick actually ran, which a prerequisite can push
    // later than the configured group.
    virtual void TickComponent(float DeltaTime, ELevelTickType TickType, FActorComponentTickFunction* ThisTickFunction) override
    {
        Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
        Ticks.push_back(DeltaTime);
        TickGroups.push_back(ThisTickFunction->GetActualTickGroup());
    }
    // When true, queued transform and dynamic-data updates go to the world's game-thread set even
    // with async render updates allowed.
    virtual bool NeedsGameThreadRenderUpdate() const override { return bGameThreadOnly; }

    int32 Registers = 0;
    int32 Unregisters = 0;
    int32 RenderCreates = 0;
    int32 RenderDestroys = 0;
    // These two counters are atomic because, with async updates allowed, sends can run on
    // task-graph workers at once; the plain counters only change on the game thread here.
    std::atomic<int32> TransformSends{0};
    std::atomic<int32> DynamicSends{0};
    int32 PhysicsCreates = 0;
    int32 PhysicsReleases = 0;
    int32 Initializes = 0;
    bool bWantsPhysics = false;
    bool bGameThreadOnly = false;
    // One entry per tick, in call order; tests index it to check the delta of a given frame.
    std::vector<float> Ticks;
    std::vector<ETickingGroup> TickGroups;
    // Empty unless a test sets it; tests reset it to nullptr so later render-state creations queue
    // nothing extra.
    std::function<void(UComponentTestProbe*)> AfterCreateRenderState;
};
VT_IMPLEMENT_CLASS(UComponentTestProbe, UObject)

// Forgets to call the base post-rename step.
class UUnroutedRenameComponent : public UActorComponent
{
    VT_DECLARE_CLASS(UUnroutedRenameComponent, UActorComponent, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UUnroutedRenameComponent(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Super is never called, so the base's bPostRenameRouted check fails on a real rename; the
    // last test expects the process to exit for it.
    virtual void PostRename(UObject* OldOuter, FName OldName) override
    {
        (void)OldOuter;
        (void)OldName;
    }
};
VT_IMPLEMENT_CLASS(UUnroutedRenameComponent, UObject)

class UComponentTestUserData : public UAssetUserData
{
    // Two distinct user-data classes let the tests show that attaching replaces only an entry of
    // the same class.
    VT_DECLARE_CLASS(UComponentTestUserData, UAssetUserData, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UComponentTestUserData(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UComponentTestUserData, UObject)

class UComponentOtherUserData : public UAssetUserData
{
    VT_DECLARE_CLASS(UComponentOtherUserData, UAssetUserData, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UComponentOtherUserData(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UComponentOtherUserData, UObject)

// An actor whose class carries bit 31 of the class flags: its components never register.
class AComponentTestRefusingActor : public AActor
{
    VT_DECLARE_CLASS(AComponentTestRefusingActor, AActor, 0x80000000u, 0, "/Script/EngineTests", "Engine")
public:
    explicit AComponentTestRefusingActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(AComponentTestRefusingActor, UObject)

// Records the remote calls handed to it.
class UComponentTestNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UComponentTestNetDriver, UNetDriver, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UComponentTestNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // A client driver that is always available: an owner served by it reports NM_Client rather
    // than standalone.
    bool IsAvailable() const override { return true; }
    // A client driver without a live server connection.
    bool IsServer() const override { return false; }
    // Only the actor, function and sub-object are recorded; the tests check that a component
    // forwards its owner as the actor and itself as the sub-object.
    virtual void ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parameters, FOutParamRecord* OutParms,
                                       FFrame* Stack, UObject* SubObject) override
    {
        (void)Parameters;
        (void)OutParms;
        (void)Stack;
        LastActor = Actor;
        LastFunction = Function;
        LastSubObject = SubObject;
        ++Calls;
    }
    AActor* LastActor = nullptr;
    UFunction* LastFunction = nullptr;
    UObject* LastSubObject = nullptr;
    int32 Calls = 0;
};
VT_IMPLEMENT_CLASS(UComponentTestNetDriver, UObject)

// Counts the script calls it receives.
class UComponentTestListener : public UObject
{
    VT_DECLARE_CLASS(UComponentTestListener, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UComponentTestListener(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Exposed through VT_FUNCTION, so an FScriptDelegate can bind it by the name "Heard".
    void Heard() { ++Calls; }
    int32 Calls = 0;
};
VT_IMPLEMENT_CLASS(UComponentTestListener, UObject,
    VT_FUNCTION(Heard, 0))

namespace
{
    // Never dereferenced: the base component only asks whether the world has a scene.
    uint8 GSceneStandIn = 0;
    // Only the addresses of these two bytes are used: the helpers below cast them to scene pointer
    // types so the world's scene pointers become non-null.
    uint8 GPhysicsSceneStandIn = 0;

    // Builds on TickTestBase, whose World and NewWorld supply the worlds every test here registers
    // into.
    class ActorComponentTest : public TickTestBase
    {
    protected:
        // A probe whose outer is the world (no owner).
        UComponentTestProbe* NewProbe(bool bCanEverTick = false)
        {
            // With the world as outer, GetOwner is null and ticks land in the world's persistent
            // level list.
            UComponentTestProbe* Probe = NewObject<UComponentTestProbe>(World);
            // bCanEverTick must be set before registration, because registration is when the tick
            // function gets registered.
            Probe->PrimaryComponentTick.bCanEverTick = bCanEverTick;
            return Probe;
        }

        // A non-null RenderScene is what lets registration create render state and what makes
        // render update requests queue.
        void AllowRenderState(UWorld* InWorld) { InWorld->RenderScene = reinterpret_cast<FSceneInterface*>(&GSceneStandIn); }
        void AllowPhysicsState(UWorld* InWorld) { InWorld->PhysScene = reinterpret_cast<FPhysScene*>(&GPhysicsSceneStandIn); }

        // One frame of the world in its order with the given tick type, ending with the
        // end-of-frame render updates.
        void RunWorldFrame(float DeltaSeconds, int32 TickType = LEVELTICK_All)
        {
            // Advances the global frame counter first, so each call counts as a new frame.
            GFrameCounter.fetch_add(1);
            FTickTaskManager& Manager = FTickTaskManager::Get();
            Manager.BeginFrame(World, DeltaSeconds, TickType);
            // Groups run in enum order from TG_PrePhysics through TG_PostUpdateWork; the second
            // argument is false only for TG_DuringPhysics, the group a component with default
            // settings ticks in.
            for (int32 Group = TG_PrePhysics; Group <= TG_PostUpdateWork; ++Group)
            {
                Manager.RunGroup(ETickingGroup(Group), Group != TG_DuringPhysics);
            }
            // FinishFrame comes before the end-of-frame updates so that render requests made
            // during ticks are included in this frame's pass.
            Manager.FinishFrame();
            FTaskEventArray Pending;
            // Async sends add their completion events to Pending; waiting on the game thread keeps
            // assertions from reading the counters before worker sends finish.
            World->SendEndOfFrameUpdates(&Pending);
            if (Pending.Num() > 0)
            {
                FTaskGraph::Get().WaitForEvents(Pending, ETaskThread::GameThread);
            }
        }
    };
}

TEST_F(ActorComponentTest, RegistrationRefusesRegisteredPendingKillAndNullWorld)
{
    enum class ECase { Fresh, AlreadyRegistered, PendingKill, NullWorld };
    struct FCase
    {
        const char* Label;
        ECase Kind;
        bool bRegisteredAfter;
        int32 RegistersAfter;
    };
    // Only a fresh component registers; the second registration of an already-registered one is
    // refused, so OnRegister still ran just once, and refused components run no hooks at all.
    const FCase Cases[] = {
        {"fresh component", ECase::Fresh, true, 1},
        {"already registered", ECase::AlreadyRegistered, true, 1},
        {"pending kill", ECase::PendingKill, false, 0},
        {"null world", ECase::NullWorld, false, 0},
    };
    // With a scene present, RenderCreates follows registration one for one.
    AllowRenderState(World);
    for (const FCase& C : Cases)
    {
        UComponentTestProbe* Probe = NewProbe(true);
        UWorld* Target = World;
        if (C.Kind == ECase::AlreadyRegistered)
        {
            // Registers with World first; the later call on a second world must leave both the
            // count and the tick list unchanged.
            Probe->RegisterComponentWithWorld(World);
            // A second world must not take it over either.
            Target = NewWorld();
        }
        if (C.Kind == ECase::PendingKill)
        {
            Probe->MarkPendingKill();
        }
        if (C.Kind == ECase::NullWorld)
        {
            Target = nullptr;
        }

        Probe->RegisterComponentWithWorld(Target);

        EXPECT_EQ(Probe->IsRegistered(), C.bRegisteredAfter) << C.Label;
        EXPECT_EQ(Probe->Registers, C.RegistersAfter) << C.Label;
        EXPECT_EQ(Probe->RenderCreates, C.bRegisteredAfter ? 1 : 0) << C.Label;
        EXPECT_EQ(Probe->PrimaryComponentTick.IsTickFunctionRegistered(), C.bRegisteredAfter) << C.Label;
        // Even in the already-registered case the list is World's persistent level, showing the
        // second world never took the tick function over.
        EXPECT_EQ(Probe->PrimaryComponentTick.GetOwnerList(), C.bRegisteredAfter ? World->PersistentLevel->TickTaskLevel : nullptr)
            << C.Label;

        // Unregistering undoes registration and is a no-op the second time.
        Probe->UnregisterComponent();
        // The second call finds the component unregistered and runs no hook, so Unregisters is 1
        // for registered cases and 0 for refused ones.
        Probe->UnregisterComponent();
        EXPECT_FALSE(Probe->IsRegistered()) << C.Label;
        EXPECT_EQ(Probe->Unregisters, C.bRegisteredAfter ? 1 : 0) << C.Label;
        EXPECT_EQ(Probe->RenderDestroys, C.bRegisteredAfter ? 1 : 0) << C.Label;
        EXPECT_FALSE(Probe->IsRenderStateCreated()) << C.Label;
        EXPECT_FALSE(Probe->PrimaryComponentTick.IsTickFunctionRegistered()) << C.Label;
    }
}

TEST_F(ActorComponentTest, HeadlessWorldMakesNoRenderOrPhysicsState)
{
    UComponentTestProbe* Probe = NewProbe();
    Probe->bWantsPhysics = true;
    // World has no scene of either kind, so registration succeeds yet creates neither render nor
    // physics state, even though this probe wants physics.
    Probe->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Probe->IsRegistered());
    EXPECT_EQ(Probe->RenderCreates, 0);
    EXPECT_EQ(Probe->PhysicsCreates, 0);
    EXPECT_EQ(Probe->GetWorldScene(), nullptr);

    // Requests on a component without render state are dropped, not queued.
    Probe->RequestRenderStateRecreate();
    Probe->RequestRenderTransformUpdate();
    // Neither update set gains an entry and no rebuild flag is left behind, so nothing is applied
    // later either.
    EXPECT_EQ(World->ComponentsNeedingGameThreadEndOfFrameUpdate.Num(), 0);
    EXPECT_FALSE(Probe->bNeedsRenderStateRebuild);

    // With a physics scene, physics state follows WantsPhysicsState.
    UWorld* Physical = NewWorld();
    // Physical has a physics scene but no render scene, isolating the physics path.
    AllowPhysicsState(Physical);
    UComponentTestProbe* Wants = NewProbe();
    Wants->bWantsPhysics = true;
    UComponentTestProbe* DoesNotWant = NewProbe();
    Wants->RegisterComponentWithWorld(Physical);
    DoesNotWant->RegisterComponentWithWorld(Physical);
    EXPECT_EQ(Wants->PhysicsCreates, 1);
    EXPECT_EQ(DoesNotWant->PhysicsCreates, 0);
    // Recreating releases and then creates: releases go 0 to 1, creates go 1 to 2.
    Wants->RecreatePhysicsState();
    EXPECT_EQ(Wants->PhysicsReleases, 1);
    EXPECT_EQ(Wants->PhysicsCreates, 2);
    // Unregistering releases physics state again, bringing releases to 2.
    Wants->UnregisterComponent();
    EXPECT_EQ(Wants->PhysicsReleases, 2);
    EXPECT_FALSE(Wants->IsPhysicsStateCreated());
}

TEST_F(ActorComponentTest, VisualChangesInOneFrameRecreateRenderStateOnceAtTheEnd)
{
    AllowRenderState(World);
    UComponentTestProbe* Probe = NewProbe();
    Probe->RegisterComponentWithWorld(World);
    ASSERT_EQ(Probe->RenderCreates, 1);

    // Three visual changes during one frame.
    for (int32 Change = 0; Change < 3; ++Change)
    {
        // Nine requests in all, three of each kind; they coalesce into one rebuild flag and a
        // single entry in the game-thread set.
        Probe->RequestRenderStateRecreate();
        Probe->RequestRenderTransformUpdate();
        Probe->RequestRenderDynamicDataUpdate();
    }
    // Nothing happens inside the frame.
    EXPECT_EQ(Probe->RenderCreates, 1);
    EXPECT_EQ(Probe->RenderDestroys, 0);
    EXPECT_TRUE(Probe->bNeedsRenderStateRebuild);
    EXPECT_EQ(World->ComponentsNeedingGameThreadEndOfFrameUpdate.Num(), 1);

    // The end-of-frame pass destroys and recreates render state once, giving 1 destroy and 2
    // creates; the rebuild absorbs the transform and dynamic-data requests.
    RunWorldFrame(0.1f);
    EXPECT_EQ(Probe->RenderDestroys, 1);
    EXPECT_EQ(Probe->RenderCreates, 2);
    // The new render state carries the transform and dynamic data: nothing is sent besides.
    EXPECT_EQ(Probe->TransformSends.load(), 0);
    EXPECT_EQ(Probe->DynamicSends.load(), 0);
    EXPECT_FALSE(Probe->bNeedsRenderStateRebuild);
    EXPECT_EQ(World->ComponentsNeedingGameThreadEndOfFrameUpdate.Num(), 0);

    // A later frame without changes does nothing.
    RunWorldFrame(0.1f);
    EXPECT_EQ(Probe->RenderCreates, 2);
    EXPECT_EQ(Probe->RenderDestroys, 1);
}

TEST_F(ActorComponentTest, TransformAndDynamicDataAreSentOncePerFrameOnWorkersOrTheGameThread)
{
    AllowRenderState(World);
    struct FCase
    {
        const char* Label;
        const TCHAR* AsyncUpdates;
        bool bGameThreadOnly;
        bool bExpectGeneralSet;
    };
    const FCase Cases[] = {
        {"async updates off", TEXT("0"), false, false},
        {"async updates on", TEXT("1"), false, true},
        {"async on, component bound to the game thread", TEXT("1"), true, false},
    };
    for (const FCase& C : Cases)
    {
        // Created inside the loop body, this value decides which of the world's two sets the
        // requests below land in.
        FScopedConsoleValue Async(TEXT("AllowAsyncRenderThreadUpdates"), C.AsyncUpdates);
        // More than one batch of workers' share.
        std::vector<UComponentTestProbe*> Probes;
        for (int32 Index = 0; Index < 45; ++Index)
        {
            UComponentTestProbe* Probe = NewProbe();
            Probe->bGameThreadOnly = C.bGameThreadOnly;
            Probe->RegisterComponentWithWorld(World);
            // Two transform requests and one dynamic request per probe; after one frame each probe
            // shows exactly one send of each, so repeated requests merge per component.
            Probe->RequestRenderTransformUpdate();
            Probe->RequestRenderTransformUpdate();
            Probe->RequestRenderDynamicDataUpdate();
            Probes.push_back(Probe);
        }
        // Only async on with a probe not bound to the game thread uses the general set (45
        // entries); the other two cases put all 45 in the game-thread set.
        EXPECT_EQ(World->ComponentsNeedingEndOfFrameUpdate.Num(), C.bExpectGeneralSet ? 45 : 0) << C.Label;
        EXPECT_EQ(World->ComponentsNeedingGameThreadEndOfFrameUpdate.Num(), C.bExpectGeneralSet ? 0 : 45) << C.Label;

        RunWorldFrame(0.1f);
        for (UComponentTestProbe* Probe : Probes)
        {
            EXPECT_EQ(Probe->TransformSends.load(), 1) << C.Label;
            EXPECT_EQ(Probe->DynamicSends.load(), 1) << C.Label;
            EXPECT_EQ(Probe->RenderCreates, 1) << C.Label;
            // Unregistering every probe keeps the next case from inheriting registered components
            // or queued entries.
            Probe->UnregisterComponent();
        }
        EXPECT_EQ(World->ComponentsNeedingEndOfFrameUpdate.Num(), 0) << C.Label;
    }
}

TEST_F(ActorComponentTest, RequestsMadeDuringTheEndOfFrameUpdateWaitForTheNextFrame)
{
    AllowRenderState(World);
    std::vector<UComponentTestProbe*> Probes;
    for (int32 Index = 0; Index < 8; ++Index)
    {
        UComponentTestProbe* Probe = NewProbe();
        Probe->RegisterComponentWithWorld(World);
        // The new render state asks for a transform send at once.
        Probe->AfterCreateRenderState = [](UComponentTestProbe* Self) { Self->RequestRenderTransformUpdate(); };
        // Queues a recreate; during the pass the callback then requests a transform send while the
        // world is inside its end-of-frame update.
        Probe->RequestRenderStateRecreate();
        Probes.push_back(Probe);
    }

    // After the pass the in-update flag is clear and all 8 probes sit queued again, with 2 creates
    // each and no transform sent: requests made mid-pass wait for the next pass.
    World->SendEndOfFrameUpdates();
    EXPECT_FALSE(World->bInEndOfFrameUpdate);
    EXPECT_EQ(World->ComponentsNeedingGameThreadEndOfFrameUpdate.Num(), 8);
    for (UComponentTestProbe* Probe : Probes)
    {
        EXPECT_EQ(Probe->RenderCreates, 2);
        EXPECT_EQ(Probe->TransformSends.load(), 0);
        // Clearing the callback stops any later render-state creation from requesting more sends.
        Probe->AfterCreateRenderState = nullptr;
    }
    // The second pass sends the deferred transform once per probe and clears its pending flag.
    World->SendEndOfFrameUpdates();
    for (UComponentTestProbe* Probe : Probes)
    {
        EXPECT_EQ(Probe->TransformSends.load(), 1);
        EXPECT_FALSE(Probe->bNeedsTransformSend);
    }
}

TEST_F(ActorComponentTest, QueuedUpdatesOfComponentsGoneMeanwhileAreSkipped)
{
    AllowRenderState(World);
    UComponentTestProbe* Unregistered = NewProbe();
    UComponentTestProbe* Killed = NewProbe();
    UComponentTestProbe* Skipping = NewProbe();
    // Set before registration and the request, so the probe keeps its pending flag without
    // entering the world's set.
    Skipping->bSkipEndOfFrameUpdate = true;
    for (UComponentTestProbe* Probe : {Unregistered, Killed, Skipping})
    {
        Probe->RegisterComponentWithWorld(World);
        Probe->RequestRenderTransformUpdate();
    }
    // Only Unregistered and Killed are queued, 2 of the 3 probes, because Skipping is not added to
    // the set.
    EXPECT_EQ(World->ComponentsNeedingGameThreadEndOfFrameUpdate.Num(), 2);
    // Both stay in the set, but after being unregistered or marked pending kill the pass sends
    // nothing to either.
    Unregistered->UnregisterComponent();
    Killed->MarkPendingKill();

    World->SendEndOfFrameUpdates();
    EXPECT_EQ(Unregistered->TransformSends.load(), 0);
    EXPECT_EQ(Killed->TransformSends.load(), 0);
    EXPECT_EQ(Skipping->TransformSends.load(), 0);
    EXPECT_TRUE(Skipping->bNeedsTransformSend);
    // Whoever set the skip flag applies the update.
    Skipping->ApplyPendingRenderUpdates();
    EXPECT_EQ(Skipping->TransformSends.load(), 1);
}

TEST_F(ActorComponentTest, ActivationRules)
{
    struct FCase
    {
        const char* Label;
        bool bStartActive;
        std::function<void(UActorComponent*)> Act;
        bool bActiveAfter;
        bool bTickEnabledAfter;
    };
    // The tick starts disabled in every case, so a change of the tick shows that the
    // operation acted.
    const FCase Cases[] = {
        {"Activate on inactive", false, [](UActorComponent* C) { C->Activate(false); }, true, true},
        {"Activate(false) on active does nothing", true, [](UActorComponent* C) { C->Activate(false); }, true, false},
        {"Activate(true) on active enables the tick", true, [](UActorComponent* C) { C->Activate(true); }, true, true},
        {"Deactivate on inactive leaves the tick", false, [](UActorComponent* C) {
             C->PrimaryComponentTick.SetTickEnabled(true);
             C->Deactivate();
         }, false, true},
        {"Deactivate on active", true, [](UActorComponent* C) {
             C->PrimaryComponentTick.SetTickEnabled(true);
             C->Deactivate();
         }, false, false},
        {"SetActive(true)", false, [](UActorComponent* C) { C->SetActive(true); }, true, true},
        {"ToggleActive on active", true, [](UActorComponent* C) {
             C->PrimaryComponentTick.SetTickEnabled(true);
             C->ToggleActive();
         }, false, false},
        {"ToggleActive on inactive", false, [](UActorComponent* C) { C->ToggleActive(); }, true, true},
        {"a replicated active flag enables the tick", true, [](UActorComponent* C) { C->OnRep_IsActive(); }, true, true},
    };
    for (const FCase& C : Cases)
    {
        UComponentTestProbe* Probe = NewProbe(true);
        // bIsActive is written directly, bypassing Activate, so the starting tick state stays
        // disabled and only the action under test can change it.
        Probe->PrimaryComponentTick.SetTickEnabled(false);
        Probe->bIsActive = C.bStartActive;
        // For example, "Deactivate on inactive" first enables the tick, then Deactivate finds the
        // component already inactive and does nothing, so the tick stays enabled.
        C.Act(Probe);
        EXPECT_EQ(Probe->IsActive(), C.bActiveAfter) << C.Label;
        EXPECT_EQ(Probe->IsComponentTickEnabled(), C.bTickEnabledAfter) << C.Label;
    }

    // A component that can never tick and a template leave their tick functions alone.
    UComponentTestProbe* NeverTicks = NewProbe(false);
    NeverTicks->PrimaryComponentTick.SetTickEnabled(false);
    NeverTicks->Activate();
    EXPECT_TRUE(NeverTicks->IsActive());
    EXPECT_FALSE(NeverTicks->IsComponentTickEnabled());
    // The class default object serves as the template; SetComponentTickEnabled is ignored on it.
    UComponentTestProbe* Template = UComponentTestProbe::StaticClass()->GetDefaultObject<UComponentTestProbe>();
    const bool bTemplateTick = Template->IsComponentTickEnabled();
    // Flipping whatever the current value is keeps the check valid whatever the default is.
    Template->SetComponentTickEnabled(!bTemplateTick);
    EXPECT_EQ(Template->IsComponentTickEnabled(), bTemplateTick);
}

TEST_F(ActorComponentTest, RegistrationAutoActivatesAndInitializesOnce)
{
    UComponentTestProbe* Auto = NewProbe(true);
    // bAutoActivate activates during registration; bWantsInitializeComponent runs
    // InitializeComponent during registration; Manual sets neither.
    Auto->bAutoActivate = true;
    Auto->bWantsInitializeComponent = true;
    UComponentTestProbe* Manual = NewProbe(true);
    Auto->RegisterComponentWithWorld(World);
    Manual->RegisterComponentWithWorld(World);

    EXPECT_TRUE(Auto->IsActive());
    EXPECT_FALSE(Manual->IsActive());
    EXPECT_EQ(Auto->Initializes, 1);
    EXPECT_TRUE(Auto->HasBeenInitialized());
    EXPECT_EQ(Manual->Initializes, 0);

    // Registering again after an unregister does not initialize again.
    Auto->UnregisterComponent();
    // The component is still initialized after unregistering, so re-registering does not run
    // InitializeComponent a second time.
    Auto->RegisterComponentWithWorld(World);
    EXPECT_EQ(Auto->Initializes, 1);

    // Destroying uninitializes and unregisters, then marks the component pending kill.
    Auto->DestroyComponent();
    EXPECT_FALSE(Auto->HasBeenInitialized());
    EXPECT_FALSE(Auto->IsRegistered());
    EXPECT_TRUE(Auto->IsPendingKill());
    // A pending-kill component refuses registration, so a destroyed component cannot come back.
    Auto->RegisterComponentWithWorld(World);
    EXPECT_FALSE(Auto->IsRegistered());
}

TEST_F(ActorComponentTest, TicksThroughTheTickManager)
{
    UComponentTestProbe* Ticking = NewProbe(true);
    UComponentTestProbe* StartsDisabled = NewProbe(true);
    // Read at registration: the tick function is registered but starts disabled.
    StartsDisabled->PrimaryComponentTick.bStartWithTickEnabled = false;
    UComponentTestProbe* Late = NewProbe(true);
    Late->SetComponentTickGroup(TG_PostPhysics);
    UComponentTestProbe* Unregistered = NewProbe(true);
    for (UComponentTestProbe* Probe : {Ticking, StartsDisabled, Late})
    {
        Probe->RegisterComponentWithWorld(World);
    }
    // Registration points the tick function's Target at the component itself, while Unregistered
    // keeps a null Target.
    ASSERT_EQ(Ticking->PrimaryComponentTick.Target, Ticking);
    EXPECT_FALSE(StartsDisabled->IsComponentTickEnabled());
    EXPECT_EQ(Unregistered->PrimaryComponentTick.Target, nullptr);

    RunWorldFrame(0.25f);
    // Without an owner: the world's persistent level, no dilation.
    ASSERT_EQ(Ticking->Ticks.size(), 1u);
    EXPECT_FLOAT_EQ(Ticking->Ticks[0], 0.25f);
    EXPECT_EQ(Ticking->TickGroups[0], TG_DuringPhysics);
    ASSERT_EQ(Late->Ticks.size(), 1u);
    EXPECT_EQ(Late->TickGroups[0], TG_PostPhysics);
    EXPECT_TRUE(StartsDisabled->Ticks.empty());
    EXPECT_TRUE(Unregistered->Ticks.empty());

    // Viewports-only frames tick only components marked for them.
    Late->bTickInViewportsOnly = true;
    RunWorldFrame(0.5f, LEVELTICK_ViewportsOnly);
    EXPECT_EQ(Ticking->Ticks.size(), 1u);
    ASSERT_EQ(Late->Ticks.size(), 2u);
    EXPECT_FLOAT_EQ(Late->Ticks[1], 0.5f);

    // Disabled, unregistered or pending-kill components do not tick.
    Ticking->SetComponentTickEnabled(false);
    Late->UnregisterComponent();
    StartsDisabled->SetComponentTickEnabled(true);
    RunWorldFrame(0.125f);
    EXPECT_EQ(Ticking->Ticks.size(), 1u);
    EXPECT_EQ(Late->Ticks.size(), 2u);
    ASSERT_EQ(StartsDisabled->Ticks.size(), 1u);
    // Pending kill stops the tick even though the component is still registered and its tick is
    // enabled.
    StartsDisabled->MarkPendingKill();
    RunWorldFrame(0.125f);
    EXPECT_EQ(StartsDisabled->Ticks.size(), 1u);
    // The diagnostic text is the component's full name followed by "[TickComponent]".
    EXPECT_EQ(StartsDisabled->PrimaryComponentTick.GetDiagnosticText(),
              StartsDisabled->GetFullName() + TEXT("[TickComponent]"));
}

TEST_F(ActorComponentTest, ComponentPrerequisiteOrdersTheTicks)
{
    UComponentTestProbe* First = NewProbe(true);
    UComponentTestProbe* Second = NewProbe(true);
    First->SetComponentTickGroup(TG_PostPhysics);
    Second->SetComponentTickGroup(TG_PrePhysics);
    // Added before either registers. Since First ticks in TG_PostPhysics, Second, configured for
    // TG_PrePhysics, actually runs in TG_PostPhysics.
    Second->AddTickPrerequisiteComponent(First);
    First->RegisterComponentWithWorld(World);
    Second->RegisterComponentWithWorld(World);

    RunWorldFrame(0.25f);
    ASSERT_EQ(Second->TickGroups.size(), 1u);
    EXPECT_EQ(Second->TickGroups[0], TG_PostPhysics);

    Second->RemoveTickPrerequisiteComponent(First);
    // Removing a null prerequisite does nothing, and the list ends up empty.
    Second->RemoveTickPrerequisiteComponent(nullptr);
    EXPECT_EQ(Second->PrimaryComponentTick.Prerequisites.Num(), 0);
    RunWorldFrame(0.25f);
    // With no prerequisite, Second ticks in its configured TG_PrePhysics again.
    EXPECT_EQ(Second->TickGroups[1], TG_PrePhysics);

    // Only components that can tick take part.
    UComponentTestProbe* Never = NewProbe(false);
    // A prerequisite involving a component that can never tick is refused in both directions, so
    // neither list grows.
    Second->AddTickPrerequisiteComponent(Never);
    Never->AddTickPrerequisiteComponent(First);
    EXPECT_EQ(Second->PrimaryComponentTick.Prerequisites.Num(), 0);
    EXPECT_EQ(Never->PrimaryComponentTick.Prerequisites.Num(), 0);
}

TEST_F(ActorComponentTest, ReregisterRemakesStateButNotTicksOrInitialization)
{
    AllowRenderState(World);
    AllowPhysicsState(World);
    UComponentTestProbe* Probe = NewProbe(true);
    Probe->bWantsPhysics = true;
    Probe->bWantsInitializeComponent = true;
    Probe->RegisterComponentWithWorld(World);
    // Kept so the check after re-registration can show the tick function stays on the same level
    // list.
    FLevelTickList* List = Probe->PrimaryComponentTick.GetOwnerList();
    ASSERT_NE(List, nullptr);

    // Runs one unregister and one register: hooks go to Registers 2 and Unregisters 1, and render
    // and physics state are each remade once, but InitializeComponent is not repeated.
    Probe->ReregisterComponent();
    EXPECT_TRUE(Probe->IsRegistered());
    EXPECT_EQ(Probe->GetWorld(), World);
    EXPECT_EQ(Probe->Registers, 2);
    EXPECT_EQ(Probe->Unregisters, 1);
    EXPECT_EQ(Probe->RenderDestroys, 1);
    EXPECT_EQ(Probe->RenderCreates, 2);
    EXPECT_EQ(Probe->PhysicsReleases, 1);
    EXPECT_EQ(Probe->PhysicsCreates, 2);
    EXPECT_EQ(Probe->Initializes, 1);
    EXPECT_TRUE(Probe->PrimaryComponentTick.IsTickFunctionRegistered());
    EXPECT_EQ(Probe->PrimaryComponentTick.GetOwnerList(), List);

    // An unregistered component is left alone.
    UComponentTestProbe* Idle = NewProbe();
    // An unregistered component is not registered by ReregisterComponent.
    Idle->ReregisterComponent();
    EXPECT_EQ(Idle->Registers, 0);
    EXPECT_FALSE(Idle->IsRegistered());
}

TEST_F(ActorComponentTest, AllComponentsScopeUnregistersForItsLifetime)
{
    AllowRenderState(World);
    UComponentTestProbe* Registered = NewProbe(true);
    Registered->RegisterComponentWithWorld(World);
    UComponentTestProbe* Idle = NewProbe();
    // Checked against Before rather than zero, as a static count of live scopes.
    const int32 Before = FAllComponentsReregisterScope::GetActiveCount();
    {
        // While the scope lives, Registered is unregistered and has no render state, but it keeps
        // its world (through its outer) and its tick function.
        FAllComponentsReregisterScope Scope;
        EXPECT_EQ(FAllComponentsReregisterScope::GetActiveCount(), Before + 1);
        EXPECT_FALSE(Registered->IsRegistered());
        EXPECT_EQ(Registered->GetWorld(), World);   // its outer
        EXPECT_FALSE(Registered->IsRenderStateCreated());
        // Tick functions stay registered.
        EXPECT_TRUE(Registered->PrimaryComponentTick.IsTickFunctionRegistered());
        EXPECT_FALSE(Idle->IsRegistered());
    }
    EXPECT_EQ(FAllComponentsReregisterScope::GetActiveCount(), Before);
    EXPECT_TRUE(Registered->IsRegistered());
    EXPECT_TRUE(Registered->IsRenderStateCreated());
    // Two creates: one from the first registration and one from re-registration when the scope
    // ends; Idle was never registered, so it is not registered then.
    EXPECT_EQ(Registered->RenderCreates, 2);
    EXPECT_FALSE(Idle->IsRegistered());
    EXPECT_EQ(Idle->Registers, 0);

    // Components of an excluded class (or a class derived from it) are not touched.
    {
        TArray<UClass*> Exclusions;
        // Excluding UActorComponent covers every component class, so this scope leaves Registered
        // alone and Registers stays 2.
        Exclusions.Add(UActorComponent::StaticClass());
        FAllComponentsReregisterScope Scope(Exclusions);
        EXPECT_TRUE(Registered->IsRegistered());
    }
    EXPECT_EQ(Registered->Registers, 2);
}

TEST_F(ActorComponentTest, AssetUserDataKeepsOneEntryPerClass)
{
    UComponentTestProbe* Probe = NewProbe();
    UComponentTestUserData* First = NewObject<UComponentTestUserData>(Probe);
    UComponentTestUserData* Replacement = NewObject<UComponentTestUserData>(Probe);
    UComponentOtherUserData* Other = NewObject<UComponentOtherUserData>(Probe);

    // A null entry is ignored and adds nothing.
    Probe->AttachUserData(nullptr);
    EXPECT_EQ(Probe->AssetUserData.Num(), 0);
    Probe->AttachUserData(First);
    Probe->AttachUserData(Other);
    // Replacement displaces First, which has the same class, and lands at the end, giving the
    // order Other, Replacement.
    Probe->AttachUserData(Replacement);
    ASSERT_EQ(Probe->AssetUserData.Num(), 2);
    EXPECT_EQ(Probe->AssetUserData[0], Other);
    EXPECT_EQ(Probe->AssetUserData[1], Replacement);
    EXPECT_EQ(Probe->FindUserDataOfClass(UComponentTestUserData::StaticClass()), Replacement);
    // The lookup returns the first entry in array order whose class is the given class or derives
    // from it: both entries qualify for UAssetUserData, and Other sits at index 0.
    EXPECT_EQ(Probe->FindUserDataOfClass(UAssetUserData::StaticClass()), Other);
    // A class that is not user data matches nothing, even though every entry is an object.
    EXPECT_EQ(Probe->FindUserDataOfClass(UObject::StaticClass()), nullptr);
    EXPECT_EQ(Probe->FindUserDataOfClass(nullptr), nullptr);

    Probe->DropUserDataOfClass(UComponentOtherUserData::StaticClass());
    ASSERT_EQ(Probe->AssetUserData.Num(), 1);
    EXPECT_EQ(Probe->AssetUserData[0], Replacement);
    // Dropping a class with no entry leaves the array unchanged.
    Probe->DropUserDataOfClass(UComponentOtherUserData::StaticClass());
    EXPECT_EQ(Probe->AssetUserData.Num(), 1);
}

TEST_F(ActorComponentTest, ReplicationListAndNetworkPredicates)
{
    UComponentTestProbe* Probe = NewProbe();
    TArray<FLifetimeProperty> Lifetime;
    Probe->GetLifetimeReplicatedProps(Lifetime);
    // Two calls give 2 entries, so each call appends one entry without clearing the array first.
    Probe->GetLifetimeReplicatedProps(Lifetime);
    EXPECT_EQ(Lifetime.Num(), 2);
    for (const FLifetimeProperty& Entry : Lifetime)
    {
        EXPECT_EQ(Entry.Condition, 0);
    }
    // bIsActive is reflected as replicated with a notify, and the notify function is found by name
    // on the component.
    UProperty* IsActive = FindField(UActorComponent::StaticClass(), TEXT("bIsActive"));
    ASSERT_NE(IsActive, nullptr);
    EXPECT_TRUE(IsActive->HasAnyPropertyFlags(CPF_Net | CPF_RepNotify));
    EXPECT_EQ(IsActive->RepNotifyFunc, FName(TEXT("OnRep_IsActive")));
    EXPECT_NE(Probe->FindFunction(FName(TEXT("OnRep_IsActive"))), nullptr);

    // Without an owner: standalone, local call space, and forwarding fails even with all-null
    // arguments.
    EXPECT_EQ(Probe->GetNetMode(), NM_Standalone);
    EXPECT_EQ(Probe->DecideCallSpace(nullptr, nullptr, nullptr), int32(FunctionCallspace_Local));
    EXPECT_FALSE(Probe->ForwardRemoteCall(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Probe->IsNetProxySimulated());
    // The plain value is recorded rather than assumed, so the check after SetIsReplicated(false)
    // compares against it.
    const bool bPlainSupported = Probe->IsSupportedForNetworking();
    Probe->SetIsReplicated(true);
    EXPECT_TRUE(Probe->IsSupportedForNetworking());
    // With no owner a replicated component counts as a simulated proxy; with an owner the owner's
    // role decides.
    EXPECT_TRUE(Probe->IsNetProxySimulated());
    Probe->SetIsReplicated(false);
    EXPECT_EQ(Probe->IsSupportedForNetworking(), bPlainSupported);
    // After MarkNetAddressable the name is stable and networking is supported even though the
    // component is no longer replicated.
    Probe->MarkNetAddressable();
    EXPECT_TRUE(Probe->IsNameStableForNetworking());
    EXPECT_TRUE(Probe->IsSupportedForNetworking());
}

TEST_F(ActorComponentTest, LabelsAndTags)
{
    UComponentTestProbe* Probe = NewObject<UComponentTestProbe>(World, UComponentTestProbe::StaticClass(), FName(TEXT("Probe")));
    // Without an owner the label prints None before the component's name.
    EXPECT_EQ(Probe->GetDisplayLabel(), FString(TEXT("None.Probe")));
    EXPECT_EQ(Probe->GetInstanceDataTypeName(), FName(TEXT("ActorComponentInstanceData")));
    EXPECT_EQ(Probe->CaptureInstanceData(), nullptr);
    Probe->ComponentTags.Add(FName(TEXT("Hull")));
    EXPECT_TRUE(Probe->ComponentHasTag(FName(TEXT("Hull"))));
    EXPECT_FALSE(Probe->ComponentHasTag(FName(TEXT("Wing"))));
    // NAME_None matches no tag; it is not treated as a wildcard.
    EXPECT_FALSE(Probe->ComponentHasTag(NAME_None));
}

TEST_F(ActorComponentTest, ComponentsOfAnActorUseItsLevelDilationAndState)
{
    AActor* Owner = NewObject<AActor>(World->PersistentLevel);
    // Dilation 2.0 doubles every tick delta of this actor's components.
    Owner->CustomTimeDilation = 2.0f;
    UComponentTestProbe* Probe = NewObject<UComponentTestProbe>(Owner, UComponentTestProbe::StaticClass(), FName(TEXT("Gun")));
    Probe->PrimaryComponentTick.bCanEverTick = true;
    Probe->bWantsInitializeComponent = true;
    // Found through any depth of outers.
    UComponentTestListener* Holder = NewObject<UComponentTestListener>(Owner);
    // Nested's direct outer is a listener, not an actor; GetOwner still finds Owner further up.
    UComponentTestProbe* Nested = NewObject<UComponentTestProbe>(Holder);
    EXPECT_EQ(Probe->GetOwner(), Owner);
    EXPECT_EQ(Nested->GetOwner(), Owner);
    EXPECT_EQ(Probe->GetLevelOfComponent(), World->PersistentLevel);
    EXPECT_EQ(Probe->GetDisplayLabel(), Owner->GetName() + TEXT(".Gun"));

    // An owner whose components are not initialized yet holds the initialize hook back.
    Owner->bActorInitialized = false;
    Probe->RegisterComponentWithWorld(World);
    EXPECT_EQ(Probe->Initializes, 0);
    EXPECT_EQ(Probe->PrimaryComponentTick.GetOwnerList(), World->PersistentLevel->TickTaskLevel);
    Probe->UnregisterComponent();
    Owner->bActorInitialized = true;
    // Registering again once the owner is initialized runs InitializeComponent.
    Probe->RegisterComponentWithWorld(World);
    EXPECT_EQ(Probe->Initializes, 1);

    RunWorldFrame(0.25f);
    ASSERT_EQ(Probe->Ticks.size(), 1u);
    // A 0.25 frame times dilation 2.0 gives the recorded 0.5.
    EXPECT_FLOAT_EQ(Probe->Ticks[0], 0.5f);

    // Role decides whether a replicated component is a simulated proxy.
    Probe->SetIsReplicated(true);
    // The owner lists the component once; with the owner's default role it is not a simulated
    // proxy.
    EXPECT_EQ(Owner->ReplicatedComponents.Num(), 1);
    EXPECT_FALSE(Probe->IsNetProxySimulated());
    Owner->Role = ROLE_SimulatedProxy;
    EXPECT_TRUE(Probe->IsNetProxySimulated());
    // Setting it again keeps one entry, and clearing it removes the entry.
    Probe->SetIsReplicated(true);
    EXPECT_EQ(Owner->ReplicatedComponents.Num(), 1);
    Probe->SetIsReplicated(false);
    EXPECT_EQ(Owner->ReplicatedComponents.Num(), 0);
}

TEST_F(ActorComponentTest, TemplatesAndRefusingOwnersDoNotRegisterTicks)
{
    // A component of an archetype actor registers but gets no tick.
    AActor* Archetype = NewObject<AActor>(World->PersistentLevel, AActor::StaticClass(), NAME_None, RF_ArchetypeObject);
    UComponentTestProbe* OfTemplate = NewObject<UComponentTestProbe>(Archetype);
    OfTemplate->PrimaryComponentTick.bCanEverTick = true;
    OfTemplate->RegisterComponentWithWorld(World);
    EXPECT_TRUE(OfTemplate->IsRegistered());
    EXPECT_FALSE(OfTemplate->PrimaryComponentTick.IsTickFunctionRegistered());

    // An owner whose class carries bit 31 keeps its components unregistered.
    AActor* Refusing = NewObject<AComponentTestRefusingActor>(World->PersistentLevel);
    // The component's hooks never run: Registers stays 0.
    UComponentTestProbe* Refused = NewObject<UComponentTestProbe>(Refusing);
    Refused->RegisterComponentWithWorld(World);
    EXPECT_FALSE(Refused->IsRegistered());
    EXPECT_EQ(Refused->Registers, 0);
}

TEST_F(ActorComponentTest, ScriptDestroyOnlyByTheOwner)
{
    AActor* Owner = NewObject<AActor>(World->PersistentLevel);
    AActor* Stranger = NewObject<AActor>(World->PersistentLevel);
    UComponentTestProbe* Probe = NewObject<UComponentTestProbe>(Owner);
    // Created as an instance component and listed in the owner's InstanceComponents, the list that
    // destruction must clean.
    Probe->CreationMethod = EComponentCreationMethod::Instance;
    Owner->InstanceComponents.Add(Probe);
    Probe->RegisterComponentWithWorld(World);

    // A caller other than the owner is refused: the component stays registered and alive.
    Probe->K2_DestroyComponent(Stranger);
    EXPECT_FALSE(Probe->IsPendingKill());
    EXPECT_TRUE(Probe->IsRegistered());
    // The owner's call destroys it: pending kill, unregistered, and removed from
    // InstanceComponents.
    Probe->K2_DestroyComponent(Owner);
    EXPECT_TRUE(Probe->IsPendingKill());
    EXPECT_FALSE(Probe->IsRegistered());
    EXPECT_EQ(Owner->InstanceComponents.Num(), 0);

    // Without an owner any caller may destroy it.
    UComponentTestProbe* Loose = NewProbe();
    Loose->K2_DestroyComponent(Stranger);
    EXPECT_TRUE(Loose->IsPendingKill());

    // Destroying the root clears the owner's root.
    USceneComponent* Root = NewObject<USceneComponent>(Owner);
    // A construction-script root listed in BlueprintCreatedComponents; destroying it must clear
    // RootComponent and remove the entry.
    Root->CreationMethod = EComponentCreationMethod::SimpleConstructionScript;
    Owner->BlueprintCreatedComponents.Add(Root);
    Owner->RootComponent = Root;
    Root->DestroyComponent();
    EXPECT_EQ(Owner->RootComponent, nullptr);
    EXPECT_EQ(Owner->BlueprintCreatedComponents.Num(), 0);
}

TEST_F(ActorComponentTest, ConstructionScriptComponentsRegisterTheirInnerComponents)
{
    AActor* Owner = NewObject<AActor>(World->PersistentLevel);
    UComponentTestProbe* Created = NewObject<UComponentTestProbe>(Owner);
    UComponentTestProbe* Inner = NewObject<UComponentTestProbe>(Created);
    UComponentTestProbe* Deeper = NewObject<UComponentTestProbe>(Inner);
    UComponentTestProbe* Killed = NewObject<UComponentTestProbe>(Created);
    Killed->MarkPendingKill();
    UComponentTestProbe* Native = NewObject<UComponentTestProbe>(Owner);
    UComponentTestProbe* NativeInner = NewObject<UComponentTestProbe>(Native);

    // Only a UserConstructionScript component registers the components nested under it: Inner and
    // Deeper register with World, Killed is skipped, and Native does not register NativeInner.
    Created->CreationMethod = EComponentCreationMethod::UserConstructionScript;
    Created->RegisterComponentWithWorld(World);
    Native->RegisterComponentWithWorld(World);
    EXPECT_TRUE(Inner->IsRegistered());
    EXPECT_TRUE(Deeper->IsRegistered());
    EXPECT_EQ(Deeper->GetWorld(), World);
    EXPECT_FALSE(Killed->IsRegistered());
    EXPECT_FALSE(NativeInner->IsRegistered());
}

TEST_F(ActorComponentTest, HighestUnregisteredAutomaticParent)
{
    AActor* Owner = NewObject<AActor>(World->PersistentLevel);
    AActor* Other = NewObject<AActor>(World->PersistentLevel);
    USceneComponent* Top = NewObject<USceneComponent>(Owner);
    USceneComponent* Manual = NewObject<USceneComponent>(Owner);
    USceneComponent* Middle = NewObject<USceneComponent>(Owner);
    USceneComponent* Leaf = NewObject<USceneComponent>(Owner);
    USceneComponent* Foreign = NewObject<USceneComponent>(Other);
    Manual->bRegisterAutomatically = false;
    // Foreign <- Top <- Manual <- Middle <- Leaf
    Leaf->AttachParent = Middle;
    Middle->AttachParent = Manual;
    Manual->AttachParent = Top;
    Top->AttachParent = Foreign;

    EXPECT_EQ(UActorComponent::FindHighestUnregisteredAutoParent(Leaf), Top);
    EXPECT_EQ(UActorComponent::FindHighestUnregisteredAutoParent(Manual), Top);
    // Top's only parent is foreign, and the start is never returned itself, so the result is null.
    EXPECT_EQ(UActorComponent::FindHighestUnregisteredAutoParent(Top), nullptr);
    EXPECT_EQ(UActorComponent::FindHighestUnregisteredAutoParent(nullptr), nullptr);
    // A registered parent ends the walk.
    Manual->RegisterComponentWithWorld(World);
    EXPECT_EQ(UActorComponent::FindHighestUnregisteredAutoParent(Leaf), Middle);
    Manual->UnregisterComponent();
    // A loop in the chain ends at the first component met again.
    Top->AttachParent = Leaf;
    EXPECT_EQ(UActorComponent::FindHighestUnregisteredAutoParent(Leaf), Top);
    // The loop is broken again so the components don't stay linked in a cycle.
    Top->AttachParent = nullptr;
}

TEST_F(ActorComponentTest, TickEnabledLaterRunsOnTheGameThreadAndSkipsDestroyedComponents)
{
    UComponentTestProbe* Kept = NewProbe(true);
    UComponentTestProbe* Gone = NewProbe(true);
    Kept->PrimaryComponentTick.SetTickEnabled(false);
    Gone->PrimaryComponentTick.SetTickEnabled(false);
    // Nothing changes at once: the change is queued as a game-thread task and applied when the
    // task graph runs it.
    Kept->SetComponentTickEnabledLater(true);
    Gone->SetComponentTickEnabledLater(true);
    EXPECT_FALSE(Kept->IsComponentTickEnabled());
    Gone->MarkPendingKill();
    // Running the game-thread queue applies Kept's change; Gone is pending kill by then, so its
    // change is skipped.
    FTaskGraph::Get().ProcessUntilIdle(ETaskThread::GameThread);
    EXPECT_TRUE(Kept->IsComponentTickEnabled());
    EXPECT_FALSE(Gone->IsComponentTickEnabled());
}

TEST_F(ActorComponentTest, LifecycleComponentRelaysNotificationsWhileRegistered)
{
    UApplicationLifecycleComponent* Lifecycle = NewObject<UApplicationLifecycleComponent>(World);
    UComponentTestListener* Listener = NewObject<UComponentTestListener>(World);
    const FName Heard(TEXT("Heard"));
    FMulticastScriptDelegate* Delegates[] = {
        &Lifecycle->ApplicationWillDeactivateDelegate, &Lifecycle->ApplicationHasReactivatedDelegate,
        &Lifecycle->ApplicationWillEnterBackgroundDelegate, &Lifecycle->ApplicationHasEnteredForegroundDelegate,
        &Lifecycle->ApplicationWillTerminateDelegate,
    };
    // The one listener is bound to all five delegates, so each broadcast adds at most one call per
    // notification.
    for (FMulticastScriptDelegate* Delegate : Delegates)
    {
        Delegate->Add(FScriptDelegate(Listener, Heard));
    }
    auto BroadcastAll = [] {
        FApplicationNotifications::WillDeactivate().Broadcast();
        FApplicationNotifications::HasReactivated().Broadcast();
        FApplicationNotifications::WillEnterBackground().Broadcast();
        FApplicationNotifications::HasEnteredForeground().Broadcast();
        FApplicationNotifications::WillTerminate().Broadcast();
    };

    // Before registration the component relays nothing.
    BroadcastAll();
    EXPECT_EQ(Listener->Calls, 0);
    Lifecycle->RegisterComponentWithWorld(World);
    BroadcastAll();
    EXPECT_EQ(Listener->Calls, 5);
    // Only this delegate's listener hears it.
    Lifecycle->ApplicationWillTerminateDelegate.Clear();
    FApplicationNotifications::WillTerminate().Broadcast();
    FApplicationNotifications::WillDeactivate().Broadcast();
    EXPECT_EQ(Listener->Calls, 6);
    // After unregistering none of the five notifications reach the listener.
    Lifecycle->UnregisterComponent();
    BroadcastAll();
    EXPECT_EQ(Listener->Calls, 6);
}

namespace
{
    class ActorComponentOwnerTest : public ActorTest::ActorTestBase
    {
    protected:
        // ResetWorldAccess runs before the base teardown.
        void TearDown() override
        {
            ResetWorldAccess();
            ActorTest::ActorTestBase::TearDown();
        }
    };

    // Set by the net-mode test and installed as the world's NetDriver; that test clears the
    // world's driver when it ends.
    UComponentTestNetDriver* GTestNetDriver = nullptr;
}

TEST_F(ActorComponentOwnerTest, OwnersTrackTheirComponentsThroughCreationRenameAndDestruction)
{
    AActorTestThreeComponents* First = Spawn<AActorTestThreeComponents>();
    AActorTestThreeComponents* Second = Spawn<AActorTestThreeComponents>();
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    // A spawned actor's component is tracked by its owner and registered with the fixture's World.
    EXPECT_TRUE(First->OwnedComponents.Contains(First->First));
    EXPECT_TRUE(First->First->IsRegistered());
    EXPECT_EQ(First->First->GetWorld(), World);

    // A component made later is tracked when its properties are initialised.
    UComponentTestProbe* Probe = NewObject<UComponentTestProbe>(First);
    ASSERT_TRUE(First->OwnedComponents.Contains(Probe));
    // Without a world argument the component registers with its owner's world.
    Probe->RegisterComponent();
    EXPECT_TRUE(Probe->IsRegistered());
    Probe->SetIsReplicated(true);
    EXPECT_TRUE(First->ReplicatedComponents.Contains(Probe));

    // Moving it into the other actor moves it between the owners' lists.
    Probe->UnregisterComponent();
    // Moving to Second moves it from both of First's lists into Second's, replicated list
    // included.
    ASSERT_TRUE(Probe->Rename(nullptr, Second));
    EXPECT_EQ(Probe->GetOwner(), Second);
    EXPECT_FALSE(First->OwnedComponents.Contains(Probe));
    EXPECT_FALSE(First->ReplicatedComponents.Contains(Probe));
    EXPECT_TRUE(Second->OwnedComponents.Contains(Probe));
    EXPECT_TRUE(Second->ReplicatedComponents.Contains(Probe));
    // A rename inside the same outer leaves the lists alone.
    ASSERT_TRUE(Probe->Rename(nullptr));
    EXPECT_TRUE(Second->OwnedComponents.Contains(Probe));

    // Destroying a registered component takes it out of everything.
    Probe->RegisterComponent();
    // Destroying a registered component unregisters it, so Unregisters reaches 2: one from the
    // earlier unregister and one here.
    Probe->ConditionalBeginDestroy();
    EXPECT_FALSE(Second->OwnedComponents.Contains(Probe));
    EXPECT_FALSE(Second->ReplicatedComponents.Contains(Probe));
    EXPECT_FALSE(Probe->IsRegistered());
    EXPECT_EQ(Probe->Unregisters, 2);
}

TEST_F(ActorComponentOwnerTest, NetModeAndRemoteCallsGoThroughTheOwner)
{
    AActorTestActor* Owner = Spawn<AActorTestActor>();
    ASSERT_NE(Owner, nullptr);
    UComponentTestProbe* Probe = NewObject<UComponentTestProbe>(Owner);
    // Any reflected function serves as the remote call here; OnRep_IsActive is one the component
    // is known to have.
    UFunction* Function = Probe->FindFunction(FName(TEXT("OnRep_IsActive")));
    ASSERT_NE(Function, nullptr);

    // Standalone, no driver: nothing is sent.
    EXPECT_EQ(Probe->GetNetMode(), NM_Standalone);
    EXPECT_FALSE(Probe->ForwardRemoteCall(Function, nullptr, nullptr, nullptr));

    // The world's game driver is a client: the owner's mode and driver are the component's.
    GTestNetDriver = NewObject<UComponentTestNetDriver>(World);
    // A client driver on the world makes both the owner and the component report NM_Client.
    World->NetDriver = GTestNetDriver;
    EXPECT_EQ(Owner->GetNetMode(), NM_Client);
    EXPECT_EQ(Probe->GetNetMode(), NM_Client);
    // The call is handed to the driver with Owner as actor, the function itself, and the component
    // as sub-object.
    EXPECT_TRUE(Probe->ForwardRemoteCall(Function, nullptr, nullptr, nullptr));
    EXPECT_EQ(GTestNetDriver->Calls, 1);
    EXPECT_EQ(GTestNetDriver->LastActor, Owner);
    EXPECT_EQ(GTestNetDriver->LastFunction, Function);
    EXPECT_EQ(GTestNetDriver->LastSubObject, Probe);

    // An owner that names another driver is not served by the world's game driver.
    Owner->NetDriverName = FName(TEXT("DemoNetDriver"));
    EXPECT_FALSE(Probe->ForwardRemoteCall(Function, nullptr, nullptr, nullptr));
    EXPECT_EQ(GTestNetDriver->Calls, 1);
    // ... nor does it take the world driver's mode: without a driver of its own it is standalone.
    EXPECT_EQ(Probe->GetNetMode(), NM_Standalone);
    // Restored so the rest of the test sees the owner served by the world's game driver again.
    Owner->NetDriverName = FName(TEXT("GameNetDriver"));

    // Without an owner: local, never remote.
    UComponentTestProbe* Loose = NewObject<UComponentTestProbe>(World);
    EXPECT_EQ(Loose->GetNetMode(), NM_Standalone);
    EXPECT_FALSE(Loose->ForwardRemoteCall(Function, nullptr, nullptr, nullptr));
    EXPECT_EQ(Loose->DecideCallSpace(Function, nullptr, nullptr), int32(FunctionCallspace_Local));
    // Cleared here so later tests do not see this driver on the world.
    World->NetDriver = nullptr;
}

namespace
{
    class ActorComponentRenameTest : public testing::Test
    {
    protected:
        // Starts only the object system, once for the suite; these tests use the transient package
        // instead of a world.
        static void SetUpTestSuite() { StartObjectSystemForEngineTests(); }
    };
}

TEST_F(ActorComponentRenameTest, RenameWithoutRoutedPostRenameIsFatal)
{
    // Other tests leave task-graph threads behind: start the dying child afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UObject* Outer = GetTransientPackageObject();
    UActorComponent* Routed = NewObject<UComponentTestProbe>(Outer);
    // A unique new name: the test runs several times in one process.
    EXPECT_TRUE(Routed->Rename(nullptr));
    // A rename through the base sets bPostRenameRouted.
    EXPECT_TRUE(Routed->bPostRenameRouted);

    UUnroutedRenameComponent* Unrouted = NewObject<UUnroutedRenameComponent>(Outer);
    // A test rename changes nothing and is not checked.
    EXPECT_TRUE(Unrouted->Rename(TEXT("UnroutedTestName"), nullptr, REN_Test));
    // The message carries the full name: class, path and the new name.
    const char* Expected = "UnroutedRenameComponent [^ ]*_Renamed failed to route PostRename.  Please call "
                           "Super::PostRename\\(\\) in your <className>::PostRename\\(\\) function.";
    const FString NewName = Unrouted->GetName() + TEXT("_Renamed");
    // The rename runs in a child process that must exit with code 3 and print text matching
    // Expected.
    EXPECT_EXIT(Unrouted->Rename(*NewName), testing::ExitedWithCode(3), Expected);
}

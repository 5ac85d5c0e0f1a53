// Actor replication: where script calls run (function flags x network mode x role), network
// priority and relevancy, movement capture and application, attachment, the property swap
// around a received bunch, and the switches for replication, dormancy and roles.
//
// The actors here live in a world of their own that the test actor class reports as its
// world, with a driver class whose network mode the test chooses: the cases need neither a
// level nor a connection.
#include "EngineTestSupport.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "Engine/WorldAccess.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Net/RepLayout.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"

#include <vector>

class UActorReplicationTestDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UActorReplicationTestDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UActorReplicationTestDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Always reports the driver as usable, so actor code that asks for an available driver finds
    // this one whenever SetMode has attached it to the world.
    bool IsAvailable() const override { return true; }

    // The base derives the mode from the server connection and GIsClient; SetMode sets both.
    bool IsServer() const override { return Mode != NM_Client; }
    // Only the actor and function pair is kept, appended in call order. Parameters, out
    // parameters, stack and subobject are dropped, so tests can check who asked for which call but
    // not its arguments.
    void ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parameters, FOutParamRecord* OutParms,
                               FFrame* Stack, UObject* SubObject) override
    {
        (void)Parameters;
        (void)OutParms;
        (void)Stack;
        (void)SubObject;
        // One entry per call, with duplicates kept. A test that expects a single forwarded call
        // asserts the size is exactly one.
        RemoteCalls.push_back({Actor, Function});
    }
    // Records each flushed actor instead of acting on dormancy. The dormancy test counts these
    // entries to tell which FlushNetDormancy calls reached the driver.
    void FlushActorDormancy(AActor* Actor) override { Flushed.push_back(Actor); }

    // Starts as a dedicated server, so IsServer answers true until SetMode picks another mode.
    // Only NM_Client makes IsServer false; standalone, listen and dedicated all count as server
    // here.
    ENetMode Mode = NM_DedicatedServer;
    // Never cleared by the fixture. Each test gets a new driver from SetUp, so the list holds only
    // that test's calls.
    std::vector<std::pair<AActor*, UFunction*>> RemoteCalls;
    std::vector<AActor*> Flushed;
};
VT_IMPLEMENT_CLASS(UActorReplicationTestDriver, UObject)

class UActorReplicationTestConnection : public UNetConnection
{
    VT_DECLARE_CLASS(UActorReplicationTestConnection, UNetConnection, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    // This connection has no behaviour of its own. Tests use it as the connection an owner
    // reports, set its Driver to make it count as live or leave it unset as dead, and in the
    // ownership test also hand it out as the owning player.
    explicit UActorReplicationTestConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
VT_IMPLEMENT_CLASS(UActorReplicationTestConnection, UObject)

// An actor whose world is the test's, and which can stand in for what a player controller
// answers at the top of an owner chain.
class AReplicationTestActor : public AActor
{
    VT_DECLARE_CLASS(AReplicationTestActor, AActor, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit AReplicationTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Returns TestWorld, which is null when MakeActor was called with false. The call-space test
    // relies on this for its actor without a world.
    UWorld* GetWorld() const override { return TestWorld; }
    // A true flag short-circuits the base answer, so the top of an owner chain can claim a net
    // owner without being a player controller. With the flag false the base answer stands.
    bool HasNetOwner() const override { return bAnswersNetOwner || Super::HasNetOwner(); }
    // The override applies only when Connection is set. Otherwise the base runs, so an actor in
    // the middle of a chain still walks up to its owner.
    UNetConnection* GetNetConnection() override { return Connection != nullptr ? Connection : Super::GetNetConnection(); }
    // Same fallback as GetNetConnection. A null Player defers to the base, which decides for
    // itself whether to ask the owner.
    UPlayer* GetNetOwningPlayer() override { return Player != nullptr ? Player : Super::GetNetOwningPlayer(); }
    // Stores each received velocity instead of applying it. The movement test reads the count:
    // zero calls for an autonomous proxy and exactly one for a simulated proxy.
    void PostNetReceiveVelocity(const FVector& NewVelocity) override { ReceivedVelocities.push_back(NewVelocity); }

    UWorld* TestWorld = nullptr;
    bool bAnswersNetOwner = false;
    UNetConnection* Connection = nullptr;
    UPlayer* Player = nullptr;
    // Grows by one per PostNetReceiveVelocity call and is never cleared within a test.
    std::vector<FVector> ReceivedVelocities;
};
VT_IMPLEMENT_CLASS(AReplicationTestActor, UObject)

// Counts the transform updates of a root.
class UReplicationTestRoot : public USceneComponent
{
    VT_DECLARE_CLASS(UReplicationTestRoot, USceneComponent, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UReplicationTestRoot(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The count is taken before the base runs, so every transform update of this root is seen.
    // Tests compare counts before and after a received movement to prove the root was not moved.
    void OnUpdateTransform(bool bSkipPhysicsMove) override
    {
        ++TransformUpdates;
        Super::OnUpdateTransform(bSkipPhysicsMove);
    }
    int32 TransformUpdates = 0;
};
VT_IMPLEMENT_CLASS(UReplicationTestRoot, UObject)

class ActorReplication : public testing::Test
{
protected:
    // Runs before each test. The world and driver are rooted so garbage collection keeps them for
    // the whole test. The driver is not attached to the world until SetMode picks a networked
    // mode.
    void SetUp() override
    {
        StartObjectSystemForEngineTests();
        // World access is reset before the new world exists, so no state left by an earlier test
        // leaks into this one.
        ResetWorldAccess();
        World = NewObject<UWorld>(GetTransientPackageObject());
        World->AddToRoot();
        Driver = NewObject<UActorReplicationTestDriver>(GetTransientPackageObject());
        Driver->AddToRoot();
    }

    // Unrooting happens in a fixed order: first every object the helpers and tests pushed to
    // Rooted, then the world's driver link is cut before the driver and world are unrooted.
    void TearDown() override
    {
        for (UObject* Object : Rooted)
        {
            Object->RemoveFromRoot();
        }
        World->NetDriver = nullptr;
        Driver->RemoveFromRoot();
        World->RemoveFromRoot();
        // SetMode writes the process-wide GIsClient. It is put back to true here so the next test
        // does not inherit a dedicated-server setting.
        GIsClient = true;
    }

    // Each actor is rooted and remembered for TearDown. Passing false leaves TestWorld null, so
    // GetWorld answers null for that actor.
    AReplicationTestActor* MakeActor(bool bInWorld = true)
    {
        AReplicationTestActor* Actor = NewObject<AReplicationTestActor>(GetTransientPackageObject());
        Actor->AddToRoot();
        Rooted.push_back(Actor);
        Actor->TestWorld = bInWorld ? World : nullptr;
        return Actor;
    }

    // A registered root at Location.
    UReplicationTestRoot* GiveRoot(AActor* Actor, const FVector& Location)
    {
        // The root's outer is the actor itself.
        UReplicationTestRoot* Root = NewObject<UReplicationTestRoot>(Actor);
        // The registered flag is set directly instead of registering through a world. The
        // received-movement test clears it again to show that an unregistered root is skipped.
        Root->bComponentRegistered = true;
        Root->RelativeLocation = Location;
        // Updating here makes the world location equal Location before any query. With no attach
        // parent, relative and world location are the same.
        Root->UpdateComponentToWorld();
        Actor->RootComponent = Root;
        // The root is listed both as RootComponent and among OwnedComponents, so code that scans
        // owned components also finds it.
        Actor->OwnedComponents.Add(Root);
        return Root;
    }

    // Keeps three settings in step: the driver's mode, GIsClient, and the world's driver.
    // GIsClient is false only for a dedicated server, and the world gets no driver in standalone.
    // For example, NM_ListenServer gives GIsClient true, the driver attached, and IsServer true.
    void SetMode(ENetMode Mode)
    {
        Driver->Mode = Mode;
        GIsClient = Mode != NM_DedicatedServer;
        World->NetDriver = Mode == NM_Standalone ? nullptr : Driver;
    }

    // Flags is a raw bit set built from the constants below. RemoteCallId is non-zero only in the
    // net-response case. Super links an override to the function it overrides, so a test can build
    // a two-level chain.
    UFunction* MakeFunction(uint32 Flags, uint16 RemoteCallId = 0, UFunction* Super = nullptr)
    {
        UFunction* Function = NewObject<UFunction>(GetTransientPackageObject());
        Function->FunctionFlags = Flags;
        Function->RemoteCallId = RemoteCallId;
        Function->SetSuperStruct(Super);
        Function->AddToRoot();
        Rooted.push_back(Function);
        return Function;
    }

    UWorld* World = nullptr;
    UActorReplicationTestDriver* Driver = nullptr;
    std::vector<UObject*> Rooted;
};

namespace
{
    // Function flags by bit number.
    constexpr uint32 AuthorityOnly = 1u << 2;
    constexpr uint32 Cosmetic = 1u << 3;
    constexpr uint32 Net = 1u << 6;
    constexpr uint32 NetRequest = 1u << 8;
    constexpr uint32 NetResponse = 1u << 12;
    constexpr uint32 Static = 1u << 13;
    constexpr uint32 Multicast = 1u << 14;
    constexpr uint32 Server = 1u << 21;
    constexpr uint32 Client = 1u << 24;

    // Short names for the call-space results. Both is the bitwise OR of local and remote, which is
    // expected for a call that runs here and is also sent.
    constexpr int32 Absorbed = FunctionCallspace_Absorbed;
    constexpr int32 Remote = FunctionCallspace_Remote;
    constexpr int32 Local = FunctionCallspace_Local;
    constexpr int32 Both = FunctionCallspace_Local | FunctionCallspace_Remote;

    // Describes the owner chain a call-space case needs. Every setup except None builds Top, then
    // Middle, then the actor, so any query that reaches Top has walked two owner links.
    enum class EOwnerSetup
    {
        None,
        // An owner chain whose top answers that it has a net owner, without a player.
        NetOwnedTop,
        // An owner that reports a connection whose driver is gone.
        DeadConnection,
        // An owner that reports a connection of a driver with a world.
        LiveConnection,
    };
}

// Each case gets a new actor with the given roles under the given mode. GetCallSpace and
// DecideCallSpace must both return the expected value, so the two entry points are checked against
// the same table.
TEST_F(ActorReplication, CallSpaceByFlagsModeAndRole)
{
    // RemoteCallId is non-zero only for "net response with index". There the value 7 turns the
    // Absorbed answer of the same flags into Local.
    struct FCase
    {
        const char* Name;
        uint32 Flags;
        ENetMode Mode;
        ENetRole Role;
        ENetRole RemoteRole;
        EOwnerSetup OwnerSetup;
        int32 Expected;
        uint16 RemoteCallId;
    };
    // Rows that differ in one field isolate one rule. For example, a client call on a dedicated
    // server is Local with no owner, Absorbed through a dead connection, and Remote through a live
    // one. A listen server with a live connection but no remote role gives Absorbed again.
    const FCase Cases[] = {
        {"plain call, standalone", 0, NM_Standalone, ROLE_Authority, ROLE_None, EOwnerSetup::None, Local, 0},
        {"server call of a proxy, standalone", Net | Server, NM_Standalone, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Absorbed, 0},
        {"authority-only call of a proxy, standalone", AuthorityOnly, NM_Standalone, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Local, 0},
        {"static call on a client", Static | Net | Server, NM_Client, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Local, 0},
        {"net request", NetRequest, NM_Client, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Remote, 0},
        {"net response without index", NetResponse, NM_Client, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Absorbed, 0},
        {"net response with index", NetResponse, NM_Client, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Local, 7},
        {"authority-only call of a proxy, client", AuthorityOnly, NM_Client, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Absorbed, 0},
        {"server call from an autonomous proxy", Net | Server, NM_Client, ROLE_AutonomousProxy, ROLE_Authority, EOwnerSetup::None, Remote, 0},
        {"server call of a client-owned actor without owner", Net | Server, NM_Client, ROLE_Authority, ROLE_None, EOwnerSetup::None, Local, 0},
        {"client call on a client", Net | Client, NM_Client, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Local, 0},
        {"multicast on a client", Net | Multicast, NM_Client, ROLE_SimulatedProxy, ROLE_Authority, EOwnerSetup::None, Local, 0},
        {"cosmetic on a dedicated server", Cosmetic, NM_DedicatedServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::None, Absorbed, 0},
        {"cosmetic on a listen server", Cosmetic, NM_ListenServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::None, Local, 0},
        {"multicast on a dedicated server", Net | Multicast, NM_DedicatedServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::None, Both, 0},
        {"multicast on a listen server without remote role", Net | Multicast, NM_ListenServer, ROLE_Authority, ROLE_None, EOwnerSetup::None, Local, 0},
        {"server call on a server", Net | Server, NM_ListenServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::None, Local, 0},
        {"client call without owner", Net | Client, NM_DedicatedServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::None, Local, 0},
        {"client call, net-owned without player", Net | Client, NM_DedicatedServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::NetOwnedTop, Absorbed, 0},
        {"client call over a dead connection", Net | Client, NM_DedicatedServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::DeadConnection, Absorbed, 0},
        {"client call over a live connection", Net | Client, NM_DedicatedServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::LiveConnection, Remote, 0},
        {"client call, live connection, no remote role", Net | Client, NM_ListenServer, ROLE_Authority, ROLE_None, EOwnerSetup::LiveConnection, Absorbed, 0},
        {"non-net call on a server", 0, NM_DedicatedServer, ROLE_Authority, ROLE_SimulatedProxy, EOwnerSetup::None, Local, 0},
    };

    // Only the live connection gets a Driver, and that driver is given the world. This single
    // difference is what separates the dead-connection row from the live-connection row.
    UActorReplicationTestConnection* DeadConnection = NewObject<UActorReplicationTestConnection>(GetTransientPackageObject());
    UActorReplicationTestConnection* LiveConnection = NewObject<UActorReplicationTestConnection>(GetTransientPackageObject());
    DeadConnection->AddToRoot();
    LiveConnection->AddToRoot();
    Rooted.push_back(DeadConnection);
    Rooted.push_back(LiveConnection);
    LiveConnection->Driver = Driver;
    // The world link is undone at the end of the test, so TearDown and later checks see the driver
    // without a world.
    Driver->SetWorld(World);

    for (const FCase& C : Cases)
    {
        // The mode is set again for every case because rows mix modes. Actors from earlier cases
        // stay rooted until TearDown but are not touched again.
        SetMode(C.Mode);
        AReplicationTestActor* Actor = MakeActor();
        Actor->Role = C.Role;
        Actor->RemoteRole = C.RemoteRole;
        if (C.OwnerSetup != EOwnerSetup::None)
        {
            AReplicationTestActor* Top = MakeActor();
            // Only the NetOwnedTop setup answers true here, and it gets no connection or player.
            // Its expected Absorbed therefore comes from a claimed owner that has no player.
            Top->bAnswersNetOwner = C.OwnerSetup == EOwnerSetup::NetOwnedTop;
            // A nested conditional picks the connection: the dead one, the live one, or none for
            // NetOwnedTop.
            Top->Connection = C.OwnerSetup == EOwnerSetup::DeadConnection ? DeadConnection
                              : C.OwnerSetup == EOwnerSetup::LiveConnection ? LiveConnection
                                                                             : nullptr;
            AReplicationTestActor* Middle = MakeActor();
            Middle->Owner = Top;
            Actor->Owner = Middle;
        }
        // A new function per case, so a remote call id or flags from one row never carry into the
        // next.
        UFunction* Function = MakeFunction(C.Flags, C.RemoteCallId);
        EXPECT_EQ(Actor->GetCallSpace(Function, nullptr, nullptr), C.Expected) << C.Name;
        EXPECT_EQ(Actor->DecideCallSpace(Function, nullptr, nullptr), C.Expected) << C.Name;
    }
    Driver->SetWorld(nullptr);
}

TEST_F(ActorReplication, CallSpaceGatesBeforeTheFlags)
{
    SetMode(NM_Client);
    UFunction* ServerCall = MakeFunction(Net | Server);

    // Without a world every call is local.
    AReplicationTestActor* Homeless = MakeActor(false);
    Homeless->Role = ROLE_AutonomousProxy;
    Homeless->RemoteRole = ROLE_Authority;
    // The flags and roles match the case just below, which answers Remote. The only difference is
    // the missing world, and that alone makes the call Local.
    EXPECT_EQ(Homeless->GetCallSpace(ServerCall, nullptr, nullptr), Local);

    AReplicationTestActor* Actor = MakeActor();
    Actor->Role = ROLE_AutonomousProxy;
    Actor->RemoteRole = ROLE_Authority;
    EXPECT_EQ(Actor->GetCallSpace(ServerCall, nullptr, nullptr), Remote);
    {
        // The guard is limited to the braces, so the following checks run without it. Inside the
        // braces, the same autonomous-proxy server call that was Remote answers Local.
        FEditorScriptGuard Allowed;
        EXPECT_EQ(Actor->GetCallSpace(ServerCall, nullptr, nullptr), Local);
    }

    // The topmost super function's flags decide: an override that lost the multicast flag
    // still multicasts.
    SetMode(NM_DedicatedServer);
    Actor->Role = ROLE_Authority;
    Actor->RemoteRole = ROLE_SimulatedProxy;
    UFunction* Declared = MakeFunction(Net | Multicast);
    // The override carries only Net, while its super carries Net and Multicast. A dedicated-server
    // authority with a simulated remote role gets Both, the same as the plain multicast row in the
    // table.
    UFunction* Override = MakeFunction(Net, 0, Declared);
    EXPECT_EQ(Actor->GetCallSpace(Override, nullptr, nullptr), Both);

    // A pending-kill actor answers the default.
    SetMode(NM_Client);
    Actor->Role = ROLE_SimulatedProxy;
    // Marking the actor pending kill comes before the query, so the answer is taken for a dying
    // actor. Absorbed is checked for flags that would each give a different answer on a live
    // simulated proxy.
    Actor->MarkPendingKill();
    EXPECT_EQ(Actor->GetCallSpace(MakeFunction(NetRequest | AuthorityOnly), nullptr, nullptr), Absorbed);
}

TEST_F(ActorReplication, RemoteCallsGoThroughTheNetDriver)
{
    UFunction* Function = MakeFunction(Net | Server);
    AReplicationTestActor* Actor = MakeActor();
    SetMode(NM_Standalone);
    // In standalone the world has no driver, so the call reports false and nothing reaches
    // RemoteCalls.
    EXPECT_FALSE(Actor->CallRemoteFunction(Function, nullptr, nullptr, nullptr));
    EXPECT_TRUE(Driver->RemoteCalls.empty());

    SetMode(NM_Client);
    // Once the client driver is attached, the forwarded call reports true and is recorded exactly
    // once with this actor and function.
    EXPECT_TRUE(Actor->ForwardRemoteCall(Function, nullptr, nullptr, nullptr));
    ASSERT_EQ(Driver->RemoteCalls.size(), 1u);
    EXPECT_EQ(Driver->RemoteCalls[0].first, Actor);
    EXPECT_EQ(Driver->RemoteCalls[0].second, Function);

    // A driver of another name is the engine's business: none is found here.
    Actor->NetDriverName = FName(TEXT("DemoNetDriver"));
    // Setting a different driver name makes the lookup find nothing, even though the world still
    // holds the test driver. With no driver the net mode reads as standalone.
    EXPECT_EQ(Actor->GetNetDriver(), nullptr);
    EXPECT_EQ(Actor->GetNetMode(), NM_Standalone);
}

TEST_F(ActorReplication, PriorityByDistanceDirectionAndInstigator)
{
    // The viewer is a player controller whose Pawn is ViewerPawn. The instigator row sets that
    // pawn as the actor's Instigator.
    APlayerController* Viewer = NewObject<APlayerController>(GetTransientPackageObject());
    APawn* ViewerPawn = NewObject<APawn>(GetTransientPackageObject());
    Viewer->AddToRoot();
    ViewerPawn->AddToRoot();
    Rooted.push_back(Viewer);
    Rooted.push_back(ViewerPawn);
    Viewer->Pawn = ViewerPawn;

    struct FCase
    {
        const char* Name;
        FVector Location;
        bool bInstigatedByViewer;
        bool bHidden;
        float Expected;
    };
    // Viewer at the origin looking along +X; NetPriority 2, 0.5 s since the last update.
    const FCase Cases[] = {
        {"3000 in front", FVector(3000.0f, 0.0f, 0.0f), false, false, 1.0f},
        {"3200 in front", FVector(3200.0f, 0.0f, 0.0f), false, false, 0.4f},
        {"1000 behind", FVector(-1000.0f, 0.0f, 0.0f), false, false, 0.4f},
        {"2500 behind", FVector(-2500.0f, 0.0f, 0.0f), false, false, 0.2f},
        {"400 behind", FVector(-400.0f, 0.0f, 0.0f), false, false, 1.0f},
        {"viewer's pawn as instigator, far behind", FVector(-90000.0f, 0.0f, 0.0f), true, false, 4.0f},
        {"hidden and far", FVector(90000.0f, 0.0f, 0.0f), false, true, 1.0f},
    };
    // Each expected priority is NetPriority 2 × time 0.5 × the row's factor. For example, 3200 in
    // front gives 2 × 0.5 × 0.4 = 0.4, while the viewer's pawn as instigator at -90000 gives 2 ×
    // 0.5 × 4 = 4, so instigation outweighs distance.
    for (const FCase& C : Cases)
    {
        AReplicationTestActor* Actor = MakeActor();
        GiveRoot(Actor, C.Location);
        Actor->NetPriority = 2.0f;
        Actor->bHidden = C.bHidden;
        Actor->Instigator = C.bInstigatedByViewer ? ViewerPawn : nullptr;
        // There is no connection, and the last argument is false for every row, so only distance,
        // direction, hidden state and instigator vary.
        const float Priority = Actor->ComputeNetPriority(FVector(0.0f, 0.0f, 0.0f), FVector(1.0f, 0.0f, 0.0f), Viewer,
                                                         nullptr, 0.5f, false);
        EXPECT_FLOAT_EQ(Priority, 2.0f * 0.5f * C.Expected) << C.Name;
    }

    // An actor that uses its owner's relevancy takes its owner's priority.
    AReplicationTestActor* Owner = MakeActor();
    GiveRoot(Owner, FVector(-2500.0f, 0.0f, 0.0f));
    AReplicationTestActor* Carried = MakeActor();
    GiveRoot(Carried, FVector(10.0f, 0.0f, 0.0f));
    Carried->Owner = Owner;
    Carried->bNetUseOwnerRelevancy = true;
    Carried->NetPriority = 5.0f;
    EXPECT_FLOAT_EQ(Carried->ComputeNetPriority(FVector(0.0f, 0.0f, 0.0f), FVector(1.0f, 0.0f, 0.0f), Viewer, nullptr, 1.0f, false),
                    Owner->NetPriority * 0.2f);
}

TEST_F(ActorReplication, RelevancyRules)
{
    const FVector Source(0.0f, 0.0f, 0.0f);
    APlayerController* RealViewer = NewObject<APlayerController>(GetTransientPackageObject());
    RealViewer->AddToRoot();
    Rooted.push_back(RealViewer);
    // A plain test actor passed as the viewer, while RealViewer is the real viewer. The two owner
    // rows show that owning by either one makes the actor relevant.
    AReplicationTestActor* Viewer = MakeActor();
    // An owner that is never relevant: it stands 100000 away and has no always-relevant flag. Rows
    // that need an irrelevant owner point at it.
    AReplicationTestActor* Far = MakeActor();
    GiveRoot(Far, FVector(100000.0f, 0.0f, 0.0f));
    AReplicationTestActor* Relevant = MakeActor();
    // Always relevant and without a root. It serves as the owner for the row where the owner's
    // relevancy should pass.
    Relevant->bAlwaysRelevant = true;

    enum class EShape
    {
        Near,
        Far,
        NoRoot,
        HiddenNear,
        AlwaysRelevantFar,
        OwnedByViewerFar,
        OwnedByRealViewerFar,
        InstigatedByViewerFar,
        OnlyOwnerNear,
        OwnerRelevancyFarOwner,
        OwnerRelevancyRelevantOwner,
        AttachedToOwnersComponentFar,
        AttachedToOwnComponentNear,
        AttachedToStrangerFar,
    };
    struct FCase
    {
        const char* Name;
        EShape Shape;
        bool bExpected;
    };
    const FCase Cases[] = {
        {"inside the cull distance", EShape::Near, true},
        {"beyond the cull distance", EShape::Far, false},
        {"no root", EShape::NoRoot, false},
        {"hidden root without collision", EShape::HiddenNear, false},
        {"always relevant", EShape::AlwaysRelevantFar, true},
        {"owned by the viewer", EShape::OwnedByViewerFar, true},
        {"owned by the real viewer", EShape::OwnedByRealViewerFar, true},
        {"instigated by the viewer", EShape::InstigatedByViewerFar, true},
        {"only relevant to its owner", EShape::OnlyOwnerNear, false},
        {"owner relevancy, far owner", EShape::OwnerRelevancyFarOwner, false},
        {"owner relevancy, relevant owner", EShape::OwnerRelevancyRelevantOwner, true},
        {"attached to its owner's component", EShape::AttachedToOwnersComponentFar, true},
        {"attached to its own component", EShape::AttachedToOwnComponentNear, true},
        {"attached to a stranger's component", EShape::AttachedToStrangerFar, false},
    };
    for (const FCase& C : Cases)
    {
        AReplicationTestActor* Actor = MakeActor();
        // The cull distance is squared: 1000² puts 500 inside and 5000 outside.
        Actor->NetCullDistanceSquared = 1000.0f * 1000.0f;
        // Every row named Far is placed at 5000; the others at 500, except NoRoot, which gets no
        // root at all.
        const bool bFar = C.Shape == EShape::Far || C.Shape == EShape::AlwaysRelevantFar || C.Shape == EShape::OwnedByViewerFar ||
                          C.Shape == EShape::OwnedByRealViewerFar || C.Shape == EShape::InstigatedByViewerFar ||
                          C.Shape == EShape::AttachedToOwnersComponentFar || C.Shape == EShape::AttachedToStrangerFar;
        UReplicationTestRoot* Root = C.Shape == EShape::NoRoot ? nullptr : GiveRoot(Actor, FVector(bFar ? 5000.0f : 500.0f, 0.0f, 0.0f));
        switch (C.Shape)
        {
        case EShape::HiddenNear: Actor->bHidden = true; break;
        case EShape::AlwaysRelevantFar: Actor->bAlwaysRelevant = true; break;
        case EShape::OwnedByViewerFar: Actor->Owner = Viewer; break;
        case EShape::OwnedByRealViewerFar:
        {
            AReplicationTestActor* Middle = MakeActor();
            Middle->Owner = RealViewer;
            Actor->Owner = Middle;
            break;
        }
        case EShape::InstigatedByViewerFar:
        {
            APawn* Pawn = NewObject<APawn>(GetTransientPackageObject());
            Pawn->AddToRoot();
            Rooted.push_back(Pawn);
            Actor->Instigator = Pawn;
            // This row is checked with the pawn as the viewer argument. The continue skips the
            // shared check at the bottom, which passes a different viewer.
            EXPECT_TRUE(Actor->IsNetRelevantFor(RealViewer, Pawn, Source)) << C.Name;
            continue;
        }
        // The actor is near, but its owner is Far rather than the viewer, so owner-only relevancy
        // makes it irrelevant.
        case EShape::OnlyOwnerNear: Actor->bOnlyRelevantToOwner = true; Actor->Owner = Far; break;
        case EShape::OwnerRelevancyFarOwner: Actor->bNetUseOwnerRelevancy = true; Actor->Owner = Far; break;
        case EShape::OwnerRelevancyRelevantOwner: Actor->bNetUseOwnerRelevancy = true; Actor->Owner = Relevant; break;
        case EShape::AttachedToOwnersComponentFar:
        {
            AReplicationTestActor* Owner = MakeActor();
            Owner->bAlwaysRelevant = true;
            // The owner is always relevant and sits at 5000 like the actor. Being attached to the
            // owner's root makes the far actor relevant.
            Root->AttachParent = GiveRoot(Owner, FVector(5000.0f, 0.0f, 0.0f));
            Actor->Owner = Owner;
            break;
        }
        case EShape::AttachedToOwnComponentNear:
            // The parent component belongs to the actor itself and is neither registered nor
            // placed. The actor is near, and the row expects relevant.
            Root->AttachParent = NewObject<UReplicationTestRoot>(Actor);
            break;
        case EShape::AttachedToStrangerFar:
        {
            AReplicationTestActor* Stranger = MakeActor();
            Stranger->bAlwaysRelevant = true;
            // A setup like the owner row: an always-relevant actor at the same distance. Because
            // the stranger is not the owner, attaching to its root leaves the actor irrelevant.
            Root->AttachParent = GiveRoot(Stranger, FVector(5000.0f, 0.0f, 0.0f));
            break;
        }
        default: break;
        }
        EXPECT_EQ(Actor->IsNetRelevantFor(RealViewer, Viewer, Source), C.bExpected) << C.Name;
    }

    // The two calls differ in the second argument. With Far itself there the answer is true; with
    // Viewer there it is false, even though Far fills the first and third places.
    EXPECT_TRUE(Far->IsRelevancyOwnerFor(Viewer, Far, Viewer));
    EXPECT_FALSE(Far->IsRelevancyOwnerFor(Far, Viewer, Far));
}

TEST_F(ActorReplication, OwnershipQueriesWalkTheOwnerChain)
{
    AReplicationTestActor* Top = MakeActor();
    AReplicationTestActor* Middle = MakeActor();
    AReplicationTestActor* Actor = MakeActor();
    Middle->Owner = Top;
    Actor->Owner = Middle;
    // No actor in the two-link chain answers yes yet, so the result is false.
    EXPECT_FALSE(Actor->HasNetOwner());
    Top->bAnswersNetOwner = true;
    EXPECT_TRUE(Actor->HasNetOwner());
    EXPECT_FALSE(MakeActor()->HasNetOwner());

    UActorReplicationTestConnection* Connection = NewObject<UActorReplicationTestConnection>(GetTransientPackageObject());
    Connection->AddToRoot();
    Rooted.push_back(Connection);
    Top->Connection = Connection;
    Top->Player = Connection;
    // Both the connection and the player are found two links up, on Top, through its overrides.
    EXPECT_EQ(Actor->GetNetConnection(), Connection);
    EXPECT_EQ(Actor->GetNetOwningPlayer(), Connection);
    // Only the authority asks its owner for the player.
    Actor->Role = ROLE_SimulatedProxy;
    EXPECT_EQ(Actor->GetNetOwningPlayer(), nullptr);
    // Unlike the owning player, the connection is still found for a simulated proxy.
    EXPECT_EQ(Actor->GetNetConnection(), Connection);
}

TEST_F(ActorReplication, CapturedMovementComesFromTheRoot)
{
    AReplicationTestActor* Actor = MakeActor();
    // An actor without a root reports zero velocity.
    EXPECT_EQ(Actor->GetVelocity(), FVector(0.0f, 0.0f, 0.0f));
    Actor->ReplicatedMovement.AngularVelocity = FVector(1.0f, 2.0f, 3.0f);
    Actor->ReplicatedMovement.bRepPhysics = true;
    Actor->CaptureReplicatedMovement();
    EXPECT_TRUE(Actor->ReplicatedMovement.bRepPhysics) << "nothing changes without a root";

    UReplicationTestRoot* Root = GiveRoot(Actor, FVector(10.0f, 20.0f, 30.0f));
    Root->ComponentVelocity = FVector(5.0f, 0.0f, 0.0f);
    // Location and linear velocity are taken from the root. bRepPhysics is reset to false, while
    // AngularVelocity keeps the value set earlier.
    Actor->CaptureReplicatedMovement();
    EXPECT_EQ(FVector(Actor->ReplicatedMovement.Location), FVector(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(FVector(Actor->ReplicatedMovement.LinearVelocity), FVector(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Actor->ReplicatedMovement.bRepPhysics);
    EXPECT_EQ(FVector(Actor->ReplicatedMovement.AngularVelocity), FVector(1.0f, 2.0f, 3.0f));

    // An attached root captures its offsets into the attachment record instead.
    AReplicationTestActor* Parent = MakeActor();
    Root->AttachParent = GiveRoot(Parent, FVector(0.0f, 0.0f, 0.0f));
    Root->RelativeLocation = FVector(1.0f, 1.0f, 1.0f);
    Root->RelativeScale3D = FVector(2.0f, 2.0f, 2.0f);
    // Both the root's attach parent and the record's parent are set. Capture then fills the offset
    // and scale from the root's relative values, and ReplicatedMovement.Location keeps the earlier
    // captured value.
    Actor->AttachmentReplication.AttachParent = Parent;
    Actor->CaptureReplicatedMovement();
    EXPECT_EQ(Actor->AttachmentReplication.LocationOffset, FVector(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Actor->AttachmentReplication.RelativeScale3D, FVector(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(FVector(Actor->ReplicatedMovement.Location), FVector(10.0f, 20.0f, 30.0f));
}

// ReplicatedMovement is a lifetime property with the simulated-or-physics condition, and it is
// only active while movement replication is on.
TEST_F(ActorReplication, MovementIsSentOnlyWhileMovementReplicates)
{
    TArray<FLifetimeProperty> Lifetime;
    AReplicationTestActor* Actor = MakeActor();
    Actor->GetLifetimeReplicatedProps(Lifetime);
    // Lifetime entries are looked up by RepIndex in the records of AActor. The loop requires
    // ReplicatedMovement to use the simulated-or-physics condition, every other entry to have no
    // condition, and AttachmentReplication to be among them.
    const TArray<FRepRecord>& Records = AActor::StaticClass()->ReplicationRecords;
    int32 MovementIndex = INDEX_NONE;
    bool bAttachmentListed = false;
    for (const FLifetimeProperty& Entry : Lifetime)
    {
        ASSERT_LT(int32(Entry.RepIndex), Records.Num());
        const FName Name = Records[Entry.RepIndex].Property->GetFName();
        if (Name == FName(TEXT("ReplicatedMovement")))
        {
            MovementIndex = Entry.RepIndex;
            EXPECT_EQ(Entry.Condition, RepCond_SimulatedOrPhysics);
        }
        else
        {
            EXPECT_EQ(Entry.Condition, RepCond_None) << Utf8(Name.ToString());
            bAttachmentListed |= Name == FName(TEXT("AttachmentReplication"));
        }
    }
    ASSERT_NE(MovementIndex, INDEX_NONE);
    EXPECT_TRUE(bAttachmentListed);
    // A second call into a new array must give the same number of entries.
    TArray<FLifetimeProperty> Again;
    Actor->GetLifetimeReplicatedProps(Again);
    EXPECT_EQ(Again.Num(), Lifetime.Num());
    EXPECT_EQ(Records[MovementIndex].Property->RepNotifyFunc, FName(TEXT("OnRep_ReplicatedMovement")));

    FRepChangeTracker Tracker;
    // Parents is sized to the record count, so MovementIndex is a valid index below.
    Tracker.Parents.SetNum(Records.Num());
    UReplicationTestRoot* Root = GiveRoot(Actor, FVector(7.0f, 0.0f, 0.0f));
    Actor->bReplicateMovement = false;
    // With movement replication off, PreReplication leaves the movement entry inactive and
    // captures nothing. The location stays zero although the root stands at 7.
    Actor->PreReplication(Tracker);
    EXPECT_FALSE(Tracker.Parents[MovementIndex].Active);
    EXPECT_EQ(FVector(Actor->ReplicatedMovement.Location), FVector(0.0f, 0.0f, 0.0f)) << "not captured";

    Actor->bReplicateMovement = true;
    Root->RelativeLocation = FVector(8.0f, 0.0f, 0.0f);
    Root->UpdateComponentToWorld();
    // The root was moved to 8 and updated first. With movement on, the entry becomes active and
    // the capture sees 8.
    Actor->PreReplication(Tracker);
    EXPECT_TRUE(Tracker.Parents[MovementIndex].Active);
    EXPECT_EQ(FVector(Actor->ReplicatedMovement.Location), FVector(8.0f, 0.0f, 0.0f));
}

TEST_F(ActorReplication, ReceivedMovementMovesOnlySimulatedProxies)
{
    AReplicationTestActor* Actor = MakeActor();
    UReplicationTestRoot* Root = GiveRoot(Actor, FVector(0.0f, 0.0f, 0.0f));
    Actor->ReplicatedMovement.Location = FVector(100.0f, 0.0f, 0.0f);
    Actor->ReplicatedMovement.Rotation = FRotator(0.0f, 90.0f, 0.0f);
    Actor->ReplicatedMovement.LinearVelocity = FVector(3.0f, 0.0f, 0.0f);

    Actor->Role = ROLE_AutonomousProxy;
    // An autonomous proxy neither moves its root nor reports a velocity.
    Actor->OnRep_ReplicatedMovement();
    EXPECT_EQ(Root->GetComponentLocation(), FVector(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Actor->ReceivedVelocities.empty());

    Actor->Role = ROLE_SimulatedProxy;
    // A simulated proxy takes the location and a yaw of 90, and reports the velocity exactly once.
    Actor->OnRep_ReplicatedMovement();
    EXPECT_EQ(Root->GetComponentLocation(), FVector(100.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Root->GetComponentRotation().Yaw, 90.0f, 1e-3f);
    ASSERT_EQ(Actor->ReceivedVelocities.size(), 1u);
    EXPECT_EQ(Actor->ReceivedVelocities[0], FVector(3.0f, 0.0f, 0.0f));

    // Standing exactly where the record says: the root is not touched.
    Actor->ReplicatedMovement.Location = Root->GetComponentLocation();
    Actor->ReplicatedMovement.Rotation = Root->GetComponentRotation();
    const int32 Updates = Root->TransformUpdates;
    Actor->OnRep_ReplicatedMovement();
    EXPECT_EQ(Root->TransformUpdates, Updates);

    // An unregistered root is left alone.
    Root->bComponentRegistered = false;
    Actor->ReplicatedMovement.Location = FVector(-5.0f, 0.0f, 0.0f);
    Actor->OnRep_ReplicatedMovement();
    EXPECT_EQ(Root->TransformUpdates, Updates);
}

TEST_F(ActorReplication, ReceivedAttachmentAttachesAndDetachesTheRoot)
{
    AReplicationTestActor* Parent = MakeActor();
    UReplicationTestRoot* ParentRoot = GiveRoot(Parent, FVector(1000.0f, 0.0f, 0.0f));
    AReplicationTestActor* Actor = MakeActor();
    UReplicationTestRoot* Root = GiveRoot(Actor, FVector(0.0f, 0.0f, 0.0f));

    Actor->AttachmentReplication.AttachParent = Parent;
    Actor->AttachmentReplication.LocationOffset = FVector(0.0f, 50.0f, 0.0f);
    Actor->AttachmentReplication.RelativeScale3D = FVector(1.0f, 1.0f, 1.0f);
    // The parent root is at 1000 and the offset is 50 on Y, so after attaching, the root's world
    // location is (1000, 50, 0).
    Actor->OnRep_AttachmentReplication();
    EXPECT_EQ(Root->GetAttachParent(), ParentRoot);
    EXPECT_EQ(Root->GetComponentLocation(), FVector(1000.0f, 50.0f, 0.0f));

    Actor->AttachmentReplication.AttachParent = nullptr;
    // Detaching keeps the root at the world location it had while attached.
    Actor->OnRep_AttachmentReplication();
    EXPECT_EQ(Root->GetAttachParent(), nullptr);
    EXPECT_EQ(Root->GetComponentLocation(), FVector(1000.0f, 50.0f, 0.0f));
}

TEST_F(ActorReplication, ReceivedHiddenAndOwnerGoThroughTheirSetters)
{
    AReplicationTestActor* OldOwner = MakeActor();
    AReplicationTestActor* NewOwner = MakeActor();
    AReplicationTestActor* Actor = MakeActor();
    // The owner is set through the setter before PreNetReceive, so OldOwner is the value in place
    // when the receive begins.
    Actor->SetOwner(OldOwner);
    Actor->PreNetReceive();
    // What the bunch wrote.
    Actor->bHidden = true;
    Actor->Owner = NewOwner;
    // After PostNetReceive the values written during the receive remain: hidden, and the new
    // owner.
    Actor->PostNetReceive();
    EXPECT_TRUE(Actor->bHidden);
    EXPECT_EQ(Actor->Owner, NewOwner);

    // A receive that writes nothing leaves both values as they were.
    Actor->PreNetReceive();
    Actor->PostNetReceive();
    EXPECT_TRUE(Actor->bHidden);
    EXPECT_EQ(Actor->Owner, NewOwner);
}

TEST_F(ActorReplication, ReplicationSwitchesAndRoles)
{
    AReplicationTestActor* Actor = MakeActor();
    // An authority actor that starts replicating gets a simulated-proxy remote role. Switching
    // autonomous on and off moves the remote role between the two proxy roles.
    Actor->SetReplicates(true);
    EXPECT_TRUE(Actor->bReplicates);
    EXPECT_EQ(Actor->RemoteRole, ROLE_SimulatedProxy);
    Actor->SetAutonomousProxy(true);
    EXPECT_EQ(Actor->RemoteRole, ROLE_AutonomousProxy);
    Actor->SetAutonomousProxy(false);
    EXPECT_EQ(Actor->RemoteRole, ROLE_SimulatedProxy);
    Actor->SetReplicates(false);
    EXPECT_FALSE(Actor->bReplicates);
    EXPECT_EQ(Actor->RemoteRole, ROLE_None);
    Actor->SetAutonomousProxy(true);
    EXPECT_EQ(Actor->RemoteRole, ROLE_None) << "an actor that does not replicate is left alone";

    AReplicationTestActor* Proxy = MakeActor();
    Proxy->Role = ROLE_SimulatedProxy;
    // An actor whose role is simulated proxy ignores the request: it does not replicate and keeps
    // no remote role.
    Proxy->SetReplicates(true);
    EXPECT_FALSE(Proxy->bReplicates);
    EXPECT_EQ(Proxy->RemoteRole, ROLE_None);

    AReplicationTestActor* Spawned = MakeActor();
    Spawned->RemoteRole = ROLE_Authority;
    Spawned->Role = ROLE_SimulatedProxy;
    // Role and remote role swap from simulated/authority to authority/simulated. The second call
    // leaves them swapped.
    Spawned->ExchangeNetRoles(true);
    EXPECT_EQ(Spawned->Role, ROLE_Authority);
    EXPECT_EQ(Spawned->RemoteRole, ROLE_SimulatedProxy);
    Spawned->ExchangeNetRoles(true);
    EXPECT_EQ(Spawned->Role, ROLE_Authority) << "roles are exchanged once";

    // The remote role is copied from Spawned, which now holds simulated proxy after the exchange.
    Proxy->CopyRemoteRoleFrom(Spawned);
    EXPECT_EQ(Proxy->RemoteRole, ROLE_SimulatedProxy);
    Proxy->SetNetUpdateTime(12.5f);
    EXPECT_EQ(Proxy->NetUpdateTime, 12.5f);
    EXPECT_EQ(Proxy->GetRemoteRole(), ROLE_SimulatedProxy);
}

TEST_F(ActorReplication, DormancyAndForcedUpdates)
{
    SetMode(NM_DedicatedServer);
    // Game time 10 is the base for the forced update time checked below.
    World->GameTime = 10.0f;

    // Not replicating: the initial dormancy becomes dormant-all and nothing else happens.
    AReplicationTestActor* Quiet = MakeActor();
    Quiet->NetDormancy = DORM_Initial;
    // The actor does not replicate, so the initial dormancy becomes dormant-all and the driver
    // receives no flush.
    Quiet->FlushNetDormancy();
    EXPECT_EQ(Quiet->NetDormancy, DORM_DormantAll);
    EXPECT_TRUE(Driver->Flushed.empty());

    AReplicationTestActor* Replicated = MakeActor();
    Replicated->bReplicates = true;
    Replicated->NetDormancy = DORM_DormantAll;
    Replicated->NetUpdateTime = 50.0f;
    // A forced update of a replicating, dormant actor flushes it once through the driver. It also
    // pulls NetUpdateTime from 50 down to 9.99, which is 0.01 before the game time of 10.
    Replicated->ForceNetUpdate();
    ASSERT_EQ(Driver->Flushed.size(), 1u);
    EXPECT_EQ(Driver->Flushed[0], Replicated);
    EXPECT_FLOAT_EQ(Replicated->NetUpdateTime, 9.99f);

    // Awake and never-dormant actors and every client leave the driver alone.
    Replicated->NetDormancy = DORM_Awake;
    Replicated->FlushNetDormancy();
    Replicated->NetDormancy = DORM_Never;
    Replicated->FlushNetDormancy();
    SetMode(NM_Client);
    // On a client the initial dormancy is left as it is. The flush count stays at the one entry
    // from the server call above.
    Replicated->NetDormancy = DORM_Initial;
    Replicated->FlushNetDormancy();
    EXPECT_EQ(Replicated->NetDormancy, DORM_Initial);
    EXPECT_EQ(Driver->Flushed.size(), 1u);

    SetMode(NM_DedicatedServer);
    AReplicationTestActor* Forced = MakeActor();
    // Starting from a frequency of zero, forcing relevance turns on replication, a simulated
    // remote role, always-relevant, and a frequency of 0.1.
    Forced->NetUpdateFrequency = 0.0f;
    Forced->ForceNetRelevant();
    EXPECT_TRUE(Forced->bReplicates);
    EXPECT_EQ(Forced->RemoteRole, ROLE_SimulatedProxy);
    EXPECT_TRUE(Forced->bAlwaysRelevant);
    EXPECT_FLOAT_EQ(Forced->NetUpdateFrequency, 0.1f);
}

TEST_F(ActorReplication, SubobjectsFromReplication)
{
    AReplicationTestActor* Actor = MakeActor();
    UReplicationTestRoot* Component = NewObject<UReplicationTestRoot>(Actor, UReplicationTestRoot::StaticClass(), FName(TEXT("beta")));
    Actor->OnSubobjectCreatedFromReplication(Component);
    // Reporting the same component twice still lists it once, and it is marked as replicating.
    Actor->OnSubobjectCreatedFromReplication(Component);
    EXPECT_TRUE(Component->bReplicates);
    EXPECT_EQ(Actor->GetReplicatedComponents().Num(), 1);
    // Passing the actor itself adds nothing to its replicated components.
    Actor->OnSubobjectCreatedFromReplication(Actor);
    EXPECT_EQ(Actor->GetReplicatedComponents().Num(), 1);

    UReplicationTestRoot* Alpha = NewObject<UReplicationTestRoot>(Actor, UReplicationTestRoot::StaticClass(), FName(TEXT("Alpha")));
    UReplicationTestRoot* Gamma = NewObject<UReplicationTestRoot>(Actor, UReplicationTestRoot::StaticClass(), FName(TEXT("gamma")));
    Alpha->bNetAddressable = true;
    Component->bNetAddressable = true;
    Gamma->bNetAddressable = true;
    // Owned order is gamma, beta, Alpha. The stable list comes out as Alpha, beta, gamma,
    // following the names rather than the owned order.
    Actor->OwnedComponents = {Gamma, Component, Alpha};
    TArray<UObject*> Stable;
    Actor->GetSubobjectsWithStableNamesForNetworking(Stable);
    ASSERT_EQ(Stable.Num(), 3);
    EXPECT_EQ(Stable[0], Alpha);
    EXPECT_EQ(Stable[1], Component);
    EXPECT_EQ(Stable[2], Gamma);

    // An instance is not name-stable until bNetStartup is set. The class default object answers
    // true on its own.
    EXPECT_FALSE(Actor->IsNameStableForNetworking());
    Actor->bNetStartup = true;
    EXPECT_TRUE(Actor->IsNameStableForNetworking());
    EXPECT_TRUE(Actor->IsNetStartupActor());
    EXPECT_TRUE(AActor::StaticClass()->GetDefaultObject()->IsNameStableForNetworking());
}

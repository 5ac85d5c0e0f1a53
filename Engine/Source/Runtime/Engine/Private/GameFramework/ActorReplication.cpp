// What an actor contributes to replication: its lifetime property list, the capture and
// application of its movement and attachment, its network priority and relevancy for a
// viewer, the routing of its script calls, and the switches for replication, dormancy and
// roles. Everything runs on the game thread.
//
// Primitive components, which own physics bodies and collision, do not exist yet: until they
// do, no root simulates a body of its own (so no rigid-body state is read or handed back) and
// no root collides. Nor does the game network manager, whose default asks for distance-based
// relevancy; that is what IsNetRelevantFor applies.
#include "GameFramework/Actor.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Engine.h"
#include "EngineGlobals.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "Engine/WorldAccess.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/ObjectCommands.h"
#include "UObject/PropertyBase.h"

#include <algorithm>

namespace
{
    // Function flags read by the call routing, by bit number.
    constexpr uint32 CallFlag_AuthorityOnly = 1u << 2;
    constexpr uint32 CallFlag_Cosmetic = 1u << 3;
    // Each flag is tested against a function's FunctionFlags in GetCallSpace; the multicast,
    // server and client bits are read from the topmost super function rather than the one called.
    constexpr uint32 CallFlag_Net = 1u << 6;
    constexpr uint32 CallFlag_NetRequest = 1u << 8;
    constexpr uint32 CallFlag_NetResponse = 1u << 12;
    constexpr uint32 CallFlag_Static = 1u << 13;
    constexpr uint32 CallFlag_NetMulticast = 1u << 14;
    constexpr uint32 CallFlag_NetServer = 1u << 21;
    constexpr uint32 CallFlag_NetClient = 1u << 24;

    // Owner chains are free of cycles (SetOwner refuses them); the walks stop after this many
    // steps all the same.
    constexpr int32 MaxOwnerChain = 4096;

    // bHidden and Owner as they were before a property bunch was applied: one actor receives
    // at a time.
    bool GSavedHidden = false;
    AActor* GSavedOwner = nullptr;

    // The rigid-body state of a simulating root. No scene component owns a body yet.
    bool ReadRigidBodyState(USceneComponent* Root, FRigidBodyState& OutState)
    {
        (void)Root;
        (void)OutState;
        // Returning false leaves ReplicatedMovement as it was when CaptureReplicatedMovement meets
        // a simulating root.
        return false;
    }

    // Whether the root takes part in collision. No scene component collides yet.
    bool RootHasCollision(const USceneComponent* Root)
    {
        (void)Root;
        // Because this is false, an actor that is hidden and reaches the collision test in
        // IsNetRelevantFor is not relevant.
        return false;
    }

    // The default object of the game network manager class asks for distance-based relevancy.
    bool UsesDistanceBasedRelevancy()
    {
        // Because this is true, IsNetRelevantFor ends with the cull-distance test and never with
        // its unconditional true.
        return true;
    }

    // Walks the class and every super class comparing names, so subclasses match too; Component
    // must not be null, since its class is read at once.
    bool IsSkeletalMeshComponent(const UObject* Component)
    {
        static const FName SkeletalMeshComponentName(TEXT("SkeletalMeshComponent"));
        for (const UClass* Class = Component->GetClass(); Class != nullptr; Class = Class->GetSuperClass())
        {
            if (Class->GetFName() == SkeletalMeshComponentName)
            {
                return true;
            }
        }
        return false;
    }

    // Name is looked up on AActor's class by CollectLifetimeReplicatedProperties; Condition is
    // passed through as the RepCond for that entry.
    struct FActorLifetimeProperty
    {
        const TCHAR* Name;
        int32 Condition;
    };
    // Only ReplicatedMovement carries a condition (simulated proxies or physics state); the other
    // eight go to every connection.
    const FActorLifetimeProperty ActorLifetimeProperties[] = {
        {TEXT("Role"), RepCond_None},
        {TEXT("RemoteRole"), RepCond_None},
        {TEXT("Owner"), RepCond_None},
        {TEXT("bHidden"), RepCond_None},
        {TEXT("bTearOff"), RepCond_None},
        {TEXT("bCanBeDamaged"), RepCond_None},
        {TEXT("AttachmentReplication"), RepCond_None},
        {TEXT("Instigator"), RepCond_None},
        {TEXT("ReplicatedMovement"), RepCond_SimulatedOrPhysics},
    };
}

// ---------------------------------------------------------------- lifetime properties

namespace
{
    // The reflection tables cannot name a notify function: bound (with the notify flag) before
    // the layout is built from the lifetime list.
    void BindActorNotifies(UClass* ActorClass)
    {
        struct FNotify
        {
            const TCHAR* Property;
            const TCHAR* Function;
        };
        static const FNotify Notifies[] = {
            {TEXT("AttachmentReplication"), TEXT("OnRep_AttachmentReplication")},
            {TEXT("Instigator"), TEXT("OnRep_Instigator")},
            {TEXT("ReplicatedMovement"), TEXT("OnRep_ReplicatedMovement")},
        };
        for (const FNotify& Notify : Notifies)
        {
            UProperty* Property = FindField(ActorClass, Notify.Property);
            // Only a property with no notify set is filled in, so calling this each time the
            // lifetime list is gathered changes nothing after the first pass, and a notify set
            // elsewhere is kept.
            if (Property != nullptr && Property->RepNotifyFunc.IsNone())
            {
                Property->RepNotifyFunc = FName(Notify.Function);
                Property->SetPropertyFlags(CPF_RepNotify);
            }
        }
    }
}

void AActor::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    // The parent's entries are appended before the actor's own.
    Super::GetLifetimeReplicatedProps(OutLifetimeProps);
    CollectLifetimeReplicatedProperties(OutLifetimeProps);
}

void AActor::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    // Static and fixed to AActor, so a subclass still registers the properties declared on
    // AActor's class.
    static UClass* const ActorClass = AActor::StaticClass();
    BindActorNotifies(ActorClass);
    for (const FActorLifetimeProperty& Entry : ActorLifetimeProperties)
    {
        AddLifetimeProperty(OutLifetimeProps, ActorClass, FName(Entry.Name), Entry.Condition);
    }
}

void AActor::PreReplication(FRepChangeTracker& ChangedPropertyTracker)
{
    // Movement is captured when bReplicateMovement is set, and also when attached, because the
    // attachment offsets are filled by the same capture.
    if (bReplicateMovement || AttachmentReplication.AttachParent != nullptr)
    {
        CaptureReplicatedMovement();
    }
    static const FName ReplicatedMovementName(TEXT("ReplicatedMovement"));
    const TArray<FRepRecord>& Records = GetClass()->ReplicationRecords;
    // Records and tracker parents share indices; the loop stops at the shorter list so a short
    // tracker is never overrun.
    for (int32 Index = 0; Index < Records.Num() && Index < ChangedPropertyTracker.Parents.Num(); ++Index)
    {
        if (Records[Index].Property->GetFName() == ReplicatedMovementName)
        {
            // Only ReplicatedMovement is switched here, so attachment data keeps replicating while
            // movement replication is off.
            ChangedPropertyTracker.SetPropertyActive(uint16(Index), bReplicateMovement);
        }
    }
}

// ---------------------------------------------------------------- movement and attachment

void AActor::CaptureReplicatedMovement()
{
    USceneComponent* Root = RootComponent;
    if (Root == nullptr)
    {
        return;
    }
    // A simulating root always returns here, even when no state is read, so it never falls through
    // to the plain transform copy.
    if (Root->IsSimulatingPhysics())
    {
        FRigidBodyState State;
        if (ReadRigidBodyState(Root, State))
        {
            ReplicatedMovement.FillFrom(State);
        }
        return;
    }
    if (Root->GetAttachParent() == nullptr)
    {
        ReplicatedMovement.Location = Root->GetComponentLocation();
        ReplicatedMovement.Rotation = Root->GetComponentRotation();
        ReplicatedMovement.LinearVelocity = GetVelocity();
        // bRepPhysics false marks the snapshot as a plain transform rather than a body state.
        ReplicatedMovement.bRepPhysics = false;
    }
    else if (AttachmentReplication.AttachParent != nullptr)
    {
        // An attached root whose replicated AttachParent is null updates neither snapshot.
        AttachmentReplication.LocationOffset = Root->RelativeLocation;
        AttachmentReplication.RotationOffset = Root->RelativeRotation;
        AttachmentReplication.RelativeScale3D = Root->RelativeScale3D;
    }
}

void AActor::OnRep_ReplicatedMovement()
{
    // A simulating root takes only the physics path; otherwise only a simulated proxy applies
    // movement, so an autonomous proxy or the authority keeps its own transform.
    if (RootComponent != nullptr && RootComponent->IsSimulatingPhysics())
    {
        ApplyReplicatedPhysicsState();
        return;
    }
    if (Role == ROLE_SimulatedProxy)
    {
        // Velocity is handed over before the transform is moved.
        PostNetReceiveVelocity(ReplicatedMovement.LinearVelocity);
        ApplyReplicatedTransform();
    }
}

void AActor::ApplyReplicatedTransform()
{
    USceneComponent* Root = RootComponent;
    // With no root, or a root not yet registered, the replicated transform is dropped, not
    // deferred.
    if (Root == nullptr || !Root->IsRegistered())
    {
        return;
    }
    const FVector Location = ReplicatedMovement.Location;
    // Exact equality: when location and rotation both match, SetActorLocationAndRotation is not
    // called at all.
    if (Root->GetComponentLocation() == Location && Root->GetComponentRotation() == ReplicatedMovement.Rotation)
    {
        return;
    }
    // bSweep is false, so the root is placed at the replicated pose directly rather than swept
    // there.
    SetActorLocationAndRotation(Location, ReplicatedMovement.Rotation, false);
}

void AActor::ApplyReplicatedPhysicsState()
{
    // Only a primitive root owns a body to steer toward the replicated state; none exists yet.
    (void)ReplicatedMovement;
}

void AActor::OnRep_AttachmentReplication()
{
    USceneComponent* Root = RootComponent;
    if (Root == nullptr)
    {
        return;
    }
    if (AttachmentReplication.AttachParent == nullptr)
    {
        // A null replicated parent detaches the root and skips every offset.
        Root->DetachFromParent(true);
        return;
    }
    // AttachComponent takes precedence; the parent actor's root is the fallback.
    USceneComponent* Parent = AttachmentReplication.AttachComponent != nullptr
                                  ? AttachmentReplication.AttachComponent
                                  : AttachmentReplication.AttachParent->GetRootComponent();
    if (Parent == nullptr)
    {
        // No parent component to attach to: the root stays where it was attached before.
        return;
    }
    Root->AttachTo(Parent, AttachmentReplication.AttachSocket, EAttachLocation::KeepRelativeOffset, false);
    // The offsets are written after AttachTo, so the replicated values, not whatever AttachTo
    // left, are what remain.
    Root->RelativeLocation = AttachmentReplication.LocationOffset;
    Root->RelativeRotation = AttachmentReplication.RotationOffset;
    Root->RelativeScale3D = AttachmentReplication.RelativeScale3D;
    // The relative fields were written directly, so the world transform has to be recomputed here.
    Root->UpdateComponentToWorld();
}

void AActor::PreNetReceive()
{
    Super::PreNetReceive();
    GSavedHidden = bHidden;
    GSavedOwner = Owner;
}

void AActor::PostNetReceive()
{
    Super::PostNetReceive();
    const bool bReceivedHidden = bHidden;
    AActor* const ReceivedOwner = Owner;
    // The values the bunch wrote are put back before the setters run, so each setter sees a real
    // change: received hidden true over false restores false, then SetActorHiddenInGame(true)
    // passes its equality check and dirties render state.
    bHidden = GSavedHidden;
    Owner = GSavedOwner;
    if (bHidden != bReceivedHidden)
    {
        SetActorHiddenInGame(bReceivedHidden);
    }
    if (Owner != ReceivedOwner)
    {
        // SetOwner is used instead of assignment so its own handling of the new owner runs.
        SetOwner(ReceivedOwner);
    }
}

FVector AActor::GetVelocity() const
{
    // An actor without a root reports zero velocity.
    return RootComponent != nullptr ? RootComponent->GetComponentVelocity() : FVector(0.0f, 0.0f, 0.0f);
}

void AActor::PostNetReceiveVelocity(const FVector& NewVelocity)
{
    (void)NewVelocity;
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
    // Setting the same value returns early, without dirtying render state.
    if (bHidden == bNewHidden)
    {
        return;
    }
    bHidden = bNewHidden;
    MarkComponentsRenderStateDirty();
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, FRotator NewRotation, bool bSweep,
                                         FHitResult* OutSweepHitResult)
{
    // Returns false with no root; otherwise moves the root and returns true whatever the sweep
    // finds.
    if (RootComponent == nullptr)
    {
        return false;
    }
    RootComponent->SetWorldLocationAndRotation(NewLocation, NewRotation, bSweep, OutSweepHitResult);
    return true;
}

// ---------------------------------------------------------------- priority and relevancy

float AActor::ComputeNetPriority(const FVector& ViewPos, const FVector& ViewDir, APlayerController* Viewer,
                                 UActorChannel* InChannel, float Time, bool bLowBandwidth)
{
    if (bNetUseOwnerRelevancy && Owner != nullptr)
    {
        // With owner relevancy the owner's priority is returned whole, Time scaling included, and
        // may recurse up the owner chain.
        return Owner->ComputeNetPriority(ViewPos, ViewDir, Viewer, InChannel, Time, bLowBandwidth);
    }
    // The viewer's own pawn as instigator quadruples Time: NetPriority 1.0 and Time 0.5 give 2.0.
    if (Instigator != nullptr && Viewer != nullptr && static_cast<AActor*>(Instigator) == static_cast<AActor*>(Viewer->Pawn))
    {
        Time *= 4.0f;
    }
    else if (!bHidden)
    {
        // A hidden actor not instigated by the viewer's pawn keeps Time unscaled; an actor with no
        // root is measured from the origin.
        const FVector Location = RootComponent != nullptr ? RootComponent->GetComponentLocation() : FVector(0.0f, 0.0f, 0.0f);
        const FVector Dir = Location - ViewPos;
        const float DistSq = Dir.SizeSquared();
        // A negative dot product means the actor lies behind the view direction.
        if ((Dir | ViewDir) < 0.0f)
        {
            // Behind the viewer: DistSq 9,000,000 (3000 units) scales Time by 0.2; DistSq
            // 1,000,000 (1000 units) by 0.4; within 500 units it is unscaled.
            if (DistSq > 4000000.0f)
            {
                Time *= 0.2f;
            }
            else if (DistSq > 250000.0f)
            {
                Time *= 0.4f;
            }
        }
        else if (DistSq > 9998244.0f)
        {
            Time *= 0.4f;
        }
    }
    return NetPriority * Time;
}

bool AActor::IsNetRelevantFor(APlayerController* RealViewer, AActor* Viewer, const FVector& SrcLocation)
{
    if (bAlwaysRelevant)
    {
        return true;
    }
    const AActor* RealViewerActor = RealViewer;
    int32 Steps = 0;
    // Relevant when this actor or any owner up the chain is the viewer or the real viewer; the
    // step cap bounds the walk.
    for (const AActor* Link = this; Link != nullptr && Steps < MaxOwnerChain; Link = Link->Owner, ++Steps)
    {
        if (Link == Viewer || Link == RealViewerActor)
        {
            return true;
        }
    }
    if (Viewer != nullptr && Viewer == static_cast<AActor*>(Instigator))
    {
        return true;
    }
    if (bNetUseOwnerRelevancy && Owner != nullptr)
    {
        return Owner->IsNetRelevantFor(RealViewer, Viewer, SrcLocation);
    }
    // An owner-only actor that failed the owner-chain test and has no owner to defer to is not
    // relevant.
    if (bOnlyRelevantToOwner)
    {
        return false;
    }
    USceneComponent* Root = RootComponent;
    if (Root != nullptr && Root->GetAttachParent() != nullptr)
    {
        USceneComponent* Parent = Root->GetAttachParent();
        AActor* ParentOwner = Parent->GetOwner();
        // Attached to a skeletal mesh, or to a component whose actor is this actor's owner: the
        // parent actor's relevancy decides.
        if (ParentOwner != nullptr && (IsSkeletalMeshComponent(Parent) || ParentOwner == Owner))
        {
            return ParentOwner->IsNetRelevantFor(RealViewer, Viewer, SrcLocation);
        }
    }
    if (Root == nullptr || (bHidden && !RootHasCollision(Root)))
    {
        return false;
    }
    if (!UsesDistanceBasedRelevancy())
    {
        return true;
    }
    // Strict comparison: NetCullDistanceSquared 225,000,000 with the root exactly 15000 units away
    // gives equal values, so not relevant.
    return NetCullDistanceSquared > (Root->GetComponentLocation() - SrcLocation).SizeSquared();
}

bool AActor::IsRelevancyOwnerFor(AActor* ReplicatedActor, AActor* ActorOwner, AActor* ConnectionActor)
{
    (void)ReplicatedActor;
    (void)ConnectionActor;
    // True only when this actor is ActorOwner; the other two arguments are not read.
    return ActorOwner == this;
}

// ---------------------------------------------------------------- connection, driver and mode

UNetConnection* AActor::GetNetConnection()
{
    // Recurses up the owner chain; an actor with no Owner yields null here.
    return Owner != nullptr ? Owner->GetNetConnection() : nullptr;
}

UPlayer* AActor::GetNetOwningPlayer()
{
    // Only the authority asks its owner; any other role yields null.
    return (Role == ROLE_Authority && Owner != nullptr) ? Owner->GetNetOwningPlayer() : nullptr;
}

bool AActor::HasNetOwner() const
{
    if (Owner == nullptr)
    {
        return false;
    }
    const AActor* Top = this;
    for (int32 Steps = 0; Top->Owner != nullptr && Steps < MaxOwnerChain; ++Steps)
    {
        Top = Top->Owner;
    }
    // The answer is the topmost owner's HasNetOwner; answered by this method, that top has no
    // Owner and yields false.
    return Top != this && Top->HasNetOwner();
}

UNetDriver* AActor::GetNetDriver() const
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    static const FName GameNetDriverName(TEXT("GameNetDriver"));
    // The game driver comes through the GWorldAccess hook, any other name through the engine's
    // lookup by name; no world, no hook or no engine gives null.
    if (NetDriverName == GameNetDriverName)
    {
        return GWorldAccess.GetNetDriver != nullptr ? GWorldAccess.GetNetDriver(World) : nullptr;
    }
    return GEngine != nullptr ? GEngine->FindNamedNetDriver(World, NetDriverName) : nullptr;
}

ENetMode AActor::GetNetMode() const
{
    if (const UNetDriver* Driver = GetNetDriver())
    {
        return Driver->GetNetMode();
    }
    const UWorld* World = GetWorld();
    // With no driver of its own, the demo driver's mode is used, and standalone only when neither
    // exists.
    if (World != nullptr && World->DemoNetDriver != nullptr)
    {
        return World->DemoNetDriver->GetNetMode();
    }
    return NM_Standalone;
}

// ---------------------------------------------------------------- script call routing

int32 AActor::DecideCallSpace(UFunction* Function, void* Parameters, FFrame* Stack)
{
    // Passes straight to GetCallSpace with the same arguments.
    return GetCallSpace(Function, Parameters, Stack);
}

bool AActor::ForwardRemoteCall(UFunction* Function, void* Parameters, FOutParamRecord* OutParms, FFrame* Stack)
{
    // Passes straight to CallRemoteFunction; its return value is this call's result.
    return CallRemoteFunction(Function, Parameters, OutParms, Stack);
}

int32 AActor::GetCallSpace(UFunction* Function, void* Parameters, FFrame* Stack)
{
    (void)Parameters;
    (void)Stack;
    const uint32 Flags = Function->FunctionFlags;
    // Static functions, editor script execution and actors with no world always run locally,
    // before any net check.
    if ((Flags & CallFlag_Static) != 0 || GAllowScriptExecutionInEditor || GetWorld() == nullptr)
    {
        return FunctionCallspace_Local;
    }
    // The fallback result: a non-authority calling an authority-only function absorbs it; every
    // other case runs locally.
    const int32 DefaultSpace = (Role < ROLE_Authority && (Flags & CallFlag_AuthorityOnly) != 0)
                                   ? int32(FunctionCallspace_Absorbed)
                                   : int32(FunctionCallspace_Local);
    // An actor pending kill never sends a call; it takes the fallback.
    if (IsPendingKill())
    {
        return DefaultSpace;
    }
    if ((Flags & CallFlag_NetRequest) != 0)
    {
        return FunctionCallspace_Remote;
    }
    if ((Flags & CallFlag_NetResponse) != 0)
    {
        // A response runs locally only when the function's RemoteCallId is positive, otherwise it
        // is absorbed.
        return Function->RemoteCallId > 0 ? FunctionCallspace_Local : FunctionCallspace_Absorbed;
    }

    const ENetMode Mode = GetNetMode();
    if (Mode == NM_Standalone)
    {
        // Standalone: a server function called below authority is absorbed; everything else runs
        // here.
        return (Role < ROLE_Authority && (Flags & CallFlag_NetServer) != 0) ? FunctionCallspace_Absorbed
                                                                           : FunctionCallspace_Local;
    }
    // Cosmetic functions never run on a dedicated server.
    if (Mode == NM_DedicatedServer && (Flags & CallFlag_Cosmetic) != 0)
    {
        return FunctionCallspace_Absorbed;
    }
    if ((Flags & CallFlag_Net) == 0)
    {
        return DefaultSpace;
    }

    // The net flags come from the topmost super function, so an override cannot change how the
    // call is routed.
    const UFunction* Topmost = Function;
    while (Topmost->GetSuperFunction() != nullptr)
    {
        Topmost = Topmost->GetSuperFunction();
    }
    const uint32 NetFlags = Topmost->FunctionFlags;
    const bool bIsServer = Mode == NM_DedicatedServer || Mode == NM_ListenServer;
    if ((NetFlags & CallFlag_NetMulticast) != 0)
    {
        if (bIsServer)
        {
            // Multicast on a server runs locally, and also remotely when the actor has a remote
            // role; on a client it takes the fallback.
            return RemoteRole != ROLE_None ? (FunctionCallspace_Local | FunctionCallspace_Remote)
                                           : int32(FunctionCallspace_Local);
        }
        return DefaultSpace;
    }
    // Only a crossing call travels: a server function called on a client, or a client function
    // called on a server.
    const bool bServerCallOnClient = (NetFlags & CallFlag_NetServer) != 0 && Mode == NM_Client;
    const bool bClientCallOnServer = (NetFlags & CallFlag_NetClient) != 0 && bIsServer;
    if (bServerCallOnClient || bClientCallOnServer)
    {
        if (Role == ROLE_Authority)
        {
            if (UNetConnection* Connection = GetNetConnection())
            {
                // An authority whose connection has no driver, or a driver with no world, absorbs
                // the call.
                if (Connection->Driver == nullptr || Connection->Driver->GetWorld() == nullptr)
                {
                    return FunctionCallspace_Absorbed;
                }
            }
            else
            {
                UPlayer* Player = GetNetOwningPlayer();
                if (Player == nullptr)
                {
                    // No connection and no owning player: absorbed when an owner up the chain has
                    // a net owner, otherwise the fallback.
                    return HasNetOwner() ? int32(FunctionCallspace_Absorbed) : DefaultSpace;
                }
                if (Cast<ULocalPlayer>(static_cast<UObject*>(Player)) != nullptr)
                {
                    // A local player as owner means the call runs here.
                    return DefaultSpace;
                }
            }
        }
        // A client calling a server function on an actor whose Role is below authority skips the
        // checks above and goes remote when RemoteRole is set.
        return RemoteRole != ROLE_None ? FunctionCallspace_Remote : FunctionCallspace_Absorbed;
    }
    return DefaultSpace;
}

bool AActor::CallRemoteFunction(UFunction* Function, void* Parameters, FOutParamRecord* OutParms, FFrame* Stack)
{
    UNetDriver* Driver = GetNetDriver();
    if (Driver == nullptr)
    {
        // Without a driver nothing is sent and false is returned; otherwise true, whatever the
        // driver does with the call.
        return false;
    }
    Driver->ProcessRemoteFunction(this, Function, Parameters, OutParms, Stack, nullptr);
    return true;
}

// ---------------------------------------------------------------- replication, dormancy and roles

void AActor::SetReplicates(bool bInReplicates)
{
    // A non-authority can turn replication off but not on.
    if (bInReplicates && Role != ROLE_Authority)
    {
        return;
    }
    // The actor is listed with the world only on the switch from off to on.
    if (bInReplicates && !bReplicates)
    {
        if (UWorld* World = GetWorld())
        {
            World->ListReplicatedActor(this);
        }
    }
    // Turning on always sets SimulatedProxy, replacing an autonomous remote role set earlier.
    RemoteRole = bInReplicates ? ROLE_SimulatedProxy : ROLE_None;
    bReplicates = bInReplicates;
}

void AActor::ForceNetRelevant()
{
    if (!IsSupportedForNetworking())
    {
        return;
    }
    // Replication is switched on only for an authority that has no remote role; an existing remote
    // role is kept.
    if (RemoteRole == ROLE_None && Role == ROLE_Authority)
    {
        if (UWorld* World = GetWorld())
        {
            World->ListReplicatedActor(this);
        }
        RemoteRole = ROLE_SimulatedProxy;
        bReplicates = true;
    }
    bAlwaysRelevant = true;
    // A frequency of zero becomes 0.1; any other frequency is kept.
    if (NetUpdateFrequency == 0.0f)
    {
        NetUpdateFrequency = 0.1f;
    }
    ForceNetUpdate();
}

void AActor::ForceNetUpdate()
{
    // Any dormancy above awake is flushed first, so the forced update is not held back by
    // dormancy.
    if (NetDormancy > DORM_Awake)
    {
        FlushNetDormancy();
    }
    if (UWorld* World = GetWorld())
    {
        // NetUpdateTime is pulled to just before now, and min keeps an earlier time: world time
        // 10.0 with NetUpdateTime 12.0 gives 9.99.
        NetUpdateTime = std::min(NetUpdateTime, World->GetTimeSeconds() - 0.01f);
    }
}

void AActor::FlushNetDormancy()
{
    // Clients, never-dormant and awake actors have nothing to flush.
    if (GetNetMode() == NM_Client || NetDormancy == DORM_Never || NetDormancy == DORM_Awake)
    {
        return;
    }
    if (NetDormancy == DORM_Initial)
    {
        // The change from initial to dormant-all happens even when the actor does not replicate,
        // since it comes before the bReplicates check.
        NetDormancy = DORM_DormantAll;
    }
    if (!bReplicates)
    {
        return;
    }
    if (UWorld* World = GetWorld())
    {
        World->ListReplicatedActor(this);
    }
    if (UNetDriver* Driver = GetNetDriver())
    {
        Driver->FlushActorDormancy(this);
    }
}

void AActor::CopyRemoteRoleFrom(const AActor* CopyFromActor)
{
    // CopyFromActor must not be null; the actor is listed with the world only when the copied role
    // is not none.
    RemoteRole = CopyFromActor->GetRemoteRole();
    if (RemoteRole != ROLE_None)
    {
        if (UWorld* World = GetWorld())
        {
            World->ListReplicatedActor(this);
        }
    }
}

void AActor::ExchangeNetRoles(bool bRemoteOwned)
{
    // Runs once per actor; the flag is set even when no swap happens, so a later call with
    // bRemoteOwned true does nothing.
    if (bExchangedRoles)
    {
        return;
    }
    if (bRemoteOwned)
    {
        // For example, Authority and SimulatedProxy become SimulatedProxy and Authority.
        std::swap(Role, RemoteRole);
    }
    bExchangedRoles = true;
}

void AActor::SetAutonomousProxy(bool bInAutonomousProxy)
{
    // Ignored while the actor does not replicate.
    if (bReplicates)
    {
        RemoteRole = bInAutonomousProxy ? ROLE_AutonomousProxy : ROLE_SimulatedProxy;
    }
}

// ---------------------------------------------------------------- subobjects

void AActor::OnSubobjectCreatedFromReplication(UObject* NewSubobject)
{
    // Objects that are not components are ignored.
    UActorComponent* Component = Cast<UActorComponent>(NewSubobject);
    if (Component == nullptr)
    {
        return;
    }
    AActor* ComponentOwner = Component->GetOwner();
    if (ComponentOwner != nullptr && ComponentOwner->GetWorld() != nullptr)
    {
        // Registered with the owner's world only when the owner and its world exist; the replicate
        // flag is set either way.
        Component->RegisterComponentWithWorld(ComponentOwner->GetWorld());
    }
    Component->bReplicates = true;
    if (ComponentOwner != nullptr)
    {
        // AddUnique keeps a second creation of the same component from listing it twice.
        ComponentOwner->ReplicatedComponents.AddUnique(Component);
    }
}

void AActor::OnSubobjectDestroyFromReplication(UObject* Subobject)
{
    // Non-component subobjects are left alone.
    if (UActorComponent* Component = Cast<UActorComponent>(Subobject))
    {
        Component->DestroyComponent();
    }
}

bool AActor::IsNameStableForNetworking() const
{
    // Stable for startup actors, class default objects and archetypes.
    return bNetStartup || HasAnyFlags(EObjectFlags(RF_ClassDefaultObject | RF_ArchetypeObject));
}

bool AActor::IsSupportedForNetworking() const
{
    return true;
}

void AActor::GetSubobjectsWithStableNamesForNetworking(TArray<UObject*>& ObjList)
{
    for (UActorComponent* Component : OwnedComponents)
    {
        if (Component != nullptr && !Component->IsPendingKill() && Component->IsNameStableForNetworking())
        {
            ObjList.Add(Component);
        }
    }
    // The sort covers the whole ObjList, entries already there before the call included, and
    // orders them by name with case ignored.
    std::sort(ObjList.GetData(), ObjList.GetData() + ObjList.Num(), [](const UObject* A, const UObject* B) {
        return A->GetName().Compare(B->GetName(), ESearchCase::IgnoreCase) < 0;
    });
}

// ---------------------------------------------------------------- net driver

// UNetDriver::FlushActorDormancy lives with the object replicators (NetDriverDormancy.cpp).

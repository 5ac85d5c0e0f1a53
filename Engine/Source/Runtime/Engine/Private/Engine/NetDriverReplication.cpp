// The server's replication pass. Once per frame it decides which client connections are served
// (a listen server serves only so many per second and rotates through them), lists the
// candidate actors once for all connections, and for each served connection filters them by
// dormancy, level and relevancy into a priority list, sorts it and replicates from the top until
// the connection is saturated. Entries it could not reach are marked for the next pass.
//
// The candidate list, the priority lists and their sort order live on the thread's memory
// stack: they are released when the pass (the priority lists: each connection) ends, so a pass
// allocates nothing on the heap for them.
#include "Engine/NetDriver.h"

#include "Containers/Map.h"
#include "Containers/Sort.h"
#include "Engine/ActorChannel.h"
#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/NetViewer.h"
#include "Engine/PackageMapClient.h"
#include "Engine/World.h"
#include "EngineConsoleVariables.h"
#include "EngineGlobals.h"
#include "GameFramework/Actor.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "HAL/IConsoleManager.h"
#include "Math/MathUtility.h"
#include "Misc/CommandLine.h"
#include "Misc/MemoryStack.h"
#include "Misc/Parser.h"
#include "Net/DataReplication.h"
#include "Net/NetLog.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

#include <cstring>
#include <type_traits>

// What one replication pass shares between the connections it serves.
struct FReplicationPassFrame
{
    UWorld* World = nullptr;
    // Points into the pass's scratch array on the memory stack, so it is valid only until
    // ReplicateActorsToClients returns.
    AActor* const* Candidates = nullptr;
    int32 NumCandidates = 0;
    // Sizes each connection's entry array, together with the destroyed startup actors plus 2.
    int32 NetRelevantCount = 0;
    // When set, ServeConnection skips the low-bandwidth test.
    bool bCpuSaturated = false;
    // The console variables, read once per pass.
    bool bDormancyEnabled = false;
    // True only at value 2, whereas the dormancy flush validates at value 1.
    bool bValidateDormant = false;
};

namespace
{
    // A connection not heard from for this long is not served.
    constexpr double ReadyReceiveWindowSeconds = 1.5;
    // Relevancy of an actor with a channel is tested again once its last relevance is this old.
    constexpr double RelevancyRetestSeconds = 1.0;
    // Below this many bytes per second per player a connection counts as low-bandwidth.
    constexpr float LowBandwidthBytesPerPlayer = 500.f;

    // Seconds of frame time the listen-server throttle has not yet turned into a served
    // connection; shared by every driver of the process.
    float GReplicationTickOverflow = 0.f;

    // The command-line switches of the throttle, read at the first pass and kept.
    struct FReplicationSwitches
    {
        bool bLimitClientTicks = false;
        bool bLanPlay = false;

        // Runs once, from the function-local static below, so command-line changes made after the
        // first pass are not seen.
        FReplicationSwitches()
        {
            const TCHAR* CommandLine = FCommandLine::Get();
            bLimitClientTicks = FParser::Param(CommandLine, TEXT("limitclientticks"));
            bLanPlay = FParser::Param(CommandLine, TEXT("lanplay"));
        }
    };

    const FReplicationSwitches& ReplicationSwitches()
    {
        static const FReplicationSwitches Switches;
        return Switches;
    }

    // A growable array of trivially copyable elements on a memory stack. Growing takes a
    // larger block from the stack; the old block is released with the stack's mark.
    template <typename T>
    class TScratchArray
    {
        // Grow copies elements with memcpy, and the memory stack releases blocks without running
        // destructors, so only trivially copyable types fit.
        static_assert(std::is_trivially_copyable_v<T>, "scratch arrays move their elements bytewise");

    public:
        TScratchArray(FMemoryStack& InStack, int32 InitialCapacity) : Stack(InStack)
        {
            // Zero or a negative capacity becomes 16, so Data is never null once constructed.
            Grow(InitialCapacity > 0 ? InitialCapacity : 16);
        }
        TScratchArray(const TScratchArray&) = delete;
        TScratchArray& operator=(const TScratchArray&) = delete;

        T& Add(const T& Element)
        {
            if (Count == Capacity)
            {
                // Capacity doubles, 16 to 32 to 64; each outgrown block stays allocated on the
                // stack until the mark is released, so old blocks add about as much as the final
                // block.
                Grow(Capacity * 2);
            }
            Data[Count] = Element;
            // The reference points into the current block; an Add that grows later leaves it
            // dangling.
            return Data[Count++];
        }

        int32 Num() const { return Count; }
        // Growth moves the data, which is why the pass takes the candidates' data only after the
        // list is complete.
        T* GetData() { return Data; }
        T& operator[](int32 Index) { return Data[Index]; }

    private:
        void Grow(int32 NewCapacity)
        {
            T* NewData = static_cast<T*>(Stack.Allocate(SIZE_T(NewCapacity) * sizeof(T), alignof(T)));
            if (Count > 0)
            {
                std::memcpy(static_cast<void*>(NewData), Data, SIZE_T(Count) * sizeof(T));
            }
            Data = NewData;
            Capacity = NewCapacity;
        }

        // The array must not outlive the mark under which it was created.
        FMemoryStack& Stack;
        T* Data = nullptr;
        int32 Count = 0;
        int32 Capacity = 0;
    };

    UActorChannel* FindActorChannel(UNetConnection* Connection, AActor* Actor)
    {
        // FindRef yields null when the connection has no channel for the actor.
        return Connection->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(Actor));
    }

    // The client has loaded the actor's level, or the actor is the connection's own controller.
    bool IsActorLevelReady(UNetConnection* Connection, AActor* Actor)
    {
        if (Actor == Connection->PlayerController)
        {
            return true;
        }
        UWorld* ActorWorld = Actor->GetWorld();
        // An actor without a world gets a default name instead of a dereference.
        const FName WorldPackage = ActorWorld != nullptr ? ActorWorld->GetOutermost()->GetFName() : FName();
        return WorldPackage == Connection->WorldPackageName && Connection->HasClientLoadedLevelOf(Actor);
    }

    // The first viewer that finds the actor relevant; with Dump, every viewer asked that did
    // not is recorded.
    bool IsRelevantToAnyViewer(AActor* Actor, const FNetViewer* Viewers, int32 NumViewers,
                               TArray<TWeakObjectPtr<AActor>>* NonRelevantDump = nullptr)
    {
        for (int32 Index = 0; Index < NumViewers; ++Index)
        {
            const FNetViewer& View = Viewers[Index];
            // The loop returns at the first relevant viewer, so with a dump list an actor is added
            // once for every viewer tested before that one: relevant only to the third of three
            // viewers, it is added twice.
            if (Actor->IsNetRelevantFor(View.InViewer, View.Viewer, View.ViewLocation))
            {
                return true;
            }
            if (NonRelevantDump != nullptr)
            {
                NonRelevantDump->Add(TWeakObjectPtr<AActor>(Actor));
            }
        }
        return false;
    }

    // The connection's Viewer for this pass, with its owner-only list emptied and sized.
    void PrepareViewer(UNetConnection* Connection, AActor* ViewerWithoutController, int32 Capacity)
    {
        // Only the parent connection passes a fallback; children are prepared only when they have
        // a controller, so their null fallback is never taken.
        Connection->Viewer =
            Connection->PlayerController != nullptr ? Connection->PlayerController->GetViewTarget() : ViewerWithoutController;
        // Reset keeps the storage of earlier passes.
        Connection->OwnerOnlyCandidates.Reset();
        // Reserving the net-relevant count plus 2 lets owner-only adds during the pass avoid
        // reallocating in the common case.
        Connection->OwnerOnlyCandidates.Reserve(Capacity);
    }

    void RunPreReplication(UNetDriver* Driver, AActor* Actor)
    {
        // Without a tracker, PreReplication is skipped for the actor.
        if (TSharedPtr<FRepChangeTracker> Tracker = Driver->FindOrCreatePropertyTracker(Actor))
        {
            Actor->PreReplication(*Tracker);
        }
    }

    void DumpRelevantActors(UWorld* World)
    {
        if (World != nullptr && World->NetDriver != nullptr)
        {
            // Only a flag: lists fill during the next pass and SummarizeRelevancyDump logs and
            // clears them at its end.
            World->NetDriver->RelevancyDumpPending = true;
        }
    }

    FAutoConsoleCommandWithWorld DumpRelevantActorsCommand(TEXT("net.DumpRelevantActors"),
        TEXT("Dumps information on relevant actors during next network update"),
        FConsoleCommandWithWorldDelegate::CreateStatic(&DumpRelevantActors));

    // Counts of one dump list: live actors per class (native classes only) and per super class,
    // each table logged largest count first.
    void SummarizeDumpList(const TCHAR* Label, const TArray<TWeakObjectPtr<AActor>>& List)
    {
        // Per-class counts take native classes only; super-class counts take every live actor
        // whose class has a parent.
        TMap<UClass*, int32> ByClass;
        TMap<UClass*, int32> BySuperClass;
        for (const TWeakObjectPtr<AActor>& Entry : List)
        {
            // Actors destroyed since they were recorded are skipped.
            AActor* Actor = Entry.Get();
            if (Actor == nullptr)
            {
                continue;
            }
            UClass* Class = Actor->GetClass();
            if (Class->HasAnyClassFlags(CLASS_Native))
            {
                ++ByClass.FindOrAdd(Class);
            }
            if (UClass* SuperClass = Class->GetSuperClass())
            {
                ++BySuperClass.FindOrAdd(SuperClass);
            }
        }
        const auto LogTable = [Label](const TCHAR* Kind, const TMap<UClass*, int32>& Table)
        {
            TArray<TPair<UClass*, int32>> Sorted;
            for (const TPair<UClass*, int32>& Pair : Table)
            {
                Sorted.Add(Pair);
            }
            // Sorted by descending count; the order of equal counts is not fixed.
            Sort(Sorted.GetData(), Sorted.Num(),
                 [](const TPair<UClass*, int32>& A, const TPair<UClass*, int32>& B) { return A.Value > B.Value; });
            VT_LOG(LogNet, Log, TEXT("%s%s summary:"), Label, Kind);
            for (const TPair<UClass*, int32>& Pair : Sorted)
            {
                VT_LOG(LogNet, Log, TEXT("%s %d"), *Pair.Key->GetName(), Pair.Value);
            }
        };
        LogTable(TEXT(" class"), ByClass);
        LogTable(TEXT(" super class"), BySuperClass);
    }
}

// Time is the seconds since the channel last sent, or the driver's spawn priority seconds for an
// actor without a channel. Each viewer's priority is scaled by 65536 and rounded, and the highest
// wins: viewer priorities 1.5 and 2.0 give 98304 and 131072, so Priority is 131072. With no
// viewers Priority stays 0.
FPrioritizedActor::FPrioritizedActor(UNetConnection* InConnection, UActorChannel* InChannel, AActor* InActor,
                                     const FNetViewer* Viewers, int32 NumViewers, bool bLowBandwidth)
    : Actor(InActor)
    , Channel(InChannel)
{
    UNetDriver* Driver = InConnection != nullptr ? InConnection->Driver : nullptr;
    float Time = Driver != nullptr ? Driver->SpawnPrioritySeconds : 0.f;
    if (Channel != nullptr && Driver != nullptr)
    {
        Time = float(double(Driver->Time) - Channel->LastUpdateTime);
    }
    Priority = 0;
    for (int32 Index = 0; Index < NumViewers; ++Index)
    {
        const FNetViewer& View = Viewers[Index];
        const float ViewerPriority =
            Actor->ComputeNetPriority(View.ViewLocation, View.ViewDir, View.InViewer, Channel, Time, bLowBandwidth);
        const int32 Scaled = FMath::RoundToInt(65536.f * ViewerPriority);
        // The first viewer sets the value outright, so negative priorities are kept rather than
        // raised to 0.
        Priority = Index == 0 ? Scaled : FMath::Max<int32>(Priority, Scaled);
    }
}

// Priority of a destruction record starts from the spawn priority seconds and is lowered by
// distance thresholds on the squared distance to each viewer, with the highest result kept.
// Example: spawn priority 1.0, a position behind the viewer at squared distance 5,000,000 gives
// Time 0.2 and Priority int32(13107.2) = 13107.
FPrioritizedActor::FPrioritizedActor(UNetConnection* InConnection, FActorDestructionInfo* InDestructionRecord,
                                     const FNetViewer* Viewers, int32 NumViewers)
    : DestructionRecord(InDestructionRecord)
{
    UNetDriver* Driver = InConnection != nullptr ? InConnection->Driver : nullptr;
    const float SpawnPrioritySeconds = Driver != nullptr ? Driver->SpawnPrioritySeconds : 0.f;
    Priority = 0;
    for (int32 Index = 0; Index < NumViewers; ++Index)
    {
        const FNetViewer& View = Viewers[Index];
        float Time = SpawnPrioritySeconds;
        const FVector Dir = DestructionRecord->DestroyedPosition - View.ViewLocation;
        const float DistSq = Dir.SizeSquared();
        // The dot product, operator |, is negative when the destroyed position lies behind the
        // view direction.
        if ((Dir | View.ViewDir) < 0.f)
        {
            if (DistSq > 4000000.f)
            {
                Time *= 0.2f;
            }
            else if (DistSq > 250000.f)
            {
                Time *= 0.4f;
            }
        }
        else if (DistSq > 9998244.f)
        {
            Time *= 0.4f;
        }
        // Truncated here, where the actor constructor rounds.
        const int32 Scaled = int32(65536.f * Time);
        Priority = Index == 0 ? Scaled : FMath::Max<int32>(Priority, Scaled);
    }
}

// Returns how many actors had ReplicateActor called over every served connection; 0 when there are
// no clients, none is ready, or the throttle serves none this frame.
int32 UNetDriver::ReplicateActorsToClients(float DeltaSeconds)
{
    if (ClientConnections.Num() == 0)
    {
        return 0;
    }
    ++ReplicationFrame;

    // Which connections are served this frame.
    int32 ServedCount = ClientConnections.Num();
    const FReplicationSwitches& Switches = ReplicationSwitches();
    if (Switches.bLimitClientTicks || GetNetMode() == NM_ListenServer)
    {
        const double TicksPerSecond = GEngine != nullptr ? double(GEngine->NetClientTicksPerSecond) : 0.0;
        // Example: 30 client ticks per second, DeltaSeconds 0.016 and no overflow give 0.48 ticks,
        // so none is served and 0.016 carries over; the next frame gives 30 x 0.032 = 0.96, still
        // none; the third gives 30 x 0.048 = 1.44, so one connection is served. LAN play doubles
        // the ticks.
        const double Ticks = TicksPerSecond * double(GReplicationTickOverflow + DeltaSeconds) * (Switches.bLanPlay ? 2.0 : 1.0);
        // Compared before the conversion, so that no value overflows the integer.
        ServedCount = Ticks >= double(ServedCount) ? ServedCount : (Ticks >= 1.0 ? int32(Ticks) : 0);
        if (ServedCount == 0)
        {
            GReplicationTickOverflow += DeltaSeconds;
            return 0;
        }
        // The leftover fraction, 0.44 ticks in the example, is dropped rather than carried.
        GReplicationTickOverflow = 0.f;
    }

    // Where each connection views from; the world comes from the first ready connection.
    UWorld* PassWorld = nullptr;
    int32 NetRelevantCount = 0;
    int32 Capacity = 0;
    bool bAnyReady = false;
    for (UNetConnection* Connection : ClientConnections)
    {
        // Ready needs an owning actor, a ready socket and a packet received within the last 1.5
        // seconds of driver time.
        const bool bReady = Connection->OwningActor != nullptr && Connection->State == USOCK_Ready &&
                            double(Time) - Connection->LastReceiveTime < ReadyReceiveWindowSeconds;
        if (!bReady)
        {
            // A null viewer excludes the connection from being served and keeps owner-only checks
            // from closing its channels.
            Connection->Viewer = nullptr;
            for (UChildConnection* Child : Connection->Children)
            {
                Child->Viewer = nullptr;
            }
            continue;
        }
        if (!bAnyReady)
        {
            bAnyReady = true;
            PassWorld = Connection->OwningActor->GetWorld();
            NetRelevantCount = PassWorld != nullptr ? PassWorld->CountNetRelevantActors() : 0;
            // Counted from the first ready connection's world only, plus 2; it sizes the candidate
            // list and every owner-only list.
            Capacity = NetRelevantCount + 2;
        }
        PrepareViewer(Connection, Connection->OwningActor->Owner, Capacity);
        for (UChildConnection* Child : Connection->Children)
        {
            if (Child->PlayerController != nullptr)
            {
                PrepareViewer(Child, nullptr, Capacity);
            }
            else
            {
                Child->Viewer = nullptr;
            }
        }
    }
    // PassWorld is null when the first ready connection's owning actor has no world.
    if (!bAnyReady || PassWorld == nullptr)
    {
        return 0;
    }

    FMemoryStack& Stack = FMemoryStack::ForThisThread();
    // The mark releases the candidate list and every scratch block of the pass when the function
    // returns.
    FMemoryStackMark PassMark(Stack);

    // One candidate list for every connection.
    TScratchArray<AActor*> Candidates(Stack, Capacity);
    AWorldSettings* WorldSettings = PassWorld->GetWorldSettings();
    if (WorldSettings != nullptr && WorldSettings->GetRemoteRole() != ROLE_None && WorldSettings->NetDriverName == NetDriverName)
    {
        Candidates.Add(WorldSettings);
    }

    float TickTime = DeltaSeconds;
    bool bCpuSaturated = false;
    const float MaxTickRate = GEngine != nullptr ? GEngine->GetMaxTickRate(DeltaSeconds, true) : 0.f;
    if (MaxTickRate != 0.f)
    {
        // Example: a max tick rate of 30 gives TickTime 0.0333, and a 0.05 second frame exceeds
        // 1.2 x 0.0333 = 0.04, so the CPU counts as saturated.
        TickTime = 1.f / MaxTickRate;
        bCpuSaturated = DeltaSeconds > 1.2f * TickTime;
    }

    TArray<AActor*>& NetworkActors = PassWorld->ReplicatedActors;
    const float WorldTime = PassWorld->GetTimeSeconds();
    // Walking backward keeps RemoveAtSwap from skipping an actor: the element swapped into the
    // freed slot was already visited.
    for (int32 ActorIndex = NetworkActors.Num() - 1; ActorIndex >= 0; --ActorIndex)
    {
        AActor* Actor = NetworkActors[ActorIndex];
        if (Actor == nullptr || Actor->IsPendingKill() || Actor->GetRemoteRole() == ROLE_None)
        {
            // Not shrinking keeps the array's storage.
            NetworkActors.RemoveAtSwap(ActorIndex, 1, false);
            continue;
        }
        if (Actor->NetDriverName != NetDriverName)
        {
            continue;
        }
        if (ULevel* Level = Actor->GetLevel())
        {
            const bool bBeingMadeVisible =
                Level->OwningWorld != nullptr && Level->OwningWorld->CurrentLevelPendingVisibility == Level;
            // Actors of a level being made visible, or with a visibility request pending, are
            // skipped this pass but stay listed.
            if (bBeingMadeVisible || Level->bVisibilityRequestPending)
            {
                continue;
            }
        }
        // Initially dormant startup actors are removed from the world's list rather than skipped.
        if (Actor->NetDormancy == DORM_Initial && Actor->IsNetStartupActor())
        {
            NetworkActors.RemoveAtSwap(ActorIndex, 1, false);
            continue;
        }
        // An actor is due when a pending update is flagged or its scheduled time has passed.
        if (!Actor->bPendingNetUpdate && !(WorldTime > Actor->NetUpdateTime))
        {
            continue;
        }
        if (!Actor->bPendingNetUpdate)
        {
            // Example: frequency 10, TickTime 0.0333 and SRand 0.5 schedule WorldTime + 0.0167 +
            // 0.1. A flagged update does not reschedule, so the regular timing is not pushed back.
            Actor->NetUpdateTime = WorldTime + FMath::SRand() * TickTime + 1.f / Actor->NetUpdateFrequency;
            Actor->LastNetUpdateTime = Time;
        }
        // Cleared here; unserved connections flag it again below for actors that changed.
        Actor->bPendingNetUpdate = false;

        if (!Actor->bOnlyRelevantToOwner)
        {
            Candidates.Add(Actor);
            // PreReplication runs once per pass for each listed actor, before any connection is
            // served.
            RunPreReplication(this, Actor);
            continue;
        }

        // Owner-only: listed per sub-connection that views through the owner.
        AActor* ActorOwner = Actor->Owner;
        // Ownerless controllers and pawns count as their own owner.
        if (ActorOwner == nullptr && (Cast<APlayerController>(Actor) != nullptr || Cast<APawn>(Actor) != nullptr))
        {
            ActorOwner = Actor;
        }
        if (ActorOwner == nullptr)
        {
            continue;
        }
        bool bAnyTook = false;
        for (UNetConnection* Connection : ClientConnections)
        {
            bool bCloseChannel = true;
            // SubIndex -1 stands for the parent connection itself, followed by each child.
            for (int32 SubIndex = -1; SubIndex < Connection->Children.Num(); ++SubIndex)
            {
                UNetConnection* Sub = SubIndex < 0 ? static_cast<UNetConnection*>(Connection) : Connection->Children[SubIndex];
                if (Sub->Viewer == nullptr)
                {
                    // A sub-connection without a viewer keeps the channel open, since relevance
                    // was not judged for it.
                    bCloseChannel = false;
                    continue;
                }
                APlayerController* SubController = Sub->PlayerController;
                // Taken when the owner is the sub's controller or its pawn, or when the viewer
                // reports itself as the relevancy owner.
                const bool bTakes =
                    (SubController != nullptr &&
                     (ActorOwner == SubController || ActorOwner == static_cast<AActor*>(SubController->Pawn))) ||
                    Sub->Viewer->IsRelevancyOwnerFor(Actor, ActorOwner, Sub->OwningActor);
                if (bTakes)
                {
                    Sub->OwnerOnlyCandidates.Add(Actor);
                    bCloseChannel = false;
                    bAnyTook = true;
                }
            }
            if (bCloseChannel)
            {
                UActorChannel* Channel = FindActorChannel(Connection, Actor);
                // Closes only when no sub of the connection took the actor and it has been
                // irrelevant for at least RelevantTimeout seconds.
                if (Channel != nullptr && double(Time) - Channel->LastRelevantTime >= double(RelevantTimeout))
                {
                    Channel->Close();
                }
            }
        }
        if (bAnyTook)
        {
            // Only owner-only actors that some connection took get PreReplication.
            RunPreReplication(this, Actor);
        }
    }

    FReplicationPassFrame Frame;
    Frame.World = PassWorld;
    Frame.Candidates = Candidates.GetData();
    Frame.NumCandidates = Candidates.Num();
    Frame.NetRelevantCount = NetRelevantCount;
    Frame.bCpuSaturated = bCpuSaturated;
    Frame.bDormancyEnabled = EngineConsoleVariables::CVarNetDormancyEnable.GetValueOnGameThread() == 1;
    Frame.bValidateDormant = ObjectReplicatorConsoleVariables::CVarNetDormancyValidate.GetValueOnGameThread() == 2;

    int32 Replications = 0;
    for (int32 Index = 0; Index < ClientConnections.Num(); ++Index)
    {
        UNetConnection* Connection = ClientConnections[Index];
        // Served connections are the first ServedCount in the array; the rotation below moves the
        // others to the front next time.
        if (Index >= ServedCount)
        {
            // Not served: actors that changed since their channel last sent come again next frame.
            for (int32 CandidateIndex = 0; CandidateIndex < Candidates.Num(); ++CandidateIndex)
            {
                AActor* Actor = Candidates[CandidateIndex];
                if (Actor->bPendingNetUpdate)
                {
                    continue;
                }
                UActorChannel* Channel = FindActorChannel(Connection, Actor);
                // An actor is flagged when its last scheduled update is newer than the channel's
                // last send. The flag is on the actor, so it returns for every connection next
                // pass.
                if (Channel != nullptr && Channel->LastUpdateTime < double(Actor->LastNetUpdateTime))
                {
                    Actor->bPendingNetUpdate = true;
                }
            }
            Connection->FlushSoon = false;
            // Empty frees storage, unlike the Reset that ServeConnection uses on served
            // connections.
            Connection->OwnerOnlyCandidates.Empty();
            for (UChildConnection* Child : Connection->Children)
            {
                Child->OwnerOnlyCandidates.Empty();
            }
        }
        else if (Connection->Viewer != nullptr)
        {
            Replications += ServeConnection(Connection, Frame);
        }
    }

    // The connections served go to the end, so that the others come first next time.
    if (ServedCount > 0 && ServedCount < ClientConnections.Num())
    {
        // Example: connections A B C D with ServedCount 2 become C D A B.
        for (int32 Step = 0; Step < ServedCount; ++Step)
        {
            UNetConnection* Front = ClientConnections[0];
            ClientConnections.RemoveAt(0);
            ClientConnections.Add(Front);
        }
    }

    if (RelevancyDumpPending)
    {
        SummarizeRelevancyDump();
    }
    return Replications;
}

// Returns how many actors had ReplicateActor called. Builds the viewers, gathers entries from
// candidates, pending destructions and owner-only lists, sorts by priority and replicates from the
// top until the connection can send no more.
int32 UNetDriver::ServeConnection(UNetConnection* Connection, const FReplicationPassFrame& Frame)
{
    if (Connection->PlayerController != nullptr)
    {
        Connection->PlayerController->SendMovementCorrection();
    }
    for (UChildConnection* Child : Connection->Children)
    {
        if (Child->PlayerController != nullptr)
        {
            Child->PlayerController->SendMovementCorrection();
        }
    }

    // A new tag per connection: an actor whose NetConsiderTag equals it is already listed for this
    // connection. Temporaries already sent are tagged first, so they never enter the list.
    ++ConnectionTag;
    ++Connection->ViewTickCount;
    for (AActor* Temporary : Connection->SentTemporaries)
    {
        if (Temporary != nullptr)
        {
            Temporary->NetConsiderTag = ConnectionTag;
        }
    }

    FMemoryStack& Stack = FMemoryStack::ForThisThread();
    // Viewers, entries and sort order are freed on return, inside the pass's mark.
    FMemoryStackMark ConnectionMark(Stack);

    // The viewers: the world settings hold them while the connection is served.
    AWorldSettings* WorldSettings = Frame.World->GetWorldSettings();
    TScratchArray<FNetViewer> LocalViewers(Stack, 1 + Connection->Children.Num());
    const FNetViewer* Viewers = nullptr;
    int32 NumViewers = 0;
    if (WorldSettings != nullptr)
    {
        TArray<FNetViewer>& Held = WorldSettings->ReplicationViewers;
        Held.Reset();
        // The parent connection is always the first viewer; children join only when they have a
        // viewer.
        Held.Add(FNetViewer(Connection));
        for (UChildConnection* Child : Connection->Children)
        {
            if (Child->Viewer != nullptr)
            {
                Held.Add(FNetViewer(Child));
            }
        }
        Viewers = Held.GetData();
        NumViewers = Held.Num();
    }
    else
    {
        LocalViewers.Add(FNetViewer(Connection));
        for (UChildConnection* Child : Connection->Children)
        {
            if (Child->Viewer != nullptr)
            {
                LocalViewers.Add(FNetViewer(Child));
            }
        }
        Viewers = LocalViewers.GetData();
        NumViewers = LocalViewers.Num();
    }

    // An initial capacity only; the scratch array grows if more entries arrive.
    const int32 MaxEntries = DestroyedStartupActors.Num() + Frame.NetRelevantCount + 2;
    TScratchArray<FPrioritizedActor> Entries(Stack, MaxEntries);

    // Without players counted (or without a game mode) there is nothing to share the bandwidth
    // between: the connection is not low-bandwidth.
    bool bLowBandwidth = false;
    if (!Frame.bCpuSaturated)
    {
        const AGameMode* Mode = Frame.World->AuthorityGameMode;
        const int32 Players = Mode != nullptr ? Mode->NumPlayers + Mode->NumBots : 0;
        // Example: 10000 bytes per second shared by 25 players is 400 per player, below 500, so
        // the connection is low-bandwidth.
        bLowBandwidth = Players > 0 && float(Connection->CurrentNetSpeed) / float(Players) < LowBandwidthBytesPerPlayer;
    }

    for (int32 CandidateIndex = 0; CandidateIndex < Frame.NumCandidates; ++CandidateIndex)
    {
        AActor* Actor = Frame.Candidates[CandidateIndex];
        UActorChannel* Channel = FindActorChannel(Connection, Actor);

        if (Frame.bDormancyEnabled)
        {
            // A dormant actor is not considered for this connection at all.
            if (Connection->DormantSet.Contains(Actor))
            {
                if (Frame.bValidateDormant)
                {
                    if (TSharedPtr<FObjectReplicator>* Kept = Connection->DormantReplicators.Find(TWeakObjectPtr<UObject>(Actor)))
                    {
                        if (*Kept)
                        {
                            (*Kept)->ValidateAgainstState(Actor);
                        }
                    }
                }
                continue;
            }
            // Dormancy is started only for a channel that is neither dormant nor already on its
            // way.
            if (Actor->NetDormancy > DORM_Awake && Channel != nullptr && !Channel->Dormant && !Channel->bDormancyPending)
            {
                if (Actor->NetDormancy == DORM_DormantPartial)
                {
                    // Partial dormancy needs every viewer to allow it; with no viewers it is never
                    // started.
                    bool bAllAllow = NumViewers > 0;
                    for (int32 ViewerIndex = 0; bAllAllow && ViewerIndex < NumViewers; ++ViewerIndex)
                    {
                        const FNetViewer& View = Viewers[ViewerIndex];
                        bAllAllow = Actor->AllowsDormancyFor(View.ViewLocation, View.ViewDir, View.InViewer, Channel,
                                                             float(double(Time) - Channel->LastUpdateTime), bLowBandwidth);
                    }
                    if (bAllAllow)
                    {
                        Channel->StartBecomingDormant();
                    }
                }
                else
                {
                    Channel->StartBecomingDormant();
                }
            }
        }

        if (Channel == nullptr)
        {
            // Without a channel the actor needs a loaded level and a relevant viewer now; with
            // one, relevance is retested in the send loop.
            if (!IsActorLevelReady(Connection, Actor) || !IsRelevantToAnyViewer(Actor, Viewers, NumViewers))
            {
                continue;
            }
        }

        // Owner-only lists below can name an actor already listed; the tag keeps it to one entry.
        if (Actor->NetConsiderTag == ConnectionTag)
        {
            continue;
        }
        Actor->NetConsiderTag = ConnectionTag;
        Entries.Add(FPrioritizedActor(Connection, Channel, Actor, Viewers, NumViewers, bLowBandwidth));
        if (RelevancyDumpPending)
        {
            DumpPrioritized.Add(TWeakObjectPtr<AActor>(Actor));
        }
    }

    // Destroyed startup actors this connection still has to be told about join the same list.
    for (const FNetworkGUID& Guid : Connection->PendingDestroyGuids)
    {
        if (FActorDestructionInfo* Record = DestroyedStartupActors.Find(Guid))
        {
            Entries.Add(FPrioritizedActor(Connection, Record, Viewers, NumViewers));
        }
    }

    for (int32 SubIndex = -1; SubIndex < Connection->Children.Num(); ++SubIndex)
    {
        UNetConnection* Sub = SubIndex < 0 ? Connection : static_cast<UNetConnection*>(Connection->Children[SubIndex]);
        for (AActor* Actor : Sub->OwnerOnlyCandidates)
        {
            if (Actor->NetConsiderTag == ConnectionTag)
            {
                continue;
            }
            // The channel is looked up on the parent, whose channels the children use.
            UActorChannel* Channel = FindActorChannel(Connection, Actor);
            Actor->NetConsiderTag = ConnectionTag;
            Entries.Add(FPrioritizedActor(Sub, Channel, Actor, Viewers, NumViewers, bLowBandwidth));
            if (RelevancyDumpPending)
            {
                DumpPrioritized.Add(TWeakObjectPtr<AActor>(Actor));
            }
        }
        // Reset keeps the storage for the next pass.
        Sub->OwnerOnlyCandidates.Reset();
    }

    const int32 NumEntries = Entries.Num();
    // Sorting pointers leaves entries in place; Entries no longer grows, so the pointers stay
    // valid.
    TScratchArray<FPrioritizedActor*> Sorted(Stack, NumEntries);
    for (int32 EntryIndex = 0; EntryIndex < NumEntries; ++EntryIndex)
    {
        Sorted.Add(&Entries[EntryIndex]);
    }
    Sort(Sorted.GetData(), NumEntries,
         [](const FPrioritizedActor* A, const FPrioritizedActor* B) { return A->Priority > B->Priority; });

    int32 Replications = 0;
    int32 StopIndex = NumEntries;
    // When the connection is already full nothing is sent and every entry goes to the deferral
    // loop.
    if (!Connection->CanSendMore(false))
    {
        StopIndex = 0;
    }
    else
    {
        FNetGUIDCache* GuidCache = NetGuidCache.Get();
        for (int32 EntryIndex = 0; EntryIndex < NumEntries; ++EntryIndex)
        {
            FPrioritizedActor& Entry = *Sorted[EntryIndex];
            if (Entry.DestructionRecord != nullptr)
            {
                FActorDestructionInfo* Record = Entry.DestructionRecord;
                // A destruction in a streaming level the client does not see waits until it does.
                if (!Record->StreamingLevelName.IsNone() && !Connection->VisibleLevelNames.Contains(Record->StreamingLevelName))
                {
                    continue;
                }
                if (UActorChannel* DestroyChannel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true)))
                {
                    const FNetworkGUID Guid = Record->NetGUID;
                    DestroyChannel->SetChannelActorForDestroy(Record);
                    // The GUID is removed only when a channel opened; otherwise the record stays
                    // pending for a later pass.
                    Connection->PendingDestroyGuids.Remove(Guid);
                }
                continue;
            }

            AActor* Actor = Entry.Actor;
            UActorChannel* Channel = Entry.Channel;
            if (Channel != nullptr && Channel->Actor == nullptr)
            {
                continue;
            }

            bool bRecent = false;
            const bool bLevelReady = IsActorLevelReady(Connection, Actor);
            // Relevance is tested for actors without a channel, and for channeled ones once their
            // last relevance is over 1 second old; torn-off actors and those on levels the client
            // lacks are never found recently relevant.
            if (bLevelReady && !Actor->bTearOff &&
                (Channel == nullptr || double(Time) - Channel->LastRelevantTime > RelevancyRetestSeconds))
            {
                bRecent = IsRelevantToAnyViewer(Actor, Viewers, NumViewers, RelevancyDumpPending ? &DumpNonRelevant : nullptr);
            }
            // A channel stays open for RelevantTimeout seconds after its last relevance.
            const bool bStillRelevant =
                Channel != nullptr && double(Time) - Channel->LastRelevantTime < double(RelevantTimeout);
            if (!bRecent && !bStillRelevant)
            {
                // A startup actor on a loaded level keeps its channel: the client has the actor
                // anyway.
                if (Channel != nullptr && !(bLevelReady && Actor->IsNetStartupActor()))
                {
                    Channel->Close();
                }
                continue;
            }

            if (Channel == nullptr)
            {
                // The cache must support the class and the template: the actor itself for a
                // startup actor, otherwise its archetype.
                UObject* Template = Actor->IsNetStartupActor() ? static_cast<UObject*>(Actor) : Actor->GetArchetype();
                if (GuidCache != nullptr && GuidCache->SupportsObject(Actor->GetClass()) && GuidCache->SupportsObject(Template))
                {
                    Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
                    if (Channel != nullptr)
                    {
                        Channel->SetChannelActor(Actor);
                        // Stored back so the deferral loop sees the new channel.
                        Entry.Channel = Channel;
                    }
                }
                if (Channel == nullptr)
                {
                    continue;
                }
            }

            if (bRecent)
            {
                // Up to half a second of random offset spreads retests: Time 100 and SRand 0.4
                // give 100.2, so the next retest comes after 101.2.
                Channel->LastRelevantTime = double(Time) + 0.5 * double(FMath::SRand());
            }
            if (Channel->IsReadyToSend(false))
            {
                if (RelevancyDumpPending)
                {
                    DumpRelevant.Add(TWeakObjectPtr<AActor>(Actor));
                }
                if (Channel->ReplicateActor() && RelevancyDumpPending)
                {
                    DumpSent.Add(TWeakObjectPtr<AActor>(Actor));
                }
                ++Replications;
            }
            else
            {
                // Not counted in Replications.
                Actor->ForceNetUpdate();
            }
            if (!Connection->CanSendMore(false))
            {
                StopIndex = EntryIndex;
                break;
            }
        }
    }

    // What the saturated connection could not take is considered again next frame.
    for (int32 EntryIndex = StopIndex; EntryIndex < NumEntries; ++EntryIndex)
    {
        FPrioritizedActor& Entry = *Sorted[EntryIndex];
        // Entries without an actor are skipped.
        if (Entry.Actor == nullptr)
        {
            continue;
        }
        // Recently relevant channels are flagged without a test; the others only when a viewer
        // finds them relevant now, which also refreshes the channel's relevance time.
        if (Entry.Channel != nullptr && double(Time) - Entry.Channel->LastRelevantTime <= RelevancyRetestSeconds)
        {
            Entry.Actor->bPendingNetUpdate = true;
        }
        else if (IsRelevantToAnyViewer(Entry.Actor, Viewers, NumViewers))
        {
            Entry.Actor->bPendingNetUpdate = true;
            if (Entry.Channel != nullptr)
            {
                Entry.Channel->LastRelevantTime = double(Time) + 0.5 * double(FMath::SRand());
            }
        }
    }
    return Replications;
}

void UNetDriver::SummarizeRelevancyDump()
{
    SummarizeDumpList(TEXT(" Prioritized Actor"), DumpPrioritized);
    SummarizeDumpList(TEXT(" Relevant Actor"), DumpRelevant);
    SummarizeDumpList(TEXT(" NonRelevant Actor"), DumpNonRelevant);
    SummarizeDumpList(TEXT(" Sent Actor"), DumpSent);
    DumpPrioritized.Empty();
    DumpRelevant.Empty();
    DumpNonRelevant.Empty();
    DumpSent.Empty();
    // Clearing the lists and the flag limits the dump to one pass.
    RelevancyDumpPending = false;
}

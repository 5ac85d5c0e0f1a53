// One replication frame of 1,000 objects with 100 replicated properties each over 16
// connections: the connections sharing one comparison per object per frame
// ("net.AllowPropertySkipping" 1) against each connection comparing alone (0). Every frame
// changes a tenth of each object's properties; every sent list is acknowledged at once.
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Net/RepLayout.h"
#include "Serialization/BitWriter.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

// Exactly 100 replicated ints per object: Health plus 99 Values.
class URepBenchObject : public UObject
{
    VT_DECLARE_CLASS(URepBenchObject, UObject, 0, 0, "/Script/RepLayoutBench", "Engine")

public:
    explicit URepBenchObject(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // A single-element property first: it names the object's data in the property header.
    int32 Health = 0;
    // 99 is NumProperties - 1. Only these values change between frames; Health keeps its first
    // value.
    int32 Values[99] = {};

    // Both properties are listed by name for lifetime replication; both are also flagged CPF_Net
    // below.
    virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override
    {
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Health")));
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Values")));
    }
};

VT_IMPLEMENT_CLASS(URepBenchObject, UObject,
    VT_PROPERTY(Health, CPF_Net)
    VT_PROPERTY(Values, CPF_Net))

namespace
{
constexpr int32 NumObjects = 1000;
constexpr int32 NumConnections = 16;
constexpr int32 NumProperties = 100;

// Content block headers are left out, so the written bits are property data alone.
class FBenchChannel final : public FRepSendChannel
{
public:
    virtual void BeginContentBlock(UObject*, FBitWriter&) override {}
};

struct FBenchWorld
{
    UClass* Class = nullptr;
    // Field tables are looked up per class, and every channel gets the table for URepBenchObject.
    FNetFieldTableRegistry FieldTables;
    TSharedPtr<FRepLayout> Layout;
    std::vector<URepBenchObject*> Objects;
    // States[Connection * NumObjects + Object].
    std::vector<std::unique_ptr<FRepObjectState>> States;
    FBenchChannel Channels[NumConnections];
    int32 Frame = 0;
    int32 PacketId = 0;

    FBenchWorld()
    {
        if (!UObjectInitialized())
        {
            RegisterQueuedClasses();
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
        Class = URepBenchObject::StaticBuildClass();
        Layout = MakeShared<FRepLayout>();
        // One layout, built from the class, is shared by every object state.
        Layout->BuildFromClass(Class);
        UPackage* Package = GetOrCreatePackage(nullptr, TEXT("/Game/RepBench"));
        // The package and every object are added to the root set, so they outlive the benchmark
        // runs.
        Package->AddToRoot();
        std::vector<TSharedPtr<FRepChangeTracker>> Trackers;
        for (int32 Index = 0; Index < NumObjects; ++Index)
        {
            URepBenchObject* Object = NewObject<URepBenchObject>(Package, Class);
            Object->AddToRoot();
            Objects.push_back(Object);
            // One change tracker per object is passed to that object's state on all 16
            // connections, so the connections can share a comparison.
            Trackers.push_back(MakeShared<FRepChangeTracker>());
            Layout->InitChangeTracker(*Trackers.back());
        }
        for (int32 Connection = 0; Connection < NumConnections; ++Connection)
        {
            Channels[Connection].FieldTable = FieldTables.GetTable(Class);
            for (int32 Index = 0; Index < NumObjects; ++Index)
            {
                States.push_back(std::make_unique<FRepObjectState>());
                // The states are stored connection by connection: connection 2, object 5 sits at 2
                // × 1000 + 5 = 2005.
                States.back()->InitObjectState(Layout, Class, reinterpret_cast<const uint8*>(Objects[Index]),
                                               Trackers[Index]);
                // Every state starts as though its opening had already been acknowledged.
                States.back()->MarkOpenAcked();
            }
        }
    }

    // One frame; returns the bits written over all connections.
    int64 RunFrame()
    {
        ++Frame;
        for (int32 Index = 0; Index < NumObjects; ++Index)
        {
            // Ten values change per object, at (Frame × 7 + Index + Change × 10) mod 99. For frame
            // 1 and object 0 these are 7, 17, …, 97. Because 10 and 99 share no factor, the ten
            // indices are always distinct.
            for (int32 Change = 0; Change < NumProperties / 10; ++Change)
            {
                Objects[Index]->Values[(Frame * 7 + Index + Change * 10) % (NumProperties - 1)] += 1;
            }
        }
        int64 Bits = 0;
        for (int32 Connection = 0; Connection < NumConnections; ++Connection)
        {
            FBenchChannel& Channel = Channels[Connection];
            // Setting the last acknowledged id to PacketId acknowledges last frame's sends. Frame
            // 1 stamps packet 1, PacketId then becomes 1, and frame 2 treats packet 1 as
            // acknowledged.
            Channel.ReplicationFrame = Frame;
            Channel.LastAckedPacketId = PacketId;
            FPackageMapBitWriter Writer(nullptr, 0, true);
            for (int32 Index = 0; Index < NumObjects; ++Index)
            {
                FRepObjectState& State = *States[Connection * NumObjects + Index];
                bool bContentBlock = false;
                // Only a state that reports writing something is stamped as sent in the next
                // packet.
                if (State.ReplicateProperties(Objects[Index], Class, Channel, Writer, 0, bContentBlock))
                {
                    State.StampSentHistory(PacketId + 1, PacketId + 1, true);
                }
            }
            // Any writer error stops the process, so no figure comes from a broken frame.
            if (Writer.HasError())
            {
                std::abort();
            }
            Bits += Writer.GetNumBits();
        }
        // Incremented once per frame; all connections share the one packet id.
        ++PacketId;
        return Bits;
    }
};

FBenchWorld& World()
{
    // Built on first use and shared by both benchmarks, so the frame count, packet id and object
    // values carry over from one run to the next.
    static FBenchWorld Instance;
    return Instance;
}

void SetSkipping(int32 Mode)
{
    FConsoleManager::Get().FindVariable(TEXT("net.AllowPropertySkipping"))->SetFromInt(Mode, EConsoleSetBy::Console);
}

void ReplicationFrame(benchmark::State& State, int32 Mode)
{
    FBenchWorld& Bench = World();
    SetSkipping(Mode);
    int64 Bits = 0;
    for (auto _ : State)
    {
        Bits += Bench.RunFrame();
    }
    // The average bits per frame: for example, 5 frames totalling 1,000,000 bits give 200,000.
    State.counters["bits/frame"] = benchmark::Counter(double(Bits) / double(State.iterations()));
    // One item is one object on one connection, so each frame adds 16,000 items.
    State.SetItemsProcessed(State.iterations() * NumObjects * NumConnections);
    // Put back to 1 whichever mode ran.
    SetSkipping(1);
}

void BM_ReplicationFrameShared(benchmark::State& State)
{
    ReplicationFrame(State, 1);
}
void BM_ReplicationFramePerConnection(benchmark::State& State)
{
    ReplicationFrame(State, 0);
}
} // namespace

BENCHMARK(BM_ReplicationFrameShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplicationFramePerConnection)->Unit(benchmark::kMillisecond);

// A dedicated server's replication frames: 1000 replicated actors scattered around the players,
// each changing one of its replicated properties once a second, at 30 frames a second.
//
//   ReplicationPass/N       the driver's replication pass, then every connection's tick (which
//                           sends the packets), for N = 4, 16 and 64 connections
//   FullStateEveryFrame/N   the baseline a user might write instead: every actor's full
//                           replicated state written for every connection every frame and
//                           sent in datagrams of the connection's packet size
//
// The counter bytes/player/s is what one player receives per second of play. Connections
// acknowledge everything they send (nothing comes back), so the figures are the server's own
// work.
#include "Components/SceneComponent.h"
#include "Engine/ActorChannel.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/PackageMapClient.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Net/RepLayout.h"
#include "Serialization/BitWriter.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/ScriptStruct.h"
#include "UObject/ReflectionTraits.h"

#include "EngineBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

// A replicated actor with a few values of its own.
class ABenchReplicatedActor : public AActor
{
    VT_DECLARE_CLASS(ABenchReplicatedActor, AActor, 0, 0, "/Script/ReplicationPassBenchmark", "Engine")
public:
    // Marks the actor as replicated with a simulated-proxy remote role and gives it a scene
    // component as its root.
    explicit ABenchReplicatedActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        bReplicates = true;
        RemoteRole = ROLE_SimulatedProxy;
        RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
    }
    // Adds the three values after the base class's lifetime properties. The names must match the
    // VT_PROPERTY entries below, which flag them CPF_Net.
    void CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const override
    {
        Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Health")));
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Shield")));
        AddLifetimeProperty(OutLifetimeProps, StaticClass(), FName(TEXT("Ammo")));
    }

    // Only Health changes during the benchmark (see AdvanceFrame); Shield and Ammo keep these
    // starting values.
    int32 Health = 100;
    float Shield = 50.f;
    int32 Ammo = 30;
};

class UBenchNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UBenchNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/ReplicationPassBenchmark", "Engine")
public:
    explicit UBenchNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Both checks answer true unconditionally, so the driver runs without any network resource
    // behind it.
    bool IsAvailable() const override { return true; }
    bool IsNetResourceValid() override { return true; }
};

// Counts what it would put on the wire.
class UBenchNetConnection : public UNetConnection
{
    VT_DECLARE_CLASS(UBenchNetConnection, UNetConnection, CLASS_Transient, 0, "/Script/ReplicationPassBenchmark", "Engine")
public:
    explicit UBenchNetConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Fixed loopback text for the address and the description, since the connection has no socket.
    FString LowLevelGetRemoteAddress(bool) override { return FString(TEXT("127.0.0.1:7777")); }
    FString LowLevelDescribe() override { return FString(TEXT("127.0.0.1:7777")); }
    // Nothing is transmitted. Each packet's byte count is added to BytesSent, which TotalBytes
    // sums and ResetBytes clears.
    void LowLevelSend(void*, int32 Count) override { BytesSent += Count; }

    int64 BytesSent = 0;
};

// Registers the three values as CPF_Net properties, so they appear in the class's
// ReplicationRecords that FullStateFrame walks.
VT_IMPLEMENT_CLASS(ABenchReplicatedActor, UObject,
    VT_PROPERTY(Health, CPF_Net)
    VT_PROPERTY(Shield, CPF_Net)
    VT_PROPERTY(Ammo, CPF_Net))
VT_IMPLEMENT_CLASS(UBenchNetDriver, UObject)
VT_IMPLEMENT_CLASS(UBenchNetConnection, UObject)

namespace
{
    constexpr int32 NumActors = 1000;
    // FrameSeconds and FramesPerSecond express the same 30 Hz rate. One benchmark iteration is one
    // frame, which ReportBytes turns back into seconds.
    constexpr float FrameSeconds = 1.f / 30.f;
    constexpr int32 FramesPerSecond = 30;
    // Generous enough that bandwidth never stops the pass.
    constexpr int32 BenchNetSpeed = 100000000;

    // Writes one value in full: a struct without a network form of its own field by field.
    void WriteFullValue(FBitWriter& Writer, UPackageMap* Map, UProperty* Property, void* Value)
    {
        // Non-struct properties, and structs that have both the native net-serialize flag and
        // native ops, are written by the property's own NetSerializeValue. Any other struct falls
        // through to the member walk below.
        UStructProperty* StructProperty = Cast<UStructProperty>(Property);
        if (StructProperty == nullptr || StructProperty->Struct == nullptr ||
            (StructProperty->Struct->HasAnyStructFlags(STRUCT_NetSerializeNative) &&
             StructProperty->Struct->GetNativeOps() != nullptr))
        {
            Property->NetSerializeValue(Writer, Map, Value);
            return;
        }
        // Walks the struct and then each of its super structs. It writes every member property and
        // every element of fixed-size arrays, recursing the same way into nested structs.
        for (UStruct* Struct = StructProperty->Struct; Struct != nullptr; Struct = Struct->GetSuperStruct())
        {
            for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next)
            {
                if (UProperty* Member = Cast<UProperty>(Field))
                {
                    for (int32 Element = 0; Element < Member->ArrayDim; ++Element)
                    {
                        WriteFullValue(Writer, Map, Member, Member->ContainerPtrToValuePtr<void>(Value, Element));
                    }
                }
            }
        }
    }

    // One world with its actors and a server driver with its connections.
    struct FReplicationScene
    {
        UWorld* World = nullptr;
        UBenchNetDriver* Driver = nullptr;
        std::vector<ABenchReplicatedActor*> Actors;
        std::vector<UBenchNetConnection*> Connections;
        // Network GUID of each actor, for the baseline.
        std::vector<uint32> Guids;
        int64 Frame = 0;

        // Builds the scene in order: world, a driver linked to it in both directions, the actors,
        // then the connections with their controllers. It then takes the GUIDs and runs one
        // warm-up second.
        explicit FReplicationScene(int32 NumConnections)
        {
            World = EngineBenchmark::MakePlayingWorld();
            Driver = NewObject<UBenchNetDriver>(GetTransientPackageObject());
            Driver->AddToRoot();
            Driver->InitialConnectTimeout = 120.f;
            Driver->ConnectionTimeout = 60.f;
            Driver->KeepAliveTime = 0.2f;
            Driver->RelevantTimeout = 5.f;
            Driver->SpawnPrioritySeconds = 1.f;
            Driver->World = World;
            World->NetDriver = Driver;

            // Seed 7 places the actors and player controllers identically on every run, spread
            // over ±10000 in X and Y at height 0.
            std::mt19937 Random(7);
            std::uniform_real_distribution<float> Coordinate(-10000.f, 10000.f);
            for (int32 Index = 0; Index < NumActors; ++Index)
            {
                const FVector Location(Coordinate(Random), Coordinate(Random), 0.f);
                Actors.push_back(static_cast<ABenchReplicatedActor*>(
                    World->SpawnActor(ABenchReplicatedActor::StaticClass(), &Location, nullptr)));
            }
            for (int32 Index = 0; Index < NumConnections; ++Index)
            {
                UBenchNetConnection* Connection = NewObject<UBenchNetConnection>(GetTransientPackageObject());
                Connection->AddToRoot();
                // Starts in the ready state without a socket. Together with InternalAck, this lets
                // it send from the first frame with everything counted as acknowledged.
                Connection->InitWithoutSocket(Driver, USOCK_Ready, FURL(), BenchNetSpeed);
                Connection->InternalAck = true;
                Connection->WorldPackageName = World->GetOutermost()->GetFName();
                const FVector Place(Coordinate(Random), Coordinate(Random), 0.f);
                APlayerController* Controller =
                    static_cast<APlayerController*>(World->SpawnActor(APlayerController::StaticClass(), &Place, nullptr));
                // Links controller and connection both ways and makes the controller the
                // connection's owning actor, so each player has a position at Place.
                Controller->Player = Connection;
                Controller->NetConnection = Connection;
                Connection->PlayerController = Controller;
                Connection->OwningActor = Controller;
                Driver->RegisterClientConnection(Connection);
                Connections.push_back(Connection);
            }
            for (ABenchReplicatedActor* Actor : Actors)
            {
                // Fetched once here, so FullStateFrame writes each actor's identifier without a
                // lookup on every frame.
                Guids.push_back(Driver->NetGuidCache->AcquireGUID(Actor).Value);
            }
            // The first frame opens every channel; the benchmark measures the frames after it.
            for (int32 Warm = 0; Warm < FramesPerSecond; ++Warm)
            {
                AdvanceFrame();
                ReplicationFrame();
            }
            // The warm-up second has already changed every actor's Health once. Its bytes are
            // dropped here so that measurement starts from zero.
            ResetBytes();
        }

        // The clocks move on one frame and the actors due this frame change one value.
        void AdvanceFrame()
        {
            ++Frame;
            Driver->Time += FrameSeconds;
            World->GameTime += FrameSeconds;
            // Each actor changes once every 30 frames, on the frames where Frame % 30 equals its
            // index % 30. On Frame 31 that is actors 1, 31, 61, … 991, which is 34 actors. Frames
            // whose remainder is 10 or more reach only 33.
            for (int32 Index = int32(Frame % FramesPerSecond); Index < NumActors; Index += FramesPerSecond)
            {
                ++Actors[Index]->Health;
            }
        }

        void ReplicationFrame()
        {
            // The driver's pass runs first, so the ticks that follow send what it produced this
            // frame.
            Driver->ReplicateActorsToClients(FrameSeconds);
            for (UBenchNetConnection* Connection : Connections)
            {
                Connection->Tick();
            }
        }

        // Every actor's replicated values, written for every connection.
        void FullStateFrame()
        {
            // One record per replicated property and array index. Each one's value is written in
            // full for every actor, whether it changed or not.
            const TArray<FRepRecord>& Records = ABenchReplicatedActor::StaticClass()->ReplicationRecords;
            for (UBenchNetConnection* Connection : Connections)
            {
                // One writer per connection per frame, sized for one packet and reset after each
                // send.
                FBitWriter Writer(int64(Connection->MaxPacket) * 8, true);
                for (int32 Index = 0; Index < NumActors; ++Index)
                {
                    // Start is the bit position before this actor, so a packet can be cut just
                    // before it.
                    const int64 Start = Writer.GetNumBits();
                    uint32 Guid = Guids[size_t(Index)];
                    Writer << Guid;
                    for (const FRepRecord& Record : Records)
                    {
                        void* Value = Record.Property->ContainerPtrToValuePtr<void>(Actors[size_t(Index)], Record.Index);
                        WriteFullValue(Writer, Connection->PackageMap, Record.Property, Value);
                    }
                    // The size test runs only after a whole actor has been written. On overflow,
                    // only the bits before Start go out, rounded up to bytes: a Start of 9603 bits
                    // sends 1201 bytes.
                    if (Writer.GetNumBytes() >= Connection->MaxPacket)
                    {
                        // The actor that overflowed the packet goes first into the next one.
                        Connection->LowLevelSend(Writer.GetData(), int32((Start + 7) / 8));
                        Writer.Reset();
                        --Index;
                    }
                }
                // Sends the last packet of the frame, which is partly filled.
                if (Writer.GetNumBits() > 0)
                {
                    Connection->LowLevelSend(Writer.GetData(), int32(Writer.GetNumBytes()));
                }
            }
        }

        void ResetBytes()
        {
            for (UBenchNetConnection* Connection : Connections)
            {
                Connection->BytesSent = 0;
            }
        }

        int64 TotalBytes() const
        {
            int64 Total = 0;
            for (const UBenchNetConnection* Connection : Connections)
            {
                Total += Connection->BytesSent;
            }
            return Total;
        }
    };

    // Scenes are cached by connection count and kept for the whole process. ReplicationPass/N and
    // FullStateEveryFrame/N therefore share one scene, its actors' values and its frame counter.
    // Engine objects are started once, before the first scene is built.
    FReplicationScene& SceneFor(int32 NumConnections)
    {
        static bool bStarted = false;
        if (!bStarted)
        {
            EngineBenchmark::StartEngineObjects();
            // A dedicated server: every connection is served every frame.
            GIsClient = false;
            bStarted = true;
        }
        static std::map<int32, std::unique_ptr<FReplicationScene>> Scenes;
        std::unique_ptr<FReplicationScene>& Scene = Scenes[NumConnections];
        if (!Scene)
        {
            Scene = std::make_unique<FReplicationScene>(NumConnections);
        }
        return *Scene;
    }

    void ReportBytes(benchmark::State& State, FReplicationScene& Scene)
    {
        // Each iteration is one frame, so 300 iterations are 10 s of play. With 16 players and
        // 4,800,000 bytes sent, that reports 30,000 bytes/player/s.
        const double Seconds = double(State.iterations()) / double(FramesPerSecond);
        const double Players = double(Scene.Connections.size());
        State.counters["bytes/player/s"] = benchmark::Counter(double(Scene.TotalBytes()) / Seconds / Players);
        // Items are connection-frames: iterations times the number of connections.
        State.SetItemsProcessed(State.iterations() * int64(Scene.Connections.size()));
    }

    void ReplicationPass(benchmark::State& State)
    {
        FReplicationScene& Scene = SceneFor(int32(State.range(0)));
        // Clears the bytes left from construction or from an earlier benchmark that used the same
        // scene.
        Scene.ResetBytes();
        for (auto _ : State)
        {
            Scene.AdvanceFrame();
            Scene.ReplicationFrame();
        }
        ReportBytes(State, Scene);
    }

    void FullStateEveryFrame(benchmark::State& State)
    {
        FReplicationScene& Scene = SceneFor(int32(State.range(0)));
        Scene.ResetBytes();
        for (auto _ : State)
        {
            Scene.AdvanceFrame();
            // The frames advance exactly as in ReplicationPass, but every value is written whether
            // or not it changed.
            Scene.FullStateFrame();
        }
        ReportBytes(State, Scene);
    }
}

BENCHMARK(ReplicationPass)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullStateEveryFrame)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

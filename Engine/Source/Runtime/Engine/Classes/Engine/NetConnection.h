// One end of a network link: on a server one per client, on a client the one to the server.
//
// The connection is the packet layer. Outgoing, channels hand it bunches (SendRawBunch) and
// acknowledgements are added as small items (WriteAck); both are appended to the packet being
// built in SendWriter, which is terminated and handed to the transport (LowLevelSend) when it
// is full, at the end of a tick with something written, or as a keep-alive. Incoming, the
// transport hands it datagrams (ReceivedRawPacket); their packets are parsed item by item,
// acknowledgements release or resend what the channels sent, and bunches go to their channels.
//
// Wire format of a packet, least significant bit first: the packet id (14 bits), then items
// until the stream ends, each starting with an IsAck bit; the datagram ends with a 1 bit and
// 0 bits up to the byte boundary. Everything read from a peer is checked: a malformed datagram,
// packet or bunch closes the connection with one log line naming it and the reason.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/NetDriver.h"
#include "Engine/Player.h"
#include "GameFramework/OnlineReplStructs.h"
#include "Net/DataBunch.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"

class AActor;
class APlayerController;
class FObjectReplicator;
class FReferenceCollector;
class FSocket;
class UActorChannel;
class UChannel;
class UChildConnection;
class FUniqueNetId;
class ULocalPlayer;
class UWorld;
class UNetDriver;
class UPackageMap;

// Packet ids travel modulo this (14 bits) and are widened against the last one seen.
constexpr int32 MaxPacketId = 16384;
// Channel indices of a connection.
constexpr int32 MaxChannels = 10240;
// Reliable sequences travel modulo this (10 bits).
constexpr int32 MaxChSequence = 1024;
// Send times kept for lag measurement, by packet id modulo this.
constexpr int32 LagProbeSlots = 256;
// One ping check value per 16 packet ids.
constexpr int32 PingCheckSlots = MaxPacketId / 16;

// Widens a received id of a Range-modulo counter to the value nearest Last: the result lies in
// [Last - Range / 2, Last + Range / 2 - 1].
inline int32 BestSignedDifference(int32 Value, int32 Reference, int32 Range)
{
    return ((Value - Reference + Range / 2) & (Range - 1)) - Range / 2;
}
inline int32 MakeRelative(int32 Value, int32 Reference, int32 Range)
{
    return Reference + BestSignedDifference(Value, Reference, Range);
}

// The log throttle: refused remote calls per second over a window of at least half a second.
constexpr float MAX_LOGS_PER_SECOND_BURST = 60.f;
constexpr float MAX_LOGS_PER_SECOND_SUSTAINED = 5.f;
// Consecutive windows over the sustained rate that close the connection.
constexpr int32 MAX_SUSTAINED_COUNT = 10;

// A connection's State.
enum ENetConnectionState : int32
{
    USOCK_Unset = 0,
    USOCK_Closed = 1,
    USOCK_Connecting = 2,
    USOCK_Ready = 3,
};

// Where a client stands in the server's login handshake (ClientLoginState).
namespace ELoginProgress
{
    enum Type : int32
    {
        NotStarted = 0,
        InProgress = 1,
        Admitted = 2,
    };
}

// The header of one bunch as the wire carries it (the reliable sequence still modulo
// MaxChSequence).
struct FBunchHeader
{
    uint8 bControl = 0;
    uint8 bOpen = 0;
    uint8 bClose = 0;
    uint8 bDormant = 0;
    uint8 bReliable = 0;
    int32 ChIndex = 0;
    uint8 bHasNetGUIDs = 0;
    uint8 bHasMustBeMappedGUIDs = 0;
    uint8 bPartial = 0;
    int32 RawChSequence = 0;
    uint8 bPartialInitial = 0;
    uint8 bPartialFinal = 0;
    int32 ChType = 0;
    int32 DataBits = 0;
};

class UNetConnection : public UPlayer
{
    VT_DECLARE_CLASS(UNetConnection, UPlayer, CLASS_Abstract | CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UNetConnection(const FObjectInitializer& ObjectInitializer);

    // Child connections of extra local players riding on this link.
    TArray<UChildConnection*> Children;
    // Owning driver; null after clean-up.
    UNetDriver* Driver = nullptr;
    UPackageMap* PackageMap = nullptr;
    // Open channels in order of creation.
    TArray<UChannel*> OpenChannels;
    // Net-temporary actors already sent once.
    TArray<AActor*> SentTemporaries;
    // Where the client views from, set each replication pass.
    AActor* Viewer = nullptr;
    // The actor that owns this connection (its player controller).
    AActor* OwningActor = nullptr;
    // Largest packet in bytes; the send writer holds MaxPacket * 8 bits.
    int32 MaxPacket = 0;
    // The connection acknowledges its own packets: no acks travel.
    bool InternalAck = false;
    FURL URL;
    int32 State = USOCK_Unset;
    // Being dropped: times out after 2 seconds of silence.
    bool PendingDestroy = false;
    // Bytes added to every packet's size in the byte counters (the transport's header).
    int32 PacketHeaderOverhead = 0;
    // Multi-byte values in this connection's bunches are byte-swapped.
    bool bNeedsByteSwapping = false;

    // Server side: 0 after construction, 1 while the client logs in, 2 once it is welcomed.
    int32 ClientLoginState = 0;
    // While logging in: the one control message type the client may send next.
    uint8 ExpectedClientLoginMsgType = 0;
    // Login handshake, server side: the unique id of the connection's player, the challenge
    // sent for Hello, the client's answer to it, and the URL the client joins with.
    FUniqueNetIdRepl PlayerNetId;
    FString ChallengeText;
    FString ChallengeResponse;
    FString JoinURL;
    // Bytes counted against the send rate; cleared when the client is welcomed and joins.
    int32 PendingSendBytes = 0;

    // Driver times.
    double LastReceiveTime = 0.0;
    double LastPacketSendTime = 0.0;
    double LastConnTickTime = 0.0;
    // Bandwidth balance in bytes: sending raises it, each tick lowers it by the allowance.
    int32 QueuedSendBytes = 0;
    // Times served by the replication pass.
    int32 ViewTickCount = 0;
    float LastAckReceiveTime = 0.f;
    float ConnectStartTime = 0.f;
    // Start and length (seconds) of the current statistics period.
    double StatsStartTime = 0.0;
    float StatsPeriod = 1.f;

    // Around the last bunch written into SendWriter, for merging.
    FBitWriterSavepoint LastBunchStart;
    FBitWriterSavepoint LastBunchEnd;
    // The last bunch written may be merged with the next one.
    bool MergeAllowed = false;
    // A bunch was written: flush at the end of the tick.
    bool FlushSoon = false;
    FOutgoingBunch LastOutBunch;
    // The channel's retained copy of the last bunch written when it was reliable, else null.
    FOutgoingBunch* LastOutRecord = nullptr;

    // Lag statistics (seconds).
    float RecentLag = 9999.f;
    float AverageLag = 9999.f;
    float LagSum = 9999.f;
    float BestLagSum = 9999.f;
    int32 LagSamples = 0;
    // Real-time tick measurement (platform seconds).
    double LastTickRealTime = 0.0;
    double TickFrameTime = 0.0;
    double FrameTimeSum = 0.0;
    double AverageTickFrameTime = 0.0;
    int32 FrameTimeSamples = 0;

    // Statistics of the current period.
    int32 BytesIn = 0;
    int32 BytesOut = 0;
    int32 PacketsLostIn = 0;
    int32 PacketsLostOut = 0;

    // The packet being built.
    FBitWriter SendWriter;
    // Per sent packet, at slot id mod 256: its id and the driver time it was sent.
    double LagSendTimes[LagProbeSlots];
    int32 LagPacketIds[LagProbeSlots];
    // Highest packet id received, id of the packet being built, highest ack id received.
    int32 LastInPacketId = -1;
    int32 NextOutPacketId = 0;
    int32 OutAckPacketId = -1;
    uint32 PingCheckValues[PingCheckSlots];
    float LastPingCheckTime = 0.f;
    int32 LastPingCheckPacketId = -1;

    // Channel by index; null when free.
    UChannel* ChannelTable[MaxChannels];
    // Per channel index: last reliable sequence sent, last received, and the oldest one the
    // last channel on that index left unacknowledged.
    int32 OutReliableSeq[MaxChannels];
    int32 InReliableSeq[MaxChannels];
    int32 PendingReliableSeq[MaxChannels];
    // Payload bytes the channels hold in early and partial bunches, all channels together.
    int64 HeldIncomingBunchBytes = 0;

    // Packet ids acknowledged in the packet being built, and those to acknowledge once more.
    TArray<int32> AcksThisPacket;
    TArray<int32> AcksToRepeat;

    // The log throttle: start of the window (platform seconds), calls in it, and consecutive
    // windows over the sustained rate.
    double LogWindowStart = 0.0;
    int32 LogWindowCount = 0;
    int32 LogSustainedCount = 0;

    // The channel of each replicated actor.
    TMap<TWeakObjectPtr<AActor>, UActorChannel*> ActorChannelMap;
    // Actor channels closed while they still hold queued bunches, by actor GUID.
    TMap<FNetworkGUID, UActorChannel*> KeepProcessingActorChannelBunchesMap;
    // Payload bytes the actor channels hold while their GUIDs load (bounded by
    // "net.MaxHeldActorBunchBytes").
    int64 HeldActorBunchBytes = 0;
    // Actors dormant on this connection, and those that went dormant recently.
    TSet<AActor*> DormantSet;
    TSet<AActor*> RecentDormantSet;
    // Replicators kept while their actor is dormant, by object (the actor or one of its
    // replicated components).
    TMap<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>> DormantReplicators;
    // Destroyed startup or dormant actors still to announce.
    TSet<FNetworkGUID> PendingDestroyGuids;
    // Package of the world the client was told to load when welcomed, then the one it reports
    // loaded after travel; and the streaming levels it made visible. Replication and remote
    // procedures reach only actors of these.
    FName WorldPackageName;
    TArray<FName> VisibleLevelNames;
    TArray<AActor*> OwnerOnlyCandidates;

    // Platform seconds for the tick measurement and the log throttle; null uses the platform
    // clock (tests drive their own).
    double (*RealTimeClock)() = nullptr;

    // ---- virtual operations, in their fixed order ----

    // Null; a child connection answers itself.
    virtual UChildConnection* AsChildConnection() { return nullptr; }
    virtual FString LowLevelGetRemoteAddress(bool bAppendPort = false);
    virtual FString LowLevelDescribe();
    // Hands one datagram to the transport.
    virtual void LowLevelSend(void* Data, int32 Count);
    // Stops the program when SendWriter is in error.
    virtual void ValidateSendBuffer();
    // Prepares SendWriter for the next packet.
    virtual void ResetSendBuffer();
    virtual void CheckValid();
    // Writes one acknowledgement into the packet being built.
    virtual void WriteAck(int32 AckPacketId, bool bFirstTime = false, bool bHavePingAck = false, uint32 PingAckValue = 0);
    // Terminates and sends the packet being built, or a keep-alive when one is due.
    virtual void FlushPacket(bool bIgnoreSimulation = false);
    virtual void Tick();
    // Whether bandwidth allows sending now; bSaturate spends the banked allowance.
    virtual bool CanSendMore(bool bSaturate = false);
    // Client side: takes the player controller the server assigned to Connection.
    virtual void AcceptClientPlayer(APlayerController* PC, UNetConnection* Connection);
    virtual int32 RemoteAddressAsInt() { return 0; }
    virtual int32 RemotePort() { return 0; }
    virtual void Cleanup();
    virtual void InitBase(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, int32 InState,
                          int32 InMaxPacket = 0, int32 InPacketOverhead = 0);
    // The transport's initialisation of an accepted and of an outgoing connection.
    virtual void InitRemoteConnection(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, const FString& InRemoteAddr,
                                      int32 InState, int32 InMaxPacket = 0, int32 InPacketOverhead = 0);
    virtual void InitLocalConnection(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, int32 InState,
                                     int32 InMaxPacket = 0, int32 InPacketOverhead = 0);
    virtual void InitWithoutSocket(UNetDriver* InDriver, int32 InState, const FURL& InURL, int32 InConnectionSpeed = 0);
    // Whether the client has loaded the level Object lives in.
    virtual bool HasClientLoadedLevelOf(UObject* Object);
    // One received datagram.
    virtual void ReceivedRawPacket(void* Data, int32 Count);

    // Cleanup unless a class default object, then the object's own finish-destroy.
    void FinishDestroy() override;
    // The package map and every channel table entry; memory counting adds the containers.
    void Serialize(FArchive& Ar) override;
    // Reports the owner-only candidates, every channel table entry, the channels still working
    // through held bunches, the package map and the children. Body in NetDriverSupplements.cpp.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

    // ---- packet layer ----

    // Reads one bunch header of a connection whose packets hold at most MaxPacketBytes; false
    // when the reader runs out or the payload would run past the end of the packet.
    static bool ReadBunchHeader(FBitReader& Reader, int32 MaxPacketBytes, FBunchHeader& Out);
    // Bits of the packet a datagram carries (its termination bit and the padding above it
    // dropped); -1 for an empty datagram or one whose last byte is 0.
    static int64 CountPacketBits(const uint8* Data, int32 Count);
    // One packet (the datagram without its termination bits).
    void ReceivedPacket(FBitReader& Reader);
    // Appends two bit runs (either may be empty) to the packet being built, flushing first
    // when they do not fit; returns the packet id they went into.
    int32 WriteBitsToSendBuffer(const uint8* Bits1, int32 SizeInBits1, const uint8* Bits2 = nullptr, int32 SizeInBits2 = 0);
    // Writes a bunch's header and payload; returns its packet id (also stored in the bunch).
    int32 SendRawBunch(FOutgoingBunch& Bunch, bool bAllowMerge);
    // Writes the acks of AcksToRepeat once more and empties the list.
    void RepeatAcks();
    // A packet the peer did not get: the package map and the channels are told.
    void ReceivedNak(int32 NakPacketId);
    // The value both ends derive from the first 32-bit payload of packets whose id is a
    // multiple of 16, so a client cannot report pings for packets it did not receive.
    static uint32 ComputePingCheckValue(const uint8* Data, int32 NumBits, int32 PacketId);

    // ---- connection ----

    // Creates a channel of a registered type at Index, or at the first free index when Index
    // is -1 (from 0 for the control type, else from 1); null when none is free.
    UChannel* NewChannel(int32 ChType, bool bOpenedLocally, int32 ChIndex = -1);
    // Closes the control channel, marks the connection closed and flushes.
    void Close();
    // The connection's name and remote address, for log lines.
    FString Describe();

    // Login state of a client on the server, and the control message it may send next.
    void SetClientLoginState(int32 NewState);
    void SetExpectedClientLoginMsgType(uint8 NewType);
    // Whether the client may send a control message of MsgType now.
    bool IsClientMsgTypeValid(uint8 MsgType) const;
    // Forgets what the client knows of the current world.
    void ResetWorldState();
    // Counts one suspicious event; false (and the connection closed) when they come too fast.
    bool TrackLogsPerSecond();

    // Whether voice from Sender may go to this connection's player: the voice handshake is
    // complete, Sender is valid and not muted, and every child connection agrees. Body in
    // NetDriverSupplements.cpp.
    bool ShouldSendVoiceFrom(const FUniqueNetId& Sender);

protected:
    // The local player at Index of World's game instance; null when there is none.
    static ULocalPlayer* LocalPlayerOfWorld(UWorld* World, int32 Index);
    // Makes PC, reached through Connection, the controller of LocalPlayer (a player of
    // World). The controller it had is destroyed when this side made it, else handed back
    // to the server with PCSwap on SwapConnection, naming the player by SwapIndex.
    void SwapInClientPlayer(UWorld* World, ULocalPlayer* LocalPlayer, APlayerController* PC, UNetConnection* Connection,
                            UNetConnection* SwapConnection, int32 SwapIndex);

private:
    double RealTimeSeconds() const;
    // Makes the package map and initialises it with the driver's GUID cache.
    void CreatePackageMap();

    // CurrentNetSpeed from the configured LAN or internet speed, as URL asks.
    void ApplyConfiguredNetSpeed();
    // Closes the connection after malformed input from the peer, with one log line.
    void CloseAfterMalformedInput(const FString& Reason);
    // Parses one bunch item; false when the connection was closed and parsing must stop.
    bool ReceivedBunchItem(FBitReader& Reader, int32 PacketId, bool bPingCheckCandidate, bool& bHasPingCheck,
                           uint32& PingCheckValue, bool& bSkipAck);
    // Parses one ack item; false when the connection was closed and parsing must stop.
    bool ReceivedAckItem(FBitReader& Reader);
};

// A channel: one logical stream of bunches at a fixed index of a connection's channel table.
// The base gives every channel the same transport: reliable bunches delivered exactly once and
// in order (early ones queued, sorted by sequence), unreliable ones when they arrive, large
// bunches split into partial bunches of whole bytes and reassembled, small bunches of one
// channel merged under one header, reliable bunches written again when their packet is lost,
// the reliable window, and the open and close handshakes. Subclasses say what a bunch means.
//
// What a peer can make a channel hold is bounded: 256 early bunches and 64 KiB of partial
// bunch per channel, and MaxConnectionHeldInBytes over all channels of a connection.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class FIncomingBunch;
class FOutgoingBunch;
class UNetConnection;

// Largest partial bunch a channel reassembles, in bytes.
constexpr int64 MaxPartialBunchBytes = 65536;
// Bytes a connection holds at most in early and partial bunches over all its channels; a
// bunch that would take it beyond this is in error.
constexpr int64 MaxConnectionHeldInBytes = 1024 * 1024;

// The first and last packet id a bunch (or its pieces) went out in; -1 when none.
struct FPacketIdRange
{
    int32 First = -1;
    int32 Last = -1;

    FPacketIdRange() = default;
    FPacketIdRange(int32 InFirst, int32 InLast) : First(InFirst), Last(InLast) {}
    explicit FPacketIdRange(int32 PacketId) : First(PacketId), Last(PacketId) {}
    bool InRange(int32 PacketId) const { return First <= PacketId && PacketId <= Last; }
};

class UChannel : public UObject
{
    VT_DECLARE_CLASS(UChannel, UObject, CLASS_Abstract | CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UChannel(const FObjectInitializer& ObjectInitializer);

    // Channel class per channel type; each channel class's constructor writes its own entry.
    static UClass* ChannelClasses[8];
    // A type in 0..7 whose entry is set.
    static bool IsKnownChannelType(int32 Type);

    // The owning connection (a child connection's parent); null once cleaned up.
    UNetConnection* Connection = nullptr;
    // Fully open: the peer acknowledged every open bunch, or the open bunch was received.
    uint32 OpenAcked : 1;
    // A closing bunch was sent or the channel is being cleaned up: content is ignored.
    uint32 Closing : 1;
    uint32 Dormant : 1;
    // Opened by an unreliable bunch: cleaned up as soon as the open is acknowledged.
    uint32 bTemporaryOpen : 1;
    uint32 bRejected : 1;
    uint32 bActorTornOff : 1;
    uint32 bDormancyPending : 1;
    int32 ChIndex = 0;
    int32 OpenedLocally = 0;
    FPacketIdRange OpenPacketId;
    int32 ChType = 0;
    int32 QueuedInCount = 0;
    // Length of UnackedOut.
    int32 NumOutRec = 0;
    FIncomingBunch* QueuedIn = nullptr;
    // Heap copies of the reliable bunches sent and not yet released, oldest first.
    FOutgoingBunch* UnackedOut = nullptr;
    FIncomingBunch* PartialIn = nullptr;
    // Payload bytes of QueuedIn and PartialIn, counted into the connection's total.
    int64 HeldInBytes = 0;

    // ---- virtual operations, in their fixed order ----

    virtual void Init(UNetConnection* InConnection, int32 InChIndex, bool bInOpenedLocally);
    virtual void MarkClosing();
    // Sends a reliable closing bunch while the connection is open or connecting.
    virtual void Close();
    virtual FString Describe();
    // What a bunch means to the channel; no base behaviour.
    virtual void ReceivedBunch(FIncomingBunch& Bunch);
    // Writes the unacknowledged reliable bunches that went out in PacketId again.
    virtual void ReceivedNak(int32 PacketId);
    virtual void Tick();
    virtual void AppendExportBunches(TArray<FOutgoingBunch*>& OutExportBunches);
    virtual void PrependMustBeMappedGuids(FOutgoingBunch* Bunch);
    // Sends a bunch the caller keeps; (-1, -1) when nothing was sent.
    virtual FPacketIdRange SendBunch(FOutgoingBunch* Bunch, bool bMerge);
    virtual bool ReadyForDormancy();
    virtual void StartBecomingDormant();
    virtual void BecomeDormant();
    // Releases everything the channel holds and leaves the connection; true.
    virtual bool CleanUp(bool bForDestroy);

    void BeginDestroy() override;

    // One bunch the packet layer parsed for this channel; sets bOutSkipAck when the packet
    // must not be acknowledged (the peer will send it again).
    void ReceivedRawBunch(FIncomingBunch& Bunch, bool& bOutSkipAck);
    // Drops the acknowledged bunches at the head of UnackedOut.
    void ReleaseAcknowledged();
    // CleanUp unless the channel is pending kill; marks it pending kill afterwards.
    void ConditionalCleanUp(bool bForDestroy);
    // False while 255 reliable bunches are unacknowledged, else the connection's answer.
    bool IsReadyToSend(bool bSaturate);

private:
    // The next bunch in sequence (or a partial piece); true when the channel was cleaned up.
    bool ReceivedNextBunch(FIncomingBunch& Bunch, bool& bOutSkipAck);
    // Hands a whole bunch to the subclass and cleans up on a closing bunch; true when cleaned up.
    bool ReceivedSequencedBunch(FIncomingBunch& Bunch);
    // Appends the unread payload of a partial piece to the bunch under assembly.
    static void AppendRemainingBits(FIncomingBunch& Assembly, FIncomingBunch& Piece);
    // The record a bunch is written as: an unreliable bunch itself; a reliable one's heap copy
    // in UnackedOut (with a new sequence), or RecordToReuse refilled when merging.
    FOutgoingBunch* PrepareReliableCopy(FOutgoingBunch* Bunch, FOutgoingBunch* RecordToReuse);
    // Brings the count of PartialIn's bytes up to date; false when the connection's total
    // would pass MaxConnectionHeldInBytes.
    bool CountPartialInBytes();
    // Counts Bytes more held in QueuedIn or PartialIn; false (nothing counted) when the
    // connection's total would pass MaxConnectionHeldInBytes.
    bool HoldIncomingBytes(int64 Bytes);
    // Counts Bytes no longer held.
    void ReleaseIncomingBytes(int64 Bytes);
    // Clears the connection's merge record when it is Record, which is about to be freed.
    void ForgetLastOutRecord(const FOutgoingBunch* Record);

    // The part of HeldInBytes that PartialIn accounts for.
    int64 PartialInCountedBytes = 0;
};

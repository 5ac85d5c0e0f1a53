// Bunches: the unit a channel sends and receives. A bunch is a bit archive over its payload
// (object and name references go through the connection's package map) with the header the
// packet layer writes in front of it. FIncomingBunch is a bunch read out of a packet,
// FOutgoingBunch one being built and sent, FControlBunch the control channel's plain-data
// variant.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/CoreNet.h"

class UChannel;
class UNetConnection;

// Channel types carried in bunch headers; a type below EChannelType::MAX without a registered
// channel class cannot be opened.
namespace EChannelType
{
    enum Type : int32
    {
        None = 0,
        Control = 1,
        Actor = 2,
        File = 3,
        Voice = 4,
        MAX = 8,
    };
}

// Longest string a received bunch accepts (characters in the length field).
constexpr int64 MaxIncomingBunchStringLength = 1024;

// Bits a channel's bunch leaves of a packet for the packet id, the bunch header and the
// termination bit: the largest unsplit bunch is MaxPacket * 8 - this.
constexpr int64 MaxBunchHeaderBits = 81;

// Reliable bunches a channel may hold unacknowledged (one more when the last one closes it).
constexpr int32 ReliableBufferLimit = 255;

class FIncomingBunch : public FPackageMapBitReader
{
public:
    // Empty header; byte swapping and the package map come from the connection.
    explicit FIncomingBunch(UNetConnection* InConnection, const uint8* Src = nullptr, int64 CountBits = 0);
    // Payload, read position, package map and the whole header.
    FIncomingBunch(const FIncomingBunch& Other) = default;
    FIncomingBunch& operator=(const FIncomingBunch& Other) = default;
    // The header and package map of Other with an empty payload (a partial bunch under assembly).
    static FIncomingBunch CopyHeader(const FIncomingBunch& Other);

    int32 PacketId = 0;
    // Link in a channel's queue of reliable bunches that arrived ahead of their turn.
    FIncomingBunch* Next = nullptr;
    UNetConnection* Connection = nullptr;
    int32 ChIndex = 0;
    int32 ChType = 0;
    int32 ChSequence = 0;
    uint8 bOpen = 0;
    uint8 bClose = 0;
    uint8 bDormant = 0;
    uint8 bReliable = 0;
    uint8 bPartial = 0;
    uint8 bPartialInitial = 0;
    uint8 bPartialFinal = 0;
    uint8 bHasNetGUIDs = 0;
    uint8 bHasMustBeMappedGUIDs = 0;
};

class FOutgoingBunch : public FPackageMapBitWriter
{
public:
    // The connection's last-bunch copy: no package map, no capacity.
    FOutgoingBunch();
    // A bunch of InChannel, growable from MaxPacket * 8 - MaxBunchHeaderBits bits. Starts in
    // error when the channel's reliable buffer is already full.
    FOutgoingBunch(UChannel* InChannel, bool bInClose);
    // A bunch without channel (package map exports, scratch bunches).
    FOutgoingBunch(UPackageMap* InPackageMap, int64 MaxBits);
    FOutgoingBunch(const FOutgoingBunch& Other) = default;
    FOutgoingBunch& operator=(const FOutgoingBunch& Other) = default;

    // Link in a channel's list of unacknowledged reliable bunches.
    FOutgoingBunch* Next = nullptr;
    // Null for a bunch built for a package map.
    UChannel* Channel = nullptr;
    // Driver time when the bunch was last written into a packet.
    double Time = 0.0;
    bool bAcked = false;
    int32 ChIndex = 0;
    int32 ChType = 0;
    int32 ChSequence = 0;
    int32 PacketId = 0;
    uint8 bOpen = 0;
    uint8 bClose = 0;
    uint8 bDormant = 0;
    uint8 bReliable = 0;
    uint8 bPartial = 0;
    uint8 bPartialInitial = 0;
    uint8 bPartialFinal = 0;
    uint8 bHasNetGUIDs = 0;
    uint8 bHasMustBeMappedGUIDs = 0;
    // GUIDs whose paths this bunch exports; reported to the package map when it is sent.
    TArray<FNetworkGUID> ExportNetGUIDs;
};

// A reliable bunch of the control channel (index 0). Carries plain data only: an object
// reference or a name written into it is a fatal error.
class FControlBunch : public FOutgoingBunch
{
public:
    explicit FControlBunch(UChannel* InChannel);

    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;
};

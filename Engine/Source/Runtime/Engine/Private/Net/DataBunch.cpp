/*
 * Bunches are the bit streams a channel exchanges. FIncomingBunch reads a packet's bits using the
 * connection's package map and byte order, with a cap on string sizes. FOutgoingBunch writes
 * within a budget of one packet less the header and flags an error when the channel's reliable
 * window is full. FControlBunch is always reliable and refuses objects and names.
 */
#include "Net/DataBunch.h"

#include "Engine/Channel.h"
#include "Engine/NetConnection.h"
#include "Misc/FatalError.h"

FIncomingBunch::FIncomingBunch(UNetConnection* InConnection, const uint8* Src, int64 CountBits)
    : FPackageMapBitReader(InConnection != nullptr ? InConnection->PackageMap : nullptr, Src, CountBits)
    , Connection(InConnection)
{
    if (InConnection != nullptr)
    {
        SetByteSwapping(InConnection->bNeedsByteSwapping);
    }
    // Any string read from the bunch is bounded by MaxIncomingBunchStringLength.
    SetMaxSerializeSize(MaxIncomingBunchStringLength);
}

FIncomingBunch FIncomingBunch::CopyHeader(const FIncomingBunch& Other)
{
    // Copies the header fields and the reading setup, not the payload bits.
    FIncomingBunch Copy(Other.Connection);
    Copy.PackageMap = Other.PackageMap;
    Copy.SetByteSwapping(Other.IsByteSwapping());
    Copy.PacketId = Other.PacketId;
    Copy.ChIndex = Other.ChIndex;
    Copy.ChType = Other.ChType;
    Copy.ChSequence = Other.ChSequence;
    Copy.bOpen = Other.bOpen;
    Copy.bClose = Other.bClose;
    Copy.bDormant = Other.bDormant;
    Copy.bReliable = Other.bReliable;
    Copy.bPartial = Other.bPartial;
    Copy.bPartialInitial = Other.bPartialInitial;
    Copy.bPartialFinal = Other.bPartialFinal;
    Copy.bHasNetGUIDs = Other.bHasNetGUIDs;
    Copy.bHasMustBeMappedGUIDs = Other.bHasMustBeMappedGUIDs;
    return Copy;
}

FOutgoingBunch::FOutgoingBunch() : FPackageMapBitWriter(nullptr, 0, false)
{
}

FOutgoingBunch::FOutgoingBunch(UPackageMap* InPackageMap, int64 MaxBits) : FPackageMapBitWriter(InPackageMap, MaxBits, true)
{
}

// The bit budget is a full packet less the header: a MaxPacket of 1000 bytes gives 8000 bits minus
// MaxBunchHeaderBits.
FOutgoingBunch::FOutgoingBunch(UChannel* InChannel, bool bInClose)
    : FPackageMapBitWriter(InChannel->Connection->PackageMap, int64(InChannel->Connection->MaxPacket) * 8 - MaxBunchHeaderBits,
                           true)
    , Channel(InChannel)
    , ChIndex(InChannel->ChIndex)
    , ChType(InChannel->ChType)
    , bClose(bInClose ? 1 : 0)
{
    SetByteSwapping(InChannel->Connection->bNeedsByteSwapping);
    // The channel's reliable window, applied before anything is written: a sender sees at once
    // that the channel cannot take another reliable bunch.
    if (InChannel->NumOutRec >= ReliableBufferLimit + (bInClose ? 1 : 0))
    {
        // A close bunch may use one slot past the limit, so a channel that already holds
        // ReliableBufferLimit reliable bunches can still be closed.
        SetError();
    }
}

FControlBunch::FControlBunch(UChannel* InChannel) : FOutgoingBunch(InChannel, false)
{
    // Control traffic is always sent reliably.
    bReliable = 1;
}

FArchive& FControlBunch::SerializeObject(UObject*&)
{
    // The archive is marked failed before the fatal report.
    SetError();
    VT_FATAL_ERROR(TEXT("Cannot send Objects on the control channel"));
    return *this;
}

FArchive& FControlBunch::SerializeName(FName&)
{
    SetError();
    VT_FATAL_ERROR(TEXT("Cannot send Names on the control channel"));
    return *this;
}

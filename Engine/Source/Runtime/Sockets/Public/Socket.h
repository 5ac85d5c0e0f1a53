// A socket of the socket subsystem. Operations answer a bool or a count and never log;
// the reason of a failure is read afterwards from the subsystem's LastError. A socket has
// no lock: one thread at a time uses it.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/Timespan.h"
#include "SocketTypes.h"

class FInternetAddress;

class FSocket
{
public:
    FSocket(ESocketKind InSocketKind, const FString& InDescription)
        : SocketKind(InSocketKind)
        , Description(InDescription)
    {
    }

    virtual ~FSocket() {}

    // False when already closed or on error; the socket is closed either way.
    virtual bool Close() = 0;
    virtual bool Bind(const FInternetAddress& Address) = 0;
    // True also for a non-blocking connect still under way.
    virtual bool Connect(const FInternetAddress& Address) = 0;
    virtual bool Listen(int32 MaxBacklog) = 0;
    virtual bool HasWaitingConnection(bool& bHasWaitingConnection) = 0;
    // True when readable with at least one byte waiting; PendingDataSize receives the count.
    virtual bool HasPendingData(uint32& PendingDataSize) = 0;
    // The accepted socket (same kind, the given description), or null.
    virtual FSocket* Accept(FInternetAddress& OutAddress, const FString& InDescription) = 0;
    virtual FSocket* Accept(const FString& InDescription) = 0;
    virtual bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddress& Destination) = 0;
    virtual bool Send(const uint8* Data, int32 Count, int32& BytesSent) = 0;
    virtual bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddress& Source,
        EReceiveFlags::Type Flags = EReceiveFlags::None) = 0;
    virtual bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead, EReceiveFlags::Type Flags = EReceiveFlags::None) = 0;
    virtual bool WaitFor(EWaitCondition Condition, FTimespan WaitTime) = 0;
    virtual EConnectionState QueryConnectionState() = 0;
    // Leaves the address as it was on failure.
    virtual void GetAddress(FInternetAddress& OutAddress) = 0;
    virtual bool SetNonBlocking(bool bIsNonBlocking = true) = 0;
    virtual bool SetBroadcast(bool bAllowBroadcast = true) = 0;
    virtual bool JoinMulticastGroup(const FInternetAddress& GroupAddress) = 0;
    virtual bool LeaveMulticastGroup(const FInternetAddress& GroupAddress) = 0;
    virtual bool SetMulticastLoopback(bool bLoopback) = 0;
    virtual bool SetMulticastTtl(uint8 TimeToLive) = 0;
    virtual bool SetReuseAddr(bool bAllowReuse = true) = 0;
    virtual bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0) = 0;
    virtual bool SetReportReceiveErrors(bool bUseErrorQueue = true) = 0;
    // NewSize receives the size in force, whatever the request did.
    virtual bool SetSendBufferSize(int32 Size, int32& NewSize) = 0;
    virtual bool SetReceiveBufferSize(int32 Size, int32& NewSize) = 0;
    // The local port in host order (0 when unknown).
    virtual int32 GetPortNo() = 0;

    FORCEINLINE ESocketKind GetSocketKind() const { return SocketKind; }
    FORCEINLINE const FString& GetDescription() const { return Description; }

protected:
    const ESocketKind SocketKind;
    const FString Description;
};

// The one concrete socket: a thin object around a socket handle. Every operation is one or
// two socket calls; successful sends and receives record the time of the last activity,
// which QueryConnectionState uses to skip probing.
#pragma once

#include "Misc/DateTime.h"
#include "Socket.h"
#include "WinSock2.h"

class FSocketSubsystemBSD;

class FSocketBSD : public FSocket
{
public:
    FSocketBSD(SOCKET InSocket, ESocketKind InSocketKind, const FString& InDescription, FSocketSubsystemBSD* InSubsystem);
    // Closes the handle when it is still open.
    ~FSocketBSD() override;

    bool Close() override;
    bool Bind(const FInternetAddress& Address) override;
    bool Connect(const FInternetAddress& Address) override;
    bool Listen(int32 MaxBacklog) override;
    bool HasWaitingConnection(bool& bHasWaitingConnection) override;
    bool HasPendingData(uint32& PendingDataSize) override;
    FSocket* Accept(FInternetAddress& OutAddress, const FString& InDescription) override;
    FSocket* Accept(const FString& InDescription) override;
    bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddress& Destination) override;
    bool Send(const uint8* Data, int32 Count, int32& BytesSent) override;
    // A datagram larger than the buffer fails (error 12); a port-unreachable reply to an
    // earlier datagram fails with error 26 and names the unreachable peer in Source.
    bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddress& Source,
        EReceiveFlags::Type Flags = EReceiveFlags::None) override;
    bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead, EReceiveFlags::Type Flags = EReceiveFlags::None) override;
    // Read and Write probes each wait up to WaitTime, so ReadOrWrite may wait twice as long.
    bool WaitFor(EWaitCondition Condition, FTimespan WaitTime) override;
    EConnectionState QueryConnectionState() override;
    void GetAddress(FInternetAddress& OutAddress) override;
    bool SetNonBlocking(bool bIsNonBlocking = true) override;
    bool SetBroadcast(bool bAllowBroadcast = true) override;
    bool JoinMulticastGroup(const FInternetAddress& GroupAddress) override;
    bool LeaveMulticastGroup(const FInternetAddress& GroupAddress) override;
    bool SetMulticastLoopback(bool bLoopback) override;
    bool SetMulticastTtl(uint8 TimeToLive) override;
    bool SetReuseAddr(bool bAllowReuse = true) override;
    bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0) override;
    // Receive errors are always reported; nothing to set.
    bool SetReportReceiveErrors(bool bUseErrorQueue = true) override;
    bool SetSendBufferSize(int32 Size, int32& NewSize) override;
    bool SetReceiveBufferSize(int32 Size, int32& NewSize) override;
    int32 GetPortNo() override;

    // One select on the handle with the time-out (whole seconds and milliseconds).
    virtual ESocketProbeResult ProbeState(ESocketStateQuery Query, FTimespan Timeout);

    SOCKET GetNativeSocket() const { return Socket; }
    FDateTime GetLastActivity() const { return LastActivity; }

    // The system's receive flags for the engine's.
    static int TranslateFlags(EReceiveFlags::Type Flags);

private:
    SOCKET Socket;
    // UTC; zero until data first moves.
    FDateTime LastActivity;
    FSocketSubsystemBSD* SocketSubsystem;
};

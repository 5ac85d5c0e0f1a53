/*
 * Implements each socket operation on one system handle that the object owns, each as one or two
 * socket calls. Addresses go in and out as the sockaddr_in held inside FInternetAddrBSD, so every
 * address passed in must be of that type. Handles from accept are wrapped through the subsystem's
 * CreateBsdSocket. The select-based ProbeState underlies the waiting, pending-connection and
 * connection-state queries, and QueryConnectionState also relies on the LastActivity time that
 * sends and receives set.
 */
#include "BSDSockets/SocketsBSD.h"

#include "BSDSockets/IPAddressBSD.h"
#include "BSDSockets/SocketSubsystemBSD.h"

FSocketBSD::FSocketBSD(SOCKET InSocket, ESocketKind InSocketKind, const FString& InDescription, FSocketSubsystemBSD* InSubsystem)
    : FSocket(InSocketKind, InDescription)
    , Socket(InSocket)
    , SocketSubsystem(InSubsystem)
{
}

FSocketBSD::~FSocketBSD()
{
    if (Socket != INVALID_SOCKET)
    {
        closesocket(Socket);
        Socket = INVALID_SOCKET;
    }
}

bool FSocketBSD::Close()
{
    if (Socket == INVALID_SOCKET)
    {
        return false;
    }
    const int Result = closesocket(Socket);
    // Marked closed even when closesocket fails, so a second Close returns false and the
    // destructor does not close the handle again.
    Socket = INVALID_SOCKET;
    return Result == 0;
}

bool FSocketBSD::Bind(const FInternetAddress& Address)
{
    const sockaddr_in& Native = static_cast<const FInternetAddrBSD&>(Address).SocketAddress();
    return bind(Socket, reinterpret_cast<const sockaddr*>(&Native), sizeof(sockaddr_in)) == 0;
}

bool FSocketBSD::Connect(const FInternetAddress& Address)
{
    const sockaddr_in& Native = static_cast<const FInternetAddrBSD&>(Address).SocketAddress();
    const int Return = connect(Socket, reinterpret_cast<const sockaddr*>(&Native), sizeof(sockaddr_in));
    const ESocketErrorCode Error = SocketSubsystem->MapErrorCode(Return);
    // A non-blocking connect still under way counts as success.
    return Error == ESocketErrors::NoError || Error == ESocketErrors::WouldBlock;
}

bool FSocketBSD::Listen(int32 MaxBacklog)
{
    return listen(Socket, MaxBacklog) == 0;
}

bool FSocketBSD::HasWaitingConnection(bool& bHasWaitingConnection)
{
    bHasWaitingConnection = false;
    // Both probes use a zero time-out, so they poll without waiting. An error on the socket or a
    // failed probe returns false with no connection reported.
    if (ProbeState(ESocketStateQuery::InError, FTimespan()) != ESocketProbeResult::No)
    {
        return false;
    }
    const ESocketProbeResult Readable = ProbeState(ESocketStateQuery::Readable, FTimespan());
    // On a listening socket, readable means a connection is waiting to be accepted.
    bHasWaitingConnection = Readable == ESocketProbeResult::Yes;
    return Readable != ESocketProbeResult::Failed;
}

bool FSocketBSD::HasPendingData(uint32& PendingDataSize)
{
    PendingDataSize = 0;
    // A socket that is not readable returns false without the size being asked.
    if (ProbeState(ESocketStateQuery::Readable, FTimespan()) != ESocketProbeResult::Yes)
    {
        return false;
    }
    u_long Pending = 0;
    if (ioctlsocket(Socket, FIONREAD, &Pending) != 0)
    {
        return false;
    }
    PendingDataSize = static_cast<uint32>(Pending);
    // A readable socket with 0 bytes queued still returns false.
    return PendingDataSize > 0;
}

FSocket* FSocketBSD::Accept(FInternetAddress& OutAddress, const FString& InDescription)
{
    sockaddr_in& Native = static_cast<FInternetAddrBSD&>(OutAddress).SocketAddress();
    int Length = sizeof(sockaddr_in);
    // accept writes the peer's address straight into OutAddress's own sockaddr_in.
    const SOCKET NewSocket = accept(Socket, reinterpret_cast<sockaddr*>(&Native), &Length);
    if (NewSocket == INVALID_SOCKET)
    {
        return nullptr;
    }
    // The new socket gets this socket's kind and goes through the virtual CreateBsdSocket, so a
    // derived subsystem can wrap it in its own type.
    return SocketSubsystem->CreateBsdSocket(NewSocket, SocketKind, InDescription);
}

FSocket* FSocketBSD::Accept(const FString& InDescription)
{
    const SOCKET NewSocket = accept(Socket, nullptr, nullptr);
    if (NewSocket == INVALID_SOCKET)
    {
        return nullptr;
    }
    return SocketSubsystem->CreateBsdSocket(NewSocket, SocketKind, InDescription);
}

bool FSocketBSD::SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddress& Destination)
{
    const sockaddr_in& Native = static_cast<const FInternetAddrBSD&>(Destination).SocketAddress();
    BytesSent = sendto(Socket, reinterpret_cast<const char*>(Data), Count, 0, reinterpret_cast<const sockaddr*>(&Native), sizeof(sockaddr_in));
    // A failed send leaves BytesSent negative and LastActivity unchanged.
    const bool bSuccess = BytesSent >= 0;
    if (bSuccess)
    {
        LastActivity = FDateTime::UtcNow();
    }
    return bSuccess;
}

bool FSocketBSD::Send(const uint8* Data, int32 Count, int32& BytesSent)
{
    BytesSent = send(Socket, reinterpret_cast<const char*>(Data), Count, 0);
    const bool bSuccess = BytesSent >= 0;
    if (bSuccess)
    {
        LastActivity = FDateTime::UtcNow();
    }
    return bSuccess;
}

int FSocketBSD::TranslateFlags(EReceiveFlags::Type Flags)
{
    // Each engine flag maps to one system flag: PeekOnly with FillBuffer gives MSG_PEEK |
    // MSG_WAITALL, and None gives 0.
    int Translated = 0;
    if (Flags & EReceiveFlags::PeekOnly)
    {
        Translated |= MSG_PEEK;
    }
    if (Flags & EReceiveFlags::FillBuffer)
    {
        Translated |= MSG_WAITALL;
    }
    return Translated;
}

bool FSocketBSD::RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddress& Source, EReceiveFlags::Type Flags)
{
    sockaddr_in& Native = static_cast<FInternetAddrBSD&>(Source).SocketAddress();
    int Length = sizeof(sockaddr_in);
    BytesRead = recvfrom(Socket, reinterpret_cast<char*>(Data), BufferSize, TranslateFlags(Flags), reinterpret_cast<sockaddr*>(&Native), &Length);
    // Source is overwritten with the sender's address. A read of 0 bytes still counts as success
    // and refreshes LastActivity.
    const bool bSuccess = BytesRead >= 0;
    if (bSuccess)
    {
        LastActivity = FDateTime::UtcNow();
    }
    return bSuccess;
}

bool FSocketBSD::Recv(uint8* Data, int32 BufferSize, int32& BytesRead, EReceiveFlags::Type Flags)
{
    BytesRead = recv(Socket, reinterpret_cast<char*>(Data), BufferSize, TranslateFlags(Flags));
    // A return of 0 bytes counts as success; only a negative result fails.
    const bool bSuccess = BytesRead >= 0;
    if (bSuccess)
    {
        LastActivity = FDateTime::UtcNow();
    }
    return bSuccess;
}

bool FSocketBSD::WaitFor(EWaitCondition Condition, FTimespan WaitTime)
{
    // Readability is probed first, and ReadOrWrite returns as soon as it holds, without the write
    // probe.
    if ((Condition == EWaitCondition::Read || Condition == EWaitCondition::ReadOrWrite)
        && ProbeState(ESocketStateQuery::Readable, WaitTime) == ESocketProbeResult::Yes)
    {
        return true;
    }
    if ((Condition == EWaitCondition::Write || Condition == EWaitCondition::ReadOrWrite)
        && ProbeState(ESocketStateQuery::Writable, WaitTime) == ESocketProbeResult::Yes)
    {
        return true;
    }
    return false;
}

EConnectionState FSocketBSD::QueryConnectionState()
{
    // Any error state or failed probe means Broken at once.
    if (ProbeState(ESocketStateQuery::InError, FTimespan()) != ESocketProbeResult::No)
    {
        return EConnectionState::Broken;
    }
    const FDateTime Now = FDateTime::UtcNow();
    // Activity within the last 5 seconds counts as connected without probing: a send 3 seconds ago
    // gives Connected, while one 6 seconds ago falls through to the probes.
    if (Now.GetTicks() - LastActivity.GetTicks() <= 5 * FTimespan::TicksPerSecond)
    {
        return EConnectionState::Connected;
    }
    const FTimespan OneMillisecond(0, 0, 0, 0, 1);
    const ESocketProbeResult Writable = ProbeState(ESocketStateQuery::Writable, OneMillisecond);
    const ESocketProbeResult Readable = ProbeState(ESocketStateQuery::Readable, OneMillisecond);
    // Either direction ready counts as connected and refreshes LastActivity, so probes are skipped
    // for the next 5 seconds.
    if (Writable == ESocketProbeResult::Yes || Readable == ESocketProbeResult::Yes)
    {
        LastActivity = FDateTime::UtcNow();
        return EConnectionState::Connected;
    }
    // Neither direction ready within the millisecond means NotConnected; a failed probe means
    // Broken.
    if (Writable == ESocketProbeResult::No && Readable == ESocketProbeResult::No)
    {
        return EConnectionState::NotConnected;
    }
    return EConnectionState::Broken;
}

void FSocketBSD::GetAddress(FInternetAddress& OutAddress)
{
    sockaddr_in Local;
    int Length = sizeof(Local);
    // On failure OutAddress is left as it was.
    if (getsockname(Socket, reinterpret_cast<sockaddr*>(&Local), &Length) == 0)
    {
        static_cast<FInternetAddrBSD&>(OutAddress).SocketAddress() = Local;
    }
}

bool FSocketBSD::SetNonBlocking(bool bIsNonBlocking)
{
    u_long Value = bIsNonBlocking ? 1 : 0;
    // FIONBIO with 1 turns non-blocking mode on, with 0 off.
    return ioctlsocket(Socket, FIONBIO, &Value) == 0;
}

bool FSocketBSD::SetBroadcast(bool bAllowBroadcast)
{
    const int Param = bAllowBroadcast ? 1 : 0;
    return setsockopt(Socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&Param), sizeof(Param)) == 0;
}

bool FSocketBSD::JoinMulticastGroup(const FInternetAddress& GroupAddress)
{
    ip_mreq Request;
    Request.imr_multiaddr = static_cast<const FInternetAddrBSD&>(GroupAddress).SocketAddress().sin_addr;
    // INADDR_ANY lets the system pick the interface for the group.
    Request.imr_interface.s_addr = INADDR_ANY;
    return setsockopt(Socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&Request), sizeof(Request)) == 0;
}

bool FSocketBSD::LeaveMulticastGroup(const FInternetAddress& GroupAddress)
{
    ip_mreq Request;
    Request.imr_multiaddr = static_cast<const FInternetAddrBSD&>(GroupAddress).SocketAddress().sin_addr;
    Request.imr_interface.s_addr = INADDR_ANY;
    return setsockopt(Socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, reinterpret_cast<const char*>(&Request), sizeof(Request)) == 0;
}

bool FSocketBSD::SetMulticastLoopback(bool bLoopback)
{
    // These IP options are passed a single byte here rather than an int.
    const char Param = bLoopback ? 1 : 0;
    return setsockopt(Socket, IPPROTO_IP, IP_MULTICAST_LOOP, &Param, sizeof(Param)) == 0;
}

bool FSocketBSD::SetMulticastTtl(uint8 TimeToLive)
{
    const char Param = static_cast<char>(TimeToLive);
    return setsockopt(Socket, IPPROTO_IP, IP_MULTICAST_TTL, &Param, sizeof(Param)) == 0;
}

bool FSocketBSD::SetReuseAddr(bool bAllowReuse)
{
    const int Param = bAllowReuse ? 1 : 0;
    return setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&Param), sizeof(Param)) == 0;
}

bool FSocketBSD::SetLinger(bool bShouldLinger, int32 Timeout)
{
    linger Value;
    Value.l_onoff = static_cast<USHORT>(bShouldLinger ? 1 : 0);
    // Timeout is cut to 16 bits: 70000 becomes 4464.
    Value.l_linger = static_cast<USHORT>(Timeout & 0xFFFF);
    return setsockopt(Socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&Value), sizeof(Value)) == 0;
}

bool FSocketBSD::SetReportReceiveErrors(bool bUseErrorQueue)
{
    return true;
}

bool FSocketBSD::SetSendBufferSize(int32 Size, int32& NewSize)
{
    int Length = sizeof(int32);
    // NewSize is read back whether or not the set worked, since the system may keep a size other
    // than the one asked for.
    const bool bOk = setsockopt(Socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&Size), sizeof(int32)) == 0;
    getsockopt(Socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&NewSize), &Length);
    return bOk;
}

bool FSocketBSD::SetReceiveBufferSize(int32 Size, int32& NewSize)
{
    int Length = sizeof(int32);
    const bool bOk = setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&Size), sizeof(int32)) == 0;
    getsockopt(Socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&NewSize), &Length);
    return bOk;
}

int32 FSocketBSD::GetPortNo()
{
    // Zeroed so a failed getsockname yields port 0.
    sockaddr_in Local = {};
    int Length = sizeof(Local);
    getsockname(Socket, reinterpret_cast<sockaddr*>(&Local), &Length);
    return ntohs(Local.sin_port);
}

ESocketProbeResult FSocketBSD::ProbeState(ESocketStateQuery Query, FTimespan Timeout)
{
    timeval Time;
    // The time-out splits into whole seconds and the milliseconds past them: 1500 ms gives 1 s and
    // 500000 us. Anything under a millisecond is dropped.
    Time.tv_sec = static_cast<long>(Timeout.GetTicks() / FTimespan::TicksPerSecond);
    Time.tv_usec = static_cast<long>((Timeout.GetTicks() / FTimespan::TicksPerMillisecond) % 1000 * 1000);

    fd_set SocketSet;
    FD_ZERO(&SocketSet);
    FD_SET(Socket, &SocketSet);
    int SelectStatus;
    switch (Query)
    {
    case ESocketStateQuery::Readable:
        // The first argument is one past the handle, as select expects.
        SelectStatus = select(static_cast<int>(Socket + 1), &SocketSet, nullptr, nullptr, &Time);
        break;
    case ESocketStateQuery::Writable:
        SelectStatus = select(static_cast<int>(Socket + 1), nullptr, &SocketSet, nullptr, &Time);
        break;
    case ESocketStateQuery::InError:
        SelectStatus = select(static_cast<int>(Socket + 1), nullptr, nullptr, &SocketSet, &Time);
        break;
    default:
        // An unknown query answers No without calling select.
        return ESocketProbeResult::No;
    }
    // A positive count means the handle is ready, 0 means the time-out ran out, and a negative
    // result means select failed.
    if (SelectStatus > 0)
    {
        return ESocketProbeResult::Yes;
    }
    return SelectStatus == 0 ? ESocketProbeResult::No : ESocketProbeResult::Failed;
}

// Linux calls behind the WinSock layer. This file sees only the Linux socket headers.
//
// Datagram sockets are made with IP_RECVERR, so an ICMP port-unreachable reply to one of
// their datagrams is queued on the socket's error queue together with the address the
// datagram went to. A receive reads that queue first and reports an entry as a connection
// reset from that address; reading it also clears the pending error that Linux keeps
// beside the queue. A send that meets such a pending error (Linux fails the send with it)
// is tried once more, as the error belongs to an earlier datagram and stays queued.
#include "PosixSockets.h"

#include "PosixSocketState.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace PosixSockets
{
    using namespace SocketState;

    namespace
    {
        // WinSock numbers used here.
        constexpr int WsaNotEnoughMemory = 8;
        constexpr int WsaInterrupted = 10004;
        constexpr int WsaAccess = 10013;
        constexpr int WsaFault = 10014;
        constexpr int WsaInvalid = 10022;
        constexpr int WsaTooManyFiles = 10024;
        constexpr int WsaWouldBlock = 10035;
        constexpr int WsaNotSocket = 10038;
        constexpr int WsaMessageSize = 10040;
        constexpr int WsaNoProtocolOption = 10042;
        constexpr int WsaSocketTypeNotSupported = 10044;
        constexpr int WsaOperationNotSupported = 10045;
        constexpr int WsaAddressFamilyNotSupported = 10047;
        constexpr int WsaNoBuffers = 10055;
        constexpr int WsaConnectionReset = 10054;
        constexpr int WsaTypeNotFound = 10109;
        constexpr int WsaHostNotFound = 11001;
        constexpr int WsaTryAgain = 11002;
        constexpr int WsaNoRecovery = 11003;

        // WinSock's receive and send flag bits.
        constexpr int WsaMsgOob = 0x1;
        constexpr int WsaMsgPeek = 0x2;
        constexpr int WsaMsgWaitAll = 0x8;

        // Each function below reports failure as a negative WinSock error number, and success as
        // zero or a non-negative count or descriptor. Callers test the sign and negate to get the
        // code; Fail first maps a Linux errno, while FailWsa takes a WinSock number as it is.
        int64_t Fail(int Errno) { return -static_cast<int64_t>(WinSockErrorFromErrno(Errno)); }
        int64_t FailWsa(int Error) { return -static_cast<int64_t>(Error); }

        // Sockets travel as 64-bit values. A value outside 0..INT_MAX cannot be a Linux descriptor
        // and would change under the int casts below.
        bool ValidDescriptor(int64_t Socket) { return Socket >= 0 && Socket <= INT_MAX; }

        // Descriptors below TrackedSockets are answered from the flag set by OpenSocket or Accept,
        // with no system call. Higher ones ask the kernel for SO_TYPE; a failing getsockopt counts
        // as not datagram.
        bool IsDatagramSocket(int Fd)
        {
            if (Fd < TrackedSockets)
            {
                return HasFlag(Fd, DatagramFlag);
            }
            int Type = 0;
            socklen_t Length = sizeof(Type);
            return getsockopt(Fd, SOL_SOCKET, SO_TYPE, &Type, &Length) == 0 && Type == SOCK_DGRAM;
        }

        // Any other value gives -1, which callers report as family not supported. OpenSocket also
        // refuses AF_UNSPEC, while Resolve passes it on to getaddrinfo.
        int LinuxFamily(int Family)
        {
            switch (Family)
            {
            case FamilyUnspecified: return AF_UNSPEC;
            case FamilyIPv4: return AF_INET;
            case FamilyIPv6: return AF_INET6;
            default: return -1;
            }
        }

        // Returns the length to give bind, connect or sendto: sizeof(sockaddr_in6) for IPv6,
        // sizeof(sockaddr_in) otherwise. The port bytes are copied as they are, so FAddress
        // already holds them in network order. A family that is neither IPv4 nor IPv6 is written
        // as 0xFFFF rather than AF_INET.
        socklen_t ToLinux(const FAddress& Address, sockaddr_storage& Out)
        {
            std::memset(&Out, 0, sizeof(Out));
            if (Address.Family == FamilyIPv6)
            {
                sockaddr_in6& In6 = reinterpret_cast<sockaddr_in6&>(Out);
                In6.sin6_family = AF_INET6;
                std::memcpy(&In6.sin6_port, Address.Port, 2);
                In6.sin6_flowinfo = Address.FlowInfo;
                std::memcpy(&In6.sin6_addr, Address.Bytes, 16);
                In6.sin6_scope_id = Address.ScopeId;
                return sizeof(sockaddr_in6);
            }
            sockaddr_in& In4 = reinterpret_cast<sockaddr_in&>(Out);
            In4.sin_family = Address.Family == FamilyIPv4 ? AF_INET : static_cast<sa_family_t>(0xFFFF);
            std::memcpy(&In4.sin_port, Address.Port, 2);
            std::memcpy(&In4.sin_addr, Address.Bytes, 4);
            return sizeof(sockaddr_in);
        }

        void FromLinux(const sockaddr* In, FAddress& Out)
        {
            // Out is reset first, so a family other than IPv4 or IPv6 leaves a default FAddress.
            Out = FAddress();
            if (In->sa_family == AF_INET)
            {
                const sockaddr_in* In4 = reinterpret_cast<const sockaddr_in*>(In);
                Out.Family = FamilyIPv4;
                std::memcpy(Out.Port, &In4->sin_port, 2);
                std::memcpy(Out.Bytes, &In4->sin_addr, 4);
            }
            else if (In->sa_family == AF_INET6)
            {
                const sockaddr_in6* In6 = reinterpret_cast<const sockaddr_in6*>(In);
                Out.Family = FamilyIPv6;
                std::memcpy(Out.Port, &In6->sin6_port, 2);
                Out.FlowInfo = In6->sin6_flowinfo;
                std::memcpy(Out.Bytes, &In6->sin6_addr, 16);
                Out.ScopeId = In6->sin6_scope_id;
            }
        }

        // The Linux flags for WinSock's; -1 for bits Linux cannot honour.
        int LinuxMessageFlags(int Flags)
        {
            // A bit other than OOB, PEEK or WAITALL yields -1, which callers report as operation
            // not supported.
            if ((Flags & ~(WsaMsgOob | WsaMsgPeek | WsaMsgWaitAll)) != 0)
            {
                return -1;
            }
            int Out = 0;
            if (Flags & WsaMsgOob)
            {
                Out |= MSG_OOB;
            }
            if (Flags & WsaMsgPeek)
            {
                Out |= MSG_PEEK;
            }
            if (Flags & WsaMsgWaitAll)
            {
                Out |= MSG_WAITALL;
            }
            return Out;
        }

        // Takes one entry off the socket's error queue without waiting. True when there was
        // one: OutError is its WinSock error and OutTo the address the failed datagram went to.
        bool TakeQueuedError(int Fd, int& OutError, FAddress* OutTo)
        {
            sockaddr_storage To;
            // The control buffer holds the extended error and the address that came with it. One
            // byte of data buffer is enough, since the failed datagram's contents are not needed.
            // msg_name receives the address the failed datagram went to.
            alignas(cmsghdr) char Control[512];
            char Ignored[1];
            iovec Vector = { Ignored, sizeof(Ignored) };
            msghdr Message = {};
            Message.msg_name = &To;
            Message.msg_namelen = sizeof(To);
            Message.msg_iov = &Vector;
            Message.msg_iovlen = 1;
            Message.msg_control = Control;
            Message.msg_controllen = sizeof(Control);
            if (recvmsg(Fd, &Message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            {
                return false;
            }
            // This stays refused when no recognised control message comes with the entry, so such
            // an entry still reads as a connection reset.
            int Errno = ECONNREFUSED;
            for (cmsghdr* Header = CMSG_FIRSTHDR(&Message); Header != nullptr; Header = CMSG_NXTHDR(&Message, Header))
            {
                if ((Header->cmsg_level == IPPROTO_IP && Header->cmsg_type == IP_RECVERR)
                    || (Header->cmsg_level == IPPROTO_IPV6 && Header->cmsg_type == IPV6_RECVERR))
                {
                    sock_extended_err Extended;
                    // The struct is copied out rather than cast, because the control data need not
                    // be aligned for sock_extended_err.
                    std::memcpy(&Extended, CMSG_DATA(Header), sizeof(Extended));
                    Errno = static_cast<int>(Extended.ee_errno);
                }
            }
            // A refused port is what WinSock calls a connection reset.
            OutError = Errno == ECONNREFUSED ? WsaConnectionReset : WinSockErrorFromErrno(Errno);
            // A name shorter than a family field means no address came with the entry; *OutTo is
            // then left as it was.
            if (OutTo != nullptr && Message.msg_namelen >= sizeof(sa_family_t))
            {
                FromLinux(reinterpret_cast<const sockaddr*>(&To), *OutTo);
            }
            return true;
        }

        // The monotonic clock keeps Wait's deadline from moving when the wall clock is changed.
        int64_t MonotonicMicroseconds()
        {
            timespec Now;
            clock_gettime(CLOCK_MONOTONIC, &Now);
            return static_cast<int64_t>(Now.tv_sec) * 1000000 + Now.tv_nsec / 1000;
        }

        // Reads at most Size - 1 bytes and always terminates them. A read error only yields fewer
        // bytes, possibly none, which strtol then turns into 0.
        bool ReadSmallFile(const char* Path, char* Buffer, size_t Size)
        {
            FILE* File = std::fopen(Path, "r");
            if (File == nullptr)
            {
                return false;
            }
            const size_t Read = std::fread(Buffer, 1, Size - 1, File);
            std::fclose(File);
            Buffer[Read] = 0;
            return true;
        }

        // Reads the hardware type from sysfs. An unreadable file or an unlisted type gives 1.
        // Ethernet-type devices are split by whether a wireless or phy80211 entry exists beside
        // the type file.
        uint32_t InterfaceType(const char* Name)
        {
            char Path[128];
            char Text[32];
            std::snprintf(Path, sizeof(Path), "/sys/class/net/%s/type", Name);
            if (!ReadSmallFile(Path, Text, sizeof(Text)))
            {
                return 1;
            }
            // The newline at the end of the file simply ends the parse; for example "772\n" gives
            // 772.
            const long HardwareType = std::strtol(Text, nullptr, 10);
            switch (HardwareType)
            {
            case 1: // Ethernet
            {
                struct stat Info;
                std::snprintf(Path, sizeof(Path), "/sys/class/net/%s/wireless", Name);
                if (stat(Path, &Info) == 0)
                {
                    return 71;
                }
                std::snprintf(Path, sizeof(Path), "/sys/class/net/%s/phy80211", Name);
                return stat(Path, &Info) == 0 ? 71 : 6;
            }
            case 772: // loopback
                return 24;
            case 768: // IP-in-IP tunnel
            case 769: // IPv6-in-IPv6 tunnel
            case 776: // IPv6-in-IPv4
            case 778: // GRE
            case 65534: // no hardware header (tun)
                return 131;
            default:
                return 1;
            }
        }
    }

    // A zero errno maps to 0, so a clear SO_ERROR passes through as success. Any value not listed
    // becomes WsaInvalid. On Linux EWOULDBLOCK has the same value as EAGAIN, so both reach
    // would-block.
    int WinSockErrorFromErrno(int Errno)
    {
        switch (Errno)
        {
        case 0: return 0;
        case EINTR: return WsaInterrupted;
        case EBADF: return WsaNotSocket;
        case EACCES:
        case EPERM: return WsaAccess;
        case EFAULT: return WsaFault;
        case EINVAL: return WsaInvalid;
        case EMFILE:
        case ENFILE: return WsaTooManyFiles;
        case EAGAIN: return WsaWouldBlock;
        case EINPROGRESS: return 10036;
        case EALREADY: return 10037;
        case ENOTSOCK: return WsaNotSocket;
        case EDESTADDRREQ: return 10039;
        case EMSGSIZE: return WsaMessageSize;
        case EPROTOTYPE: return 10041;
        case ENOPROTOOPT: return WsaNoProtocolOption;
        case EPROTONOSUPPORT: return 10043;
        case ESOCKTNOSUPPORT: return WsaSocketTypeNotSupported;
        case EOPNOTSUPP: return WsaOperationNotSupported;
        case EPFNOSUPPORT: return 10046;
        case EAFNOSUPPORT: return WsaAddressFamilyNotSupported;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ENETRESET: return 10052;
        case ECONNABORTED: return 10053;
        case ECONNRESET:
        // Linux's broken pipe: the peer closed the connection.
        case EPIPE: return WsaConnectionReset;
        case ENOBUFS:
        case ENOMEM: return WsaNoBuffers;
        case EISCONN: return 10056;
        case ENOTCONN: return 10057;
        case ESHUTDOWN: return 10058;
        case ETOOMANYREFS: return 10059;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case ELOOP: return 10062;
        case ENAMETOOLONG: return 10063;
        case EHOSTDOWN: return 10064;
        case EHOSTUNREACH: return 10065;
        case ENOTEMPTY: return 10066;
        case EUSERS: return 10068;
        case EDQUOT: return 10069;
        case ESTALE: return 10070;
        case EREMOTE: return 10071;
        default: return WsaInvalid;
        }
    }

    int64_t OpenSocket(int Family, int Type, int Protocol)
    {
        const int LinuxFamilyValue = LinuxFamily(Family);
        if (LinuxFamilyValue < 0 || LinuxFamilyValue == AF_UNSPEC)
        {
            return FailWsa(WsaAddressFamilyNotSupported);
        }
        // Type must be exactly SOCK_STREAM or SOCK_DGRAM, so a Type with Linux bits such as
        // SOCK_NONBLOCK added is refused.
        if (Type != SOCK_STREAM && Type != SOCK_DGRAM)
        {
            return FailWsa(WsaSocketTypeNotSupported);
        }
        const int Fd = ::socket(LinuxFamilyValue, Type, Protocol);
        if (Fd < 0)
        {
            return Fail(errno);
        }
        if (Type == SOCK_DGRAM)
        {
            const int On = 1;
            const int Result = LinuxFamilyValue == AF_INET
                ? setsockopt(Fd, IPPROTO_IP, IP_RECVERR, &On, sizeof(On))
                : setsockopt(Fd, IPPROTO_IPV6, IPV6_RECVERR, &On, sizeof(On));
            // On failure the new descriptor is closed before returning, so a failed open leaves no
            // descriptor behind.
            if (Result != 0)
            {
                const int Errno = errno;
                ::close(Fd);
                return Fail(Errno);
            }
        }
        // This overwrites whatever flags an earlier socket with the same descriptor number left
        // behind, such as ConnectingFlag or EventSelectFlag.
        SetFlags(Fd, Type == SOCK_DGRAM ? DatagramFlag : 0);
        return Fd;
    }

    int64_t CloseSocket(int64_t Socket)
    {
        if (!ValidDescriptor(Socket) || !IsSocket(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        const int Fd = static_cast<int>(Socket);
        // Both steps run while the number still belongs to this socket: the event selection leaves
        // the epoll set and the table, and the flags are cleared. Once close returns, another
        // thread can get the same number for a new socket.
        OnClosing(Fd);
        SetFlags(Fd, 0);
        // The descriptor is gone even when close reports an error.
        if (::close(Fd) != 0 && errno != EINTR)
        {
            // EINTR is treated as success, since Linux has released the descriptor even then.
            return Fail(errno);
        }
        return 0;
    }

    int64_t Bind(int64_t Socket, const FAddress& Address)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        sockaddr_storage Linux;
        const socklen_t Length = ToLinux(Address, Linux);
        return ::bind(static_cast<int>(Socket), reinterpret_cast<sockaddr*>(&Linux), Length) == 0 ? 0 : Fail(errno);
    }

    int64_t Connect(int64_t Socket, const FAddress& Address)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        const int Fd = static_cast<int>(Socket);
        sockaddr_storage Linux;
        const socklen_t Length = ToLinux(Address, Linux);
        // Marked before the call: the watcher of an event selection may see the connect end
        // before the call returns.
        AddFlag(Fd, ConnectingFlag);
        // On an immediate success OnConnected records the connect event when a selection exists,
        // and clears the flag itself. The ClearFlag after it covers sockets without a selection.
        if (::connect(Fd, reinterpret_cast<sockaddr*>(&Linux), Length) == 0)
        {
            OnConnected(Fd);
            ClearFlag(Fd, ConnectingFlag);
            return 0;
        }
        const int Errno = errno;
        // A non-blocking connect under way is WinSock's would-block.
        if (Errno == EINPROGRESS)
        {
            // ConnectingFlag stays set. Wait, a successful Send or receive, or the event watcher
            // clears it once the connect is seen to end.
            return FailWsa(WsaWouldBlock);
        }
        ClearFlag(Fd, ConnectingFlag);
        return Fail(Errno);
    }

    int64_t Listen(int64_t Socket, int Backlog)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        return ::listen(static_cast<int>(Socket), Backlog) == 0 ? 0 : Fail(errno);
    }

    int64_t Accept(int64_t Socket, FAddress* OutAddress)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        const int Fd = static_cast<int>(Socket);
        // Linux does not pass O_NONBLOCK on to an accepted socket, so the listener's mode is read
        // here and given to accept4 through SOCK_NONBLOCK.
        const int Mode = fcntl(Fd, F_GETFL);
        if (Mode < 0)
        {
            return Fail(errno);
        }
        sockaddr_storage Peer;
        socklen_t PeerLength = sizeof(Peer);
        const int NewFd = ::accept4(Fd, reinterpret_cast<sockaddr*>(&Peer), &PeerLength, (Mode & O_NONBLOCK) ? SOCK_NONBLOCK : 0);
        // errno is saved before OnAcceptCalled, whose system calls may overwrite it. The hook runs
        // whether or not accept succeeded, so an accept selection is re-enabled either way.
        const int Errno = errno;
        OnAcceptCalled(Fd);
        if (NewFd < 0)
        {
            return Fail(Errno);
        }
        // The accepted socket is a stream socket, so it gets no flags, clearing any left by an
        // earlier user of the number.
        SetFlags(NewFd, 0);
        if (OutAddress != nullptr)
        {
            FromLinux(reinterpret_cast<const sockaddr*>(&Peer), *OutAddress);
        }
        return NewFd;
    }

    int64_t Send(int64_t Socket, const void* Data, size_t Size, int Flags, const FAddress* To)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        // Sends allow only OOB. PEEK, WAITALL and unknown bits are all refused as operation not
        // supported; WAITALL is masked out only so that the check below is the one that refuses
        // it.
        const int LinuxFlags = LinuxMessageFlags(Flags & ~WsaMsgWaitAll);
        if (LinuxFlags < 0 || (Flags & (WsaMsgPeek | WsaMsgWaitAll)) != 0)
        {
            return FailWsa(WsaOperationNotSupported);
        }
        const int Fd = static_cast<int>(Socket);
        sockaddr_storage Linux;
        socklen_t Length = 0;
        // Without To, Length stays 0 and sendto gets a null address, acting as a plain send on a
        // connected socket.
        if (To != nullptr)
        {
            Length = ToLinux(*To, Linux);
        }
        // At most two attempts. The second is made only when the first failed with ECONNREFUSED on
        // a datagram socket, which here means a pending error from an earlier datagram.
        for (int Attempt = 0; Attempt < 2; ++Attempt)
        {
            // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, which maps to a
            // connection reset, instead of raising SIGPIPE.
            const ssize_t Sent = ::sendto(Fd, Data, Size, LinuxFlags | MSG_NOSIGNAL,
                To != nullptr ? reinterpret_cast<sockaddr*>(&Linux) : nullptr, Length);
            if (Sent >= 0)
            {
                // Any successful send shows that a connect under way has finished, so the flag is
                // dropped.
                ClearFlag(Fd, ConnectingFlag);
                return Sent;
            }
            // A refusal pending from an earlier datagram stays on the error queue for the
            // next receive; this datagram still goes out.
            if (errno != ECONNREFUSED || !IsDatagramSocket(Fd))
            {
                break;
            }
        }
        const int Errno = errno;
        // A send that would block re-arms an event selection, so the next chance to write is
        // reported.
        if (Errno == EAGAIN)
        {
            OnSendWouldBlock(Fd);
        }
        return Fail(Errno);
    }

    namespace
    {
        // One receive; a datagram socket's queued error comes first.
        int64_t ReceiveOnce(int Fd, void* Buffer, size_t Size, int LinuxFlags, FAddress* OutFrom)
        {
            const bool bDatagram = IsDatagramSocket(Fd);
            int QueuedError = 0;
            // The queued error is taken before any data, so a port-unreachable entry is reported
            // ahead of datagrams that arrived after it. OutFrom then names the destination that
            // could not be reached.
            if (bDatagram && TakeQueuedError(Fd, QueuedError, OutFrom))
            {
                return FailWsa(QueuedError);
            }
            sockaddr_storage From;
            iovec Vector = { Buffer, Size };
            msghdr Message = {};
            Message.msg_name = &From;
            Message.msg_namelen = sizeof(From);
            Message.msg_iov = &Vector;
            Message.msg_iovlen = 1;
            const ssize_t Received = ::recvmsg(Fd, &Message, LinuxFlags);
            if (Received < 0)
            {
                const int Errno = errno;
                // The reply came while the receive waited: its queue entry names the peer.
                if (bDatagram && Errno == ECONNREFUSED)
                {
                    // When no entry can be found, the call still reports a reset, but OutFrom is
                    // left as it was.
                    if (TakeQueuedError(Fd, QueuedError, OutFrom))
                    {
                        return FailWsa(QueuedError);
                    }
                    return FailWsa(WsaConnectionReset);
                }
                return Fail(Errno);
            }
            // A successful receive likewise shows that a connect under way has finished.
            ClearFlag(Fd, ConnectingFlag);
            if (OutFrom != nullptr)
            {
                // A connected stream returns no peer name, so OutFrom is reset to a default
                // FAddress rather than left as it was.
                if (Message.msg_namelen >= sizeof(sa_family_t))
                {
                    FromLinux(reinterpret_cast<const sockaddr*>(&From), *OutFrom);
                }
                else
                {
                    *OutFrom = FAddress();
                }
            }
            // A datagram longer than Size is reported as a message-size error; only its first Size
            // bytes reach Buffer.
            if ((Message.msg_flags & MSG_TRUNC) != 0)
            {
                return FailWsa(WsaMessageSize);
            }
            return Received;
        }
    }

    int64_t Receive(int64_t Socket, void* Buffer, size_t Size, int Flags, FAddress* OutFrom)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        const int LinuxFlags = LinuxMessageFlags(Flags);
        if (LinuxFlags < 0)
        {
            return FailWsa(WsaOperationNotSupported);
        }
        const int Fd = static_cast<int>(Socket);
        const int64_t Result = ReceiveOnce(Fd, Buffer, Size, LinuxFlags, OutFrom);
        // The hook runs after the receive, whatever the result. A read selection is re-enabled and
        // reported again at once if more is already waiting.
        OnReceiveCalled(Fd);
        return Result;
    }

    int64_t GetLocalAddress(int64_t Socket, FAddress& OutAddress)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        sockaddr_storage Local;
        socklen_t Length = sizeof(Local);
        if (::getsockname(static_cast<int>(Socket), reinterpret_cast<sockaddr*>(&Local), &Length) != 0)
        {
            return Fail(errno);
        }
        // Only IPv4 and IPv6 local addresses are returned; other families, such as a local Unix
        // socket, are refused.
        if (Local.ss_family != AF_INET && Local.ss_family != AF_INET6)
        {
            return FailWsa(WsaAddressFamilyNotSupported);
        }
        FromLinux(reinterpret_cast<const sockaddr*>(&Local), OutAddress);
        return 0;
    }

    // Sets or clears one bit of a descriptor's flags (status flags or descriptor flags).
    int64_t SetDescriptorFlag(int64_t Socket, int GetCommand, int SetCommand, int Bit, bool bOn)
    {
        // Read-modify-write keeps the other bits. GetCommand and SetCommand form a pair, either
        // F_GETFL/F_SETFL or F_GETFD/F_SETFD. Socket is not checked here; each caller checks it
        // first.
        const int Fd = static_cast<int>(Socket);
        const int Flags = fcntl(Fd, GetCommand);
        if (Flags < 0)
        {
            return Fail(errno);
        }
        const int NewFlags = bOn ? (Flags | Bit) : (Flags & ~Bit);
        return fcntl(Fd, SetCommand, NewFlags) == 0 ? 0 : Fail(errno);
    }

    int64_t SetNonBlocking(int64_t Socket, bool bNonBlocking)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        return SetDescriptorFlag(Socket, F_GETFL, F_SETFL, O_NONBLOCK, bNonBlocking);
    }

    bool IsDatagram(int64_t Socket)
    {
        return ValidDescriptor(Socket) && IsDatagramSocket(static_cast<int>(Socket));
    }

    int64_t PendingBytes(int64_t Socket)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        // FIONREAD gives the number of bytes waiting to be read.
        int Bytes = 0;
        if (::ioctl(static_cast<int>(Socket), FIONREAD, &Bytes) != 0)
        {
            return Fail(errno);
        }
        return Bytes;
    }

    namespace
    {
        // The two multicast options are passed as a single byte; all the others are passed as an
        // int.
        bool LinuxOption(EOption Option, int& OutLevel, int& OutName, bool& bOutByte)
        {
            bOutByte = false;
            switch (Option)
            {
            case EOption::ReuseAddress: OutLevel = SOL_SOCKET; OutName = SO_REUSEADDR; return true;
            case EOption::Broadcast: OutLevel = SOL_SOCKET; OutName = SO_BROADCAST; return true;
            case EOption::SendBuffer: OutLevel = SOL_SOCKET; OutName = SO_SNDBUF; return true;
            case EOption::ReceiveBuffer: OutLevel = SOL_SOCKET; OutName = SO_RCVBUF; return true;
            case EOption::MulticastTtl: OutLevel = IPPROTO_IP; OutName = IP_MULTICAST_TTL; bOutByte = true; return true;
            case EOption::MulticastLoop: OutLevel = IPPROTO_IP; OutName = IP_MULTICAST_LOOP; bOutByte = true; return true;
            case EOption::NoDelay: OutLevel = IPPROTO_TCP; OutName = TCP_NODELAY; return true;
            default: return false;
            }
        }
    }

    int64_t SetIntOption(int64_t Socket, EOption Option, int Value)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        int Level = 0;
        int Name = 0;
        bool bByte = false;
        if (!LinuxOption(Option, Level, Name, bByte))
        {
            return FailWsa(WsaNoProtocolOption);
        }
        const int Fd = static_cast<int>(Socket);
        int Result;
        if (bByte)
        {
            // Only the low 8 bits of Value are passed, so 257 becomes 1.
            const unsigned char Byte = static_cast<unsigned char>(Value);
            Result = ::setsockopt(Fd, Level, Name, &Byte, sizeof(Byte));
        }
        else
        {
            Result = ::setsockopt(Fd, Level, Name, &Value, sizeof(Value));
        }
        return Result == 0 ? 0 : Fail(errno);
    }

    int64_t GetIntOption(int64_t Socket, EOption Option, int& OutValue)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        int Level = 0;
        int Name = 0;
        bool bByte = false;
        if (!LinuxOption(Option, Level, Name, bByte))
        {
            return FailWsa(WsaNoProtocolOption);
        }
        int Value = 0;
        socklen_t Length = sizeof(Value);
        if (::getsockopt(static_cast<int>(Socket), Level, Name, &Value, &Length) != 0)
        {
            return Fail(errno);
        }
        // When the kernel returns a single byte, only the low byte of Value is taken.
        OutValue = Length == 1 ? static_cast<unsigned char>(Value & 0xFF) : Value;
        return 0;
    }

    int64_t SetLinger(int64_t Socket, bool bOn, int Seconds)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        ::linger Value = { bOn ? 1 : 0, Seconds };
        return ::setsockopt(static_cast<int>(Socket), SOL_SOCKET, SO_LINGER, &Value, sizeof(Value)) == 0 ? 0 : Fail(errno);
    }

    int64_t GetLinger(int64_t Socket, bool& bOutOn, int& OutSeconds)
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        ::linger Value = {};
        socklen_t Length = sizeof(Value);
        if (::getsockopt(static_cast<int>(Socket), SOL_SOCKET, SO_LINGER, &Value, &Length) != 0)
        {
            return Fail(errno);
        }
        bOutOn = Value.l_onoff != 0;
        OutSeconds = Value.l_linger;
        return 0;
    }

    int64_t SetMembership(int64_t Socket, bool bJoin, const uint8_t Group[4], const uint8_t Interface[4])
    {
        if (!ValidDescriptor(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        // Group and interface are four IPv4 address bytes each, copied as they are, so they are
        // expected in network order.
        ip_mreq Request;
        std::memcpy(&Request.imr_multiaddr, Group, 4);
        std::memcpy(&Request.imr_interface, Interface, 4);
        const int Name = bJoin ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP;
        return ::setsockopt(static_cast<int>(Socket), IPPROTO_IP, Name, &Request, sizeof(Request)) == 0 ? 0 : Fail(errno);
    }

    // A negative timeout waits without limit, and zero checks once without waiting. Count must lie
    // within 1..MaxEntries. Each entry's three wishes become one pollfd, and its three Ready flags
    // are written back after the wait.
    int64_t Wait(FWaitEntry* Entries, int Count, int64_t TimeoutMicroseconds)
    {
        constexpr int MaxEntries = 3 * 64;
        if (Count <= 0 || Count > MaxEntries)
        {
            return FailWsa(WsaInvalid);
        }
        pollfd Polls[MaxEntries];
        for (int Index = 0; Index < Count; ++Index)
        {
            if (!ValidDescriptor(Entries[Index].Socket))
            {
                return FailWsa(WsaNotSocket);
            }
            Polls[Index].fd = static_cast<int>(Entries[Index].Socket);
            Polls[Index].events = static_cast<short>((Entries[Index].bRead ? POLLIN : 0) | (Entries[Index].bWrite ? POLLOUT : 0)
                | (Entries[Index].bExcept ? POLLPRI : 0));
            Polls[Index].revents = 0;
        }
        // The timeout becomes a deadline on the monotonic clock, so a wait restarted after EINTR
        // lasts only for the time left. For example, 1500000 left gives tv_sec 1 and tv_nsec
        // 500000000.
        const int64_t Deadline = TimeoutMicroseconds >= 0 ? MonotonicMicroseconds() + TimeoutMicroseconds : -1;
        for (;;)
        {
            timespec Remaining;
            timespec* RemainingPointer = nullptr;
            if (Deadline >= 0)
            {
                int64_t Left = Deadline - MonotonicMicroseconds();
                if (Left < 0)
                {
                    // A deadline already passed becomes a zero timeout, a final check that does
                    // not wait, rather than a negative timespec.
                    Left = 0;
                }
                Remaining.tv_sec = static_cast<time_t>(Left / 1000000);
                Remaining.tv_nsec = static_cast<long>((Left % 1000000) * 1000);
                RemainingPointer = &Remaining;
            }
            const int Result = ::ppoll(Polls, static_cast<nfds_t>(Count), RemainingPointer, nullptr);
            if (Result >= 0)
            {
                break;
            }
            if (errno != EINTR)
            {
                return Fail(errno);
            }
        }
        // The result counts the flags that were set, so a socket that is both readable and
        // writable counts 2.
        int64_t Ready = 0;
        for (int Index = 0; Index < Count; ++Index)
        {
            FWaitEntry& Entry = Entries[Index];
            const short Events = Polls[Index].revents;
            // One invalid descriptor fails the whole call, although the flags of earlier entries
            // have already been written.
            if (Events & POLLNVAL)
            {
                return FailWsa(WsaNotSocket);
            }
            // An error or hang-up counts as readable, so the next receive reports what happened.
            const bool bError = (Events & (POLLERR | POLLHUP)) != 0;
            const bool bConnecting = HasFlag(Polls[Index].fd, ConnectingFlag);
            // On a socket whose connect is under way, POLLERR means the connect failed. That is
            // reported only as an exception; read and write are suppressed.
            const bool bFailedConnect = bConnecting && (Events & POLLERR) != 0;
            // POLLOUT without an error means the connect is done, so the flag is dropped. POLLOUT
            // can only appear when the entry asked for write.
            if (bConnecting && !bFailedConnect && (Events & POLLOUT) != 0)
            {
                ClearFlag(Polls[Index].fd, ConnectingFlag);
            }
            Entry.bReadReady = Entry.bRead && !bFailedConnect && ((Events & POLLIN) != 0 || bError);
            Entry.bWriteReady = Entry.bWrite && !bFailedConnect && (Events & POLLOUT) != 0;
            Entry.bExceptReady = Entry.bExcept && ((Events & POLLPRI) != 0 || bFailedConnect);
            Ready += (Entry.bReadReady ? 1 : 0) + (Entry.bWriteReady ? 1 : 0) + (Entry.bExceptReady ? 1 : 0);
        }
        return Ready;
    }

    int64_t HostName(char* Buffer, size_t Size)
    {
        // The name is forced to end at HOST_NAME_MAX, since gethostname need not terminate a
        // truncated name.
        char Name[HOST_NAME_MAX + 1];
        if (::gethostname(Name, sizeof(Name)) != 0)
        {
            return Fail(errno);
        }
        Name[HOST_NAME_MAX] = 0;
        const size_t Length = std::strlen(Name);
        // Size must hold the name and its terminator, so "host" needs 5. A smaller buffer gives
        // WsaFault and is left unwritten.
        if (Length + 1 > Size)
        {
            return FailWsa(WsaFault);
        }
        std::memcpy(Buffer, Name, Length + 1);
        return 0;
    }

    int64_t Resolve(const char* Node, const char* Service, int Flags, int Family, int Type, int Protocol,
        void (*Visit)(const FResolved&, void*), void* Context, char* OutCanonicalName, size_t CanonicalNameSize)
    {
        const int LinuxFamilyValue = LinuxFamily(Family);
        if (LinuxFamilyValue < 0)
        {
            return FailWsa(WsaAddressFamilyNotSupported);
        }
        addrinfo Hints = {};
        // Only these three bits are passed on; any others in Flags are dropped.
        Hints.ai_flags = Flags & (AI_PASSIVE | AI_CANONNAME | AI_NUMERICHOST);
        Hints.ai_family = LinuxFamilyValue;
        Hints.ai_socktype = Type;
        Hints.ai_protocol = Protocol;
        addrinfo* Results = nullptr;
        const int Status = ::getaddrinfo(Node, Service, &Hints, &Results);
        switch (Status)
        {
        case 0: break;
        case EAI_AGAIN: return FailWsa(WsaTryAgain);
        case EAI_BADFLAGS: return FailWsa(WsaInvalid);
        case EAI_FAIL: return FailWsa(WsaNoRecovery);
        case EAI_FAMILY: return FailWsa(WsaAddressFamilyNotSupported);
        case EAI_MEMORY: return FailWsa(WsaNotEnoughMemory);
        case EAI_SERVICE: return FailWsa(WsaTypeNotFound);
        case EAI_SOCKTYPE: return FailWsa(WsaSocketTypeNotSupported);
        case EAI_SYSTEM: return Fail(errno);
        // Unlisted statuses, such as an unknown name, become host not found. EAI_SYSTEM takes its
        // cause from errno.
        default: return FailWsa(WsaHostNotFound);
        }
        // The canonical name comes from the first result only. It is empty when there is none and
        // cut to fit the buffer.
        if (OutCanonicalName != nullptr && CanonicalNameSize > 0)
        {
            OutCanonicalName[0] = 0;
            if (Results != nullptr && Results->ai_canonname != nullptr)
            {
                std::snprintf(OutCanonicalName, CanonicalNameSize, "%s", Results->ai_canonname);
            }
        }
        // Entries that are neither IPv4 nor IPv6 are skipped. Visit gets each remaining result in
        // order, as a local copy that is gone once the call returns.
        for (const addrinfo* Entry = Results; Entry != nullptr; Entry = Entry->ai_next)
        {
            if (Entry->ai_addr == nullptr || (Entry->ai_family != AF_INET && Entry->ai_family != AF_INET6))
            {
                continue;
            }
            FResolved Resolved;
            Resolved.Family = Entry->ai_family == AF_INET ? FamilyIPv4 : FamilyIPv6;
            Resolved.Type = Entry->ai_socktype;
            Resolved.Protocol = Entry->ai_protocol;
            FromLinux(Entry->ai_addr, Resolved.Address);
            Visit(Resolved, Context);
        }
        ::freeaddrinfo(Results);
        return 0;
    }

    int64_t AddressText(const FAddress& Address, char* Buffer, size_t Size)
    {
        // A family that is not IPv6 is printed as IPv4. A buffer too small for the text (ENOSPC)
        // is reported as a fault.
        const int Family = Address.Family == FamilyIPv6 ? AF_INET6 : AF_INET;
        if (::inet_ntop(Family, Address.Bytes, Buffer, static_cast<socklen_t>(Size)) == nullptr)
        {
            return Fail(errno == ENOSPC ? EFAULT : errno);
        }
        return 0;
    }

    // fstat and S_ISSOCK mean that an open file or pipe descriptor is not taken as a socket.
    bool IsSocket(int64_t Socket)
    {
        struct stat Info;
        return ValidDescriptor(Socket) && fstat(static_cast<int>(Socket), &Info) == 0 && S_ISSOCK(Info.st_mode);
    }

    int64_t SetInheritable(int64_t Socket, bool bInheritable)
    {
        if (!IsSocket(Socket))
        {
            return FailWsa(WsaNotSocket);
        }
        // Inheritable means FD_CLOEXEC is clear, so the flag is set exactly when bInheritable is
        // false.
        return SetDescriptorFlag(Socket, F_GETFD, F_SETFD, FD_CLOEXEC, !bInheritable);
    }

    // Returns false only when getifaddrs fails. Each interface's index, type and up state come
    // from the first entry bearing its name. Entries of other families still create the interface
    // but add no address.
    bool ListInterfaces(void (*Visit)(const FInterfaceAddress&, void*), void* Context)
    {
        ifaddrs* List = nullptr;
        if (::getifaddrs(&List) != 0)
        {
            return false;
        }
        // Interfaces in the order they first appear; each is reported with every IP address
        // it has, or once without one.
        for (const ifaddrs* Entry = List; Entry != nullptr; Entry = Entry->ifa_next)
        {
            bool bSeenBefore = false;
            for (const ifaddrs* Earlier = List; Earlier != Entry; Earlier = Earlier->ifa_next)
            {
                if (std::strcmp(Earlier->ifa_name, Entry->ifa_name) == 0)
                {
                    bSeenBefore = true;
                    break;
                }
            }
            if (bSeenBefore)
            {
                continue;
            }
            FInterfaceAddress Interface;
            std::snprintf(Interface.Name, sizeof(Interface.Name), "%s", Entry->ifa_name);
            // if_nametoindex gives 0 for a name it cannot find.
            Interface.Index = if_nametoindex(Entry->ifa_name);
            Interface.Type = InterfaceType(Entry->ifa_name);
            Interface.bUp = (Entry->ifa_flags & IFF_UP) != 0;
            bool bAnyAddress = false;
            for (const ifaddrs* Same = Entry; Same != nullptr; Same = Same->ifa_next)
            {
                if (std::strcmp(Same->ifa_name, Entry->ifa_name) != 0 || Same->ifa_addr == nullptr
                    || (Same->ifa_addr->sa_family != AF_INET && Same->ifa_addr->sa_family != AF_INET6))
                {
                    continue;
                }
                // Each visit gets a copy with bHasAddress set, so Interface stays without an
                // address for the single visit made when no address is found.
                FInterfaceAddress WithAddress = Interface;
                WithAddress.bHasAddress = true;
                FromLinux(Same->ifa_addr, WithAddress.Address);
                Visit(WithAddress, Context);
                bAnyAddress = true;
            }
            if (!bAnyAddress)
            {
                Visit(Interface, Context);
            }
        }
        ::freeifaddrs(List);
        return true;
    }
}

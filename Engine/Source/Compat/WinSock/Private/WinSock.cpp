// WinSock's calls over the Linux side (PosixSockets): addresses and options are checked
// and translated here, errors become the calling thread's last WinSock error.
#include "WinSock2.h"

#include "PosixSockets.h"
#include "WinSockImpairmentHooks.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

using PosixSockets::FAddress;

namespace
{
    // WinSock's last error is the thread's Win32 last error: GetLastError after a failed
    // socket call reads the same number as WSAGetLastError.
    struct FLastWinSockError
    {
        // Assigning an error number stores it with SetLastError, so every later read through this
        // object on the same thread sees it until another call overwrites it.
        FLastWinSockError& operator=(int Error)
        {
            SetLastError(static_cast<DWORD>(Error));
            return *this;
        }
        // Reading converts the thread's DWORD last error back to int, so WSAGetLastError and
        // GetLastError agree.
        operator int() const { return static_cast<int>(GetLastError()); }
    };
    // One shared object is enough, because the error it reads and writes is per thread.
    FLastWinSockError GLastWinSockError;
    // Counts successful WSAStartup calls not yet matched by WSACleanup; a value above zero means
    // WinSock is started.
    std::atomic<int> GStartupCount{0};

    bool IsStarted()
    {
        // The acquire load pairs with the acq_rel updates in WSAStartup and WSACleanup.
        if (GStartupCount.load(std::memory_order_acquire) > 0)
        {
            return true;
        }
        // A false result has already set WSANOTINITIALISED, so callers only return their own
        // failure value.
        GLastWinSockError = WSANOTINITIALISED;
        return false;
    }

    // SOCKET_ERROR for a negated error number (which becomes the last error), else the value.
    int Result(int64_t Value)
    {
        // The layer reports failure as a negated WinSock error. For example, -N stores N as the
        // last error and returns SOCKET_ERROR, while 0 or a positive byte count passes through
        // unchanged.
        if (Value < 0)
        {
            GLastWinSockError = static_cast<int>(-Value);
            return SOCKET_ERROR;
        }
        return static_cast<int>(Value);
    }

    // Stores Error as the last error and returns SOCKET_ERROR, for checks made before the layer is
    // called.
    int Fail(int Error)
    {
        GLastWinSockError = Error;
        return SOCKET_ERROR;
    }

    int64_t Descriptor(SOCKET Socket)
    {
        // INVALID_SOCKET and any handle above 0x7FFFFFFF become -1, which the layer then gets as
        // the descriptor. Other handles pass through as the descriptor number, e.g. 5 stays 5.
        return Socket == INVALID_SOCKET || Socket > 0x7FFFFFFFu ? -1 : static_cast<int64_t>(Socket);
    }

    // Reads a WinSock address of NameLength bytes; 0 or the WinSock error.
    int ReadAddress(const sockaddr* Name, int NameLength, FAddress& Out)
    {
        // The sockaddr_in size is checked before sa_family is read, so even an IPv6 address must
        // pass it first and then the larger sockaddr_in6 check.
        if (Name == nullptr || NameLength < static_cast<int>(sizeof(sockaddr_in)))
        {
            return WSAEFAULT;
        }
        // Resetting Out leaves FlowInfo, ScopeId and the unused address bytes zero for IPv4.
        Out = FAddress();
        if (Name->sa_family == AF_INET)
        {
            const sockaddr_in* In4 = reinterpret_cast<const sockaddr_in*>(Name);
            Out.Family = PosixSockets::FamilyIPv4;
            // Port and address bytes are copied as stored, so they stay in network byte order
            // inside FAddress.
            std::memcpy(Out.Port, &In4->sin_port, 2);
            std::memcpy(Out.Bytes, &In4->sin_addr, 4);
            return 0;
        }
        if (Name->sa_family == AF_INET6)
        {
            if (NameLength < static_cast<int>(sizeof(sockaddr_in6)))
            {
                return WSAEFAULT;
            }
            const sockaddr_in6* In6 = reinterpret_cast<const sockaddr_in6*>(Name);
            Out.Family = PosixSockets::FamilyIPv6;
            std::memcpy(Out.Port, &In6->sin6_port, 2);
            Out.FlowInfo = In6->sin6_flowinfo;
            std::memcpy(Out.Bytes, &In6->sin6_addr, 16);
            Out.ScopeId = In6->sin6_scope_id;
            return 0;
        }
        // Any family other than AF_INET and AF_INET6 is refused after the length check.
        return WSAEAFNOSUPPORT;
    }

    // Bytes a WinSock address of this family takes.
    int AddressSize(const FAddress& Address)
    {
        // Any family other than IPv6 is sized as sockaddr_in, matching what FillAddress writes for
        // it.
        return Address.Family == PosixSockets::FamilyIPv6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
    }

    // Writes a whole sockaddr_in6 or sockaddr_in to Out without a length check, so the caller must
    // provide room for AddressSize bytes.
    void FillAddress(const FAddress& In, void* Out)
    {
        if (In.Family == PosixSockets::FamilyIPv6)
        {
            sockaddr_in6 In6 = {};
            In6.sin6_family = AF_INET6;
            std::memcpy(&In6.sin6_port, In.Port, 2);
            In6.sin6_flowinfo = In.FlowInfo;
            std::memcpy(&In6.sin6_addr, In.Bytes, 16);
            In6.sin6_scope_id = In.ScopeId;
            std::memcpy(Out, &In6, sizeof(In6));
            return;
        }
        sockaddr_in In4 = {};
        // A family that is neither IPv6 nor IPv4 is written as AF_UNSPEC with whatever port and
        // first four bytes it holds.
        In4.sin_family = static_cast<short>(In.Family == PosixSockets::FamilyIPv4 ? AF_INET : AF_UNSPEC);
        std::memcpy(&In4.sin_port, In.Port, 2);
        std::memcpy(&In4.sin_addr, In.Bytes, 4);
        std::memcpy(Out, &In4, sizeof(In4));
    }

    // Writes an address to a caller's buffer of *Length bytes; 0, or WSAEFAULT when it does
    // not fit. *Length becomes the address's size.
    int WriteAddress(const FAddress& Address, sockaddr* Out, int* Length)
    {
        // A null buffer or length means the caller does not want the address; this counts as
        // success and nothing is written.
        if (Out == nullptr || Length == nullptr)
        {
            return 0;
        }
        const int Size = AddressSize(Address);
        // The size check comes before any byte is written, so a buffer that is too small is left
        // untouched and *Length keeps the caller's value.
        if (*Length < Size)
        {
            return WSAEFAULT;
        }
        FillAddress(Address, Out);
        *Length = Size;
        return 0;
    }

    // Always swaps the two bytes, e.g. 0x1234 becomes 0x3412; applying it twice restores the
    // value.
    constexpr u_short Swap16(u_short Value)
    {
        return static_cast<u_short>(((Value & 0xFFu) << 8) | ((Value >> 8) & 0xFFu));
    }

    // Reverses all four bytes, e.g. 0x11223344 becomes 0x44332211.
    constexpr ULONG Swap32(ULONG Value)
    {
        return ((Value & 0xFFu) << 24) | ((Value & 0xFF00u) << 8) | ((Value >> 8) & 0xFF00u) | ((Value >> 24) & 0xFFu);
    }
}

int WSAStartup(WORD VersionRequested, LPWSADATA Data)
{
    // The low byte is the major version and the high byte the minor, matching MAKEWORD(major,
    // minor). MAKEWORD(3,0) and MAKEWORD(2,5) give 2.2, while MAKEWORD(1,1) stays 1.1.
    const BYTE Major = static_cast<BYTE>(VersionRequested & 0xFF);
    const BYTE Minor = static_cast<BYTE>(VersionRequested >> 8);
    // These failures are returned directly and do not touch the last error or the startup count.
    if (Data == nullptr)
    {
        return WSAEFAULT;
    }
    if (Major == 0)
    {
        return WSAVERNOTSUPPORTED;
    }
    std::memset(Data, 0, sizeof(*Data));
    // The version in use is the one asked for, up to 2.2.
    Data->wVersion = (Major > 2 || (Major == 2 && Minor > 2)) ? MAKEWORD(2, 2) : VersionRequested;
    Data->wHighVersion = MAKEWORD(2, 2);
    std::snprintf(Data->szDescription, sizeof(Data->szDescription), "WinSock 2.0");
    std::snprintf(Data->szSystemStatus, sizeof(Data->szSystemStatus), "Running");
    Data->iMaxSockets = 0;
    Data->iMaxUdpDg = 0;
    // Each successful call adds one, so every WSAStartup needs its own WSACleanup before the count
    // is back to zero.
    GStartupCount.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

int WSACleanup()
{
    // On failure compare_exchange_weak reloads Count, so concurrent cleanups each take one and the
    // count never goes below zero.
    int Count = GStartupCount.load(std::memory_order_acquire);
    while (Count > 0)
    {
        if (GStartupCount.compare_exchange_weak(Count, Count - 1, std::memory_order_acq_rel))
        {
            return 0;
        }
    }
    // Reached when the count is zero, i.e. more cleanups than startups.
    return Fail(WSANOTINITIALISED);
}

int WSAGetLastError()
{
    return GLastWinSockError;
}

void WSASetLastError(int Error)
{
    GLastWinSockError = Error;
}

SOCKET socket(int Family, int Type, int Protocol)
{
    // socket, gethostname and getaddrinfo check the startup count; the other calls here go
    // straight to the layer.
    if (!IsStarted())
    {
        return INVALID_SOCKET;
    }
    const int64_t Socket = PosixSockets::OpenSocket(Family, Type, Protocol);
    if (Socket < 0)
    {
        GLastWinSockError = static_cast<int>(-Socket);
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(Socket);
}

int closesocket(SOCKET Socket)
{
    // The impairment queue is keyed by descriptor number, so it is dropped before the close lets a
    // later socket receive the same number.
    WinSockCompat::ForgetImpairedSocket(Descriptor(Socket));
    return Result(PosixSockets::CloseSocket(Descriptor(Socket)));
}

int bind(SOCKET Socket, const sockaddr* Name, int NameLength)
{
    FAddress Address;
    if (const int Error = ReadAddress(Name, NameLength, Address))
    {
        return Fail(Error);
    }
    return Result(PosixSockets::Bind(Descriptor(Socket), Address));
}

int connect(SOCKET Socket, const sockaddr* Name, int NameLength)
{
    FAddress Address;
    if (const int Error = ReadAddress(Name, NameLength, Address))
    {
        return Fail(Error);
    }
    return Result(PosixSockets::Connect(Descriptor(Socket), Address));
}

int listen(SOCKET Socket, int Backlog)
{
    return Result(PosixSockets::Listen(Descriptor(Socket), Backlog));
}

SOCKET accept(SOCKET Socket, sockaddr* Address, int* AddressLength)
{
    // The caller's buffer is checked before accepting, so a missing or short buffer fails without
    // taking a connection off the queue.
    if (Address != nullptr && (AddressLength == nullptr || *AddressLength < static_cast<int>(sizeof(sockaddr_in))))
    {
        GLastWinSockError = WSAEFAULT;
        return INVALID_SOCKET;
    }
    FAddress Peer;
    const int64_t NewSocket = PosixSockets::Accept(Descriptor(Socket), &Peer);
    if (NewSocket < 0)
    {
        GLastWinSockError = static_cast<int>(-NewSocket);
        return INVALID_SOCKET;
    }
    // An IPv6 peer may still not fit a buffer sized for sockaddr_in. The accepted connection is
    // then closed and WSAEFAULT is reported.
    if (const int Error = WriteAddress(Peer, Address, AddressLength))
    {
        PosixSockets::CloseSocket(NewSocket);
        GLastWinSockError = Error;
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(NewSocket);
}

int send(SOCKET Socket, const char* Buffer, int Length, int Flags)
{
    // A zero length with a null buffer is allowed; only a positive length needs a buffer.
    if (Length < 0 || (Buffer == nullptr && Length > 0))
    {
        return Fail(WSAEFAULT);
    }
    return Result(PosixSockets::Send(Descriptor(Socket), Buffer, static_cast<size_t>(Length), Flags, nullptr));
}

int sendto(SOCKET Socket, const char* Buffer, int Length, int Flags, const sockaddr* To, int ToLength)
{
    if (Length < 0 || (Buffer == nullptr && Length > 0))
    {
        return Fail(WSAEFAULT);
    }
    // Without a destination the data goes out as a plain send, and ToLength is not looked at.
    if (To == nullptr)
    {
        return Result(PosixSockets::Send(Descriptor(Socket), Buffer, static_cast<size_t>(Length), Flags, nullptr));
    }
    FAddress Address;
    if (const int Error = ReadAddress(To, ToLength, Address))
    {
        return Fail(Error);
    }
    return Result(PosixSockets::Send(Descriptor(Socket), Buffer, static_cast<size_t>(Length), Flags, &Address));
}

int recv(SOCKET Socket, char* Buffer, int Length, int Flags)
{
    if (Length < 0 || (Buffer == nullptr && Length > 0))
    {
        return Fail(WSAEFAULT);
    }
    return Result(PosixSockets::Receive(Descriptor(Socket), Buffer, static_cast<size_t>(Length), Flags, nullptr));
}

int recvfrom(SOCKET Socket, char* Buffer, int Length, int Flags, sockaddr* From, int* FromLength)
{
    if (Length < 0 || (Buffer == nullptr && Length > 0))
    {
        return Fail(WSAEFAULT);
    }
    // From is optional, but when given it needs at least a sockaddr_in-sized length before
    // anything is received.
    if (From != nullptr && (FromLength == nullptr || *FromLength < static_cast<int>(sizeof(sockaddr_in))))
    {
        return Fail(WSAEFAULT);
    }
    FAddress Sender;
    // Unlike recv, this goes through the impairment layer, which may hold, drop, duplicate or
    // reorder loopback datagrams.
    const int64_t Received = WinSockCompat::ReceiveImpaired(Descriptor(Socket), Buffer, static_cast<size_t>(Length), Flags, &Sender);
    // A failed receive still names the sender when it has one (a truncated datagram, a
    // port-unreachable reply).
    if (Sender.Family != PosixSockets::FamilyUnspecified)
    {
        // A failure to write the sender replaces the receive's own result, including a successful
        // byte count.
        if (const int Error = WriteAddress(Sender, From, FromLength))
        {
            return Fail(Error);
        }
    }
    return Result(Received);
}

int getsockname(SOCKET Socket, sockaddr* Name, int* NameLength)
{
    if (Name == nullptr || NameLength == nullptr)
    {
        return Fail(WSAEFAULT);
    }
    FAddress Local;
    // Layer errors arrive negated, so Result turns them into the last error and SOCKET_ERROR.
    const int64_t Status = PosixSockets::GetLocalAddress(Descriptor(Socket), Local);
    if (Status < 0)
    {
        return Result(Status);
    }
    if (const int Error = WriteAddress(Local, Name, NameLength))
    {
        return Fail(Error);
    }
    return 0;
}

namespace
{
    // The layer's option for a WinSock level and name; false when the layer has none.
    bool FindOption(int Level, int OptionName, PosixSockets::EOption& Out)
    {
        using PosixSockets::EOption;
        // Only the names listed map to a layer option; any other level or name, including all
        // IPv6-level options, makes the caller fail with WSAENOPROTOOPT.
        if (Level == SOL_SOCKET)
        {
            switch (OptionName)
            {
            case SO_REUSEADDR: Out = EOption::ReuseAddress; return true;
            case SO_BROADCAST: Out = EOption::Broadcast; return true;
            case SO_LINGER: Out = EOption::Linger; return true;
            case SO_SNDBUF: Out = EOption::SendBuffer; return true;
            case SO_RCVBUF: Out = EOption::ReceiveBuffer; return true;
            default: return false;
            }
        }
        if (Level == IPPROTO_IP)
        {
            switch (OptionName)
            {
            case IP_MULTICAST_TTL: Out = EOption::MulticastTtl; return true;
            case IP_MULTICAST_LOOP: Out = EOption::MulticastLoop; return true;
            case IP_ADD_MEMBERSHIP: Out = EOption::AddMembership; return true;
            case IP_DROP_MEMBERSHIP: Out = EOption::DropMembership; return true;
            default: return false;
            }
        }
        if (Level == IPPROTO_TCP && OptionName == TCP_NODELAY)
        {
            Out = EOption::NoDelay;
            return true;
        }
        return false;
    }
}

int setsockopt(SOCKET Socket, int Level, int OptionName, const char* OptionValue, int OptionLength)
{
    using PosixSockets::EOption;
    EOption Option;
    // An unknown option is reported before the value pointer is checked, so it gets WSAENOPROTOOPT
    // even when OptionValue is null.
    if (!FindOption(Level, OptionName, Option))
    {
        return Fail(WSAENOPROTOOPT);
    }
    if (OptionValue == nullptr || OptionLength <= 0)
    {
        return Fail(WSAEFAULT);
    }
    const int64_t Fd = Descriptor(Socket);
    switch (Option)
    {
    case EOption::Linger:
    {
        if (OptionLength < static_cast<int>(sizeof(linger)))
        {
            return Fail(WSAEFAULT);
        }
        // The value is copied out rather than read in place, so the caller's buffer needs no
        // particular alignment.
        linger Value;
        std::memcpy(&Value, OptionValue, sizeof(Value));
        // A nonzero l_onoff turns lingering on, with l_linger as the time passed to the layer.
        return Result(PosixSockets::SetLinger(Fd, Value.l_onoff != 0, Value.l_linger));
    }
    case EOption::AddMembership:
    case EOption::DropMembership:
    {
        if (OptionLength < static_cast<int>(sizeof(ip_mreq)))
        {
            return Fail(WSAEFAULT);
        }
        ip_mreq Request;
        std::memcpy(&Request, OptionValue, sizeof(Request));
        // Only IPv4 group and interface addresses are passed, as four raw bytes each in network
        // order.
        uint8_t Group[4];
        uint8_t Interface[4];
        std::memcpy(Group, &Request.imr_multiaddr, 4);
        std::memcpy(Interface, &Request.imr_interface, 4);
        return Result(PosixSockets::SetMembership(Fd, Option == EOption::AddMembership, Group, Interface));
    }
    case EOption::MulticastTtl:
    case EOption::MulticastLoop:
    {
        // One byte or a whole int.
        int Value = static_cast<unsigned char>(OptionValue[0]);
        // A one-byte value such as 0x05 gives 5; with four or more bytes the whole int replaces
        // it.
        if (OptionLength >= static_cast<int>(sizeof(int)))
        {
            std::memcpy(&Value, OptionValue, sizeof(int));
        }
        return Result(PosixSockets::SetIntOption(Fd, Option, Value));
    }
    default:
    {
        // Buffer sizes must come as a full int; shorter values are refused further down.
        int Value = 0;
        if (OptionLength >= static_cast<int>(sizeof(int)))
        {
            std::memcpy(&Value, OptionValue, sizeof(int));
        }
        else if (Option == EOption::NoDelay || Option == EOption::ReuseAddress || Option == EOption::Broadcast)
        {
            // Boolean options may come as one byte.
            Value = OptionValue[0] != 0;
        }
        else
        {
            return Fail(WSAEFAULT);
        }
        return Result(PosixSockets::SetIntOption(Fd, Option, Value));
    }
    }
}

int getsockopt(SOCKET Socket, int Level, int OptionName, char* OptionValue, int* OptionLength)
{
    using PosixSockets::EOption;
    EOption Option;
    // Membership options can only be set, so reading them is refused like an unknown option.
    if (!FindOption(Level, OptionName, Option) || Option == EOption::AddMembership || Option == EOption::DropMembership)
    {
        return Fail(WSAENOPROTOOPT);
    }
    if (OptionValue == nullptr || OptionLength == nullptr)
    {
        return Fail(WSAEFAULT);
    }
    const int64_t Fd = Descriptor(Socket);
    if (Option == EOption::Linger)
    {
        if (*OptionLength < static_cast<int>(sizeof(linger)))
        {
            return Fail(WSAEFAULT);
        }
        bool bOn = false;
        int Seconds = 0;
        const int64_t Status = PosixSockets::GetLinger(Fd, bOn, Seconds);
        if (Status < 0)
        {
            return Result(Status);
        }
        // The layer's int seconds are narrowed to the USHORT l_linger field.
        const linger Value = { static_cast<USHORT>(bOn ? 1 : 0), static_cast<USHORT>(Seconds) };
        std::memcpy(OptionValue, &Value, sizeof(Value));
        *OptionLength = sizeof(Value);
        return 0;
    }
    int Value = 0;
    const int64_t Status = PosixSockets::GetIntOption(Fd, Option, Value);
    if (Status < 0)
    {
        return Result(Status);
    }
    // A buffer of at least an int gets the whole int, and *OptionLength becomes sizeof(int).
    if (*OptionLength >= static_cast<int>(sizeof(int)))
    {
        std::memcpy(OptionValue, &Value, sizeof(int));
        *OptionLength = sizeof(int);
        return 0;
    }
    // The multicast options also fit a one-byte buffer, e.g. a TTL of 64 comes back as the single
    // byte 64.
    if (*OptionLength >= 1 && (Option == EOption::MulticastTtl || Option == EOption::MulticastLoop))
    {
        OptionValue[0] = static_cast<char>(Value);
        *OptionLength = 1;
        return 0;
    }
    return Fail(WSAEFAULT);
}

int ioctlsocket(SOCKET Socket, long Command, u_long* Argument)
{
    if (Argument == nullptr)
    {
        return Fail(WSAEFAULT);
    }
    const int64_t Fd = Descriptor(Socket);
    if (Command == FIONBIO)
    {
        // Any nonzero argument turns non-blocking mode on; zero turns it off.
        return Result(PosixSockets::SetNonBlocking(Fd, *Argument != 0));
    }
    if (Command == FIONREAD)
    {
        const int64_t Pending = PosixSockets::PendingBytes(Fd);
        if (Pending < 0)
        {
            return Result(Pending);
        }
        *Argument = static_cast<u_long>(Pending);
        return 0;
    }
    // Any command other than FIONBIO and FIONREAD is refused.
    return Fail(WSAEINVAL);
}

int select(int NumberOfSockets, fd_set* ReadSet, fd_set* WriteSet, fd_set* ExceptSet, const timeval* Timeout)
{
    // Each socket once, with what is asked of it.
    PosixSockets::FWaitEntry Entries[3 * FD_SETSIZE];
    // Entries has room for 3 * FD_SETSIZE, since each of the three sets is limited to FD_SETSIZE
    // and each socket is held once.
    int Count = 0;
    // Flag is a pointer to a member, so the same loop marks bRead, bWrite or bExcept on the entry.
    // A socket in both the read and write sets gets one entry with both flags.
    auto Gather = [&](fd_set* Set, bool PosixSockets::FWaitEntry::*Flag) -> int
    {
        if (Set == nullptr)
        {
            return 0;
        }
        // A count above FD_SETSIZE would run past fd_array, so the set is refused before it is
        // read.
        if (Set->fd_count > FD_SETSIZE)
        {
            return WSAEINVAL;
        }
        for (u_int Index = 0; Index < Set->fd_count; ++Index)
        {
            const int64_t Fd = Descriptor(Set->fd_array[Index]);
            if (Fd < 0)
            {
                return WSAENOTSOCK;
            }
            int Found = 0;
            // Linear search for an entry already made for this descriptor, in this or an earlier
            // set.
            while (Found < Count && Entries[Found].Socket != Fd)
            {
                ++Found;
            }
            if (Found == Count)
            {
                Entries[Count++] = PosixSockets::FWaitEntry();
                Entries[Found].Socket = Fd;
            }
            Entries[Found].*Flag = true;
        }
        return 0;
    };
    int Error = Gather(ReadSet, &PosixSockets::FWaitEntry::bRead);
    if (Error == 0)
    {
        Error = Gather(WriteSet, &PosixSockets::FWaitEntry::bWrite);
    }
    if (Error == 0)
    {
        Error = Gather(ExceptSet, &PosixSockets::FWaitEntry::bExcept);
    }
    if (Error != 0)
    {
        return Fail(Error);
    }
    // Sets that are all null or all empty give nothing to wait on and fail with WSAEINVAL.
    if (Count == 0)
    {
        return Fail(WSAEINVAL);
    }
    // Without a timeout, -1 is passed to the layer.
    int64_t TimeoutMicroseconds = -1;
    if (Timeout != nullptr)
    {
        if (Timeout->tv_sec < 0 || Timeout->tv_usec < 0)
        {
            return Fail(WSAEINVAL);
        }
        // For example, {2, 500000} becomes 2 * 1000000 + 500000 = 2500000 microseconds.
        TimeoutMicroseconds = static_cast<int64_t>(Timeout->tv_sec) * 1000000 + Timeout->tv_usec;
    }
    const int64_t Ready = PosixSockets::Wait(Entries, Count, TimeoutMicroseconds);
    if (Ready < 0)
    {
        return Result(Ready);
    }
    // Compacts each set in place, keeping only sockets whose ready flag the layer set, in their
    // original order.
    auto Keep = [&](fd_set* Set, bool PosixSockets::FWaitEntry::*ReadyFlag)
    {
        if (Set == nullptr)
        {
            return;
        }
        u_int Kept = 0;
        for (u_int Index = 0; Index < Set->fd_count; ++Index)
        {
            const int64_t Fd = Descriptor(Set->fd_array[Index]);
            for (int Entry = 0; Entry < Count; ++Entry)
            {
                if (Entries[Entry].Socket == Fd && Entries[Entry].*ReadyFlag)
                {
                    Set->fd_array[Kept++] = Set->fd_array[Index];
                    break;
                }
            }
        }
        Set->fd_count = Kept;
    };
    Keep(ReadSet, &PosixSockets::FWaitEntry::bReadReady);
    Keep(WriteSet, &PosixSockets::FWaitEntry::bWriteReady);
    Keep(ExceptSet, &PosixSockets::FWaitEntry::bExceptReady);
    // Each set counts separately, so a socket ready for both read and write adds two.
    return static_cast<int>((ReadSet ? ReadSet->fd_count : 0) + (WriteSet ? WriteSet->fd_count : 0) + (ExceptSet ? ExceptSet->fd_count : 0));
}

namespace
{
    // Callback for the layer's event notifications; Context carries the event handle given to
    // WSAEventSelect.
    void SignalEvent(void* Context)
    {
        SetEvent(static_cast<HANDLE>(Context));
    }
}

WSAEVENT WSACreateEvent()
{
    // The event is manual-reset and starts unsignalled, so it stays set until WSAEnumNetworkEvents
    // resets it.
    HANDLE Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (Event == nullptr)
    {
        GLastWinSockError = WSA_NOT_ENOUGH_MEMORY;
    }
    return Event;
}

BOOL WSACloseEvent(WSAEVENT Event)
{
    if (CloseHandle(Event) == FALSE)
    {
        GLastWinSockError = 6;
        return FALSE;
    }
    return TRUE;
}

int WSAEventSelect(SOCKET Socket, WSAEVENT Event, long NetworkEvents)
{
    if (NetworkEvents != 0 && Event == WSA_INVALID_EVENT)
    {
        return Fail(WSAEINVAL);
    }
    // Only the low FD_MAX_EVENTS bits reach the layer; higher bits are dropped.
    const uint32_t Mask = static_cast<uint32_t>(NetworkEvents) & ((1u << FD_MAX_EVENTS) - 1);
    // The layer keeps the event handle as the callback's context and signals it through
    // SignalEvent.
    return Result(PosixSockets::SelectEvents(Descriptor(Socket), Mask, &SignalEvent, Event));
}

int WSAEnumNetworkEvents(SOCKET Socket, WSAEVENT EventObject, LPWSANETWORKEVENTS NetworkEvents)
{
    if (NetworkEvents == nullptr)
    {
        return Fail(WSAEFAULT);
    }
    // Reset first: an event recorded meanwhile sets it again rather than being lost.
    if (EventObject != WSA_INVALID_EVENT)
    {
        ResetEvent(EventObject);
    }
    uint32_t Events = 0;
    // The layer fills iErrorCode directly. lNetworkEvents is written only when the call succeeds.
    const int64_t Status = PosixSockets::TakeEvents(Descriptor(Socket), Events, NetworkEvents->iErrorCode);
    if (Status < 0)
    {
        return Result(Status);
    }
    NetworkEvents->lNetworkEvents = static_cast<long>(Events);
    return 0;
}

int gethostname(char* Name, int NameLength)
{
    if (!IsStarted())
    {
        return SOCKET_ERROR;
    }
    if (Name == nullptr || NameLength <= 0)
    {
        return Fail(WSAEFAULT);
    }
    // NameLength is the whole buffer the layer may write into.
    return Result(PosixSockets::HostName(Name, static_cast<size_t>(NameLength)));
}

namespace
{
    // One result of getaddrinfo with its address and, for the first, the canonical name.
    struct FAddrInfoBlock
    {
        // Info comes first, so an addrinfo pointer in the list is also a pointer to its block.
        // freeaddrinfo and getaddrinfo rely on that to cast back.
        addrinfo Info;
        // Sized for sockaddr_in6 so either family fits; ai_addr points here, so the address lives
        // and dies with the block.
        alignas(8) unsigned char Address[sizeof(sockaddr_in6)];
        // Owned by the block and freed with it; only the first block of a list gets one.
        char* CanonicalName;
    };

    // Last makes each append a constant-time step. bOutOfMemory records an allocation failure,
    // since the callback cannot fail the resolve itself.
    struct FResolveList
    {
        addrinfo* First = nullptr;
        addrinfo* Last = nullptr;
        bool bOutOfMemory = false;
    };

    void AppendResolved(const PosixSockets::FResolved& Resolved, void* Context)
    {
        FResolveList& List = *static_cast<FResolveList*>(Context);
        // The () value-initialises the block, so ai_next, ai_flags and ai_canonname start null or
        // zero.
        FAddrInfoBlock* Block = new (std::nothrow) FAddrInfoBlock();
        if (Block == nullptr)
        {
            // The failed entry is skipped, but later results are still appended; getaddrinfo then
            // discards the whole list.
            List.bOutOfMemory = true;
            return;
        }
        Block->Info.ai_family = Resolved.Family;
        Block->Info.ai_socktype = Resolved.Type;
        Block->Info.ai_protocol = Resolved.Protocol;
        Block->Info.ai_addrlen = static_cast<std::size_t>(AddressSize(Resolved.Address));
        FillAddress(Resolved.Address, Block->Address);
        Block->Info.ai_addr = reinterpret_cast<sockaddr*>(Block->Address);
        Block->CanonicalName = nullptr;
        if (List.Last != nullptr)
        {
            List.Last->ai_next = &Block->Info;
        }
        else
        {
            List.First = &Block->Info;
        }
        List.Last = &Block->Info;
    }
}

int getaddrinfo(const char* NodeName, const char* ServiceName, const addrinfo* Hints, addrinfo** Result)
{
    // Errors are both returned and stored as the last error, except this one, where IsStarted has
    // already stored it.
    if (!IsStarted())
    {
        return WSANOTINITIALISED;
    }
    if (Result == nullptr || (NodeName == nullptr && ServiceName == nullptr))
    {
        GLastWinSockError = WSAHOST_NOT_FOUND;
        return WSAHOST_NOT_FOUND;
    }
    *Result = nullptr;
    const int Flags = Hints ? Hints->ai_flags : 0;
    FResolveList List;
    char CanonicalName[1025];
    const int64_t Status = PosixSockets::Resolve(NodeName, ServiceName, Flags, Hints ? Hints->ai_family : AF_UNSPEC,
        Hints ? Hints->ai_socktype : 0, Hints ? Hints->ai_protocol : 0, &AppendResolved, &List, CanonicalName, sizeof(CanonicalName));
    // A memory failure wins over a successful status, and the partial list is freed so nothing
    // leaks.
    if (Status == 0 && List.bOutOfMemory)
    {
        freeaddrinfo(List.First);
        GLastWinSockError = WSA_NOT_ENOUGH_MEMORY;
        return WSA_NOT_ENOUGH_MEMORY;
    }
    // freeaddrinfo accepts the null list left when nothing was appended.
    if (Status < 0)
    {
        freeaddrinfo(List.First);
        GLastWinSockError = static_cast<int>(-Status);
        return GLastWinSockError;
    }
    if (List.First == nullptr)
    {
        GLastWinSockError = WSAHOST_NOT_FOUND;
        return WSAHOST_NOT_FOUND;
    }
    // The canonical name is attached only when asked for and non-empty. If copying it fails,
    // ai_canonname stays null and the call still succeeds.
    if ((Flags & AI_CANONNAME) != 0 && CanonicalName[0] != 0)
    {
        FAddrInfoBlock* First = reinterpret_cast<FAddrInfoBlock*>(List.First);
        const std::size_t Length = std::strlen(CanonicalName);
        First->CanonicalName = new (std::nothrow) char[Length + 1];
        if (First->CanonicalName != nullptr)
        {
            std::memcpy(First->CanonicalName, CanonicalName, Length + 1);
        }
        First->Info.ai_canonname = First->CanonicalName;
    }
    *Result = List.First;
    return 0;
}

void freeaddrinfo(addrinfo* Info)
{
    // ai_next is read before the block is deleted. Only lists built by getaddrinfo here may be
    // passed, since each node is cast back to FAddrInfoBlock.
    while (Info != nullptr)
    {
        FAddrInfoBlock* Block = reinterpret_cast<FAddrInfoBlock*>(Info);
        Info = Info->ai_next;
        delete[] Block->CanonicalName;
        delete Block;
    }
}

u_short htons(u_short Value) { return Swap16(Value); }
u_short ntohs(u_short Value) { return Swap16(Value); }
ULONG htonl(ULONG Value) { return Swap32(Value); }
ULONG ntohl(ULONG Value) { return Swap32(Value); }

char* inet_ntoa(in_addr Address)
{
    // Sixteen bytes fit the longest dotted quad, 15 characters plus the terminator. Each call on a
    // thread overwrites the text the previous call returned.
    thread_local char Text[16];
    std::snprintf(Text, sizeof(Text), "%u.%u.%u.%u", Address.S_un.S_un_b.s_b1, Address.S_un.S_un_b.s_b2,
        Address.S_un.S_un_b.s_b3, Address.S_un.S_un_b.s_b4);
    return Text;
}

int WSAAddressToStringA(LPSOCKADDR Address, DWORD AddressLength, void* ProtocolInfo, char* Text, DWORD* Length)
{
    FAddress Parsed;
    // The length pointer is checked first, since it is needed both for the answer and to report
    // the size.
    if (Length == nullptr)
    {
        return Fail(WSAEFAULT);
    }
    if (const int Error = ReadAddress(Address, static_cast<int>(AddressLength), Parsed))
    {
        // An unsupported family is reported as WSAEINVAL rather than WSAEAFNOSUPPORT.
        return Fail(Error == WSAEAFNOSUPPORT ? WSAEINVAL : Error);
    }
    char Numeric[64];
    if (PosixSockets::AddressText(Parsed, Numeric, sizeof(Numeric)) < 0)
    {
        return Fail(WSAEINVAL);
    }
    // The port bytes are in network order, so {0x1F, 0x90} gives 0x1F90 = 8080.
    const unsigned Port = (static_cast<unsigned>(Parsed.Port[0]) << 8) | Parsed.Port[1];
    char Formatted[96];
    if (Parsed.Family == PosixSockets::FamilyIPv6)
    {
        char Scope[16] = "";
        if (Parsed.ScopeId != 0)
        {
            std::snprintf(Scope, sizeof(Scope), "%%%u", Parsed.ScopeId);
        }
        if (Port != 0)
        {
            // IPv6 with a port is bracketed, e.g. "[fe80::1%3]:8080", so the port's colon is not
            // read as part of the address.
            std::snprintf(Formatted, sizeof(Formatted), "[%s%s]:%u", Numeric, Scope, Port);
        }
        else
        {
            std::snprintf(Formatted, sizeof(Formatted), "%s%s", Numeric, Scope);
        }
    }
    else if (Port != 0)
    {
        std::snprintf(Formatted, sizeof(Formatted), "%s:%u", Numeric, Port);
    }
    else
    {
        std::snprintf(Formatted, sizeof(Formatted), "%s", Numeric);
    }
    const DWORD Needed = static_cast<DWORD>(std::strlen(Formatted) + 1);
    // Needed counts the terminator. A null buffer or a short length reports the size through
    // *Length with WSAEFAULT, so a caller can ask for the size first.
    if (Text == nullptr || *Length < Needed)
    {
        *Length = Needed;
        return Fail(WSAEFAULT);
    }
    std::memcpy(Text, Formatted, Needed);
    *Length = Needed;
    return 0;
}

BOOL SetHandleInformation(HANDLE Object, DWORD Mask, DWORD Flags)
{
    const std::uintptr_t Value = reinterpret_cast<std::uintptr_t>(Object);
    // The handle is taken as a descriptor number and must name a socket; anything else fails with
    // the Win32 error rather than a WinSock one.
    if (Value > 0x7FFFFFFFu || !PosixSockets::IsSocket(static_cast<int64_t>(Value)))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only HANDLE_FLAG_INHERIT is acted on; a mask without it succeeds without changing anything.
    if ((Mask & HANDLE_FLAG_INHERIT) == 0)
    {
        return TRUE;
    }
    if (PosixSockets::SetInheritable(static_cast<int64_t>(Value), (Flags & HANDLE_FLAG_INHERIT) != 0) < 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

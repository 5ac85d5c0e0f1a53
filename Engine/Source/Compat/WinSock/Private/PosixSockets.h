// The Linux side of the WinSock layer. WinSock's declarations and the Linux socket headers
// use the same names for different things, so no translation unit can see both: this
// interface speaks neither, only plain integers, byte buffers and a neutral address.
//
// Every call returns a non-negative result or the negated WinSock error number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PosixSockets
{
    // WinSock's family numbers.
    constexpr int FamilyUnspecified = 0;
    constexpr int FamilyIPv4 = 2;
    constexpr int FamilyIPv6 = 23;

    // An IPv4 or IPv6 socket address; port and addresses in network order.
    struct FAddress
    {
        int Family = FamilyUnspecified;
        uint8_t Port[2] = {};
        uint32_t FlowInfo = 0;
        // The first four bytes for IPv4.
        uint8_t Bytes[16] = {};
        uint32_t ScopeId = 0;
    };

    // errno as a WinSock error number (0 for 0; WSAEINVAL for numbers without a peer).
    int WinSockErrorFromErrno(int Errno);

    // Type and protocol use WinSock's numbers (which match Linux's for these).
    int64_t OpenSocket(int Family, int Type, int Protocol);
    int64_t CloseSocket(int64_t Socket);
    int64_t Bind(int64_t Socket, const FAddress& Address);
    int64_t Connect(int64_t Socket, const FAddress& Address);
    int64_t Listen(int64_t Socket, int Backlog);
    int64_t Accept(int64_t Socket, FAddress* OutAddress);
    // Flags are WinSock's MSG_ bits; To may be null. Never raises SIGPIPE.
    int64_t Send(int64_t Socket, const void* Data, size_t Size, int Flags, const FAddress* To);
    // OutFrom may be null. Truncated datagrams and port-unreachable replies are errors.
    int64_t Receive(int64_t Socket, void* Buffer, size_t Size, int Flags, FAddress* OutFrom);
    int64_t GetLocalAddress(int64_t Socket, FAddress& OutAddress);
    int64_t SetNonBlocking(int64_t Socket, bool bNonBlocking);
    int64_t PendingBytes(int64_t Socket);
    bool IsDatagram(int64_t Socket);

    // Option names of the layer's own, one per WinSock option the layer knows.
    enum class EOption
    {
        ReuseAddress,
        Broadcast,
        Linger,
        SendBuffer,
        ReceiveBuffer,
        MulticastTtl,
        MulticastLoop,
        AddMembership,
        DropMembership,
        NoDelay,
    };
    // Integer options take an int; Linger takes on/off and seconds; the memberships take
    // the group and interface addresses (4 bytes each, network order); the multicast TTL and
    // loopback options take one byte.
    int64_t SetIntOption(int64_t Socket, EOption Option, int Value);
    int64_t GetIntOption(int64_t Socket, EOption Option, int& OutValue);
    int64_t SetLinger(int64_t Socket, bool bOn, int Seconds);
    int64_t GetLinger(int64_t Socket, bool& bOutOn, int& OutSeconds);
    int64_t SetMembership(int64_t Socket, bool bJoin, const uint8_t Group[4], const uint8_t Interface[4]);

    // One socket of a wait and what is asked and answered of it.
    struct FWaitEntry
    {
        int64_t Socket = -1;
        bool bRead = false;
        bool bWrite = false;
        bool bExcept = false;
        bool bReadReady = false;
        bool bWriteReady = false;
        bool bExceptReady = false;
    };
    // Waits at most TimeoutMicroseconds (negative: no limit); the number of entries with
    // something ready.
    int64_t Wait(FWaitEntry* Entries, int Count, int64_t TimeoutMicroseconds);

    int64_t HostName(char* Buffer, size_t Size);

    struct FResolved
    {
        int Family = FamilyUnspecified;
        int Type = 0;
        int Protocol = 0;
        FAddress Address;
    };
    // Calls Visit for each IPv4 or IPv6 result, in order; the canonical name (when asked
    // and given) goes to OutCanonicalName (Size bytes, terminated). Returns 0 or the
    // negated WinSock error number.
    int64_t Resolve(const char* Node, const char* Service, int Flags, int Family, int Type, int Protocol,
        void (*Visit)(const FResolved&, void*), void* Context, char* OutCanonicalName, size_t CanonicalNameSize);

    // Numeric text of an address without port; 0 or the negated error.
    int64_t AddressText(const FAddress& Address, char* Buffer, size_t Size);

    // Network events of an event selection, by WinSock's bit numbers.
    constexpr int EventReadBit = 0;
    constexpr int EventWriteBit = 1;
    constexpr int EventOobBit = 2;
    constexpr int EventAcceptBit = 3;
    constexpr int EventConnectBit = 4;
    constexpr int EventCloseBit = 5;
    constexpr int EventBitCount = 10;

    // Records the selected events (a mask of 1 << bit) of the socket as they happen and calls
    // Signal(Context) each time one is recorded, from a watcher thread or from the thread of
    // the socket call that caused it. Makes the socket non-blocking; clears what an earlier
    // selection recorded. A mask of 0 ends the selection. 0 or the negated error.
    int64_t SelectEvents(int64_t Socket, uint32_t Mask, void (*Signal)(void*), void* Context);
    // Takes the events recorded since the last call, with an error number (WinSock's, 0 for
    // none) for each bit. 0 or the negated error.
    int64_t TakeEvents(int64_t Socket, uint32_t& OutEvents, int OutErrors[EventBitCount]);

    // Handle inheritance of a socket descriptor.
    int64_t SetInheritable(int64_t Socket, bool bInheritable);
    bool IsSocket(int64_t Socket);

    // One network interface with one of its addresses (or none).
    struct FInterfaceAddress
    {
        char Name[64] = {};
        uint32_t Index = 0;
        // WinSock interface type: 6 Ethernet, 71 wireless, 24 loopback, 131 tunnel, 1 other.
        uint32_t Type = 1;
        bool bUp = false;
        bool bHasAddress = false;
        FAddress Address;
    };
    // Calls Visit for every interface address (IPv4 or IPv6) and once for each interface
    // without one; false when the list could not be read.
    bool ListInterfaces(void (*Visit)(const FInterfaceAddress&, void*), void* Context);
}

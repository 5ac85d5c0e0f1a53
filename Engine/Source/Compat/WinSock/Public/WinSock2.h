// The WinSock 2 interface the engine's socket code calls, implemented over BSD sockets.
//
// Names, constants and error numbers are WinSock's; the layer translates them to Linux's
// own (option 12 is group membership, MSG_WAITALL is 8, errors are the WSA numbers). A
// SOCKET is the Linux descriptor. Two Linux habits are hidden:
// - a datagram larger than the receive buffer fails with WSAEMSGSIZE (the buffer holds its
//   first bytes, the rest is gone), never a silent truncation;
// - a port-unreachable reply to an earlier datagram makes the next receive on that socket
//   fail with WSAECONNRESET, the sender's address then naming the unreachable peer.
// Sends never raise SIGPIPE: a send on a connection the peer closed fails with an error.
//
// Calls that make sockets or ask the resolver need WSAStartup first (WSANOTINITIALISED
// otherwise); calls on an open socket work as long as the socket is open.
//
// The C library declares fd_set, select, the FD_ macros and gethostname in nearly every
// translation unit; this header includes them first and then replaces the fd_set name, the
// macros and gethostname with WinSock's forms (a socket set is WinSock's handle array, so
// it never depends on descriptor numbers). Never include this header together with the
// Linux socket headers.
#pragma once

#include "Win32Kernel.h"

#include <cstddef>
#include <cstdint>
#include <sys/select.h>
#include <sys/types.h>
#include <unistd.h>

// ---------------------------------------------------------------- basic types

typedef std::uintptr_t SOCKET;
typedef unsigned char UCHAR;
typedef unsigned short USHORT;
typedef int INT;
typedef char CHAR;
typedef void* PVOID;
typedef ULONG* PULONG;

constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

// ---------------------------------------------------------------- constants

constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_INET6 = 23;

constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;

constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;

constexpr ULONG INADDR_ANY = 0x00000000u;
constexpr ULONG INADDR_BROADCAST = 0xFFFFFFFFu;

constexpr int SOMAXCONN = 0x7FFFFFFF;

// Socket option levels and names (the values are WinSock's).
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;

constexpr int IP_MULTICAST_TTL = 10;
constexpr int IP_MULTICAST_LOOP = 11;
constexpr int IP_ADD_MEMBERSHIP = 12;
constexpr int IP_DROP_MEMBERSHIP = 13;

constexpr int TCP_NODELAY = 0x0001;

// Receive flags.
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_WAITALL = 0x8;

// ioctlsocket commands.
constexpr long FIONREAD = 0x4004667FL;
constexpr long FIONBIO = static_cast<long>(0x8004667EUL);

// Resolver flags.
constexpr int AI_PASSIVE = 0x01;
constexpr int AI_CANONNAME = 0x02;
constexpr int AI_NUMERICHOST = 0x04;

// ---------------------------------------------------------------- error numbers

constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAEDISCON = 10101;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// ---------------------------------------------------------------- addresses

struct in_addr
{
    union
    {
        struct
        {
            UCHAR s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        ULONG S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct in6_addr
{
    union
    {
        UCHAR Byte[16];
        USHORT Word[8];
    } u;
};

// Family, then 14 bytes whose meaning depends on it.
struct sockaddr
{
    USHORT sa_family;
    CHAR sa_data[14];
};

// 16 bytes: family, port and address in network order, 8 zero bytes.
struct sockaddr_in
{
    short sin_family;
    USHORT sin_port;
    in_addr sin_addr;
    CHAR sin_zero[8];
};

// 28 bytes.
struct sockaddr_in6
{
    short sin6_family;
    USHORT sin6_port;
    ULONG sin6_flowinfo;
    in6_addr sin6_addr;
    ULONG sin6_scope_id;
};

typedef sockaddr SOCKADDR;
typedef sockaddr* PSOCKADDR;
typedef sockaddr* LPSOCKADDR;
typedef sockaddr_in SOCKADDR_IN;

static_assert(sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28, "WinSock address sizes");

struct linger
{
    USHORT l_onoff;
    USHORT l_linger;
};

struct ip_mreq
{
    in_addr imr_multiaddr;
    in_addr imr_interface;
};

// One result of getaddrinfo; the list belongs to the layer until freeaddrinfo.
struct addrinfo
{
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    std::size_t ai_addrlen;
    char* ai_canonname;
    sockaddr* ai_addr;
    addrinfo* ai_next;
};
typedef addrinfo ADDRINFOA;
typedef addrinfo* PADDRINFOA;

// ---------------------------------------------------------------- start-up

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA
{
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// The low byte of a version word is the major version, the high byte the minor one.
constexpr WORD MAKEWORD(BYTE Low, BYTE High) { return static_cast<WORD>(Low | (static_cast<WORD>(High) << 8)); }

// Counted: every successful WSAStartup needs one WSACleanup. Versions from 1.0 up are
// accepted (the layer speaks 2.2); a major version of 0 gives WSAVERNOTSUPPORTED.
int WSAStartup(WORD VersionRequested, LPWSADATA Data);
int WSACleanup();
// The calling thread's last WinSock error.
int WSAGetLastError();
void WSASetLastError(int Error);

// ---------------------------------------------------------------- sockets

SOCKET socket(int Family, int Type, int Protocol);
int closesocket(SOCKET Socket);
int bind(SOCKET Socket, const sockaddr* Name, int NameLength);
int connect(SOCKET Socket, const sockaddr* Name, int NameLength);
int listen(SOCKET Socket, int Backlog);
// The new socket keeps the listening socket's non-blocking mode.
SOCKET accept(SOCKET Socket, sockaddr* Address, int* AddressLength);
int send(SOCKET Socket, const char* Buffer, int Length, int Flags);
int sendto(SOCKET Socket, const char* Buffer, int Length, int Flags, const sockaddr* To, int ToLength);
int recv(SOCKET Socket, char* Buffer, int Length, int Flags);
int recvfrom(SOCKET Socket, char* Buffer, int Length, int Flags, sockaddr* From, int* FromLength);
int getsockname(SOCKET Socket, sockaddr* Name, int* NameLength);
int setsockopt(SOCKET Socket, int Level, int OptionName, const char* OptionValue, int OptionLength);
int getsockopt(SOCKET Socket, int Level, int OptionName, char* OptionValue, int* OptionLength);
// FIONBIO: *Argument non-zero makes the socket non-blocking. FIONREAD: *Argument receives
// the bytes that the next receive can take (for a datagram socket, the next datagram's size).
int ioctlsocket(SOCKET Socket, long Command, u_long* Argument);

// ---------------------------------------------------------------- select

#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO

#define FD_SETSIZE 64

// A set of up to FD_SETSIZE socket handles.
struct WinSockFdSet
{
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
};
#define fd_set WinSockFdSet

inline void WinSockFdSetAdd(SOCKET Socket, WinSockFdSet* Set)
{
    for (u_int Index = 0; Index < Set->fd_count; ++Index)
    {
        if (Set->fd_array[Index] == Socket)
        {
            return;
        }
    }
    if (Set->fd_count < FD_SETSIZE)
    {
        Set->fd_array[Set->fd_count++] = Socket;
    }
}

inline void WinSockFdSetRemove(SOCKET Socket, WinSockFdSet* Set)
{
    for (u_int Index = 0; Index < Set->fd_count; ++Index)
    {
        if (Set->fd_array[Index] == Socket)
        {
            Set->fd_array[Index] = Set->fd_array[--Set->fd_count];
            return;
        }
    }
}

inline int WinSockFdSetContains(SOCKET Socket, const WinSockFdSet* Set)
{
    for (u_int Index = 0; Index < Set->fd_count; ++Index)
    {
        if (Set->fd_array[Index] == Socket)
        {
            return 1;
        }
    }
    return 0;
}

#define FD_ZERO(Set) ((Set)->fd_count = 0)
#define FD_SET(Socket, Set) WinSockFdSetAdd(static_cast<SOCKET>(Socket), (Set))
#define FD_CLR(Socket, Set) WinSockFdSetRemove(static_cast<SOCKET>(Socket), (Set))
#define FD_ISSET(Socket, Set) WinSockFdSetContains(static_cast<SOCKET>(Socket), (Set))

// Waits until a socket of one of the sets is ready or the time-out (null: none) passes,
// then leaves only the ready sockets in each set. Returns the number of entries left in
// all three sets, 0 on time-out. NumberOfSockets is ignored. Readable: data, a waiting
// connection, an end of stream or a pending error; writable: a send can go out (and a
// non-blocking connect succeeded); exception: urgent data or a non-blocking connect that
// failed. All three sets empty is WSAEINVAL.
int select(int NumberOfSockets, fd_set* ReadSet, fd_set* WriteSet, fd_set* ExceptSet, const timeval* Timeout);

// ---------------------------------------------------------------- event selection

// Network events, by bit.
constexpr int FD_READ_BIT = 0;
constexpr int FD_WRITE_BIT = 1;
constexpr int FD_OOB_BIT = 2;
constexpr int FD_ACCEPT_BIT = 3;
constexpr int FD_CONNECT_BIT = 4;
constexpr int FD_CLOSE_BIT = 5;
constexpr int FD_MAX_EVENTS = 10;
constexpr long FD_READ = 1L << FD_READ_BIT;
constexpr long FD_WRITE = 1L << FD_WRITE_BIT;
constexpr long FD_OOB = 1L << FD_OOB_BIT;
constexpr long FD_ACCEPT = 1L << FD_ACCEPT_BIT;
constexpr long FD_CONNECT = 1L << FD_CONNECT_BIT;
constexpr long FD_CLOSE = 1L << FD_CLOSE_BIT;

typedef HANDLE WSAEVENT;
#define WSA_INVALID_EVENT (static_cast<WSAEVENT>(nullptr))

// The events recorded since the last WSAEnumNetworkEvents, with an error number for each.
struct WSANETWORKEVENTS
{
    long lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
};
typedef WSANETWORKEVENTS* LPWSANETWORKEVENTS;

// A manual-reset event, not set; wait on it with WaitForSingleObject.
WSAEVENT WSACreateEvent();
BOOL WSACloseEvent(WSAEVENT Event);
// Sets Event whenever one of NetworkEvents (FD_ bits) is recorded for the socket, and
// makes the socket non-blocking. Read, accept and write are recorded once and again only
// after a receive, an accept or a send that would block (at once when more is waiting);
// connect when a non-blocking connect ends, with its error; close once, when the peer
// ends the connection. An event of 0 ends the selection. Closing the socket ends it too.
int WSAEventSelect(SOCKET Socket, WSAEVENT Event, long NetworkEvents);
// Resets EventObject (when given), then hands out and clears the recorded events.
int WSAEnumNetworkEvents(SOCKET Socket, WSAEVENT EventObject, LPWSANETWORKEVENTS NetworkEvents);

// ---------------------------------------------------------------- names

// The host name; WSAEFAULT when it does not fit in NameLength bytes with its terminator.
#define gethostname WinSockGetHostName
int gethostname(char* Name, int NameLength);
// Returns 0 or a WinSock error number (also set as the last error): WSAHOST_NOT_FOUND for
// an unknown name, WSATRY_AGAIN, WSANO_RECOVERY, WSAEAFNOSUPPORT, WSATYPE_NOT_FOUND,
// WSAESOCKTNOSUPPORT, WSAEINVAL, WSA_NOT_ENOUGH_MEMORY. Only AF_INET and AF_INET6 results
// are listed.
int getaddrinfo(const char* NodeName, const char* ServiceName, const addrinfo* Hints, addrinfo** Result);
void freeaddrinfo(addrinfo* Info);

// Byte order of 16- and 32-bit values on the wire.
u_short htons(u_short Value);
u_short ntohs(u_short Value);
ULONG htonl(ULONG Value);
ULONG ntohl(ULONG Value);
// Dotted text of an IPv4 address, in a buffer of the calling thread that the next call reuses.
char* inet_ntoa(in_addr Address);
// The numeric text of an IPv4 or IPv6 address, with the port when it is not 0
// ("1.2.3.4:80", "[::1]:80"). WSAEFAULT, with *Length set to the size needed, when the
// text and its terminator do not fit.
int WSAAddressToStringA(LPSOCKADDR Address, DWORD AddressLength, void* ProtocolInfo, char* Text, DWORD* Length);

// ---------------------------------------------------------------- handle inheritance

constexpr DWORD HANDLE_FLAG_INHERIT = 0x00000001;

// For socket handles: clearing HANDLE_FLAG_INHERIT keeps the socket out of child
// processes (close-on-exec), setting it lets them inherit it. Other handles give
// ERROR_INVALID_HANDLE.
BOOL SetHandleInformation(HANDLE Object, DWORD Mask, DWORD Flags);

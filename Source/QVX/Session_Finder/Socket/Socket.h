// The session finder's own thin layer over the platform sockets: a socket address made from
// host text and port, a blocking socket, and the error report shared by the layer and the
// finder. The engine's socket subsystem has started the socket library before any of it runs.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogMacros.h"

#include "WinSock2.h"

VT_DECLARE_LOG_CATEGORY_EXTERN(LogSession_Finder, Log, VeryVerbose);

// Socket protocols of the layer; any value but Protocol_TCP is taken as UDP.
constexpr int32 Protocol_TCP = 1;
constexpr int32 Protocol_UDP = 2;

// Room for one IPv4 or IPv6 address, laid out as the platform's IPv6 address.
struct Socket_Address
{
    sockaddr_in6 m_Storage;

    Socket_Address() { Clear(); }

    // Zeroes the storage: family IPv4, any address, Port (host order) when given.
    void Clear(int32 Port = -1);
    // Resolves Host (any family) and takes the first result with Port (host order). On
    // failure the address stays as it was and false is answered (the failure is logged).
    bool From_Host(const ANSICHAR* Host, uint16 Port);

    bool Is_IPv4() const { return m_Storage.sin6_family == AF_INET; }
    // First octet 224 to 239.
    bool Is_IPv4_Multicast() const;
    // 16 for IPv4, 28 otherwise.
    int Length() const { return Is_IPv4() ? int(sizeof(sockaddr_in)) : int(sizeof(sockaddr_in6)); }
    uint16 Port() const;
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_Storage); }
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&m_Storage); }
    const sockaddr_in& As_IPv4() const { return *reinterpret_cast<const sockaddr_in*>(&m_Storage); }
};

// The text of the calling thread's last socket error, "Error #<code> - <system text>File
// \"<file>\" at line <line>", written to the log. A would-block error is no failure and
// writes nothing. Answers false when it wrote a line.
bool Report_Socket_Error(const ANSICHAR* File, int32 Line);
#define REPORT_SOCKET_ERROR() Report_Socket_Error(__FILE__, __LINE__)

// The text Report_Socket_Error writes for Code, without the log line; empty for would-block.
void Format_Socket_Error(int32 Code, const ANSICHAR* File, int32 Line, ANSICHAR* Text, int32 Size);

// A blocking socket over IPv4: a TCP stream (with the no-delay option when asked) or a UDP
// datagram socket. A failed creation leaves the invalid handle and is logged.
class Socket
{
public:
    Socket(int32 Protocol, bool bNo_Delay);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Closes the handle when it is valid.
    void Close();
    bool Is_Valid() const { return m_Handle != INVALID_SOCKET; }
    SOCKET Get_Handle() const { return m_Handle; }
    int32 Get_Protocol() const { return m_Protocol; }

private:
    int32 m_Protocol;
    SOCKET m_Handle = INVALID_SOCKET;
    bool m_bConnected = false;
};

// Creates the platform socket of a protocol (and sets no-delay on TCP when asked); the
// invalid handle, logged, on failure. Shared by both socket kinds.
SOCKET Create_Platform_Socket(int32 Protocol, bool bNo_Delay);

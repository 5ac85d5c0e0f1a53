/*
 * Implements the address helpers, the error text and the socket creation declared with Socket.
 * Socket_Address keeps either family in one sockaddr_in6 and writes the IPv4 form over its start.
 * Create_Platform_Socket makes the sockets of both kinds. REPORT_SOCKET_ERROR passes the call site
 * to Report_Socket_Error, which reads the thread's last error, formats it through
 * Format_Socket_Error and logs it.
 */
#include "Session_Finder/Socket/Socket.h"

#include "Win32Dialogs.h"

#include <cstdio>
#include <cstring>

VT_DEFINE_LOG_CATEGORY(LogSession_Finder);

void Socket_Address::Clear(int32 Port)
{
    // Zeroing first means Clear() with the default -1 leaves port 0, while Clear(15502) stores
    // htons(15502).
    std::memset(&m_Storage, 0, sizeof(m_Storage));
    sockaddr_in& In4 = *reinterpret_cast<sockaddr_in*>(&m_Storage);
    In4.sin_family = AF_INET;
    In4.sin_addr.s_addr = htonl(INADDR_ANY);
    if (Port >= 0)
    {
        In4.sin_port = htons(static_cast<u_short>(Port));
    }
}

bool Socket_Address::From_Host(const ANSICHAR* Host, uint16 Port)
{
    addrinfo Hints = {};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_flags = AI_CANONNAME;
    addrinfo* Results = nullptr;
    const int Error = getaddrinfo(Host, nullptr, &Hints, &Results);
    if (Error != 0 || Results == nullptr)
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Cannot resolve %hs: error %d"), Host, Error);
        return false;
    }
    // Only the first result is used, and the given Port replaces whatever port it holds.
    const addrinfo& First = *Results;
    if (First.ai_family == AF_INET)
    {
        const sockaddr_in& Found = *reinterpret_cast<const sockaddr_in*>(First.ai_addr);
        std::memset(&m_Storage, 0, sizeof(m_Storage));
        sockaddr_in& In4 = *reinterpret_cast<sockaddr_in*>(&m_Storage);
        In4.sin_family = AF_INET;
        In4.sin_port = htons(Port);
        In4.sin_addr = Found.sin_addr;
    }
    else
    {
        const sockaddr_in6& Found = *reinterpret_cast<const sockaddr_in6*>(First.ai_addr);
        std::memset(&m_Storage, 0, sizeof(m_Storage));
        m_Storage.sin6_family = AF_INET6;
        m_Storage.sin6_port = htons(Port);
        m_Storage.sin6_flowinfo = 0;
        m_Storage.sin6_addr = Found.sin6_addr;
        m_Storage.sin6_scope_id = Found.sin6_scope_id;
    }
    freeaddrinfo(Results);
    return true;
}

bool Socket_Address::Is_IPv4_Multicast() const
{
    if (!Is_IPv4())
    {
        return false;
    }
    const uint32 Address = ntohl(As_IPv4().sin_addr.s_addr);
    const uint32 First_Octet = Address >> 24;
    return First_Octet >= 224 && First_Octet <= 239;
}

uint16 Socket_Address::Port() const
{
    // sin6_port sits at the same offset as sockaddr_in's sin_port, so this reads the port of
    // either family.
    return ntohs(m_Storage.sin6_port);
}

void Format_Socket_Error(int32 Code, const ANSICHAR* File, int32 Line, ANSICHAR* Text, int32 Size)
{
    if (Size <= 0)
    {
        return;
    }
    Text[0] = 0;
    // A would-block code leaves Text empty, matching Report_Socket_Error, which does not log it.
    if (Code == WSAEWOULDBLOCK)
    {
        return;
    }
    char System_Text[512];
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(Code), 0,
                       System_Text, sizeof(System_Text), nullptr) == 0)
    {
        // Without system text the line still carries the code, file and line; snprintf cuts the
        // result to Size and ends it with a zero.
        System_Text[0] = 0;
    }
    std::snprintf(Text, static_cast<size_t>(Size), "Error #%d - %sFile \"%s\" at line %d", Code, System_Text, File, Line);
}

bool Report_Socket_Error(const ANSICHAR* File, int32 Line)
{
    const int32 Code = static_cast<int32>(GetLastError());
    if (Code == WSAEWOULDBLOCK)
    {
        return true;
    }
    char Text[1024];
    Format_Socket_Error(Code, File, Line, Text, sizeof(Text));
    VT_LOG(LogSession_Finder, Warning, TEXT("%hs"), Text);
    return false;
}

SOCKET Create_Platform_Socket(int32 Protocol, bool bNo_Delay)
{
    SOCKET Handle = INVALID_SOCKET;
    if (Protocol == Protocol_TCP)
    {
        Handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (Handle == INVALID_SOCKET)
        {
            REPORT_SOCKET_ERROR();
            return Handle;
        }
        if (bNo_Delay)
        {
            const int One = 1;
            // A failed no-delay option is logged, but the TCP handle is still returned.
            if (setsockopt(Handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&One), sizeof(One)) == SOCKET_ERROR)
            {
                REPORT_SOCKET_ERROR();
            }
        }
        return Handle;
    }
    // Any protocol other than Protocol_TCP reaches this UDP path.
    Handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (Handle == INVALID_SOCKET)
    {
        REPORT_SOCKET_ERROR();
    }
    return Handle;
}

Socket::Socket(int32 Protocol, bool bNo_Delay)
    : m_Protocol(Protocol)
{
    m_Handle = Create_Platform_Socket(Protocol, bNo_Delay);
}

Socket::~Socket()
{
    Close();
}

void Socket::Close()
{
    if (m_Handle == INVALID_SOCKET)
    {
        return;
    }
    if (closesocket(m_Handle) == SOCKET_ERROR)
    {
        REPORT_SOCKET_ERROR();
    }
    m_Handle = INVALID_SOCKET;
    // The connected flag is cleared together with the handle, so a closed socket never reads as
    // connected.
    m_bConnected = false;
}

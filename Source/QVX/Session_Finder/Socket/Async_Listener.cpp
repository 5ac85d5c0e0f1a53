/*
 * Turns the flags given at construction into a platform event selection, binds the socket, joining
 * a multicast group when the address is one, and drains the recorded network events when polled.
 * The constructor and Poll share m_Handle and m_Event. Poll does nothing until both exist, and any
 * close it performs leaves m_Handle invalid, which stops later polls and reads. Destruction closes
 * the socket before the event it was selected on.
 */
#include "Session_Finder/Socket/Async_Listener.h"

#include "Session_Finder/Socket/Listener.h"

// Each flag maps to one platform bit on its own; for example Socket_Event_Read |
// Socket_Event_Close (0x81) gives FD_READ | FD_CLOSE, and 0 gives 0.
long Async_Socket::Platform_Events(uint8 Events)
{
    long Platform = 0;
    if ((Events & Socket_Event_Read) != 0)
    {
        Platform |= FD_READ;
    }
    if ((Events & Socket_Event_Accept) != 0)
    {
        Platform |= FD_ACCEPT;
    }
    if ((Events & Socket_Event_Write) != 0)
    {
        Platform |= FD_WRITE;
    }
    if ((Events & Socket_Event_Connect) != 0)
    {
        Platform |= FD_CONNECT;
    }
    if ((Events & Socket_Event_Close) != 0)
    {
        Platform |= FD_CLOSE;
    }
    return Platform;
}

Async_Socket::Async_Socket(int32 Protocol, uint8 Events, bool bNo_Delay, Listener* Handler)
    : m_Protocol(Protocol)
    , m_Handler(Handler)
{
    m_Handle = Create_Platform_Socket(Protocol, bNo_Delay);
    m_Event = WSACreateEvent();
    if (m_Event == WSA_INVALID_EVENT)
    {
        REPORT_SOCKET_ERROR();
        return;
    }
    // An invalid handle was already logged by Create_Platform_Socket, so only the event and
    // selection failures are reported here; every early return leaves m_bSelected false, so
    // Is_Ready answers false.
    if (m_Handle == INVALID_SOCKET)
    {
        return;
    }
    if (WSAEventSelect(m_Handle, m_Event, Platform_Events(Events)) == SOCKET_ERROR)
    {
        REPORT_SOCKET_ERROR();
        return;
    }
    m_bSelected = true;
}

Async_Socket::~Async_Socket()
{
    Close_Handle();
    if (m_Event != WSA_INVALID_EVENT)
    {
        WSACloseEvent(m_Event);
        m_Event = WSA_INVALID_EVENT;
    }
}

void Async_Socket::Close_Handle()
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
}

bool Async_Socket::Bind(const Socket_Address& Address)
{
    if (m_Handle == INVALID_SOCKET)
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Cannot bind: the socket was not created"));
        return false;
    }
    if (!Address.Is_IPv4_Multicast())
    {
        if (bind(m_Handle, Address.Get(), Address.Length()) == SOCKET_ERROR)
        {
            REPORT_SOCKET_ERROR();
            return false;
        }
        return true;
    }
    const int One = 1;
    // Address reuse is set before the bind so several sockets on this host can bind the same group
    // port.
    if (setsockopt(m_Handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&One), sizeof(One)) == SOCKET_ERROR)
    {
        REPORT_SOCKET_ERROR();
        return false;
    }
    // The socket binds to any local address on the group's port, and the membership below brings
    // the group's datagrams to it.
    Socket_Address Any;
    Any.Clear(Address.Port());
    if (bind(m_Handle, Any.Get(), Any.Length()) == SOCKET_ERROR)
    {
        REPORT_SOCKET_ERROR();
        return false;
    }
    ip_mreq Membership = {};
    Membership.imr_multiaddr = Address.As_IPv4().sin_addr;
    Membership.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(m_Handle, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&Membership), sizeof(Membership)) == SOCKET_ERROR)
    {
        REPORT_SOCKET_ERROR();
        return false;
    }
    return true;
}

void Async_Socket::Poll(uint32 Wait_Ms)
{
    if (m_Event == WSA_INVALID_EVENT || m_Handle == INVALID_SOCKET)
    {
        return;
    }
    if (WaitForSingleObject(m_Event, Wait_Ms) != WAIT_OBJECT_0)
    {
        return;
    }
    WSANETWORKEVENTS Events = {};
    // Passing the event makes the call reset it and clear the recorded events, so each event is
    // handled by one poll.
    if (WSAEnumNetworkEvents(m_Handle, m_Event, &Events) == SOCKET_ERROR)
    {
        REPORT_SOCKET_ERROR();
        return;
    }
    if ((Events.lNetworkEvents & FD_CONNECT) != 0)
    {
        // A failed connect returns before the close and read checks, so the handler is not called
        // in that poll.
        if (Events.iErrorCode[FD_CONNECT_BIT] != 0)
        {
            Close_Handle();
            m_bConnected = false;
            return;
        }
        m_bConnected = true;
    }
    if ((Events.lNetworkEvents & FD_CLOSE) != 0)
    {
        Close_Handle();
        m_bConnected = false;
    }
    // Nothing is left to read from a socket the close event ended.
    if ((Events.lNetworkEvents & FD_READ) != 0 && m_Handler != nullptr && m_Handle != INVALID_SOCKET)
    {
        m_Handler->On_Read();
    }
}

// The event-driven socket: a platform socket whose selected network events set a platform
// event, polled by the thread that owns the socket. A read event calls the handler.
#pragma once

#include "Session_Finder/Socket/Socket.h"

class Listener;

// Event flags asked for at construction, mapped to the platform's network events.
constexpr uint8 Socket_Event_Read = 0x01;
constexpr uint8 Socket_Event_Accept = 0x02;
constexpr uint8 Socket_Event_Write = 0x04;
constexpr uint8 Socket_Event_Connect = 0x08;
constexpr uint8 Socket_Event_Close = 0x80;

class Async_Socket
{
public:
    // Creates the socket as Socket does, an event, and the selection of Events on it.
    // Failures are logged; Is_Ready tells whether all three succeeded.
    Async_Socket(int32 Protocol, uint8 Events, bool bNo_Delay, Listener* Handler);
    ~Async_Socket();
    Async_Socket(const Async_Socket&) = delete;
    Async_Socket& operator=(const Async_Socket&) = delete;

    // An IPv4 multicast address: address reuse, bind to any local address on its port and
    // join the group on the default interface. Any other address: bind to it. False
    // (logged) when a step failed.
    bool Bind(const Socket_Address& Address);
    // Waits up to Wait_Ms for the event, then handles the recorded network events: a failed
    // connect closes the socket and ends the poll; a close closes it; a read calls the handler.
    void Poll(uint32 Wait_Ms);

    // The platform mapping of an event set.
    static long Platform_Events(uint8 Events);

    bool Is_Ready() const { return m_Handle != INVALID_SOCKET && m_bSelected; }
    bool Is_Connected() const { return m_bConnected; }
    SOCKET Get_Handle() const { return m_Handle; }
    WSAEVENT Get_Event() const { return m_Event; }

private:
    void Close_Handle();

    int32 m_Protocol;
    Listener* m_Handler;
    SOCKET m_Handle = INVALID_SOCKET;
    WSAEVENT m_Event = WSA_INVALID_EVENT;
    bool m_bConnected = false;
    bool m_bSelected = false;
};

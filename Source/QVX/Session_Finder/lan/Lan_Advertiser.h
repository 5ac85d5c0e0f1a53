// The sending side of the finder: every 2 s (20 passes of 0.1 s) it sends the current
// advertisement to the group. The game thread replaces the datagram under the datagram
// lock while the advertiser thread may be sending it.
#pragma once

#include "CoreTypes.h"
#include "Session_Finder/Socket/Socket.h"
#include "Session_Finder/lan/Net_Buffer.h"

#include <mutex>

class Lan_Advertiser
{
public:
    // Resolves the destination and opens the UDP socket; Is_Ready tells whether both worked.
    Lan_Advertiser(const ANSICHAR* Group, uint16 Port);

    bool Is_Ready() const { return m_bDestination_Resolved && m_Socket.Is_Valid(); }
    // Replaces the datagram (built by the caller before the lock is taken).
    void Set_Datagram(const Net_Buffer& Datagram);
    // One pass of the loop: count 0.1 s and send once the period is reached. The period
    // is consumed whether or not the send succeeded.
    void Pass();

    const Socket_Address& Get_Destination() const { return m_Destination; }

private:
    float m_Accumulator = 0.0f;
    float m_Period = 2.0f;
    Socket m_Socket;
    Socket_Address m_Destination;
    bool m_bDestination_Resolved = false;
    Net_Buffer m_Datagram;
    std::mutex m_Datagram_Lock;
};

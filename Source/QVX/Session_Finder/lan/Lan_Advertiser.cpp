/*
 * Holds the advertisement datagram and sends it to the group during the worker's passes.
 * Set_Datagram and Pass share the datagram under one lock.
 */
#include "Session_Finder/lan/Lan_Advertiser.h"

Lan_Advertiser::Lan_Advertiser(const ANSICHAR* Group, uint16 Port)
    : m_Socket(Protocol_UDP, false)
    , m_Datagram(16)
{
    m_bDestination_Resolved = m_Destination.From_Host(Group, Port);
}

void Lan_Advertiser::Set_Datagram(const Net_Buffer& Datagram)
{
    std::lock_guard<std::mutex> Lock(m_Datagram_Lock);
    m_Datagram = Datagram;
}

void Lan_Advertiser::Pass()
{
    // Each pass counts as 0.1 s, so with a period of 2.0 a send happens about every twentieth
    // pass.
    m_Accumulator += 0.1f;
    if (m_Accumulator < m_Period)
    {
        return;
    }
    {
        // The lock is held through sendto, so a replacement datagram cannot change the bytes while
        // they are being sent.
        std::lock_guard<std::mutex> Lock(m_Datagram_Lock);
        const int Length = static_cast<int>(m_Datagram.Get_Used_Length());
        if (sendto(m_Socket.Get_Handle(), reinterpret_cast<const char*>(m_Datagram.Get_Data()), Length, 0,
                   m_Destination.Get(), m_Destination.Length()) == SOCKET_ERROR)
        {
            REPORT_SOCKET_ERROR();
        }
    }
    // Subtracting the period, rather than zeroing, keeps any leftover fraction so float rounding
    // does not make the interval drift.
    m_Accumulator -= m_Period;
}

// The listening side of the finder: an event-driven UDP socket on the group's port. Each
// pass drains the datagrams waiting (at most Max_Datagrams_Per_Pass), applies each to the
// server list, then counts every entry down by 0.1 s and drops the expired ones. Only the
// auditor thread uses the socket and the receive buffer; the list is shared with the game
// thread under the server-list lock.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Session_Finder/Socket/Async_Listener.h"
#include "Session_Finder/Socket/Listener.h"
#include "Session_Finder/lan/Net_Buffer.h"
#include "Session_Finder/Session_Manager.h"

#include <mutex>

class Lan_Auditor : public Async_Socket, private Listener
{
public:
    static constexpr int32 Max_Datagrams_Per_Pass = 64;
    // New hosts beyond this many entries are not listed.
    static constexpr int32 Max_Servers = 256;

    Lan_Auditor(TArray<USession_Manager::FServer_Info>& Server_List, std::mutex& Server_List_Lock);

    // One pass of the loop: poll without waiting, then expire.
    void Pass();
    // Receives one waiting datagram and applies it. False when nothing was waiting.
    bool Receive_One();
    // Applies the datagram in the receive buffer from Sender (under the server-list lock).
    // A datagram without its counts is dropped with a log line.
    void Apply(const Socket_Address& Sender);
    // Counts every entry down by 0.1 s and drops those at or below zero.
    void Expire();

    Net_Buffer& Get_Receive_Buffer() { return m_Receive_Buffer; }

private:
    void On_Read() override;

    Socket_Address m_Sender;
    Net_Buffer m_Receive_Buffer;
    TArray<USession_Manager::FServer_Info>& m_Server_List;
    std::mutex& m_Server_List_Lock;
};

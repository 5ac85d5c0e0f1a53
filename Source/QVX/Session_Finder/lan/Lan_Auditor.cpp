/*
 * Builds the shared server list from received advertisements. Each Pass polls the event-driven UDP
 * socket, and a read notice makes On_Read drain up to Max_Datagrams_Per_Pass datagrams through
 * Receive_One. Apply parses each datagram and adds or refreshes the sender's entry under the
 * shared lock. Expire then lowers every entry's timer by 0.1 and removes those at or below zero.
 * The list and lock are references owned by the caller and must outlive the auditor.
 */
#include "Session_Finder/lan/Lan_Auditor.h"

#include "Session_Finder/lan/Advertisement.h"

Lan_Auditor::Lan_Auditor(TArray<USession_Manager::FServer_Info>& Server_List, std::mutex& Server_List_Lock)
    : Async_Socket(Protocol_UDP, Socket_Event_Read, false, this)
    , m_Receive_Buffer(16)
    , m_Server_List(Server_List)
    , m_Server_List_Lock(Server_List_Lock)
{
    m_Sender.Clear();
}

void Lan_Auditor::Pass()
{
    Poll(0);
    Expire();
}

void Lan_Auditor::On_Read()
{
    // Everything waiting is taken now, so a flood cannot keep real hosts waiting for passes.
    for (int32 Count = 0; Count < Max_Datagrams_Per_Pass; ++Count)
    {
        // A failed receive still returns true, so only an empty queue stops the loop early.
        if (!Receive_One())
        {
            return;
        }
    }
}

bool Lan_Auditor::Receive_One()
{
    u_long Pending = 0;
    // The buffer is sized to the byte count Winsock reports as waiting. If that query fails, the
    // receive goes ahead with length zero.
    if (ioctlsocket(Get_Handle(), FIONREAD, &Pending) == SOCKET_ERROR)
    {
        REPORT_SOCKET_ERROR();
        Pending = 0;
    }
    uint8* Into = m_Receive_Buffer.Prepare_Receive(static_cast<uint32>(Pending));
    if (Into == nullptr)
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("A pending datagram of %u bytes is too large to receive"), static_cast<uint32>(Pending));
        // A datagram too large for the buffer is still received, with length zero, and then goes
        // through the same error handling below.
        Into = m_Receive_Buffer.Prepare_Receive(0);
        Pending = 0;
    }
    Socket_Address Sender;
    // The sender's storage is large enough for an IPv6 address, so either kind of sender fits.
    int Sender_Length = static_cast<int>(sizeof(Sender.m_Storage));
    const int Received = recvfrom(Get_Handle(), reinterpret_cast<char*>(Into), static_cast<int>(Pending), 0, Sender.Get(), &Sender_Length);
    if (Received == SOCKET_ERROR)
    {
        // Would-block means nothing is waiting, so false ends the drain without logging.
        if (GetLastError() == static_cast<DWORD>(WSAEWOULDBLOCK))
        {
            return false;
        }
        // The buffer holds nothing worth applying: the datagram is gone.
        REPORT_SOCKET_ERROR();
        VT_LOG(LogSession_Finder, Warning, TEXT("A datagram could not be received and is dropped"));
        return true;
    }
    // The sender and buffer change only after a successful receive, so a failed one never
    // reapplies the previous datagram.
    m_Sender = Sender;
    m_Receive_Buffer.Finish_Receive(static_cast<uint32>(Received));
    Apply(m_Sender);
    return true;
}

namespace
{
    FString Address_Text(const Socket_Address& Address)
    {
        if (Address.Is_IPv4())
        {
            return FString(inet_ntoa(Address.As_IPv4().sin_addr));
        }
        char Text[128];
        DWORD Length = sizeof(Text);
        sockaddr_in6 Copy = Address.m_Storage;
        if (WSAAddressToStringA(reinterpret_cast<LPSOCKADDR>(&Copy), sizeof(Copy), nullptr, Text, &Length) == SOCKET_ERROR)
        {
            return FString(TEXT("::"));
        }
        return FString(Text);
    }
}

void Lan_Auditor::Apply(const Socket_Address& Sender)
{
    Advertisement Read;
    // The readable length is taken before parsing consumes the buffer, for use in the log line.
    const uint32 Received = m_Receive_Buffer.Get_Readable_Length();
    const bool bComplete = Read_Advertisement(m_Receive_Buffer, Read);
    const FString Address = Address_Text(Sender);
    if (!bComplete)
    {
        VT_LOG(LogSession_Finder, Warning, TEXT("Dropped a datagram from %s: %u readable bytes do not hold a name and both counts"),
               *Address, Received);
        return;
    }
    const uint32 Key = Sender.Is_IPv4() ? ntohl(Sender.As_IPv4().sin_addr.s_addr) : 0u;

    // Parsing and the address text are done before the lock is taken, so the list is held only for
    // the lookup and update.
    std::lock_guard<std::mutex> Lock(m_Server_List_Lock);
    USession_Manager::FServer_Info* Entry = nullptr;
    for (USession_Manager::FServer_Info& Existing : m_Server_List)
    {
        if (Existing.Address_as_int == Key)
        {
            Entry = &Existing;
            break;
        }
    }
    if (Entry == nullptr)
    {
        // A full list drops only new hosts. Hosts already listed keep being refreshed.
        if (m_Server_List.Num() >= Max_Servers)
        {
            VT_LOG(LogSession_Finder, Warning, TEXT("Dropped a datagram from %s: the server list is full (%d hosts)"), *Address, Max_Servers);
            return;
        }
        // Add may move the array, so the pointer is taken from its returned index afterwards.
        Entry = &m_Server_List[m_Server_List.Add(USession_Manager::FServer_Info())];
    }
    Entry->Name = Read.Name;
    Entry->Address = Address;
    Entry->Address_as_int = Key;
    Entry->Players_count = Read.Players_count;
    Entry->Max_players = Read.Max_players;
    // A fresh entry lives 3.0, about 30 passes of Expire without another datagram.
    Entry->Timer = 3.0f;
}

void Lan_Auditor::Expire()
{
    std::lock_guard<std::mutex> Lock(m_Server_List_Lock);
    // Walking backward keeps RemoveAt from skipping the entry that follows a removed one.
    for (int32 Index = m_Server_List.Num() - 1; Index >= 0; --Index)
    {
        m_Server_List[Index].Timer -= 0.1f;
        if (m_Server_List[Index].Timer <= 0.0f)
        {
            m_Server_List.RemoveAt(Index);
        }
    }
}

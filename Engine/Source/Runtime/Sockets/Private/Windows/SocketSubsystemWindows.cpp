/*
 * Implements the Windows socket subsystem on top of the BSD one. It provides a process-wide
 * singleton, WinSock start-up and clean-up, socket handles that child processes do not inherit,
 * translation of WinSock error numbers into engine codes, and the IPv4 adapter list from the IP
 * helper API.
 */
#include "Windows/SocketSubsystemWindows.h"

#include "IpHlpApi.h"
#include "BSDSockets/SocketsBSD.h"

FSocketSubsystemWindows* FSocketSubsystemWindows::SocketSingleton = nullptr;

FSocketSubsystemWindows* FSocketSubsystemWindows::Create()
{
    if (SocketSingleton == nullptr)
    {
        SocketSingleton = new FSocketSubsystemWindows();
    }
    return SocketSingleton;
}

void FSocketSubsystemWindows::Destroy()
{
    delete SocketSingleton;
    // Nulling the pointer lets a later Create make a fresh instance.
    SocketSingleton = nullptr;
}

bool FSocketSubsystemWindows::StartNetwork(FString& Error)
{
    // bStartupAttempted is never reset, so a second call fails even after StopNetwork.
    if (bStartupAttempted)
    {
        return false;
    }
    bStartupAttempted = true;
    WSADATA Data;
    if (WSAStartup(0x0101, &Data) == 0)
    {
        return true;
    }
    Error = FString::Printf(TEXT("WSAStartup failed (%s)"), TEXT(""));
    return false;
}

void FSocketSubsystemWindows::StopNetwork()
{
    WSACleanup();
}

FSocket* FSocketSubsystemWindows::NewSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP)
{
    FSocket* NewSocket = FSocketSubsystemBSD::NewSocket(SocketType, SocketDescription, bForceUDP);
    if (NewSocket != nullptr)
    {
        // Child processes never inherit a socket.
        const SOCKET Native = static_cast<FSocketBSD*>(NewSocket)->GetNativeSocket();
        SetHandleInformation(reinterpret_cast<HANDLE>(Native), HANDLE_FLAG_INHERIT, 0);
    }
    return NewSocket;
}

ESocketErrorCode FSocketSubsystemWindows::LastError()
{
    return MapErrorCode(WSAGetLastError());
}

ESocketErrorCode FSocketSubsystemWindows::MapErrorCode(int32 Code)
{
    if (Code == -1)
    {
        // -1 is redirected to the thread's current WinSock error through LastError, which maps
        // that number in turn.
        return LastError();
    }
    switch (Code)
    {
    case 0: return 0;
    case WSAEINTR: return 1;
    case WSAEBADF: return 2;
    case WSAEACCES: return 3;
    case WSAEFAULT: return 4;
    case WSAEINVAL: return 5;
    case WSAEMFILE: return 6;
    case WSAEDISCON: return 44;
    case WSASYSNOTREADY: return 45;
    case WSAVERNOTSUPPORTED: return 46;
    case WSANOTINITIALISED: return 47;
    case WSAHOST_NOT_FOUND: return 48;
    case WSATRY_AGAIN: return 49;
    case WSANO_RECOVERY: return 50;
    case WSANO_DATA: return 51;
    // An invalid handle is taken as a connection reset.
    case 6: return ESocketErrors::ConnectionReset;
    default:
        // This range maps by one subtraction: 10035 (WSAEWOULDBLOCK) - 10028 = 7, which is
        // WouldBlock, and 10071 gives 43.
        if (Code >= WSAEWOULDBLOCK && Code <= WSAEREMOTE)
        {
            return Code - 10028;
        }
        // Any number not listed reads as no error.
        return 0;
    }
}

bool FSocketSubsystemWindows::ListAdapterAddresses(TArray<FInternetAddressPtr>& OutAddresses)
{
    const ULONG Flags = GAA_FLAG_SKIP_FRIENDLY_NAME | GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST;
    ULONG Size = 0;
    // The first call passes no buffer, only to learn the size needed. Any answer other than
    // ERROR_BUFFER_OVERFLOW is reported as failure, including the answer for no adapters at all.
    if (GetAdaptersAddresses(AF_INET, Flags, nullptr, nullptr, &Size) != ERROR_BUFFER_OVERFLOW)
    {
        return false;
    }
    // 8-byte units keep the records aligned.
    const ULONG Units = (Size + 7) / 8;
    uint64* Buffer = new uint64[Units];
    PIP_ADAPTER_ADDRESSES Adapters = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(Buffer);
    Size = Units * 8;
    if (GetAdaptersAddresses(AF_INET, Flags, nullptr, Adapters, &Size) != ERROR_SUCCESS)
    {
        delete[] Buffer;
        return false;
    }
    for (const IP_ADAPTER_ADDRESSES* Adapter = Adapters; Adapter != nullptr; Adapter = Adapter->Next)
    {
        // Only Ethernet and 802.11 wireless adapters count; loopback, tunnel and other adapter
        // types are skipped.
        if (Adapter->IfType != IF_TYPE_ETHERNET_CSMACD && Adapter->IfType != IF_TYPE_IEEE80211)
        {
            continue;
        }
        for (const IP_ADAPTER_UNICAST_ADDRESS* Unicast = Adapter->FirstUnicastAddress; Unicast != nullptr; Unicast = Unicast->Next)
        {
            if ((Unicast->Flags & IP_ADAPTER_ADDRESS_DNS_ELIGIBLE) == 0)
            {
                continue;
            }
            const sockaddr_in* Address = reinterpret_cast<const sockaddr_in*>(Unicast->Address.lpSockaddr);
            // The addresses are IPv4 only, because the request asked for AF_INET. Each is
            // converted from network to host order and given port 0.
            OutAddresses.Add(NewAddress(ntohl(Address->sin_addr.s_addr), 0));
        }
    }
    // The buffer is freed on the success path as well. The returned addresses are new objects and
    // do not point into the buffer.
    delete[] Buffer;
    return true;
}

/*
 * Carries one UDP peer's packets for the net connection base. A connection is set up in one of two
 * ways: locally, toward a server URL whose host may need an asynchronous name lookup, or remotely,
 * for a peer the driver heard from, with the address text taken from that datagram. LowLevelSend
 * holds back packets until a pending lookup finishes, then writes them straight to the driver's
 * socket at RemoteAddr. The other methods report RemoteAddr as text, as an integer or as a port,
 * and give empty or zero results when no address is set.
 */
#include "IpConnection.h"

#include "Containers/StringConv.h"
#include "IpNetDriver.h"
#include "IpNetLog.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UIpConnection, UNetConnection)

UIpConnection::UIpConnection(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

// A lookup still pending when the connection is destroyed is deleted here.
UIpConnection::~UIpConnection()
{
    delete ResolveInfo;
    ResolveInfo = nullptr;
    RemoteAddr.Reset();
}

void UIpConnection::InitBase(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, int32 InState, int32 InMaxPacket,
                             int32 InPacketOverhead)
{
    // Zero for either size selects the class default, so callers pass 0 to mean the default.
    Super::InitBase(InDriver, InSocket, InURL, InState, InMaxPacket == 0 ? DefaultMaxPacket : InMaxPacket,
                    InPacketOverhead == 0 ? DefaultPacketOverhead : InPacketOverhead);
    Socket = InSocket;
    // A lookup from an earlier initialization is dropped before any new one can start.
    delete ResolveInfo;
    ResolveInfo = nullptr;
}

void UIpConnection::InitLocalConnection(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, int32 InState,
                                        int32 InMaxPacket, int32 InPacketOverhead)
{
    InitBase(InDriver, InSocket, InURL, InState, InMaxPacket, InPacketOverhead);

    ISocketSubsystem* SocketSubsystem = InDriver->GetSocketSubsystem();
    RemoteAddr = SocketSubsystem->NewAddress();
    bool bIsNumeric = false;
    RemoteAddr->SetAddress(*InURL.Host, bIsNumeric);
    RemoteAddr->SetPortNumber(InURL.Port);
    if (!bIsNumeric)
    {
        ResolveInfo = SocketSubsystem->ResolveHostAsync(FWideToAnsi(*InURL.Host).Get());
        if (ResolveInfo == nullptr)
        {
            VT_LOG(LogNet, Warning, TEXT("Could not start resolving the host name %s"), *InURL.Host);
            // When no lookup can be started, the connection is closed at once and its send buffer
            // is never reset.
            Close();
            return;
        }
    }
    ResetSendBuffer();
}

void UIpConnection::InitRemoteConnection(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL,
                                         const FString& InRemoteAddr, int32 InState, int32 InMaxPacket,
                                         int32 InPacketOverhead)
{
    InitBase(InDriver, InSocket, InURL, InState, InMaxPacket, InPacketOverhead);

    RemoteAddr = InDriver->GetSocketSubsystem()->NewAddress();
    bool bValid = false;
    RemoteAddr->SetAddress(*InRemoteAddr, bValid);
    // URL.Host takes the peer's address without the port.
    URL.Host = RemoteAddr->ToText(false);

    ResetSendBuffer();
    // Server-side peers start logging in and expect message type 0 first.
    SetClientLoginState(ELoginProgress::InProgress);
    SetExpectedClientLoginMsgType(0);
}

void UIpConnection::LowLevelSend(void* Data, int32 Count)
{
    if (ResolveInfo != nullptr)
    {
        // Packets sent before the lookup completes are dropped, not queued.
        if (!ResolveInfo->IsDone())
        {
            return;
        }
        if (ResolveInfo->ErrorCode() != ESocketErrors::NoError)
        {
            VT_LOG(LogNet, Warning, TEXT("Host name %s could not be resolved (%i)"), *URL.Host, ResolveInfo->ErrorCode());
            if (Driver != nullptr && Driver->ServerConnection != nullptr)
            {
                // A failed lookup closes the driver's server connection and gives up the lookup.
                Driver->ServerConnection->State = USOCK_Closed;
            }
            delete ResolveInfo;
            ResolveInfo = nullptr;
            return;
        }
        uint32 ResolvedIp = 0;
        ResolveInfo->ResolvedAddress().HostOrderIp(ResolvedIp);
        // Only the IPv4 address in host order is copied; the port set at initialization stays.
        RemoteAddr->SetAddress(ResolvedIp);
        delete ResolveInfo;
        ResolveInfo = nullptr;
    }
    // A driver that let go of its socket has nothing left to send through.
    if (Socket == nullptr || RemoteAddr == nullptr || Driver == nullptr || !Driver->IsNetResourceValid())
    {
        return;
    }
    int32 BytesSent = 0;
    // The count actually sent is not checked, so a short or failed send is lost like any datagram.
    Socket->SendTo(static_cast<const uint8*>(Data), Count, BytesSent, *RemoteAddr);
}

FString UIpConnection::LowLevelGetRemoteAddress(bool bAppendPort)
{
    return RemoteAddr ? RemoteAddr->ToText(bAppendPort) : FString();
}

FString UIpConnection::LowLevelDescribe()
{
    FString Local;
    if (Socket != nullptr && Driver != nullptr && Driver->IsNetResourceValid())
    {
        if (ISocketSubsystem* SocketSubsystem = Driver->GetSocketSubsystem())
        {
            FInternetAddressPtr LocalAddr = SocketSubsystem->NewAddress();
            Socket->GetAddress(*LocalAddr);
            Local = LocalAddr->ToText(true);
        }
    }
    const TCHAR* StateText = State == USOCK_Connecting ? TEXT("Pending")
                           : State == USOCK_Ready      ? TEXT("Open")
                           : State == USOCK_Closed     ? TEXT("Closed")
                                                       : TEXT("Invalid");
    return FString::Printf(TEXT("url=%s remote=%s local=%s state: %s"), *URL.Host, *LowLevelGetRemoteAddress(true), *Local,
                           StateText);
}

int32 UIpConnection::RemoteAddressAsInt()
{
    uint32 Ip = 0;
    if (RemoteAddr)
    {
        RemoteAddr->HostOrderIp(Ip);
    }
    return int32(Ip);
}

int32 UIpConnection::RemotePort()
{
    int32 Port = 0;
    if (RemoteAddr)
    {
        RemoteAddr->PortNumber(Port);
    }
    return Port;
}

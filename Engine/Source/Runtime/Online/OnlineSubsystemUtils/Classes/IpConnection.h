// One UDP peer of the IP driver, known by its IPv4 address and port and reached through the
// driver's socket. A client connection to a host name resolves it in the background; packets
// sent before the answer are dropped.
#pragma once

#include "CoreTypes.h"
#include "Engine/NetConnection.h"
#include "IPAddress.h"

class FHostResolveRequest;
class FSocket;

class UIpConnection : public UNetConnection
{
    VT_DECLARE_CLASS(UIpConnection, UNetConnection, CLASS_Transient | CLASS_Config, 0, "/Script/OnlineSubsystemUtils", "Engine")
public:
    explicit UIpConnection(const FObjectInitializer& ObjectInitializer);
    ~UIpConnection() override;

    // Largest packet and per-packet overhead used when the caller passes 0.
    static constexpr int32 DefaultMaxPacket = 512;
    static constexpr int32 DefaultPacketOverhead = 32;

    FInternetAddressPtr RemoteAddr;
    // The driver's socket (not owned).
    FSocket* Socket = nullptr;
    // The host-name lookup in flight, else null (owned).
    FHostResolveRequest* ResolveInfo = nullptr;

    // ---- virtual operations, in their fixed order ----

    FString LowLevelGetRemoteAddress(bool bAppendPort = false) override;
    // "url=%s remote=%s local=%s state: %s".
    FString LowLevelDescribe() override;
    // One datagram to the remote address; dropped while the host name resolves.
    void LowLevelSend(void* Data, int32 Count) override;
    // The remote IPv4 address as a host-order value, and the remote port.
    int32 RemoteAddressAsInt() override;
    int32 RemotePort() override;
    void InitBase(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, int32 InState, int32 InMaxPacket = 0,
                  int32 InPacketOverhead = 0) override;
    // Server side: the peer whose datagram made this connection, "a.b.c.d:port".
    void InitRemoteConnection(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, const FString& InRemoteAddr,
                              int32 InState, int32 InMaxPacket = 0, int32 InPacketOverhead = 0) override;
    // Client side: the URL's host (numeric, or a name resolved in the background) and port.
    void InitLocalConnection(UNetDriver* InDriver, FSocket* InSocket, const FURL& InURL, int32 InState,
                             int32 InMaxPacket = 0, int32 InPacketOverhead = 0) override;
};

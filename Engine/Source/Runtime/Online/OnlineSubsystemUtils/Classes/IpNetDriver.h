// The UDP net driver: one non-blocking datagram socket under the generic driver. Every frame
// DispatchIncoming reads all waiting datagrams and hands each to the connection of its
// sender; a server makes a connection for a new peer only when the datagram opens the
// control channel and the number of peers still logging in is below
// MaxPendingConnections, so datagrams from forged senders cannot pile up connections.
#pragma once

#include "CoreTypes.h"
#include "Engine/NetDriver.h"
#include "IPAddress.h"

class FInternetAddress;
class FSocket;
class ISocketSubsystem;

class UIpNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UIpNetDriver, UNetDriver, CLASS_Transient | CLASS_Config, 0, "/Script/OnlineSubsystemUtils", "Engine")
public:
    explicit UIpNetDriver(const FObjectInitializer& ObjectInitializer);
    ~UIpNetDriver() override;

    // Config. Kept for diagnostics only.
    bool LogPortUnreach = false;
    // Config. An open client connection survives port-unreachable and connection-reset errors.
    bool AllowPlayerPortUnreach = false;
    // Config. Further ports tried after the first when binding (MaxPortCountToTry + 1 in all).
    int32 MaxPortCountToTry = 0;
    // Config. Client connections still logging in that a server keeps at once; a new peer
    // beyond them is refused.
    int32 MaxPendingConnections = 16;

    // The address the socket is bound to.
    FInternetAddressPtr LocalAddr;
    // Owned; destroyed through the socket subsystem.
    FSocket* Socket = nullptr;

    // Platform seconds for the refusal log throttle; null uses the platform clock.
    double (*RealTimeClock)() = nullptr;

    // Receive and send buffer sizes requested for a client and for a server socket.
    static constexpr int32 ClientSocketBufferBytes = 0x8000;
    static constexpr int32 ServerSocketBufferBytes = 0x20000;
    // Longest datagram the receive loop can read; a longer one is lost.
    static constexpr int32 ReceiveBufferBytes = 576;

    // ---- virtual operations, in their fixed order ----

    bool IsAvailable() const override;
    bool InitBase(bool bInitAsClient, FNetworkNotify* InNotify, const FURL& URL, bool bReuseAddressAndPort,
                  FString& Error) override;
    bool InitConnect(FNetworkNotify* InNotify, const FURL& ConnectURL, FString& Error) override;
    bool InitListen(FNetworkNotify* InNotify, FURL& ListenURL, bool bReuseAddressAndPort, FString& Error) override;
    void DetachFromWorld() override;
    // The local address with its port.
    FString LowLevelGetNetworkNumber() override;
    void ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parameters, FOutParamRecord* OutParms,
                               FFrame* Stack, UObject* SubObject) override;
    // The base step, then ReceiveIncomingPackets.
    void DispatchIncoming(float DeltaTime) override;
    // The default socket subsystem.
    ISocketSubsystem* GetSocketSubsystem() override;
    // True while the driver has a socket.
    bool IsNetResourceValid() override;
    // A new datagram socket, or null.
    virtual FSocket* CreateSocket();
    // The local port a client binds to: 0, any port.
    virtual int32 GetClientBindPort();

    // "SOCKETS" describes the socket; other commands go to the base driver.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // Reads every waiting datagram and dispatches it; a read error other than a reset or an
    // unreachable port ends the loop for this frame.
    void ReceiveIncomingPackets();
    // One received datagram (bError: a reset or port-unreachable report from From instead).
    // The receive loop's step per datagram; tests and tools feed datagrams through it.
    void HandleDatagram(const uint8* Data, int32 Count, const FInternetAddress& From, bool bError);

    // The connection whose remote address is From: the server connection, else the first
    // client connection; null for an unknown sender.
    UNetConnection* FindConnectionFor(const FInternetAddress& From) const;

private:
    // Whether a datagram from an unknown sender may make a connection: it must hold a packet
    // whose first bunch opens channel 0 as the control channel, and the peers still logging
    // in must be fewer than MaxPendingConnections. Refusals are logged at most once a second.
    bool MayAcceptNewPeer(const uint8* Data, int32 Count, const FInternetAddress& From);
    void LogRefusedPeer(const FInternetAddress& From, const TCHAR* Reason);
    double RealTimeSeconds() const;

    // Platform seconds of the last refusal line; refusals since then that were not logged.
    double LastRefusalLogTime = -1.0;
    int32 UnloggedRefusals = 0;
};

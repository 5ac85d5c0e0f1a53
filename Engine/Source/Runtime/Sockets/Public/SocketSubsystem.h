// The socket subsystem: the engine's one door to the network stack. It makes sockets and
// addresses, resolves host names (at once, or on the shared thread pool with a
// process-wide cache of results), chooses the local address to bind to and translates the
// system's error numbers into ESocketErrorCode.
//
// The host cache is shared by the game thread and pool threads; every access holds the
// cache lock. Entries never expire.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "IPAddress.h"
#include "SocketTypes.h"
#include "UObject/NameTypes.h"

class FOutputDevice;
class FSocket;

// A host name resolve the caller polls: when IsDone, ErrorCode and ResolvedAddress hold the
// result. The caller deletes it once it is done.
class FHostResolveRequest
{
public:
    virtual ~FHostResolveRequest() {}
    virtual bool IsDone() const = 0;
    virtual ESocketErrorCode ErrorCode() const = 0;
    virtual const FInternetAddress& ResolvedAddress() const = 0;
};

class ISocketSubsystem
{
public:
    // The subsystem of that name (None: the default one), loading the "Sockets" module
    // first; null when there is none.
    static ISocketSubsystem* Get(const FName& SubsystemName = FName());

    virtual ~ISocketSubsystem() {}

    // Starts the system's socket library; Error receives the reason of a failure.
    virtual bool StartNetwork(FString& Error) = 0;
    virtual void StopNetwork() = 0;
    // A socket of the kind "DGram" (UDP) or "Stream" (TCP); null for another kind or when
    // the system refuses.
    virtual FSocket* NewSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP = false) = 0;
    // Null is ignored.
    virtual void DeleteSocket(FSocket* Socket) = 0;
    // Served at once from the host cache when the name is there; else resolved on the
    // shared thread pool (at once on this thread when there is no pool).
    virtual FHostResolveRequest* ResolveHostAsync(const ANSICHAR* HostName);
    // The first IPv4 address of the name into OutAddress (its port untouched).
    virtual ESocketErrorCode GetHostByName(const ANSICHAR* HostName, FInternetAddress& OutAddress) = 0;
    virtual bool SkipsSocketBroadcast() = 0;
    virtual bool ReservedCapability() = 0;
    virtual bool LocalHostName(FString& OutHostName) = 0;
    // A new address (never null).
    virtual FInternetAddressPtr NewAddress(uint32 HostOrderAddress = 0, int32 Port = 0) = 0;
    virtual bool HasNetworkAdapter() = 0;
    virtual const TCHAR* ApiName() const = 0;
    // The error of the calling thread's last socket call.
    virtual ESocketErrorCode LastError() = 0;
    // A system error number as an engine code; -1 means the last error.
    virtual ESocketErrorCode MapErrorCode(int32 Code) = 0;
    // The addresses of the machine's network adapters.
    virtual bool ListAdapterAddresses(TArray<FInternetAddressPtr>& OutAddresses) = 0;
    // ResolveLocalAddress, made the any-address when binding to all interfaces is allowed.
    virtual FInternetAddressPtr ChooseBindAddress(FOutputDevice& Out);
    // The address "MULTIHOME=" names, else the host name's; bMayBindAll tells whether the
    // caller may bind to all interfaces instead (not with "MULTIHOME=" or "PRIMARYNET").
    // Messages go to Out.
    virtual FInternetAddressPtr ResolveLocalAddress(FOutputDevice& Out, bool& bMayBindAll);

    // Binds Socket to Address, trying PortCount ports from Address's port on, PortIncrement
    // apart (port 0 is tried once: the system chooses). The port bound, or 0.
    int32 BindFirstFreePort(FSocket& Socket, FInternetAddress& Address, int32 PortCount, int32 PortIncrement);

    // The cache, keyed by host name without regard to case. Adding a name replaces its entry.
    void AddHostToCache(const ANSICHAR* HostName, const FInternetAddressPtr& Address);
    bool FindHostInCache(const ANSICHAR* HostName, FInternetAddressPtr& OutAddress);

private:
    FCriticalSection HostCacheLock;
    TMap<FString, FInternetAddressPtr> HostCache;
};

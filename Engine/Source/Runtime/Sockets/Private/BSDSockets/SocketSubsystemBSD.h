// The socket subsystem over BSD sockets: synchronous name resolution, the host name, and
// the address and socket objects.
#pragma once

#include "SocketSubsystem.h"
#include "WinSock2.h"

class FSocketBSD;

class FSocketSubsystemBSD : public ISocketSubsystem
{
public:
    FSocket* NewSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP = false) override;
    void DeleteSocket(FSocket* Socket) override;
    // One system lookup at a time per subsystem (under the resolver lock).
    ESocketErrorCode GetHostByName(const ANSICHAR* HostName, FInternetAddress& OutAddress) override;
    bool SkipsSocketBroadcast() override { return false; }
    bool ReservedCapability() override { return false; }
    bool LocalHostName(FString& OutHostName) override;
    FInternetAddressPtr NewAddress(uint32 HostOrderAddress = 0, int32 Port = 0) override;
    const TCHAR* ApiName() const override { return TEXT("BSD"); }
    ESocketErrorCode LastError() override;
    ESocketErrorCode MapErrorCode(int32 Code) override { return 0; }
    // The address ResolveLocalAddress finds, alone.
    bool ListAdapterAddresses(TArray<FInternetAddressPtr>& OutAddresses) override;

    // Wraps a handle the subsystem made or accepted.
    virtual FSocketBSD* CreateBsdSocket(SOCKET Socket, ESocketKind SocketKind, const FString& SocketDescription);

    // A resolver error number (a WinSock number) as an engine code.
    static ESocketErrorCode TranslateResolveError(int32 Code);

protected:
    FCriticalSection ResolverLock;
};

// The Windows socket subsystem: WinSock start-up and clean-up, WinSock error numbers as
// engine codes, the adapter list and sockets kept out of child processes. One instance
// per process, made and destroyed by the Sockets module.
#pragma once

#include "BSDSockets/SocketSubsystemBSD.h"

class FSocketSubsystemWindows : public FSocketSubsystemBSD
{
public:
    FSocketSubsystemWindows() = default;
    ~FSocketSubsystemWindows() override = default;

    // The singleton, made on the first call.
    static FSocketSubsystemWindows* Create();
    // Deletes the singleton and forgets it.
    static void Destroy();

    // Starts WinSock 1.1. Only the first call can succeed.
    bool StartNetwork(FString& Error) override;
    void StopNetwork() override;
    // As the BSD subsystem, with the handle made not inheritable by child processes.
    FSocket* NewSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP = false) override;
    bool HasNetworkAdapter() override { return true; }
    const TCHAR* ApiName() const override { return TEXT("WinSock"); }
    ESocketErrorCode LastError() override;
    // 10004 1, 10009 2, 10013 3, 10014 4, 10022 5, 10024 6, 10035-10071 7-43, 10101 44,
    // 10091-10093 45-47, 11001-11004 48-51, 6 (invalid handle) 26, -1 the last error,
    // anything else 0.
    ESocketErrorCode MapErrorCode(int32 Code) override;
    // The unicast DNS-eligible IPv4 addresses of the Ethernet and wireless adapters.
    bool ListAdapterAddresses(TArray<FInternetAddressPtr>& OutAddresses) override;

private:
    bool bStartupAttempted = false;

    static FSocketSubsystemWindows* SocketSingleton;
};

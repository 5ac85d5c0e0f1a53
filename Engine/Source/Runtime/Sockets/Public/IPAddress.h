// An IPv4 address and port, as the socket subsystem makes them.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FInternetAddress
{
public:
    virtual ~FInternetAddress() {}

    // Dotted text with an optional ":port"; see the BSD address for the rules. An invalid
    // text changes nothing.
    virtual void SetAddress(const TCHAR* Text, bool& bValid) = 0;
    virtual void SetAddress(uint32 HostOrderAddress) = 0;
    virtual void HostOrderIp(uint32& OutAddress) const = 0;
    // The low 16 bits of Port.
    virtual void SetPortNumber(int32 Port) = 0;
    // 0-65535.
    virtual int32 PortNumber() const = 0;
    virtual void PortNumber(int32& OutPort) const = 0;
    virtual void SetPort(int32 Port) { SetPortNumber(Port); }
    virtual int32 GetPort() const { return PortNumber(); }
    // 0.0.0.0, port 0.
    virtual void MakeAny() = 0;
    // 255.255.255.255, port 0.
    virtual void MakeBroadcast() = 0;
    // "a.b.c.d", or "a.b.c.d:port" with bAppendPort.
    virtual FString ToText(bool bAppendPort) const = 0;
    // Equal address and port.
    virtual bool operator==(const FInternetAddress& Other) const
    {
        uint32 Mine = 0;
        uint32 Theirs = 0;
        HostOrderIp(Mine);
        Other.HostOrderIp(Theirs);
        return Mine == Theirs && PortNumber() == Other.PortNumber();
    }
    // The address is not 0.0.0.0.
    virtual bool HasAddress() const = 0;
};

// Addresses are shared between the game thread and the resolver's pool threads.
typedef TSharedPtr<FInternetAddress, ESPMode::ThreadSafe> FInternetAddressPtr;

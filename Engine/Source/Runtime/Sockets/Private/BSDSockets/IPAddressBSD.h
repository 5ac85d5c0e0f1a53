// An IPv4 address held as the socket API's own 16-byte address, so that sockets pass it to
// the system unchanged.
#pragma once

#include "IPAddress.h"
#include "WinSock2.h"

class FInternetAddrBSD : public FInternetAddress
{
public:
    FInternetAddrBSD();

    // Dotted text with an optional ":port" (a port of 0 keeps the old one). Each of the
    // first four dot-separated parts is read as a decimal number (its leading digits) and
    // must be 0-255; further parts are ignored. A digit run too long for its number makes
    // the text invalid. An invalid text changes nothing.
    void SetAddress(const TCHAR* Text, bool& bValid) override;
    void SetAddress(uint32 HostOrderAddress) override;
    void HostOrderIp(uint32& OutAddress) const override;
    void SetPortNumber(int32 Port) override;
    int32 PortNumber() const override;
    void PortNumber(int32& OutPort) const override;
    void MakeAny() override;
    void MakeBroadcast() override;
    FString ToText(bool bAppendPort) const override;
    // Equal address, port and family.
    bool operator==(const FInternetAddress& Other) const override;
    bool HasAddress() const override;

    // The system's form, for the socket calls.
    sockaddr_in& SocketAddress() { return Address; }
    const sockaddr_in& SocketAddress() const { return Address; }

private:
    sockaddr_in Address;
};

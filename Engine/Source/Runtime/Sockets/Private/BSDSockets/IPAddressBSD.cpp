/*
 * Converts between dotted IPv4 text, host-order numbers and the socket API's sockaddr_in, which
 * every setter writes in network byte order so the object can go straight to the system calls.
 * SetAddress(text) takes the port from after the colon, splits the rest on dots and builds a
 * host-order number from four octets read by ReadLeadingNumber, then stores it through
 * SetAddress(uint32). ToText reverses that through HostOrderIp.
 */
#include "BSDSockets/IPAddressBSD.h"

#include "Containers/Array.h"
#include "Misc/CharStringOps.h"

#include <cstring>

namespace
{
    // Reads the number a text starts with, as the C library's atoi would (leading blanks,
    // a sign, digits; no digit gives 0). False when the digits do not fit in an int32.
    bool ReadLeadingNumber(const TCHAR* Text, int64& OutValue)
    {
        while (*Text == TEXT(' ') || *Text == TEXT('\t') || *Text == TEXT('\n') || *Text == TEXT('\r') || *Text == TEXT('\v')
            || *Text == TEXT('\f'))
        {
            ++Text;
        }
        bool bNegative = false;
        if (*Text == TEXT('+') || *Text == TEXT('-'))
        {
            bNegative = *Text == TEXT('-');
            ++Text;
        }
        int64 Value = 0;
        for (; *Text >= TEXT('0') && *Text <= TEXT('9'); ++Text)
        {
            Value = Value * 10 + (*Text - TEXT('0'));
            // Checked after each digit, so Value stops at most one digit past the int32 range and
            // the int64 never overflows. 2147483648 is still let through here so that -2147483648
            // can pass once the sign is applied.
            if (Value > 0x80000000LL)
            {
                return false;
            }
        }
        Value = bNegative ? -Value : Value;
        // Only the positive side can be out of range now: "2147483648" fails, "-2147483648"
        // passes.
        if (Value > 0x7FFFFFFFLL)
        {
            return false;
        }
        OutValue = Value;
        return true;
    }
}

FInternetAddrBSD::FInternetAddrBSD()
{
    std::memset(&Address, 0, sizeof(Address));
    Address.sin_family = AF_INET;
}

void FInternetAddrBSD::SetAddress(const TCHAR* Text, bool& bValid)
{
    bValid = false;
    const FString Whole(Text);
    TArray<FString> PortParts;
    Whole.ParseIntoArray(PortParts, TEXT(":"), true);
    if (PortParts.Num() == 0)
    {
        return;
    }
    int64 Port = 0;
    // A missing port leaves Port at 0, which below means the current port is kept.
    if (PortParts.Num() >= 2 && !ReadLeadingNumber(*PortParts[1], Port))
    {
        return;
    }
    TArray<FString> Octets;
    PortParts[0].ParseIntoArray(Octets, TEXT("."), true);
    if (Octets.Num() < 4)
    {
        return;
    }
    uint32 Value = 0;
    for (int32 Index = 0; Index < 4; ++Index)
    {
        int64 Octet = 0;
        if (!ReadLeadingNumber(*Octets[Index], Octet) || Octet < 0 || Octet > 255)
        {
            return;
        }
        Value = (Value << 8) | static_cast<uint32>(Octet);
    }
    SetAddress(Value);
    if (Port != 0)
    {
        SetPortNumber(static_cast<int32>(Port));
    }
    bValid = true;
}

void FInternetAddrBSD::SetAddress(uint32 HostOrderAddress)
{
    Address.sin_addr.s_addr = htonl(HostOrderAddress);
}

void FInternetAddrBSD::HostOrderIp(uint32& OutAddress) const
{
    OutAddress = ntohl(Address.sin_addr.s_addr);
}

void FInternetAddrBSD::SetPortNumber(int32 Port)
{
    // Only the low 16 bits are kept: 65537 becomes port 1.
    Address.sin_port = htons(static_cast<u_short>(Port & 0xFFFF));
}

int32 FInternetAddrBSD::PortNumber() const
{
    return ntohs(Address.sin_port);
}

void FInternetAddrBSD::PortNumber(int32& OutPort) const
{
    OutPort = ntohs(Address.sin_port);
}

void FInternetAddrBSD::MakeAny()
{
    SetAddress(INADDR_ANY);
    SetPortNumber(0);
}

void FInternetAddrBSD::MakeBroadcast()
{
    SetAddress(INADDR_BROADCAST);
    SetPortNumber(0);
}

FString FInternetAddrBSD::ToText(bool bAppendPort) const
{
    uint32 Ip = 0;
    HostOrderIp(Ip);
    const int32 A = (Ip >> 24) & 0xFF;
    const int32 B = (Ip >> 16) & 0xFF;
    const int32 C = (Ip >> 8) & 0xFF;
    const int32 D = Ip & 0xFF;
    if (bAppendPort)
    {
        return FString::Printf(TEXT("%i.%i.%i.%i:%i"), A, B, C, D, PortNumber());
    }
    return FString::Printf(TEXT("%i.%i.%i.%i"), A, B, C, D);
}

bool FInternetAddrBSD::operator==(const FInternetAddress& Other) const
{
    // Other must be an FInternetAddrBSD; the static cast does not check.
    const FInternetAddrBSD& OtherBSD = static_cast<const FInternetAddrBSD&>(Other);
    return Address.sin_addr.s_addr == OtherBSD.Address.sin_addr.s_addr && Address.sin_port == OtherBSD.Address.sin_port
        && Address.sin_family == OtherBSD.Address.sin_family;
}

bool FInternetAddrBSD::HasAddress() const
{
    // INADDR_ANY is 0, so an address from MakeAny or from the constructor counts as having none.
    return Address.sin_addr.s_addr != 0;
}

// The IP helper's adapter list, over the Linux interface list: one adapter per network
// interface, with its unicast addresses of the asked family.
#pragma once

#include "WinSock2.h"

constexpr ULONG ERROR_BUFFER_OVERFLOW = 111;
constexpr ULONG ERROR_NO_DATA = 232;

// Interface types.
constexpr DWORD IF_TYPE_OTHER = 1;
constexpr DWORD IF_TYPE_ETHERNET_CSMACD = 6;
constexpr DWORD IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr DWORD IF_TYPE_IEEE80211 = 71;
constexpr DWORD IF_TYPE_TUNNEL = 131;

// GetAdaptersAddresses flags. The list never holds friendly names, DNS servers or multicast
// addresses, so the flags that skip them change nothing; prefixes are not listed.
constexpr ULONG GAA_FLAG_SKIP_MULTICAST = 0x0004;
constexpr ULONG GAA_FLAG_SKIP_DNS_SERVER = 0x0008;
constexpr ULONG GAA_FLAG_INCLUDE_PREFIX = 0x0010;
constexpr ULONG GAA_FLAG_SKIP_FRIENDLY_NAME = 0x0020;

// Unicast address flags: DNS-eligible addresses are those that are neither loopback nor
// link-local.
constexpr DWORD IP_ADAPTER_ADDRESS_DNS_ELIGIBLE = 0x01;

struct SOCKET_ADDRESS
{
    LPSOCKADDR lpSockaddr;
    INT iSockaddrLength;
};

struct IP_ADAPTER_UNICAST_ADDRESS
{
    ULONG Length;
    DWORD Flags;
    IP_ADAPTER_UNICAST_ADDRESS* Next;
    SOCKET_ADDRESS Address;
};
typedef IP_ADAPTER_UNICAST_ADDRESS* PIP_ADAPTER_UNICAST_ADDRESS;

enum IF_OPER_STATUS
{
    IfOperStatusUp = 1,
    IfOperStatusDown = 2,
};

struct IP_ADAPTER_ADDRESSES
{
    ULONG Length;
    DWORD IfIndex;
    IP_ADAPTER_ADDRESSES* Next;
    // The interface's name ("eth0").
    char* AdapterName;
    PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
    DWORD IfType;
    IF_OPER_STATUS OperStatus;
};
typedef IP_ADAPTER_ADDRESSES* PIP_ADAPTER_ADDRESSES;

// Fills Adapters (a buffer of *SizePointer bytes) with the adapter list for Family
// (AF_INET, AF_INET6 or AF_UNSPEC). A missing or small buffer gives ERROR_BUFFER_OVERFLOW
// with *SizePointer set to the size needed; ERROR_INVALID_PARAMETER for another family or
// a null size; ERROR_NO_DATA when the machine has no interface.
ULONG GetAdaptersAddresses(ULONG Family, ULONG Flags, PVOID Reserved, PIP_ADAPTER_ADDRESSES Adapters, PULONG SizePointer);

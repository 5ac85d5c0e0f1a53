/*
 * Checks that name resolution, host names, byte order, address text and the IP helper adapter list
 * behave as WinSock expects while drawing on the Linux system underneath. Cases built on
 * FWinSockTest use its fixture. The plain TEST cases run without it, and one of them expects
 * WSANOTINITIALISED from the resolver and from gethostname. Host names and interface addresses are
 * compared with the kernel's own answers through LinuxProbe. Failures are checked as WinSock or
 * Win32 numbers, either returned directly or left in the last-error slot.
 */
#include "WinSockTestSupport.h"

#include "IpHlpApi.h"
#include "LinuxProbe.h"

#include <algorithm>
#include <cstring>
#include <string>

TEST_F(FWinSockTest, LocalhostResolvesToLoopbackInWinSockForm)
{
    addrinfo Hints = {};
    Hints.ai_family = AF_INET;
    // AI_CANONNAME asks for ai_canonname on the first entry, which is then checked to be non-null.
    Hints.ai_flags = AI_CANONNAME;
    addrinfo* Results = nullptr;
    ASSERT_EQ(getaddrinfo("localhost", "7777", &Hints, &Results), 0);
    ASSERT_NE(Results, nullptr);
    ASSERT_NE(Results->ai_canonname, nullptr);
    // Every entry must be an IPv4 loopback address that carries the port from the service string
    // "7777", read back in host order through ntohs.
    for (const addrinfo* Entry = Results; Entry != nullptr; Entry = Entry->ai_next)
    {
        ASSERT_EQ(Entry->ai_family, AF_INET);
        ASSERT_EQ(Entry->ai_addrlen, sizeof(sockaddr_in));
        const sockaddr_in* Address = reinterpret_cast<const sockaddr_in*>(Entry->ai_addr);
        EXPECT_EQ(Address->sin_family, AF_INET);
        EXPECT_EQ(ntohl(Address->sin_addr.s_addr), 0x7F000001u);
        EXPECT_EQ(ntohs(Address->sin_port), 7777);
    }
    freeaddrinfo(Results);
}

TEST_F(FWinSockTest, ResolverFailuresAreWinSockNumbers)
{
    addrinfo* Results = nullptr;
    // With neither a node nor a service there is nothing to resolve, and the return value is a
    // WinSock number rather than a resolver code.
    EXPECT_EQ(getaddrinfo(nullptr, nullptr, nullptr, &Results), WSAHOST_NOT_FOUND);
    addrinfo Hints = {};
    // Family 99 is not a family the resolver accepts, so the call fails with WSAEAFNOSUPPORT, both
    // as its return value and in the last-error slot.
    Hints.ai_family = 99;
    EXPECT_EQ(getaddrinfo("localhost", nullptr, &Hints, &Results), WSAEAFNOSUPPORT);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    Hints.ai_family = AF_INET;
    // AI_NUMERICHOST rules out a lookup, so the name "localhost" fails as an address text.
    Hints.ai_flags = AI_NUMERICHOST;
    EXPECT_EQ(getaddrinfo("localhost", nullptr, &Hints, &Results), WSAHOST_NOT_FOUND) << "a name is not a number";
    // None of the failed calls hand back a list, so Results keeps its starting null.
    EXPECT_EQ(Results, nullptr);
}

// This uses no fixture, so WSAStartup has not been called here and both calls must refuse.
TEST(WinSockNames, ResolverAndHostNameNeedStartup)
{
    addrinfo* Results = nullptr;
    EXPECT_EQ(getaddrinfo("localhost", nullptr, nullptr, &Results), WSANOTINITIALISED);
    char Name[256];
    // gethostname reports failure as SOCKET_ERROR plus the last-error slot, whereas getaddrinfo
    // returns its code directly.
    EXPECT_EQ(gethostname(Name, sizeof(Name)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(FWinSockTest, HostNameIsTheKernelsAndMustFit)
{
    char Name[256] = {};
    ASSERT_EQ(gethostname(Name, sizeof(Name)), 0);
    EXPECT_EQ(std::string(Name), LinuxProbe::HostName());
    // A one-byte buffer holds only a terminator, so any non-empty host name fails with WSAEFAULT.
    char Small[1];
    EXPECT_EQ(gethostname(Small, sizeof(Small)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST(WinSockNames, ByteOrderAndAddressTexts)
{
    // Expecting 0x3412 means htons swaps the two bytes, so this check assumes a little-endian
    // host.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohl(htonl(0x01020304u)), 0x01020304u);
    in_addr Address;
    Address.s_addr = htonl(0xC0A80A01u);
    EXPECT_STREQ(inet_ntoa(Address), "192.168.10.1");

    struct FCase
    {
        const char* Ip;
        u_short Port;
        const char* Expected;
    };
    // With port 0 the text is the bare address. A non-zero port adds ":port", and an IPv6 address
    // is then wrapped in brackets.
    const FCase Cases[] = {
        { "1.2.3.4", 0, "1.2.3.4" },
        { "1.2.3.4", 80, "1.2.3.4:80" },
        { "::1", 0, "::1" },
        { "::1", 80, "[::1]:80" },
    };
    for (const FCase& Case : Cases)
    {
        unsigned char Storage[sizeof(sockaddr_in6)] = {};
        DWORD AddressLength;
        if (std::strchr(Case.Ip, ':') != nullptr)
        {
            sockaddr_in6* In6 = reinterpret_cast<sockaddr_in6*>(Storage);
            In6->sin6_family = AF_INET6;
            In6->sin6_port = htons(Case.Port);
            // The all-zero address with only its last byte set to 1 is ::1.
            In6->sin6_addr.u.Byte[15] = 1;
            AddressLength = sizeof(sockaddr_in6);
        }
        else
        {
            sockaddr_in* In4 = reinterpret_cast<sockaddr_in*>(Storage);
            In4->sin_family = AF_INET;
            In4->sin_port = htons(Case.Port);
            In4->sin_addr.s_addr = htonl(0x01020304u);
            AddressLength = sizeof(sockaddr_in);
        }
        char Text[64];
        DWORD Length = sizeof(Text);
        ASSERT_EQ(WSAAddressToStringA(reinterpret_cast<LPSOCKADDR>(Storage), AddressLength, nullptr, Text, &Length), 0) << Case.Expected;
        EXPECT_STREQ(Text, Case.Expected);
        EXPECT_EQ(Length, std::strlen(Case.Expected) + 1);

        // Three bytes are too few for every case, so the call fails with WSAEFAULT and Short is
        // set to the size needed, for example 9 for "[::1]:80".
        DWORD Short = 3;
        EXPECT_EQ(WSAAddressToStringA(reinterpret_cast<LPSOCKADDR>(Storage), AddressLength, nullptr, Text, &Short), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
        EXPECT_EQ(Short, std::strlen(Case.Expected) + 1);
    }
}

// Sizing call first: with no buffer the call answers ERROR_BUFFER_OVERFLOW and writes the byte
// count it needs into Size.
TEST(IpHelper, AdapterListFollowsTheTwoCallProtocol)
{
    ULONG Size = 0;
    ASSERT_EQ(GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_FRIENDLY_NAME | GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_SKIP_DNS_SERVER
        | GAA_FLAG_SKIP_MULTICAST, nullptr, nullptr, &Size), ERROR_BUFFER_OVERFLOW);
    ASSERT_GT(Size, 0u);
    // A buffer one byte short still overflows, and the call reports the full required size again.
    ULONG TooSmall = Size - 1;
    std::string Buffer(Size, '\0');
    PIP_ADAPTER_ADDRESSES Adapters = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(Buffer.data());
    EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, Adapters, &TooSmall), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(TooSmall, Size);
    ASSERT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, Adapters, &Size), ERROR_SUCCESS);

    std::vector<std::uint32_t> Listed;
    bool bSawLoopback = false;
    for (const IP_ADAPTER_ADDRESSES* Adapter = Adapters; Adapter != nullptr; Adapter = Adapter->Next)
    {
        ASSERT_NE(Adapter->AdapterName, nullptr);
        // Each adapter's IfType must be one of these five kinds.
        const DWORD Known[] = { IF_TYPE_OTHER, IF_TYPE_ETHERNET_CSMACD, IF_TYPE_SOFTWARE_LOOPBACK, IF_TYPE_IEEE80211, IF_TYPE_TUNNEL };
        EXPECT_NE(std::find(std::begin(Known), std::end(Known), Adapter->IfType), std::end(Known)) << Adapter->AdapterName;
        for (const IP_ADAPTER_UNICAST_ADDRESS* Unicast = Adapter->FirstUnicastAddress; Unicast != nullptr; Unicast = Unicast->Next)
        {
            // With AF_INET requested, every unicast entry must be a sockaddr_in.
            ASSERT_EQ(Unicast->Address.iSockaddrLength, static_cast<INT>(sizeof(sockaddr_in)));
            const sockaddr_in* In4 = reinterpret_cast<const sockaddr_in*>(Unicast->Address.lpSockaddr);
            ASSERT_EQ(In4->sin_family, AF_INET);
            const std::uint32_t Ip = ntohl(In4->sin_addr.s_addr);
            Listed.push_back(Ip);
            const bool bLoopback = (Ip >> 24) == 127;
            // The DNS-eligible flag is set exactly when the address is neither 127.x.x.x loopback
            // nor 169.254.x.x link-local.
            EXPECT_EQ((Unicast->Flags & IP_ADAPTER_ADDRESS_DNS_ELIGIBLE) != 0, !bLoopback && (Ip >> 16) != 0xA9FEu);
            if (Ip == 0x7F000001u)
            {
                bSawLoopback = true;
                EXPECT_EQ(Adapter->IfType, IF_TYPE_SOFTWARE_LOOPBACK);
            }
        }
    }
    EXPECT_TRUE(bSawLoopback);
    // Both lists are sorted, so adapter order does not matter, but the addresses must match the
    // kernel's IPv4 interface addresses one for one.
    std::vector<std::uint32_t> Expected = LinuxProbe::InterfaceAddressesIPv4();
    std::sort(Listed.begin(), Listed.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Listed, Expected);

    // An unsupported family is rejected with ERROR_INVALID_PARAMETER, returned directly rather
    // than through the last-error slot.
    EXPECT_EQ(GetAdaptersAddresses(7, 0, nullptr, Adapters, &Size), ERROR_INVALID_PARAMETER);
}

/*
 * Tests FInternetAddrBSD. The first test covers parsing dotted text with an optional port,
 * including rejected texts that must leave the address untouched. The second covers the value
 * accessors, the text forms, equality, and the special any and broadcast addresses.
 */
#include "SocketsTestSupport.h"

namespace
{
    // Always appends the port, so each expected string shows both the address and the port.
    FString Text(const FInternetAddress& Address) { return Address.ToText(true); }
}

TEST(InternetAddrBSD, TextSetAddress)
{
    struct FCase
    {
        const TCHAR* In;
        bool bValid;
        const TCHAR* Expected;
    };
    // Every case starts from 9.9.9.9:1234; an invalid text leaves it as it was.
    const FCase Cases[] = {
        { TEXT("1.2.3.4"), true, TEXT("1.2.3.4:1234") },
        { TEXT("1.2.3.4:7777"), true, TEXT("1.2.3.4:7777") },
        { TEXT("1.2.3.4:0"), true, TEXT("1.2.3.4:1234") },
        { TEXT("1.2.3.4.5"), true, TEXT("1.2.3.4:1234") },
        { TEXT("1.2.3.4x"), true, TEXT("1.2.3.4:1234") },
        { TEXT("10.0.0.300"), false, TEXT("9.9.9.9:1234") },
        { TEXT("1.2.3"), false, TEXT("9.9.9.9:1234") },
        { TEXT("1..2.3"), false, TEXT("9.9.9.9:1234") },
        { TEXT("-1.2.3.4"), false, TEXT("9.9.9.9:1234") },
        { TEXT(""), false, TEXT("9.9.9.9:1234") },
        { TEXT(":80"), false, TEXT("9.9.9.9:1234") },
        // Digit runs that do not fit must not wrap into a small value.
        { TEXT("1.2.3.18446744073709551617"), false, TEXT("9.9.9.9:1234") },
        { TEXT("4294967297.0.0.1"), false, TEXT("9.9.9.9:1234") },
        { TEXT("1.2.3.4:4294967297"), false, TEXT("9.9.9.9:1234") },
    };
    // The cases show two rules: a port of 0 keeps the old port, and text after four valid numbers,
    // such as ".5" or "x", is accepted and ignored.
    for (const FCase& Case : Cases)
    {
        FInternetAddrBSD Address;
        Address.SetAddress(0x09090909u);
        Address.SetPortNumber(1234);
        // Starting bValid at the opposite of the expected answer proves that SetAddress writes it,
        // rather than leaving it as it was.
        bool bValid = !Case.bValid;
        Address.SetAddress(Case.In, bValid);
        EXPECT_EQ(bValid, Case.bValid) << Narrow(Case.In);
        EXPECT_EQ(Text(Address), FString(Case.Expected)) << Narrow(Case.In);
    }
}

TEST(InternetAddrBSD, ValuesTextsAndEquality)
{
    FInternetAddrBSD Address;
    EXPECT_FALSE(Address.HasAddress());
    Address.SetAddress(0xC0A80001u);
    Address.SetPortNumber(70000);
    // 70000 & 0xFFFF is 70000 - 65536 = 4464, the value the next checks expect.
    EXPECT_EQ(Address.PortNumber(), 70000 & 0xFFFF) << "the low 16 bits are kept";
    int32 Port = 0;
    Address.PortNumber(Port);
    EXPECT_EQ(Port, 4464);
    uint32 Ip = 0;
    Address.HostOrderIp(Ip);
    EXPECT_EQ(Ip, 0xC0A80001u);
    EXPECT_TRUE(Address.HasAddress());
    EXPECT_EQ(Address.ToText(false), FString(TEXT("192.168.0.1")));
    EXPECT_EQ(Address.ToText(true), FString(TEXT("192.168.0.1:4464")));
    // Network order inside the system's form.
    EXPECT_EQ(Address.SocketAddress().sin_addr.S_un.S_un_b.s_b1, 192);
    EXPECT_EQ(Address.SocketAddress().sin_family, AF_INET);

    FInternetAddrBSD Same;
    Same.SetAddress(0xC0A80001u);
    Same.SetPort(4464);
    EXPECT_EQ(Same.GetPort(), 4464);
    // Same was set with SetPort and read with GetPort, the wrappers over SetPortNumber and
    // PortNumber, yet it compares equal. A port that differs by one breaks equality.
    EXPECT_TRUE(Address == Same);
    Same.SetPortNumber(4465);
    EXPECT_FALSE(Address == Same);

    Address.MakeBroadcast();
    EXPECT_EQ(Address.ToText(true), FString(TEXT("255.255.255.255:0")));
    Address.MakeAny();
    EXPECT_EQ(Address.ToText(true), FString(TEXT("0.0.0.0:0")));
    // MakeAny also zeros the address, so HasAddress turns false again.
    EXPECT_FALSE(Address.HasAddress());
}

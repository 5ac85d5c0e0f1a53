// Shared pieces of the socket module's tests. They reach into Private/ for the Windows
// subsystem so that each test works on its own subsystem object (its own host cache and
// start-up) rather than on the module's process-wide one.
#pragma once

#include "BSDSockets/IPAddressBSD.h"
#include "BSDSockets/SocketsBSD.h"
#include "Sockets.h"
#include "Windows/SocketSubsystemWindows.h"

#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

// Text for test messages.
inline std::string Narrow(const TCHAR* Text) { return FWideToAnsi(Text).Get(); }
inline std::string Narrow(const FString& Text) { return Narrow(*Text); }

// A Windows subsystem that counts its name lookups and may answer a fixed host name.
class FTestSocketSubsystem : public FSocketSubsystemWindows
{
public:
    ESocketErrorCode GetHostByName(const ANSICHAR* HostName, FInternetAddress& OutAddress) override
    {
        Lookups.fetch_add(1);
        return FSocketSubsystemWindows::GetHostByName(HostName, OutAddress);
    }

    bool LocalHostName(FString& OutHostName) override
    {
        if (FixedHostName == nullptr)
        {
            return FSocketSubsystemWindows::LocalHostName(OutHostName);
        }
        if (*FixedHostName == 0)
        {
            return false;
        }
        OutHostName = FixedHostName;
        return true;
    }

    std::atomic<int32> Lookups{0};
    // Null: the machine's name; empty: the host name cannot be read.
    const TCHAR* FixedHostName = nullptr;
};

// A started subsystem of the test's own; the sockets it makes are deleted after the test.
class FSocketsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FString Error;
        ASSERT_TRUE(Subsystem.StartNetwork(Error));
    }

    void TearDown() override
    {
        for (int32 Index = 0; Index < NumSockets; ++Index)
        {
            Subsystem.DeleteSocket(Sockets[Index]);
        }
        Subsystem.StopNetwork();
    }

    FSocketBSD* Track(FSocket* Socket)
    {
        EXPECT_NE(Socket, nullptr);
        Sockets[NumSockets++] = Socket;
        return static_cast<FSocketBSD*>(Socket);
    }

    FSocketBSD* NewDatagram() { return Track(Subsystem.NewSocket(FName(TEXT("DGram")), TEXT("test datagram"))); }
    FSocketBSD* NewStream() { return Track(Subsystem.NewSocket(FName(TEXT("Stream")), TEXT("test stream"))); }

    FInternetAddressPtr Loopback(int32 Port) { return Subsystem.NewAddress(0x7F000001u, Port); }

    // A datagram socket bound to 127.0.0.1 on a port the system chose.
    FSocketBSD* BoundDatagram()
    {
        FSocketBSD* Socket = NewDatagram();
        EXPECT_TRUE(Socket->Bind(*Loopback(0)));
        return Socket;
    }

    // A connected stream pair: the client end and the accepted end.
    void ConnectedPair(FSocketBSD*& OutClient, FSocketBSD*& OutServer)
    {
        FSocketBSD* Listener = NewStream();
        ASSERT_TRUE(Listener->Bind(*Loopback(0)));
        ASSERT_TRUE(Listener->Listen(4));
        OutClient = NewStream();
        ASSERT_TRUE(OutClient->Connect(*Loopback(Listener->GetPortNo())));
        OutServer = Track(Listener->Accept(TEXT("accepted")));
    }

    static bool WaitReadable(FSocket* Socket) { return Socket->WaitFor(EWaitCondition::Read, FTimespan(0, 0, 0, 5, 0)); }

    FTestSocketSubsystem Subsystem;
    FSocket* Sockets[32] = {};
    int32 NumSockets = 0;
};

// Sets the command line for a scope and puts the old one back.
class FScopedCommandLine
{
public:
    explicit FScopedCommandLine(const TCHAR* CommandLine)
        : Saved(FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT(""))
    {
        FCommandLine::Set(CommandLine);
    }
    ~FScopedCommandLine() { FCommandLine::Set(*Saved); }

private:
    FString Saved;
};

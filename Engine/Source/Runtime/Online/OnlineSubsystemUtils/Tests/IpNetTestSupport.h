// Fixture of the UDP driver tests: the object system, the socket subsystem bound to the
// loopback address, drivers that listen on a port the system picks, a notify target that
// records what reaches it, and a log capture.
#pragma once

#include "Core.h"
#include "CoreUObject.h"
#include "Containers/StringConv.h"
#include "Engine/Channel.h"
#include "Engine/ControlChannel.h"
#include "Engine/NetConnection.h"
#include "IpConnection.h"
#include "IpNetDriver.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetworkNotify.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

class ISocketSubsystem;

inline std::string Utf8(const FString& Text)
{
    const FWideToUtf8 Converted(*Text, Text.Len(), 0);
    return std::string(Converted.Get(), Converted.Length());
}

class FIpTestNotify : public FNetworkNotify
{
public:
    EConnectionAcceptance NotifyAcceptingConnection() override
    {
        ++AcceptQuestions;
        return Acceptance;
    }
    void NotifyAcceptedConnection(UNetConnection* Connection) override { Accepted.Add(Connection); }
    bool NotifyAcceptingChannel(UChannel*) override { return true; }
    void NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch) override;

    EConnectionAcceptance Acceptance = EConnectionAcceptance::Accept;
    int32 AcceptQuestions = 0;
    TArray<UNetConnection*> Accepted;
    // What arrived of each login message. Every message is answered with the next one:
    // Hello with Challenge, Challenge with Login, Login with Welcome, Welcome with Join.
    TArray<uint32> HelloVersions;
    TArray<FString> Challenges;
    TArray<FString> LoginURLs;
    TArray<FString> WelcomeLevels;
    int32 Joins = 0;
    FString ChallengeToSend = TEXT("C0FFEE");
    FString LoginURLToSend = TEXT("/Game/Maps/Entry?Name=Ann");
};

class FIpLogCapture : public FOutputDevice
{
public:
    // Lines still buffered from before belong to someone else.
    FIpLogCapture()
    {
        GLogRedirector->Flush();
        GLogRedirector->AddDevice(this);
    }
    ~FIpLogCapture() override { GLogRedirector->RemoveDevice(this); }
    void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }

    // Lines that contain every one of the texts.
    int32 CountLines(std::initializer_list<const TCHAR*> Texts);

    TArray<FString> Lines;
};

class IpNetDriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A driver with the IP connection class, not yet initialised; destroyed after the test.
    UIpNetDriver* NewDriver();
    // A driver listening on Port (0: one the system picks), reporting to Notify.
    UIpNetDriver* NewListeningDriver(FIpTestNotify& Notify, int32 Port = 0);
    // The port the driver's socket is bound to.
    static int32 BoundPort(UIpNetDriver* Driver);
    // Waits (at most a few seconds) until the driver's socket has something to read.
    static bool WaitForDatagram(UIpNetDriver* Driver);
    // The first datagram of a client logging in: the packet that opens the control channel and
    // carries Hello.
    TArray<uint8> MakeLoginDatagram();
    // An address "127.0.0.1:Port" (or another text) of the socket subsystem.
    FInternetAddressPtr Address(const TCHAR* Text);

    ISocketSubsystem* SocketSubsystem = nullptr;
    TArray<UIpNetDriver*> Drivers;
    // The notify target of the driver MakeLoginDatagram sends through.
    FIpTestNotify CaptureNotify;
};

/*
 * Supports the UDP driver tests. A global environment puts the loopback address on the command
 * line, starts the object system and loads the socket module before the first test. The fixture
 * creates drivers, tracks them in Drivers and tears down their connections after each test.
 * FIpTestNotify answers each login control message with the next one and records what arrived, so
 * one notify can serve both sides of the exchange. MakeLoginDatagram builds a client's first
 * packet by sending Hello through a connection that keeps its datagrams instead of transmitting
 * them.
 */
#include "IpNetTestSupport.h"

#include "GameFramework/OnlineReplStructs.h"
#include "Misc/CommandLine.h"
#include "Modules/ModuleManager.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

// An IP connection that keeps what it would send instead of sending it.
class UIpCaptureConnection : public UIpConnection
{
    VT_DECLARE_CLASS(UIpCaptureConnection, UIpConnection, CLASS_Transient, 0, "/Script/IpNetTests", "Engine")
public:
    explicit UIpCaptureConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Copies the Count bytes into a new element of Sent and never touches a socket, so each
    // flushed packet becomes exactly one entry.
    void LowLevelSend(void* Data, int32 Count) override
    {
        TArray<uint8> Datagram;
        Datagram.Append(static_cast<const uint8*>(Data), Count);
        Sent.Add(Datagram);
    }

    TArray<TArray<uint8>> Sent;
};

VT_IMPLEMENT_CLASS(UIpCaptureConnection, UIpConnection)

namespace
{
    // Every socket of the tests binds to the loopback address.
    class FLoopbackEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            FCommandLine::Set(TEXT("-MULTIHOME=127.0.0.1"));
            // The guard keeps a second SetUp, as with repeated test runs, from initialising the
            // object system twice.
            if (!UObjectInitialized())
            {
                StaticUObjectInit();
            }
            ProcessCompiledInRegistrations();
            FModuleManager::Get().LoadModule(FName(TEXT("Sockets")));
        }
    };

    // Registering during static initialisation makes gtest run SetUp before the first test; gtest
    // owns and deletes the environment object.
    const ::testing::Environment* const LoopbackEnvironment =
        ::testing::AddGlobalTestEnvironment(new FLoopbackEnvironment);
}

void FIpTestNotify::NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch)
{
    // Each message of the login exchange is answered with the next one.
    switch (MessageType)
    {
    // When Receive fails nothing is sent or recorded, but the break still reaches the flush below.
    case EControlMessage::Hello:
    {
        uint8 bLittleEndian = 0;
        uint32 Version = 0;
        if (FNetControlMessage<EControlMessage::Hello>::Receive(Bunch, bLittleEndian, Version))
        {
            HelloVersions.Add(Version);
            FString Challenge = ChallengeToSend;
            FNetControlMessage<EControlMessage::Challenge>::Send(Connection, Challenge);
        }
        break;
    }
    case EControlMessage::Challenge:
    {
        FString Challenge;
        if (FNetControlMessage<EControlMessage::Challenge>::Receive(Bunch, Challenge))
        {
            Challenges.Add(Challenge);
            FString Response = TEXT("response");
            FString URL = LoginURLToSend;
            // Login goes out with an empty unique id.
            FUniqueNetIdRepl NoId;
            FNetControlMessage<EControlMessage::Login>::Send(Connection, Response, URL, NoId);
        }
        break;
    }
    case EControlMessage::Login:
    {
        FString Response;
        FString URL;
        FUniqueNetIdRepl Id;
        if (FNetControlMessage<EControlMessage::Login>::Receive(Bunch, Response, URL, Id))
        {
            LoginURLs.Add(URL);
            FString Level = TEXT("/Game/Maps/Entry");
            FString Game = TEXT("/Script/Engine.GameMode");
            FString Redirect;
            FNetControlMessage<EControlMessage::Welcome>::Send(Connection, Level, Game, Redirect);
        }
        break;
    }
    case EControlMessage::Welcome:
    {
        FString Level;
        FString Game;
        FString Redirect;
        if (FNetControlMessage<EControlMessage::Welcome>::Receive(Bunch, Level, Game, Redirect))
        {
            WelcomeLevels.Add(Level);
            FNetControlMessage<EControlMessage::Join>::Send(Connection);
        }
        break;
    }
    // Join has no payload to read, so it is only counted.
    case EControlMessage::Join:
        ++Joins;
        break;
    // Unknown types mark the bunch as bad and return without flushing, since no reply was written.
    default:
        Bunch.SetError();
        return;
    }
    // Sends whatever reply was written above as a packet within this call.
    Connection->FlushPacket();
}

int32 FIpLogCapture::CountLines(std::initializer_list<const TCHAR*> Texts)
{
    // Flushes first so lines still buffered in the redirector reach Write before counting. A line
    // counts only if it contains every text: for lines "a b" and "a" with {"a", "b"} the result is
    // 1; an empty list counts every line.
    GLogRedirector->Flush();
    int32 Count = 0;
    for (const FString& Line : Lines)
    {
        bool bAll = true;
        for (const TCHAR* Text : Texts)
        {
            bAll = bAll && Line.Contains(Text);
        }
        Count += bAll ? 1 : 0;
    }
    return Count;
}

void IpNetDriverTest::SetUp()
{
    // Other suites of the program set their own command line.
    FCommandLine::Set(TEXT("-MULTIHOME=127.0.0.1"));
    SocketSubsystem = ISocketSubsystem::Get();
    ASSERT_NE(SocketSubsystem, nullptr);
    // Lets NewChannel create control channels, which the login exchange and MakeLoginDatagram
    // depend on.
    UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();
}

void IpNetDriverTest::TearDown()
{
    for (UIpNetDriver* Driver : Drivers)
    {
        if (Driver->ServerConnection != nullptr)
        {
            Driver->ServerConnection->Cleanup();
        }
        // Removing by value after Cleanup makes the loop end whether or not Cleanup already took
        // the connection out of the list.
        while (Driver->ClientConnections.Num() > 0)
        {
            UNetConnection* Connection = Driver->ClientConnections[0];
            Connection->Cleanup();
            Driver->ClientConnections.Remove(Connection);
        }
        Driver->DetachFromWorld();
    }
    Drivers.Empty();
}

UIpNetDriver* IpNetDriverTest::NewDriver()
{
    UIpNetDriver* Driver = NewObject<UIpNetDriver>(GetTransientPackageObject(), UIpNetDriver::StaticClass());
    Driver->NetConnectionClassName = TEXT("/Script/OnlineSubsystemUtils.IpConnection");
    // Keep-alives every 0.2 s with long timeouts mean an idle test connection keeps sending
    // packets without being closed.
    Driver->KeepAliveTime = 0.2f;
    Driver->InitialConnectTimeout = 120.f;
    Driver->ConnectionTimeout = 60.f;
    Drivers.Add(Driver);
    return Driver;
}

UIpNetDriver* IpNetDriverTest::NewListeningDriver(FIpTestNotify& Notify, int32 Port)
{
    UIpNetDriver* Driver = NewDriver();
    FURL URL;
    URL.Port = Port;
    FString Error;
    // The driver is returned and tracked even when listening fails, so TearDown still detaches it.
    EXPECT_TRUE(Driver->InitListen(&Notify, URL, false, Error)) << Utf8(Error);
    return Driver;
}

int32 IpNetDriverTest::BoundPort(UIpNetDriver* Driver)
{
    // 0 when the driver has no socket, as before InitListen succeeds.
    return Driver->Socket != nullptr ? Driver->Socket->GetPortNo() : 0;
}

bool IpNetDriverTest::WaitForDatagram(UIpNetDriver* Driver)
{
    // False when there is no socket or nothing arrives within 5 seconds.
    return Driver->Socket != nullptr && Driver->Socket->WaitFor(EWaitCondition::Read, FTimespan::FromSeconds(5.0));
}

TArray<uint8> IpNetDriverTest::MakeLoginDatagram()
{
    // Packets go out only through a driver with a socket.
    UIpNetDriver* Driver = NewListeningDriver(CaptureNotify);
    UIpCaptureConnection* Connection =
        NewObject<UIpCaptureConnection>(GetTransientPackageObject(), UIpCaptureConnection::StaticClass());
    // The connection starts in the connecting state on the listening driver, and the control
    // channel at index 0 must exist before Hello can be written.
    Connection->InitBase(Driver, nullptr, FURL(), USOCK_Connecting);
    Connection->NewChannel(EChannelType::Control, true, 0);
    uint8 bLittleEndian = 1;
    uint32 Version = 1;
    FNetControlMessage<EControlMessage::Hello>::Send(Connection, bLittleEndian, Version);
    Connection->FlushPacket();
    EXPECT_EQ(Connection->Sent.Num(), 1);
    // Answers an empty array when nothing was captured rather than indexing an empty list.
    return Connection->Sent.Num() > 0 ? Connection->Sent[0] : TArray<uint8>();
}

FInternetAddressPtr IpNetDriverTest::Address(const TCHAR* Text)
{
    FInternetAddressPtr Result = SocketSubsystem->NewAddress();
    bool bValid = false;
    // The parse result comes back through bValid; the address object is returned even when the
    // text is invalid.
    Result->SetAddress(Text, bValid);
    EXPECT_TRUE(bValid) << Utf8(FString(Text));
    return Result;
}

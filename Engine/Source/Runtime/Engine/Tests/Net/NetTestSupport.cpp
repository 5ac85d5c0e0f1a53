/*
 * Builds the in-process server and client pair that the networking tests share. NewTestDriver and
 * NewTestConnection create transient objects. JoinTestConnections makes two connections each
 * other's peer and registers them with their drivers, and NetPairTest puts these together into a
 * fixture. FSavedChannelClasses copies the global UChannel::ChannelClasses table so that SetUp can
 * install the test channel classes and TearDown can put the earlier ones back. Save has to run
 * before any entry is replaced, or Restore writes back whatever the table held when Save last ran.
 */
#include "Net/NetTestSupport.h"

#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

VT_IMPLEMENT_CLASS(UNetTestDriver, UObject)
VT_IMPLEMENT_CLASS(UNetTestConnection, UObject)
VT_IMPLEMENT_CLASS(UNetTestChannel, UObject)
VT_IMPLEMENT_CLASS(UNetTestControlChannel, UObject)
VT_IMPLEMENT_CLASS(UNetTestPackageMap, UObject)

void FSavedChannelClasses::Save()
{
    // The loop runs from 0 to MAX-1, so the whole table is copied, not only the two types the
    // fixtures replace.
    for (int32 Type = 0; Type < EChannelType::MAX; ++Type)
    {
        Classes[Type] = UChannel::ChannelClasses[Type];
    }
}

void FSavedChannelClasses::SaveAndUse(UClass* ControlClass, UClass* ActorClass)
{
    // Save runs first so that the control and actor entries are captured before they are
    // overwritten.
    Save();
    UChannel::ChannelClasses[EChannelType::Control] = ControlClass;
    UChannel::ChannelClasses[EChannelType::Actor] = ActorClass;
}

void FSavedChannelClasses::Restore() const
{
    // Every entry is written back, including the ones a test set to null or changed.
    for (int32 Type = 0; Type < EChannelType::MAX; ++Type)
    {
        UChannel::ChannelClasses[Type] = Classes[Type];
    }
}

UNetTestDriver* NewTestDriver(FNetworkNotify* Notify, float Time)
{
    UNetTestDriver* Driver = NewObject<UNetTestDriver>(GetTransientPackageObject());
    // Every driver made here gets the same keep-alive and timeout values, so timing in the tests
    // depends only on Time.
    Driver->KeepAliveTime = 0.2f;
    Driver->InitialConnectTimeout = 120.f;
    Driver->ConnectionTimeout = 60.f;
    Driver->Time = Time;
    Driver->NotifyTarget = Notify;
    return Driver;
}

UNetTestConnection* NewTestConnection(UNetTestDriver* Driver)
{
    UNetTestConnection* Connection = NewObject<UNetTestConnection>(GetTransientPackageObject());
    // The connection starts in USOCK_Ready with no socket, so tests can send without a handshake.
    Connection->InitWithoutSocket(Driver, USOCK_Ready, FURL(), 10000);
    return Connection;
}

void JoinTestConnections(UNetTestDriver* ServerDriver, UNetTestDriver* ClientDriver, UNetTestConnection*& OutServer,
                         UNetTestConnection*& OutClient)
{
    OutServer = NewTestConnection(ServerDriver);
    OutClient = NewTestConnection(ClientDriver);
    // The peers are linked both ways, so Deliver on either end hands its datagrams to the other
    // end.
    OutServer->Peer = OutClient;
    OutClient->Peer = OutServer;
    // The server end is registered as a client connection of ServerDriver, while the client end
    // becomes ClientDriver's ServerConnection.
    ServerDriver->RegisterClientConnection(OutServer);
    ClientDriver->ServerConnection = OutClient;
}

void NetPairTest::SetUp()
{
    StartObjectSystemForEngineTests();
    SavedChannelClasses.Save();
    // Every type is cleared first, so during a test only the control and actor types have a class.
    for (int32 Type = 0; Type < EChannelType::MAX; ++Type)
    {
        UChannel::ChannelClasses[Type] = nullptr;
    }
    UChannel::ChannelClasses[EChannelType::Control] = UNetTestControlChannel::StaticClass();
    UChannel::ChannelClasses[EChannelType::Actor] = UNetTestChannel::StaticClass();

    ServerDriver = NewTestDriver(&ServerNotify);
    ClientDriver = NewTestDriver(&ClientNotify);
    JoinTestConnections(ServerDriver, ClientDriver, Server, Client);
    // LowLevelDescribe returns RemoteAddress, so the two different addresses tell the ends apart
    // in log lines.
    Server->RemoteAddress = TEXT("127.0.0.2:50001");
    Client->RemoteAddress = TEXT("127.0.0.1:7777");
    ServerMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
    ClientMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
    Server->PackageMap = ServerMap;
    Client->PackageMap = ClientMap;
}

void NetPairTest::TearDown()
{
    // Both connections are cleaned up before the channel classes are restored.
    Server->Cleanup();
    Client->Cleanup();
    SavedChannelClasses.Restore();
}

void NetPairTest::OpenControlChannels()
{
    Server->NewChannel(EChannelType::Control, true, 0);
    Client->NewChannel(EChannelType::Control, true, 0);
}

void NetPairTest::SetTime(float Seconds)
{
    // Both clocks get the same value, so timeouts on the two ends are compared against one time.
    ServerDriver->Time = Seconds;
    ClientDriver->Time = Seconds;
}

void NetPairTest::SendFromClient(FBitWriter& Writer)
{
    // A terminating 1 bit is appended, then zeros up to a byte boundary. For example, 13 bits
    // become 14 with the 1 and then 16 with padding, so 2 bytes are sent.
    Writer.AppendBit(true);
    while ((Writer.GetNumBits() & 7) != 0)
    {
        Writer.AppendBit(false);
    }
    // The bytes go straight into Server->ReceivedRawPacket, bypassing LowLevelSend, so nothing is
    // added to Client->Sent or Client->Outbox.
    Server->ReceivedRawPacket(Writer.GetData(), int32(Writer.GetNumBytes()));
}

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

void NetPairTest::SetUp()
{
    StartObjectSystemForEngineTests();
    for (int32 Type = 0; Type < EChannelType::MAX; ++Type)
    {
        SavedChannelClasses[Type] = UChannel::ChannelClasses[Type];
        UChannel::ChannelClasses[Type] = nullptr;
    }
    UChannel::ChannelClasses[EChannelType::Control] = UNetTestControlChannel::StaticClass();
    UChannel::ChannelClasses[EChannelType::Actor] = UNetTestChannel::StaticClass();

    ServerDriver = NewObject<UNetTestDriver>(GetTransientPackageObject());
    ClientDriver = NewObject<UNetTestDriver>(GetTransientPackageObject());
    for (UNetTestDriver* Driver : {ServerDriver, ClientDriver})
    {
        Driver->KeepAliveTime = 0.2f;
        Driver->InitialConnectTimeout = 120.f;
        Driver->ConnectionTimeout = 60.f;
    }
    ServerDriver->NotifyTarget = &ServerNotify;
    ClientDriver->NotifyTarget = &ClientNotify;

    Server = NewObject<UNetTestConnection>(GetTransientPackageObject());
    Client = NewObject<UNetTestConnection>(GetTransientPackageObject());
    const FURL URL;
    Server->InitWithoutSocket(ServerDriver, USOCK_Ready, URL, 10000);
    Client->InitWithoutSocket(ClientDriver, USOCK_Ready, URL, 10000);
    Server->Peer = Client;
    Client->Peer = Server;
    Server->RemoteAddress = TEXT("127.0.0.2:50001");
    Client->RemoteAddress = TEXT("127.0.0.1:7777");
    ServerMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
    ClientMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
    Server->PackageMap = ServerMap;
    Client->PackageMap = ClientMap;
    ServerDriver->ClientConnections.Add(Server);
    ClientDriver->ServerConnection = Client;
}

void NetPairTest::TearDown()
{
    Server->Cleanup();
    Client->Cleanup();
    for (int32 Type = 0; Type < EChannelType::MAX; ++Type)
    {
        UChannel::ChannelClasses[Type] = SavedChannelClasses[Type];
    }
}

void NetPairTest::OpenControlChannels()
{
    Server->NewChannel(EChannelType::Control, true, 0);
    Client->NewChannel(EChannelType::Control, true, 0);
}

void NetPairTest::SetTime(float Seconds)
{
    ServerDriver->Time = Seconds;
    ClientDriver->Time = Seconds;
}

void NetPairTest::SendFromClient(FBitWriter& Writer)
{
    Writer.AppendBit(true);
    while ((Writer.GetNumBits() & 7) != 0)
    {
        Writer.AppendBit(false);
    }
    Server->ReceivedRawPacket(Writer.GetData(), int32(Writer.GetNumBytes()));
}

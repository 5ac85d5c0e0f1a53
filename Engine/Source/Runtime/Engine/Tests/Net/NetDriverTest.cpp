/*
 * Tests the base net driver through the NetPairTest fixture's server and client drivers and their
 * connections. It covers how the driver's role and net mode follow its server connection and
 * GIsClient, the shared driver name, and InitBase resolving the connection class. It checks that a
 * world's tick delegates drive receive and flush until the driver detaches. It also checks cleanup
 * of closed connections and the closing messages sent on shutdown. Pure operations end the
 * process, and class layouts and property trackers are built once and then shared.
 */
#include "Net/NetTestSupport.h"

#include "Engine/World.h"
#include "Net/RepLayout.h"
#include "RepTestSupport.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

TEST_F(NetPairTest, DriverRoleFollowsItsServerConnection)
{
    EXPECT_TRUE(ServerDriver->IsServer());
    EXPECT_FALSE(ClientDriver->IsServer());
    EXPECT_EQ(ClientDriver->GetNetMode(), NM_Client);
    // GIsClient is saved and restored because the server's net mode depends on it: true gives a
    // listen server, false a dedicated one.
    const bool bSaved = GIsClient;
    GIsClient = true;
    EXPECT_EQ(ServerDriver->GetNetMode(), NM_ListenServer);
    GIsClient = false;
    EXPECT_EQ(ServerDriver->GetNetMode(), NM_DedicatedServer);
    GIsClient = bSaved;
}

TEST_F(NetPairTest, EveryDriverIsNamedGameNetDriver)
{
    const FName Game(TEXT("GameNetDriver"));
    EXPECT_EQ(ServerDriver->NetDriverName, Game);
    EXPECT_EQ(static_cast<UNetDriver*>(UNetTestDriver::StaticClass()->GetDefaultObject())->NetDriverName, Game);
    EXPECT_TRUE(ServerDriver->ClassNetCaches.IsValid());
}

TEST_F(NetPairTest, InitBaseResolvesTheConnectionClass)
{
    FURL URL;
    FString Error;
    // An unknown class path makes InitBase fail; the test connection's path succeeds and sets
    // NetConnectionClass and NotifyTarget.
    ServerDriver->NetConnectionClassName = TEXT("/Script/NetTests.NoSuchConnection");
    EXPECT_FALSE(ServerDriver->InitBase(false, &ServerNotify, URL, false, Error));
    ServerDriver->NetConnectionClassName = TEXT("/Script/NetTests.NetTestConnection");
    EXPECT_TRUE(ServerDriver->InitBase(false, &ServerNotify, URL, false, Error));
    EXPECT_EQ(ServerDriver->NetConnectionClass, UNetTestConnection::StaticClass());
    EXPECT_EQ(ServerDriver->NotifyTarget, &ServerNotify);
}

TEST_F(NetPairTest, TheWorldsTickEventsDriveReceiveAndFlush)
{
    UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
    // Attaching binds the driver to the world's tick delegates that are broadcast below.
    ClientDriver->AttachToWorld(World);
    EXPECT_EQ(ClientDriver->GetWorld(), World);

    // One dispatch of 0.5 s leaves Time at 0.5.
    World->OnTickDispatch.Broadcast(0.5f);
    EXPECT_FLOAT_EQ(ClientDriver->Time, 0.5f);
    World->OnTickFlush.Broadcast(0.5f);
    // The server connection's tick sent a keep-alive.
    EXPECT_EQ(Client->Sent.Num(), 1);
    World->OnPostTickFlush.Broadcast();

    // Detaching clears the world and NotifyTarget and unbinds the delegates, so a further dispatch
    // leaves Time at 0.5 and the flush delegate has no binding.
    ClientDriver->AttachToWorld(nullptr);
    EXPECT_EQ(ClientDriver->GetWorld(), nullptr);
    EXPECT_EQ(ClientDriver->NotifyTarget, nullptr);
    World->OnTickDispatch.Broadcast(0.5f);
    EXPECT_FLOAT_EQ(ClientDriver->Time, 0.5f);
    EXPECT_FALSE(World->OnTickFlush.HasAnyBinding());
}

TEST_F(NetPairTest, ClosedClientConnectionsAreCleanedUpOnReceive)
{
    OpenControlChannels();
    Server->Close();
    EXPECT_EQ(Server->State, USOCK_Closed);
    // A closed connection is only removed once the driver next receives. Removal also clears its
    // Driver and its open channels.
    ServerDriver->DispatchIncoming(0.1f);
    EXPECT_EQ(ServerDriver->ClientConnections.Num(), 0);
    EXPECT_EQ(Server->Driver, nullptr);
    EXPECT_EQ(Server->OpenChannels.Num(), 0);
}

TEST_F(NetPairTest, ShutdownTellsClientsTheHostClosed)
{
    OpenControlChannels();
    SetTime(1.f);
    UNetTestChannel* ClientControl = static_cast<UNetTestChannel*>(Client->ChannelTable[0]);
    ServerDriver->Shutdown();
    EXPECT_EQ(ServerDriver->ClientConnections.Num(), 0);
    // Delivers the packets the server sent to the client side.
    Server->Deliver();
    // The failure message, then the closing bunch of the control channel; the client's channel
    // is cleaned up by the close.
    EXPECT_EQ(ClientControl->Received.Num(), 2);
    EXPECT_EQ(Client->ChannelTable[0], nullptr);
}

TEST_F(NetPairTest, PureDriverOperationsAreFatal)
{
    FURL URL;
    FString Error;
    // The parentheses are escaped because the expected text is a regular expression.
    EXPECT_EXIT(ServerDriver->InitConnect(&ServerNotify, URL, Error), testing::ExitedWithCode(3),
        "Pure virtual not implemented \\(UNetDriver::InitConnect\\)");
    EXPECT_EXIT(ServerDriver->LowLevelGetNetworkNumber(), testing::ExitedWithCode(3),
        "Pure virtual not implemented \\(UNetDriver::LowLevelGetNetworkNumber\\)");
}

TEST_F(NetPairTest, LayoutsAndTrackersAreMadeOnceAndShared)
{
    EnsureRepTestTypes();
    URepTestObject* Object = NewObject<URepTestObject>(GetTransientPackageObject(), URepTestObject::StaticClass());
    const TSharedPtr<FRepLayout> Layout = ServerDriver->FindOrCreateClassLayout(URepTestObject::StaticClass());
    EXPECT_EQ(ServerDriver->FindOrCreateClassLayout(URepTestObject::StaticClass()).Get(), Layout.Get());
    EXPECT_GT(Layout->Parents.Num(), 0);

    // The tracker has one record for each parent of the class layout, and a second lookup for the
    // same object returns the same tracker.
    const TSharedPtr<FRepChangeTracker> Tracker = ServerDriver->FindOrCreatePropertyTracker(Object);
    EXPECT_EQ(Tracker->Parents.Num(), Layout->Parents.Num());
    EXPECT_EQ(ServerDriver->FindOrCreatePropertyTracker(Object).Get(), Tracker.Get());
    // Building the tracker did not add a second layout, so the driver still holds exactly one.
    EXPECT_EQ(ServerDriver->RepLayouts.Num(), 1);

    ServerDriver->ResetWorldState();
    EXPECT_EQ(ServerDriver->DestroyedStartupActors.Num(), 0);
}

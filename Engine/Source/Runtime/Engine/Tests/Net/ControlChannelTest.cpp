/*
 * Drives the control channel across the NetPairTest client/server pair: one side writes control
 * messages with FNetControlMessage, FlushPacket and Deliver carry them across, and the receiving
 * driver's FControlTestNotify records each message it is told of, reading only some parameters so
 * that the channel has to skip the rest. SetUp registers UControlChannel and a do-nothing actor
 * channel class in UChannel::ChannelClasses and points each driver at its own recorder. The tests
 * cover the Hello handshake and byte order, the ordering and skipping of messages, closing on bad
 * input, ActorChannelFailure handling, held messages while the reliable window is full or the
 * channel unopened, and resending.
 */
#include "Net/NetTestSupport.h"

#include "Engine/ActorChannel.h"
#include "Engine/ControlChannel.h"
#include "GameFramework/PlayerController.h"
#include "Net/NetControlMessage.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

// An actor channel whose bunches mean nothing, for a server's channel table.
class UControlTestActorChannel : public UActorChannel
{
    VT_DECLARE_CLASS(UControlTestActorChannel, UActorChannel, CLASS_Transient, 0, "/Script/NetTests", "Engine")
public:
    explicit UControlTestActorChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Incoming bunches are dropped unread, so the actor channels the tests open carry no actor
    // data.
    void ReceivedBunch(FIncomingBunch&) override {}
};

// Records the actor channels its hook is told about.
class AControlTestPlayerController : public APlayerController
{
    VT_DECLARE_CLASS(AControlTestPlayerController, APlayerController, 0, 0, "/Script/NetTests", "Game")
public:
    explicit AControlTestPlayerController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Stores each channel the control channel reports instead of acting on it, so tests can count
    // the calls and compare the channel.
    void OnActorChannelFailure(UActorChannel* ActorChannel) override { Failures.Add(ActorChannel); }

    TArray<UActorChannel*> Failures;
};

VT_IMPLEMENT_CLASS(UControlTestActorChannel, UObject)
VT_IMPLEMENT_CLASS(AControlTestPlayerController, UObject)

namespace
{
    // A notify target that reads the messages it is set to handle and leaves the rest unread.
    class FControlTestNotify : public FNetTestNotify
    {
    public:
        // One control message as the notify saw it: Value holds Netspeed's number or Hello's
        // version, Text holds Failure's string, and other types leave both at their defaults.
        struct FMessage
        {
            uint8 Type = 0;
            // Read position of the message's parameters in its bunch, in bits.
            int64 ParamPos = 0;
            int32 Value = 0;
            FString Text;
        };

        void NotifyControlMessage(UNetConnection*, uint8 Type, FIncomingBunch& Bunch) override
        {
            FMessage Message;
            Message.Type = Type;
            // The position is taken before anything is read, so two messages in one bunch differ
            // by the bits of the second one's type byte plus the first one's parameters.
            Message.ParamPos = Bunch.GetPosBits();
            switch (Type)
            {
            case EControlMessage::Netspeed:
                FNetControlMessage<EControlMessage::Netspeed>::Receive(Bunch, Message.Value);
                break;
            case EControlMessage::Failure:
                FNetControlMessage<EControlMessage::Failure>::Receive(Bunch, Message.Text);
                break;
            case EControlMessage::Hello:
            {
                uint8 ByteOrder = 0;
                uint32 Version = 0;
                FNetControlMessage<EControlMessage::Hello>::Receive(Bunch, ByteOrder, Version);
                Message.Value = int32(Version);
                break;
            }
            default:
                // Join has no parameters; everything else is left to the channel.
                break;
            }
            Messages.Add(Message);
        }

        // Message types in arrival order, for comparing with an expected list.
        TArray<uint8> Types() const
        {
            TArray<uint8> Result;
            for (const FMessage& Message : Messages)
            {
                Result.Add(Message.Type);
            }
            return Result;
        }

        TArray<FMessage> Messages;
    };
}

class ControlChannelTest : public NetPairTest
{
protected:
    void SetUp() override
    {
        NetPairTest::SetUp();
        // Tests build channels by type through NewChannel, which creates the class registered
        // here; actor channels get the do-nothing test class.
        UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();
        UChannel::ChannelClasses[EChannelType::Actor] = UControlTestActorChannel::StaticClass();
        // Each driver reports control messages to its own recorder, so server and client traffic
        // stay apart.
        ServerDriver->NotifyTarget = &ServerControl;
        ClientDriver->NotifyTarget = &ClientControl;
        // Bunches written after SetUp carry driver time 1, the base the resend test counts from.
        SetTime(1.f);
    }

    // The client opens its control channel and says Hello with the given byte-order flag.
    UControlChannel* ConnectClient(uint8 ByteOrder = 1)
    {
        // Slot 0 is the control slot; version 77 is the value the byte-order test reads back.
        UControlChannel* Control = Cast<UControlChannel>(Client->NewChannel(EChannelType::Control, true, 0));
        uint32 Version = 77;
        FNetControlMessage<EControlMessage::Hello>::Send(Client, ByteOrder, Version);
        return Control;
    }

    void ClientToServer()
    {
        // FlushPacket writes the pending bunches and Deliver hands them over; the server's notify
        // sees nothing until both have run.
        Client->FlushPacket();
        Client->Deliver();
    }

    void ServerToClient()
    {
        Server->FlushPacket();
        Server->Deliver();
    }

    UControlChannel* ServerControlChannel() { return Cast<UControlChannel>(Server->ChannelTable[0]); }

    // A fresh pair of connections for the next case of a table.
    void ResetPair()
    {
        // TearDown then SetUp rebuilds the pair, but the recorders are fixture members that
        // survive it, so their records are emptied by hand.
        TearDown();
        SetUp();
        ServerControl.Messages.Empty();
        ClientControl.Messages.Empty();
    }

    FControlTestNotify ServerControl;
    FControlTestNotify ClientControl;
};

TEST_F(ControlChannelTest, TheFirstBunchSetsTheConnectionsByteOrder)
{
    struct FCase { uint8 ByteOrder; bool bSwapped; };
    const FCase Cases[] = { { 1, false }, { 0, true } };
    for (const FCase& C : Cases)
    {
        ConnectClient(C.ByteOrder);
        ClientToServer();
        UControlChannel* Control = ServerControlChannel();
        ASSERT_NE(Control, nullptr);
        // Byte-order flag 1 leaves the server reading as is, 0 makes it swap; bInspectByteOrder is
        // cleared once the first bunch has been inspected.
        EXPECT_EQ(Server->bNeedsByteSwapping, C.bSwapped) << int32(C.ByteOrder);
        EXPECT_FALSE(Control->bInspectByteOrder);
        EXPECT_EQ(Server->State, USOCK_Ready);
        ASSERT_EQ(ServerControl.Types(), (TArray<uint8>{EControlMessage::Hello}));
        // Hello's version travels swapped when the peer says it uses the other byte order.
        EXPECT_EQ(ServerControl.Messages[0].Value, C.bSwapped ? 0x4D000000 : 77);
        EXPECT_EQ(Control->Describe(), FString(TEXT("Text State=open")));

        // Each row needs a connection that has not yet seen a first bunch.
        ResetPair();
    }
}

TEST_F(ControlChannelTest, AFirstBunchThatIsNotHelloClosesTheConnection)
{
    struct FCase { TArray<uint8> Payload; };
    // The first row is a bare Hello type byte with no parameters, the second a Netspeed type byte
    // with four bytes of number; both are expected to be rejected as not starting with Hello.
    const FCase Cases[] = { { {EControlMessage::Hello} }, { {EControlMessage::Netspeed, 1, 0, 0, 0, 0} } };
    for (const FCase& C : Cases)
    {
        UChannel* Control = Client->NewChannel(EChannelType::Control, true, 0);
        FControlBunch Bunch(Control);
        Bunch.Serialize(const_cast<uint8*>(C.Payload.GetData()), C.Payload.Num());
        Control->SendBunch(&Bunch, false);
        // The capture begins just before delivery, so only the lines logged while the server reads
        // this bunch are counted.
        FNetLogCapture Log;
        ClientToServer();
        EXPECT_EQ(Server->State, USOCK_Closed) << C.Payload.Num();
        EXPECT_EQ(Log.CountLines({TEXT("127.0.0.2:50001"), TEXT("does not start with Hello")}), 1);
        // The bunch is rejected before any message in it reaches the notify.
        EXPECT_EQ(ServerControl.Messages.Num(), 0);

        ResetPair();
    }
}

TEST_F(ControlChannelTest, MessagesOfOneBunchAreHandledInOrder)
{
    ConnectClient();
    ClientToServer();
    // The Hello from connecting is dropped from the record so that only the new messages are
    // compared.
    ServerControl.Messages.Empty();

    // Netspeed and Join merge into one bunch.
    int32 Speed = 12000;
    FNetControlMessage<EControlMessage::Netspeed>::Send(Client, Speed);
    FNetControlMessage<EControlMessage::Join>::Send(Client);
    // Two sends without a flush between them land in one reliable bunch, so the count is 2 rather
    // than 3.
    EXPECT_EQ(Client->ChannelTable[0]->NumOutRec, 2);  // Hello, then the merged bunch
    ClientToServer();

    ASSERT_EQ(ServerControl.Types(), (TArray<uint8>{EControlMessage::Netspeed, EControlMessage::Join}));
    EXPECT_EQ(ServerControl.Messages[0].Value, 12000);
    // Join's position shows it came after Netspeed's number and int32 in the same bunch.
    EXPECT_EQ(ServerControl.Messages[1].ParamPos, ServerControl.Messages[0].ParamPos + 32 + 8);
    EXPECT_EQ(Server->State, USOCK_Ready);
}

TEST_F(ControlChannelTest, UnreadMessagesAreDiscardedAndTheNextOneIsHandled)
{
    ConnectClient();
    ClientToServer();
    ServerControl.Messages.Empty();

    // The server's notify reads none of these; the channel drops their parameters.
    FString Level = TEXT("/Game/Maps/Arena");
    FString Game = TEXT("/Script/QVX.DeathMatch");
    FString Greeting = TEXT("hi");
    // Welcome carries three strings, Login two strings and an id, Skip a GUID, NetGUIDAssign a
    // number and a path, and BeaconWelcome nothing; all are sent before one flush, together with
    // the final Netspeed.
    FNetControlMessage<EControlMessage::Welcome>::Send(Client, Level, Game, Greeting);
    FString Response = TEXT("0");
    FString URL = TEXT("127.0.0.1/Game/Maps/Arena?Name=P");
    FControlMessageUniqueNetId Id;
    Id.Id = TEXT("player-7");
    FNetControlMessage<EControlMessage::Login>::Send(Client, Response, URL, Id);
    FGuid Guid(1, 2, 3, 4);
    FNetControlMessage<EControlMessage::Skip>::Send(Client, Guid);
    uint32 NetGUID = 9;
    FString Path = TEXT("/Game/Thing");
    FNetControlMessage<EControlMessage::NetGUIDAssign>::Send(Client, NetGUID, Path);
    FNetControlMessage<EControlMessage::BeaconWelcome>::Send(Client);
    int32 Speed = 5000;
    FNetControlMessage<EControlMessage::Netspeed>::Send(Client, Speed);
    ClientToServer();

    ASSERT_EQ(ServerControl.Types(), (TArray<uint8>{EControlMessage::Welcome, EControlMessage::Login, EControlMessage::Skip,
                                                     EControlMessage::NetGUIDAssign, EControlMessage::BeaconWelcome,
                                                     EControlMessage::Netspeed}));
    // Reading 5000 shows that every earlier message's parameters were skipped exactly, leaving the
    // read position at the Netspeed number.
    EXPECT_EQ(ServerControl.Messages.Last().Value, 5000);
    EXPECT_EQ(Server->State, USOCK_Ready);
}

TEST_F(ControlChannelTest, AnUnknownOrTruncatedMessageClosesTheConnection)
{
    struct FCase { TArray<uint8> Payload; const TCHAR* LogText; };
    const FCase Cases[] = {
        { {7}, TEXT("unknown control message 7") },
        { {EControlMessage::Netspeed, 1, 2}, TEXT("malformed bunch") },
    };
    for (const FCase& C : Cases)
    {
        ConnectClient();
        ClientToServer();
        ServerControl.Messages.Empty();

        UChannel* Control = Client->ChannelTable[0];
        FControlBunch Bunch(Control);
        Bunch.Serialize(const_cast<uint8*>(C.Payload.GetData()), C.Payload.Num());
        uint8 Join = EControlMessage::Join;
        // A Join appended after the bad message must never reach the notify.
        Bunch << Join;
        Control->SendBunch(&Bunch, false);
        FNetLogCapture Log;
        ClientToServer();
        EXPECT_EQ(Server->State, USOCK_Closed) << C.Payload[0];
        EXPECT_EQ(Log.CountLines({TEXT("127.0.0.2:50001"), C.LogText}), 1) << C.Payload[0];
        // Nothing after the bad message is handled.
        EXPECT_FALSE(ServerControl.Types().Contains(EControlMessage::Join));

        ResetPair();
    }
}

TEST_F(ControlChannelTest, ActorChannelFailureLooksUpOnlyTheChannelTable)
{
    ConnectClient();
    ClientToServer();
    AControlTestPlayerController* Controller = NewObject<AControlTestPlayerController>(GetTransientPackageObject());
    AActor* OtherActor = NewObject<AActor>(GetTransientPackageObject());
    Server->PlayerController = Controller;
    // Slots 5 and 6 are opened explicitly, leaving 4 empty; 5 holds another actor and 6 the
    // connection's own controller.
    UActorChannel* OtherChannel = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true, 5));
    UActorChannel* OwnChannel = Cast<UActorChannel>(Server->NewChannel(EChannelType::Actor, true, 6));
    ASSERT_NE(OtherChannel, nullptr);
    ASSERT_NE(OwnChannel, nullptr);
    OtherChannel->Actor = OtherActor;
    OwnChannel->Actor = Controller;

    struct FCase { int32 Index; bool bHook; bool bClosed; };
    // Negative, huge and empty indices are ignored; a channel for another actor goes to the
    // controller's hook; a channel for the controller itself closes the connection.
    const FCase Cases[] = {
        { -1, false, false },
        { 10240, false, false },
        { 0x7FFFFFFF, false, false },
        { 4, false, false },  // no channel there
        { 5, true, false },
        { 6, false, true },
    };
    for (const FCase& C : Cases)
    {
        Controller->Failures.Empty();
        int32 Index = C.Index;
        FNetControlMessage<EControlMessage::ActorChannelFailure>::Send(Client, Index);
        ClientToServer();
        EXPECT_EQ(Controller->Failures.Num(), C.bHook ? 1 : 0) << C.Index;
        if (C.bHook)
        {
            EXPECT_EQ(Controller->Failures[0], OtherChannel);
        }
        EXPECT_EQ(Server->State == USOCK_Closed, C.bClosed) << C.Index;
        // The world never sees the message.
        EXPECT_FALSE(ServerControl.Types().Contains(EControlMessage::ActorChannelFailure));
        ServerToClient();
    }
    Server->PlayerController = nullptr;
}

TEST_F(ControlChannelTest, ActorChannelFailureOnAClientIsDropped)
{
    // The server's control channel sends it to the client, whose notify is not told.
    ConnectClient();
    ClientToServer();
    ServerToClient();
    int32 Index = 3;
    // The failure index goes out, but the client's notify must not be told; the Netspeed after it
    // still arrives and the client stays Ready.
    FNetControlMessage<EControlMessage::ActorChannelFailure>::Send(Server, Index);
    int32 Speed = 20000;
    FNetControlMessage<EControlMessage::Netspeed>::Send(Server, Speed);
    ServerToClient();
    ASSERT_EQ(ClientControl.Types(), (TArray<uint8>{EControlMessage::Netspeed}));
    EXPECT_EQ(ClientControl.Messages[0].Value, 20000);
    EXPECT_EQ(Client->State, USOCK_Ready);
}

TEST_F(ControlChannelTest, AHeldFailureGoesOutAfterTheWindowFrees)
{
    UControlChannel* Control = ConnectClient();
    ClientToServer();
    ServerToClient();
    ASSERT_TRUE(Control->OpenAcked);

    // 255 unacknowledged reliable bunches fill the window.
    for (int32 Index = 0; Index < 255; ++Index)
    {
        int32 Speed = 3000 + Index;
        FNetControlMessage<EControlMessage::Netspeed>::Send(Client, Speed);
        Client->FlushPacket();
    }
    EXPECT_EQ(Control->NumOutRec, 255);
    // With the window full, the Failure message is held instead of being sent.
    SendFailureControlMessage(Client, TEXT("gone"));
    int32 Speed = 9999;
    FNetControlMessage<EControlMessage::Netspeed>::Send(Client, Speed);
    // Later messages queue behind the held one even when there is room.
    EXPECT_EQ(Control->HeldMessages.Num(), 2);
    EXPECT_EQ(Control->NumOutRec, 255);

    // Deliver brings all 255 to the server and ServerToClient returns its acks, which bring
    // NumOutRec to 0; the next client tick sends the held messages.
    Client->Deliver();
    ServerToClient();
    EXPECT_EQ(Control->NumOutRec, 0);
    Client->Tick();
    EXPECT_EQ(Control->HeldMessages.Num(), 0);
    Client->Deliver();

    // One Hello, 255 Netspeeds and the two held messages: slot 255 is the last Netspeed, 3000 +
    // 254, and the held ones follow in the order they were sent.
    ASSERT_EQ(ServerControl.Messages.Num(), 1 + 255 + 2);
    EXPECT_EQ(ServerControl.Messages[255].Value, 3254);
    EXPECT_EQ(ServerControl.Messages[256].Type, EControlMessage::Failure);
    EXPECT_EQ(ServerControl.Messages[256].Text, FString(TEXT("gone")));
    EXPECT_EQ(ServerControl.Messages[257].Value, 9999);
}

TEST_F(ControlChannelTest, HeldMessagesWaitForTheOpen)
{
    UControlChannel* Control = ConnectClient();
    // A held Join added by hand before the server has acknowledged the channel's open.
    Control->HeldMessages.Emplace();
    Control->HeldMessages.Last().Add(EControlMessage::Join);
    Client->Tick();
    // The tick keeps it while OpenAcked is false; after the round trip the next tick sends it,
    // right after Hello.
    EXPECT_EQ(Control->HeldMessages.Num(), 1);
    ClientToServer();
    ServerToClient();
    ASSERT_TRUE(Control->OpenAcked);
    Client->Tick();
    EXPECT_EQ(Control->HeldMessages.Num(), 0);
    Client->Deliver();
    EXPECT_EQ(ServerControl.Types(), (TArray<uint8>{EControlMessage::Hello, EControlMessage::Join}));
}

TEST_F(ControlChannelTest, TooManyHeldMessagesCloseTheConnection)
{
    UControlChannel* Control = ConnectClient();
    // Empty entries fill the list to one short of MaxHeldMessages; the first Failure takes the
    // last place and the connection stays Ready.
    Control->HeldMessages.SetNum(UControlChannel::MaxHeldMessages - 1);
    SendFailureControlMessage(Client, TEXT("one more"));
    EXPECT_EQ(Control->HeldMessages.Num(), UControlChannel::MaxHeldMessages);
    EXPECT_EQ(Client->State, USOCK_Ready);
    FNetLogCapture Log;
    SendFailureControlMessage(Client, TEXT("too many"));
    // The next message is not added; instead the connection closes and the count is logged.
    EXPECT_EQ(Control->HeldMessages.Num(), UControlChannel::MaxHeldMessages);
    EXPECT_EQ(Client->State, USOCK_Closed);
    EXPECT_EQ(Log.CountLines({TEXT("127.0.0.1:7777"), TEXT("32768 control messages are held")}), 1);
    Control->HeldMessages.Empty();
}

TEST_F(ControlChannelTest, AControlBunchInErrorClosesTheConnection)
{
    UControlChannel* Control = ConnectClient();
    ClientToServer();
    ServerToClient();
    const int32 Before = Control->NumOutRec;
    FControlBunch Bunch(Control);
    uint8 Join = EControlMessage::Join;
    Bunch << Join;
    // As when a message overflowed the bunch while being written.
    Bunch.SetError();
    FNetLogCapture Log;
    // Sending a bunch marked in error closes the connection; the only reliable bunch added is the
    // close, so the Join never goes out.
    Control->SendBunch(&Bunch, true);
    EXPECT_EQ(Client->State, USOCK_Closed);
    EXPECT_EQ(Log.CountLines({TEXT("127.0.0.1:7777"), TEXT("overflowed its bunch")}), 1);
    ASSERT_EQ(Control->NumOutRec, Before + 1);  // only the closing bunch
    EXPECT_TRUE(Control->UnackedOut->bClose);
}

TEST_F(ControlChannelTest, AnUnopenedChannelResendsEverySecondUpToEightBunches)
{
    struct FCase { int32 Bunches; bool bResent; };
    // With eight unacknowledged bunches all are resent; with nine none are.
    const FCase Cases[] = { { 8, true }, { 9, false } };
    for (const FCase& C : Cases)
    {
        UControlChannel* Control = ConnectClient();
        // The Hello and each Join are flushed separately, so every one is its own bunch, all
        // written at driver time 1.
        Client->FlushPacket();
        for (int32 Index = 1; Index < C.Bunches; ++Index)
        {
            FNetControlMessage<EControlMessage::Join>::Send(Client);
            Client->FlushPacket();
        }
        ASSERT_EQ(Control->NumOutRec, C.Bunches);
        // Bunches written at the current driver time.
        auto WrittenNow = [&]() {
            int32 Count = 0;
            for (FOutgoingBunch* Out = Control->UnackedOut; Out != nullptr; Out = Out->Next)
            {
                // A bunch counts when its Time equals the current driver time, that is, when this
                // tick wrote it again.
                Count += Out->Time == Client->Driver->Time ? 1 : 0;
            }
            return Count;
        };

        // Not yet a second old.
        SetTime(1.9f);
        Control->Tick();
        EXPECT_EQ(WrittenNow(), 0) << C.Bunches;

        // At 2.5 every bunch is 1.5 s old, so a channel with eight bunches rewrites all of them.
        SetTime(2.5f);
        Control->Tick();
        EXPECT_EQ(WrittenNow(), C.bResent ? C.Bunches : 0) << C.Bunches;

        // Once more only a second after the last write.
        SetTime(3.f);
        Control->Tick();
        EXPECT_EQ(WrittenNow(), 0) << C.Bunches;
        SetTime(3.6f);
        Control->Tick();
        EXPECT_EQ(WrittenNow(), C.bResent ? C.Bunches : 0) << C.Bunches;

        ResetPair();
    }
}

TEST_F(ControlChannelTest, TheControlChannelIsRegisteredForItsType)
{
    // Clearing the slot first shows that constructing a UControlChannel puts its class back.
    UChannel::ChannelClasses[EChannelType::Control] = nullptr;
    UControlChannel* Control = NewObject<UControlChannel>(GetTransientPackageObject());
    EXPECT_EQ(UChannel::ChannelClasses[EChannelType::Control], UControlChannel::StaticClass());
    EXPECT_EQ(Control->ChType, EChannelType::Control);
    EXPECT_EQ(Control->HeldMessages.Num(), 0);
}

TEST_F(ControlChannelTest, MessageNamesAndSendingWithoutAControlChannel)
{
    EXPECT_EQ(Utf8(FNetControlMessageInfo::GetName(EControlMessage::NetGUIDAssign)), "");
    EXPECT_EQ(Utf8(FNetControlMessageInfo::GetName(EControlMessage::Join)), "Join");
    // No control channel: nothing is written.
    FNetControlMessage<EControlMessage::Join>::Send(Client);
    EXPECT_EQ(Client->SendWriter.GetNumBits(), 0);
    FNetControlMessage<EControlMessage::Join>::Send(nullptr);
}

// The control channel: channel 0 of every connection, carrying the control messages of the
// login handshake, of failures and of the online beacons. The channel frames, sends, holds and
// dispatches messages; what a message does is decided by the driver's notify target, except
// ActorChannelFailure, which a server's control channel handles itself.
//
// A server's control channel is opened by the client's first bunch and reads the peer's byte
// order from it. Messages that cannot go out (the reliable window is full, or older messages
// still wait) are held and sent in order from the tick once the channel is open; until the
// peer acknowledges the open, the tick writes the unacknowledged bunches again every second.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Engine/Channel.h"

class UControlChannel : public UChannel
{
    VT_DECLARE_CLASS(UControlChannel, UChannel, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UControlChannel(const FObjectInitializer& ObjectInitializer);

    // Messages held at most; one more closes the connection.
    static constexpr int32 MaxHeldMessages = 32768;
    // Unacknowledged control bunches of an unopened channel above which the tick writes none again.
    static constexpr int32 MaxOpenResendBunches = 8;
    // Driver seconds after which an unopened channel writes an unacknowledged bunch again.
    static constexpr double OpenResendInterval = 1.0;

    // The next bunch received tells the peer's byte order; set for a channel the peer opened.
    bool bInspectByteOrder = false;
    // Payloads of the messages waiting to be sent, oldest first, whole bytes each.
    TArray<TArray<uint8>> HeldMessages;

    void Init(UNetConnection* InConnection, int32 InChIndex, bool bInOpenedLocally) override;
    FString Describe() override;
    void ReceivedBunch(FIncomingBunch& Bunch) override;
    void Tick() override;
    // Holds the message while older ones wait or the reliable window is full.
    FPacketIdRange SendBunch(FOutgoingBunch* Bunch, bool bMerge) override;

    // Reads the peer's byte order from the first bunch, which must start with Hello: at least
    // two bytes, the first 0, the second the byte-order flag. False when it does not.
    bool CheckEndianess(FIncomingBunch& Bunch);
    // Keeps a copy of the bunch's payload for the tick to send; closes the connection when
    // MaxHeldMessages are already held.
    void HoldMessage(FOutgoingBunch* Bunch);

private:
    // ActorChannelFailure on a server: the client could not make the actor of a channel.
    void ReceivedActorChannelFailure(FIncomingBunch& Bunch);
    // Closes the connection after a control bunch it cannot take, with one log line.
    void CloseForBadMessage(const FString& Reason);
    // Sends the held messages in order while the window has room.
    void SendHeldMessages();
    // Writes again the unacknowledged bunches of an unopened channel that are a second old.
    void ResendUnopened();
};

/*
 * Receives and sends a connection's control messages. On a channel the remote side opened, the
 * first incoming bunch must begin with a Hello message, whose second byte decides whether the
 * connection swaps byte order. ReceivedBunch then reads message types in a loop. It handles
 * actor-channel failures itself on a server and passes other messages to the driver's notify
 * target, closing the connection on malformed or unknown messages. Outgoing bunches are copied
 * into HeldMessages while earlier ones are held or the reliable buffer is full. Tick resends
 * unacked open bunches until the open is acked, and after that sends the held messages in order.
 */
#include "Engine/ControlChannel.h"

#include "Engine/ActorChannel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "GameFramework/PlayerController.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetLog.h"
#include "Net/NetworkNotify.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UControlChannel, UObject)

namespace
{
    // This platform's byte-order flag in Hello: 1, little-endian.
    constexpr uint8 LocalByteOrderFlag = 1;
}

UControlChannel::UControlChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
    // Records this class in ChannelClasses under the control channel type.
    ChannelClasses[EChannelType::Control] = StaticClass();
    ChType = EChannelType::Control;
}

void UControlChannel::Init(UNetConnection* InConnection, int32 InChIndex, bool bInOpenedLocally)
{
    Super::Init(InConnection, InChIndex, bInOpenedLocally);
    // Only a channel opened by the remote side checks byte order on its first incoming bunch.
    if (!bInOpenedLocally)
    {
        bInspectByteOrder = true;
    }
}

FString UControlChannel::Describe()
{
    return FString(TEXT("Text ")) + Super::Describe();
}

bool UControlChannel::CheckEndianess(FIncomingBunch& Bunch)
{
    // The bunch needs at least two bytes: the Hello type in byte 0 and the byte-order flag in byte
    // 1. The bytes are read raw, before the bunch's read position moves. On failure neither the
    // bunch nor the connection changes.
    if (Bunch.GetNumBytes() < 2 || Bunch.GetNumBits() < 16 || Bunch.GetData()[0] != EControlMessage::Hello)
    {
        return false;
    }
    // Any flag other than the local one turns swapping on, for example a byte of 0. The choice is
    // set on this bunch and stored on the connection, and clearing bInspectByteOrder makes this a
    // one-time check.
    const bool bSwap = Bunch.GetData()[1] != LocalByteOrderFlag;
    Bunch.SetByteSwapping(bSwap);
    Connection->bNeedsByteSwapping = bSwap;
    bInspectByteOrder = false;
    return true;
}

void UControlChannel::CloseForBadMessage(const FString& Reason)
{
    if (Connection != nullptr)
    {
        VT_LOG(LogNet, Warning, TEXT("Closing connection %s: %s"), *Connection->Describe(), *Reason);
        Connection->Close();
    }
}

void UControlChannel::ReceivedBunch(FIncomingBunch& Bunch)
{
    // When the check passes, the Hello bytes are still unread, so the loop below dispatches the
    // Hello like any other message.
    if (bInspectByteOrder && !CheckEndianess(Bunch))
    {
        CloseForBadMessage(FString::Printf(TEXT("first control bunch of %d bits does not start with Hello"),
            int32(Bunch.GetNumBits())));
        return;
    }

    // The loop stops at the end of the bunch, or as soon as a handler closes the connection, so no
    // further messages are handled for a closed connection.
    while (!Bunch.AtEnd() && Connection != nullptr && Connection->State != USOCK_Closed)
    {
        uint8 MessageType = 0;
        Bunch << MessageType;
        if (Bunch.HasError())
        {
            break;
        }
        // Comparing against this position, taken after the type byte, shows whether a handler
        // consumed the message body.
        const int64 Pos = Bunch.GetPosBits();

        UNetDriver* Driver = Connection->Driver;
        // Actor-channel failures are read only on a server. On a client the body stays unread and
        // goes through the discard path below.
        if (MessageType == EControlMessage::ActorChannelFailure)
        {
            if (Driver != nullptr && Driver->IsServer())
            {
                ReceivedActorChannelFailure(Bunch);
            }
        }
        else if (Driver != nullptr && Driver->NotifyTarget != nullptr)
        {
            Driver->NotifyTarget->NotifyControlMessage(Connection, MessageType, Bunch);
        }

        // If a handler read nothing, the body is still in the bunch. DiscardMessage skips it by
        // type, and a type it cannot skip closes the connection, because the rest of the bunch
        // cannot be parsed past it.
        if (Bunch.GetPosBits() == Pos)
        {
            if (Bunch.HasError())
            {
                // The packet layer closes the connection and logs the malformed bunch.
                if (Connection != nullptr)
                {
                    Connection->Close();
                }
                return;
            }
            if (!FNetControlMessageInfo::DiscardMessage(Bunch, MessageType))
            {
                CloseForBadMessage(FString::Printf(TEXT("unknown control message %d"), int32(MessageType)));
                return;
            }
        }
        if (Bunch.HasError())
        {
            break;
        }
    }

    // A read error still set after the loop, for example from the type byte itself, closes the
    // connection.
    if (Bunch.HasError() && Connection != nullptr)
    {
        Connection->Close();
    }
}

// Handles a client's report that it failed to set up one of its actor channels. A failed read, an
// index outside the table, an empty slot, a non-actor channel or a channel without an actor is
// ignored. A failure on the connection's own player controller closes the connection; any other
// failure is passed to that player controller.
void UControlChannel::ReceivedActorChannelFailure(FIncomingBunch& Bunch)
{
    int32 ChannelIndex = -1;
    if (!FNetControlMessage<EControlMessage::ActorChannelFailure>::Receive(Bunch, ChannelIndex))
    {
        return;
    }
    // The index comes from the client: only the channel table's own range is looked up.
    if (ChannelIndex < 0 || ChannelIndex >= MaxChannels)
    {
        return;
    }
    UActorChannel* ActorChannel = Cast<UActorChannel>(Connection->ChannelTable[ChannelIndex]);
    if (ActorChannel == nullptr || ActorChannel->Actor == nullptr)
    {
        return;
    }
    APlayerController* OwnController = Connection->PlayerController;
    if (ActorChannel->Actor == OwnController)
    {
        CloseForBadMessage(FString::Printf(TEXT("the client could not make its own player controller (channel %d)"),
            ChannelIndex));
        return;
    }
    if (OwnController != nullptr)
    {
        OwnController->OnActorChannelFailure(ActorChannel);
    }
}

// Sending is refused with an empty packet range in two cases: when the bunch is held, or when it
// carries a write error and the connection is closed.
FPacketIdRange UControlChannel::SendBunch(FOutgoingBunch* Bunch, bool bMerge)
{
    // A bunch is held while others are held, which keeps the order, or when the reliable buffer is
    // full. A closing bunch may use one slot past the limit: with a limit of 256 and 256
    // outstanding, a normal bunch is held but a close bunch is sent.
    if (HeldMessages.Num() > 0 || NumOutRec >= ReliableBufferLimit + (Bunch->bClose ? 1 : 0))
    {
        HoldMessage(Bunch);
        return FPacketIdRange();
    }
    if (Bunch->HasError())
    {
        CloseForBadMessage(FString::Printf(TEXT("control message of %d bits overflowed its bunch"), int32(Bunch->GetNumBits())));
        return FPacketIdRange();
    }
    return Super::SendBunch(Bunch, bMerge);
}

// Copies the bunch's bytes into a new entry, so the caller's bunch is not referenced after the
// call. Once MaxHeldMessages entries are held, the bunch is dropped and the connection's state is
// set to closed.
void UControlChannel::HoldMessage(FOutgoingBunch* Bunch)
{
    if (HeldMessages.Num() >= MaxHeldMessages)
    {
        if (Connection != nullptr)
        {
            VT_LOG(LogNet, Warning, TEXT("Closing connection %s: %d control messages are held"), *Connection->Describe(),
                MaxHeldMessages);
            Connection->State = USOCK_Closed;
        }
        return;
    }
    HeldMessages.Emplace();
    HeldMessages.Last().Append(Bunch->GetData(), int32(Bunch->GetNumBytes()));
}

// The base Tick runs first. Until the open is acked, only the unacked open bunches are resent;
// held messages wait until the ack arrives.
void UControlChannel::Tick()
{
    Super::Tick();
    if (Connection == nullptr)
    {
        return;
    }
    if (!OpenAcked)
    {
        ResendUnopened();
        return;
    }
    SendHeldMessages();
}

// Counts the unacked bunches in the UnackedOut list, and resends nothing this tick when there are
// more than MaxOpenResendBunches. Otherwise each unacked bunch whose send time is more than
// OpenResendInterval seconds behind the driver's time is sent raw again.
void UControlChannel::ResendUnopened()
{
    int32 NumUnacked = 0;
    for (FOutgoingBunch* Out = UnackedOut; Out != nullptr; Out = Out->Next)
    {
        NumUnacked += Out->bAcked ? 0 : 1;
    }
    if (NumUnacked > MaxOpenResendBunches || Connection->Driver == nullptr)
    {
        return;
    }
    const double Now = Connection->Driver->Time;
    for (FOutgoingBunch* Out = UnackedOut; Out != nullptr && Connection != nullptr; Out = Out->Next)
    {
        if (!Out->bAcked && Now - Out->Time > OpenResendInterval)
        {
            Connection->SendRawBunch(*Out, false);
        }
    }
}

void UControlChannel::SendHeldMessages()
{
    // Sent messages leave the list together at the end: removing each from the front would
    // move the whole list once per message.
    int32 NumSent = 0;
    while (NumSent < HeldMessages.Num() && !Closing && Connection != nullptr)
    {
        // Each held message gets a fresh control bunch, and its stored bytes are written back
        // unchanged.
        FControlBunch Bunch(this);
        if (Bunch.HasError())
        {
            // The reliable window is full: the next tick tries again.
            break;
        }
        TArray<uint8>& Held = HeldMessages[NumSent];
        Bunch.Serialize(Held.GetData(), Held.Num());
        if (Bunch.HasError())
        {
            CloseForBadMessage(FString::Printf(TEXT("held control message of %d bytes does not fit a bunch"), Held.Num()));
            break;
        }
        // Calls the base SendBunch directly. This class's SendBunch would hold the message again,
        // because HeldMessages is still non-empty at this point.
        UChannel::SendBunch(&Bunch, true);
        ++NumSent;
    }
    if (NumSent > 0)
    {
        // Only the sent prefix is removed, so messages left after a break stay in order for the
        // next tick.
        HeldMessages.RemoveAt(0, NumSent);
    }
}

// The base player controller ignores the failure.
void APlayerController::OnActorChannelFailure(UActorChannel*)
{
}

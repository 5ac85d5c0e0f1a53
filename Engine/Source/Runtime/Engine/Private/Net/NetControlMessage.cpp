/*
 * Maps control message type bytes to display names and provides helpers to skip and send control
 * messages. The registrant array calls SetName for each listed type during static initialization,
 * and GetName reads the table afterwards. DiscardMessage routes a type byte to that message's
 * typed Discard. Sending takes the open channel in slot 0 from GetControlChannelForSend and passes
 * bunches to SendControlBunch.
 */
#include "Net/NetControlMessage.h"

#include "Engine/Channel.h"
#include "Engine/NetConnection.h"
#include "Net/DataBunch.h"

namespace
{
    // Zero-initialised before any static initializer runs, so the registrations below may
    // run in any order.
    const TCHAR* GNames[256];
    // Set by the first SetName call, which fills every slot with an empty string before storing a
    // name.
    bool GNamesInitialized = false;

    // Only its constructor matters: each element of the constant array below registers one name
    // during static initialization.
    struct FNetControlMessageRegistrant
    {
        FNetControlMessageRegistrant(EControlMessage::Type MessageType, const TCHAR* Name)
        {
            FNetControlMessageInfo::SetName(MessageType, Name);
        }
    };

    const FNetControlMessageRegistrant GRegistrants[] = {
        { EControlMessage::Hello, TEXT("Hello") },
        { EControlMessage::Welcome, TEXT("Welcome") },
        { EControlMessage::Upgrade, TEXT("Upgrade") },
        { EControlMessage::Challenge, TEXT("Challenge") },
        { EControlMessage::Netspeed, TEXT("Netspeed") },
        { EControlMessage::Login, TEXT("Login") },
        { EControlMessage::Failure, TEXT("Failure") },
        { EControlMessage::Join, TEXT("Join") },
        { EControlMessage::JoinSplit, TEXT("JoinSplit") },
        { EControlMessage::Skip, TEXT("Skip") },
        { EControlMessage::Abort, TEXT("Abort") },
        { EControlMessage::PCSwap, TEXT("PCSwap") },
        { EControlMessage::ActorChannelFailure, TEXT("ActorChannelFailure") },
        { EControlMessage::DebugText, TEXT("DebugText") },
        { EControlMessage::BeaconWelcome, TEXT("BeaconWelcome") },
        { EControlMessage::BeaconJoin, TEXT("BeaconJoin") },
        { EControlMessage::BeaconAssignGUID, TEXT("BeaconAssignGUID") },
        { EControlMessage::BeaconNetGUIDAck, TEXT("BeaconNetGUIDAck") },
    };
}

// A uint8 always indexes within the 256-entry table, and a slot that is still null yields an empty
// string.
const TCHAR* FNetControlMessageInfo::GetName(uint8 MessageType)
{
    const TCHAR* Name = GNames[MessageType];
    return Name ? Name : TEXT("");
}

void FNetControlMessageInfo::SetName(uint8 MessageType, const TCHAR* Name)
{
    if (!GNamesInitialized)
    {
        for (const TCHAR*& Entry : GNames)
        {
            Entry = TEXT("");
        }
        GNamesInitialized = true;
    }
    GNames[MessageType] = Name;
}

// Returns true after consuming a known type's payload; any type without a case returns false and
// leaves the bunch untouched.
bool FNetControlMessageInfo::DiscardMessage(FIncomingBunch& Bunch, uint8 MessageType)
{
    switch (MessageType)
    {
#define VT_DISCARD_CONTROL_MESSAGE(Name)                                  \
    case EControlMessage::Name:                                           \
        FNetControlMessage<EControlMessage::Name>::Discard(Bunch);        \
        return true;
        VT_DISCARD_CONTROL_MESSAGE(Hello)
        VT_DISCARD_CONTROL_MESSAGE(Welcome)
        VT_DISCARD_CONTROL_MESSAGE(Upgrade)
        VT_DISCARD_CONTROL_MESSAGE(Challenge)
        VT_DISCARD_CONTROL_MESSAGE(Netspeed)
        VT_DISCARD_CONTROL_MESSAGE(Login)
        VT_DISCARD_CONTROL_MESSAGE(Failure)
        VT_DISCARD_CONTROL_MESSAGE(Join)
        VT_DISCARD_CONTROL_MESSAGE(JoinSplit)
        VT_DISCARD_CONTROL_MESSAGE(Skip)
        VT_DISCARD_CONTROL_MESSAGE(Abort)
        VT_DISCARD_CONTROL_MESSAGE(PCSwap)
        VT_DISCARD_CONTROL_MESSAGE(ActorChannelFailure)
        VT_DISCARD_CONTROL_MESSAGE(DebugText)
        VT_DISCARD_CONTROL_MESSAGE(NetGUIDAssign)
        VT_DISCARD_CONTROL_MESSAGE(BeaconWelcome)
        VT_DISCARD_CONTROL_MESSAGE(BeaconJoin)
        VT_DISCARD_CONTROL_MESSAGE(BeaconAssignGUID)
        VT_DISCARD_CONTROL_MESSAGE(BeaconNetGUIDAck)
#undef VT_DISCARD_CONTROL_MESSAGE
    default:
        return false;
    }
}

UChannel* GetControlChannelForSend(UNetConnection* Connection)
{
    if (Connection == nullptr)
    {
        return nullptr;
    }
    UChannel* Control = Connection->ChannelTable[0];
    // Null for a missing connection, an empty slot 0 or a closing channel, so callers must check
    // before sending.
    return Control != nullptr && !Control->Closing ? Control : nullptr;
}

void SendControlBunch(UChannel* Control, FControlBunch& Bunch)
{
    Control->SendBunch(&Bunch, true);
}

// An int32 character count precedes the string, and the string is sent only when the count is
// positive; loading a count of 0 leaves Id as it was.
FArchive& operator<<(FArchive& Ar, FControlMessageUniqueNetId& Value)
{
    int32 Size = Value.Id.IsEmpty() ? 0 : Value.Id.Len();
    Ar << Size;
    if (Size > 0)
    {
        Ar << Value.Id;
    }
    return Ar;
}

void SendFailureControlMessage(UNetConnection* Connection, const FString& Text)
{
    // Send receives a non-const local copy of Text as the Failure payload.
    FString Payload = Text;
    FNetControlMessage<EControlMessage::Failure>::Send(Connection, Payload);
}

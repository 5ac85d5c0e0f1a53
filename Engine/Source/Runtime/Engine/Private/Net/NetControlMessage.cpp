#include "Net/NetControlMessage.h"

#include "Engine/Channel.h"
#include "Engine/NetConnection.h"
#include "Net/DataBunch.h"

namespace
{
    // Zero-initialised before any static initializer runs, so the registrations below may
    // run in any order.
    const TCHAR* GNames[256];
    bool GNamesInitialized = false;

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

void SendFailureControlMessage(UNetConnection* Connection, const FString& Text)
{
    UChannel* Control = Connection->ChannelTable[0];
    if (Control == nullptr || Control->Closing)
    {
        return;
    }
    FControlBunch Bunch(Control);
    uint8 MessageType = EControlMessage::Failure;
    FString Payload = Text;
    Bunch << MessageType;
    Bunch << Payload;
    if (!Bunch.HasError())
    {
        Control->SendBunch(&Bunch, true);
    }
}

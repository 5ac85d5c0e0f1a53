// Control message numbers of the control channel (one byte on the wire) and the table that
// names them for diagnostic output.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class UNetConnection;

namespace EControlMessage
{
    enum Type : uint8
    {
        Hello = 0,
        Welcome = 1,
        Upgrade = 2,
        Challenge = 3,
        Netspeed = 4,
        Login = 5,
        Failure = 6,
        Join = 9,
        JoinSplit = 10,
        Skip = 12,
        Abort = 13,
        PCSwap = 15,
        ActorChannelFailure = 16,
        DebugText = 17,
        BeaconWelcome = 25,
        BeaconJoin = 26,
        BeaconAssignGUID = 27,
        BeaconNetGUIDAck = 28,
    };
}

// 256 names indexed by message number; every number without a message has the empty name.
// Filled while static initializers run; the entries point to constant text.
class FNetControlMessageInfo
{
public:
    static const TCHAR* GetName(uint8 MessageType);
    // Stores the name of one message; the first call fills every entry with the empty name.
    static void SetName(uint8 MessageType, const TCHAR* Name);
};

// Sends the Failure message (its number, then Text) on Connection's control channel; nothing
// when the connection has no open control channel.
void SendFailureControlMessage(UNetConnection* Connection, const FString& Text);

// Control messages of the control channel: the message numbers (one byte on the wire), the
// table that names them for diagnostic output, and one sender, reader and discarder per
// message, generated from the message's parameter list so that the three always agree.
//
// A message is its number followed by its parameters in the bunch archive's encoding (one
// byte for uint8, four low byte first for int32 and uint32, a string as its length and
// characters), so every message is a whole number of bytes and a bunch may carry several.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/Guid.h"
#include "Net/DataBunch.h"

class UChannel;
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
        // A network GUID and its path for the package map; it has no entry in the name table.
        NetGUIDAssign = 18,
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
    // Reads and drops the parameters of the message MessageType from Bunch; false (nothing
    // read) for a number that is no message.
    static bool DiscardMessage(FIncomingBunch& Bunch, uint8 MessageType);
};

// The control channel of Connection when a message can go out on it (present and not
// closing), else null.
UChannel* GetControlChannelForSend(UNetConnection* Connection);
// Hands a finished control bunch to the channel's SendBunch with merging allowed.
void SendControlBunch(UChannel* Control, FControlBunch& Bunch);

// Sender, reader and discarder of one control message with the given parameter types.
template<uint8 MessageType, typename... ParamTypes>
class TNetControlMessage
{
public:
    // Writes the number and the parameters into a control bunch and sends it on the
    // connection's control channel, merging allowed; nothing without a usable control channel.
    static void Send(UNetConnection* Connection, ParamTypes&... Params)
    {
        UChannel* Control = GetControlChannelForSend(Connection);
        if (Control == nullptr)
        {
            return;
        }
        FControlBunch Bunch(Control);
        uint8 Type = MessageType;
        Bunch << Type;
        (void)(Bunch << ... << Params);
        SendControlBunch(Control, Bunch);
    }
    // Reads the parameters (the number is already read); false when the bunch is in error.
    static bool Receive(FIncomingBunch& Bunch, ParamTypes&... Params)
    {
        (void)(static_cast<FArchive&>(Bunch) << ... << Params);
        return !Bunch.HasError();
    }
    // Reads the parameters into scratch values and drops them.
    static void Discard(FIncomingBunch& Bunch)
    {
        (DiscardOne<ParamTypes>(Bunch), ...);
    }

private:
    template<typename T>
    static void DiscardOne(FIncomingBunch& Bunch)
    {
        T Value{};
        Bunch << Value;
    }
};

// The replicated unique net id of a player, as the login and join messages carry it: an int32
// size, then (above 0) the id's text form.
struct FControlMessageUniqueNetId
{
    FString Id;
    friend FArchive& operator<<(FArchive& Ar, FControlMessageUniqueNetId& Value);
};

template<uint8 MessageType>
class FNetControlMessage;

#define VT_DEFINE_CONTROL_MESSAGE(Name, ...)                                                      \
    template<>                                                                                    \
    class FNetControlMessage<EControlMessage::Name>                                               \
        : public TNetControlMessage<EControlMessage::Name __VA_OPT__(,) __VA_ARGS__>               \
    {                                                                                             \
    };

// Parameters in wire order (see each message's sender and handler).
VT_DEFINE_CONTROL_MESSAGE(Hello, uint8, uint32)                 // byte-order flag (1: little-endian), network version
VT_DEFINE_CONTROL_MESSAGE(Welcome, FString, FString, FString)   // level package, game mode class path, welcome text
VT_DEFINE_CONTROL_MESSAGE(Upgrade, uint32)                      // the server's network version
VT_DEFINE_CONTROL_MESSAGE(Challenge, FString)                   // the challenge
VT_DEFINE_CONTROL_MESSAGE(Netspeed, int32)                      // bytes per second
VT_DEFINE_CONTROL_MESSAGE(Login, FString, FString, FControlMessageUniqueNetId)  // response, URL, unique id
VT_DEFINE_CONTROL_MESSAGE(Failure, FString)                     // the failure text
VT_DEFINE_CONTROL_MESSAGE(Join)
VT_DEFINE_CONTROL_MESSAGE(JoinSplit, FString, FControlMessageUniqueNetId)  // URL, unique id
VT_DEFINE_CONTROL_MESSAGE(Skip, FGuid)
VT_DEFINE_CONTROL_MESSAGE(Abort, FGuid)
VT_DEFINE_CONTROL_MESSAGE(PCSwap, int32)                        // child connection index, -1 for the connection
VT_DEFINE_CONTROL_MESSAGE(ActorChannelFailure, int32)           // channel index
VT_DEFINE_CONTROL_MESSAGE(DebugText, FString)
VT_DEFINE_CONTROL_MESSAGE(NetGUIDAssign, uint32, FString)       // network GUID, path
VT_DEFINE_CONTROL_MESSAGE(BeaconWelcome)
VT_DEFINE_CONTROL_MESSAGE(BeaconJoin, FString)                  // beacon type
VT_DEFINE_CONTROL_MESSAGE(BeaconAssignGUID, uint32)             // network GUID of the beacon actor
VT_DEFINE_CONTROL_MESSAGE(BeaconNetGUIDAck, FString)            // beacon type

#undef VT_DEFINE_CONTROL_MESSAGE

// Sends the Failure message (its number, then Text) on Connection's control channel; nothing
// when the connection has no usable control channel.
void SendFailureControlMessage(UNetConnection* Connection, const FString& Text);

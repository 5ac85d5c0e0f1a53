// What a net driver asks of the object it serves (the world): whether to accept a new
// connection or a channel the peer opens, and the control messages of its connections.
#pragma once

#include "CoreTypes.h"

class FIncomingBunch;
class UChannel;
class UNetConnection;

// Whether a world takes a new incoming connection.
enum class EConnectionAcceptance : uint8
{
    Refuse = 0,
    Accept = 1,
    Ignore = 2,
};

class FNetworkNotify
{
public:
    virtual ~FNetworkNotify() = default;
    virtual EConnectionAcceptance NotifyAcceptingConnection() = 0;
    virtual void NotifyAcceptedConnection(UNetConnection* Connection) = 0;
    // Whether a channel the peer opened may exist.
    virtual bool NotifyAcceptingChannel(UChannel* Channel) = 0;
    virtual void NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch) = 0;
};

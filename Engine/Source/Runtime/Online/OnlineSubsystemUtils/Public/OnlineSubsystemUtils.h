// The online helpers of the engine: the world and the game port an online subsystem
// instance works with.
#pragma once

#include "CoreTypes.h"
#include "IpConnection.h"
#include "IpNetDriver.h"
#include "OnlineSessionClient.h"
#include "UObject/NameTypes.h"

class UWorld;

// The world of an online subsystem instance: for "DefaultInstance" or None the game engine's
// game world, else the world of the world context with that handle; null when there is none.
UWorld* GetWorldForOnline(FName InstanceName);
// The port the game net driver of that instance's world listens on; 0 without a listening
// driver.
int32 GetPortFromNetDriver(FName InstanceName);

namespace OnlineSubsystemUtilsNames
{
    // Remote procedures of the beacons.
    extern const FName ClientOnConnected;
    extern const FName ClientPing;
    extern const FName ClientReservationResponse;
    extern const FName ServerCancelReservationRequest;
    extern const FName ServerPong;
    extern const FName ServerReservationRequest;
}

// Keys of presence and key-value data.
namespace OnlineKeyTexts
{
    extern const TCHAR* const CustomData;
    extern const TCHAR* const ClientId;
    extern const TCHAR* const RichPresence;
    extern const TCHAR* const SessionId;
}

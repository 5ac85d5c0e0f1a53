// Small value types that the engine object, its world contexts and travel share.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/ObjectMacros.h"

// How a world runs on the network.
enum ENetMode
{
    NM_Standalone = 0,
    NM_DedicatedServer = 1,
    NM_ListenServer = 2,
    NM_Client = 3,
};

// How much of a base URL a travel URL keeps.
enum ETravelType
{
    TRAVEL_Absolute = 0,
    TRAVEL_Partial = 1,
    TRAVEL_Relative = 2,
};

// What a loading screen shows while the engine is between states.
enum class ETransitionType : uint8
{
    TT_None = 0,
    TT_Paused = 1,
    TT_Loading = 2,
    TT_Saving = 3,
    TT_Connecting = 4,
    TT_Precaching = 5,
    TT_WaitingToConnect = 6,
};
VT_REFLECTED_ENUM(ETransitionType)

// A place to travel to. Only the default URL is built here; parsing, options and the text
// form come with travel.
struct FURL
{
    FString Protocol;
    FString Host;
    int32 Port = 0;
    FString Map;
    FString RedirectURL;
    TArray<FString> Op;
    FString Portal;
    int32 Valid = 0;

    // The default URL: protocol, host, port and portal from the URL defaults, the default
    // map, valid.
    FURL();
};

// The defaults that complete a travel URL which leaves out a part: protocol, host, map name,
// portal, the extension of saved maps and the port. Read from the section "URL" of the
// engine ini; the port may also come from the command line ("Port=").
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

struct FURLDefaultSettings
{
    FString Protocol;
    // The default map name.
    FString Name;
    FString Host;
    FString Portal;
    // The extension of saved maps.
    FString SaveExt;
    int32 Port = 0;
    // Set by Init, cleared by Reset: a URL parsed while clear loads the defaults itself.
    bool bLoaded = false;

    // Reads all six values; missing keys give empty strings and port 0. Needs the command
    // line to be stored.
    void Init();
    // Empties the five strings; the port keeps its value.
    void Reset();
};

// The defaults the URL parser uses.
extern FURLDefaultSettings GURLDefaultSettings;

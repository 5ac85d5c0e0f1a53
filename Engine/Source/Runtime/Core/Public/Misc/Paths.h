// Directories of the running game.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

struct FPathHelpers
{
    // The folder that per-user folders live under, ending in '/': the environment variable
    // VT_USER_ROOT when set (tests and CI re-root every user folder with it), else
    // $XDG_CONFIG_HOME, else ~/.config.
    static FString UserRootDir();
    // The game's user directory followed by "Saved/".
    static FString GameSavedDir();
    // The saved directory followed by "Config/": where generated ini files are written.
    static FString GeneratedConfigDir();
};

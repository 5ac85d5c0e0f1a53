// What the application knows about how it was started.
#pragma once

#include "CoreTypes.h"

struct FAppInfo
{
    // True when no user may be waited for: the switch "UNATTENDED" (read once, the first
    // time it is asked with a command line set) or SetUnattended(true).
    static bool RunsUnattended();
    // Makes the run unattended (or not) from code, whatever the command line says.
    static void SetUnattended(bool bUnattended);
};

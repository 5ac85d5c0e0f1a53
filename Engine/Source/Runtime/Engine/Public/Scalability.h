// The scalability groups. The group console variables are not registered yet, so loading the
// saved levels has nothing to apply.
#pragma once

#include "Containers/String.h"

namespace Scalability
{
    // Reads the saved group levels from the ini file and applies them.
    void LoadState(const FString& IniName);
}

// Names of the three coordinate axes.
#pragma once

#include "CoreTypes.h"

namespace EAxis
{
    enum Type : uint8
    {
        None = 0,
        X = 1,
        Y = 2,
        Z = 3,
    };
}

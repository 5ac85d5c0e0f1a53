// SWidget: the base of the retained UI widgets. The UI layer is not part of this program; the
// engine only holds widgets by shared reference and compares them, so the base carries nothing.
#pragma once

#include "CoreTypes.h"

class SWidget
{
public:
    virtual ~SWidget() = default;
};

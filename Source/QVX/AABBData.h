// An axis-aligned box in world units, given by its centre and half size.
#pragma once

#include "Core.h"
#include "UObject/CoreStructs.h"

struct FAABBData
{
    FVector m_Origin{0.0f, 0.0f, 0.0f};
    FVector m_BoxExtent{0.0f, 0.0f, 0.0f};
};
VT_REFLECTED_STRUCT(FAABBData)

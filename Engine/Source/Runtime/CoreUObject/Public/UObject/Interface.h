// UInterface: the base of interface classes. An interface class describes functions that
// classes of unrelated hierarchies implement; it has no instances of its own.
#pragma once

#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UInterface : public UObject
{
    VT_DECLARE_CLASS(UInterface, UObject, CLASS_Intrinsic | CLASS_Interface | CLASS_Abstract, 0,
                     "/Script/CoreUObject", "Engine")

public:
    explicit UInterface(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
};

// General engine settings (engine ini); the class carries no properties.
#pragma once

#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

class UGeneralEngineSettings : public UObject
{
    VT_DECLARE_CLASS(UGeneralEngineSettings, UObject, CLASS_Config, 0, "/Script/EngineSettings", "Engine")
public:
    explicit UGeneralEngineSettings(const FObjectInitializer& ObjectInitializer);
};

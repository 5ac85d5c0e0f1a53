// The commandlet that runs the automation framework's smoke tests ("RUN=SmokeTest").
#pragma once

#include "Commandlets/Commandlet.h"

class USmokeTestCommandlet : public UCommandlet
{
    VT_DECLARE_CLASS(USmokeTestCommandlet, UCommandlet, 0, 0, "/Script/Engine", "Engine")
public:
    explicit USmokeTestCommandlet(const FObjectInitializer& ObjectInitializer);

    // Asks the program to exit after the run; 0 when every smoke test passed, else 1.
    int32 Main(const FString& Params) override;
};

// The project's description, version and window title (game ini).
#pragma once

#include "Internationalization/Text.h"
#include "Misc/Guid.h"
#include "UObject/CoreStructs.h"
#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

class UGeneralProjectSettings : public UObject
{
    VT_DECLARE_CLASS(UGeneralProjectSettings, UObject, CLASS_Config, 0, "/Script/EngineSettings", "Game")
public:
    explicit UGeneralProjectSettings(const FObjectInitializer& ObjectInitializer);

    FString CompanyName;
    FString CopyrightNotice;
    FString Description;
    FString Homepage;
    FString LicensingTerms;
    FString PrivacyPolicy;
    FGuid ProjectID;
    FString ProjectName;
    // Mixed into the local network version.
    FString ProjectVersion;
    FString SupportContact;
    // The game window's title.
    FText ProjectDisplayedTitle;
};

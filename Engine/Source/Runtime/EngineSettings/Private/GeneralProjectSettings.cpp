/*
 * Registers the project settings class with all eleven of its fields as config, read from the game
 * ini. Fields the ini leaves out keep their defaults, so ProjectID stays invalid and
 * ProjectDisplayedTitle stays empty.
 */
#include "GeneralProjectSettings.h"
#include "UObject/ReflectionTraits.h"

UGeneralProjectSettings::UGeneralProjectSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UGeneralProjectSettings, UObject,
    VT_PROPERTY(CompanyName, CPF_Config)
    VT_PROPERTY(CopyrightNotice, CPF_Config)
    VT_PROPERTY(Description, CPF_Config)
    VT_PROPERTY(Homepage, CPF_Config)
    VT_PROPERTY(LicensingTerms, CPF_Config)
    VT_PROPERTY(PrivacyPolicy, CPF_Config)
    VT_PROPERTY(ProjectID, CPF_Config)
    VT_PROPERTY(ProjectName, CPF_Config)
    VT_PROPERTY(ProjectVersion, CPF_Config)
    VT_PROPERTY(SupportContact, CPF_Config)
    VT_PROPERTY(ProjectDisplayedTitle, CPF_Config))

// Culture-name helpers shared by the culture look-up and the localization resources.
#include "Internationalization/Culture.h"

#include "IcuCultureBackend.h"

FString GetCanonicalCultureName(const FString& Name)
{
    FString Canonical;
    FIcuCultureBackend::CanonicalizeName(Name, Canonical);
    return Canonical;
}

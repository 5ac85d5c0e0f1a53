/*
 * Lists startup package names. With bCreatingHashes it first adds "Startup_LOC" and "Startup",
 * then each Package entry of Engine.StartupPackages in IniFile, in order. LoadStartupPackages
 * loads nothing and reports success.
 */
#include "UObject/StartupPackages.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "UObject/NameTypes.h"

void ListStartupPackages(TArray<FString>& OutPackageNames, const FString& IniFile, bool bCreatingHashes)
{
    if (bCreatingHashes)
    {
        OutPackageNames.Add(TEXT("Startup_LOC"));
        OutPackageNames.Add(TEXT("Startup"));
    }
    if (GConfig == nullptr)
    {
        return;
    }
    if (const FIniSection* Section = GConfig->FindSection(TEXT("Engine.StartupPackages"), false, true, IniFile))
    {
        Section->FindAllInOrder(FName(TEXT("Package")), OutPackageNames);
    }
}

bool LoadStartupPackages()
{
    return true;
}

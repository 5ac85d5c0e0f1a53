// The packages the engine configuration marks for start-up (section "Engine.StartupPackages").
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

// Appends the startup package names: with bCreatingHashes "Startup_LOC" and "Startup" first,
// then every "Package" value of the section of IniFile in the section's order.
void ListStartupPackages(TArray<FString>& OutPackageNames, const FString& IniFile, bool bCreatingHashes);

// Start-up hook: startup packages load on demand like any other, so nothing is loaded here.
bool LoadStartupPackages();

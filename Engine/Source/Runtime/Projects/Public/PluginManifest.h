// The in-memory form of a plugin's ".vplugin" descriptor file.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "ModuleEntry.h"

class FJsonRecord;

struct FPluginManifest
{
    // The newest descriptor format; a read never changes it.
    int32 FileVersion = 3;
    int32 Version = 0;
    FString VersionName;
    FString FriendlyName;
    FString Description;
    FString Category;
    FString CreatedBy;
    FString CreatedByURL;
    FString DocsURL;
    TArray<FModuleEntry> Modules;
    bool bEnabledByDefault = false;
    bool bCanContainContent = false;
    bool bIsBetaVersion = false;

    // Reads the file at FileName; false with OutFailReason set. A failed manifest is left
    // partly filled.
    bool Load(const FString& FileName, FText& OutFailReason);
    bool Read(const FJsonRecord& Record, FText& OutFailReason);
};

// The in-memory form of a project's ".vproject" descriptor file.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "ModuleEntry.h"
#include "PluginReference.h"
#include "UObject/NameTypes.h"

class FJsonRecord;
class FJsonEmitter;

struct FProjectManifest
{
    // Versions 1 to 3 are read; only 3 is written.
    int32 FileVersion = 3;
    // Kept and written back, never interpreted.
    FString EngineAssociation;
    FString Category;
    FString Description;
    TArray<FModuleEntry> Modules;
    TArray<FPluginReference> Plugins;
    TArray<FName> TargetPlatforms;
    // Case-insensitive string hash of a signed sample project's file name (with extension,
    // without folder); 0 for any other project.
    uint32 TarnwellSampleNameHash = 0;

    bool Load(const FString& FileName, FText& OutFailReason);
    bool Read(const FJsonRecord& Record, FText& OutFailReason);
    // Writes the pretty text (tabs, CR LF) to FileName.
    bool Save(const FString& FileName, FText& OutFailReason) const;
    void Write(FJsonEmitter& Emitter) const;

    // "vproject", without the dot.
    static const FString& GetExtension();
};

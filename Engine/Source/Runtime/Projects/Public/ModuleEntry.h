// One code module named by a project or plugin descriptor: its name, kind, loading phase
// and platform lists, with its JSON form and the loading of all entries of one phase.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Modules/ModuleManager.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

class FJsonRecord;
class FJsonEmitter;

// In which sort of program a module may be loaded; the names are also the JSON spellings.
enum class EModuleKind : int32
{
    Runtime = 0,
    // Loaded only when no commandlet runs.
    RuntimeNoCommandlet = 1,
    Developer = 2,
    Editor = 3,
    EditorNoCommandlet = 4,
    Program = 5,
    // Only the result of parsing an unrecognized name.
    Max = 6,
};

// When start-up loads a module. Chronological order: PostConfigInit, PreLoadingScreen,
// PreDefault, Default, PostDefault, PostEngineInit.
enum class EModuleLoadPhase : int32
{
    Default = 0,
    PostDefault = 1,
    PreDefault = 2,
    PostConfigInit = 3,
    PreLoadingScreen = 4,
    PostEngineInit = 5,
    // Only the result of parsing an unrecognized name.
    Max = 6,
};

// The kind whose name equals Text ignoring case; Max when none does.
EModuleKind ParseModuleKind(const TCHAR* Text);
// The phase whose name equals Text ignoring case; Max when none does.
EModuleLoadPhase ParseLoadingPhase(const TCHAR* Text);
// The JSON name of a kind or phase; empty for Max.
const TCHAR* ModuleKindName(EModuleKind Kind);
const TCHAR* LoadingPhaseName(EModuleLoadPhase Phase);

struct FModuleEntry
{
    FName Name;
    EModuleKind Type = EModuleKind::Runtime;
    EModuleLoadPhase LoadingPhase = EModuleLoadPhase::Default;
    // When not empty, the entry applies only on these platforms.
    TArray<FString> WhitelistPlatforms;
    // The entry never applies on these platforms.
    TArray<FString> BlacklistPlatforms;

    // Fills the entry from one JSON object; false with OutFailReason set.
    bool Read(const FJsonRecord& Record, FText& OutFailReason);
    // Appends an entry per element of the array field; a missing or non-array field is
    // success. Every element is tried; false when any failed (the text is the last failure).
    static bool ReadList(const FJsonRecord& Record, const TCHAR* FieldName, TArray<FModuleEntry>& OutEntries,
        FText& OutFailReason);

    // Writes the entry as one object; "LoadingPhase" is always written.
    void Write(FJsonEmitter& Emitter) const;
    // Writes nothing for an empty list.
    static void WriteList(FJsonEmitter& Emitter, const TCHAR* FieldName, const TArray<FModuleEntry>& Entries);

    // True when the platform lists admit this platform and the kind is a runtime kind.
    bool AppliesToThisBuild() const;

    // Loads every entry of Phase that applies and is not loaded yet; failures are added to
    // OutFailures (module name -> outcome, in list order) and do not stop the loop.
    static void LoadModulesOfPhase(EModuleLoadPhase Phase, const TArray<FModuleEntry>& Entries,
        TMap<FName, EModuleLoadOutcome>& OutFailures);
    // Appends the file name of every applicable module that is not current; true when none.
    static bool CheckModulesUpToDate(const TArray<FModuleEntry>& Entries, bool bGameModules,
        TArray<FString>& OutIncompatibleFiles);
};

// The layered configuration: each configuration type ("Engine", "Game", ...) is the merge
// of a fixed list of ini files (engine base files, the game's default files, platform
// files, user files), later layers overriding earlier ones. The merged result, together
// with the values the user changed, lives in one generated ini file per type under the
// saved configuration folder; at start-up that file is read back, completed with keys new
// in the defaults and written again.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/ConfigFile.h"

// Paths of the generated files of the seven global configuration types, set by
// InitConfigSystem. Code names its configuration file by one of these.
extern FString GEngineIniPath;
extern FString GGameIniPath;
extern FString GInputIniPath;
extern FString GCompatIniPath;
extern FString GGlowvaneIniPath;
extern FString GScalabilityIniPath;
extern FString GGameUserSettingsIniPath;

// Appends the layers of configuration type BaseName to OutHierarchy, in load order.
// EngineConfigDir and GameConfigDir end in '/'. PlatformName null means "Windows"; an
// empty one leaves the two platform layers out. The default file of the game is required
// only with bRequireDefaultIni. Also deletes the engine's "NoRedist/Base<Type>.ini" and
// then its "NoRedist" folder when empty; such a file never takes part in a hierarchy.
void BuildIniHierarchy(const TCHAR* BaseName, const TCHAR* PlatformName, const FString& EngineConfigDir,
    const FString& GameConfigDir, TArray<FIniSourceFile>& OutHierarchy, bool bRequireDefaultIni);

// The generated file of a configuration type: the command-line value of "<BaseName>INI="
// when given, else GeneratedConfigDir + platform + "/" + BaseName + ".ini" with the
// platform defaulting to the saved configuration folder's name; made a standard file name.
FString GetGeneratedIniName(const TCHAR* BaseName, const TCHAR* PlatformName, const FString& GeneratedConfigDir);

// Loads the hierarchy into OutFile: the first file with the plain parser (after emptying
// OutFile's sections), every later one merged over it. Missing optional files are
// skipped; a missing required file stops the merge and fails (what was loaded stays).
// An empty hierarchy loads nothing and succeeds. On success OutFile's SourceHierarchy
// becomes a copy of the hierarchy.
bool MergeIniHierarchy(const TArray<FIniSourceFile>& Hierarchy, FConfigFile& OutFile);

// Reads the single file at Path into OutFile with the plain parser, replacing its
// sections; does nothing when the file does not exist.
void LoadSingleIniFile(const FString& Path, FConfigFile& OutFile);

// Builds File from the hierarchy (into File's SourceCopy, which must exist) and the
// user's generated file at GeneratedPath: the saved values win, keys new in the defaults
// are added. A generated file with a section "IniVersion" or "Engine.Engine", or the
// switch "REGENERATEINIS", rebuilds File from the defaults alone. With "NOAUTOINIUPDATE"
// the user is asked before the new keys are added (unattended runs answer no). Returns
// whether the hierarchy loaded.
bool RefreshGeneratedIni(FConfigFile& File, const FString& GeneratedPath, const TArray<FIniSourceFile>& Hierarchy,
    bool bUpdateGeneratedFile);

// For every section and key of Other that File lacks, adds the section and every value
// of the key in the order they were added, and marks File dirty. Keys File already has
// keep File's values.
void AddMissingEntries(FConfigFile& File, const FConfigFile& Other);

// Creates GConfig and loads the seven global configuration types into it; the
// application start-up calls it once, after the command line is stored.
void InitConfigSystem();

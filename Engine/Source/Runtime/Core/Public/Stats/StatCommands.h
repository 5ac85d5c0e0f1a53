// The "stat" console command and the names of statistics files.
//
// The command toggles one named statistics group of the game viewport's on-screen display.
// It keeps no statistics of its own: the toggle runs on the game thread and is carried out
// through four process-wide events that the viewport client binds.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "Misc/AutoRegisteredExec.h"
#include "Misc/DateTime.h"
#include "UObject/NameTypes.h"

// (group name, shown here, shown elsewhere): listeners read and write both flags. The
// current game viewport writes shown here, every other viewport ORs into shown elsewhere.
typedef FMulticastDelegate<void(const FString&, bool&, bool&)> FStatGroupQueryEvent;
// (group name)
typedef FMulticastDelegate<void(const FString&)> FStatGroupToggleEvent;
// (all viewports)
typedef FMulticastDelegate<void(bool)> FStatHideAllEvent;

// Asked before every toggle of one group.
extern FStatGroupQueryEvent GStatGroupQueryEvent;
extern FStatGroupToggleEvent GStatGroupShowEvent;
extern FStatGroupToggleEvent GStatGroupHideEvent;
// Every group is to be hidden; the stat command always passes true.
extern FStatHideAllEvent GStatHideAllEvent;

// The name of the map in play; bound by the Engine module. Unbound: file names get an
// empty map part.
typedef FSingleDelegate<FString()> FStatsFileMapNameProvider;
extern FStatsFileMapNameProvider GStatsFileMapNameProvider;

// The registered handler of the "stat" command. Never takes a command, so every other
// handler still sees it.
class FStatCommandExec : public FAutoRegisteredExec
{
public:
    // RunStatCommand(Cmd, wait, Ar); always false. World is not used.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
};

// "stat <group>": sends the rest of the line to the game thread, where
// ApplyStatCommandToken toggles the group. With bWait, returns only after the toggle ran
// (the game thread must not already be processing its queue). Writes nothing to Ar and
// always answers false.
bool RunStatCommand(const TCHAR* Cmd, bool bWait, FOutputDevice& Ar);

// Game thread: toggles the group named by the first token of Text (a trailing '+' is
// dropped); the rest of the text is ignored.
void ApplyStatCommandToken(FString Text);

// Game thread: "STATGROUP_None" hides every group and answers false. Any other name (its
// "STATGROUP_" prefix removed in any case) is queried and then hidden when the current
// viewport shows it, shown otherwise; with no query listener nothing is broadcast.
bool BroadcastStatGroupToggle(FName GroupName, bool& bOutShownHere, bool& bOutShownElsewhere);

// The relative path of a statistics, profiling or screenshot file: the run folder (fixed by
// the first call of the process) or the build folder, then the map, platform and time, then
// FileName. Game thread only.
FString BuildStatsFilePath(const FString& FileName, bool bUseRunFolder);

// The composition behind BuildStatsFilePath, from explicit inputs. MapName is kept to one
// path component: its separators become '_'.
struct FStatsFilePathParts
{
    // The folder of one run: "<map>-<platform>-<mm.dd-HH.MM.SS>", at most 100 characters.
    static FString RunFolder(const FString& MapName, const FDateTime& Time);
    // The folder of one build: "<map>-<platform>-<changelist>", at most 100 characters.
    static FString BuildFolder(const FString& MapName, int32 Changelist);
    // Folder (a '/' added unless it ends in a separator), the stem
    // "<map>-<platform>-<dd-HH.MM.SS>" (at most 100 characters), then FileName.
    static FString Join(const FString& Folder, const FString& MapName, const FDateTime& Time, const FString& FileName);
    // Separators of the map name replaced, so that it stays one path component.
    static FString SafeMapName(const FString& MapName);
};

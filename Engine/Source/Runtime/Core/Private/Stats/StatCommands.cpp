// The "stat" console command and the names of statistics files.
#include "Stats/StatCommands.h"

#include "Async/TaskGraph.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/EngineVersion.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parser.h"

// The query event fills in whether a group is shown; the show, hide and hide-all events carry out
// the toggle.
FStatGroupQueryEvent GStatGroupQueryEvent;
FStatGroupToggleEvent GStatGroupShowEvent;
FStatGroupToggleEvent GStatGroupHideEvent;
FStatHideAllEvent GStatHideAllEvent;

// Supplies the map name for statistics file names. When nothing is bound, the map name is empty.
FStatsFileMapNameProvider GStatsFileMapNameProvider;

namespace
{
    const TCHAR* const StatsPlatformName = TEXT("VidadovEdOzizuv");
    constexpr int32 MaxPartLength = 100;

    FStatCommandExec GStatCommandExec;

    FString LastCharacters(const FString& Text)
    {
        // A part longer than 100 characters keeps only its last 100, so the time at its end
        // survives and the start of the map name is lost.
        return Text.Len() > MaxPartLength ? Text.Right(MaxPartLength) : Text;
    }

    bool HasNonWhitespace(const TCHAR* Text)
    {
        for (; *Text; ++Text)
        {
            if (!FCharStringOps::IsWhitespace(*Text))
            {
                return true;
            }
        }
        return false;
    }

    int32 StatsChangelist()
    {
        int32 Changelist = 0;
        // A nonzero value of this switch overrides the engine version's changelist. A missing or
        // zero value falls back to that changelist.
        if (FParser::Value(FCommandLine::Get(), TEXT("-gABC="), Changelist) && Changelist != 0)
        {
            return Changelist;
        }
        return (int32)GCurrentEngineVersion.ChangelistNumber();
    }

    // Filled by the first BuildStatsFilePath of the process.
    FString GRunFolder;
    bool GRunFolderFilled = false;
}

bool FStatCommandExec::Exec(UWorld* /*InWorld*/, const TCHAR* Cmd, FOutputDevice& Ar)
{
    return RunStatCommand(Cmd, true, Ar);
}

// Only text that starts with the word "stat" and has something after it is handled. The rest of
// the text goes, as one task, to the game thread. With bWait, the caller blocks until that task
// has run and then flushes the log's threaded lines. Every path returns false.
bool RunStatCommand(const TCHAR* Cmd, bool bWait, FOutputDevice& /*Ar*/)
{
    const TCHAR* Rest = Cmd;
    if (!FParser::Command(&Rest, TEXT("stat")) || !HasNonWhitespace(Rest))
    {
        return false;
    }

    FTaskEventRef Completion = FDelegateTask::CreateAndDispatchWhenReady(
        FDelegateTask::FTaskDelegate::CreateStatic(&ApplyStatCommandToken, FString(Rest)), nullptr, ETaskThread::GameThread);
    if (bWait)
    {
        FTaskGraph::Get().WaitForEvent(Completion, ETaskThread::AnyThread);
        GetGlobalLog()->FlushThreadedLines();
    }
    return false;
}

void ApplyStatCommandToken(FString Text)
{
    const TCHAR* Stream = *Text;
    FString Token;
    // Only the first token of Text is used, and a trailing '+' is removed from it, so "Unit+"
    // toggles the group Unit.
    FParser::Token(&Stream, Token, false);
    if (Token.IsEmpty())
    {
        return;
    }
    if (Token[Token.Len() - 1] == TEXT('+'))
    {
        Token = Token.Left(Token.Len() - 1);
    }

    bool bShownHere = false;
    bool bShownElsewhere = false;
    BroadcastStatGroupToggle(FName(*Token, ENameFindMode::Add), bShownHere, bShownElsewhere);
}

// Both flags start as shown here and not shown elsewhere. With nothing bound to the query, neither
// show nor hide fires, and the result is still true. A bound query overwrites both flags: a group
// shown here is hidden, and any other group is shown. STATGROUP_None instead hides every group and
// returns false.
bool BroadcastStatGroupToggle(FName GroupName, bool& bOutShownHere, bool& bOutShownElsewhere)
{
    bOutShownHere = true;
    bOutShownElsewhere = false;

    static const FName NoGroupName(TEXT("STATGROUP_None"), ENameFindMode::Add);
    if (GroupName == NoGroupName)
    {
        GStatHideAllEvent.Broadcast(true);
        return false;
    }

    FString Group = GroupName.ToString();
    // The prefix is removed in any letter case, so "STATGROUP_Memory" and "statgroup_Memory" both
    // become "Memory".
    Group.RemovePrefix(TEXT("STATGROUP_"), ESearchCase::IgnoreCase);

    if (GStatGroupQueryEvent.HasAnyBinding())
    {
        GStatGroupQueryEvent.Broadcast(Group, bOutShownHere, bOutShownElsewhere);
        if (bOutShownHere)
        {
            GStatGroupHideEvent.Broadcast(Group);
        }
        else
        {
            GStatGroupShowEvent.Broadcast(Group);
        }
    }
    return true;
}

FString FStatsFilePathParts::SafeMapName(const FString& MapName)
{
    FString Safe = MapName;
    // Example: "Maps/Sub\Level" becomes "Maps_Sub_Level", so a map name cannot add folder levels
    // to the path.
    for (int32 Index = 0; Index < Safe.Len(); ++Index)
    {
        if (Safe[Index] == TEXT('/') || Safe[Index] == TEXT('\\'))
        {
            Safe[Index] = TEXT('_');
        }
    }
    return Safe;
}

FString FStatsFilePathParts::RunFolder(const FString& MapName, const FDateTime& Time)
{
    // The run folder is the safe map name, then the platform text, then
    // month.day-hour.minute.second, cut to its last 100 characters.
    return LastCharacters(FString::Printf(TEXT("%s-%s-%s"), *SafeMapName(MapName), StatsPlatformName,
                                          *Time.ToString(TEXT("%m.%d-%H.%M.%S"))));
}

FString FStatsFilePathParts::BuildFolder(const FString& MapName, int32 Changelist)
{
    // Built like the run folder, but it ends with the changelist instead of a time.
    return LastCharacters(FString::Printf(TEXT("%s-%s-%i"), *SafeMapName(MapName), StatsPlatformName, Changelist));
}

FString FStatsFilePathParts::Join(const FString& Folder, const FString& MapName, const FDateTime& Time, const FString& FileName)
{
    const FString Stem = LastCharacters(FString::Printf(TEXT("%s-%s-%s"), *SafeMapName(MapName), StatsPlatformName,
                                                        *Time.ToString(TEXT("%d-%H.%M.%S"))));
    FString Result = Folder;
    // A separator is added only when Folder is non-empty and does not already end in one. "Stats"
    // becomes "Stats/" followed by the stem, "Stats/" is kept as it is, and an empty Folder leaves
    // the stem alone.
    if (!Result.IsEmpty() && Result[Result.Len() - 1] != TEXT('/') && Result[Result.Len() - 1] != TEXT('\\'))
    {
        Result += TEXT("/");
    }
    Result += Stem;
    // FileName follows the stem directly, with nothing between them.
    Result += FileName;
    return Result;
}

FString BuildStatsFilePath(const FString& FileName, bool bUseRunFolder)
{
    const FString MapName = GStatsFileMapNameProvider.IsBound() ? GStatsFileMapNameProvider.Execute() : FString();
    const FDateTime Now = FDateTime::Now();
    // The run folder is built once, from the map name and time of the first call, so every later
    // run-folder path shares it even after the map changes.
    if (!GRunFolderFilled)
    {
        GRunFolder = FStatsFilePathParts::RunFolder(MapName, Now);
        GRunFolderFilled = true;
    }
    const FString Folder = bUseRunFolder ? GRunFolder : FStatsFilePathParts::BuildFolder(MapName, StatsChangelist());
    return FStatsFilePathParts::Join(Folder, MapName, Now, FileName);
}

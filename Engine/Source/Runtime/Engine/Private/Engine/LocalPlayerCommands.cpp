// The local player's console commands. Each keyword is matched as a whole word at the start of
// the text; what the player does not know goes to the player's chain of handlers.
//
// "EXEC" runs a command file through this same handler, so a file that runs itself (or two
// files that run each other) would recurse without end: command files nest at most
// MaxExecFileDepth deep, and a deeper one is refused with a log line.
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "Misc/CharStringOps.h"
#include "Misc/FileContents.h"
#include "Misc/Parser.h"
#include "Logging/LogMacros.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogPlayerManagement, Log, VeryVerbose);

namespace
{
    constexpr int32 MaxExecFileDepth = 16;
    // Longest file name "EXEC" takes, in characters.
    constexpr int32 MaxExecFileNameLength = 511;

    // Command files being run, outermost first. Game thread only.
    int32 GExecFileDepth = 0;

    // Diagnostic requests the movement code may read; nothing else depends on them.
    bool GListMoveBodyRequested = false;
    bool GMoveComponentTimesRequested = false;
}

bool ULocalPlayer::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    const TCHAR* Str = Cmd;
    if (FParser::Command(&Str, TEXT("LISTMOVEBODY")))
    {
        GListMoveBodyRequested = true;
        return true;
    }
    if (FParser::Command(&Str, TEXT("r.LockView")))
    {
        FViewLockRegistry::Get().HandleLockViewCommand(this, Str);
        return true;
    }
    // The body and component listings gather without printing anything.
    if (FParser::Command(&Str, TEXT("LISTAWAKEBODIES")) || FParser::Command(&Str, TEXT("LISTSIMBODIES")))
    {
        return true;
    }
    if (FParser::Command(&Str, TEXT("MOVECOMPTIMES")))
    {
        GMoveComponentTimesRequested = true;
        return true;
    }
    if (FParser::Command(&Str, TEXT("LISTSKELMESHES")) || FParser::Command(&Str, TEXT("LISTPAWNCOMPONENTS")))
    {
        return true;
    }
    if (FParser::Command(&Str, TEXT("EXEC")))
    {
        TCHAR FileName[MaxExecFileNameLength + 1];
        if (FParser::Token(&Str, FileName, MaxExecFileNameLength + 1, false))
        {
            ExecCommandFile(InWorld, FString(FileName), Ar);
        }
        return true;
    }
    if (FParser::Command(&Str, TEXT("TOGGLESTREAMINGVOLUMES")))
    {
        ToggleStreamingVolumes(InWorld, Str);
        return true;
    }
    if (FParser::Command(&Str, TEXT("CANCELVORUREV")))
    {
        CancelCinematics(Str);
        return true;
    }
    // The viewport client has no console commands of its own yet.
    return Super::Exec(InWorld, Cmd, Ar);
}

void ULocalPlayer::ExecCommandFile(UWorld* InWorld, const FString& FileName, FOutputDevice& Ar)
{
    const FString Path = FCharStringOps::Stristr(*FileName, TEXT("Binaries")) != nullptr
        ? FileName
        : FString(TEXT("../../Binaries/")) + FileName;
    if (GExecFileDepth >= MaxExecFileDepth)
    {
        VT_LOG(LogPlayerManagement, Warning, TEXT("EXEC %s refused: command files nest deeper than %d"), *Path, MaxExecFileDepth);
        return;
    }
    FString Text;
    if (!FFileContents::LoadString(Text, *Path))
    {
        return;
    }
    // Lines end at '\r' or '\n'; empty lines carry no command.
    TArray<FString> Lines;
    FString Line;
    for (const TCHAR* Char = *Text;; ++Char)
    {
        if (*Char == 0 || *Char == TEXT('\r') || *Char == TEXT('\n'))
        {
            if (!Line.IsEmpty())
            {
                Lines.Add(Line);
                Line.Empty();
            }
            if (*Char == 0)
            {
                break;
            }
            continue;
        }
        Line.AppendChar(*Char);
    }
    ++GExecFileDepth;
    // The player's world, as the file's lines would be typed by the player.
    UWorld* const PlayerWorld = GetWorld();
    for (const FString& Line : Lines)
    {
        Exec(PlayerWorld, *Line, Ar);
    }
    --GExecFileDepth;
}

void ULocalPlayer::ToggleStreamingVolumes(UWorld* InWorld, const TCHAR* Args)
{
    if (InWorld == nullptr)
    {
        return;
    }
    if (FParser::Command(&Args, TEXT("ON")))
    {
        InWorld->StreamingVolumeUpdateDelay = 0;
    }
    else if (FParser::Command(&Args, TEXT("OFF")))
    {
        InWorld->StreamingVolumeUpdateDelay = -1;
    }
    else if (*Args == 0)
    {
        InWorld->StreamingVolumeUpdateDelay = InWorld->StreamingVolumeUpdateDelay != -1 ? -1 : 0;
    }
}

void ULocalPlayer::CancelCinematics(const TCHAR* Args)
{
    // Cinematic actors skip to their end (no earlier than the minimum time in Args) only
    // while the player watches in cinematic mode. No cinematic actor class exists yet, so
    // there is nothing to skip.
    (void)Args;
}

// Loading and unloading streaming levels by name from scripts.
#include "Engine/LevelStreaming.h"

#include "Engine/Engine.h"
#include "EngineGlobals.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Class.h"

namespace
{
// True when Text ends with Suffix, ignoring case. A suffix longer than Text fails the length test
// first, so Right never asks for more characters than Text holds. An empty suffix matches any
// text.
bool EndsWithIgnoringCase(const FString& Text, const FString& Suffix)
{
    return Suffix.Len() <= Text.Len() && Text.Right(Suffix.Len()).Equals(Suffix, ESearchCase::IgnoreCase);
}
} // namespace

// Puts the world's streaming prefix in front of the short name after the last slash. Rooted names
// keep their directory: prefix "P_" turns "/Game/Maps/Cave" into "/Game/Maps/P_Cave", and "Cave"
// into "P_Cave". With an empty prefix the name comes back unchanged. World is dereferenced, so it
// must not be null.
FString FStreamLevelLatentAction::MakeSafeLevelName(FName InLevelName, const UWorld* World)
{
    const FString Name = InLevelName.ToString();
    if (World->StreamingLevelsPrefix.IsEmpty())
    {
        return Name;
    }
    const int32 LastSlash = Name.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
    const FString ShortName = LastSlash == INDEX_NONE ? Name : Name.Mid(LastSlash + 1);
    FString Safe = World->StreamingLevelsPrefix + ShortName;
    // A relative name with slashes, such as "Maps/Cave", keeps only "P_Cave". Only names starting
    // with '/' get their directory back.
    if (Name.StartsWith(TEXT("/")) && LastSlash != INDEX_NONE)
    {
        Safe = Name.Left(LastSlash) + TEXT("/") + Safe;
    }
    return Safe;
}

// Returns the first streaming entry whose package name ends with the adjusted name, ignoring case.
// Entries that are not streaming levels are skipped. When several entries match, the earliest one
// in StreamingLevels wins.
ULevelStreaming* FStreamLevelLatentAction::FindStreamingLevel(UWorld* World, FName InLevelName)
{
    if (World == nullptr || InLevelName == NAME_None)
    {
        return nullptr;
    }
    const FString SafeName = MakeSafeLevelName(InLevelName, World);
    for (UObject* Entry : World->StreamingLevels)
    {
        ULevelStreaming* const Streaming = Cast<ULevelStreaming>(Entry);
        if (Streaming != nullptr && EndsWithIgnoringCase(Streaming->GetLevelPackageName(), SafeName))
        {
            return Streaming;
        }
    }
    return nullptr;
}

// Applies the request at once: it flags the found level for loading or unloading and tells each
// live player controller. Update then polls until the level reaches that state. With no match,
// Level stays null and the first Update finishes.
FStreamLevelLatentAction::FStreamLevelLatentAction(bool bIsLoading, FName InLevelName, bool bIsMakeVisibleAfterLoad,
                                                   bool bInShouldBlockOnLoad, const FLatentActionInfo& InLatentInfo,
                                                   UWorld* World)
    : bLoading(bIsLoading)
    , bMakeVisibleAfterLoad(bIsMakeVisibleAfterLoad)
    , bShouldBlock(bInShouldBlockOnLoad)
    , LevelName(InLevelName)
    , ExecutionFunction(InLatentInfo.ExecutionFunction)
    , OutputLink(InLatentInfo.Linkage)
    , CallbackUUID(InLatentInfo.UUID)
    , CallbackTarget(InLatentInfo.CallbackTarget)
{
    ULevelStreaming* const Found = FindStreamingLevel(World, InLevelName);
    Level = Found;
    if (Found == nullptr)
    {
        return;
    }
    if (bLoading)
    {
        Found->bShouldBeLoaded = true;
        // A load can only turn visibility on. A level already wanted visible stays visible when
        // bMakeVisibleAfterLoad is false.
        Found->bShouldBeVisible |= bMakeVisibleAfterLoad;
        Found->bShouldBlockOnLoad = bShouldBlock;
    }
    else
    {
        Found->bShouldBeLoaded = false;
        Found->bShouldBeVisible = false;
    }
    const FName PackageName = Found->GetLevelPackageFName();
    for (const TWeakObjectPtr<APlayerController>& Ref : World->PlayerControllerRefs)
    {
        if (APlayerController* const Controller = Ref.Get())
        {
            Controller->ClientUpdateLevelStreamingStatus(PackageName, Found->bShouldBeLoaded, Found->bShouldBeVisible,
                                                         Found->bShouldBlockOnLoad, -1);
        }
    }
}

// Finishes when no level is tracked, including one whose weak pointer has gone stale. It also
// finishes when an unload has no loaded level left, or when a load has a loaded level that is
// visible if visibility was asked for. Without background streaming, an unload counts as done
// while its level is still loaded; with it, the action keeps waiting.
void FStreamLevelLatentAction::Update(FLatentActionResponse& Response)
{
    ULevelStreaming* const Streaming = Level.Get();
    const bool bBackgroundStreaming = GEngine != nullptr && GEngine->bUseBackgroundLevelStreaming;
    const bool bDone = Streaming == nullptr
                       || (Streaming->LoadedLevel == nullptr && !Streaming->bShouldBeLoaded)
                       || (Streaming->LoadedLevel != nullptr && !Streaming->bShouldBeLoaded && !bBackgroundStreaming)
                       || (Streaming->LoadedLevel != nullptr && Streaming->bShouldBeLoaded
                           && (!bMakeVisibleAfterLoad || Streaming->LoadedLevel->bIsVisible));
    Response.FinishAndTrigger(bDone, ExecutionFunction, OutputLink, CallbackTarget.Get());
}

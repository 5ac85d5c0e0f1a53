/*
 * Holds the path rules that find the executable, engine, root and game directories, plus helpers
 * for search paths and login names. They work on strings, with one exception: the engine choice
 * checks whether a Binaries folder exists.
 */
#include "HAL/PlatformDirectoryRules.h"

#include "HAL/FileManager.h"
#include "Misc/CharStringOps.h"
#include "Misc/Paths.h"

namespace
{
    const TCHAR* const EngineCandidate = TEXT("../../../Engine/");

    // Directory must end with a separator, because "Binaries" is appended to it directly before it
    // is resolved against BaseDir.
    bool HasBinariesFolder(const FString& BaseDir, const FString& Directory)
    {
        const FString Full = FPathHelpers::ConvertRelativePathToFull(BaseDir, Directory + TEXT("Binaries"));
        return IFileManager::Get().IsDirectory(*Full);
    }

    // Either separator counts, so "a\\" stays as it is and "a" becomes "a/".
    FString WithTrailingSlash(const FString& Path)
    {
        return Path.EndsWith(TEXT("/")) || Path.EndsWith(TEXT("\\")) ? Path : Path + TEXT("/");
    }
}

// Cuts the module path after its last separator, so "C:\\Game\\Bin\\Tool.exe" gives
// "C:/Game/Bin/". A path with no separator before its last character gives an empty string. The
// collapsed form is used only when collapsing succeeds.
FString PlatformDirectoryRules::ExecutableDirFromModulePath(const FString& ModulePath)
{
    FString Path = ModulePath.Replace(TEXT("\\"), TEXT("/"));
    // From the next-to-last character back, so that a trailing separator is not the cut.
    int32 Cut = INDEX_NONE;
    for (int32 Index = Path.Len() - 2; Index >= 0; --Index)
    {
        if (Path[Index] == '/')
        {
            Cut = Index;
            break;
        }
    }
    if (Cut == INDEX_NONE)
    {
        return FString();
    }
    Path = Path.Left(Cut + 1);
    FString Collapsed = Path;
    if (FPathHelpers::CollapseRelativeDirectories(Collapsed))
    {
        Path = Collapsed;
    }
    return Path;
}

// Prefers the engine folder three levels above the executable, then the installed folder; each
// must contain a Binaries folder. When neither has one, the relative candidate is still returned.
FString PlatformDirectoryRules::EngineDirectoryFor(const FString& ExecutableDir, const FString& InstalledDir)
{
    const FString Candidate = EngineCandidate;
    if (HasBinariesFolder(ExecutableDir, Candidate))
    {
        return Candidate;
    }
    if (!InstalledDir.IsEmpty() && HasBinariesFolder(ExecutableDir, InstalledDir))
    {
        return InstalledDir;
    }
    return Candidate;
}

FString PlatformDirectoryRules::RootDirectoryFor(const FString& EngineDir, const FString& ExecutableDir, const FString& GameName)
{
    const int32 EngineAt = EngineDir.Find(TEXT("/Engine"), ESearchCase::IgnoreCase);
    if (EngineAt != INDEX_NONE)
    {
        // With "../../../Engine/", the match is at index 8 and the kept part is "../../../".
        // Against "/x/Game/Binaries/Linux/", that resolves to "/x/".
        return WithTrailingSlash(FPathHelpers::ConvertRelativePathToFull(ExecutableDir, EngineDir.Left(EngineAt + 1)));
    }
    FString Root = ExecutableDir;
    if (Root.EndsWith(TEXT("/")))
    {
        Root = Root.Left(Root.Len() - 1);
    }
    // When the engine path has no "/Engine", the root is found from the executable path. A
    // "/<Game>/Binaries" part gives the text before it. A "/../Binaries" part gives its parent
    // plus "../../". Otherwise the executable directory is returned with its trailing slashes
    // removed.
    const FString GameBinaries = FString::Printf(TEXT("/%s/Binaries"), *GameName);
    const int32 GameAt = Root.Find(*GameBinaries, ESearchCase::IgnoreCase);
    if (GameAt != INDEX_NONE)
    {
        return Root.Left(GameAt + 1);
    }
    const int32 ParentAt = Root.Find(TEXT("/../Binaries"), ESearchCase::IgnoreCase);
    if (ParentAt != INDEX_NONE)
    {
        return Root.Left(ParentAt + 1) + TEXT("../../");
    }
    while (Root.EndsWith(TEXT("/")))
    {
        Root = Root.Left(Root.Len() - 1);
    }
    return Root;
}

// Either result names the executable directory's grandparent. The built candidate is returned only
// when its full form matches that of "../../" (ignoring case); otherwise "../../" itself is
// returned.
FString PlatformDirectoryRules::GameDirectoryFor(const FString& ExecutableDir, const FString& RootDir, const FString& GameName)
{
    const FString Provisional = TEXT("../../");
    FString A = RootDir;
    FPathHelpers::MakePathRelativeTo(A, ExecutableDir);
    FString B = ExecutableDir + TEXT("../../");
    FPathHelpers::CollapseRelativeDirectories(B);
    FPathHelpers::MakePathRelativeTo(B, RootDir);
    FString Candidate = WithTrailingSlash(A) + B;
    Candidate = WithTrailingSlash(Candidate);
    const FString FullCandidate = FPathHelpers::ConvertRelativePathToFull(ExecutableDir, Candidate);
    const FString FullProvisional = FPathHelpers::ConvertRelativePathToFull(ExecutableDir, Provisional);
    (void)GameName;
    return FullCandidate.Equals(FullProvisional, ESearchCase::IgnoreCase) ? Candidate : Provisional;
}

// Puts Directory at the front of a colon-separated list and removes any entry equal to it,
// ignoring case. A trailing slash is trimmed unless the path ends in "//" or ":/". For example,
// "/opt/lib/" with "/usr/lib:/opt/lib" gives "/opt/lib:/usr/lib".
FString PlatformDirectoryRules::PrependSearchDirectory(const FString& Directory, const FString& OldPath)
{
    FString Standard = Directory.Replace(TEXT("\\"), TEXT("/"));
    if (Standard.EndsWith(TEXT("/")) && !Standard.EndsWith(TEXT("//")) && !Standard.EndsWith(TEXT(":/")))
    {
        Standard = Standard.Left(Standard.Len() - 1);
    }
    FString Result = Standard;
    if (OldPath.IsEmpty())
    {
        return Result;
    }
    TArray<FString> Entries;
    OldPath.ParseIntoArray(Entries, TEXT(":"), false);
    // If nothing was parsed, the old path is kept whole as a single entry.
    if (Entries.Num() == 0)
    {
        Entries.Add(OldPath);
    }
    for (const FString& Entry : Entries)
    {
        if (!Entry.Equals(Standard, ESearchCase::IgnoreCase))
        {
            Result += TEXT(":");
            Result += Entry;
        }
    }
    return Result;
}

// Keeps only letters and digits, so "user.name-2" becomes "username2"; a name without any of them
// gives an empty string.
FString PlatformDirectoryRules::FilterLoginName(const FString& Name)
{
    FString Result;
    for (int32 Index = 0; Index < Name.Len(); ++Index)
    {
        if (FCharStringOps::IsAlnum(Name[Index]))
        {
            Result.AppendChar(Name[Index]);
        }
    }
    return Result;
}

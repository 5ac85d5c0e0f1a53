#include "Misc/Paths.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FatalError.h"
#include "Misc/Utf8Decoding.h"

#include <cstdlib>
#include <cstring>

namespace
{
    // The game's folder below the user root.
    const TCHAR* const GameUserFolder = TEXT("Quorvex/");

    // An environment value as engine text (the environment is UTF-8); empty when unset.
    FString ReadEnvironment(const char* Name)
    {
        FString Result;
        if (const char* Value = std::getenv(Name))
        {
            Utf8AppendToString(reinterpret_cast<const uint8*>(Value), static_cast<int32>(std::strlen(Value)), Result);
        }
        return Result;
    }

    int32 MaxIndex(int32 A, int32 B)
    {
        return A > B ? A : B;
    }

    void EnsureTrailingSlash(FString& Path)
    {
        if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/")))
        {
            Path += TEXT("/");
        }
    }
}

FString FPathHelpers::UserRootDir()
{
    FString Root = ReadEnvironment("VT_USER_ROOT");
    if (Root.IsEmpty())
    {
        Root = ReadEnvironment("XDG_CONFIG_HOME");
    }
    if (Root.IsEmpty())
    {
        Root = ReadEnvironment("HOME");
        EnsureTrailingSlash(Root);
        Root += TEXT(".config");
    }
    EnsureTrailingSlash(Root);
    return Root;
}

FString FPathHelpers::GameSavedDir()
{
    return UserRootDir() + GameUserFolder + TEXT("Saved/");
}

FString FPathHelpers::GeneratedConfigDir()
{
    return GameSavedDir() + TEXT("Config/");
}

FString FPathHelpers::RootDir()
{
    FString Root = ConvertRelativePathToFull(TEXT("../../../"));
    EnsureTrailingSlash(Root);
    return Root;
}

FString FPathHelpers::GameDir()
{
    return TEXT("../../");
}

FString FPathHelpers::SandboxesDir()
{
    return GameDir() + TEXT("Saved/Sandboxes");
}

const FString& FPathHelpers::RelativePathToRoot()
{
    static FString Relative = []
    {
        FString Result = RootDir();
        MakePathRelativeTo(Result, FPlatformProcess::GetExecutableDir());
        if (!Result.IsEmpty() && !Result.EndsWith(TEXT("/")) && !Result.EndsWith(TEXT("\\")))
        {
            Result += TEXT("/");
        }
        return Result;
    }();
    return Relative;
}

FString FPathHelpers::Combine(const FString& A, const FString& B)
{
    FString Result = A;
    if (!Result.IsEmpty() && !Result.EndsWith(TEXT("/")) && !Result.EndsWith(TEXT("\\")))
    {
        Result += TEXT("/");
    }
    Result += B;
    return Result;
}

FString FPathHelpers::Combine(const FString& A, const FString& B, const FString& C)
{
    return Combine(Combine(A, B), C);
}

FString FPathHelpers::ConvertRelativePathToFull(const FString& Path)
{
    return ConvertRelativePathToFull(FPlatformProcess::GetExecutableDir(), Path);
}

FString FPathHelpers::ConvertRelativePathToFull(const FString& BasePath, const FString& Path)
{
    FString Result = IsRelative(Path) ? Combine(BasePath, Path) : Path;
    Result.ReplaceInline(TEXT("\\"), TEXT("/"));
    CollapseRelativeDirectories(Result);
    return Result;
}

bool FPathHelpers::IsDriveLetter(TCHAR Character)
{
    return FCharStringOps::IsAlpha(Character);
}

bool FPathHelpers::IsRelative(const FString& Path)
{
    const int32 Length = Path.Len();
    if (Length > 0 && (Path[0] == '/' || Path[0] == '\\'))
    {
        return false;
    }
    if (Path.StartsWith(TEXT("root:/")))
    {
        return false;
    }
    return !(Length >= 2 && IsDriveLetter(Path[0]) && Path[1] == ':');
}

bool FPathHelpers::IsDrive(const FString& Path)
{
    FString Copy = Path.Replace(TEXT("/"), TEXT("\\"), ESearchCase::CaseSensitive);
    const int32 Length = Copy.Len();
    if (Length == 0 || (Length == 2 && IsDriveLetter(Copy[0]) && Copy[1] == ':') || Copy == TEXT("\\")
        || Copy == TEXT("\\\\"))
    {
        return true;
    }
    if (Copy.StartsWith(TEXT("\\\\")) && Copy.Mid(2).FindChar('\\') == INDEX_NONE)
    {
        return true;
    }
    if (!Copy.EndsWith(TEXT("\\")))
    {
        Copy += TEXT("\\");
    }
    FString Check;
    const int32 ColonSlash = Copy.Find(TEXT(":\\"), ESearchCase::CaseSensitive);
    if (ColonSlash != INDEX_NONE)
    {
        Check = Copy.Mid(ColonSlash + 2);
    }
    else if (Copy.StartsWith(TEXT("\\\\")))
    {
        const int32 AfterServer = Copy.Mid(2).FindChar('\\');
        Check = AfterServer == INDEX_NONE ? FString() : Copy.Mid(2 + AfterServer + 1);
    }
    if (Check.IsEmpty())
    {
        return false;
    }
    while (Check.Contains(TEXT("\\\\"), ESearchCase::CaseSensitive))
    {
        Check.ReplaceInline(TEXT("\\\\"), TEXT("\\"), ESearchCase::CaseSensitive);
    }
    int32 Depth = 0;
    int32 FolderStart = 0;
    for (int32 Index = 0; Index < Check.Len(); ++Index)
    {
        if (Check[Index] == '\\')
        {
            const FString Folder = Check.Mid(FolderStart, Index - FolderStart);
            Depth += Folder == TEXT("..") ? -1 : 1;
            FolderStart = Index + 1;
        }
    }
    return Depth <= 0;
}

bool FPathHelpers::CollapseRelativeDirectories(FString& Path)
{
    while (!Path.IsEmpty())
    {
        if (Path.StartsWith(TEXT(".."), ESearchCase::CaseSensitive) || Path.StartsWith(TEXT("/.."), ESearchCase::CaseSensitive))
        {
            return false;
        }
        const int32 ParentRef = Path.Find(TEXT("/.."), ESearchCase::CaseSensitive);
        if (ParentRef == INDEX_NONE)
        {
            break;
        }
        // The '/' that begins the folder before the "/..": empty folders and "." are passed
        // over; the start of the text also ends the search.
        int32 FolderStart = ParentRef;
        for (;;)
        {
            FolderStart = FolderStart > 0 ? Path.Left(FolderStart).FindLastChar('/') : INDEX_NONE;
            if (FolderStart == INDEX_NONE)
            {
                FolderStart = 0;
                break;
            }
            const FString Folder = Path.Mid(FolderStart + 1, ParentRef - FolderStart - 1);
            const int32 Next = Folder.FindChar('/');
            const FString First = Next == INDEX_NONE ? Folder : Folder.Left(Next);
            if (!First.IsEmpty() && !First.Equals(TEXT(".")))
            {
                break;
            }
        }
        if (Path.Mid(FolderStart, ParentRef - FolderStart).FindChar(':') != INDEX_NONE)
        {
            return false;
        }
        Path = Path.Left(FolderStart) + Path.Mid(ParentRef + 3);
    }
    Path.ReplaceInline(TEXT("./"), TEXT(""), ESearchCase::CaseSensitive);
    Path.Shrink();
    return true;
}

void FPathHelpers::NormalizeDirectoryName(FString& Path)
{
    Path.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    if (Path.EndsWith(TEXT("/")) && !Path.EndsWith(TEXT("//")) && !Path.EndsWith(TEXT(":/")))
    {
        Path = Path.Left(Path.Len() - 1);
    }
}

void FPathHelpers::RemoveDuplicateSlashes(FString& Path)
{
    while (Path.Contains(TEXT("//"), ESearchCase::CaseSensitive))
    {
        Path.ReplaceInline(TEXT("//"), TEXT("/"), ESearchCase::CaseSensitive);
    }
}

bool FPathHelpers::MakePathRelativeTo(FString& Path, const FString& RelativeTo)
{
    FString Target = ConvertRelativePathToFull(Path);
    FString Source = GetPath(ConvertRelativePathToFull(RelativeTo));
    Target.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    Source.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    TArray<FString> TargetNames;
    TArray<FString> SourceNames;
    Target.ParseIntoArray(TargetNames, TEXT("/"), true);
    Source.ParseIntoArray(SourceNames, TEXT("/"), true);
    if (TargetNames.Num() && SourceNames.Num() && TargetNames[0].Len() > 1 && SourceNames[0].Len() > 1
        && TargetNames[0][1] == ':' && SourceNames[0][1] == ':'
        && FCharStringOps::ToUpper(TargetNames[0][0]) != FCharStringOps::ToUpper(SourceNames[0][0]))
    {
        return false;
    }
    int32 Common = 0;
    while (Common < TargetNames.Num() && Common < SourceNames.Num() && TargetNames[Common] == SourceNames[Common])
    {
        ++Common;
    }
    FString Result;
    for (int32 Index = Common; Index < SourceNames.Num(); ++Index)
    {
        Result += TEXT("../");
    }
    for (int32 Index = Common; Index < TargetNames.Num(); ++Index)
    {
        if (Index > Common)
        {
            Result += TEXT("/");
        }
        Result += TargetNames[Index];
    }
    Path = Result;
    return true;
}

void FPathHelpers::MakeStandardFilename(FString& Path)
{
    if (Path.IsEmpty())
    {
        Path = FPlatformProcess::GetExecutableDir();
    }
    const FString Standard = Path.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    const FString Root = ConvertRelativePathToFull(RootDir());
    if (Path.StartsWith(TEXT("\\\\"), ESearchCase::CaseSensitive)
        || (Path.Len() > 1 && Path[1] == ':' && !Standard.StartsWith(Root))
        || (Standard.StartsWith(TEXT("/"), ESearchCase::CaseSensitive) && !Standard.StartsWith(Root)))
    {
        return;
    }
    FString Full = ConvertRelativePathToFull(Path);
    NormalizeDirectoryName(Full);
    CollapseRelativeDirectories(Full);
    RemoveDuplicateSlashes(Full);
    Path = Full.Replace(*Root, *RelativePathToRoot());
}

FString FPathHelpers::GetPath(const FString& Path)
{
    const int32 Separator = MaxIndex(Path.FindLastChar('/'), Path.FindLastChar('\\'));
    return Separator == INDEX_NONE ? FString() : Path.Left(Separator);
}

FString FPathHelpers::GetCleanFilename(const FString& Path)
{
    const int32 Separator = MaxIndex(Path.FindLastChar('/'), Path.FindLastChar('\\'));
    if (Separator == INDEX_NONE)
    {
        return Path;
    }
    if (Separator == Path.Len() - 1)
    {
        return GetCleanFilename(Path.Left(Separator));
    }
    return Path.Mid(Separator + 1);
}

FString FPathHelpers::ConvertToSandboxPath(const FString& Path, const FString& SandboxName)
{
    FString SandboxDirectory = Combine(SandboxesDir(), SandboxName);
    SandboxDirectory.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    FString Root = RootDir();
    CollapseRelativeDirectories(Root);
    Root.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    FString Result = ConvertRelativePathToFull(Path);
    if (!Result.StartsWith(Root))
    {
        VT_FATAL_ERROR(TEXT("%s does not start with %s so this is not a valid sandbox path."), *Result, *Root);
    }
    return Result.Replace(*Root, *SandboxDirectory);
}

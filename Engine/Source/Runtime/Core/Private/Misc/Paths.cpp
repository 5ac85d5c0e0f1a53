// The engine's and the game's folders and the string operations on paths.
//
// The base folders (root, engine, game) are those of the staged tree: the executable lives in
// <root>/<game folder>/Binaries/<platform>/, the engine in <root>/Engine/. Every user folder
// hangs off the user settings folder, which one environment variable re-roots for tests.
#include "Misc/Paths.h"

#include "HAL/PlatformMisc.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "CoreGlobals.h"
#include "Misc/AppInfo.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/EngineVersion.h"
#include "Misc/FatalError.h"
#include "Misc/Guid.h"
#include "Misc/Parser.h"
#include "Misc/Utf8Decoding.h"

#include <cstdlib>
#include <cstring>

namespace
{
    // The platform name in the bug report and screenshot folders.
    const TCHAR* const PlatformFolderName = TEXT("VidadovEdOzizuv");
    // The engine's product folder under the user settings folder.
    const TCHAR* const EngineProductFolder = TEXT("VantorEngine");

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
        // An empty path stays empty here, so with HOME unset the fallback in UserSettingsDir
        // becomes ".config" and then ".config/", a relative folder.
        if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/")))
        {
            Path += TEXT("/");
        }
    }

    // The per-user settings folder, ending in '/': VT_USER_ROOT when set (tests and CI
    // re-root every user folder with it), else $XDG_CONFIG_HOME, else ~/.config. Read on
    // each call so that a test can move it.
    FString UserSettingsDir()
    {
        // Precedence is VT_USER_ROOT, then XDG_CONFIG_HOME, then HOME plus ".config". An empty
        // value counts as unset, so each empty variable falls through to the next.
        FString Root = ReadEnvironment("VT_USER_ROOT");
        if (Root.IsEmpty())
        {
            Root = ReadEnvironment("XDG_CONFIG_HOME");
        }
        if (Root.IsEmpty())
        {
            Root = ReadEnvironment("HOME");
            // HOME may or may not end in '/', so the separator is added before ".config". For
            // example, "/home/u" becomes "/home/u/.config", and the final call makes it
            // "/home/u/.config/".
            EnsureTrailingSlash(Root);
            Root += TEXT(".config");
        }
        EnsureTrailingSlash(Root);
        return Root;
    }

    // Per-user engine folder (or the engine folder itself when user data stays with it).
    FString EngineUserFolder(const FString& LeafName)
    {
        // Combine adds no separator after the folder returned by UserSettingsDir, which already
        // ends in '/'. A settings folder of "/home/u/.config/" and a leaf L give
        // "/home/u/.config/VantorEngine/L/". Otherwise both engine user folders are just
        // EngineDir, so the two leaves share it.
        if (FPathHelpers::ShouldSaveToUserDir() || FAppInfo::IsEngineInstalled())
        {
            return FPathHelpers::Combine(UserSettingsDir(), EngineProductFolder, LeafName) + TEXT("/");
        }
        return FPathHelpers::EngineDir();
    }

    // One localization folder list: its default until the configuration is ready, then the
    // configured values, read once.
    struct FLocalizationPathList
    {
        // The configured values once bReadFromConfig is set; before that, at most the one default
        // folder.
        TArray<FString> Paths;
        // Set once the configuration has been read. After that the list is returned as it stands
        // on every call.
        bool bReadFromConfig = false;
    };
}

FString FPathHelpers::RootDir()
{
    return FPlatformMisc::RootDirectory();
}

FString FPathHelpers::EngineDir()
{
    return FPlatformMisc::EngineDirectory();
}

FString FPathHelpers::EngineConfigDir()
{
    // The engine subfolders append their leaf directly, so they rely on EngineDir ending in '/'.
    // The game subfolders rely on GameDir in the same way.
    return EngineDir() + TEXT("Config/");
}

FString FPathHelpers::EngineContentDir()
{
    return EngineDir() + TEXT("Content/");
}

FString FPathHelpers::EnginePluginsDir()
{
    return EngineDir() + TEXT("Plugins/");
}

FString FPathHelpers::EngineUserDir()
{
    // The leaf is the current engine version cut to its minor part, so each minor version gets its
    // own user folder, while EngineVersionAgnosticUserDir shares "Common".
    return EngineUserFolder(GCurrentEngineVersion.ToString(EEngineVersionPart::Minor));
}

FString FPathHelpers::EngineVersionAgnosticUserDir()
{
    return EngineUserFolder(TEXT("Common"));
}

FString FPathHelpers::EngineSavedDir()
{
    return EngineUserDir() + TEXT("Saved/");
}

FString FPathHelpers::GameDir()
{
    return FPlatformMisc::GameDirectory();
}

FString FPathHelpers::GameConfigDir()
{
    return GameDir() + TEXT("Config/");
}

FString FPathHelpers::GameContentDir()
{
    return GameDir() + TEXT("Content/");
}

FString FPathHelpers::GameIntermediateDir()
{
    return GameDir() + TEXT("Intermediate/");
}

FString FPathHelpers::GamePluginsDir()
{
    return GameDir() + TEXT("Plugins/");
}

FString FPathHelpers::SandboxesDir()
{
    // Unlike its siblings this folder has no trailing '/'. ConvertToSandboxPath relies on Combine
    // and its own check to put the separator back.
    return GameDir() + TEXT("Saved/Sandboxes");
}

FString FPathHelpers::GameUserDir()
{
    // Precedence is the per-user folder, then a UserDir= value from the command line, then the
    // game folder. With UserDir=Foo the result is GameDir() plus "Foo/".
    if (ShouldSaveToUserDir())
    {
        return Combine(UserSettingsDir(), GProcessGameName) + TEXT("/");
    }
    FString UserDir;
    if (FParser::Value(FCommandLine::Get(), TEXT("UserDir="), UserDir, true))
    {
        return Combine(GameDir(), UserDir) + TEXT("/");
    }
    return GameDir();
}

FString FPathHelpers::GameSavedDir()
{
    return GameUserDir() + TEXT("Saved/");
}

FString FPathHelpers::GeneratedConfigDir()
{
    return GameSavedDir() + TEXT("Config/");
}

FString FPathHelpers::GameLogDir()
{
    return GameSavedDir() + TEXT("Logs/");
}

FString FPathHelpers::AutomationDir()
{
    return GameSavedDir() + TEXT("Automation/");
}

FString FPathHelpers::CloudDir()
{
    return GameSavedDir() + TEXT("Cloud/");
}

FString FPathHelpers::VideoCaptureDir()
{
    return GameSavedDir() + TEXT("VideoCaptures/");
}

FString FPathHelpers::BugItDir()
{
    // Both the BugIt and Screenshots folders add the fixed platform folder name below their leaf,
    // ending in '/'.
    return GameSavedDir() + TEXT("BugIt/") + PlatformFolderName + TEXT("/");
}

FString FPathHelpers::ScreenShotDir()
{
    return GameSavedDir() + TEXT("Screenshots/") + PlatformFolderName + TEXT("/");
}

bool FPathHelpers::ShouldSaveToUserDir()
{
    // A function-local static, so the installed check and the command line are read only on the
    // first call. Later changes to either are not seen, and C++ makes the one-time initialization
    // thread-safe.
    static const bool bSaveToUserDir = FAppInfo::IsInstalled() || FParser::Param(FCommandLine::Get(), TEXT("SaveToUserDir"));
    return bSaveToUserDir;
}

const FString& FPathHelpers::RelativePathToRoot()
{
    // Computed once. MakePathRelativeTo uses the parent part (GetPath) of its second argument, so
    // an executable folder "/g/Game/Binaries/Linux/" is treated as "/g/Game/Binaries/Linux". A
    // root of "/g/" then yields "../../../".
    static FString Relative = []
    {
        FString Result = RootDir();
        MakePathRelativeTo(Result, FPlatformProcess::GetExecutableDir());
        // A result that is empty (the root is the base) stays empty instead of becoming "/".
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
    // A separator is added only when A is non-empty and ends in neither kind. B is appended as is,
    // so Combine("a", "/b") gives "a//b" and an empty A returns B unchanged.
    if (!Result.IsEmpty() && !Result.EndsWith(TEXT("/")) && !Result.EndsWith(TEXT("\\")))
    {
        Result += TEXT("/");
    }
    Result += B;
    return Result;
}

FString FPathHelpers::Combine(const FString& A, const FString& B, const FString& C)
{
    // A left fold over the two-argument form, so each step follows the same separator rule.
    return Combine(Combine(A, B), C);
}

FString FPathHelpers::Combine(const FString& A, const FString& B, const FString& C, const FString& D)
{
    return Combine(Combine(A, B, C), D);
}

FString FPathHelpers::ConvertRelativePathToFull(const FString& Path)
{
    // Relative paths are resolved against the executable folder, not the process's working folder.
    return ConvertRelativePathToFull(FPlatformProcess::GetExecutableDir(), Path);
}

FString FPathHelpers::ConvertRelativePathToFull(const FString& BasePath, const FString& Path)
{
    // Absolute paths skip the join. Backslashes become '/' before collapsing, because collapsing
    // splits only on '/'. If collapsing fails, for example "../x" under a short base, the joined
    // path is returned with its ".." folders still in it.
    FString Result = IsRelative(Path) ? Combine(BasePath, Path) : Path;
    Result.ReplaceInline(TEXT("\\"), TEXT("/"));
    CollapseRelativeDirectories(Result);
    return Result;
}

bool FPathHelpers::IsDriveLetter(TCHAR Character)
{
    // Any character FCharStringOps::IsAlpha accepts counts, not only ASCII letters.
    return FCharStringOps::IsAlpha(Character);
}

bool FPathHelpers::IsRelative(const FString& Path)
{
    const int32 Length = Path.Len();
    // Only three forms are absolute: a leading separator of either kind, a "root:/" prefix, or a
    // letter followed by ':'. "C:foo" is therefore absolute, and the empty path is relative.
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
    // The path is tested with backslashes only. Empty, "X:", "\", "\\" and a bare "\\server" are
    // drives outright. Other paths count as a drive when their folders after the drive or server
    // part climb back to it.
    FString Copy = Path.Replace(TEXT("/"), TEXT("\\"), ESearchCase::CaseSensitive);
    const int32 Length = Copy.Len();
    if (Length == 0 || (Length == 2 && IsDriveLetter(Copy[0]) && Copy[1] == ':') || Copy == TEXT("\\")
        || Copy == TEXT("\\\\"))
    {
        return true;
    }
    // A UNC server name with no share or folder after it.
    if (Copy.StartsWith(TEXT("\\\\")) && Copy.Mid(2).FindChar('\\') == INDEX_NONE)
    {
        return true;
    }
    // The depth loop counts a folder only when it reaches a '\', so a trailing one makes the last
    // folder count.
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
        // The index is relative to the text after the leading "\\", so the text after the server
        // name starts at 2 + AfterServer + 1.
        const int32 AfterServer = Copy.Mid(2).FindChar('\\');
        Check = AfterServer == INDEX_NONE ? FString() : Copy.Mid(2 + AfterServer + 1);
    }
    if (Check.IsEmpty())
    {
        return false;
    }
    // Doubled separators would make empty folders that add to the depth. Replacing repeats until
    // none is left, because "\\\" reduces to "\\" on one pass.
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
            // Each real folder adds 1 and each ".." subtracts 1. "C:\a\.." leaves "a\..\" to
            // check, depth 1 - 1 = 0, so it is a drive; "C:\a" gives depth 1, not a drive.
            Depth += Folder == TEXT("..") ? -1 : 1;
            FolderStart = Index + 1;
        }
    }
    return Depth <= 0;
}

namespace
{
    // Whether collapsing would give the path back unchanged: no folder is "." or "..", and
    // no character is 0 (the folder split stops there).
    bool HasNothingToCollapse(const FString& Path)
    {
        // One pass that treats the end of the text as a last '/'. Only '/' separates folders here,
        // so "a\..\b" passes unchanged, "a/./b" fails, and "a/.b" passes.
        const TCHAR* Characters = *Path;
        const int32 Length = Path.Len();
        int32 FolderStart = 0;
        for (int32 Index = 0; Index <= Length; ++Index)
        {
            if (Index == Length || Characters[Index] == '/')
            {
                const int32 FolderLength = Index - FolderStart;
                if ((FolderLength == 1 || FolderLength == 2) && Characters[FolderStart] == '.'
                    && (FolderLength == 1 || Characters[FolderStart + 1] == '.'))
                {
                    return false;
                }
                FolderStart = Index + 1;
            }
            else if (Characters[Index] == 0)
            {
                return false;
            }
        }
        return true;
    }
}

bool FPathHelpers::CollapseRelativeDirectories(FString& Path)
{
    // The common case returns true without rebuilding or reallocating the string.
    if (HasNothingToCollapse(Path))
    {
        return true;
    }
    // Works folder by folder: a ".." removes the nearest real folder before it together with
    // the empty and "." folders in between; a "." folder followed by '/' is dropped. Empty
    // folders elsewhere are kept, so leading and doubled separators survive.
    TArray<FString> Folders;
    // The false keeps empty entries, which the rules in the comment above depend on; "a//b" splits
    // into "a", "" and "b".
    Path.ParseIntoArray(Folders, TEXT("/"), false);
    if (Path.IsEmpty())
    {
        return true;
    }
    TArray<FString> Kept;
    const int32 Count = Folders.Num();
    for (int32 Index = 0; Index < Count; ++Index)
    {
        const FString& Folder = Folders[Index];
        // A last "." is not dropped: "a/." stays "a/.", while "a/./b" becomes "a/b".
        const bool bLast = Index == Count - 1;
        if (Folder.Equals(TEXT("..")))
        {
            // The search skips empty and "." folders to find the real parent. "a//../b" gives Kept
            // ["a", ""] at "..", Parent 0, so Kept is cut to nothing and the result is "b".
            int32 Parent = Kept.Num() - 1;
            while (Parent >= 0 && (Kept[Parent].IsEmpty() || Kept[Parent].Equals(TEXT("."))))
            {
                --Parent;
            }
            // Nothing above the start, the root, or a drive can be removed.
            if (Parent < 0 || Kept[Parent].FindChar(':') != INDEX_NONE)
            {
                // Returning here leaves Path untouched, since it is assigned only after the loop.
                // So "../a" and "C:/.." come back unchanged with false.
                return false;
            }
            // Cutting to Parent entries drops the parent and every empty or "." folder kept after
            // it.
            Kept.SetNum(Parent);
        }
        else if (Folder.Equals(TEXT(".")) && !bLast)
        {
            continue;
        }
        else
        {
            Kept.Add(Folder);
        }
    }
    FString Result;
    for (int32 Index = 0; Index < Kept.Num(); ++Index)
    {
        if (Index > 0)
        {
            Result += TEXT("/");
        }
        Result += Kept[Index];
    }
    Path = Result;
    // Releases any spare capacity left over from the shorter rebuilt string.
    Path.Shrink();
    return true;
}

void FPathHelpers::NormalizeDirectoryName(FString& Path)
{
    Path.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    // Exactly one trailing '/' is removed. "C:\Game\" becomes "C:/Game", while "C:/" (a drive
    // root) and paths ending in "//" keep theirs.
    if (Path.EndsWith(TEXT("/")) && !Path.EndsWith(TEXT("//")) && !Path.EndsWith(TEXT(":/")))
    {
        Path = Path.Left(Path.Len() - 1);
    }
}

void FPathHelpers::RemoveDuplicateSlashes(FString& Path)
{
    // Repeats until no pair is left, so "a///b" needs two passes to reach "a/b". A leading "//" is
    // reduced as well.
    while (Path.Contains(TEXT("//"), ESearchCase::CaseSensitive))
    {
        Path.ReplaceInline(TEXT("//"), TEXT("/"), ESearchCase::CaseSensitive);
    }
}

bool FPathHelpers::MakePathRelativeTo(FString& Path, const FString& RelativeTo)
{
    // Both paths are made absolute against the executable folder. RelativeTo then loses its last
    // part through GetPath, so it is read as a file path, and a folder must end with a separator
    // to serve as the base itself.
    FString Target = ConvertRelativePathToFull(Path);
    FString Source = GetPath(ConvertRelativePathToFull(RelativeTo));
    Target.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    Source.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    TArray<FString> TargetNames;
    TArray<FString> SourceNames;
    // Passing true drops empty entries, so leading or doubled separators do not become folder
    // names in the comparison.
    Target.ParseIntoArray(TargetNames, TEXT("/"), true);
    Source.ParseIntoArray(SourceNames, TEXT("/"), true);
    // Paths on different drive letters, compared without case, have no relative form. False is
    // returned and Path is left unchanged.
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
    // One "../" for each base folder past the shared prefix, followed by the rest of the target
    // joined with '/'. With base folders [g, Game, Binaries, Linux] and target [g], this gives
    // "../../../".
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
        // An empty path stands for the executable folder.
        Path = FPlatformProcess::GetExecutableDir();
    }
    const FString Standard = Path.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    const FString Root = ConvertRelativePathToFull(RootDir());
    // Three cases are returned unchanged: UNC paths, drive-letter paths outside the root, and
    // '/'-rooted paths outside the root. The root test uses the '/' form of the path, while the
    // drive test looks at the original.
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
    // The full path has its last '/' dropped, is collapsed and de-duplicated, and then has its
    // root text replaced. With a root of "/g/" and a prefix of "../../../", "/g/Game/a.pak"
    // becomes "../../../Game/a.pak".
    Path = Full.Replace(*Root, *RelativePathToRoot());
}

FString FPathHelpers::GetPath(const FString& Path)
{
    // The text before the last separator of either kind, without that separator. "a/b/c.txt" gives
    // "a/b", "a/b/" gives "a/b", and "c.txt" gives an empty string.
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
    // A trailing separator is stripped and the search retried, so "a/b/" gives "b" and "/" gives
    // an empty string.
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
    // Collapsing splits on '/' only, so any '\' in the root is not treated as a separator at this
    // step.
    CollapseRelativeDirectories(Root);
    Root.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    FString Result = ConvertRelativePathToFull(Path);
    if (!Result.StartsWith(Root))
    {
        VT_FATAL_ERROR(TEXT("%s does not start with %s so this is not a valid sandbox path."), *Result, *Root);
    }
    // The root ends in '/', the sandbox folder does not: keep the separator, or the sandbox
    // name would run into the first folder below the root.
    if (Root.EndsWith(TEXT("/")) && !SandboxDirectory.EndsWith(TEXT("/")))
    {
        SandboxDirectory += TEXT("/");
    }
    // With a root of "/g/", sandboxes at "/g/Game/Saved/Sandboxes" and the name "S", the path
    // "/g/Game/a" becomes "/g/Game/Saved/Sandboxes/S/Game/a".
    return Result.Replace(*Root, *SandboxDirectory);
}

FString FPathHelpers::GetBaseFilename(const FString& Path, bool bRemovePath)
{
    // Only the last extension goes: "x.tar.gz" gives "x.tar".
    const FString Work = bRemovePath ? GetCleanFilename(Path) : Path;
    const int32 Dot = Work.FindLastChar('.');
    if (Dot == INDEX_NONE)
    {
        return Work;
    }
    // With the path kept, a point before the last separator belongs to a folder name.
    const int32 Separator = MaxIndex(Work.FindLastChar('/'), Work.FindLastChar('\\'));
    // For "dir.v2/file" with the path kept, the point is at 3 and the separator at 6, so nothing
    // is removed.
    if (Separator > Dot)
    {
        return Work;
    }
    return Work.Left(Dot);
}

FString FPathHelpers::GetExtension(const FString& Path, bool bIncludeDot)
{
    // Works on the clean name, so points in folder names are ignored. "a.tar.gz" gives "gz" or
    // ".gz", and ".bashrc" gives "bashrc".
    const FString Clean = GetCleanFilename(Path);
    const int32 Dot = Clean.FindLastChar('.');
    if (Dot == INDEX_NONE)
    {
        return FString();
    }
    return Clean.Mid(bIncludeDot ? Dot : Dot + 1);
}

bool FPathHelpers::FileExists(const FString& Path)
{
    // A path counts as present only when its modified time has more than zero ticks.
    return IFileManager::Get().GetModifiedTime(*Path).GetTicks() > 0;
}

FString FPathHelpers::CreateTempFilename(const FString& Folder, const FString& Prefix, const FString& Extension)
{
    // There is no retry limit. Names are drawn until the file manager reports a negative size for
    // the candidate, and the file is not created here.
    for (;;)
    {
        const FGuid Guid = FGuid::NewGuid();
        // Each of the four 32-bit parts is written as eight uppercase hex digits, 32 characters in
        // all. The extension is appended as given, so it must bring its own point.
        const FString Digits = FString::Printf(TEXT("%08X%08X%08X%08X"), Guid.A, Guid.B, Guid.C, Guid.D);
        const FString Candidate = Combine(Folder, FString::Printf(TEXT("%s%s%s"), *Prefix, *Digits, *Extension));
        if (IFileManager::Get().GetFileSize(*Candidate) < 0)
        {
            return Candidate;
        }
    }
}

namespace
{
    struct FProjectFilePath
    {
        // Guards Path for all three accessors below.
        FCriticalSection Lock;
        FString Path;
    };

    FProjectFilePath& ProjectFilePath()
    {
        // A function-local static, built on first use, so calls made during static initialization
        // elsewhere still find it constructed.
        static FProjectFilePath State;
        return State;
    }
}

void FPathHelpers::SetProjectFilePath(const FString& Path)
{
    FProjectFilePath& State = ProjectFilePath();
    FScopeLock Guard(&State.Lock);
    // Stored with '/' separators only.
    State.Path = Path.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
}

const FString& FPathHelpers::GetProjectFilePath()
{
    FProjectFilePath& State = ProjectFilePath();
    FScopeLock Guard(&State.Lock);
    return State.Path;
}

bool FPathHelpers::IsProjectFilePathSet()
{
    FProjectFilePath& State = ProjectFilePath();
    FScopeLock Guard(&State.Lock);
    // An empty path means unset.
    return !State.Path.IsEmpty();
}

namespace
{
    // Fills the list from the configuration the first time it is asked for once the
    // configuration is ready; until then keeps only its default folder (when it has one).
    // Path is the ini file's generated path; the program loads no editor ini, so the editor
    // lists pass an empty path and end up empty.
    const TArray<FString>& LocalizationPaths(FLocalizationPathList& List, const FString& IniPath, const TCHAR* Key, const TCHAR* Default)
    {
        // Once the configuration has been read, the list is never read or changed again.
        if (List.bReadFromConfig)
        {
            return List.Paths;
        }
        if (GConfig && GConfig->IsReadyForUse())
        {
            GConfig->GetArrayValues(TEXT("Internationalization"), Key, List.Paths, IniPath);
            List.bReadFromConfig = true;
            return List.Paths;
        }
        if (Default)
        {
            // The default is added at most once, compared without case, so repeated early calls do
            // not duplicate it.
            bool bHasDefault = false;
            for (const FString& Existing : List.Paths)
            {
                bHasDefault |= Existing.Equals(Default, ESearchCase::IgnoreCase);
            }
            if (!bHasDefault)
            {
                List.Paths.Add(Default);
            }
        }
        return List.Paths;
    }
}

const TArray<FString>& FPathHelpers::EngineLocalizationPaths()
{
    static FLocalizationPathList List;
    // The relative defaults climb three levels from the executable folder, <root>/<game
    // folder>/Binaries/<platform>/, back to the root.
    return LocalizationPaths(List, GEngineIniPath, TEXT("LocalizationPaths"), TEXT("../../../Engine/Content/Localization/Engine"));
}

const TArray<FString>& FPathHelpers::EditorLocalizationPaths()
{
    static FLocalizationPathList List;
    return LocalizationPaths(List, FString(), TEXT("LocalizationPaths"), TEXT("../../../Engine/Content/Localization/Editor"));
}

const TArray<FString>& FPathHelpers::GameLocalizationPaths()
{
    static FLocalizationPathList List;
    // With no default, the game list stays empty until the configuration is ready.
    return LocalizationPaths(List, GGameIniPath, TEXT("LocalizationPaths"), nullptr);
}

const TArray<FString>& FPathHelpers::PropertyNameLocalizationPaths()
{
    static FLocalizationPathList List;
    return LocalizationPaths(List, FString(), TEXT("PropertyNameLocalizationPaths"), TEXT("../../../Engine/Content/Localization/PropertyNames"));
}

const TArray<FString>& FPathHelpers::ToolTipLocalizationPaths()
{
    static FLocalizationPathList List;
    return LocalizationPaths(List, FString(), TEXT("ToolTipLocalizationPaths"), TEXT("../../../Engine/Content/Localization/ToolTips"));
}

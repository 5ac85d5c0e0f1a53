/*
 * Redirects file-system calls into a sandbox directory. Attach reads the -Sandbox= switch, or for
 * a layer serving the whole engine the cooked sandbox, and fixes SandboxDirectory; ToSandboxPath
 * then maps each incoming path into it. Calls that change files or directories act only on the
 * mapped path. Reads try the mapped path first and fall back to the real path unless
 * MayReadThrough's exclusion wildcards forbid it. Listings run the lower layer twice through
 * FMergedListingVisitor, sandbox first, so real entries already seen through the sandbox are
 * skipped.
 */
#include "SandboxFileLayer.h"

#include "Containers/Set.h"
#include "CoreGlobals.h"
#include "HAL/PlatformFileStack.h"
#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/Guid.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogSandboxFile, Log, VeryVerbose)

namespace
{
    // Includes the '=' so FParser::Value takes the text after it; ShouldWrap and Attach both parse
    // with it.
    const TCHAR* const SandboxSwitch = TEXT("-Sandbox=");

    // An empty path stays empty rather than becoming '/'; a path already ending in '/' is
    // unchanged.
    void EnsureTrailingSlash(FString& Path)
    {
        if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/")))
        {
            Path += TEXT("/");
        }
    }

    // The full form of a directory, ending in '/', for prefix tests.
    FString FullDirectory(const FString& Directory)
    {
        // The trailing '/' keeps prefix tests from matching a sibling: '/a/QVX/' is not a prefix
        // of '/a/QVX2/x', while '/a/QVX' would be.
        FString Full = FPathHelpers::ConvertRelativePathToFull(Directory);
        EnsureTrailingSlash(Full);
        return Full;
    }

    FString StandardFilename(const FString& Path)
    {
        FString Result = Path;
        FPathHelpers::MakeStandardFilename(Result);
        return Result;
    }

    // The part of a path before its first '/' or backslash (the whole path when it has none).
    FString FirstComponent(const FString& Path)
    {
        // Example: 'C:/Temp/SB' gives 'C:' and 'Sandboxes' gives the whole string; callers use it
        // to test for a drive prefix.
        int32 Index = 0;
        while (Index < Path.Len() && Path[Index] != '/' && Path[Index] != '\\')
        {
            ++Index;
        }
        return Path.Left(Index);
    }
}

// Delivers the sandbox entries of a directory under their real names, then the real entries
// that were not already delivered through the sandbox.
class FMergedListingVisitor : public IDirectoryVisitor
{
public:
    FMergedListingVisitor(FSandboxFileLayer& InLayer, IDirectoryVisitor& InVisitor)
        : Layer(InLayer)
        , Visitor(InVisitor)
    {
    }

    // Relies on the sandbox listing running first, so every sandbox entry is recorded in
    // DeliveredSandboxPaths before any real entry is checked against it.
    bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
    {
        const FString Path = FilenameOrDirectory;
        const FString& SandboxDirectory = Layer.SandboxDirectory;
        // A case-insensitive comparison of the first SandboxDirectory.Len() characters decides
        // whether the entry came from the sandbox listing.
        if (FCharStringOps::Strnicmp(*Path, *SandboxDirectory, SandboxDirectory.Len()) == 0)
        {
            DeliveredSandboxPaths.Add(Path);
            // Every occurrence of the sandbox directory text becomes the absolute root, so
            // '<sandbox>/Engine/b.ini' reaches the caller as '<root>/Engine/b.ini'.
            const FString RealName = Path.Replace(*SandboxDirectory, *Layer.AbsoluteRootDirectory);
            return Visitor.Visit(*RealName, bIsDirectory);
        }
        // A real entry is skipped when its mapped path was already delivered (it has a sandbox
        // copy) or an exclusion forbids it; returning true keeps the walk going.
        if (DeliveredSandboxPaths.Contains(Layer.ToSandboxPath(*Path)) || !Layer.MayReadThrough(*Path, bIsDirectory))
        {
            return true;
        }
        return Visitor.Visit(*Path, bIsDirectory);
    }

private:
    FSandboxFileLayer& Layer;
    IDirectoryVisitor& Visitor;
    // Holds paths in sandbox form; real entries are mapped through ToSandboxPath before lookup so
    // both sides compare alike.
    TSet<FString> DeliveredSandboxPaths;
};

FSandboxDirectories FSandboxDirectories::FromRunningGame()
{
    FSandboxDirectories Result;
    Result.RootDir = FPathHelpers::RootDir();
    Result.GameDir = FPathHelpers::GameDir();
    Result.SandboxesDir = FPathHelpers::SandboxesDir();
    Result.GameSavedDir = FPathHelpers::GameSavedDir();
    return Result;
}

FSandboxFileLayer::FSandboxFileLayer(bool bInEntireEngine)
    : FSandboxFileLayer(bInEntireEngine, FSandboxDirectories::FromRunningGame())
{
}

// Only stores settings; no path is resolved and nothing on disk is touched until Attach.
FSandboxFileLayer::FSandboxFileLayer(bool bInEntireEngine, const FSandboxDirectories& InDirectories)
    : bEntireEngine(bInEntireEngine)
    , bSandboxEnabled(true)
    , Directories(InDirectories)
{
}

// Built from GameSavedDir, so a layer given other directories looks for the cooked sandbox below
// them.
FString FSandboxFileLayer::GetCookedSandboxDirectory() const
{
    return FPathHelpers::Combine(Directories.GameSavedDir, TEXT("Cooked"), TEXT("VidadovEdOzizuv"));
}

// With no sandbox value, a layer serving the entire engine wraps exactly when the cooked sandbox
// directory exists on the top of the platform-file stack; otherwise the switch's presence decides.
bool FSandboxFileLayer::ShouldWrap(IPlatformFile* InLowerLevel, const TCHAR* CommandLine)
{
    FString Value;
    const bool bHasSwitch = FParser::Value(CommandLine, SandboxSwitch, Value, true);
    if (Value.IsEmpty() && bEntireEngine)
    {
        return FPlatformFileStack::Get().GetTop().IsDirectory(*GetCookedSandboxDirectory());
    }
    return bHasSwitch;
}

bool FSandboxFileLayer::IsConfinedSandboxName(const FString& Name) const
{
    // Cheap textual checks come first: any '..' (even inside '...'), either separator, a colon or
    // an absolute form is refused before paths are resolved.
    if (Name.IsEmpty() || Name.Equals(TEXT(".")) || Name.Contains(TEXT("..")) || Name.FindChar('/') != INDEX_NONE
        || Name.FindChar('\\') != INDEX_NONE || Name.FindChar(':') != INDEX_NONE || !FPathHelpers::IsRelative(Name))
    {
        return false;
    }
    // The candidate must be strictly longer than the sandboxes folder and start with it, so a name
    // resolving to that folder itself is refused too.
    const FString SandboxesFull = FullDirectory(Directories.SandboxesDir);
    const FString CandidateFull = FPathHelpers::ConvertRelativePathToFull(FPathHelpers::Combine(Directories.SandboxesDir, Name));
    return CandidateFull.Len() > SandboxesFull.Len() && CandidateFull.StartsWith(SandboxesFull);
}

bool FSandboxFileLayer::Attach(IPlatformFile* InLowerLevel, const TCHAR* CommandLine)
{
    FString Value;
    FParser::Value(CommandLine, SandboxSwitch, Value, true);
    // Recorded before the cooked default fills Value; only command-line names are confined below
    // the sandboxes folder.
    const bool bFromCommandLine = !Value.IsEmpty();
    if (Value.IsEmpty() && bEntireEngine)
    {
        Value = GetCookedSandboxDirectory();
    }

    // LowerLevel is set even when there is no sandbox value, so the layer then simply forwards;
    // the result only says whether a lower level was given.
    LowerLevel = InLowerLevel;
    if (LowerLevel == nullptr || Value.IsEmpty())
    {
        return LowerLevel != nullptr;
    }

    // ToSandboxPath needs both forms: the absolute root for full paths and the root relative to
    // the executable's directory for relative ones.
    AbsoluteRootDirectory = FullDirectory(Directories.RootDir);
    RelativeRootDirectory = AbsoluteRootDirectory;
    FPathHelpers::MakePathRelativeTo(RelativeRootDirectory, FPlatformProcess::GetExecutableDir());
    EnsureTrailingSlash(RelativeRootDirectory);

    // Backslashes become '/' first so the colon split and the name checks see one separator.
    Value.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    bool bWipe = false;
    const int32 Colon = Value.FindChar(':');
    // A colon closing a drive such as 'C:' belongs to the path: 'Test:WIPE' gives Value 'Test'
    // with bWipe true, while 'C:/Temp/SB' stays whole. Any suffix other than 'wipe' is dropped.
    if (Colon != INDEX_NONE && !FPathHelpers::IsDrive(Value.Left(Colon + 1)))
    {
        bWipe = Value.Mid(Colon + 1).Equals(TEXT("wipe"), ESearchCase::IgnoreCase);
        Value = Value.Left(Colon);
    }

    FString Chosen;
    if (Value.Equals(TEXT("User"), ESearchCase::IgnoreCase))
    {
        Chosen = FPlatformProcess::GetUserDocumentsDir() + TEXT("My Games/") + TEXT("VT4/");
    }
    else if (Value.Equals(TEXT("Unique"), ESearchCase::IgnoreCase))
    {
        // The Digits format gives 32 characters, so each Unique attach gets a fresh folder under
        // the sandboxes folder.
        Chosen = StandardFilename(FPathHelpers::Combine(Directories.SandboxesDir, FGuid::NewGuid().ToString(EGuidFormats::Digits)));
    }
    else if (bFromCommandLine)
    {
        // The name comes from outside: it may only name a folder below the sandboxes folder,
        // since everything in the sandbox can be wiped.
        if (!IsConfinedSandboxName(Value))
        {
            // Refusal clears the roots and LowerLevel and returns before the wipe, so a rejected
            // name never reaches RemoveSandboxTree and GetSandboxDirectory stays empty.
            VT_LOG(LogSandboxFile, Error, TEXT("Refusing sandbox \"%s\": a sandbox must be a plain name below %s"), *Value,
                *Directories.SandboxesDir);
            LowerLevel = nullptr;
            AbsoluteRootDirectory.Empty();
            RelativeRootDirectory.Empty();
            return false;
        }
        Chosen = StandardFilename(FPathHelpers::Combine(Directories.SandboxesDir, Value));
    }
    else if (Value.StartsWith(TEXT("..")))
    {
        Chosen = StandardFilename(Value);
    }
    else if (FPathHelpers::IsDrive(FirstComponent(Value)))
    {
        Chosen = Value;
    }
    else
    {
        Chosen = StandardFilename(FPathHelpers::Combine(Directories.SandboxesDir, Value));
    }
    SandboxDirectory = Chosen;

    // The wipe runs on the path before its trailing '/' is added; RemoveSandboxTree appends its
    // own separators.
    if (bWipe)
    {
        RemoveSandboxTree(SandboxDirectory);
    }
    EnsureTrailingSlash(SandboxDirectory);
    if (bEntireEngine)
    {
        // Child processes receive the final directory so they share this sandbox.
        FCommandLine::AddSubprocessArgument(*FString::Printf(TEXT("-sandbox=%s"), *SandboxDirectory));
    }
    return true;
}

FString FSandboxFileLayer::ToSandboxPath(const TCHAR* Filename) const
{
    FString Result = StandardFilename(Filename);
    // A disabled or unattached layer returns the standardized path itself, so operations then
    // reach the real file.
    if (!bSandboxEnabled || SandboxDirectory.IsEmpty())
    {
        return Result;
    }
    const FString Full = FPathHelpers::ConvertRelativePathToFull(Result);
    const FString GameFull = FullDirectory(Directories.GameDir);
    // The game directory is tested before the root since it may lie inside it:
    // '<game>/Content/a.txt' becomes '<sandbox>/<GProcessGameName>/Content/a.txt', while
    // '<root>/Engine/b.ini' becomes '<sandbox>/Engine/b.ini'.
    if (Full.StartsWith(GameFull))
    {
        return FPathHelpers::Combine(SandboxDirectory, GProcessGameName, Full.Mid(GameFull.Len()));
    }
    if (Full.StartsWith(AbsoluteRootDirectory))
    {
        return FPathHelpers::Combine(SandboxDirectory, Full.Mid(AbsoluteRootDirectory.Len()));
    }
    // A path outside both whose first component is not a drive is anchored at the executable's
    // directory, and the relative root text in it is swapped for the sandbox directory; drive
    // paths pass unchanged.
    if (!FPathHelpers::IsDrive(FirstComponent(Result)))
    {
        Result = StandardFilename(FPlatformProcess::GetExecutableDir()) + TEXT("/") + Result;
        Result.ReplaceInline(*RelativeRootDirectory, *SandboxDirectory);
    }
    return Result;
}

bool FSandboxFileLayer::MayReadThrough(const TCHAR* Path, bool bIsDirectory) const
{
    // With no wildcards everything may be read through, without standardizing the path.
    if (FileExclusionWildcards.Num() == 0 && DirectoryExclusionWildcards.Num() == 0)
    {
        return true;
    }
    const FString Standard = StandardFilename(Path);
    // Directories are matched only against directory wildcards and files only against file
    // wildcards, ignoring case.
    const TArray<FString>& Wildcards = bIsDirectory ? DirectoryExclusionWildcards : FileExclusionWildcards;
    for (int32 Index = 0; Index < Wildcards.Num(); ++Index)
    {
        if (Standard.MatchesPattern(Wildcards[Index], ESearchCase::IgnoreCase))
        {
            return false;
        }
    }
    return true;
}

bool FSandboxFileLayer::IsFile(const TCHAR* Filename)
{
    // The real file counts only when the sandbox has no file there and read-through is allowed.
    return LowerLevel->IsFile(*ToSandboxPath(Filename)) || (MayReadThrough(Filename, false) && LowerLevel->IsFile(Filename));
}

int64 FSandboxFileLayer::GetFileSize(const TCHAR* Filename)
{
    const int64 Size = LowerLevel->GetFileSize(*ToSandboxPath(Filename));
    // A negative size means no sandbox copy; an excluded path then returns that negative value
    // instead of the real size.
    if (Size >= 0 || !MayReadThrough(Filename, false))
    {
        return Size;
    }
    return LowerLevel->GetFileSize(Filename);
}

bool FSandboxFileLayer::DeleteFile(const TCHAR* Filename)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    // IsInSandbox tests for a sandbox file, so with no copy nothing is deleted and true is
    // returned while the real file stays.
    return IsInSandbox(SandboxPath) ? LowerLevel->DeleteFile(*SandboxPath) : true;
}

bool FSandboxFileLayer::IsReadOnly(const TCHAR* Filename)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    // Without a sandbox copy the file reports writable, whatever the real file's flag.
    return IsInSandbox(SandboxPath) ? LowerLevel->IsReadOnly(*SandboxPath) : false;
}

bool FSandboxFileLayer::MoveFile(const TCHAR* To, const TCHAR* From)
{
    const FString SandboxFrom = ToSandboxPath(From);
    // Only a sandbox copy moves, and its target is mapped into the sandbox too; the real From file
    // never moves.
    return IsInSandbox(SandboxFrom) ? LowerLevel->MoveFile(*ToSandboxPath(To), *SandboxFrom) : false;
}

bool FSandboxFileLayer::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    return IsInSandbox(SandboxPath) ? LowerLevel->SetReadOnly(*SandboxPath, bNewReadOnlyValue) : false;
}

FDateTime FSandboxFileLayer::GetModifiedTime(const TCHAR* Filename)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    if (IsInSandbox(SandboxPath))
    {
        return LowerLevel->GetModifiedTime(*SandboxPath);
    }
    return MayReadThrough(Filename, false) ? LowerLevel->GetModifiedTime(Filename) : FDateTime();
}

void FSandboxFileLayer::SetModifiedTime(const TCHAR* Filename, FDateTime DateTime)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    if (IsInSandbox(SandboxPath))
    {
        LowerLevel->SetModifiedTime(*SandboxPath, DateTime);
    }
    else if (MayReadThrough(Filename, false))
    {
        // Without a sandbox copy the time is set on the real file whenever read-through allows it.
        LowerLevel->SetModifiedTime(Filename, DateTime);
    }
}

FDateTime FSandboxFileLayer::GetAccessedTime(const TCHAR* Filename)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    if (IsInSandbox(SandboxPath))
    {
        return LowerLevel->GetAccessedTime(*SandboxPath);
    }
    return MayReadThrough(Filename, false) ? LowerLevel->GetAccessedTime(Filename) : FDateTime();
}

FString FSandboxFileLayer::GetNameAsStored(const TCHAR* Filename)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    if (IsInSandbox(SandboxPath))
    {
        return LowerLevel->GetNameAsStored(*SandboxPath);
    }
    return MayReadThrough(Filename, false) ? LowerLevel->GetNameAsStored(Filename) : FString();
}

IPlatformFileHandle* FSandboxFileLayer::OpenForRead(const TCHAR* Filename)
{
    // A null handle from the sandbox means no copy, so the real file is opened unless excluded.
    if (IPlatformFileHandle* Handle = LowerLevel->OpenForRead(*ToSandboxPath(Filename)))
    {
        return Handle;
    }
    return MayReadThrough(Filename, false) ? LowerLevel->OpenForRead(Filename) : nullptr;
}

IPlatformFileHandle* FSandboxFileLayer::OpenForWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead)
{
    // Writes and appends go only to the sandbox; missing parent directories are not created here.
    return LowerLevel->OpenForWrite(*ToSandboxPath(Filename), bAppend, bAllowRead);
}

bool FSandboxFileLayer::IsDirectory(const TCHAR* Directory)
{
    // True if the directory exists in either place, so folders made only in the sandbox are
    // visible.
    return LowerLevel->IsDirectory(*ToSandboxPath(Directory)) || (MayReadThrough(Directory, true) && LowerLevel->IsDirectory(Directory));
}

bool FSandboxFileLayer::MakeDirectory(const TCHAR* Directory)
{
    return LowerLevel->MakeDirectory(*ToSandboxPath(Directory));
}

bool FSandboxFileLayer::RemoveDirectory(const TCHAR* Directory)
{
    return LowerLevel->RemoveDirectory(*ToSandboxPath(Directory));
}

bool FSandboxFileLayer::VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    FMergedListingVisitor Merged(*this, Visitor);
    // The sandbox listing must come first to fill the delivered set; its result is ignored and the
    // real listing's result returned.
    LowerLevel->VisitDirectory(*ToSandboxPath(Directory), Merged);
    return LowerLevel->VisitDirectory(Directory, Merged);
}

bool FSandboxFileLayer::VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    FMergedListingVisitor Merged(*this, Visitor);
    LowerLevel->VisitDirectoryTree(*ToSandboxPath(Directory), Merged);
    return LowerLevel->VisitDirectoryTree(Directory, Merged);
}

bool FSandboxFileLayer::RemoveDirectoryTree(const TCHAR* Directory)
{
    return LowerLevel->RemoveDirectoryTree(*ToSandboxPath(Directory));
}

bool FSandboxFileLayer::MakeDirectoryTree(const TCHAR* Directory)
{
    return LowerLevel->MakeDirectoryTree(*ToSandboxPath(Directory));
}

bool FSandboxFileLayer::CopyOneFile(const TCHAR* To, const TCHAR* From)
{
    const FString SandboxFrom = ToSandboxPath(From);
    const FString SandboxTo = ToSandboxPath(To);
    // The destination is always in the sandbox; the source is the sandbox copy when one exists,
    // otherwise the real file.
    return LowerLevel->CopyOneFile(*SandboxTo, IsInSandbox(SandboxFrom) ? *SandboxFrom : From);
}

FString FSandboxFileLayer::ToExternalReadPath(const TCHAR* Filename)
{
    const FString SandboxPath = ToSandboxPath(Filename);
    // When a copy exists or read-through is forbidden the sandbox path is given, so outside
    // readers never get an excluded real file.
    if (IsInSandbox(SandboxPath) || !MayReadThrough(Filename, false))
    {
        return SandboxPath;
    }
    return FPathHelpers::ConvertRelativePathToFull(Filename);
}

FString FSandboxFileLayer::ToExternalWritePath(const TCHAR* Filename)
{
    return ToSandboxPath(Filename);
}

// Lists Pattern's directory on the lower layer without mapping, collecting clean names; the
// wildcard filters files only, and every subdirectory is taken when bDirectories is set.
void FSandboxFileLayer::FindSandboxNames(TArray<FString>& OutNames, const FString& Pattern, bool bFiles, bool bDirectories)
{
    class FNameCollector : public IDirectoryVisitor
    {
    public:
        FNameCollector(TArray<FString>& InNames, const FString& InWildcard, bool bInFiles, bool bInDirectories)
            : Names(InNames), Wildcard(InWildcard), bFiles(bInFiles), bDirectories(bInDirectories)
        {
        }

        bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            const FString CleanName = FPathHelpers::GetCleanFilename(FilenameOrDirectory);
            if (bIsDirectory ? bDirectories : (bFiles && CleanName.MatchesPattern(Wildcard, ESearchCase::IgnoreCase)))
            {
                Names.Add(CleanName);
            }
            return true;
        }

    private:
        TArray<FString>& Names;
        const FString& Wildcard;
        bool bFiles;
        bool bDirectories;
    };

    const FString Wildcard = FPathHelpers::GetCleanFilename(Pattern);
    FNameCollector Collector(OutNames, Wildcard, bFiles, bDirectories);
    LowerLevel->VisitDirectory(*FPathHelpers::GetPath(Pattern), Collector);
}

bool FSandboxFileLayer::RemoveSandboxTree(const FString& Directory)
{
    // Files go first, then subdirectories recursively, then the directory itself, which can only
    // be removed once empty.
    bool bFailed = false;

    TArray<FString> Files;
    FindSandboxNames(Files, Directory + TEXT("/*"), true, false);
    for (int32 Index = 0; Index < Files.Num(); ++Index)
    {
        const FString Path = Directory + TEXT("/") + Files[Index];
        if (LowerLevel->IsFile(*Path))
        {
            // Read-only is cleared first so protected files can still be deleted.
            LowerLevel->SetReadOnly(*Path, false);
            bFailed |= !LowerLevel->DeleteFile(*Path);
        }
        else
        {
            // A name listed as a file that no longer is one counts as a failure.
            bFailed = true;
        }
    }

    TArray<FString> SubDirectories;
    FindSandboxNames(SubDirectories, Directory + TEXT("/*"), false, true);
    for (int32 Index = 0; Index < SubDirectories.Num(); ++Index)
    {
        bFailed |= !RemoveSandboxTree(Directory + TEXT("/") + SubDirectories[Index]);
    }

    // A directory already gone counts as removed; true only when no step failed.
    const bool bRemoved = LowerLevel->RemoveDirectory(*Directory) || !LowerLevel->IsDirectory(*Directory);
    return bRemoved && !bFailed;
}

// The sandbox layer of the platform-file chain: every change to the file system is
// redirected into a sandbox directory, while reads fall through to the real files when the
// sandbox holds no copy. Listings merge the sandbox with the real directories.
//
// A path below the game directory maps to <sandbox>/<game name>/<rest>, a path below the
// installation root to <sandbox>/<rest>; absolute paths outside the root pass unchanged.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformFile.h"

// The directories the layer works against. The defaults are the running game's; tests and
// tools may place the whole tree elsewhere.
struct FSandboxDirectories
{
    // The installation root (full, or relative to the executable's directory).
    FString RootDir;
    // The game's folder.
    FString GameDir;
    // The folder that holds the named sandboxes.
    FString SandboxesDir;
    // The game's saved folder; the cooked sandbox lies below it.
    FString GameSavedDir;

    static FSandboxDirectories FromRunningGame();
};

class FSandboxFileLayer : public IPlatformFile
{
public:
    explicit FSandboxFileLayer(bool bInEntireEngine);
    FSandboxFileLayer(bool bInEntireEngine, const FSandboxDirectories& InDirectories);

    void EnableSandbox(bool bEnabled) override { bSandboxEnabled = bEnabled; }
    bool IsSandboxOn() override { return bSandboxEnabled; }
    // True when the command line names a sandbox with "-Sandbox=", or, without it, when the
    // cooked sandbox directory exists.
    bool ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    // Chooses the sandbox directory from "-Sandbox=" (a name under the sandboxes folder,
    // "User" or "Unique"; ":wipe" empties it first). A name that could leave the sandboxes
    // folder is refused: false, nothing prepared and nothing wiped.
    bool Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    IPlatformFile* GetLower() override { return LowerLevel; }
    const TCHAR* GetLayerName() const override { return TEXT("SandboxFile"); }

    bool IsFile(const TCHAR* Filename) override;
    int64 GetFileSize(const TCHAR* Filename) override;
    // Deletes only the sandbox copy; true without effect when there is none.
    bool DeleteFile(const TCHAR* Filename) override;
    bool IsReadOnly(const TCHAR* Filename) override;
    // Moves only a sandbox copy (into the sandbox); false when From has none.
    bool MoveFile(const TCHAR* To, const TCHAR* From) override;
    bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
    FDateTime GetModifiedTime(const TCHAR* Filename) override;
    void SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) override;
    FDateTime GetAccessedTime(const TCHAR* Filename) override;
    FString GetNameAsStored(const TCHAR* Filename) override;
    IPlatformFileHandle* OpenForRead(const TCHAR* Filename) override;
    // Always opens in the sandbox; the directories there must exist (MakeDirectoryTree).
    IPlatformFileHandle* OpenForWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
    bool IsDirectory(const TCHAR* Directory) override;
    bool MakeDirectory(const TCHAR* Directory) override;
    bool RemoveDirectory(const TCHAR* Directory) override;
    // Sandbox entries first (reported under their real names), then the real entries that
    // have no sandbox copy.
    bool VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    bool VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    bool RemoveDirectoryTree(const TCHAR* Directory) override;
    bool MakeDirectoryTree(const TCHAR* Directory) override;
    bool CopyOneFile(const TCHAR* To, const TCHAR* From) override;
    FString ToExternalReadPath(const TCHAR* Filename) override;
    FString ToExternalWritePath(const TCHAR* Filename) override;

    // Where Filename is redirected: the standard form of the path with the game directory
    // or the root replaced by the sandbox directory.
    FString ToSandboxPath(const TCHAR* Filename) const;
    // False when the path matches an exclusion wildcard: it must not be read outside the
    // sandbox.
    bool MayReadThrough(const TCHAR* Path, bool bIsDirectory) const;
    void AddFileExclusion(const FString& Wildcard) { FileExclusionWildcards.Add(Wildcard); }
    void AddDirectoryExclusion(const FString& Wildcard) { DirectoryExclusionWildcards.Add(Wildcard); }

    // The sandbox directory, ending in '/' once attached; empty before or when refused.
    const FString& GetSandboxDirectory() const { return SandboxDirectory; }
    const FString& GetAbsoluteRootDirectory() const { return AbsoluteRootDirectory; }
    // The cooked sandbox: the game's saved folder, "Cooked", the platform folder.
    FString GetCookedSandboxDirectory() const;
    bool ServesEntireEngine() const { return bEntireEngine; }

private:
    friend class FMergedListingVisitor;

    bool IsInSandbox(const FString& SandboxPath) { return LowerLevel->IsFile(*SandboxPath); }
    // Whether Name may name a sandbox below the sandboxes folder.
    bool IsConfinedSandboxName(const FString& Name) const;
    bool RemoveSandboxTree(const FString& Directory);
    void FindSandboxNames(TArray<FString>& OutNames, const FString& Pattern, bool bFiles, bool bDirectories);

    IPlatformFile* LowerLevel = nullptr;
    FString SandboxDirectory;
    FString RelativeRootDirectory;
    FString AbsoluteRootDirectory;
    TArray<FString> FileExclusionWildcards;
    TArray<FString> DirectoryExclusionWildcards;
    bool bEntireEngine = false;
    bool bSandboxEnabled = true;
    FSandboxDirectories Directories;
};

// The file service the rest of the program calls: files opened as archives, copies, moves,
// deletes, directories, wildcard searches, path conversion and time stamps. Every operation
// goes through the top layer of the platform-file chain, so the wrapper layers see all file
// traffic. Paths are UTF-16 with '/' as separator, relative to the executable's directory
// unless absolute.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/DateTime.h"

class FArchive;
class IDirectoryVisitor;
class IServerMessageReplyHandler;

namespace EFileReadFlags
{
    enum Type : uint32
    {
        None = 0x00,
        // A file that cannot be opened is a fatal error.
        ReadNoFail = 0x01,
    };
}

namespace EFileWriteFlags
{
    enum Type : uint32
    {
        None = 0x00,
        // A file that cannot be created is a fatal error.
        WriteNoFail = 0x01,
        // Passed by the progress copy when it must not replace the destination.
        WriteNoReplaceExisting = 0x02,
        // Clear the read-only attribute first.
        WriteEvenIfReadOnly = 0x04,
        // Keep the existing contents and write after them.
        WriteAppend = 0x08,
        // Let other openers read the file while it is written.
        WriteAllowRead = 0x10,
    };
}

enum ECopyResult
{
    CopyOk = 0,
    CopyFailed = 1,
    CopyCancelled = 2,
};

// Told how far a copy has come; answering false stops the copy.
class ICopyProgress
{
public:
    virtual ~ICopyProgress() = default;
    // Fraction from 0.0 to 1.0.
    virtual bool Poll(float Fraction) = 0;
};

class IFileManager
{
public:
    // The process-wide file manager, created on first use and destroyed at exit.
    static IFileManager& Get();

    // Kept for the layout of the interface; does nothing.
    virtual void ReservedHook() {}
    virtual void EnableSandbox(bool bEnabled) = 0;
    virtual bool IsSandboxOn() = 0;

    // A new loading archive owned by the caller, or null (fatal with ReadNoFail).
    virtual FArchive* OpenReader(const TCHAR* Filename, uint32 ReadFlags = EFileReadFlags::None) = 0;
    // A new saving archive owned by the caller, or null (fatal with WriteNoFail). The file's
    // directory tree is created first.
    virtual FArchive* OpenWriter(const TCHAR* Filename, uint32 WriteFlags = EFileWriteFlags::None) = 0;
    virtual bool IsReadOnly(const TCHAR* Filename) = 0;
    // A missing file is success unless bRequireExists. Files with a recorded whole-file
    // digest are never deleted.
    virtual bool Delete(const TCHAR* Filename, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false) = 0;
    // Progress may be null. Copying a file onto itself fails.
    virtual ECopyResult Copy(const TCHAR* Destination, const TCHAR* Source, bool bReplace = true, bool bEvenIfReadOnly = false,
        bool bCopyAttributes = false, ICopyProgress* Progress = nullptr) = 0;
    // An existing destination is replaced only when bReplace. Without bDoNotRetry a failed
    // delete or move is tried once more after half a second.
    virtual bool Move(const TCHAR* Destination, const TCHAR* Source, bool bReplace = true, bool bEvenIfReadOnly = false,
        bool bMoveAttributes = false, bool bDoNotRetry = false) = 0;
    virtual bool IsDirectory(const TCHAR* Path) = 0;
    virtual bool MakeDirectory(const TCHAR* Path, bool bTree = false) = 0;
    // With bTree the directory's contents go too. Without bRequireExists a directory that
    // is not there afterwards counts as success.
    virtual bool RemoveDirectory(const TCHAR* Path, bool bRequireExists = false, bool bTree = false) = 0;
    // Appends the plain names (no directories) of the entries of the pattern's directory:
    // files matching the pattern's last component, and every sub-directory.
    virtual void FindNames(TArray<FString>& Result, const TCHAR* Pattern, bool bFiles, bool bDirectories) = 0;
    // As FindNames through the whole tree; results carry StartDirectory as written, and a
    // directory's matches come before those of its sub-directories.
    virtual void FindNamesRecursive(TArray<FString>& Result, const TCHAR* StartDirectory, const TCHAR* Pattern, bool bFiles,
        bool bDirectories, bool bClearFirst = true) = 0;
    virtual bool VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor) = 0;
    virtual bool VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor) = 0;
    // Seconds since the file was modified; -1.0 when it is no file.
    virtual double GetAgeSeconds(const TCHAR* Filename) = 0;
    // 0 ticks when the path is no file.
    virtual FDateTime GetModifiedTime(const TCHAR* Filename) = 0;
    virtual bool SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) = 0;
    virtual FDateTime GetAccessedTime(const TCHAR* Filename) = 0;
    // A path under any ancestor of the root directory becomes relative to the executable's
    // directory; other paths only get '/' separators.
    virtual FString ToRelativePath(const TCHAR* Filename) = 0;
    virtual FString ToExternalReadPath(const TCHAR* Filename) = 0;
    virtual FString ToExternalWritePath(const TCHAR* Filename) = 0;
    // -1 when the file is missing.
    virtual int64 GetFileSize(const TCHAR* Filename) = 0;
    virtual bool SendServerMessage(const FString& Message, IServerMessageReplyHandler* ReplyHandler) = 0;
    virtual FString GetNameAsStored(const TCHAR* Filename) = 0;

    virtual ~IFileManager() = default;
};

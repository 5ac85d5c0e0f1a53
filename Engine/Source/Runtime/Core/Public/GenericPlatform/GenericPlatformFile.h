// The platform-file interface: one layer of the file chain (IPlatformFile), an open file
// (IPlatformFileHandle) and the directory-walk callback (IDirectoryVisitor).
//
// Layers stack: each wrapper holds the layer below it and answers the same interface; the
// physical layer at the bottom touches the disk. The order of the virtual operations is part
// of the contract every layer implements, so new operations go at the end.
//
// Paths are zero-terminated UTF-16 with '/' as separator, relative to the executable's
// directory unless absolute. Failures are return values: false, -1, null, the minimum
// date-time (0 ticks) or an empty string.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/DateTime.h"

// An open file. One thread uses a handle at a time; destroying it closes the file.
class IPlatformFileHandle
{
public:
    virtual ~IPlatformFileHandle() = default;

    // The current position in bytes, -1 on failure.
    virtual int64 Position() = 0;
    // Moves to an absolute byte position.
    virtual bool SeekTo(int64 NewPosition) = 0;
    // Moves to an offset from the end; the offset is 0 or negative.
    virtual bool SeekFromEnd(int64 RelativeToEnd = 0) = 0;
    // Reads exactly BytesToRead bytes into Destination; false when fewer could be read.
    virtual bool Read(uint8* Destination, int64 BytesToRead) = 0;
    // Writes exactly BytesToWrite bytes from Source.
    virtual bool Write(const uint8* Source, int64 BytesToWrite) = 0;

    // The file's size: seeks to the end and back to where the handle stood.
    virtual int64 Size()
    {
        const int64 Current = Position();
        SeekFromEnd(0);
        const int64 Result = Position();
        SeekTo(Current);
        return Result;
    }
};

// The callback of a directory walk: called once per entry with the entry's path.
class IDirectoryVisitor
{
public:
    virtual ~IDirectoryVisitor() = default;

    // True continues the walk, false stops it.
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
};

// Receives the answer to SendServerMessage. No layer of this program sends such messages.
class IServerMessageReplyHandler
{
public:
    virtual ~IServerMessageReplyHandler() = default;
    virtual void OnReply(const FString& Reply) = 0;
};

// One layer of the platform-file chain.
class IPlatformFile
{
public:
    virtual ~IPlatformFile() = default;

    virtual void EnableSandbox(bool bEnabled) { (void)bEnabled; }
    virtual bool IsSandboxOn() { return false; }

    // Whether this layer wants to sit above LowerLevel, given the command line.
    virtual bool ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine)
    {
        (void)LowerLevel;
        (void)CommandLine;
        return false;
    }
    // Takes LowerLevel as the layer below; false when the layer cannot be installed.
    virtual bool Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine) = 0;
    // Called when the layer becomes the top of the chain.
    virtual void OnActivated() {}
    // Kept for the layout of the interface; no layer uses it.
    virtual void ReservedHook(int32 Value) { (void)Value; }
    // The layer below this one, null at the bottom.
    virtual IPlatformFile* GetLower() = 0;
    virtual const TCHAR* GetLayerName() const = 0;

    virtual bool IsFile(const TCHAR* Filename) = 0;
    // -1 when the file is missing or is a directory.
    virtual int64 GetFileSize(const TCHAR* Filename) = 0;
    virtual bool DeleteFile(const TCHAR* Filename) = 0;
    virtual bool IsReadOnly(const TCHAR* Filename) = 0;
    // Fails when To already exists.
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) = 0;
    // The minimum date-time (0 ticks) when the file is missing.
    virtual FDateTime GetModifiedTime(const TCHAR* Filename) = 0;
    virtual void SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) = 0;
    virtual FDateTime GetAccessedTime(const TCHAR* Filename) = 0;
    // The path with each existing component in the letter case stored on disk.
    virtual FString GetNameAsStored(const TCHAR* Filename) = 0;

    // A new handle owned by the caller, or null.
    virtual IPlatformFileHandle* OpenForRead(const TCHAR* Filename) = 0;
    // Without bAppend the file is truncated; with it the contents are kept but the handle
    // still starts at position 0. bAllowRead lets others open the file for reading meanwhile.
    virtual IPlatformFileHandle* OpenForWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) = 0;

    // True for an empty path.
    virtual bool IsDirectory(const TCHAR* Directory) = 0;
    // True when the directory exists afterwards because of this call or before it.
    virtual bool MakeDirectory(const TCHAR* Directory) = 0;
    // True when the directory is gone afterwards.
    virtual bool RemoveDirectory(const TCHAR* Directory) = 0;
    // Calls Visitor for each entry of Directory (not its sub-directories), in the order the
    // layer delivers them; false when the directory cannot be read or the visitor stopped.
    virtual bool VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor) = 0;

    // Composite operations with defaults built on the operations above; they call this
    // layer's own virtual operations, so on a wrapper they run through that wrapper.
    // Defined in Private/GenericPlatform/GenericPlatformFile.cpp.

    // Depth first: a directory is visited before its contents; false from the visitor stops
    // the whole walk.
    virtual bool VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor);
    // Removes every file (read-only ones too) and directory below Directory, then Directory;
    // true when it is gone.
    virtual bool RemoveDirectoryTree(const TCHAR* Directory);
    // Creates every missing directory along the path; true when the whole path exists.
    virtual bool MakeDirectoryTree(const TCHAR* Directory);
    virtual bool CopyOneFile(const TCHAR* To, const TCHAR* From);
    virtual bool CopyTree(const TCHAR* DestinationDirectory, const TCHAR* SourceDirectory, bool bOverwriteAllExisting);
    virtual FString ToExternalReadPath(const TCHAR* Filename);
    virtual FString ToExternalWritePath(const TCHAR* Filename);

    virtual bool SendServerMessage(const FString& Message, IServerMessageReplyHandler* ReplyHandler)
    {
        (void)Message;
        (void)ReplyHandler;
        return false;
    }
};

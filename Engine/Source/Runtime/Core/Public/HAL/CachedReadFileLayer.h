// The "CachedReadFile" layer: wraps every opened file in a handle with two 64 KiB read
// lines, so that many small reads become one aligned 64 KiB read of the layer below.
// Reads larger than a line bypass the lines except for the part already cached; writes
// empty both lines rather than update them.
//
// A line's storage is taken on its first fill and only as large as that fill, so a handle
// that only writes, or reads a small file, never holds two full lines.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformFile.h"

class FCachedReadHandle : public IPlatformFileHandle
{
public:
    enum { LineSize = 65536, NumLines = 2 };

    // Takes ownership of InInner.
    FCachedReadHandle(IPlatformFileHandle* InInner, bool bInReadable, bool bInWritable);
    virtual ~FCachedReadHandle();

    virtual int64 Position() override { return Pos; }
    // False beyond the file size; the inner handle is not moved.
    virtual bool SeekTo(int64 NewPosition) override;
    virtual bool SeekFromEnd(int64 RelativeToEnd = 0) override;
    // False when not readable or when the range passes the end of the file.
    virtual bool Read(uint8* Destination, int64 BytesToRead) override;
    virtual bool Write(const uint8* Source, int64 BytesToWrite) override;
    virtual int64 Size() override { return FileSize; }

private:
    // The line holding Pos, or INDEX_NONE.
    int32 FindLine() const;
    bool InnerSeek(int64 Offset);
    // Fills the next line in turn with the aligned block around Pos; the line's index or
    // INDEX_NONE on failure.
    int32 FillLine();

    IPlatformFileHandle* Inner;
    int64 Pos;
    int64 InnerPos;
    int64 FileSize;
    bool bWritable;
    bool bReadable;
    // Storage of each line (null until first filled) and its size in bytes.
    uint8* Lines[NumLines];
    int32 LineCapacity[NumLines];
    // Half-open [start, end) file ranges; -1 when the line is empty.
    int64 LineStart[NumLines];
    int64 LineEnd[NumLines];
    // The line the next fill overwrites: fills strictly alternate.
    int32 NextLine;
};

class FCachedReadFileLayer : public IPlatformFile
{
public:
    // Always true: the layer is always installed.
    virtual bool ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    virtual bool Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    virtual IPlatformFile* GetLower() override { return Lower; }
    virtual const TCHAR* GetLayerName() const override { return TEXT("CachedReadFile"); }

    virtual bool IsFile(const TCHAR* Filename) override;
    virtual int64 GetFileSize(const TCHAR* Filename) override;
    virtual bool DeleteFile(const TCHAR* Filename) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override;
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
    virtual FDateTime GetModifiedTime(const TCHAR* Filename) override;
    virtual void SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) override;
    virtual FDateTime GetAccessedTime(const TCHAR* Filename) override;
    virtual FString GetNameAsStored(const TCHAR* Filename) override;
    virtual IPlatformFileHandle* OpenForRead(const TCHAR* Filename) override;
    // Readable only with bAllowRead.
    virtual IPlatformFileHandle* OpenForWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
    virtual bool IsDirectory(const TCHAR* Directory) override;
    virtual bool MakeDirectory(const TCHAR* Directory) override;
    virtual bool RemoveDirectory(const TCHAR* Directory) override;
    virtual bool VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    virtual bool VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    virtual bool RemoveDirectoryTree(const TCHAR* Directory) override;
    virtual bool MakeDirectoryTree(const TCHAR* Directory) override;
    virtual bool CopyOneFile(const TCHAR* To, const TCHAR* From) override;
    virtual bool CopyTree(const TCHAR* DestinationDirectory, const TCHAR* SourceDirectory, bool bOverwriteAllExisting) override;
    virtual FString ToExternalReadPath(const TCHAR* Filename) override;
    virtual FString ToExternalWritePath(const TCHAR* Filename) override;
    virtual bool SendServerMessage(const FString& Message, IServerMessageReplyHandler* ReplyHandler) override;

private:
    IPlatformFile* Lower = nullptr;
};

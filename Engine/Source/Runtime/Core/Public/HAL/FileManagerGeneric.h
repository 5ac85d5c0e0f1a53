// The file manager over the platform-file chain and the file archives it hands out.
//
// The manager keeps no state: the top layer is fetched anew for every call, so layers
// installed later see all traffic. The reader buffers up to 1024 bytes, never across a
// 1024-byte boundary of the file, and hands reads of 1024 bytes or more straight to the
// handle; the writer gathers writes below 4096 bytes into a 4096-byte buffer.
#pragma once

#include "CoreTypes.h"
#include "HAL/FileManager.h"
#include "Serialization/Archive.h"

class IPlatformFile;
class IPlatformFileHandle;

class FFileManagerGeneric : public IFileManager
{
public:
    virtual void EnableSandbox(bool bEnabled) override;
    virtual bool IsSandboxOn() override;
    virtual FArchive* OpenReader(const TCHAR* Filename, uint32 ReadFlags = EFileReadFlags::None) override;
    virtual FArchive* OpenWriter(const TCHAR* Filename, uint32 WriteFlags = EFileWriteFlags::None) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    virtual bool Delete(const TCHAR* Filename, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false) override;
    virtual ECopyResult Copy(const TCHAR* Destination, const TCHAR* Source, bool bReplace = true, bool bEvenIfReadOnly = false,
        bool bCopyAttributes = false, ICopyProgress* Progress = nullptr) override;
    virtual bool Move(const TCHAR* Destination, const TCHAR* Source, bool bReplace = true, bool bEvenIfReadOnly = false,
        bool bMoveAttributes = false, bool bDoNotRetry = false) override;
    virtual bool IsDirectory(const TCHAR* Path) override;
    virtual bool MakeDirectory(const TCHAR* Path, bool bTree = false) override;
    virtual bool RemoveDirectory(const TCHAR* Path, bool bRequireExists = false, bool bTree = false) override;
    virtual void FindNames(TArray<FString>& Result, const TCHAR* Pattern, bool bFiles, bool bDirectories) override;
    virtual void FindNamesRecursive(TArray<FString>& Result, const TCHAR* StartDirectory, const TCHAR* Pattern, bool bFiles,
        bool bDirectories, bool bClearFirst = true) override;
    virtual bool VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    virtual bool VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    virtual double GetAgeSeconds(const TCHAR* Filename) override;
    virtual FDateTime GetModifiedTime(const TCHAR* Filename) override;
    virtual bool SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) override;
    virtual FDateTime GetAccessedTime(const TCHAR* Filename) override;
    virtual FString ToRelativePath(const TCHAR* Filename) override;
    virtual FString ToExternalReadPath(const TCHAR* Filename) override;
    virtual FString ToExternalWritePath(const TCHAR* Filename) override;
    virtual int64 GetFileSize(const TCHAR* Filename) override;
    virtual bool SendServerMessage(const FString& Message, IServerMessageReplyHandler* ReplyHandler) override;
    virtual FString GetNameAsStored(const TCHAR* Filename) override;

private:
    // The copy with a progress object; the destination was checked against bReplace.
    ECopyResult CopyWithProgress(const TCHAR* Destination, const TCHAR* Source, bool bReplace, bool bEvenIfReadOnly,
        ICopyProgress* Progress);
    void FindNamesRecursiveStep(TArray<FString>& Result, const FString& Directory, const TCHAR* Pattern, bool bFiles,
        bool bDirectories);
};

// A loading archive over an open file handle, which it owns.
class FGenericFileReaderArchive : public FArchive
{
public:
    enum { BufferSize = 1024 };

    FGenericFileReaderArchive(IPlatformFileHandle* InHandle, const TCHAR* InFilename, int64 InSize);
    virtual ~FGenericFileReaderArchive();

    virtual void Serialize(void* Data, int64 Count) override;
    virtual int64 GetPosition() override { return Pos; }
    virtual int64 GetTotalSize() override { return Size; }
    // A failed seek sets the error flag.
    virtual void Seek(int64 InPos) override;
    // True unless the error flag is set.
    virtual bool Close() override;

protected:
    virtual bool SeekLowLevel(int64 InPos);
    virtual void CloseLowLevel();
    // BytesRead is Count when the handle's read succeeded, else 0.
    virtual void ReadLowLevel(uint8* Destination, int64 Count, int64& BytesRead);

private:
    // Fills the buffer from Pos up to the next 1024-byte boundary, at most MaxCount bytes.
    void InternalPrecache(int64 PrecacheOffset, int64 MaxCount);

    FString Filename;
    int64 Size;
    int64 Pos;
    int64 BufferBase;
    int64 BufferCount;
    IPlatformFileHandle* Handle;
    uint8 Buffer[BufferSize];
};

// A saving archive over an open file handle, which it owns.
class FGenericFileWriterArchive : public FArchive
{
public:
    enum { BufferSize = 4096 };

    // The logical position starts at InPos, where the handle stands.
    FGenericFileWriterArchive(IPlatformFileHandle* InHandle, const TCHAR* InFilename, int64 InPos);
    // Flushes (a failed write sets the error flag) and closes the handle.
    virtual ~FGenericFileWriterArchive();

    virtual void Serialize(void* Data, int64 Count) override;
    virtual int64 GetPosition() override { return Pos; }
    // Flushes first.
    virtual int64 GetTotalSize() override;
    virtual void Seek(int64 InPos) override;
    virtual void Flush() override;
    // Flushes and closes the handle; true unless the error flag is set.
    virtual bool Close() override;

protected:
    virtual bool SeekLowLevel(int64 InPos);
    virtual bool CloseLowLevel();
    virtual bool WriteLowLevel(const uint8* Source, int64 Count);

private:
    FString Filename;
    int64 Pos;
    int64 BufferCount;
    IPlatformFileHandle* Handle;
    uint8 Buffer[BufferSize];
};

// Handed out for files that must not be written: the data go nowhere. Constructed with
// bRefuseWrites it starts with the error flag set, so Close and HasError report that
// nothing was written.
class FArchiveFileWriterDummy : public FArchive
{
public:
    explicit FArchiveFileWriterDummy(bool bRefuseWrites = false);

    virtual void Serialize(void* Data, int64 Count) override;
    virtual int64 GetPosition() override { return Pos; }
    virtual int64 GetTotalSize() override { return -1; }
    virtual void Seek(int64 InPos) override { Pos = InPos; }
    virtual bool Close() override;
    virtual FString GetDebugName() const override;

private:
    int64 Pos;
};

// The bottom layer of the platform-file chain: the one layer that touches the disk, written
// on the Win32 file functions. It has no state, so any thread may call it.
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

class FPhysicalPlatformFile : public IPlatformFile
{
public:
    // Ignores both arguments: the physical layer can always sit at the bottom.
    virtual bool ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    virtual bool Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    virtual IPlatformFile* GetLower() override { return nullptr; }
    virtual const TCHAR* GetLayerName() const override { return TEXT("PhysicalFile"); }

    virtual bool IsFile(const TCHAR* Filename) override;
    virtual int64 GetFileSize(const TCHAR* Filename) override;
    virtual bool DeleteFile(const TCHAR* Filename) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override;
    // Replaces the whole attribute set: clearing read-only also clears hidden, system and archive.
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
    // Whole seconds since 1970-01-01, taken as a signed 32-bit count.
    virtual FDateTime GetModifiedTime(const TCHAR* Filename) override;
    // Truncates to whole seconds and keeps the access time; does nothing for a missing file.
    virtual void SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) override;
    virtual FDateTime GetAccessedTime(const TCHAR* Filename) override;
    // A missing trailing component is left out: for a missing file the result is its existing
    // parent directory. The drive part stays as written.
    virtual FString GetNameAsStored(const TCHAR* Filename) override;

    virtual IPlatformFileHandle* OpenForRead(const TCHAR* Filename) override;
    virtual IPlatformFileHandle* OpenForWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;

    virtual bool IsDirectory(const TCHAR* Directory) override;
    virtual bool MakeDirectory(const TCHAR* Directory) override;
    virtual bool RemoveDirectory(const TCHAR* Directory) override;
    // Entry paths are built from Directory as the caller wrote it; entries are not sorted.
    virtual bool VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;

    // Backslashes to '/', then made absolute against the executable's directory. Every file
    // operation passes its path through this first.
    virtual FString NormalizeFilePath(const TCHAR* Filename);
    // As above, after removing one trailing '/'. Every directory operation passes its path
    // through this first.
    virtual FString NormalizeDirectoryPath(const TCHAR* Directory);
};

struct FWindowsPlatformFile
{
    // The process's physical layer, created on first request and destroyed at exit.
    static IPlatformFile& GetPlatformPhysical();
};

// The "LogFile" layer: a pass-through wrapper installed with the switch "FileLog". Every
// operation goes unchanged to the layer below; opened files are wrapped so that each
// handle operation passes through this layer too.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformFile.h"

class FLogFileHandle : public IPlatformFileHandle
{
public:
    // Takes ownership of InInner.
    FLogFileHandle(IPlatformFileHandle* InInner, const TCHAR* InFilename);
    virtual ~FLogFileHandle();

    virtual int64 Position() override;
    virtual bool SeekTo(int64 NewPosition) override;
    virtual bool SeekFromEnd(int64 RelativeToEnd = 0) override;
    virtual bool Read(uint8* Destination, int64 BytesToRead) override;
    virtual bool Write(const uint8* Source, int64 BytesToWrite) override;
    virtual int64 Size() override;

private:
    // Owned by this wrapper, so it must not be deleted anywhere else.
    IPlatformFileHandle* Inner;
    // The name given when the file was opened. None of the handle operations take a name, so this
    // is the handle's only record of its file.
    FString Filename;
};

class FLogFileLayer : public IPlatformFile
{
public:
    // True when the command line has the switch "FileLog".
    virtual bool ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    // Lower stays null until Attach stores the layer below, and every forwarding method calls
    // through Lower, so Attach must run before any file operation reaches this layer.
    virtual bool Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine) override;
    virtual IPlatformFile* GetLower() override { return Lower; }
    virtual const TCHAR* GetLayerName() const override { return TEXT("LogFile"); }

    virtual bool IsFile(const TCHAR* Filename) override;
    virtual int64 GetFileSize(const TCHAR* Filename) override;
    virtual bool DeleteFile(const TCHAR* Filename) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    // The destination comes first and the source second, as in CopyOneFile; passing them the other
    // way round moves the file in the wrong direction.
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override;
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
    virtual FDateTime GetModifiedTime(const TCHAR* Filename) override;
    virtual void SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) override;
    virtual FDateTime GetAccessedTime(const TCHAR* Filename) override;
    virtual FString GetNameAsStored(const TCHAR* Filename) override;
    // The handle from the layer below is wrapped in an FLogFileHandle. The wrapper owns that inner
    // handle, so callers delete only the returned wrapper, never the inner handle.
    virtual IPlatformFileHandle* OpenForRead(const TCHAR* Filename) override;
    virtual IPlatformFileHandle* OpenForWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
    virtual bool IsDirectory(const TCHAR* Directory) override;
    virtual bool MakeDirectory(const TCHAR* Directory) override;
    virtual bool RemoveDirectory(const TCHAR* Directory) override;
    virtual bool VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    virtual bool VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor) override;
    virtual bool RemoveDirectoryTree(const TCHAR* Directory) override;
    virtual bool CopyOneFile(const TCHAR* To, const TCHAR* From) override;

private:
    IPlatformFile* Lower = nullptr;
};

/*
 * Sets a layer over a lower platform file that hands each file and directory call straight down
 * and returns the lower result unchanged. ShouldWrap picks the layer only when a command line is
 * given and it carries the FileLog switch. Attach must succeed before any other call, since the
 * forwarding methods use the stored lower layer without a check. Opened files come back wrapped in
 * a handle that keeps the filename, forwards each operation to the lower handle and deletes that
 * handle when destroyed. Directory walks go through a visitor that passes each entry on to the
 * caller's visitor.
 */
#include "HAL/LogFileLayer.h"
#include "Misc/Parser.h"

namespace
{
    // Hands every entry of the lower layer's walk to the caller's visitor.
    class FForwardingVisitor final : public IDirectoryVisitor
    {
    public:
        explicit FForwardingVisitor(IDirectoryVisitor& InVisitor)
            : Visitor(InVisitor)
        {
        }

        virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            // The caller's answer goes back to the lower layer's walk unchanged.
            return Visitor.Visit(FilenameOrDirectory, bIsDirectory);
        }

    private:
        // Held by reference; each forwarder lives only on the stack of one visit call, inside the
        // caller visitor's lifetime.
        IDirectoryVisitor& Visitor;
    };
}

// The handle takes ownership of InInner, which must be non-null; the open methods below only wrap
// a handle that actually opened.
FLogFileHandle::FLogFileHandle(IPlatformFileHandle* InInner, const TCHAR* InFilename)
    : Inner(InInner)
    , Filename(InFilename)
{
}

FLogFileHandle::~FLogFileHandle()
{
    delete Inner;
}

// Each handle operation passes to the inner handle, so positions, sizes and failures are exactly
// the lower layer's.
int64 FLogFileHandle::Position()
{
    return Inner->Position();
}

bool FLogFileHandle::SeekTo(int64 NewPosition)
{
    return Inner->SeekTo(NewPosition);
}

bool FLogFileHandle::SeekFromEnd(int64 RelativeToEnd)
{
    return Inner->SeekFromEnd(RelativeToEnd);
}

bool FLogFileHandle::Read(uint8* Destination, int64 BytesToRead)
{
    return Inner->Read(Destination, BytesToRead);
}

bool FLogFileHandle::Write(const uint8* Source, int64 BytesToWrite)
{
    return Inner->Write(Source, BytesToWrite);
}

int64 FLogFileHandle::Size()
{
    return Inner->Size();
}

bool FLogFileLayer::ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine)
{
    return CommandLine != nullptr && FParser::Param(CommandLine, TEXT("FileLog"));
}

bool FLogFileLayer::Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine)
{
    // A null lower layer fails the attach and leaves Lower null.
    Lower = LowerLevel;
    return Lower != nullptr;
}

bool FLogFileLayer::IsFile(const TCHAR* Filename)
{
    return Lower->IsFile(Filename);
}

int64 FLogFileLayer::GetFileSize(const TCHAR* Filename)
{
    return Lower->GetFileSize(Filename);
}

bool FLogFileLayer::DeleteFile(const TCHAR* Filename)
{
    return Lower->DeleteFile(Filename);
}

bool FLogFileLayer::IsReadOnly(const TCHAR* Filename)
{
    return Lower->IsReadOnly(Filename);
}

bool FLogFileLayer::MoveFile(const TCHAR* To, const TCHAR* From)
{
    return Lower->MoveFile(To, From);
}

bool FLogFileLayer::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
    return Lower->SetReadOnly(Filename, bNewReadOnlyValue);
}

FDateTime FLogFileLayer::GetModifiedTime(const TCHAR* Filename)
{
    return Lower->GetModifiedTime(Filename);
}

void FLogFileLayer::SetModifiedTime(const TCHAR* Filename, FDateTime DateTime)
{
    Lower->SetModifiedTime(Filename, DateTime);
}

FDateTime FLogFileLayer::GetAccessedTime(const TCHAR* Filename)
{
    return Lower->GetAccessedTime(Filename);
}

FString FLogFileLayer::GetNameAsStored(const TCHAR* Filename)
{
    return Lower->GetNameAsStored(Filename);
}

IPlatformFileHandle* FLogFileLayer::OpenForRead(const TCHAR* Filename)
{
    IPlatformFileHandle* Handle = Lower->OpenForRead(Filename);
    // A failed open gives null rather than a wrapper around null; the caller owns the wrapper, and
    // deleting it closes the lower handle.
    return Handle != nullptr ? new FLogFileHandle(Handle, Filename) : nullptr;
}

IPlatformFileHandle* FLogFileLayer::OpenForWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead)
{
    IPlatformFileHandle* Handle = Lower->OpenForWrite(Filename, bAppend, bAllowRead);
    return Handle != nullptr ? new FLogFileHandle(Handle, Filename) : nullptr;
}

bool FLogFileLayer::IsDirectory(const TCHAR* Directory)
{
    return Lower->IsDirectory(Directory);
}

bool FLogFileLayer::MakeDirectory(const TCHAR* Directory)
{
    return Lower->MakeDirectory(Directory);
}

bool FLogFileLayer::RemoveDirectory(const TCHAR* Directory)
{
    return Lower->RemoveDirectory(Directory);
}

bool FLogFileLayer::VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    FForwardingVisitor Forward(Visitor);
    return Lower->VisitDirectory(Directory, Forward);
}

bool FLogFileLayer::VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    FForwardingVisitor Forward(Visitor);
    return Lower->VisitDirectoryTree(Directory, Forward);
}

bool FLogFileLayer::RemoveDirectoryTree(const TCHAR* Directory)
{
    return Lower->RemoveDirectoryTree(Directory);
}

bool FLogFileLayer::CopyOneFile(const TCHAR* To, const TCHAR* From)
{
    return Lower->CopyOneFile(To, From);
}

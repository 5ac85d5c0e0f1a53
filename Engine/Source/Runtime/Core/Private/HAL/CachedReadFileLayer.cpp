/*
 * Puts a read cache in front of a lower file layer. Each handle keeps a few buffers called lines,
 * each holding a LineSize-aligned block of the file. Reads no larger than a line are served from
 * these lines and refill them from the inner handle. Larger reads copy any cached part and then
 * read the rest straight from the inner handle. Writes go to the inner handle and empty every
 * line. Pos is the caller's position; InnerPos tracks the inner handle's position to avoid
 * needless seeks, with -1 meaning unknown. The layer wraps every handle it opens and passes all
 * other operations to the lower layer.
 */
#include "HAL/CachedReadFileLayer.h"
#include "HAL/Memory.h"

// Takes ownership of the inner handle, which the destructor deletes. FileSize is read once here,
// and afterwards only writes change it.
FCachedReadHandle::FCachedReadHandle(IPlatformFileHandle* InInner, bool bInReadable, bool bInWritable)
    : Inner(InInner)
    , Pos(0)
    , InnerPos(0)
    , FileSize(InInner->Size())
    , bWritable(bInWritable)
    , bReadable(bInReadable)
    , NextLine(0)
{
    for (int32 Line = 0; Line < NumLines; ++Line)
    {
        Lines[Line] = nullptr;
        LineCapacity[Line] = 0;
        // Bounds of -1 make FindLine skip an empty line, because no position lies below -1.
        LineStart[Line] = -1;
        LineEnd[Line] = -1;
    }
}

FCachedReadHandle::~FCachedReadHandle()
{
    for (int32 Line = 0; Line < NumLines; ++Line)
    {
        FMemory::Free(Lines[Line]);
    }
    delete Inner;
}

// Seeking only moves Pos; the inner handle is moved later, when needed. Any position from 0 to
// FileSize, inclusive, is accepted.
bool FCachedReadHandle::SeekTo(int64 NewPosition)
{
    if (NewPosition < 0 || NewPosition > FileSize)
    {
        return false;
    }
    Pos = NewPosition;
    return true;
}

bool FCachedReadHandle::SeekFromEnd(int64 RelativeToEnd)
{
    // The offset is expected to be zero or negative: -10 puts Pos 10 bytes before the end.
    return SeekTo(FileSize + RelativeToEnd);
}

// Returns the first line whose range [LineStart, LineEnd) holds Pos, or INDEX_NONE if none does.
int32 FCachedReadHandle::FindLine() const
{
    for (int32 Line = 0; Line < NumLines; ++Line)
    {
        if (LineStart[Line] <= Pos && Pos < LineEnd[Line])
        {
            return Line;
        }
    }
    return INDEX_NONE;
}

bool FCachedReadHandle::InnerSeek(int64 Offset)
{
    // The inner seek is skipped only when the position is known; -1 never equals a valid offset,
    // so it always forces a seek.
    if (InnerPos == Offset)
    {
        return true;
    }
    if (!Inner->SeekTo(Offset))
    {
        return false;
    }
    InnerPos = Offset;
    return true;
}

// Fills the line chosen by NextLine with the aligned block that holds Pos, and returns its index
// or INDEX_NONE. Read calls it only while Pos < FileSize, so the block is never empty.
int32 FCachedReadHandle::FillLine()
{
    const int32 Line = NextLine;
    // The mask rounds down only when LineSize is a power of two. If LineSize were 4096, Pos 5000
    // would give 4096, and the line would cover 4096 to 8192, or up to the file's end.
    const int64 Aligned = Pos & ~static_cast<int64>(LineSize - 1);
    const int64 Remaining = FileSize - Aligned;
    const int64 FillSize = Remaining < int64(LineSize) ? Remaining : int64(LineSize);
    if (!InnerSeek(Aligned))
    {
        return INDEX_NONE;
    }
    // A failed read leaves the line empty: its bytes are no longer those of the file.
    LineStart[Line] = -1;
    LineEnd[Line] = -1;
    if (FillSize > LineCapacity[Line])
    {
        // A line is never smaller than a later fill needs: it grows to a whole line at once
        // when the file reaches past the first line.
        const int32 Capacity = FileSize > int64(LineSize) ? int32(LineSize) : static_cast<int32>(FillSize);
        FMemory::Free(Lines[Line]);
        Lines[Line] = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(Capacity)));
        LineCapacity[Line] = Capacity;
    }
    if (!Inner->Read(Lines[Line], FillSize))
    {
        // The inner file pointer is unknown now; force a seek before the next inner access.
        InnerPos = -1;
        return INDEX_NONE;
    }
    InnerPos += FillSize;
    LineStart[Line] = Aligned;
    LineEnd[Line] = Aligned + FillSize;
    NextLine = 1 - NextLine;
    return Line;
}

bool FCachedReadHandle::Read(uint8* Destination, int64 BytesToRead)
{
    // The whole request must lie within the file; otherwise nothing is copied and false is
    // returned, leaving Pos unchanged.
    if (!bReadable || BytesToRead < 0 || Pos + BytesToRead > FileSize)
    {
        return false;
    }
    if (BytesToRead == 0)
    {
        return true;
    }
    // For a request larger than a line, a cached tail at Pos is copied first, and the rest is read
    // directly without filling any line.
    if (BytesToRead > LineSize)
    {
        const int32 Line = FindLine();
        if (Line != INDEX_NONE)
        {
            const int64 Cached = LineEnd[Line] - Pos;
            FMemory::Memcpy(Destination, Lines[Line] + (Pos - LineStart[Line]), static_cast<SIZE_T>(Cached));
            Pos += Cached;
            Destination += Cached;
            BytesToRead -= Cached;
        }
        if (!InnerSeek(Pos))
        {
            return false;
        }
        const bool bResult = Inner->Read(Destination, BytesToRead);
        if (bResult)
        {
            InnerPos += BytesToRead;
            Pos += BytesToRead;
        }
        else
        {
            InnerPos = -1;
        }
        return bResult;
    }
    // A small read can span two blocks: it copies the rest of one line, then finds or fills the
    // next block and continues from there.
    while (BytesToRead > 0)
    {
        int32 Line = FindLine();
        if (Line == INDEX_NONE)
        {
            Line = FillLine();
            if (Line == INDEX_NONE)
            {
                return false;
            }
        }
        const int64 Available = LineEnd[Line] - Pos;
        const int64 Copy = Available < BytesToRead ? Available : BytesToRead;
        FMemory::Memcpy(Destination, Lines[Line] + (Pos - LineStart[Line]), static_cast<SIZE_T>(Copy));
        Pos += Copy;
        Destination += Copy;
        BytesToRead -= Copy;
    }
    return true;
}

bool FCachedReadHandle::Write(const uint8* Source, int64 BytesToWrite)
{
    // A negative size fails, and writing to a handle not opened for writing also fails.
    if (!bWritable || BytesToWrite < 0)
    {
        return false;
    }
    if (BytesToWrite == 0)
    {
        return true;
    }
    if (!InnerSeek(Pos))
    {
        return false;
    }
    if (!Inner->Write(Source, BytesToWrite))
    {
        InnerPos = -1;
        return false;
    }
    Pos += BytesToWrite;
    // Writing past the end grows the cached FileSize, so later seeks and reads can reach the new
    // bytes.
    if (Pos > FileSize)
    {
        FileSize = Pos;
    }
    // Every line is emptied, because any of them may hold bytes that this write has just replaced.
    for (int32 Line = 0; Line < NumLines; ++Line)
    {
        LineStart[Line] = -1;
        LineEnd[Line] = -1;
    }
    InnerPos = Pos;
    return true;
}

bool FCachedReadFileLayer::ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine)
{
    // Wrapping is accepted whatever the lower layer or command line.
    return true;
}

bool FCachedReadFileLayer::Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine)
{
    // The lower layer must be attached before any other call, since every operation forwards
    // through Lower.
    Lower = LowerLevel;
    return Lower != nullptr;
}

// Operations on names pass straight to the lower layer; only the handles that are opened are
// cached.
bool FCachedReadFileLayer::IsFile(const TCHAR* Filename) { return Lower->IsFile(Filename); }
int64 FCachedReadFileLayer::GetFileSize(const TCHAR* Filename) { return Lower->GetFileSize(Filename); }
bool FCachedReadFileLayer::DeleteFile(const TCHAR* Filename) { return Lower->DeleteFile(Filename); }
bool FCachedReadFileLayer::IsReadOnly(const TCHAR* Filename) { return Lower->IsReadOnly(Filename); }
bool FCachedReadFileLayer::MoveFile(const TCHAR* To, const TCHAR* From) { return Lower->MoveFile(To, From); }

bool FCachedReadFileLayer::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
    return Lower->SetReadOnly(Filename, bNewReadOnlyValue);
}

FDateTime FCachedReadFileLayer::GetModifiedTime(const TCHAR* Filename) { return Lower->GetModifiedTime(Filename); }
void FCachedReadFileLayer::SetModifiedTime(const TCHAR* Filename, FDateTime DateTime) { Lower->SetModifiedTime(Filename, DateTime); }
FDateTime FCachedReadFileLayer::GetAccessedTime(const TCHAR* Filename) { return Lower->GetAccessedTime(Filename); }
FString FCachedReadFileLayer::GetNameAsStored(const TCHAR* Filename) { return Lower->GetNameAsStored(Filename); }

IPlatformFileHandle* FCachedReadFileLayer::OpenForRead(const TCHAR* Filename)
{
    IPlatformFileHandle* Handle = Lower->OpenForRead(Filename);
    // A read handle is readable but not writable, and it owns the lower handle.
    return Handle != nullptr ? new FCachedReadHandle(Handle, true, false) : nullptr;
}

IPlatformFileHandle* FCachedReadFileLayer::OpenForWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead)
{
    IPlatformFileHandle* Handle = Lower->OpenForWrite(Filename, bAppend, bAllowRead);
    // A write handle can also read only when bAllowRead is set; it owns the lower handle.
    return Handle != nullptr ? new FCachedReadHandle(Handle, bAllowRead, true) : nullptr;
}

bool FCachedReadFileLayer::IsDirectory(const TCHAR* Directory) { return Lower->IsDirectory(Directory); }
bool FCachedReadFileLayer::MakeDirectory(const TCHAR* Directory) { return Lower->MakeDirectory(Directory); }
bool FCachedReadFileLayer::RemoveDirectory(const TCHAR* Directory) { return Lower->RemoveDirectory(Directory); }

bool FCachedReadFileLayer::VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    return Lower->VisitDirectory(Directory, Visitor);
}

// The tree and copy operations are forwarded whole, so their file handles come from the lower
// layer and are not cached.
bool FCachedReadFileLayer::VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    return Lower->VisitDirectoryTree(Directory, Visitor);
}

bool FCachedReadFileLayer::RemoveDirectoryTree(const TCHAR* Directory) { return Lower->RemoveDirectoryTree(Directory); }
bool FCachedReadFileLayer::MakeDirectoryTree(const TCHAR* Directory) { return Lower->MakeDirectoryTree(Directory); }
bool FCachedReadFileLayer::CopyOneFile(const TCHAR* To, const TCHAR* From) { return Lower->CopyOneFile(To, From); }

bool FCachedReadFileLayer::CopyTree(const TCHAR* DestinationDirectory, const TCHAR* SourceDirectory, bool bOverwriteAllExisting)
{
    return Lower->CopyTree(DestinationDirectory, SourceDirectory, bOverwriteAllExisting);
}

FString FCachedReadFileLayer::ToExternalReadPath(const TCHAR* Filename) { return Lower->ToExternalReadPath(Filename); }
FString FCachedReadFileLayer::ToExternalWritePath(const TCHAR* Filename) { return Lower->ToExternalWritePath(Filename); }

bool FCachedReadFileLayer::SendServerMessage(const FString& Message, IServerMessageReplyHandler* ReplyHandler)
{
    return Lower->SendServerMessage(Message, ReplyHandler);
}

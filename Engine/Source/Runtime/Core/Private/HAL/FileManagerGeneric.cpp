// The file manager keeps no state of its own: the top layer of the platform-file chain is
// fetched anew for every call.
#include "HAL/FileManagerGeneric.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/Memory.h"
#include "HAL/PlatformFileStack.h"
#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"
#include "Misc/FatalError.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogFileManager, Log, VeryVerbose)

namespace
{
    FORCEINLINE IPlatformFile& TopLayer()
    {
        return FPlatformFileStack::Get().GetTop();
    }

    // A signed game file: one whose whole-file digest was recorded. It is never written or
    // deleted through the file manager.
    bool HasRecordedDigest(const TCHAR* Filename)
    {
        // Only whether a hash is recorded matters here; the hash value is not used.
        return FSha1Hasher::FindFileHash(Filename);
    }

    // Pause before the single retry of a failed delete or move in Move.
    constexpr float RetryDelaySeconds = 0.5f;
    // Bytes read and written per step by CopyWithProgress; progress is polled at most once per
    // chunk.
    constexpr int64 ProgressCopyChunk = 32768;

    // Collects the plain names of a directory's entries for FindNames.
    class FFindNamesVisitor final : public IDirectoryVisitor
    {
    public:
        // Result and Wildcard are held by reference, so the visitor must not outlive them;
        // FindNames keeps both on its own stack for the whole visit.
        FFindNamesVisitor(TArray<FString>& InResult, const FString& InWildcard, bool bInFiles, bool bInDirectories)
            : Result(InResult)
            , Wildcard(InWildcard)
            , bFiles(bInFiles)
            , bDirectories(bInDirectories)
        {
        }

        virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            // Directories are added whenever wanted, without the wildcard test; files are added
            // only when their clean name matches ignoring case. With "*.txt", file "a.TXT" and
            // directory "b" are both added.
            if (bIsDirectory ? bDirectories : bFiles)
            {
                const FString CleanName = FPathHelpers::GetCleanFilename(FString(FilenameOrDirectory));
                if (bIsDirectory || CleanName.MatchesPattern(Wildcard, ESearchCase::IgnoreCase))
                {
                    Result.Add(CleanName);
                }
            }
            // Returning true keeps the visit going over every entry.
            return true;
        }

    private:
        TArray<FString>& Result;
        const FString& Wildcard;
        bool bFiles;
        bool bDirectories;
    };

    // A slash is added only if Directory lacks one, so "Dir" and "Dir/" both join with "a" as
    // "Dir/a".
    FString JoinDirectory(const FString& Directory, const TCHAR* Name)
    {
        FString Result = Directory;
        if (!Result.EndsWith(TEXT("/")) && !Result.EndsWith(TEXT("\\")))
        {
            Result += TEXT("/");
        }
        Result += Name;
        return Result;
    }
}

IFileManager& IFileManager::Get()
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static FFileManagerGeneric Instance;
    return Instance;
}

// ---------------------------------------------------------------------------------------
// Reader archive

FGenericFileReaderArchive::FGenericFileReaderArchive(IPlatformFileHandle* InHandle, const TCHAR* InFilename, int64 InSize)
    : Filename(InFilename)
    , Size(InSize)
    , Pos(0)
    , BufferBase(0)
    , BufferCount(0)
    , Handle(InHandle)
{
    // The buffer window starts empty at offset 0, so the first Serialize fills it.
    SetIsLoading(true);
    SetIsPersistent(true);
}

FGenericFileReaderArchive::~FGenericFileReaderArchive()
{
    // The archive owns Handle, so closing deletes it.
    CloseLowLevel();
}

bool FGenericFileReaderArchive::SeekLowLevel(int64 InPos)
{
    // After close, Handle is null and every seek fails.
    return Handle != nullptr && Handle->SeekTo(InPos);
}

void FGenericFileReaderArchive::CloseLowLevel()
{
    delete Handle;
    Handle = nullptr;
}

void FGenericFileReaderArchive::ReadLowLevel(uint8* Destination, int64 Count, int64& BytesRead)
{
    // A read is all or nothing: BytesRead is Count on success and 0 otherwise, never a partial
    // count.
    BytesRead = (Handle != nullptr && Handle->Read(Destination, Count)) ? Count : 0;
}

void FGenericFileReaderArchive::Seek(int64 InPos)
{
    // The position moves and the window is emptied even when the low-level seek fails; the failure
    // shows only in the error flag.
    if (!SeekLowLevel(InPos))
    {
        SetError();
    }
    Pos = InPos;
    BufferBase = InPos;
    BufferCount = 0;
}

bool FGenericFileReaderArchive::Close()
{
    CloseLowLevel();
    // Close reports false if any earlier read or seek failed.
    return !bIsError;
}

void FGenericFileReaderArchive::InternalPrecache(int64 PrecacheOffset, int64 MaxCount)
{
    // The buffer holds bytes BufferBase up to BufferBase+BufferCount; a request for the same base
    // is served from it.
    if (BufferBase == PrecacheOffset && BufferCount > 0)
    {
        return;
    }
    BufferBase = PrecacheOffset;
    // Count runs to the next BufferSize boundary through a mask, which needs BufferSize to be a
    // power of two. With 1024, offset 1500 gives 1024 - 476 = 548 bytes, before capping by
    // MaxCount and the bytes left in the file.
    int64 Count = BufferSize - (PrecacheOffset & (BufferSize - 1));
    if (MaxCount < Count)
    {
        Count = MaxCount;
    }
    if (Size - PrecacheOffset < Count)
    {
        Count = Size - PrecacheOffset;
    }
    // An offset at or past the end gives an empty window.
    BufferCount = Count > 0 ? Count : 0;
    if (BufferCount == 0)
    {
        return;
    }
    // The handle stands where the last read or seek left it, which is the logical position.
    int64 BytesRead = 0;
    ReadLowLevel(Buffer, BufferCount, BytesRead);
    if (BytesRead != BufferCount)
    {
        SetError();
    }
}

void FGenericFileReaderArchive::Serialize(void* Data, int64 Count)
{
    uint8* Destination = static_cast<uint8*>(Data);
    while (Count > 0)
    {
        // Bytes already buffered at or after Pos.
        int64 Copy = BufferBase + BufferCount - Pos;
        if (Count < Copy)
        {
            Copy = Count;
        }
        if (Copy <= 0)
        {
            // A request of at least BufferSize bytes skips the buffer and reads straight into the
            // destination, leaving an empty window at the new Pos.
            if (Count >= BufferSize)
            {
                int64 BytesRead = 0;
                ReadLowLevel(Destination, Count, BytesRead);
                if (BytesRead != Count)
                {
                    SetError();
                }
                Pos += Count;
                BufferBase = Pos;
                BufferCount = 0;
                return;
            }
            // Otherwise the window is refilled from Pos. If nothing can be buffered, as when
            // reading past the end, the error is set and the rest of Data stays unwritten.
            InternalPrecache(Pos, 0x7fffffff);
            Copy = BufferBase + BufferCount - Pos;
            if (Count < Copy)
            {
                Copy = Count;
            }
            if (Copy <= 0)
            {
                SetError();
                return;
            }
        }
        // For example, a window at 0 holding 100 bytes, Pos 90 and Count 30 copies 10 bytes, then
        // refills from 100 for the other 20.
        FMemory::Memcpy(Destination, Buffer + (Pos - BufferBase), static_cast<SIZE_T>(Copy));
        Pos += Copy;
        Destination += Copy;
        Count -= Copy;
    }
}

// ---------------------------------------------------------------------------------------
// Writer archive

FGenericFileWriterArchive::FGenericFileWriterArchive(IPlatformFileHandle* InHandle, const TCHAR* InFilename, int64 InPos)
    : Filename(InFilename)
    , Pos(InPos)
    , BufferCount(0)
    , Handle(InHandle)
{
    // Pos starts at the handle's offset as given by OpenWriter, with an empty buffer.
    SetIsSaving(true);
    SetIsPersistent(true);
}

FGenericFileWriterArchive::~FGenericFileWriterArchive()
{
    // Pending bytes are written before the handle is deleted, so buffered data reaches the file
    // even without Close.
    Flush();
    CloseLowLevel();
}

bool FGenericFileWriterArchive::SeekLowLevel(int64 InPos)
{
    return Handle != nullptr && Handle->SeekTo(InPos);
}

bool FGenericFileWriterArchive::CloseLowLevel()
{
    delete Handle;
    Handle = nullptr;
    // Deleting the handle cannot report failure, so this always succeeds.
    return true;
}

bool FGenericFileWriterArchive::WriteLowLevel(const uint8* Source, int64 Count)
{
    return Handle != nullptr && Handle->Write(Source, Count);
}

void FGenericFileWriterArchive::Serialize(void* Data, int64 Count)
{
    if (Count <= 0)
    {
        return;
    }
    const uint8* Source = static_cast<const uint8*>(Data);
    // Pos grows by the full count at once, buffered or not, so it tracks the logical end of what
    // was written.
    Pos += Count;
    // Small writes go through the buffer, which is written out whenever it fills. With a 1024-byte
    // buffer holding 1000 bytes, writing 100 fills it with 24, writes it, and keeps 76.
    if (Count < BufferSize)
    {
        int64 Free = BufferSize - BufferCount;
        while (Count > Free)
        {
            FMemory::Memcpy(Buffer + BufferCount, Source, static_cast<SIZE_T>(Free));
            if (!WriteLowLevel(Buffer, BufferSize))
            {
                SetError();
            }
            BufferCount = 0;
            Source += Free;
            Count -= Free;
            Free = BufferSize;
        }
        FMemory::Memcpy(Buffer + BufferCount, Source, static_cast<SIZE_T>(Count));
        BufferCount += Count;
    }
    else
    {
        // Flushing first keeps earlier buffered bytes ahead of this direct write.
        Flush();
        if (!WriteLowLevel(Source, Count))
        {
            SetError();
        }
    }
}

int64 FGenericFileWriterArchive::GetTotalSize()
{
    // Flushing makes the handle's size include buffered bytes; -1 means the handle is closed.
    Flush();
    return Handle != nullptr ? Handle->Size() : -1;
}

void FGenericFileWriterArchive::Seek(int64 InPos)
{
    // Buffered bytes must land at the old position before the handle moves.
    Flush();
    if (!SeekLowLevel(InPos))
    {
        SetError();
    }
    Pos = InPos;
}

void FGenericFileWriterArchive::Flush()
{
    if (BufferCount > 0 && !WriteLowLevel(Buffer, BufferCount))
    {
        SetError();
    }
    // The buffer is emptied in either case; a failed write shows only through the error flag.
    BufferCount = 0;
}

bool FGenericFileWriterArchive::Close()
{
    Flush();
    if (!CloseLowLevel())
    {
        SetError();
    }
    return !bIsError;
}

// ---------------------------------------------------------------------------------------
// Dummy writer

FArchiveFileWriterDummy::FArchiveFileWriterDummy(bool bRefuseWrites)
    : Pos(0)
{
    SetIsSaving(true);
    SetIsPersistent(true);
    // With the error set from the start, Close returns false, so callers see the refusal.
    if (bRefuseWrites)
    {
        SetError();
    }
}

void FArchiveFileWriterDummy::Serialize(void* Data, int64 Count)
{
    // Only the position is counted; no bytes are kept.
    Pos += Count;
}

bool FArchiveFileWriterDummy::Close()
{
    return !bIsError;
}

FString FArchiveFileWriterDummy::GetDebugName() const
{
    return FString(TEXT("FArchiveFileWriterDummy"));
}

// ---------------------------------------------------------------------------------------
// File manager

void FFileManagerGeneric::EnableSandbox(bool bEnabled)
{
    TopLayer().EnableSandbox(bEnabled);
}

bool FFileManagerGeneric::IsSandboxOn()
{
    return TopLayer().IsSandboxOn();
}

FArchive* FFileManagerGeneric::OpenReader(const TCHAR* Filename, uint32 ReadFlags)
{
    IPlatformFileHandle* Handle = TopLayer().OpenForRead(Filename);
    if (Handle == nullptr)
    {
        // With ReadNoFail a missing file is fatal instead of yielding nullptr.
        if (ReadFlags & EFileReadFlags::ReadNoFail)
        {
            VT_FATAL_ERROR(TEXT("Failed to read file: %s"), Filename);
        }
        return nullptr;
    }
    // The archive takes ownership of the handle; the file size is read once, at open.
    return new FGenericFileReaderArchive(Handle, Filename, Handle->Size());
}

FArchive* FFileManagerGeneric::OpenWriter(const TCHAR* Filename, uint32 WriteFlags)
{
    // Writes are refused only when the digest is recorded and the file exists, GetFileSize
    // returning -1 for a missing one.
    if (HasRecordedDigest(Filename) && GetFileSize(Filename) != -1)
    {
        // The file stays untouched; the archive reports the refusal through its error flag.
        VT_LOG(LogFileManager, Warning, TEXT("Cannot write %s: the file has a recorded digest"), Filename);
        return new FArchiveFileWriterDummy(true);
    }
    // The parent directory tree is made first, so a file can be created in a directory that does
    // not exist yet.
    MakeDirectory(*FPathHelpers::GetPath(FString(Filename)), true);
    IPlatformFile& Layer = TopLayer();
    if (WriteFlags & EFileWriteFlags::WriteEvenIfReadOnly)
    {
        Layer.SetReadOnly(Filename, false);
    }
    const bool bAppend = (WriteFlags & EFileWriteFlags::WriteAppend) != 0;
    IPlatformFileHandle* Handle = Layer.OpenForWrite(Filename, bAppend, (WriteFlags & EFileWriteFlags::WriteAllowRead) != 0);
    if (Handle == nullptr)
    {
        if (WriteFlags & EFileWriteFlags::WriteNoFail)
        {
            VT_FATAL_ERROR(TEXT("Failed to create file: %s"), Filename);
        }
        return nullptr;
    }
    // The layer's append handle starts at offset 0; appending means writing after the
    // existing contents.
    if (bAppend && !Handle->SeekFromEnd(0))
    {
        // No archive owns the handle yet, so it is freed here.
        delete Handle;
        if (WriteFlags & EFileWriteFlags::WriteNoFail)
        {
            VT_FATAL_ERROR(TEXT("Failed to create file: %s"), Filename);
        }
        return nullptr;
    }
    // The writer's Pos starts at 0 for a new file, or at the old size when appending.
    return new FGenericFileWriterArchive(Handle, Filename, Handle->Position());
}

bool FFileManagerGeneric::IsReadOnly(const TCHAR* Filename)
{
    return TopLayer().IsReadOnly(Filename);
}

bool FFileManagerGeneric::Delete(const TCHAR* Filename, bool bRequireExists, bool bEvenReadOnly, bool bQuiet)
{
    // Files with a recorded digest are never deleted; this reports false.
    if (HasRecordedDigest(Filename))
    {
        return false;
    }
    IPlatformFile& Layer = TopLayer();
    // A missing file counts as success unless bRequireExists is set.
    if (!Layer.IsFile(Filename))
    {
        return !bRequireExists;
    }
    if (bEvenReadOnly)
    {
        Layer.SetReadOnly(Filename, false);
    }
    return Layer.DeleteFile(Filename);
}

ECopyResult FFileManagerGeneric::Copy(const TCHAR* Destination, const TCHAR* Source, bool bReplace, bool bEvenIfReadOnly,
    bool bCopyAttributes, ICopyProgress* Progress)
{
    const FString FullDestination = FPathHelpers::ConvertRelativePathToFull(FString(Destination));
    const FString FullSource = FPathHelpers::ConvertRelativePathToFull(FString(Source));
    // Full paths are compared ignoring case, so "a/B.txt" onto "A/b.txt" fails rather than
    // overwriting the source with itself.
    if (FullDestination.Equals(FullSource, ESearchCase::IgnoreCase))
    {
        return CopyFailed;
    }
    IPlatformFile& Layer = TopLayer();
    // Without bReplace an existing destination is never touched, whichever way is taken.
    if (!bReplace && Layer.IsFile(Destination))
    {
        return CopyFailed;
    }
    if (Progress != nullptr)
    {
        // Failure or cancellation here returns before any attributes are copied.
        const ECopyResult Result = CopyWithProgress(Destination, Source, bReplace, bEvenIfReadOnly, Progress);
        if (Result != CopyOk)
        {
            return Result;
        }
    }
    else
    {
        if (bEvenIfReadOnly)
        {
            // Clearing read-only first lets the platform copy overwrite a protected destination.
            Layer.SetReadOnly(Destination, false);
        }
        MakeDirectory(*FPathHelpers::GetPath(FString(Destination)), true);
        if (!Layer.CopyOneFile(Destination, Source))
        {
            return CopyFailed;
        }
    }
    if (bCopyAttributes)
    {
        // Only the read-only flag is carried from source to destination.
        IPlatformFile& AttributeLayer = TopLayer();
        AttributeLayer.SetReadOnly(Destination, AttributeLayer.IsReadOnly(Source));
    }
    return CopyOk;
}

ECopyResult FFileManagerGeneric::CopyWithProgress(const TCHAR* Destination, const TCHAR* Source, bool bReplace,
    bool bEvenIfReadOnly, ICopyProgress* Progress)
{
    // A cancel at 0 returns before either file is opened, so the destination is untouched.
    if (!Progress->Poll(0.0f))
    {
        return CopyCancelled;
    }
    FArchive* Reader = OpenReader(Source, EFileReadFlags::None);
    if (Reader == nullptr)
    {
        return CopyFailed;
    }
    uint32 WriteFlags = EFileWriteFlags::None;
    if (!bReplace)
    {
        WriteFlags |= EFileWriteFlags::WriteNoReplaceExisting;
    }
    if (bEvenIfReadOnly)
    {
        WriteFlags |= EFileWriteFlags::WriteEvenIfReadOnly;
    }
    FArchive* Writer = OpenWriter(Destination, WriteFlags);
    if (Writer == nullptr)
    {
        delete Reader;
        return CopyFailed;
    }

    ECopyResult Result = CopyOk;
    const int64 Size = Reader->GetTotalSize();
    uint8* Buffer = static_cast<uint8*>(FMemory::Malloc(ProgressCopyChunk));
    int64 LastPercent = 0;
    // For example, Size 100000 gives chunks of 32768, 32768, 32768 and 1696. Percent is taken
    // before each chunk is added, so it is 0, 32, 65 and 98; polls happen at 0.32, 0.65 and 0.98,
    // since 0 equals the starting LastPercent.
    for (int64 Position = 0; Position < Size;)
    {
        const int64 Chunk = Size - Position < ProgressCopyChunk ? Size - Position : ProgressCopyChunk;
        Reader->Serialize(Buffer, Chunk);
        Writer->Serialize(Buffer, Chunk);
        if (Reader->HasError() || Writer->HasError())
        {
            Result = CopyFailed;
            break;
        }
        // Size is above 0 inside the loop, so there is no division by zero; an empty source skips
        // the loop.
        const int64 Percent = Position * 100 / Size;
        if (Percent != LastPercent)
        {
            LastPercent = Percent;
            if (!Progress->Poll(static_cast<float>(Percent) * 0.01f))
            {
                Result = CopyCancelled;
                break;
            }
        }
        Position += Chunk;
    }
    FMemory::Free(Buffer);

    // On failure the writer is deleted without Close; its destructor still flushes before the
    // partial file is deleted.
    if (Result == CopyOk && !Writer->Close())
    {
        Result = CopyFailed;
    }
    delete Writer;
    if (Result != CopyOk)
    {
        // The destination did not exist before (or the caller asked to replace it), so what
        // is there now is this copy's partial output.
        Delete(Destination, false, false, false);
    }
    else if (!Reader->Close())
    {
        Result = CopyFailed;
    }
    delete Reader;
    // A cancel here comes after the copy is complete and closed, so the destination is kept.
    if (Result == CopyOk && !Progress->Poll(1.0f))
    {
        Result = CopyCancelled;
    }
    return Result;
}

bool FFileManagerGeneric::Move(const TCHAR* Destination, const TCHAR* Source, bool bReplace, bool bEvenIfReadOnly,
    bool bMoveAttributes, bool bDoNotRetry)
{
    // Deleting the destination of a move onto itself would delete the only copy.
    if (FPathHelpers::ConvertRelativePathToFull(FString(Destination)).Equals(
            FPathHelpers::ConvertRelativePathToFull(FString(Source)), ESearchCase::CaseSensitive))
    {
        return false;
    }
    // The destination's parent directory is made before any delete or move.
    MakeDirectory(*FPathHelpers::GetPath(FString(Destination)), true);
    if (TopLayer().IsFile(Destination))
    {
        if (!bReplace)
        {
            return false;
        }
        // A failed delete is retried once after the pause. With bDoNotRetry set, a failed delete
        // is not retried and the move is still attempted.
        if (!TopLayer().DeleteFile(Destination) && !bDoNotRetry)
        {
            FPlatformProcess::SleepSeconds(RetryDelaySeconds);
            if (!TopLayer().DeleteFile(Destination))
            {
                return false;
            }
        }
    }
    // The move is tried once, or twice with the pause between, unless bDoNotRetry is set.
    if (TopLayer().MoveFile(Destination, Source))
    {
        return true;
    }
    if (bDoNotRetry)
    {
        return false;
    }
    FPlatformProcess::SleepSeconds(RetryDelaySeconds);
    return TopLayer().MoveFile(Destination, Source);
}

bool FFileManagerGeneric::IsDirectory(const TCHAR* Path)
{
    return TopLayer().IsDirectory(Path);
}

bool FFileManagerGeneric::MakeDirectory(const TCHAR* Path, bool bTree)
{
    // With bTree, every missing parent is made too.
    return bTree ? TopLayer().MakeDirectoryTree(Path) : TopLayer().MakeDirectory(Path);
}

bool FFileManagerGeneric::RemoveDirectory(const TCHAR* Path, bool bRequireExists, bool bTree)
{
    IPlatformFile& Layer = TopLayer();
    if (bTree ? Layer.RemoveDirectoryTree(Path) : Layer.RemoveDirectory(Path))
    {
        return true;
    }
    // A failed removal still counts as success when the directory is absent and bRequireExists is
    // false.
    return !bRequireExists && !Layer.IsDirectory(Path);
}

void FFileManagerGeneric::FindNames(TArray<FString>& Result, const TCHAR* Pattern, bool bFiles, bool bDirectories)
{
    FString Normalized = Pattern;
    // Backslashes become slashes, so GetPath and GetCleanFilename split "Dir\\*.txt" into "Dir"
    // and "*.txt".
    Normalized.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    FString Wildcard = FPathHelpers::GetCleanFilename(Normalized);
    // "*.*" would otherwise match only names containing a dot; both forms here mean every name.
    // Results are appended to Result, not cleared.
    if (Wildcard.Equals(FString(TEXT("*")), ESearchCase::IgnoreCase) || Wildcard.Equals(FString(TEXT("*.*")), ESearchCase::IgnoreCase))
    {
        Wildcard = TEXT("*");
    }
    const FString Directory = FPathHelpers::GetPath(Normalized);
    FFindNamesVisitor Visitor(Result, Wildcard, bFiles, bDirectories);
    TopLayer().VisitDirectory(*Directory, Visitor);
}

void FFileManagerGeneric::FindNamesRecursiveStep(TArray<FString>& Result, const FString& Directory, const TCHAR* Pattern,
    bool bFiles, bool bDirectories)
{
    TArray<FString> Found;
    // FindNames gives clean names, so each is joined back onto Directory to form a full path.
    FindNames(Found, *JoinDirectory(Directory, Pattern), bFiles, bDirectories);
    for (const FString& Name : Found)
    {
        Result.Add(JoinDirectory(Directory, *Name));
    }
    TArray<FString> SubDirectories;
    // Subdirectories are listed with "*" whatever Pattern is, so the recursion reaches every
    // directory. Each directory's own matches come before those of its children.
    FindNames(SubDirectories, *JoinDirectory(Directory, TEXT("*")), false, true);
    for (const FString& Name : SubDirectories)
    {
        FindNamesRecursiveStep(Result, JoinDirectory(Directory, *Name), Pattern, bFiles, bDirectories);
    }
}

void FFileManagerGeneric::FindNamesRecursive(TArray<FString>& Result, const TCHAR* StartDirectory, const TCHAR* Pattern,
    bool bFiles, bool bDirectories, bool bClearFirst)
{
    if (bClearFirst)
    {
        // Without bClearFirst, new names are appended after any already in Result.
        Result.Empty();
    }
    FindNamesRecursiveStep(Result, FString(StartDirectory), Pattern, bFiles, bDirectories);
}

bool FFileManagerGeneric::VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    return TopLayer().VisitDirectory(Directory, Visitor);
}

bool FFileManagerGeneric::VisitDirectoryTree(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    return TopLayer().VisitDirectoryTree(Directory, Visitor);
}

double FFileManagerGeneric::GetAgeSeconds(const TCHAR* Filename)
{
    if (!TopLayer().IsFile(Filename))
    {
        return -1.0;
    }
    // The 1e-7 factor treats a tick as 100 ns, so 36,000,000,000 ticks give 3600 seconds; a
    // missing file gives -1.
    const int64 AgeTicks = FDateTime::UtcNow().GetTicks() - GetModifiedTime(Filename).GetTicks();
    return static_cast<double>(AgeTicks) * 1e-7;
}

FDateTime FFileManagerGeneric::GetModifiedTime(const TCHAR* Filename)
{
    IPlatformFile& Layer = TopLayer();
    // A missing file yields FDateTime(0) rather than a failure.
    return Layer.IsFile(Filename) ? Layer.GetModifiedTime(Filename) : FDateTime(0);
}

bool FFileManagerGeneric::SetModifiedTime(const TCHAR* Filename, FDateTime DateTime)
{
    IPlatformFile& Layer = TopLayer();
    if (!Layer.IsFile(Filename))
    {
        return false;
    }
    // The platform call's outcome is not checked; true means only that the file exists.
    Layer.SetModifiedTime(Filename, DateTime);
    return true;
}

FDateTime FFileManagerGeneric::GetAccessedTime(const TCHAR* Filename)
{
    IPlatformFile& Layer = TopLayer();
    return Layer.IsFile(Filename) ? Layer.GetAccessedTime(Filename) : FDateTime(0);
}

FString FFileManagerGeneric::ToRelativePath(const TCHAR* Filename)
{
    FString Result = Filename;
    Result.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    FString Root = FPathHelpers::RootDir();
    Root.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    // Try the root, then each of its ancestors, as a prefix of the path.
    while (Root.FindChar('/') != INDEX_NONE)
    {
        if (Result.StartsWith(Root, ESearchCase::IgnoreCase))
        {
            FPathHelpers::MakePathRelativeTo(Result, FString(FPlatformProcess::GetExecutableDir()));
            break;
        }
        const int32 LastSlash = Root.FindLastChar('/');
        int32 PreviousSlash = INDEX_NONE;
        for (int32 Index = LastSlash - 1; Index >= 0; --Index)
        {
            if (Root[Index] == '/')
            {
                PreviousSlash = Index;
                break;
            }
        }
        // Root is cut back to its parent directory with the trailing slash kept; "/a/b/" becomes
        // "/a/".
        Root = PreviousSlash != INDEX_NONE ? Root.Left(PreviousSlash + 1) : FString();
    }
    return Result;
}

FString FFileManagerGeneric::ToExternalReadPath(const TCHAR* Filename)
{
    return TopLayer().ToExternalReadPath(Filename);
}

FString FFileManagerGeneric::ToExternalWritePath(const TCHAR* Filename)
{
    return TopLayer().ToExternalWritePath(Filename);
}

int64 FFileManagerGeneric::GetFileSize(const TCHAR* Filename)
{
    return TopLayer().GetFileSize(Filename);
}

bool FFileManagerGeneric::SendServerMessage(const FString& Message, IServerMessageReplyHandler* ReplyHandler)
{
    return TopLayer().SendServerMessage(Message, ReplyHandler);
}

FString FFileManagerGeneric::GetNameAsStored(const TCHAR* Filename)
{
    return TopLayer().GetNameAsStored(Filename);
}

// The physical platform-file layer over the Win32 file functions. Every file operation
// passes its path through NormalizeFilePath and every directory operation through
// NormalizeDirectoryPath, both virtual so a derived layer can change the rule.
#include "Windows/WindowsPlatformFile.h"
#include "HAL/PlatformFile.h"
#include "Misc/Paths.h"

#include "Win32File.h"

namespace
{
    // Transfers are split into pieces of at most this many bytes, one Win32 call each.
    constexpr int64 TransferPieceSize = 1024 * 1024;

    // Built once on first call and shared by the time conversions below.
    const FDateTime& UnixEpoch()
    {
        static const FDateTime Epoch(1970, 1, 1);
        return Epoch;
    }

    // Either separator counts, as paths handled here may still hold backslashes.
    bool EndsWithSeparator(const FString& Path)
    {
        return Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) || Path.EndsWith(TEXT("\\"), ESearchCase::CaseSensitive);
    }

    // Puts Left in front of Result, with a '/' between unless Left already ends in one.
    void PrependComponent(const FString& Left, FString& Result)
    {
        // Example: Left "c:" with Result "Dir/File.txt" gives "c:/Dir/File.txt"; Left "/" gives
        // "/Dir/File.txt" with no doubled slash.
        if (Result.IsEmpty())
        {
            Result = Left;
        }
        else if (EndsWithSeparator(Left))
        {
            Result = Left + Result;
        }
        else
        {
            Result = Left + TEXT("/") + Result;
        }
    }

    // Owns one Win32 file handle and closes it in the destructor, so deleting the object returned
    // by OpenForRead or OpenForWrite closes the file.
    class FPhysicalFileHandle final : public IPlatformFileHandle
    {
    public:
        explicit FPhysicalFileHandle(HANDLE InFileHandle)
            : FileHandle(InFileHandle)
        {
        }

        virtual ~FPhysicalFileHandle() override
        {
            CloseHandle(FileHandle);
        }

        virtual int64 Position() override
        {
            LONG High = 0;
            // A zero move from FILE_CURRENT reads the pointer without changing it, and the high 32
            // bits come back in High.
            const DWORD Low = SetFilePointer(FileHandle, 0, &High, FILE_CURRENT);
            // The low word can legitimately equal INVALID_SET_FILE_POINTER for large offsets, so
            // the call counts as failed only when an error is also set.
            if (Low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
            {
                return -1;
            }
            // High and Low rejoin into 64 bits: High 1 and Low 16 give 4294967312.
            return static_cast<int64>((static_cast<uint64>(static_cast<uint32>(High)) << 32) | Low);
        }

        virtual bool SeekTo(int64 NewPosition) override
        {
            return Seek(NewPosition, FILE_BEGIN);
        }

        virtual bool SeekFromEnd(int64 RelativeToEnd) override
        {
            return Seek(RelativeToEnd, FILE_END);
        }

        // The size from the file's record: the same answer as seeking to the end and back,
        // without moving the file pointer.
        virtual int64 Size() override
        {
            LARGE_INTEGER Result;
            return GetFileSizeEx(FileHandle, &Result) ? static_cast<int64>(Result.QuadPart) : -1;
        }

        virtual bool Read(uint8* Destination, int64 BytesToRead) override
        {
            // Example with 1 MiB pieces: 2.5 MiB takes three calls of 1, 1 and 0.5 MiB. A short
            // read, as at end of file, fails the whole call, and a count of zero or less succeeds
            // with no call.
            while (BytesToRead > 0)
            {
                const DWORD Piece = static_cast<DWORD>(BytesToRead < TransferPieceSize ? BytesToRead : TransferPieceSize);
                DWORD Transferred = 0;
                if (!ReadFile(FileHandle, Destination, Piece, &Transferred, nullptr) || Transferred != Piece)
                {
                    return false;
                }
                Destination += Piece;
                BytesToRead -= Piece;
            }
            return true;
        }

        virtual bool Write(const uint8* Source, int64 BytesToWrite) override
        {
            // Uses the same piecing as Read; a short write fails the call, and the earlier pieces
            // are already in the file.
            while (BytesToWrite > 0)
            {
                const DWORD Piece = static_cast<DWORD>(BytesToWrite < TransferPieceSize ? BytesToWrite : TransferPieceSize);
                DWORD Transferred = 0;
                if (!WriteFile(FileHandle, Source, Piece, &Transferred, nullptr) || Transferred != Piece)
                {
                    return false;
                }
                Source += Piece;
                BytesToWrite -= Piece;
            }
            return true;
        }

    private:
        bool Seek(int64 Distance, DWORD MoveMethod)
        {
            // The distance is split for SetFilePointer: 4294967312 gives High 1 and low 16, and a
            // negative distance keeps its sign in High.
            LONG High = static_cast<LONG>(static_cast<uint64>(Distance) >> 32);
            const DWORD Low = SetFilePointer(FileHandle, static_cast<LONG>(static_cast<uint32>(Distance)), &High, MoveMethod);
            if (Low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
            {
                return false;
            }
            const int64 NewPosition = static_cast<int64>((static_cast<uint64>(static_cast<uint32>(High)) << 32) | Low);
            return NewPosition != -1;
        }

        HANDLE FileHandle;
    };

    FDateTime DateTimeFromUnixSeconds(int64 Seconds)
    {
        // The seconds are taken as a signed 32-bit count.
        const int32 Seconds32 = static_cast<int32>(Seconds);
        return FDateTime(UnixEpoch().GetTicks() + static_cast<int64>(Seconds32) * FDateTime::TicksPerSecond);
    }
}

// Both return true unconditionally; neither LowerLevel nor the command line is looked at.
bool FPhysicalPlatformFile::ShouldWrap(IPlatformFile* LowerLevel, const TCHAR* CommandLine)
{
    return true;
}

bool FPhysicalPlatformFile::Attach(IPlatformFile* LowerLevel, const TCHAR* CommandLine)
{
    return true;
}

FString FPhysicalPlatformFile::NormalizeFilePath(const TCHAR* Filename)
{
    FString Result = Filename;
    // Backslashes become '/' before the path is made absolute, so "a\b.txt" and "a/b.txt" name the
    // same file.
    Result.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
    return FPathHelpers::ConvertRelativePathToFull(Result);
}

FString FPhysicalPlatformFile::NormalizeDirectoryPath(const TCHAR* Directory)
{
    FString Result = Directory;
    FPathHelpers::NormalizeDirectoryName(Result);
    return FPathHelpers::ConvertRelativePathToFull(Result);
}

bool FPhysicalPlatformFile::IsFile(const TCHAR* Filename)
{
    const DWORD Attributes = GetFileAttributesW(*NormalizeFilePath(Filename));
    // True only for an existing entry without the directory bit; a missing path gives false.
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int64 FPhysicalPlatformFile::GetFileSize(const TCHAR* Filename)
{
    WIN32_FILE_ATTRIBUTE_DATA Info;
    if (!GetFileAttributesExW(*NormalizeFilePath(Filename), GetFileExInfoStandard, &Info)
        || (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return -1;
    }
    // Example: high 1 and low 5 give 4294967301 bytes. A missing path or a directory gives -1.
    return static_cast<int64>((static_cast<uint64>(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow);
}

bool FPhysicalPlatformFile::DeleteFile(const TCHAR* Filename)
{
    return DeleteFileW(*NormalizeFilePath(Filename)) != FALSE;
}

bool FPhysicalPlatformFile::IsReadOnly(const TCHAR* Filename)
{
    const DWORD Attributes = GetFileAttributesW(*NormalizeFilePath(Filename));
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The destination comes first in the arguments, and MoveFileW fails if To already exists.
bool FPhysicalPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From)
{
    return MoveFileW(*NormalizeFilePath(From), *NormalizeFilePath(To)) != FALSE;
}

bool FPhysicalPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so either branch replaces the whole
    // attribute set, not just the read-only bit.
    return SetFileAttributesW(*NormalizeFilePath(Filename), bNewReadOnlyValue ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

FDateTime FPhysicalPlatformFile::GetModifiedTime(const TCHAR* Filename)
{
    struct _stat64 Info;
    if (_wstat64(*NormalizeFilePath(Filename), &Info) != 0)
    {
        // A path that cannot be read gives FDateTime(0).
        return FDateTime(0);
    }
    return DateTimeFromUnixSeconds(Info.st_mtime);
}

void FPhysicalPlatformFile::SetModifiedTime(const TCHAR* Filename, FDateTime DateTime)
{
    const FString Path = NormalizeFilePath(Filename);
    struct _stat64 Info;
    if (_wstat64(*Path, &Info) != 0)
    {
        return;
    }
    struct __utimbuf64 Times;
    // The access time is kept; only the modification time changes.
    Times.actime = Info.st_atime;
    // Ticks since the Unix epoch are divided into whole seconds, and any fraction is dropped.
    Times.modtime = (DateTime.GetTicks() - UnixEpoch().GetTicks()) / FDateTime::TicksPerSecond;
    _wutime64(*Path, &Times);
}

FDateTime FPhysicalPlatformFile::GetAccessedTime(const TCHAR* Filename)
{
    struct _stat64 Info;
    if (_wstat64(*NormalizeFilePath(Filename), &Info) != 0)
    {
        return FDateTime(0);
    }
    return DateTimeFromUnixSeconds(Info.st_atime);
}

// Rebuilds the path from the names as the file system stores them, walking from the last component
// up. Example: "c:/dir/file.txt" finds "File.txt", then "Dir", then meets "c:" and stops, giving
// "c:/Dir/File.txt". The drive part is kept as written.
FString FPhysicalPlatformFile::GetNameAsStored(const TCHAR* Filename)
{
    FString Result;
    FString Current = NormalizeFilePath(Filename);
    while (!Current.IsEmpty())
    {
        WIN32_FIND_DATAW Found;
        HANDLE Search = FindFirstFileW(*Current, &Found);
        if (Search != INVALID_HANDLE_VALUE)
        {
            PrependComponent(FString(Found.cFileName), Result);
            FindClose(Search);
        }
        const int32 LastSlash = Current.FindLastChar('/');
        const bool bHadSlash = LastSlash != INDEX_NONE;
        Current = bHadSlash ? Current.Left(LastSlash) : Current;
        // Each pass drops the last component; a remainder without a slash, or a drive such as
        // "c:", is added as written and ends the walk.
        if (!Current.IsEmpty() && (!bHadSlash || Current.EndsWith(TEXT(":"), ESearchCase::CaseSensitive)))
        {
            PrependComponent(Current, Result);
            Current.Empty();
        }
        else if (Current.IsEmpty() && LastSlash == 0)
        {
            // A path from the file-system root: the root itself has no stored name.
            PrependComponent(TEXT("/"), Result);
        }
    }
    return Result;
}

IPlatformFileHandle* FPhysicalPlatformFile::OpenForRead(const TCHAR* Filename)
{
    // FILE_SHARE_READ lets others read, but not write or delete, while the file is open; a missing
    // file gives null.
    HANDLE Handle = CreateFileW(*NormalizeFilePath(Filename), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    return Handle != INVALID_HANDLE_VALUE ? new FPhysicalFileHandle(Handle) : nullptr;
}

IPlatformFileHandle* FPhysicalPlatformFile::OpenForWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead)
{
    // Appending opens or creates the file without truncating it; otherwise any existing file is
    // truncated. Other readers are allowed only with bAllowRead.
    HANDLE Handle = CreateFileW(*NormalizeFilePath(Filename), GENERIC_WRITE, bAllowRead ? FILE_SHARE_READ : 0, nullptr,
        bAppend ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Handle != INVALID_HANDLE_VALUE ? new FPhysicalFileHandle(Handle) : nullptr;
}

bool FPhysicalPlatformFile::IsDirectory(const TCHAR* Directory)
{
    // A null or empty path counts as a directory.
    if (Directory == nullptr || *Directory == 0)
    {
        return true;
    }
    const DWORD Attributes = GetFileAttributesW(*NormalizeDirectoryPath(Directory));
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FPhysicalPlatformFile::MakeDirectory(const TCHAR* Directory)
{
    // Creates one level only, and a path that already exists counts as success.
    return CreateDirectoryW(*NormalizeDirectoryPath(Directory), nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool FPhysicalPlatformFile::RemoveDirectory(const TCHAR* Directory)
{
    // The error check applies only to a named directory; a null or empty one falls through to
    // IsDirectory, which reports true and so makes the result false.
    if (!RemoveDirectoryW(*NormalizeDirectoryPath(Directory)) && Directory != nullptr && *Directory != 0)
    {
        // Nothing is at the path, or a file stands where a folder would be: no folder is left.
        const DWORD Error = GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND)
        {
            return true;
        }
    }
    // In every other case, success means no directory is left at the path.
    return !IsDirectory(Directory);
}

bool FPhysicalPlatformFile::VisitDirectory(const TCHAR* Directory, IDirectoryVisitor& Visitor)
{
    FString Pattern = NormalizeDirectoryPath(Directory);
    if (!EndsWithSeparator(Pattern))
    {
        Pattern += TEXT("/");
    }
    Pattern += TEXT("*.*");

    WIN32_FIND_DATAW Found;
    HANDLE Search = FindFirstFileW(*Pattern, &Found);
    if (Search == INVALID_HANDLE_VALUE)
    {
        // A directory that cannot be listed, such as a missing one, gives false without calling
        // the visitor.
        return false;
    }
    // Entry paths are built from the directory as the caller wrote it. An empty directory
    // (the executable's) gets no '/', which would turn its entries into root paths.
    FString Prefix = Directory;
    if (!Prefix.IsEmpty() && !EndsWithSeparator(Prefix))
    {
        Prefix += TEXT("/");
    }
    bool bResult = true;
    do
    {
        const FString Name(Found.cFileName);
        if (Name.Equals(TEXT("."), ESearchCase::CaseSensitive) || Name.Equals(TEXT(".."), ESearchCase::CaseSensitive))
        {
            // A continue in a do-while jumps to the loop condition, so FindNextFileW still
            // advances past "." and "..".
            continue;
        }
        // The visitor returning false stops the walk and becomes the result.
        bResult = Visitor.Visit(*(Prefix + Name), (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (bResult && FindNextFileW(Search, &Found));
    FindClose(Search);
    return bResult;
}

IPlatformFile& FWindowsPlatformFile::GetPlatformPhysical()
{
    // Constructed on first call and shared by every caller for the rest of the process.
    static FPhysicalPlatformFile Singleton;
    return Singleton;
}

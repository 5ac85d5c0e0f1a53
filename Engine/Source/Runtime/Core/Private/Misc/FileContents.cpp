// Whole-file text reading and writing over POSIX files. Paths are engine text; the file
// system sees them as UTF-8.
#include "Misc/FileContents.h"
#include "Misc/Utf8Decoding.h"
#include "Containers/StringConv.h"
#include "HAL/Memory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Largest file the text loader accepts; a bigger one fails the load.
    constexpr int64 MaxTextFileSize = 0x7FFFFFF0;

    struct FNativePath
    {
        explicit FNativePath(const TCHAR* Filename)
            : Utf8(Filename, FCharStringOps::Strlen(Filename), 1)
        {
        }
        const char* Get() const { return Utf8.Get(); }

        FWideToUtf8 Utf8;
    };

    // Makes every missing directory of the path's folder (the part before the last '/').
    void MakeParentDirectories(const char* Path)
    {
        const int32 Length = static_cast<int32>(std::strlen(Path));
        TArray<char> Buffer;
        Buffer.AddUninitialized(Length + 1);
        std::memcpy(Buffer.GetData(), Path, static_cast<SIZE_T>(Length) + 1);
        int32 LastSlash = Length - 1;
        while (LastSlash > 0 && Buffer[LastSlash] != '/')
        {
            --LastSlash;
        }
        for (int32 Index = 1; Index <= LastSlash; ++Index)
        {
            if (Buffer[Index] == '/')
            {
                Buffer[Index] = 0;
                ::mkdir(Buffer.GetData(), 0755);
                Buffer[Index] = '/';
            }
        }
    }

    bool WriteAll(int Handle, const uint8* Data, int64 Size)
    {
        while (Size > 0)
        {
            const ssize_t Written = ::write(Handle, Data, static_cast<size_t>(Size));
            if (Written < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                return false;
            }
            Data += Written;
            Size -= Written;
        }
        return true;
    }

    void AppendUtf16(FString& Result, const uint8* Bytes, int32 Count, bool bBigEndian)
    {
        Result.Reserve(Count);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            const uint8 First = Bytes[2 * Index];
            const uint8 Second = Bytes[2 * Index + 1];
            const TCHAR Character = bBigEndian ? TCHAR((First << 8) | Second) : TCHAR((Second << 8) | First);
            if (Character == 0)
            {
                break;
            }
            Result.AppendChar(Character);
        }
    }
}

void FFileContents::BytesToString(FString& Result, const uint8* Buffer, int32 Size)
{
    Result.Empty();
    if (Size >= 2 && (Size & 1) == 0 && Buffer[0] == 0xFF && Buffer[1] == 0xFE)
    {
        AppendUtf16(Result, Buffer + 2, Size / 2 - 1, false);
    }
    else if (Size >= 2 && (Size & 1) == 0 && Buffer[0] == 0xFE && Buffer[1] == 0xFF)
    {
        AppendUtf16(Result, Buffer + 2, Size / 2 - 1, true);
    }
    else
    {
        if (Size >= 3 && Buffer[0] == 0xEF && Buffer[1] == 0xBB && Buffer[2] == 0xBF)
        {
            Buffer += 3;
            Size -= 3;
        }
        Utf8AppendToString(Buffer, Size, Result);
    }
}

bool FFileContents::LoadString(FString& Result, const TCHAR* Filename)
{
    if (!Filename || !*Filename)
    {
        return false;
    }
    const FNativePath Path(Filename);
    const int Handle = ::open(Path.Get(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0)
    {
        return false;
    }
    struct stat Status;
    if (::fstat(Handle, &Status) != 0 || !S_ISREG(Status.st_mode) || Status.st_size > MaxTextFileSize)
    {
        ::close(Handle);
        return false;
    }
    const int64 Size = Status.st_size;
    uint8* Bytes = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(Size > 0 ? Size : 1)));
    int64 Read = 0;
    bool bOk = true;
    while (Read < Size)
    {
        const ssize_t Count = ::read(Handle, Bytes + Read, static_cast<size_t>(Size - Read));
        if (Count < 0 && errno == EINTR)
        {
            continue;
        }
        if (Count <= 0)
        {
            // A file that shrank while being read, or a read error.
            bOk = Count == 0;
            break;
        }
        Read += Count;
    }
    ::close(Handle);
    if (bOk)
    {
        BytesToString(Result, Bytes, static_cast<int32>(Read));
    }
    FMemory::Free(Bytes);
    return bOk;
}

bool FFileContents::SaveString(const FString& String, const TCHAR* Filename, EFileTextEncoding Encoding)
{
    if (!Filename || !*Filename)
    {
        return false;
    }
    const FNativePath Path(Filename);
    MakeParentDirectories(Path.Get());
    const int Handle = ::open(Path.Get(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Handle < 0)
    {
        return false;
    }

    const TCHAR* Text = *String;
    const int32 Length = String.Len();
    bool bAnyWide = false;
    for (int32 Index = 0; Index < Length; ++Index)
    {
        bAnyWide |= Text[Index] > 127;
    }

    // Write errors are not reported, as the savers promise only that the file was created.
    if (Length > 0)
    {
        if (Encoding == EFileTextEncoding::Utf8WithMark || Encoding == EFileTextEncoding::Utf8)
        {
            if (Encoding == EFileTextEncoding::Utf8WithMark)
            {
                static const uint8 Mark[3] = { 0xEF, 0xBB, 0xBF };
                WriteAll(Handle, Mark, 3);
            }
            const FWideToUtf8 Utf8(Text, Length, 0);
            WriteAll(Handle, reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
        }
        else if (Encoding == EFileTextEncoding::Utf16 || (Encoding == EFileTextEncoding::Auto && bAnyWide))
        {
            TArray<uint8> Bytes;
            Bytes.AddUninitialized(2 + 2 * Length);
            Bytes[0] = 0xFF;
            Bytes[1] = 0xFE;
            for (int32 Index = 0; Index < Length; ++Index)
            {
                Bytes[2 + 2 * Index] = static_cast<uint8>(Text[Index] & 0xFF);
                Bytes[3 + 2 * Index] = static_cast<uint8>(Text[Index] >> 8);
            }
            WriteAll(Handle, Bytes.GetData(), Bytes.Num());
        }
        else
        {
            const FWideToAnsi Ansi(Text, Length);
            WriteAll(Handle, reinterpret_cast<const uint8*>(Ansi.Get()), Ansi.Length());
        }
    }
    ::close(Handle);
    return true;
}

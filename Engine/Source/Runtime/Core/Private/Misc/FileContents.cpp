// Whole-file operations over the file manager's archives. A load reads the file in one
// request; a requested digest check runs before the text is decoded, so a file that fails
// it leaves the caller's string untouched.
#include "Misc/FileContents.h"
#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "HAL/Memory.h"
#include "Logging/LogMacros.h"
#include "Misc/SecureHash.h"
#include "Misc/Utf8Decoding.h"
#include "Serialization/Archive.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogFileContents, Log, VeryVerbose)

int32 FFileContents::LastBitmapIndex = -1;

namespace
{
    // Largest file the loaders accept: sizes are 32-bit in the arrays and decoders.
    constexpr int64 MaxLoadSize = 0x7FFFFFF0;

    // A null manager selects the global one from IFileManager::Get.
    FORCEINLINE IFileManager& ManagerOrGlobal(IFileManager* FileManager)
    {
        return FileManager ? *FileManager : IFileManager::Get();
    }

    // Reads the reader's whole content into a block of the engine allocator. Deletes the
    // reader. False (nothing allocated) when the size is unusable or the read fails.
    bool ReadWholeArchive(FArchive* Reader, uint8*& OutBytes, int32& OutSize)
    {
        const int64 Size = Reader->GetTotalSize();
        if (Size < 0 || Size > MaxLoadSize)
        {
            delete Reader;
            return false;
        }
        // At least one byte is allocated, so an empty file still yields a block that the caller
        // frees.
        uint8* Bytes = static_cast<uint8*>(FMemory::Malloc(SIZE_T(Size > 0 ? Size : 1)));
        Reader->Serialize(Bytes, Size);
        // Success is taken from Close alone; the outcome of Serialize is not checked separately.
        const bool bRead = Reader->Close();
        delete Reader;
        if (!bRead)
        {
            FMemory::Free(Bytes);
            return false;
        }
        OutBytes = Bytes;
        // The cast cannot truncate, because Size was checked against MaxLoadSize, which fits in
        // int32.
        OutSize = int32(Size);
        return true;
    }

    // Writes the bytes and closes the writer; true only when every write succeeded.
    bool WriteAndClose(FArchive* Writer, const void* Data, int64 Size)
    {
        // Serialize is skipped for an empty buffer, but the writer is still closed and deleted.
        if (Size > 0)
        {
            Writer->Serialize(const_cast<void*>(Data), Size);
        }
        const bool bWritten = Writer->Close();
        delete Writer;
        return bWritten;
    }

    void AppendUtf16(FString& Result, const uint8* Bytes, int32 Count, bool bBigEndian)
    {
        Result.Reserve(Count);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            const uint8 First = Bytes[2 * Index];
            const uint8 Second = Bytes[2 * Index + 1];
            // Two bytes are paired into one unit in the given byte order: 0x41 0x00 read
            // little-endian gives 'A'.
            const TCHAR Character = bBigEndian ? TCHAR((First << 8) | Second) : TCHAR((Second << 8) | First);
            if (Character == 0)
            {
                // A zero unit ends the text even when bytes remain.
                break;
            }
            Result.AppendChar(Character);
        }
    }

    // True when the buffer passes the check the flags ask for.
    bool PassesVerification(const uint8* Bytes, int32 Size, const TCHAR* Filename, uint32 VerifyFlags)
    {
        if ((VerifyFlags & EFileLoadVerify::VerifyHash) == 0)
        {
            return true;
        }
        const bool bMissingIsError = (VerifyFlags & EFileLoadVerify::MissingHashIsError) != 0;
        // Without MissingHashIsError, a file that has no recorded digest passes unchecked.
        if (!bMissingIsError && !FSha1Hasher::FindFileHash(Filename))
        {
            return true;
        }
        // The load waits for the outcome, so the check runs here rather than in the
        // background; the job logs a mismatch or a missing digest.
        FAsyncSHAVerify Job(const_cast<uint8*>(Bytes), Size, false, Filename, true);
        // DoWork runs the check on this thread before GetResult is read.
        Job.DoWork();
        return Job.GetResult() == ESha1VerifyResult::Matched;
    }
}

// Result is reset only after the reader opens and the size passes, so those failures leave it
// untouched; a failed Close returns false with the bytes already in Result.
bool LoadFileToByteArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 ReadFlags)
{
    FArchive* Reader = IFileManager::Get().OpenReader(Filename, ReadFlags);
    if (Reader == nullptr)
    {
        return false;
    }
    const int64 Size = Reader->GetTotalSize();
    if (Size < 0 || Size > MaxLoadSize)
    {
        delete Reader;
        return false;
    }
    Result.Reset();
    Result.AddUninitialized(int32(Size));
    Reader->Serialize(Result.GetData(), Size);
    const bool bRead = Reader->Close();
    delete Reader;
    return bRead;
}

void FFileContents::BytesToString(FString& Result, const uint8* Buffer, int32 Size)
{
    Result.Empty();
    if (Buffer == nullptr || Size <= 0)
    {
        return;
    }
    // A UTF-16 mark counts only when the size is even, and Size / 2 - 1 units follow it, so FF FE
    // 41 00 gives one unit, "A". Odd sizes fall through to UTF-8.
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
        // A UTF-8 mark is dropped before decoding, and text with no mark at all is decoded as
        // UTF-8.
        if (Size >= 3 && Buffer[0] == 0xEF && Buffer[1] == 0xBB && Buffer[2] == 0xBF)
        {
            Buffer += 3;
            Size -= 3;
        }
        Utf8AppendToString(Buffer, Size, Result);
    }
}

bool FFileContents::LoadString(FString& Result, const TCHAR* Filename, uint32 VerifyFlags)
{
    if (Filename == nullptr || *Filename == 0)
    {
        return false;
    }
    FArchive* Reader = IFileManager::Get().OpenReader(Filename);
    if (Reader == nullptr)
    {
        return false;
    }
    uint8* Bytes = nullptr;
    int32 Size = 0;
    if (!ReadWholeArchive(Reader, Bytes, Size))
    {
        return false;
    }
    // The buffer is freed on both outcomes, and the return value reports only whether the digest
    // check passed.
    const bool bVerified = PassesVerification(Bytes, Size, Filename, VerifyFlags);
    if (bVerified)
    {
        BytesToString(Result, Bytes, Size);
    }
    else
    {
        VT_LOG(LogFileContents, Warning, TEXT("Loading %s failed: the file does not match its recorded digest"), Filename);
    }
    FMemory::Free(Bytes);
    return bVerified;
}

// Lines are added to whatever Lines already holds. A file that opens but cannot be read still
// returns true, with one empty line appended.
bool FFileContents::LoadAnsiLines(const TCHAR* Filename, IFileManager* FileManager, TArray<FString>& Lines)
{
    if (Filename == nullptr || *Filename == 0)
    {
        return false;
    }
    FArchive* Reader = ManagerOrGlobal(FileManager).OpenReader(Filename);
    if (Reader == nullptr)
    {
        return false;
    }
    uint8* Bytes = nullptr;
    int32 Size = 0;
    if (!ReadWholeArchive(Reader, Bytes, Size))
    {
        // The file was opened: its readable part is what it holds.
        Size = 0;
    }

    int32 LineStart = 0;
    auto AppendLine = [&](int32 LineEnd)
    {
        FString Line;
        Line.Reserve(LineEnd - LineStart);
        for (int32 Index = LineStart; Index < LineEnd; ++Index)
        {
            // Bytes of 128 and above become '?', and no multi-byte decoding is done.
            Line.AppendChar(Bytes[Index] < 128 ? TCHAR(Bytes[Index]) : TCHAR('?'));
        }
        Lines.Add(std::move(Line));
    };
    // "\r\n" ends one line, and a lone '\r' or '\n' ends one line each. For example, "a\r\nb\n"
    // gives "a", "b" and a final empty line from the call after the loop.
    for (int32 Index = 0; Index < Size; ++Index)
    {
        if (Bytes[Index] == '\r' || Bytes[Index] == '\n')
        {
            AppendLine(Index);
            if (Bytes[Index] == '\r' && Index + 1 < Size && Bytes[Index + 1] == '\n')
            {
                ++Index;
            }
            LineStart = Index + 1;
        }
    }
    AppendLine(Size);
    FMemory::Free(Bytes);
    return true;
}

bool FFileContents::SaveBytes(const TArray<uint8>& Bytes, const TCHAR* Filename, IFileManager* FileManager)
{
    if (Filename == nullptr || *Filename == 0)
    {
        return false;
    }
    FArchive* Writer = ManagerOrGlobal(FileManager).OpenWriter(Filename);
    if (Writer == nullptr)
    {
        return false;
    }
    // Writes nothing for an empty array but still closes the writer.
    return WriteAndClose(Writer, Bytes.GetData(), Bytes.Num());
}

bool FFileContents::SaveString(const FString& String, const TCHAR* Filename, EFileTextEncoding Encoding,
    IFileManager* FileManager)
{
    if (Filename == nullptr || *Filename == 0)
    {
        return false;
    }
    // The writer is opened before encoding, so a failed open skips the encoding work.
    FArchive* Writer = ManagerOrGlobal(FileManager).OpenWriter(Filename);
    if (Writer == nullptr)
    {
        return false;
    }

    TArray<uint8> Bytes;
    EncodeString(String, Encoding, Bytes);
    return WriteAndClose(Writer, Bytes.GetData(), Bytes.Num());
}

void FFileContents::EncodeString(const FString& String, EFileTextEncoding Encoding, TArray<uint8>& OutBytes)
{
    OutBytes.Reset();
    const TCHAR* Text = *String;
    const int32 Length = String.Len();
    if (Length == 0)
    {
        return;
    }

    // This is used only by Auto: any character above 127 sends the text to UTF-16, and otherwise
    // it takes the narrow path.
    bool bAnyWide = false;
    for (int32 Index = 0; Index < Length && !bAnyWide; ++Index)
    {
        bAnyWide = Text[Index] > 127;
    }

    if (Encoding == EFileTextEncoding::Utf8WithMark || Encoding == EFileTextEncoding::Utf8)
    {
        if (Encoding == EFileTextEncoding::Utf8WithMark)
        {
            OutBytes.Add(0xEF);
            OutBytes.Add(0xBB);
            OutBytes.Add(0xBF);
        }
        const FWideToUtf8 Utf8(Text, Length, 0);
        OutBytes.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
        return;
    }
    if (Encoding == EFileTextEncoding::Utf16 || (Encoding == EFileTextEncoding::Auto && bAnyWide))
    {
        // Written little-endian after the FF FE mark, low byte first, so 'A' becomes 41 00 and the
        // size is 2 + 2 * Length bytes.
        OutBytes.AddUninitialized(2 + 2 * Length);
        OutBytes[0] = 0xFF;
        OutBytes[1] = 0xFE;
        for (int32 Index = 0; Index < Length; ++Index)
        {
            OutBytes[2 + 2 * Index] = static_cast<uint8>(Text[Index] & 0xFF);
            OutBytes[3 + 2 * Index] = static_cast<uint8>(Text[Index] >> 8);
        }
        return;
    }
    // Reached for Auto when every character is 127 or below, and for any encoding value not
    // handled above.
    const FWideToAnsi Ansi(Text, Length);
    OutBytes.Append(reinterpret_cast<const uint8*>(Ansi.Get()), Ansi.Length());
}

// Looks for the first free name from LastBitmapIndex + 1 up to 99999, treating a negative
// GetFileSize as absent; with "shot" and "bmp", index 7 gives "shot00007.bmp". The static index
// remembers the last name handed out, so later calls start after it instead of rescanning, and
// once 99999 is passed the call returns false with an empty name.
bool FFileContents::NextBitmapFileName(const TCHAR* Prefix, const TCHAR* Extension, FString& OutFilename,
    IFileManager* FileManager)
{
    OutFilename.Empty();
    IFileManager& Manager = ManagerOrGlobal(FileManager);
    for (int32 Index = LastBitmapIndex + 1; Index <= 99999; ++Index)
    {
        const FString Candidate = FString::Printf(TEXT("%s%05i.%s"), Prefix, Index, Extension);
        if (Manager.GetFileSize(*Candidate) < 0)
        {
            LastBitmapIndex = Index;
            OutFilename = Candidate;
            return true;
        }
    }
    return false;
}

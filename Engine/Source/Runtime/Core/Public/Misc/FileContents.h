// Whole-file reading and writing through the file manager: bytes, text in any of the
// supported encodings, 8-bit lines, and numbered file names for screenshots.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"

class IFileManager;

// Text encodings for saving.
enum class EFileTextEncoding : uint8
{
    // UTF-16 when any character is above 127, else 8-bit.
    Auto = 0,
    Ansi = 1,
    // UTF-16 little-endian with its byte-order mark.
    Utf16 = 2,
    // UTF-8 with its byte-order mark.
    Utf8WithMark = 3,
    Utf8 = 4,
};

// Verification flags of FFileContents::LoadString.
namespace EFileLoadVerify
{
    enum : uint32
    {
        None = 0x00,
        // Check the file against its recorded SHA-1 digest; a mismatch fails the load.
        VerifyHash = 0x01,
        // With VerifyHash: a file without a recorded digest fails the load too.
        MissingHashIsError = 0x02,
    };
}

// Replaces Result with the whole file (its capacity is kept). ReadFlags go to the file
// manager unchanged (EFileReadFlags::ReadNoFail makes a missing file fatal). False, with
// Result unchanged, when the file cannot be opened; false when it cannot be read.
bool LoadFileToByteArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 ReadFlags = 0);

struct FFileContents
{
    // Reads the whole file and decodes it (BytesToString). VerifyFlags are EFileLoadVerify
    // bits. False, with Result unchanged, when the file cannot be opened or read, or when a
    // requested verification fails.
    static bool LoadString(FString& Result, const TCHAR* Filename, uint32 VerifyFlags = EFileLoadVerify::None);

    // Decodes file bytes: FF FE starts UTF-16 little-endian and FE FF UTF-16 big-endian (both
    // only for an even byte count), otherwise the bytes are UTF-8 (an EF BB BF mark is
    // dropped). Undecodable bytes become '?'.
    static void BytesToString(FString& Result, const uint8* Buffer, int32 Size);

    // Appends the file's lines to Lines, 8-bit characters above 127 as '?'. A line ends at
    // "\r\n", a lone '\r' or a lone '\n'; what follows the last line end is always appended,
    // so a file ending in a line end gives a final empty line. FileManager null: the global
    // one. False, with nothing appended, when the file cannot be opened.
    static bool LoadAnsiLines(const TCHAR* Filename, IFileManager* FileManager, TArray<FString>& Lines);

    // Writes the bytes, creating the file's directory tree when needed. False when the file
    // cannot be created or a write fails. FileManager null: the global one.
    static bool SaveBytes(const TArray<uint8>& Bytes, const TCHAR* Filename, IFileManager* FileManager = nullptr);

    // The bytes SaveString writes for the text in the encoding.
    static void EncodeString(const FString& String, EFileTextEncoding Encoding, TArray<uint8>& OutBytes);

    // Writes the text (no terminator) in the encoding; the empty text gives an empty file.
    // False when the file cannot be created or a write fails.
    static bool SaveString(const FString& String, const TCHAR* Filename,
        EFileTextEncoding Encoding = EFileTextEncoding::Auto, IFileManager* FileManager = nullptr);

    // The first free name "<Prefix><index, 5 digits>.<Extension>" with an index after
    // LastBitmapIndex (names freed later are not reused within a run). On success the
    // index becomes LastBitmapIndex; false when every index up to 99999 is taken.
    static bool NextBitmapFileName(const TCHAR* Prefix, const TCHAR* Extension, FString& OutFilename,
        IFileManager* FileManager = nullptr);

    // The last index handed out by NextBitmapFileName, -1 at start. Game thread only.
    static int32 LastBitmapIndex;
};

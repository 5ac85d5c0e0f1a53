// Whole-file reading and writing of text.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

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

struct FFileContents
{

    // Reads the whole file and decodes it: FF FE starts UTF-16 little-endian and FE FF
    // UTF-16 big-endian (both only for an even byte count), otherwise the bytes are UTF-8
    // (an EF BB BF mark is dropped). Undecodable bytes become '?'. False, with Result
    // unchanged, when the file cannot be opened or read.
    static bool LoadString(FString& Result, const TCHAR* Filename);

    // Writes the text (no terminator), creating the file's directory tree when needed.
    // False only when the file cannot be created.
    static bool SaveString(const FString& String, const TCHAR* Filename,
        EFileTextEncoding Encoding = EFileTextEncoding::Auto);

    // Decodes file bytes as LoadString does.
    static void BytesToString(FString& Result, const uint8* Buffer, int32 Size);
};

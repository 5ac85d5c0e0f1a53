// Whole-file reading and writing of text.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

struct FFileHelper
{
    // Text encodings for saving.
    enum class EEncodingOptions : uint8
    {
        // UTF-16 when any character is above 127, else 8-bit.
        AutoDetect,
        ForceAnsi,
        ForceUnicode,
        ForceUTF8WithoutBOM,
        ForceUTF8,
    };

    // Reads the whole file and decodes it: FF FE starts UTF-16 little-endian and FE FF
    // UTF-16 big-endian (both only for an even byte count), otherwise the bytes are UTF-8
    // (an EF BB BF mark is dropped). Undecodable bytes become '?'. False, with Result
    // unchanged, when the file cannot be opened or read.
    static bool LoadFileToString(FString& Result, const TCHAR* Filename);

    // Writes the text (no terminator), creating the file's directory tree when needed.
    // False only when the file cannot be created.
    static bool SaveStringToFile(const FString& String, const TCHAR* Filename,
        EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect);

    // Decodes file bytes as LoadFileToString does.
    static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);
};

// Decoder for Windows bitmap files (BITMAPFILEHEADER + BITMAPINFOHEADER or a longer info
// header): uncompressed 24-bit and 32-bit pixels (32-bit also with the plain BI_BITFIELDS
// masks), 8-bit palettised pixels, bottom-up and top-down rows with 4-byte row padding.
// The file is untrusted: every size, offset, dimension and palette index is checked
// against the bytes given, and a file that fails a check is refused with one log line.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

struct FBmpImage
{
    int32 Width = 0;
    int32 Height = 0;
    // Top-down rows of Width pixels, 4 bytes each: blue, green, red, then 255.
    TArray<uint8> Pixels;
};

// Decodes the Size bytes at Data into OutImage. False (OutImage emptied) when the file is
// not a bitmap this decoder reads or is damaged; Source names the file in the log line.
bool DecodeBmp(const uint8* Data, int64 Size, FBmpImage& OutImage, const TCHAR* Source = TEXT("bitmap"));

// Every field is read little-endian from the byte buffer (no structure is laid over the
// file), and every computation on sizes is done in 64 bits before it is compared with the
// buffer, so no field can make the decoder read outside the bytes it was given.
#include "Windows/BmpDecoder.h"
#include "Logging/LogMacros.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogBmpDecoder, Log, VeryVerbose)

namespace
{
    constexpr int64 FileHeaderSize = 14;
    constexpr int64 InfoHeaderSize = 40;
    constexpr uint32 CompressionRgb = 0;
    constexpr uint32 CompressionBitFields = 3;
    // Decoded pixels must fit one engine array (int32 bytes).
    constexpr int64 MaxDecodedBytes = 0x7FFFFFFF;

    // Builds the value from bytes least significant first, so the result does not depend on host
    // byte order or on the alignment of Bytes. The caller must make sure both bytes are readable.
    uint16 ReadU16(const uint8* Bytes)
    {
        return static_cast<uint16>(Bytes[0] | (Bytes[1] << 8));
    }

    // Uses the same little-endian assembly as ReadU16, over four bytes. The callers check that all
    // four bytes lie inside the buffer before they call it.
    uint32 ReadU32(const uint8* Bytes)
    {
        return static_cast<uint32>(Bytes[0]) | (static_cast<uint32>(Bytes[1]) << 8) | (static_cast<uint32>(Bytes[2]) << 16)
            | (static_cast<uint32>(Bytes[3]) << 24);
    }

    // Clears OutImage so a caller never keeps stale or partial pixels, then logs one warning
    // naming Source. It always returns false, so each check can end with return Refuse(...).
    bool Refuse(FBmpImage& OutImage, const TCHAR* Source, const TCHAR* Reason)
    {
        OutImage.Width = 0;
        OutImage.Height = 0;
        OutImage.Pixels.Empty();
        VT_LOG(LogBmpDecoder, Warning, TEXT("Cannot decode %s: %s"), Source, Reason);
        return false;
    }
}

bool DecodeBmp(const uint8* Data, int64 Size, FBmpImage& OutImage, const TCHAR* Source)
{
    // Both fixed headers (14 + 40 = 54 bytes) must be present before any field is read, because
    // the fixed-offset reads below reach byte 49 of the buffer.
    if (!Data || Size < FileHeaderSize + InfoHeaderSize)
    {
        return Refuse(OutImage, Source, TEXT("the file is shorter than its headers"));
    }
    if (Data[0] != 'B' || Data[1] != 'M')
    {
        return Refuse(OutImage, Source, TEXT("the file does not start with \"BM\""));
    }
    // PixelOffset and HeaderSize are read as unsigned 32-bit values into int64, so they are never
    // negative and the sums built from them cannot overflow.
    const int64 PixelOffset = ReadU32(Data + 10);

    const uint8* Info = Data + FileHeaderSize;
    const int64 HeaderSize = ReadU32(Info);
    if (HeaderSize < InfoHeaderSize || FileHeaderSize + HeaderSize > Size)
    {
        return Refuse(OutImage, Source, TEXT("the info header size is out of range"));
    }
    // Widths of 2^31 or more turn negative in this cast and are refused by the dimension check.
    const int32 Width = static_cast<int32>(ReadU32(Info + 4));
    const int32 RawHeight = static_cast<int32>(ReadU32(Info + 8));
    const uint16 Planes = ReadU16(Info + 12);
    const uint16 BitCount = ReadU16(Info + 14);
    const uint32 Compression = ReadU32(Info + 16);
    const uint32 ColorsUsed = ReadU32(Info + 32);

    // A negative height means the rows are stored top-down. INT32_MIN is refused because its
    // magnitude, 2^31, does not fit FBmpImage's int32 Height.
    if (Width <= 0 || RawHeight == 0 || RawHeight == INT32_MIN)
    {
        return Refuse(OutImage, Source, TEXT("the dimensions are out of range"));
    }
    if (Planes != 1)
    {
        return Refuse(OutImage, Source, TEXT("the plane count is not 1"));
    }
    if (BitCount != 8 && BitCount != 24 && BitCount != 32)
    {
        return Refuse(OutImage, Source, TEXT("the bit count is not 8, 24 or 32"));
    }
    const bool bTopDown = RawHeight < 0;
    const int64 Height = bTopDown ? -static_cast<int64>(RawHeight) : RawHeight;

    // Where the colour table starts: after the info header, and after the three masks that
    // follow a 40-byte header with BI_BITFIELDS.
    int64 TableOffset = FileHeaderSize + HeaderSize;
    if (Compression == CompressionBitFields)
    {
        if (BitCount != 32)
        {
            return Refuse(OutImage, Source, TEXT("bit fields are only read for 32-bit pixels"));
        }
        const int64 MasksOffset = FileHeaderSize + InfoHeaderSize;
        if (HeaderSize == InfoHeaderSize)
        {
            // Only a 40-byte header pushes the colour table back by 12 bytes. The masks are always
            // read at bytes 54 to 65, which lie inside any longer header.
            TableOffset += 12;
        }
        if (MasksOffset + 12 > Size)
        {
            return Refuse(OutImage, Source, TEXT("the colour masks lie outside the file"));
        }
        if (ReadU32(Data + MasksOffset) != 0x00FF0000u || ReadU32(Data + MasksOffset + 4) != 0x0000FF00u
            || ReadU32(Data + MasksOffset + 8) != 0x000000FFu)
        {
            return Refuse(OutImage, Source, TEXT("the colour masks are not 8-bit red, green and blue"));
        }
    }
    else if (Compression != CompressionRgb)
    {
        return Refuse(OutImage, Source, TEXT("the pixels are compressed"));
    }

    int64 PaletteCount = 0;
    if (BitCount == 8)
    {
        // For 8-bit pixels, a ColorsUsed of 0 stands for the full 256-entry table.
        PaletteCount = ColorsUsed == 0 ? 256 : ColorsUsed;
        if (PaletteCount > 256)
        {
            return Refuse(OutImage, Source, TEXT("the palette has more than 256 colours"));
        }
        // Each palette entry takes 4 bytes. For example, 16 colours after a 40-byte header occupy
        // bytes 54 to 117, so PixelOffset must be at least 118.
        if (TableOffset + PaletteCount * 4 > Size || TableOffset + PaletteCount * 4 > PixelOffset)
        {
            return Refuse(OutImage, Source, TEXT("the palette lies outside the file or overlaps the pixels"));
        }
    }

    if (PixelOffset < TableOffset || PixelOffset > Size)
    {
        return Refuse(OutImage, Source, TEXT("the pixel offset is out of range"));
    }
    const int64 BitsPerRow = static_cast<int64>(Width) * BitCount;
    // Rows are padded to a multiple of 4 bytes. For a width of 3 at 24 bits, BitsPerRow is 72,
    // Stride is (72 + 31) / 32 * 4 = 12 and RowBytes is 9.
    const int64 Stride = ((BitsPerRow + 31) / 32) * 4;
    const int64 RowBytes = (BitsPerRow + 7) / 8;
    // The last row's padding may be missing from the file. Divided, not multiplied: the
    // product of a hostile stride and height does not fit 64 bits.
    const int64 Available = Size - PixelOffset;
    // The last row starts at (Height - 1) * Stride and needs only RowBytes. With the 3-pixel
    // example, a height of 2 needs at least 12 + 9 = 21 available bytes.
    if (RowBytes > Available || Height - 1 > (Available - RowBytes) / Stride)
    {
        return Refuse(OutImage, Source, TEXT("the pixel rows extend past the end of the file"));
    }
    // Width and height are now bounded by the file's size, so this product fits.
    if (static_cast<int64>(Width) * Height * 4 > MaxDecodedBytes)
    {
        return Refuse(OutImage, Source, TEXT("the image is too large"));
    }

    // Decoding goes into a local image, so OutImage is only changed on success or by a refusal.
    FBmpImage Image;
    Image.Width = Width;
    Image.Height = static_cast<int32>(Height);
    Image.Pixels.AddUninitialized(static_cast<int32>(static_cast<int64>(Width) * Height * 4));
    const uint8* Palette = Data + TableOffset;
    uint8* Out = Image.Pixels.GetData();
    for (int64 Row = 0; Row < Height; ++Row)
    {
        // Bottom-up files store the image's bottom row first, so output row 0 reads the file's
        // last row.
        const int64 SourceRow = bTopDown ? Row : Height - 1 - Row;
        const uint8* In = Data + PixelOffset + SourceRow * Stride;
        for (int32 Column = 0; Column < Width; ++Column, Out += 4)
        {
            if (BitCount == 8)
            {
                const int64 Index = In[Column];
                // When the palette has fewer than 256 entries, a byte can index past it. The whole
                // decode is then refused and the partly filled image is dropped.
                if (Index >= PaletteCount)
                {
                    return Refuse(OutImage, Source, TEXT("a pixel's colour index lies outside the palette"));
                }
                const uint8* Entry = Palette + Index * 4;
                Out[0] = Entry[0];
                Out[1] = Entry[1];
                Out[2] = Entry[2];
            }
            else
            {
                // 24-bit pixels step 3 bytes and 32-bit pixels step 4. Only the first three bytes
                // are copied, so the fourth byte of a 32-bit pixel is ignored.
                const uint8* Pixel = In + static_cast<int64>(Column) * (BitCount / 8);
                Out[0] = Pixel[0];
                Out[1] = Pixel[1];
                Out[2] = Pixel[2];
            }
            Out[3] = 255;
        }
    }
    // Moves the decoded image into OutImage as an rvalue.
    OutImage = static_cast<FBmpImage&&>(Image);
    return true;
}

// The bitmap decoder lives in Private/: it has no public interface of its own, only the
// splash screen uses it.
#include "../Private/Windows/BmpDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
    // Colour bytes in the blue, green, red order that the file stores and that the decoded pixels
    // are checked in.
    struct FColor3
    {
        uint8 B, G, R;
    };

    // Writes the low 16 bits of Value little-endian at At; the vector must already be long enough,
    // because indexing never grows it.
    void PutU16(std::vector<uint8>& Bytes, size_t At, uint32 Value)
    {
        Bytes[At] = uint8(Value);
        Bytes[At + 1] = uint8(Value >> 8);
    }

    // Byte Byte of the field receives bits 8*Byte to 8*Byte+7, so 0x00FF0000 is written as 00 00
    // FF 00.
    void PutU32(std::vector<uint8>& Bytes, size_t At, uint32 Value)
    {
        for (int Byte = 0; Byte < 4; ++Byte)
        {
            Bytes[At + Byte] = uint8(Value >> (8 * Byte));
        }
    }

    // The colour of pixel (X, Y), Y counted from the top.
    FColor3 TestColor(int X, int Y)
    {
        // B = 10+X and G = 100+Y identify the pixel uniquely, so a flipped row order or a shifted
        // column gives a wrong value; for the sizes used here, R stays below 256.
        return FColor3{ uint8(10 + X), uint8(100 + Y), uint8(200 + X + Y) };
    }

    // A file of Width x |Height| pixels (negative: top-down rows) with the pixels of
    // TestColor; 8-bit files index a palette that holds exactly those colours.
    std::vector<uint8> MakeBmp(int Width, int Height, int Bits)
    {
        const int Rows = Height < 0 ? -Height : Height;
        // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits are 72 bits, (72+31)/32 =
        // 3 words, so 12 bytes, 3 of them padding.
        const int Stride = ((Width * Bits + 31) / 32) * 4;
        std::vector<FColor3> Palette;
        std::vector<uint8> Indices;
        // Each pixel gets its own palette entry in top-down order, so the index of (X, Y) is
        // Y*Width+X; a 3x2 image uses 6 entries.
        if (Bits == 8)
        {
            for (int Y = 0; Y < Rows; ++Y)
            {
                for (int X = 0; X < Width; ++X)
                {
                    Indices.push_back(uint8(Palette.size()));
                    Palette.push_back(TestColor(X, Y));
                }
            }
        }
        // The 14-byte file header and the 40-byte info header come first, then 4 bytes per palette
        // entry: 14+40+6*4 = 78 for the 8-bit 3x2 file.
        const size_t PixelOffset = 14 + 40 + Palette.size() * 4;
        // Zero fill leaves the unwritten fields at zero, among them compression at offset 30
        // (none) and the fourth byte of each palette entry.
        std::vector<uint8> Bytes(PixelOffset + size_t(Stride) * Rows, 0);
        Bytes[0] = 'B';
        Bytes[1] = 'M';
        PutU32(Bytes, 2, uint32(Bytes.size()));
        PutU32(Bytes, 10, uint32(PixelOffset));
        PutU32(Bytes, 14, 40);
        PutU32(Bytes, 18, uint32(Width));
        // The cast keeps a negative height's two's-complement bits, which mark a file with
        // top-down rows.
        PutU32(Bytes, 22, uint32(Height));
        PutU16(Bytes, 26, 1);
        PutU16(Bytes, 28, uint32(Bits));
        PutU32(Bytes, 46, uint32(Palette.size()));
        for (size_t Index = 0; Index < Palette.size(); ++Index)
        {
            Bytes[54 + Index * 4] = Palette[Index].B;
            Bytes[54 + Index * 4 + 1] = Palette[Index].G;
            Bytes[54 + Index * 4 + 2] = Palette[Index].R;
        }
        for (int Y = 0; Y < Rows; ++Y)
        {
            // A bottom-up file stores the top image row last: with 2 rows, Y = 0 goes to file row
            // 1.
            const int FileRow = Height < 0 ? Y : Rows - 1 - Y;
            uint8* Row = &Bytes[PixelOffset + size_t(FileRow) * Stride];
            for (int X = 0; X < Width; ++X)
            {
                const FColor3 Color = TestColor(X, Y);
                if (Bits == 8)
                {
                    Row[X] = Indices[size_t(Y) * Width + X];
                }
                else
                {
                    uint8* Pixel = Row + X * (Bits / 8);
                    Pixel[0] = Color.B;
                    Pixel[1] = Color.G;
                    Pixel[2] = Color.R;
                    if (Bits == 32)
                    {
                        // The alpha byte in the file is 7, while ExpectTestPixels wants 255, so
                        // decoding must not carry the file's alpha over.
                        Pixel[3] = 7;
                    }
                }
            }
            // Padding bytes that would show up as colour if read as pixels.
            for (int Pad = (Width * Bits + 7) / 8; Pad < Stride; ++Pad)
            {
                // Padding starts after the last pixel byte: for 3 pixels at 24 bits, bytes 9 to 11
                // of each 12-byte row.
                Row[Pad] = 0xEE;
            }
        }
        return Bytes;
    }

    // The decoded image is Width*Height pixels, top row first, each 4 bytes in blue, green, red,
    // alpha order with alpha 255. A failed ASSERT returns from this helper only, so the loop never
    // indexes past a wrongly sized Pixels.
    void ExpectTestPixels(const FBmpImage& Image, int Width, int Height, const char* What)
    {
        ASSERT_EQ(Image.Width, Width) << What;
        ASSERT_EQ(Image.Height, Height) << What;
        ASSERT_EQ(Image.Pixels.Num(), Width * Height * 4) << What;
        for (int Y = 0; Y < Height; ++Y)
        {
            for (int X = 0; X < Width; ++X)
            {
                const uint8* Pixel = &Image.Pixels[(Y * Width + X) * 4];
                const FColor3 Expected = TestColor(X, Y);
                EXPECT_EQ(Pixel[0], Expected.B) << What << " at " << X << "," << Y;
                EXPECT_EQ(Pixel[1], Expected.G) << What << " at " << X << "," << Y;
                EXPECT_EQ(Pixel[2], Expected.R) << What << " at " << X << "," << Y;
                EXPECT_EQ(Pixel[3], 255) << What << " at " << X << "," << Y;
            }
        }
    }
}

TEST(BmpDecoder, DecodesEachFormatAndRowOrder)
{
    struct FCase
    {
        const char* Name;
        int Width;
        int Height;
        int Bits;
    };
    // Widths 3 and 5 leave padding at the end of 24-bit and 8-bit rows.
    const FCase Cases[] = {
        { "24-bit bottom-up", 3, 2, 24 },
        { "24-bit top-down", 5, -3, 24 },
        { "32-bit bottom-up", 2, 3, 32 },
        { "32-bit top-down", 3, -2, 32 },
        { "8-bit bottom-up", 3, 2, 8 },
        { "8-bit top-down", 5, -2, 8 },
        { "one pixel", 1, 1, 24 },
    };
    for (const FCase& C : Cases)
    {
        const std::vector<uint8> File = MakeBmp(C.Width, C.Height, C.Bits);
        FBmpImage Image;
        ASSERT_TRUE(DecodeBmp(File.data(), int64(File.size()), Image)) << C.Name;
        // A negative height means top-down rows, but the decoded height is always the row count.
        ExpectTestPixels(Image, C.Width, C.Height < 0 ? -C.Height : C.Height, C.Name);
    }
}

TEST(BmpDecoder, AcceptsMissingPaddingAfterLastRowAndPlainBitFields)
{
    // 9 pixel bytes fill 9 of the 12-byte stride, so removing 3 bytes leaves the last row whole
    // with no padding; the damaged-file test removes 4 and expects a refusal.
    std::vector<uint8> File = MakeBmp(3, 2, 24);
    File.resize(File.size() - 3);   // 9 bytes of pixels in the last row, no padding
    FBmpImage Image;
    ASSERT_TRUE(DecodeBmp(File.data(), int64(File.size()), Image));
    ExpectTestPixels(Image, 3, 2, "unpadded");

    // A 40-byte header with BI_BITFIELDS: three masks follow it, then the pixels.
    std::vector<uint8> Plain = MakeBmp(2, 2, 32);
    // A 32-bit file has no palette, so its first 54 bytes are exactly the two headers and its
    // pixels begin at 54.
    std::vector<uint8> Fields(Plain.begin(), Plain.begin() + 54);
    // These masks take red, green and blue from the same bytes that plain 32-bit decoding reads,
    // so the expected pixels do not change.
    const uint32 Masks[3] = { 0x00FF0000u, 0x0000FF00u, 0x000000FFu };
    Fields.resize(66);
    for (int Index = 0; Index < 3; ++Index)
    {
        PutU32(Fields, 54 + Index * 4, Masks[Index]);
    }
    Fields.insert(Fields.end(), Plain.begin() + 54, Plain.end());
    // The pixels now sit after the 12 mask bytes (54 + 12 = 66), and compression 3 at offset 30
    // selects BI_BITFIELDS.
    PutU32(Fields, 10, 66);
    PutU32(Fields, 30, 3);
    ASSERT_TRUE(DecodeBmp(Fields.data(), int64(Fields.size()), Image));
    ExpectTestPixels(Image, 2, 2, "bit fields");
}

TEST(BmpDecoder, RefusesDamagedFiles)
{
    struct FCase
    {
        const char* Name;
        int Bits;
        std::function<void(std::vector<uint8>&)> Damage;
    };
    // Some cases with numbers: cutting 4 bytes removes one pixel byte beyond the 3 bytes of
    // padding; 200 palette entries take 800 bytes, far past the pixel offset of 78; with a 4-byte
    // stride the last 4 bytes are the last file row, the top image row, and its first index 250 is
    // past the 6 entries. A height of 0x80000000 is the most negative int32, whose magnitude does
    // not fit in one.
    const FCase Cases[] = {
        { "empty", 24, [](std::vector<uint8>& B) { B.clear(); } },
        { "cut inside the info header", 24, [](std::vector<uint8>& B) { B.resize(40); } },
        { "wrong magic", 24, [](std::vector<uint8>& B) { B[1] = 'A'; } },
        { "info header too short", 24, [](std::vector<uint8>& B) { PutU32(B, 14, 12); } },
        { "info header past the end", 24, [](std::vector<uint8>& B) { PutU32(B, 14, 0xFFFFFFF0u); } },
        { "zero width", 24, [](std::vector<uint8>& B) { PutU32(B, 18, 0); } },
        { "negative width", 24, [](std::vector<uint8>& B) { PutU32(B, 18, uint32(-4)); } },
        { "zero height", 24, [](std::vector<uint8>& B) { PutU32(B, 22, 0); } },
        { "most negative height", 24, [](std::vector<uint8>& B) { PutU32(B, 22, 0x80000000u); } },
        { "two planes", 24, [](std::vector<uint8>& B) { PutU16(B, 26, 2); } },
        { "16 bits per pixel", 24, [](std::vector<uint8>& B) { PutU16(B, 28, 16); } },
        { "run-length compressed", 8, [](std::vector<uint8>& B) { PutU32(B, 30, 1); } },
        { "bit fields on 24 bits", 24, [](std::vector<uint8>& B) { PutU32(B, 30, 3); } },
        { "bit fields with other masks", 32, [](std::vector<uint8>& B) { PutU32(B, 30, 3); PutU32(B, 54, 0xFF); } },
        { "pixel offset past the end", 24, [](std::vector<uint8>& B) { PutU32(B, 10, uint32(B.size() + 1)); } },
        { "pixel offset inside the header", 24, [](std::vector<uint8>& B) { PutU32(B, 10, 20); } },
        { "pixel offset far beyond 32 bits of rows", 24, [](std::vector<uint8>& B) { PutU32(B, 10, 0xFFFFFFFFu); } },
        { "rows past the end", 24, [](std::vector<uint8>& B) { B.resize(B.size() - 4); } },
        { "huge dimensions", 24, [](std::vector<uint8>& B) { PutU32(B, 18, 0x7FFFFFFF); PutU32(B, 22, 0x7FFFFFFF); } },
        { "palette of 300 colours", 8, [](std::vector<uint8>& B) { PutU32(B, 46, 300); } },
        { "palette overlapping the pixels", 8, [](std::vector<uint8>& B) { PutU32(B, 46, 200); } },
        { "colour index outside the palette", 8, [](std::vector<uint8>& B) { B[B.size() - 4] = 250; } },
    };
    for (const FCase& C : Cases)
    {
        // Each case damages a fresh 3x2 file of the given depth.
        std::vector<uint8> File = MakeBmp(3, 2, C.Bits);
        if (C.Bits == 32)
        {
            // Room for masks after the header, so only the mask values are wrong.
            File.insert(File.begin() + 54, 12, 0);
            // The pixel offset moves past the 12 inserted bytes, so without damage the 32-bit file
            // is consistent except for its zero masks.
            PutU32(File, 10, 66);
        }
        C.Damage(File);
        FBmpImage Image;
        // The image starts out holding a width and a pixel, so the checks below show that a
        // refusal clears the output.
        Image.Width = 9;
        Image.Pixels.Add(1);
        EXPECT_FALSE(DecodeBmp(File.data(), int64(File.size()), Image)) << C.Name;
        EXPECT_EQ(Image.Width, 0) << C.Name;
        EXPECT_EQ(Image.Pixels.Num(), 0) << C.Name;
    }
}

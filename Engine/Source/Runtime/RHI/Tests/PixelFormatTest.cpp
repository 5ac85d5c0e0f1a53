// Pixel-format names and block layouts, texture sizes and the shader-platform names.
#include "PixelFormat.h"

#include "Containers/String.h"
#include "HAL/ConsoleManager.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <cstring>

// Codes past the last table entry, from 57 up to the largest uint32, name PF_Unknown instead of
// reading beyond GPixelFormatTable.
TEST(PixelFormat, NamesIncludingCodesPastTheTable)
{
    struct FCase { uint32 Code; const TCHAR* Name; };
    const FCase Cases[] = {
        { 0, TEXT("PF_Unknown") }, { 2, TEXT("PF_B8G8R8A8") }, { 43, TEXT("PF_ATC_RGBA_I") },
        { 56, TEXT("PF_BC7") }, { 57, TEXT("PF_Unknown") }, { 255, TEXT("PF_Unknown") }, { 0xFFFFFFFFu, TEXT("PF_Unknown") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FString(GetPixelFormatName(C.Code)), FString(C.Name)) << C.Code;
    }
    // Every entry knows its own code.
    for (uint32 Code = 0; Code < PF_MAX; ++Code)
    {
        // The table is indexed directly by code, so an entry out of place would make every lookup
        // for that code return another format.
        EXPECT_EQ(GPixelFormatTable[Code].Code, int32(Code));
    }
}

TEST(PixelFormat, BlockLayouts)
{
    struct FCase { uint32 Code; int32 X, Y, Z, Bytes; };
    const FCase Cases[] = {
        { PF_DXT1, 4, 4, 1, 8 }, { PF_ASTC_6x6, 6, 6, 1, 16 }, { PF_PVRTC2, 8, 4, 1, 8 },
        { PF_UYVY, 2, 1, 1, 4 }, { PF_Unknown, 0, 0, 0, 0 }, { PF_FloatRGB, 1, 1, 1, 0 },
    };
    // PF_FloatRGB has a 1x1x1 block but 0 block bytes, which is why the size functions must treat
    // it as unknown; PF_Unknown is all zeros.
    for (const FCase& C : Cases)
    {
        const FPixelFormatEntry& Entry = GPixelFormatTable[C.Code];
        EXPECT_EQ(Entry.BlockSizeX, C.X) << C.Code;
        EXPECT_EQ(Entry.BlockSizeY, C.Y) << C.Code;
        EXPECT_EQ(Entry.BlockSizeZ, C.Z) << C.Code;
        EXPECT_EQ(Entry.BlockBytes, C.Bytes) << C.Code;
    }
}

// Codes come from asset files: unknown codes and formats without a block size give 0
// rather than reading past the table or dividing by zero.
TEST(PixelFormat, TextureSizes)
{
    // Worked sizes: 16x16 B8G8R8A8 with 5 mips is 1024, 256, 64, 16 and 4 bytes. 16x8 DXT5 is 4x2
    // blocks of 16 bytes (128) and then 2x1 blocks (32). DXT1 at 4x4 and ASTC 12x12 at 1x1 still
    // take one whole block per mip.
    struct FCase { uint32 SizeX, SizeY, Format, Mips, Expected; };
    const FCase Cases[] = {
        { 4, 4, PF_DXT1, 3, 24 },            // each mip one 8-byte block
        { 16, 16, PF_B8G8R8A8, 1, 1024 },
        { 16, 16, PF_B8G8R8A8, 5, 1024 + 256 + 64 + 16 + 4 },
        { 16, 8, PF_DXT5, 2, 8 * 16 + 2 * 16 },
        { 16, 16, PF_B8G8R8A8, 0, 0 },
        { 16, 16, PF_Unknown, 3, 0 },
        { 16, 16, PF_MAX, 3, 0 },
        { 16, 16, 200, 1, 0 },
        { 16, 16, PF_FloatRGB, 1, 0 },        // block bytes only a back end knows
        { 1, 1, PF_ASTC_12x12, 1, 16 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(ComputeTextureSizeInBytes(C.SizeX, C.SizeY, C.Format, C.Mips), C.Expected)
            << C.SizeX << "x" << C.SizeY << " format " << C.Format << " mips " << C.Mips;
    }
    // Mip 0 is 4x4x4 texels of 4 bytes (256) and mip 1 is 2x2x2 (32); unknown codes, inside or
    // past the table, give 0.
    EXPECT_EQ(ComputeVolumeTextureSizeInBytes(4, 4, 4, PF_B8G8R8A8, 2), 4u * 4 * 4 * 4 + 2 * 2 * 2 * 4);
    EXPECT_EQ(ComputeVolumeTextureSizeInBytes(4, 4, 4, PF_Unknown, 2), 0u);
    EXPECT_EQ(ComputeVolumeTextureSizeInBytes(4, 4, 4, 57, 2), 0u);

    // Both extents come out as 4, the DXT1 block edge, although one input is only 2.
    const FMipExtent Extent = ComputeMipExtent(16, 2, PF_DXT1, 2);
    EXPECT_EQ(Extent.X, 4u);
    EXPECT_EQ(Extent.Y, 4u);
    EXPECT_EQ(ComputeMipSizeInBytes(16, 16, 57, 0), 0u);
}

TEST(PixelFormat, CopyTextureRowsHonoursBothStrides)
{
    // Three rows of 4 bytes in a 6-byte source stride into an 8-byte destination stride.
    const uint8 Source[18] = { 1, 2, 3, 4, 0xEE, 0xEE, 5, 6, 7, 8, 0xEE, 0xEE, 9, 10, 11, 12, 0xEE, 0xEE };
    uint8 Destination[24];
    std::memset(Destination, 0, sizeof(Destination));
    // Each row copies 6 bytes, padding included, and lands at a multiple of 8, so the last 2 bytes
    // of every destination row keep their zero.
    CopyTextureRows(Source, Destination, 3, PF_G8, 6, 8);
    const uint8 Expected[24] = { 1, 2, 3, 4, 0xEE, 0xEE, 0, 0, 5, 6, 7, 8, 0xEE, 0xEE, 0, 0, 9, 10, 11, 12, 0xEE, 0xEE, 0, 0 };
    EXPECT_EQ(std::memcmp(Destination, Expected, sizeof(Expected)), 0);

    // Block rows: 8 texel rows of DXT1 are two block rows.
    uint8 Blocks[32];
    uint8 Copied[32];
    for (int32 Index = 0; Index < 32; ++Index)
    {
        Blocks[Index] = uint8(Index);
    }
    std::memset(Copied, 0, sizeof(Copied));
    // 8 texel rows of DXT1 are 2 block rows of 16 bytes, so all 32 bytes must match.
    CopyTextureRows(Blocks, Copied, 8, PF_DXT1, 16, 16);
    EXPECT_EQ(std::memcmp(Blocks, Copied, 32), 0);

    // Unknown formats copy nothing.
    std::memset(Copied, 0, sizeof(Copied));
    CopyTextureRows(Blocks, Copied, 8, PF_Unknown, 16, 16);
    // 99 lies past the table, so it is treated like PF_Unknown.
    CopyTextureRows(Blocks, Copied, 8, 99, 16, 16);
    for (const uint8 Byte : Copied)
    {
        EXPECT_EQ(Byte, 0);
    }
}

TEST(ShaderPlatform, NamesBothWays)
{
    struct FCase { int32 Platform; const ANSICHAR* Name; };
    const FCase Cases[] = {
        { 0, "PCD3D_SM5" }, { 1, "GLSL_150" }, { 5, "PCD3D_SM4" }, { 7, "PCD3D_ES2" }, { 14, "GLSL_310_ES_EXT" },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(ShaderPlatformToShaderFormatName(C.Platform), FName(C.Name)) << C.Platform;
        EXPECT_EQ(ShaderFormatToShaderPlatform(FName(C.Name)), C.Platform) << C.Name;
    }
    // Platforms outside 0 to 14, such as 15 and -3, fall back to platform 0's name, while an
    // unknown name maps to 15.
    EXPECT_EQ(ShaderPlatformToShaderFormatName(15), FName("PCD3D_SM5"));
    EXPECT_EQ(ShaderPlatformToShaderFormatName(-3), FName("PCD3D_SM5"));
    EXPECT_EQ(ShaderFormatToShaderPlatform(FName("NOT_A_FORMAT")), 15);

    FString Level;
    GetFeatureLevelName(ERHIFeatureLevel::ES3_1, Level);
    EXPECT_EQ(Level, FString(TEXT("ES3_1")));
    // The name is written into the out-parameter and replaces the earlier ES3_1 rather than being
    // appended to it.
    GetFeatureLevelName(ERHIFeatureLevel::SM5, Level);
    EXPECT_EQ(Level, FString(TEXT("SM5")));
}

TEST(RHISettings, ConsoleVariablesAreRegistered)
{
    const TCHAR* const Names[] = {
        TEXT("rhi.ResourceTableCaching"), TEXT("r.RHICmdBypass"), TEXT("r.RHICmdUseParallelAlgorithms"), TEXT("r.RHICmdWidth"),
        TEXT("RHI.GPUHitchThreshold"), TEXT("r.ProfileGPU.Screenshot"),
    };
    for (const TCHAR* Name : Names)
    {
        // FindVariable gives null for a name that was never registered, so each non-null result
        // shows a registration.
        EXPECT_NE(FConsoleManager::Get().FindVariable(Name), nullptr) << "variable " << (&Name - Names);
    }
    // r.RHICmdWidth holds 8, and r.ProfileGPU.Pattern, which is not in the list above, holds a
    // single asterisk.
    EXPECT_EQ(FConsoleManager::Get().FindVariable(TEXT("r.RHICmdWidth"))->GetIntValue(), 8);
    EXPECT_EQ(FConsoleManager::Get().FindVariable(TEXT("r.ProfileGPU.Pattern"))->GetStringValue(), FString(TEXT("*")));
}

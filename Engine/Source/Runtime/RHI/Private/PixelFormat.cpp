// The pixel-format table, the texture-size functions and the feature-level and
// shader-platform names.
#include "PixelFormat.h"
#include "Containers/String.h"
#include "HAL/IConsoleManager.h"
#include "UObject/NameTypes.h"

#include <cstring>

// FindPixelFormatEntry indexes this table directly by format code, so each row's position must
// equal its code, which the last column repeats (DXT1 sits at 5). Block X, Y and Z are the pixel
// dimensions of one block, and block bytes is that block's size: DXT1 packs 4x4 pixels into 8
// bytes. GetBlockLayout refuses rows with a zero block size, such as unknown. Rows with zero block
// bytes pass it and so size to 0 bytes.
FPixelFormatEntry GPixelFormatTable[PF_MAX] = {
    // Short name, block X, Y, Z, block bytes, components, platform format, supported, code.
    { TEXT("unknown"), 0, 0, 0, 0, 0, 0, 0, 0 },
    { TEXT("A32B32G32R32F"), 1, 1, 1, 16, 4, 0, 1, 1 },
    { TEXT("B8G8R8A8"), 1, 1, 1, 4, 4, 0, 1, 2 },
    { TEXT("G8"), 1, 1, 1, 1, 1, 0, 1, 3 },
    { TEXT("G16"), 1, 1, 1, 2, 1, 0, 1, 4 },
    { TEXT("DXT1"), 4, 4, 1, 8, 3, 0, 1, 5 },
    { TEXT("DXT3"), 4, 4, 1, 16, 4, 0, 1, 6 },
    { TEXT("DXT5"), 4, 4, 1, 16, 4, 0, 1, 7 },
    { TEXT("UYVY"), 2, 1, 1, 4, 4, 0, 0, 8 },
    { TEXT("FloatRGB"), 1, 1, 1, 0, 3, 0, 0, 9 },
    { TEXT("FloatRGBA"), 1, 1, 1, 8, 4, 0, 1, 10 },
    { TEXT("DepthStencil"), 1, 1, 1, 0, 1, 0, 0, 11 },
    { TEXT("ShadowDepth"), 1, 1, 1, 4, 1, 0, 0, 12 },
    { TEXT("R32_FLOAT"), 1, 1, 1, 4, 1, 0, 1, 13 },
    { TEXT("G16R16"), 1, 1, 1, 4, 2, 0, 1, 14 },
    { TEXT("G16R16F"), 1, 1, 1, 4, 2, 0, 1, 15 },
    { TEXT("G16R16F_FILTER"), 1, 1, 1, 4, 2, 0, 1, 16 },
    { TEXT("G32R32F"), 1, 1, 1, 8, 2, 0, 1, 17 },
    { TEXT("A2B10G10R10"), 1, 1, 1, 4, 4, 0, 1, 18 },
    { TEXT("A16B16G16R16"), 1, 1, 1, 8, 4, 0, 1, 19 },
    { TEXT("D24"), 1, 1, 1, 4, 1, 0, 1, 20 },
    { TEXT("PF_R16F"), 1, 1, 1, 2, 1, 0, 1, 21 },
    { TEXT("PF_R16F_FILTER"), 1, 1, 1, 2, 1, 0, 1, 22 },
    { TEXT("BC5"), 4, 4, 1, 16, 2, 0, 1, 23 },
    { TEXT("V8U8"), 1, 1, 1, 2, 2, 0, 1, 24 },
    { TEXT("A1"), 1, 1, 1, 1, 1, 0, 0, 25 },
    { TEXT("FloatR11G11B10"), 1, 1, 1, 0, 3, 0, 0, 26 },
    { TEXT("A8"), 1, 1, 1, 1, 1, 0, 1, 27 },
    { TEXT("R32_UINT"), 1, 1, 1, 4, 1, 0, 1, 28 },
    { TEXT("R32_SINT"), 1, 1, 1, 4, 1, 0, 1, 29 },
    { TEXT("PVRTC2"), 8, 4, 1, 8, 4, 0, 0, 30 },
    { TEXT("PVRTC4"), 4, 4, 1, 8, 4, 0, 0, 31 },
    { TEXT("R16_UINT"), 1, 1, 1, 2, 1, 0, 1, 32 },
    { TEXT("R16_SINT"), 1, 1, 1, 2, 1, 0, 1, 33 },
    { TEXT("R16G16B16A16_UINT"), 1, 1, 1, 8, 4, 0, 1, 34 },
    { TEXT("R16G16B16A16_SINT"), 1, 1, 1, 8, 4, 0, 1, 35 },
    { TEXT("R5G6B5_UNORM"), 1, 1, 1, 2, 3, 0, 1, 36 },
    { TEXT("R8G8B8A8"), 1, 1, 1, 4, 4, 0, 1, 37 },
    { TEXT("A8R8G8B8"), 1, 1, 1, 4, 4, 0, 1, 38 },
    { TEXT("BC4"), 4, 4, 1, 8, 1, 0, 1, 39 },
    { TEXT("R8G8"), 1, 1, 1, 2, 2, 0, 1, 40 },
    { TEXT("ATC_RGB"), 4, 4, 1, 8, 3, 0, 0, 41 },
    { TEXT("ATC_RGBA_E"), 4, 4, 1, 16, 4, 0, 0, 42 },
    { TEXT("ATC_RGBA_I"), 4, 4, 1, 16, 4, 0, 0, 43 },
    { TEXT("X24_G8"), 1, 1, 1, 1, 1, 0, 0, 44 },
    { TEXT("ETC1"), 4, 4, 1, 8, 3, 0, 0, 45 },
    { TEXT("ETC2_RGB"), 4, 4, 1, 8, 3, 0, 0, 46 },
    { TEXT("ETC2_RGBA"), 4, 4, 1, 16, 4, 0, 0, 47 },
    { TEXT("PF_R32G32B32A32_UINT"), 1, 1, 1, 16, 4, 0, 1, 48 },
    { TEXT("PF_R16G16_UINT"), 1, 1, 1, 4, 4, 0, 1, 49 },
    { TEXT("ASTC_4x4"), 4, 4, 1, 16, 4, 0, 0, 50 },
    { TEXT("ASTC_6x6"), 6, 6, 1, 16, 4, 0, 0, 51 },
    { TEXT("ASTC_8x8"), 8, 8, 1, 16, 4, 0, 0, 52 },
    { TEXT("ASTC_10x10"), 10, 10, 1, 16, 4, 0, 0, 53 },
    { TEXT("ASTC_12x12"), 12, 12, 1, 16, 4, 0, 0, 54 },
    { TEXT("BC6H"), 4, 4, 1, 16, 3, 0, 1, 55 },
    { TEXT("BC7"), 4, 4, 1, 16, 4, 0, 1, 56 },
};

namespace
{
    // Parallel to GPixelFormatTable and read with the same code, so both arrays must list formats
    // in the same order.
    const TCHAR* const PixelFormatNames[PF_MAX] = {
        TEXT("PF_Unknown"),
        TEXT("PF_A32B32G32R32F"),
        TEXT("PF_B8G8R8A8"),
        TEXT("PF_G8"),
        TEXT("PF_G16"),
        TEXT("PF_DXT1"),
        TEXT("PF_DXT3"),
        TEXT("PF_DXT5"),
        TEXT("PF_UYVY"),
        TEXT("PF_FloatRGB"),
        TEXT("PF_FloatRGBA"),
        TEXT("PF_DepthStencil"),
        TEXT("PF_ShadowDepth"),
        TEXT("PF_R32_FLOAT"),
        TEXT("PF_G16R16"),
        TEXT("PF_G16R16F"),
        TEXT("PF_G16R16F_FILTER"),
        TEXT("PF_G32R32F"),
        TEXT("PF_A2B10G10R10"),
        TEXT("PF_A16B16G16R16"),
        TEXT("PF_D24"),
        TEXT("PF_R16F"),
        TEXT("PF_R16F_FILTER"),
        TEXT("PF_BC5"),
        TEXT("PF_V8U8"),
        TEXT("PF_A1"),
        TEXT("PF_FloatR11G11B10"),
        TEXT("PF_A8"),
        TEXT("PF_R32_UINT"),
        TEXT("PF_R32_SINT"),
        TEXT("PF_PVRTC2"),
        TEXT("PF_PVRTC4"),
        TEXT("PF_R16_UINT"),
        TEXT("PF_R16_SINT"),
        TEXT("PF_R16G16B16A16_UINT"),
        TEXT("PF_R16G16B16A16_SINT"),
        TEXT("PF_R5G6B5_UNORM"),
        TEXT("PF_R8G8B8A8"),
        TEXT("PF_A8R8G8B8"),
        TEXT("PF_BC4"),
        TEXT("PF_R8G8"),
        TEXT("PF_ATC_RGB"),
        TEXT("PF_ATC_RGBA_E"),
        TEXT("PF_ATC_RGBA_I"),
        TEXT("PF_X24_G8"),
        TEXT("PF_ETC1"),
        TEXT("PF_ETC2_RGB"),
        TEXT("PF_ETC2_RGBA"),
        TEXT("PF_R32G32B32A32_UINT"),
        TEXT("PF_R16G16_UINT"),
        TEXT("PF_ASTC_4x4"),
        TEXT("PF_ASTC_6x6"),
        TEXT("PF_ASTC_8x8"),
        TEXT("PF_ASTC_10x10"),
        TEXT("PF_ASTC_12x12"),
        TEXT("PF_BC6H"),
        TEXT("PF_BC7"),
    };

    // Indexed by shader-platform value; GetShaderFormatNames turns each text into an FName once.
    const ANSICHAR* const ShaderFormatNameTexts[SP_NumPlatforms] = {
        "PCD3D_SM5", "GLSL_150", "SF_PS4", "GLSL_150_ES2", "SF_XBOXONE", "PCD3D_SM4", "GLSL_430", "PCD3D_ES2",
        "GLSL_ES2", "GLSL_ES2_WEBGL", "GLSL_ES2_IOS", "SF_METAL", "GLSL_150_MAC", "SF_METAL_MRT", "GLSL_310_ES_EXT",
    };

    // The order in which ShaderFormatToShaderPlatform compares the names.
    const int32 ShaderFormatSearchOrder[SP_NumPlatforms] = { 0, 5, 7, 1, 12, 2, 4, 6, 3, 8, 9, 10, 11, 13, 14 };

    const FName* GetShaderFormatNames()
    {
        // A function-local static is initialised once, on the first call, even when several
        // threads call at the same time; the returned pointer refers to static storage that lives
        // for the rest of the program.
        static const FName* Names = []
        {
            static FName Storage[SP_NumPlatforms];
            for (int32 Index = 0; Index < SP_NumPlatforms; ++Index)
            {
                Storage[Index] = FName(ShaderFormatNameTexts[Index]);
            }
            return Storage;
        }();
        return Names;
    }

    const FName* GetFeatureLevelNames()
    {
        static const FName* Names = []
        {
            // GetFeatureLevelName indexes this by feature-level value, so the order must follow
            // ERHIFeatureLevel.
            static FName Storage[ERHIFeatureLevel::Num] = { FName("ES2"), FName("ES3_1"), FName("SM4"), FName("SM5") };
            return Storage;
        }();
        return Names;
    }

    // The names exist from static initialisation on.
    struct FNamesAtStartup
    {
        FNamesAtStartup()
        {
            GetShaderFormatNames();
            GetFeatureLevelNames();
        }
    } NamesAtStartup;

    FAutoConsoleVariable CVarResourceTableCaching(TEXT("rhi.ResourceTableCaching"), 1,
        TEXT("If 1, the RHI will cache resource table contents within a frame. Otherwise resource tables are rebuilt for every draw call."),
        EConsoleObjectFlags::None);

    // The block layout of Format, or false for a code past the table or a format with a
    // zero block size (which would divide by zero).
    bool GetBlockLayout(uint32 Format, const FPixelFormatEntry*& OutEntry)
    {
        // OutEntry is written even when false is returned: null for a code past the table,
        // otherwise the refused row.
        OutEntry = FindPixelFormatEntry(Format);
        return OutEntry != nullptr && OutEntry->BlockSizeX > 0 && OutEntry->BlockSizeY > 0 && OutEntry->BlockSizeZ > 0;
    }
}

const FPixelFormatEntry* FindPixelFormatEntry(uint32 Code)
{
    // Codes are unsigned, so this one comparison covers every value outside the table.
    return Code < PF_MAX ? &GPixelFormatTable[Code] : nullptr;
}

const TCHAR* GetPixelFormatName(uint32 Code)
{
    // Out-of-range codes get the PF_Unknown name instead of a null pointer.
    return Code < PF_MAX ? PixelFormatNames[Code] : PixelFormatNames[PF_Unknown];
}

void GetFeatureLevelName(int32 FeatureLevel, FString& OutName)
{
    // Negative values and values at or past ERHIFeatureLevel::Num give "InvalidFeatureLevel".
    if (FeatureLevel >= 0 && FeatureLevel < ERHIFeatureLevel::Num)
    {
        OutName = GetFeatureLevelNames()[FeatureLevel].ToString();
        return;
    }
    OutName = TEXT("InvalidFeatureLevel");
}

FName ShaderPlatformToShaderFormatName(int32 Platform)
{
    // Values below 1, or at or past SP_NumPlatforms, fall back to the name stored at SP_PCD3D_SM5.
    if (Platform >= 1 && Platform < SP_NumPlatforms)
    {
        return GetShaderFormatNames()[Platform];
    }
    return GetShaderFormatNames()[SP_PCD3D_SM5];
}

int32 ShaderFormatToShaderPlatform(const FName& Name)
{
    const FName* Names = GetShaderFormatNames();
    // Scans in ShaderFormatSearchOrder order and returns the first platform whose FName equals
    // Name; "GLSL_150_MAC", for instance, is index 12, the fifth entry checked.
    for (const int32 Platform : ShaderFormatSearchOrder)
    {
        if (Names[Platform] == Name)
        {
            return Platform;
        }
    }
    // SP_NumPlatforms signals no match, the same value GFeatureLevelShaderPlatforms holds for an
    // unassigned slot.
    return SP_NumPlatforms;
}

// Halves each side once per mip level, then raises it to at least one block: a 256x256 DXT1
// texture at mip 7 shifts to 2x2 and is raised to 4x4. An unknown code returns 0x0.
FMipExtent ComputeMipExtent(uint32 SizeX, uint32 SizeY, uint32 Format, uint32 MipIndex)
{
    const FPixelFormatEntry* Entry = FindPixelFormatEntry(Format);
    if (Entry == nullptr)
    {
        return FMipExtent{ 0, 0 };
    }
    const uint32 BlockX = uint32(Entry->BlockSizeX);
    const uint32 BlockY = uint32(Entry->BlockSizeY);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels are treated as
    // size 0 and end up one block wide.
    const uint32 MipX = MipIndex < 32 ? SizeX >> MipIndex : 0;
    const uint32 MipY = MipIndex < 32 ? SizeY >> MipIndex : 0;
    return FMipExtent{ MipX > BlockX ? MipX : BlockX, MipY > BlockY ? MipY : BlockY };
}

// Counts whole blocks and multiplies by the bytes per block. A 256x256 DXT1 texture at mip 0 is
// 64x64 blocks of 8 bytes, 32768 bytes. At mip 7 it is one 4x4 block, 8 bytes. Formats that
// GetBlockLayout refuses give 0.
uint32 ComputeMipSizeInBytes(uint32 SizeX, uint32 SizeY, uint32 Format, uint32 MipIndex)
{
    const FPixelFormatEntry* Entry = nullptr;
    if (!GetBlockLayout(Format, Entry))
    {
        return 0;
    }
    const FMipExtent Extent = ComputeMipExtent(SizeX, SizeY, Format, MipIndex);
    return (Extent.X / uint32(Entry->BlockSizeX)) * (Extent.Y / uint32(Entry->BlockSizeY)) * uint32(Entry->BlockBytes);
}

// Sums mips 0 to MipCount-1, so MipCount 0 gives 0: an 8x8 B8G8R8A8 texture with 4 mips is 256 +
// 64 + 16 + 4 = 340 bytes.
uint32 ComputeTextureSizeInBytes(uint32 SizeX, uint32 SizeY, uint32 Format, uint32 MipCount)
{
    uint32 Size = 0;
    for (uint32 Mip = 0; Mip < MipCount; ++Mip)
    {
        Size += ComputeMipSizeInBytes(SizeX, SizeY, Format, Mip);
    }
    return Size;
}

// Multiplies each mip's 2D size by its depth in blocks, which halves per level but never drops
// below one block: 8x8x4 B8G8R8A8 with 3 mips is 256*4 + 64*2 + 16*1 = 1168 bytes.
uint32 ComputeVolumeTextureSizeInBytes(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint32 Format, uint32 MipCount)
{
    const FPixelFormatEntry* Entry = nullptr;
    if (!GetBlockLayout(Format, Entry))
    {
        return 0;
    }
    const uint32 BlockZ = uint32(Entry->BlockSizeZ);
    uint32 Size = 0;
    for (uint32 Mip = 0; Mip < MipCount; ++Mip)
    {
        const uint32 MipZ = Mip < 32 ? SizeZ >> Mip : 0;
        const uint32 Depth = (MipZ > BlockZ ? MipZ : BlockZ) / BlockZ;
        Size += ComputeMipSizeInBytes(SizeX, SizeY, Format, Mip) * Depth;
    }
    return Size;
}

// Copies SizeY pixel rows as block rows, rounding SizeY up to whole blocks, so 10 rows of DXT5
// (4-pixel blocks) become 3 block rows. Formats that GetBlockLayout refuses copy nothing.
void CopyTextureRows(const void* Source, void* Destination, uint32 SizeY, uint32 Format, uint32 SourceStride, uint32 DestinationStride)
{
    const FPixelFormatEntry* Entry = nullptr;
    if (!GetBlockLayout(Format, Entry))
    {
        return;
    }
    const uint32 BlockY = uint32(Entry->BlockSizeY);
    const uint32 Rows = (SizeY + BlockY - 1) / BlockY;
    const uint8* From = static_cast<const uint8*>(Source);
    uint8* To = static_cast<uint8*>(Destination);
    // Equal strides, and a DestinationStride of 0, both take the single bulk copy below, which
    // lays the destination out with the source stride.
    if (SourceStride != DestinationStride && DestinationStride != 0)
    {
        // Each row copies only the narrower stride, so no row reads past its source row or writes
        // past its destination row; the extra bytes on the wider side are left untouched.
        const uint32 RowBytes = SourceStride < DestinationStride ? SourceStride : DestinationStride;
        for (uint32 Row = 0; Row < Rows; ++Row)
        {
            std::memcpy(To, From, RowBytes);
            From += SourceStride;
            To += DestinationStride;
        }
        return;
    }
    // The cast to SIZE_T comes before the multiplication, so the byte count is computed in the
    // wider type.
    std::memcpy(To, From, SIZE_T(SourceStride) * Rows);
}

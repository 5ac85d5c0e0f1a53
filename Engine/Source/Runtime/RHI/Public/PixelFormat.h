// Pixel formats with their block layout, the texture-size functions over them, and the
// names of feature levels and shader platforms.
//
// Format codes come from asset files, so every function here accepts any code: a code past
// the table, or a format whose block size is 0, sizes to 0 bytes and copies nothing.
#pragma once

#include "CoreTypes.h"
#include "RHIDefinitions.h"

class FString;
class FName;

struct FPixelFormatEntry
{
    const TCHAR* ShortName;
    int32 BlockSizeX;
    int32 BlockSizeY;
    int32 BlockSizeZ;
    int32 BlockBytes;
    int32 NumComponents;
    // The back end's own format code; 0 until a back end writes it when it starts.
    uint32 PlatformFormat;
    // Kept in a 32-bit field.
    uint32 Supported;
    // The entry's own code.
    int32 Code;
};

// One entry per code, in code order. Back ends may overwrite platform formats, the block
// bytes of formats whose size depends on them, and the supported flags when they start.
extern FPixelFormatEntry GPixelFormatTable[PF_MAX];

// The entry of Code, or null for a code past the table.
const FPixelFormatEntry* FindPixelFormatEntry(uint32 Code);

// "PF_..." of the code; any code past the table gives "PF_Unknown".
const TCHAR* GetPixelFormatName(uint32 Code);
// "ES2", "ES3_1", "SM4", "SM5"; an unknown level gives "InvalidFeatureLevel".
void GetFeatureLevelName(int32 FeatureLevel, FString& OutName);
// The shader format name of a platform; every code other than 1..14 gives "PCD3D_SM5".
FName ShaderPlatformToShaderFormatName(int32 Platform);
// The platform whose format name equals Name; SP_NumPlatforms when none does.
int32 ShaderFormatToShaderPlatform(const FName& Name);

struct FMipExtent
{
    uint32 X;
    uint32 Y;
};

// All arithmetic below is unsigned 32-bit.
FMipExtent ComputeMipExtent(uint32 SizeX, uint32 SizeY, uint32 Format, uint32 MipIndex);
uint32 ComputeMipSizeInBytes(uint32 SizeX, uint32 SizeY, uint32 Format, uint32 MipIndex);
uint32 ComputeTextureSizeInBytes(uint32 SizeX, uint32 SizeY, uint32 Format, uint32 MipCount);
uint32 ComputeVolumeTextureSizeInBytes(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint32 Format, uint32 MipCount);
// Copies the block rows of a surface of SizeY texel rows between two row strides.
void CopyTextureRows(const void* Source, void* Destination, uint32 SizeY, uint32 Format, uint32 SourceStride, uint32 DestinationStride);

// The fixed numeric vocabularies of the render hardware interface. Codes are stored in
// files and passed between modules, so every value here is a fixed number.
#pragma once

#include "CoreTypes.h"

// Primitive types of draws. 5..36 are patch lists of 1..32 control points; PT_Num stands
// for none.
enum EPrimitiveType : int32
{
    PT_TriangleList = 0,
    PT_TriangleStrip = 1,
    PT_LineList = 2,
    PT_QuadList = 3,
    PT_PointList = 4,
    PT_1_ControlPointPatchList = 5,
    PT_32_ControlPointPatchList = 36,
    PT_Num = 37,
};

enum EResourceLockMode : int32
{
    RLM_ReadOnly = 0,
    RLM_WriteOnly = 1,
};

// Bits of the buffer usage word that the back ends read.
enum EBufferUsageFlags : uint32
{
    BUF_Dynamic = 0x2,
    BUF_Volatile = 0x4,
    BUF_UnorderedAccess = 0x8,
    BUF_ByteAddressBuffer = 0x20,
    BUF_StreamOutput = 0x80,
    BUF_DrawIndirect = 0x100,
    BUF_ShaderResource = 0x200,
};

// Texture creation flags.
enum ETextureCreateFlags : uint32
{
    TexCreate_None = 0,
    TexCreate_RenderTarget = 0x1,
    TexCreate_ResolveTarget = 0x2,
    TexCreate_DepthStencil = 0x4,
    TexCreate_SRGB = 0x10,
    TexCreate_GenerateMips = 0x1000,
    TexCreate_UAV = 0x10000,
    TexCreate_CPUReadback = 0x40000,
    TexCreate_Virtual = 0x400000,
    TexCreate_SliceTargets = 0x800000,
    TexCreate_Shared = 0x1000000,
};

// Pixel formats, one byte each in files.
enum EPixelFormat : uint8
{
    PF_Unknown = 0,
    PF_A32B32G32R32F = 1,
    PF_B8G8R8A8 = 2,
    PF_G8 = 3,
    PF_G16 = 4,
    PF_DXT1 = 5,
    PF_DXT3 = 6,
    PF_DXT5 = 7,
    PF_UYVY = 8,
    PF_FloatRGB = 9,
    PF_FloatRGBA = 10,
    PF_DepthStencil = 11,
    PF_ShadowDepth = 12,
    PF_R32_FLOAT = 13,
    PF_G16R16 = 14,
    PF_G16R16F = 15,
    PF_G16R16F_FILTER = 16,
    PF_G32R32F = 17,
    PF_A2B10G10R10 = 18,
    PF_A16B16G16R16 = 19,
    PF_D24 = 20,
    PF_R16F = 21,
    PF_R16F_FILTER = 22,
    PF_BC5 = 23,
    PF_V8U8 = 24,
    PF_A1 = 25,
    PF_FloatR11G11B10 = 26,
    PF_A8 = 27,
    PF_R32_UINT = 28,
    PF_R32_SINT = 29,
    PF_PVRTC2 = 30,
    PF_PVRTC4 = 31,
    PF_R16_UINT = 32,
    PF_R16_SINT = 33,
    PF_R16G16B16A16_UINT = 34,
    PF_R16G16B16A16_SINT = 35,
    PF_R5G6B5_UNORM = 36,
    PF_R8G8B8A8 = 37,
    PF_A8R8G8B8 = 38,
    PF_BC4 = 39,
    PF_R8G8 = 40,
    PF_ATC_RGB = 41,
    PF_ATC_RGBA_E = 42,
    PF_ATC_RGBA_I = 43,
    PF_X24_G8 = 44,
    PF_ETC1 = 45,
    PF_ETC2_RGB = 46,
    PF_ETC2_RGBA = 47,
    PF_R32G32B32A32_UINT = 48,
    PF_R16G16_UINT = 49,
    PF_ASTC_4x4 = 50,
    PF_ASTC_6x6 = 51,
    PF_ASTC_8x8 = 52,
    PF_ASTC_10x10 = 53,
    PF_ASTC_12x12 = 54,
    PF_BC6H = 55,
    PF_BC7 = 56,
    PF_MAX = 57,
};

namespace ERHIFeatureLevel
{
    // Num, stored in a render resource, means the highest level of the active back end.
    enum Type : int32
    {
        ES2 = 0,
        ES3_1 = 1,
        SM4 = 2,
        SM5 = 3,
        Num = 4,
    };
}

// Shader platforms, named after their shader formats; SP_NumPlatforms stands for none.
enum EShaderPlatform : int32
{
    SP_PCD3D_SM5 = 0,
    SP_GLSL_150 = 1,
    SP_PS4 = 2,
    SP_GLSL_150_ES2 = 3,
    SP_XBOXONE = 4,
    SP_PCD3D_SM4 = 5,
    SP_GLSL_430 = 6,
    SP_PCD3D_ES2 = 7,
    SP_GLSL_ES2 = 8,
    SP_GLSL_ES2_WEBGL = 9,
    SP_GLSL_ES2_IOS = 10,
    SP_METAL = 11,
    SP_GLSL_150_MAC = 12,
    SP_METAL_MRT = 13,
    SP_GLSL_310_ES_EXT = 14,
    SP_NumPlatforms = 15,
};

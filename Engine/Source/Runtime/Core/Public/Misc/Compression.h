// Memory-to-memory compression. Only zlib (method 1) is supported; the calls are pure
// functions of their arguments and may run on any thread.
#pragma once

#include "CoreTypes.h"

// Compression flags: the low four bits choose the method; the two hint bits have no
// effect on zlib.
namespace ECompressionFlags
{
    enum : uint32
    {
        None = 0x00,
        Zlib = 0x01,
        MethodMask = 0x0F,
        HintSmallerSize = 0x10,
        HintFasterSpeed = 0x20,
    };
}

struct FCompression
{
    // Compresses InSize bytes into Out, which holds InOutSize bytes. On success InOutSize
    // becomes the compressed size; on failure (unsupported method, buffer too small) it is
    // left unchanged and the result is false.
    static bool CompressMemory(uint32 Flags, void* Out, int32& InOutSize, const void* In, int32 InSize);

    // Decompresses InSize bytes into Out, which holds OutSize bytes. True exactly when the
    // method is supported and the data decompress without error to exactly OutSize bytes.
    static bool UncompressMemory(uint32 Flags, void* Out, int32 OutSize, const void* In, int32 InSize);

    // The largest compressed size the method can produce for InSize bytes.
    static int64 CompressedSizeBound(uint32 Flags, int64 InSize);

    // Process-wide statistics of successful compressions.
    static double GetCompressorSeconds();
    static int64 GetCompressorSrcBytes();
    static int64 GetCompressorDstBytes();
};

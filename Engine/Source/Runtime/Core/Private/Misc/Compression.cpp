/*
 * Compresses and decompresses memory through zlib when the method bits of Flags select Zlib, and
 * rejects any other method or negative size. Successful compressions add their elapsed cycles and
 * byte counts to three process-wide atomic counters. The getters read those counters;
 * decompression does not touch them.
 */
#include "Misc/Compression.h"

#include "HAL/PlatformTime.h"

#include <zlib.h>

#include <atomic>

namespace
{
    // The counters use relaxed atomics because each one is an independent running total read only
    // for statistics.
    std::atomic<uint64> CompressorCycles{0};
    std::atomic<int64> CompressorSrcBytes{0};
    std::atomic<int64> CompressorDstBytes{0};

    FORCEINLINE bool IsZlib(uint32 Flags)
    {
        return (Flags & ECompressionFlags::MethodMask) == ECompressionFlags::Zlib;
    }
}

bool FCompression::CompressMemory(uint32 Flags, void* Out, int32& InOutSize, const void* In, int32 InSize)
{
    // Any method other than Zlib fails without touching Out or InOutSize.
    if (!IsZlib(Flags) || InOutSize < 0 || InSize < 0)
    {
        return false;
    }
    const uint64 StartCycles = FPlatformTime::Cycles64();
    // On entry, InOutSize is the capacity of Out. zlib reports an error if the compressed data
    // would not fit, and the call then returns false.
    uLongf CompressedSize = uLongf(InOutSize);
    const int Result = compress(static_cast<Bytef*>(Out), &CompressedSize, static_cast<const Bytef*>(In), uLong(InSize));
    if (Result != Z_OK)
    {
        return false;
    }
    // Statistics are added only after a successful call, so failed attempts add neither time nor
    // bytes.
    InOutSize = int32(CompressedSize);
    CompressorCycles.fetch_add(FPlatformTime::Cycles64() - StartCycles, std::memory_order_relaxed);
    CompressorSrcBytes.fetch_add(InSize, std::memory_order_relaxed);
    CompressorDstBytes.fetch_add(InOutSize, std::memory_order_relaxed);
    return true;
}

bool FCompression::UncompressMemory(uint32 Flags, void* Out, int32 OutSize, const void* In, int32 InSize)
{
    if (!IsZlib(Flags) || OutSize < 0 || InSize < 0)
    {
        return false;
    }
    uLongf UncompressedSize = uLongf(OutSize);
    const int Result = uncompress(static_cast<Bytef*>(Out), &UncompressedSize, static_cast<const Bytef*>(In), uLong(InSize));
    // Data that decompress to fewer bytes than the caller expects are as damaged as data
    // that do not decompress at all.
    return Result == Z_OK && UncompressedSize == uLongf(OutSize);
}

// For methods other than Zlib, the input size is returned unchanged. Example for zlib: InSize 4096
// gives 4096 + 1 + 0 + 0 + 13 = 4110.
int64 FCompression::CompressedSizeBound(uint32 Flags, int64 InSize)
{
    if (!IsZlib(Flags))
    {
        return InSize;
    }
    return InSize + (InSize >> 12) + (InSize >> 14) + (InSize >> 25) + 13;
}

double FCompression::GetCompressorSeconds()
{
    // Converts the summed cycle count to seconds using the platform's seconds-per-cycle factor.
    return double(CompressorCycles.load(std::memory_order_relaxed)) * FPlatformTime::GetSecondsPerCycle();
}

int64 FCompression::GetCompressorSrcBytes() { return CompressorSrcBytes.load(std::memory_order_relaxed); }
int64 FCompression::GetCompressorDstBytes() { return CompressorDstBytes.load(std::memory_order_relaxed); }

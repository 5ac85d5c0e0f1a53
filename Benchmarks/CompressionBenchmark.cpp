// zlib compression of a 4 MiB block through the engine's helpers against zlib's one-shot
// calls made directly, and the engine's CRC-32 against zlib's crc32. Throughput is reported
// as bytes per second of uncompressed data.
#include "Misc/Checksums.h"
#include "Misc/Compression.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace
{
    // 4 << 20 = 4,194,304 bytes.
    constexpr int32 BlockSize = 4 << 20;

    // Text-like data: words from a small vocabulary with some noise, so that zlib has work
    // to do in both directions.
    const std::vector<uint8>& Block()
    {
        // Static and filled only on the first call. Every benchmark then reads the same block, and
        // building it is never timed.
        static std::vector<uint8> Data;
        if (Data.empty())
        {
            static const char* const Words[] = { "actor ", "mesh ", "level ", "render ", "thread ", "vector ",
                "package ", "shader ", "the ", "of ", "and ", "texture " };
            // A 32-bit linear step whose wrap-around is the modulo. The fixed start makes the
            // block identical on every run.
            uint32 State = 0x2545F491u;
            while (Data.size() < size_t(BlockSize))
            {
                State = State * 1664525u + 1013904223u;
                // Picks a word from bits 16 and up of the state. The size check inside the copy
                // can stop partway through a word, so the block ends at exactly BlockSize bytes.
                for (const char* Word = Words[(State >> 16) % 12]; *Word && Data.size() < size_t(BlockSize); ++Word)
                {
                    Data.push_back(uint8(*Word));
                }
                // Roughly one step in seven appends the state's top byte as noise, which breaks up
                // the repeats zlib would otherwise find.
                if ((State >> 8) % 7 == 0 && Data.size() < size_t(BlockSize))
                {
                    Data.push_back(uint8(State >> 24));
                }
            }
        }
        return Data;
    }

    const std::vector<uint8>& Compressed()
    {
        static std::vector<uint8> Data;
        if (Data.empty())
        {
            // compressBound is zlib's worst-case output size. The buffer is grown to it, compress
            // stores the real length in Size, and the second resize trims the buffer to that
            // length.
            uLongf Size = compressBound(uLong(BlockSize));
            Data.resize(Size);
            compress(Data.data(), &Size, Block().data(), uLong(BlockSize));
            Data.resize(Size);
        }
        return Data;
    }

    void BM_CompressHelper(benchmark::State& State)
    {
        const std::vector<uint8>& In = Block();
        // Sized to the helper's own bound for this input, so the helper never runs out of room.
        std::vector<uint8> Out(size_t(FCompression::CompressedSizeBound(ECompressionFlags::Zlib, BlockSize)));
        for (auto _ : State)
        {
            // Set to the full capacity before every call, so each iteration begins from the same
            // state.
            int32 Size = int32(Out.size());
            if (!FCompression::CompressMemory(ECompressionFlags::Zlib, Out.data(), Size, In.data(), BlockSize))
            {
                // SkipWithError reports the run as failed rather than timing it, and break leaves
                // the loop as the library requires after that call.
                State.SkipWithError("compression failed");
                break;
            }
            benchmark::DoNotOptimize(Size);
        }
        // The rate counts uncompressed bytes, so compression and decompression are measured in the
        // same unit.
        State.SetBytesProcessed(State.iterations() * int64_t(BlockSize));
    }

    void BM_CompressZlib(benchmark::State& State)
    {
        const std::vector<uint8>& In = Block();
        std::vector<uint8> Out(compressBound(uLong(BlockSize)));
        for (auto _ : State)
        {
            // zlib treats destLen as both capacity on entry and compressed length on return, so it
            // has to be reset on every iteration.
            uLongf Size = uLongf(Out.size());
            if (compress(Out.data(), &Size, In.data(), uLong(BlockSize)) != Z_OK)
            {
                State.SkipWithError("compression failed");
                break;
            }
            benchmark::DoNotOptimize(Size);
        }
        State.SetBytesProcessed(State.iterations() * int64_t(BlockSize));
    }

    void BM_UncompressHelper(benchmark::State& State)
    {
        const std::vector<uint8>& In = Compressed();
        // Exactly the original block size, which is all the room decompression needs.
        std::vector<uint8> Out(static_cast<size_t>(BlockSize));
        for (auto _ : State)
        {
            if (!FCompression::UncompressMemory(ECompressionFlags::Zlib, Out.data(), BlockSize, In.data(), int32(In.size())))
            {
                State.SkipWithError("decompression failed");
                break;
            }
            benchmark::DoNotOptimize(Out.data());
        }
        State.SetBytesProcessed(State.iterations() * int64_t(BlockSize));
    }

    void BM_UncompressZlib(benchmark::State& State)
    {
        const std::vector<uint8>& In = Compressed();
        std::vector<uint8> Out(static_cast<size_t>(BlockSize));
        for (auto _ : State)
        {
            // The capacity has to be restored before each call because uncompress overwrites it
            // with the length it produced.
            uLongf Size = uLongf(BlockSize);
            if (uncompress(Out.data(), &Size, In.data(), uLong(In.size())) != Z_OK)
            {
                State.SkipWithError("decompression failed");
                break;
            }
            benchmark::DoNotOptimize(Out.data());
        }
        State.SetBytesProcessed(State.iterations() * int64_t(BlockSize));
    }

    void BM_CrcReflected(benchmark::State& State)
    {
        const std::vector<uint8>& In = Block();
        for (auto _ : State)
        {
            // Both engine CRCs get the same 4 MiB block, so the three CRC rates compare directly.
            benchmark::DoNotOptimize(FChecksums::MemCrcReflected(In.data(), BlockSize));
        }
        State.SetBytesProcessed(State.iterations() * int64_t(BlockSize));
    }

    void BM_CrcLegacy(benchmark::State& State)
    {
        const std::vector<uint8>& In = Block();
        for (auto _ : State)
        {
            benchmark::DoNotOptimize(FChecksums::MemCrcLegacy(In.data(), BlockSize));
        }
        State.SetBytesProcessed(State.iterations() * int64_t(BlockSize));
    }

    void BM_CrcZlib(benchmark::State& State)
    {
        const std::vector<uint8>& In = Block();
        for (auto _ : State)
        {
            // 0 is zlib's starting CRC value. The 4 MiB length fits in uInt.
            benchmark::DoNotOptimize(crc32(0, In.data(), uInt(BlockSize)));
        }
        State.SetBytesProcessed(State.iterations() * int64_t(BlockSize));
    }
}

// Compression runs are shown in milliseconds and CRC runs in microseconds.
BENCHMARK(BM_CompressHelper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncompressHelper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncompressZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrcReflected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrcLegacy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrcZlib)->Unit(benchmark::kMicrosecond);

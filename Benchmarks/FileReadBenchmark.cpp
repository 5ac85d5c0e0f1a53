// Reading a 256 MiB file front to back: through the file manager's reader archive against
// plain read(2) calls, each in pieces of the benchmark's argument size. The file lives in
// /tmp for the run and is deleted afterwards.
#include "HAL/FileManager.h"
#include "Serialization/Archive.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // 256 MiB. Each registered piece size (16, 4096 and 1 MiB) divides it evenly, so the read
    // loops cover the file exactly; 16-byte pieces, for example, take 16,777,216 reads per pass.
    constexpr size_t FileSize = 256u * 1024u * 1024u;

    struct FBenchFile
    {
        std::string Native;
        FString Path;

        FBenchFile()
        {
            // mkstemp replaces the Xs in Template in place and creates the file, so Native holds
            // the real name afterwards.
            char Template[] = "/tmp/vtfileread.XXXXXX";
            const int Descriptor = mkstemp(Template);
            Native = Template;
            // A 1 MiB pattern chunk is written 256 times. Any short write aborts the process
            // before a benchmark can run on a partial file.
            std::vector<char> Chunk(1 << 20);
            for (size_t Index = 0; Index < Chunk.size(); ++Index)
            {
                Chunk[Index] = static_cast<char>(Index * 31);
            }
            for (size_t Written = 0; Written < FileSize; Written += Chunk.size())
            {
                if (write(Descriptor, Chunk.data(), Chunk.size()) != static_cast<ssize_t>(Chunk.size()))
                {
                    std::abort();
                }
            }
            close(Descriptor);
            // Each byte is widened to a TCHAR to form the file manager's path.
            for (char Character : Native)
            {
                Path.AppendChar(static_cast<TCHAR>(Character));
            }
        }
        // Runs at static destruction, after every benchmark has finished.
        ~FBenchFile() { std::remove(Native.c_str()); }
    };

    // A function-local static, so the file is written once, on first use by either benchmark, and
    // every run shares it.
    FBenchFile& BenchFile()
    {
        static FBenchFile File;
        return File;
    }

    void BM_FileManagerRead(benchmark::State& State)
    {
        const size_t Piece = static_cast<size_t>(State.range(0));
        std::vector<uint8> Buffer(Piece);
        for (auto _ : State)
        {
            // The reader is opened inside the timed loop, so opening and closing count in each
            // pass.
            std::unique_ptr<FArchive> Reader(IFileManager::Get().OpenReader(*BenchFile().Path));
            for (size_t Done = 0; Done < FileSize; Done += Piece)
            {
                Reader->Serialize(Buffer.data(), static_cast<int64>(Piece));
            }
            benchmark::DoNotOptimize(Buffer.data());
        }
        State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FileSize));
    }

    void BM_PosixRead(benchmark::State& State)
    {
        const size_t Piece = static_cast<size_t>(State.range(0));
        std::vector<uint8> Buffer(Piece);
        for (auto _ : State)
        {
            const int Descriptor = open(BenchFile().Native.c_str(), O_RDONLY);
            for (size_t Done = 0; Done < FileSize; Done += Piece)
            {
                // A short read stops the benchmark with an error rather than reporting a partial
                // pass as full throughput.
                if (read(Descriptor, Buffer.data(), Piece) != static_cast<ssize_t>(Piece))
                {
                    State.SkipWithError("short read");
                    break;
                }
            }
            close(Descriptor);
            benchmark::DoNotOptimize(Buffer.data());
        }
        State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * FileSize));
    }
}

BENCHMARK(BM_FileManagerRead)->Arg(16)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosixRead)->Arg(16)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

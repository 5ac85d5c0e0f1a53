// MD5 and SHA-1 of 1 MiB and 64 MiB buffers: the engine's hashers against OpenSSL's EVP
// digests. Throughput is reported as bytes per second.
#include "Misc/SecureHash.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

namespace
{
    // Two cached buffers, one for sizes up to 1 MiB and one above, so the two registered sizes do
    // not refill each other. A buffer is regenerated only when the requested size differs from its
    // current length.
    const std::vector<uint8>& Input(int64_t Size)
    {
        static std::vector<uint8> Small;
        static std::vector<uint8> Large;
        std::vector<uint8>& Buffer = Size <= (1 << 20) ? Small : Large;
        if (Buffer.size() != size_t(Size))
        {
            Buffer.resize(size_t(Size));
            // A fixed-seed linear congruential sequence, so every hasher sees identical bytes in
            // every run. Each byte is the top byte of the 32-bit state.
            uint32 State = 0x12345678u;
            for (uint8& Byte : Buffer)
            {
                State = State * 1664525u + 1013904223u;
                Byte = uint8(State >> 24);
            }
        }
        return Buffer;
    }

    void BM_Md5_Engine(benchmark::State& State)
    {
        const std::vector<uint8>& Data = Input(State.range(0));
        uint8 Digest[16];
        for (auto _ : State)
        {
            // Constructed per iteration, so hasher set-up is timed together with the hashing.
            FMd5Hasher Hasher;
            Hasher.Update(Data.data(), int32(Data.size()));
            Hasher.Final(Digest);
            // Keeps the digest live so the hashing cannot be optimized away.
            benchmark::DoNotOptimize(Digest);
        }
        // Bytes per iteration equal the argument size, which gives the bytes-per-second figure.
        State.SetBytesProcessed(State.iterations() * State.range(0));
    }

    void BM_Sha1_Engine(benchmark::State& State)
    {
        const std::vector<uint8>& Data = Input(State.range(0));
        uint8 Digest[20];
        for (auto _ : State)
        {
            // A single one-shot call, the counterpart of the single EVP_Digest call below.
            FSha1Hasher::DigestOf(Data.data(), int32(Data.size()), Digest);
            benchmark::DoNotOptimize(Digest);
        }
        State.SetBytesProcessed(State.iterations() * State.range(0));
    }

    void DigestWithOpenSsl(benchmark::State& State, const EVP_MD* Method)
    {
        const std::vector<uint8>& Data = Input(State.range(0));
        unsigned char Digest[EVP_MAX_MD_SIZE];
        unsigned int DigestSize = 0;
        for (auto _ : State)
        {
            // One-shot digest; the null engine argument selects OpenSSL's default implementation.
            EVP_Digest(Data.data(), Data.size(), Digest, &DigestSize, Method, nullptr);
            benchmark::DoNotOptimize(Digest);
        }
        State.SetBytesProcessed(State.iterations() * State.range(0));
    }

    void BM_Md5_OpenSSL(benchmark::State& State)
    {
        DigestWithOpenSsl(State, EVP_md5());
    }

    void BM_Sha1_OpenSSL(benchmark::State& State)
    {
        DigestWithOpenSsl(State, EVP_sha1());
    }
}

BENCHMARK(BM_Md5_Engine)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_OpenSSL)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1_Engine)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1_OpenSSL)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

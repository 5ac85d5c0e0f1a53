// Serializing an array of mixed records through a memory archive, field by field through
// the stream operators, against copying the same bytes with memcpy.
#include "Serialization/Archive.h"
#include "Serialization/MemoryArchive.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
    // In memory the compiler may pad these fields. The archive and the memcpy encoder instead
    // write them packed, one after another, in declaration order.
    struct FRecord
    {
        int32 Id;
        uint8 Kind;
        uint16 Flags;
        float X, Y, Z;
        double Weight;
        int64 Stamp;
    };
    // Serialized bytes of one record (no padding).
    constexpr int64 RecordBytes = 4 + 1 + 2 + 3 * 4 + 8 + 8;

    // The same operator serves both directions: it writes fields to a writer and fills them from a
    // reader. Its field order fixes the byte layout: 4+1+2+4+4+4+8+8 = 35 bytes per record.
    FArchive& operator<<(FArchive& Ar, FRecord& R)
    {
        return Ar << R.Id << R.Kind << R.Flags << R.X << R.Y << R.Z << R.Weight << R.Stamp;
    }

    std::vector<FRecord> MakeRecords(int64 Count)
    {
        std::vector<FRecord> Records(static_cast<size_t>(Count));
        for (int64 Index = 0; Index < Count; ++Index)
        {
            // Values come from the index, and the narrow fields wrap. For Index 2 the record is
            // {2, 2, 6, 2.0f, 1.5f, -2.0f, 0.5, 2097152}. Kind repeats every 256 records.
            Records[size_t(Index)] = { int32(Index), uint8(Index), uint16(Index * 3), float(Index), 1.5f, -2.0f, Index * 0.25, Index << 20 };
        }
        return Records;
    }

    void BM_MemoryWriterRecords(benchmark::State& State)
    {
        std::vector<FRecord> Records = MakeRecords(State.range(0));
        TArray<uint8> Bytes;
        for (auto _ : State)
        {
            // Empties the array. The false argument keeps its allocation, so after the first
            // iteration writing needs no regrowth.
            Bytes.SetNum(0, false);
            // A fresh writer each iteration, so writing starts again from the front of the emptied
            // array.
            FMemoryWriter Writer(Bytes);
            for (FRecord& R : Records)
            {
                Writer << R;
            }
            benchmark::DoNotOptimize(Bytes.GetData());
        }
        // With 100,000 records that is 3,500,000 bytes per iteration.
        State.SetBytesProcessed(State.iterations() * State.range(0) * RecordBytes);
    }

    void BM_MemoryReaderRecords(benchmark::State& State)
    {
        std::vector<FRecord> Records = MakeRecords(State.range(0));
        TArray<uint8> Bytes;
        // The bytes are written once, before timing. Each iteration then reads them back over the
        // same records, which end up with the values they already had.
        FMemoryWriter Writer(Bytes);
        for (FRecord& R : Records)
        {
            Writer << R;
        }
        for (auto _ : State)
        {
            // A new reader each iteration starts again at the first byte.
            FMemoryReader Reader(Bytes);
            for (FRecord& R : Records)
            {
                Reader << R;
            }
            benchmark::DoNotOptimize(Records.data());
        }
        State.SetBytesProcessed(State.iterations() * State.range(0) * RecordBytes);
    }

    void BM_MemcpyRecords(benchmark::State& State)
    {
        std::vector<FRecord> Records = MakeRecords(State.range(0));
        // Exactly 35 bytes per record. Out advances 35 per record, so it stops at the end of the
        // buffer.
        std::vector<uint8> Bytes(size_t(State.range(0) * RecordBytes));
        for (auto _ : State)
        {
            // The same packed bytes, one field at a time, as a hand-written encoder would.
            uint8* Out = Bytes.data();
            for (const FRecord& R : Records)
            {
                std::memcpy(Out, &R.Id, 4); Out += 4;
                std::memcpy(Out, &R.Kind, 1); Out += 1;
                std::memcpy(Out, &R.Flags, 2); Out += 2;
                // Copies 12 bytes starting at X, which take in Y and Z as well.
                std::memcpy(Out, &R.X, 12); Out += 12;
                std::memcpy(Out, &R.Weight, 8); Out += 8;
                std::memcpy(Out, &R.Stamp, 8); Out += 8;
            }
            benchmark::DoNotOptimize(Bytes.data());
        }
        State.SetBytesProcessed(State.iterations() * State.range(0) * RecordBytes);
    }

    void BM_MemcpyWholeArray(benchmark::State& State)
    {
        // Filled with 7s, because only the byte count matters to a flat copy. The size equals 35
        // times the record count, so the throughput matches the other three.
        std::vector<uint8> Source(size_t(State.range(0) * RecordBytes), 7);
        std::vector<uint8> Bytes(Source.size());
        for (auto _ : State)
        {
            std::memcpy(Bytes.data(), Source.data(), Source.size());
            benchmark::DoNotOptimize(Bytes.data());
        }
        State.SetBytesProcessed(State.iterations() * int64(Source.size()));
    }
}

// 100,000 records, or 3.5 MB of packed data, for each of the four ways.
BENCHMARK(BM_MemoryWriterRecords)->Arg(100000);
BENCHMARK(BM_MemoryReaderRecords)->Arg(100000);
BENCHMARK(BM_MemcpyRecords)->Arg(100000);
BENCHMARK(BM_MemcpyWholeArray)->Arg(100000);

// Writing and reading 100,000 replicated movement records in their packed form against
// writing the same fields as raw floats (location, rotation, linear and angular velocity: 12
// floats) through the same bit archives. Reports bits per record and records per second.
#include "Engine/RepMovement.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Both benchmarks write and then read this many records per iteration, and bits/record divides the
// writer's total bits by it.
constexpr int32 NumRecords = 100000;

const std::vector<FRepMovement>& Records()
{
    // Built on the first call and then shared by both benchmarks. The fixed seed 11 gives every
    // run the same records. Z components are scaled down, so location Z lies within ±2000 and
    // linear velocity Z within ±120. Roll and angular Z are zero, and every fourth record (indices
    // 0, 4, 8, …) has bRepPhysics set.
    static const std::vector<FRepMovement> Result = [] {
        std::mt19937 Random(11);
        std::uniform_real_distribution<float> Position(-20000.0f, 20000.0f);
        std::uniform_real_distribution<float> Speed(-1200.0f, 1200.0f);
        std::uniform_real_distribution<float> Angle(0.0f, 360.0f);
        std::vector<FRepMovement> Movements(NumRecords);
        for (int32 Index = 0; Index < NumRecords; ++Index)
        {
            FRepMovement& Movement = Movements[Index];
            Movement.Location = FVector(Position(Random), Position(Random), Position(Random) * 0.1f);
            Movement.Rotation = FRotator(Angle(Random), Angle(Random), 0.0f);
            Movement.LinearVelocity = FVector(Speed(Random), Speed(Random), Speed(Random) * 0.1f);
            Movement.AngularVelocity = FVector(Speed(Random) * 0.01f, Speed(Random) * 0.01f, 0.0f);
            Movement.bRepPhysics = (Index % 4) == 0;
        }
        return Movements;
    }();
    return Result;
}

// Serializes the twelve values in one fixed order, so the same function writes through the
// FBitWriter and reads back through the FBitReader in matching order.
void RawFloats(FArchive& Ar, FRepMovement& Movement)
{
    FVector* Vectors[] = {&Movement.Location, &Movement.LinearVelocity, &Movement.AngularVelocity};
    for (FVector* Vector : Vectors)
    {
        Ar << Vector->X << Vector->Y << Vector->Z;
    }
    Ar << Movement.Rotation.Pitch << Movement.Rotation.Yaw << Movement.Rotation.Roll;
}

void BM_PackedMovementWriteRead(benchmark::State& State)
{
    const std::vector<FRepMovement>& Movements = Records();
    int64 Bits = 0;
    for (auto _ : State)
    {
        // Sized at 400 bits per record and rebuilt each iteration, so every pass starts writing at
        // bit 0.
        FBitWriter Writer(int64(NumRecords) * 400, false);
        bool bSuccess = true;
        for (const FRepMovement& Movement : Movements)
        {
            // NetSerialize is a non-const call, so it runs on a copy of the shared const record.
            FRepMovement Copy = Movement;
            Copy.NetSerialize(Writer, nullptr, bSuccess);
        }
        // Reads exactly the bits just written. Every record is read into the one Received, so each
        // read overwrites the previous one and DoNotOptimize keeps only the last.
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        FRepMovement Received;
        for (int32 Index = 0; Index < NumRecords; ++Index)
        {
            Received.NetSerialize(Reader, nullptr, bSuccess);
        }
        benchmark::DoNotOptimize(Received);
        // Keeps the size of the last iteration's stream, which is what the bits/record counter
        // reports.
        Bits = Writer.GetNumBits();
    }
    // Total bits over the record count: for example, 38,400,000 bits over 100,000 records reports
    // 384 bits per record.
    State.counters["bits/record"] = benchmark::Counter(double(Bits) / NumRecords);
    State.SetItemsProcessed(State.iterations() * NumRecords);
}

void BM_RawFloatMovementWriteRead(benchmark::State& State)
{
    const std::vector<FRepMovement>& Movements = Records();
    int64 Bits = 0;
    for (auto _ : State)
    {
        FBitWriter Writer(int64(NumRecords) * 400, false);
        for (const FRepMovement& Movement : Movements)
        {
            // RawFloats takes a mutable record, so the write side also works on a copy.
            FRepMovement Copy = Movement;
            RawFloats(Writer, Copy);
        }
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        FRepMovement Received;
        for (int32 Index = 0; Index < NumRecords; ++Index)
        {
            RawFloats(Reader, Received);
        }
        benchmark::DoNotOptimize(Received);
        Bits = Writer.GetNumBits();
    }
    State.counters["bits/record"] = benchmark::Counter(double(Bits) / NumRecords);
    State.SetItemsProcessed(State.iterations() * NumRecords);
}
} // namespace

BENCHMARK(BM_PackedMovementWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFloatMovementWriteRead)->Unit(benchmark::kMillisecond);

// Scalar angle helpers and the two process-wide random generators.
//
// Both generators are shared words without a lock. A draw of the 15-bit
// generator is a load, a step and a store, so concurrent callers may repeat or
// skip values, but never see a torn state. The seeded generator steps its seed
// with one compare-exchange, so every draw gets a seed of its own.
#include "Math/MathUtility.h"

namespace
{
    // The 15-bit generator: state = state * 214013 + 2531011, result bits 16..30.
    std::atomic<uint32> GRandState{1u};

    // The seeded fraction generator; 0 when the process starts.
    std::atomic<int32> GSRandSeed{0};

    FORCEINLINE float FractionFromSeedBits(uint32 Seed)
    {
        const uint32 Bits = 0x3F800000u | (Seed & 0x007FFFFFu);
        float Value;
        std::memcpy(&Value, &Bits, sizeof(Value));
        return Value - 1.0f;
    }
}

float FMath::UnwindDegrees(float A)
{
    while (A > 180.f)
    {
        A -= 360.f;
    }
    while (A < -180.f)
    {
        A += 360.f;
    }
    return A;
}

float FMath::UnwindRadians(float A)
{
    while (A > PI)
    {
        A -= 2.f * PI;
    }
    while (A < -PI)
    {
        A += 2.f * PI;
    }
    return A;
}

int32 FMath::Rand()
{
    const uint32 Next = GRandState.load(std::memory_order_relaxed) * 214013u + 2531011u;
    GRandState.store(Next, std::memory_order_relaxed);
    return (int32)((Next >> 16) & 0x7FFFu);
}

void FMath::RandInit(int32 Seed)
{
    GRandState.store((uint32)Seed, std::memory_order_relaxed);
}

float FMath::FRand()
{
    // The single-precision constant for 1 / 32767: 32767 maps to exactly 1.
    return (float)Rand() * 3.0518509e-5f;
}

int32 FMath::RandRange(int32 Min, int32 Max)
{
    const int32 Range = (Max - Min) + 1;
    if (Range <= 0)
    {
        return Min;
    }
    // A fraction in [0, 1): 32768 steps, so every value of the range can occur.
    const int32 Offset = TruncToInt(((float)Rand() / 32768.f) * (float)Range);
    return Min + (Offset < Range ? Offset : Range - 1);
}

float FMath::FRandRange(float InMin, float InMax)
{
    return InMin + (InMax - InMin) * FRand();
}

bool FMath::RandBool()
{
    return RandRange(0, 1) == 1;
}

float FMath::SRand()
{
    int32 Seed = GSRandSeed.load(std::memory_order_relaxed);
    uint32 Next;
    do
    {
        Next = (uint32)Seed * 196314165u + 907633515u;
    } while (!GSRandSeed.compare_exchange_weak(Seed, (int32)Next, std::memory_order_relaxed));
    return FractionFromSeedBits(Next);
}

void FMath::SetSRandSeed(int32 Seed)
{
    GSRandSeed.store(Seed, std::memory_order_relaxed);
}

int32 FMath::GetSRandSeed()
{
    return GSRandSeed.load(std::memory_order_relaxed);
}

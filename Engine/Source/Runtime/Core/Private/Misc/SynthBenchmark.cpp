/*
 * Times two CPU workloads, a ray–triangle intersection test and an escape-time fractal, and writes
 * their results into the first two CPU slots of the stats. Run fills each slot's header, then
 * RunTimedTest calls the test through a function pointer and measures it with the platform clock.
 * Both tests use only fixed inputs or a fixed seed, so every run does the same work. Each returns
 * a number that is added to a volatile sink, which keeps the work observable.
 */
#include "Misc/SynthBenchmark.h"

#include "HAL/PlatformTime.h"
#include "Modules/ModuleManager.h"

#include <cmath>
#include <cstring>

VT_IMPLEMENT_MODULE(FSynthBenchmark, SynthBenchmark)

namespace
{
    // Every test result is added here so the work cannot be optimised away; nothing reads it.
    volatile float GBenchmarkSink = 0.0f;

    // Minimal vector type with only the operations the intersection test needs.
    struct FVec3
    {
        float X, Y, Z;
    };
    FVec3 operator-(const FVec3& A, const FVec3& B) { return { A.X - B.X, A.Y - B.Y, A.Z - B.Z }; }
    FVec3 operator*(const FVec3& A, float S) { return { A.X * S, A.Y * S, A.Z * S }; }
    float Dot(const FVec3& A, const FVec3& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
    FVec3 Cross(const FVec3& A, const FVec3& B)
    {
        return { A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X };
    }

    // The engine's linear congruential stream: a draw advances the state and keeps the
    // fraction of a float in [1, 2) made from the state's low 23 bits.
    class FBenchmarkRandomStream
    {
    public:
        explicit FBenchmarkRandomStream(uint32 InSeed) : State(InSeed) {}

        // The multiply-add wraps modulo 2^32. The OR places state bits in the mantissa of a float
        // whose exponent is that of 1.0, so the float lies in [1, 2), and subtracting its floor
        // leaves a value in [0, 1). memcpy moves the bit pattern into the float without breaking
        // aliasing rules.
        float GetFraction()
        {
            State = State * 196314165u + 907633515u;
            const uint32 Bits = 0x3F800000u | (State >> 9);
            float Value;
            std::memcpy(&Value, &Bits, sizeof(Value));
            return Value - std::floor(Value);
        }

        // Rejection sampling: draws points in the cube [-1, 1)^3 until one lies inside the unit
        // ball and not almost at its centre, then scales it to length 1. The lower bound keeps the
        // reciprocal square root away from tiny lengths. Each attempt costs three draws, so the
        // number of draws per vector varies.
        FVec3 GetUnitVector()
        {
            FVec3 Result;
            float LengthSquared;
            do
            {
                Result.X = GetFraction() * 2.0f - 1.0f;
                Result.Y = GetFraction() * 2.0f - 1.0f;
                Result.Z = GetFraction() * 2.0f - 1.0f;
                LengthSquared = Dot(Result, Result);
            } while (LengthSquared > 1.0f || LengthSquared < 0.0001f);
            return Result * InvSqrt(LengthSquared);
        }

    private:
        // Approximate reciprocal square root refined by one Newton step.
        static float InvSqrt(float L)
        {
            float R = 1.0f / std::sqrt(L);
            return R * (3.0f - L * R * R) * 0.5f;
        }

        uint32 State;
    };

    // Marks the slot as not yet timed, with -1 for both times, and stores its name, unit and
    // reference time per run.
    void FillTestHeader(FBenchmarkTestResult& Result, const TCHAR* Name, float ReferenceTime)
    {
        Result.TestName = Name;
        Result.TotalTime = -1.0f;
        Result.TimePerRun = -1.0f;
        Result.ReferenceTimePerRun = ReferenceTime;
        Result.ValueUnit = TEXT("s/Run");
        Result.Confidence = 0.0f;
    }
}

// When this is not a GPU benchmark the scale is forced to 1, so each CPU test runs exactly once;
// otherwise RunTimedTest turns the scale into a run count. Only slots 0 and 1 of CPUStats are
// written here.
void FSynthBenchmark::Run(FSynthBenchmarkStats& Stats, bool bGPUBenchmark, float WorkScale)
{
    if (!bGPUBenchmark)
    {
        WorkScale = 1.0f;
    }

    FillTestHeader(Stats.CPUStats[0], TEXT("RayIntersect"), 0.02561f);
    RunTimedTest(Stats.CPUStats[0].TotalTime, Stats.CPUStats[0].TimePerRun, WorkScale, &RayIntersectTest);
    Stats.CPUStats[0].Confidence = 90.0f;

    FillTestHeader(Stats.CPUStats[1], TEXT("Fractal"), 0.0286f);
    RunTimedTest(Stats.CPUStats[1].TotalTime, Stats.CPUStats[1].TimePerRun, WorkScale, &FractalTest);
    Stats.CPUStats[1].Confidence = 90.0f;

    // The GPU results come from the renderer module, which registers itself when it is part
    // of the program; without it they keep their values.
}

void FSynthBenchmark::RunTimedTest(float& OutTotalTime, float& OutTimePerRun, float WorkScale, float (*Test)())
{
    // Scales below 2 give one run and larger ones are truncated, so 3.7 gives 3 runs; the time per
    // run is the mean over them.
    int32 RunCount = WorkScale >= 2.0f ? static_cast<int32>(WorkScale) : 1;
    float Total = 0.0f;
    for (int32 Run = 0; Run < RunCount; ++Run)
    {
        const double Start = FPlatformTime::Seconds();
        // Only the test call falls inside the timed interval; adding to the sink keeps its result
        // from being discarded.
        GBenchmarkSink = GBenchmarkSink + Test();
        const double End = FPlatformTime::Seconds();
        Total += static_cast<float>(End - Start);
    }
    OutTotalTime = Total;
    OutTimePerRun = Total / static_cast<float>(RunCount);
}

float FSynthBenchmark::RayIntersectTest()
{
    // The fixed seed means every call tests the same 200000 segments and returns the same value.
    const int32 TestCount = 200000;
    FBenchmarkRandomStream Stream(0x1234);

    const FVec3 V0 = { 0.1f, 0.2f, 2.3f };
    const FVec3 V1 = { -2.1f, 0.2f, 0.3f };
    const FVec3 V2 = { 2.1f, 0.2f, 0.3f };
    const FVec3 E1 = V1 - V0;
    const FVec3 E2 = V2 - V0;

    int32 Hits = 0;
    for (int32 Index = 0; Index < TestCount; ++Index)
    {
        // Endpoints lie on a sphere of radius 3 around the origin, which encloses all three
        // triangle vertices.
        const FVec3 Start = Stream.GetUnitVector() * 3.0f;
        const FVec3 End = Stream.GetUnitVector() * 3.0f;
        const FVec3 Dir = End - Start;

        // Single-sided Moller-Trumbore.
        const FVec3 P = Cross(Dir, E2);
        const float Det = Dot(E1, P);
        // Det falls below the threshold when the direction is parallel to the triangle's plane or
        // meets it from behind, and both cases count as misses.
        if (Det < 0.00001f)
        {
            continue;
        }
        const FVec3 T = Start - V0;
        const float U = Dot(T, P);
        // U and V are barycentric coordinates still scaled by Det, so they are compared with Det
        // instead of 1, which avoids a division for every rejected segment.
        if (U < 0.0f || U > Det)
        {
            continue;
        }
        const FVec3 Q = Cross(T, E1);
        const float V = Dot(Dir, Q);
        if (V < 0.0f || U + V > Det)
        {
            continue;
        }
        // Only the sign of the distance along Dir is tested, so any hit in front of Start counts,
        // even one beyond End.
        if (Dot(E2, Q) / Det >= 0.0f)
        {
            ++Hits;
        }
    }
    // 0.000005 is 1/200000, so the result is the fraction of segments that hit.
    return static_cast<float>(Hits) * 0.000005f;
}

float FSynthBenchmark::FractalTest()
{
    const int32 Extent = 256;
    const int32 MaxIterations = 300;
    float Sum = 0.0f;
    for (int32 Y = 0; Y < Extent; ++Y)
    {
        for (int32 X = 0; X < Extent; ++X)
        {
            float Re = static_cast<float>(X) / static_cast<float>(Extent) * 2.0f - 1.0f;
            float Im = static_cast<float>(Y) / static_cast<float>(Extent) * 2.0f - 1.0f;
            int32 Count = 0;
            for (int32 Iteration = 0; Iteration < MaxIterations; ++Iteration)
            {
                // Iterates z = z*z + c with the fixed constant c = -0.73 + 0.176i, starting from
                // the pixel's position in [-1, 1) on both axes.
                const float NewRe = Re * Re - Im * Im - 0.73f;
                const float NewIm = 2.0f * Re * Im + 0.176f;
                Re = NewRe;
                Im = NewIm;
                ++Count;
                // A squared magnitude above 1600 (magnitude 40) counts as escaped; points that
                // never escape count the full 300 iterations.
                if (Re * Re + Im * Im > 1600.0f)
                {
                    break;
                }
            }
            Sum += static_cast<float>(Count);
        }
    }
    // Mean iterations per pixel over the 256 by 256 grid, so the result lies between 1 and 300.
    return Sum / static_cast<float>(Extent * Extent);
}

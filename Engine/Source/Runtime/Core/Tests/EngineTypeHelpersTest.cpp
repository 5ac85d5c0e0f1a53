// Shared helpers of engine types: the seeded random fraction under concurrency, culture
// names and the spherical-harmonics tables.
#include "CoreTestHelpers.h"

#include "Internationalization/Culture.h"
#include "Math/MathUtility.h"
#include "Math/SHBasis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(SeededFraction, ConcurrentDrawsEachTakeOneStepOfTheSequence)
{
    // The seed is global engine state; it is restored at the end.
    const int32 Saved = FMath::GetSRandSeed();
    constexpr int32 ThreadCount = 4;
    constexpr int32 DrawsPerThread = 20000;

    // The sequence one thread would see, stepped independently of the engine.
    std::vector<float> Sequential;
    uint32 Seed = 0;
    for (int32 Index = 0; Index < ThreadCount * DrawsPerThread; ++Index)
    {
        // Steps a 32-bit seed, wrapping on overflow, the same way for every draw.
        Seed = Seed * 196314165u + 907633515u;
        // The low 23 bits divided by 2^23 give a fraction in [0, 1).
        Sequential.push_back(float(Seed & 0x7FFFFFu) / 8388608.f);
    }

    // Starts the engine at the same seed as the reference loop.
    FMath::SetSRandSeed(0);
    std::vector<std::vector<float>> Drawn(ThreadCount);
    std::vector<std::thread> Threads;
    for (int32 Thread = 0; Thread < ThreadCount; ++Thread)
    {
        Threads.emplace_back([&Drawn, Thread] {
            Drawn[Thread].reserve(DrawsPerThread);
            for (int32 Index = 0; Index < DrawsPerThread; ++Index)
            {
                Drawn[Thread].push_back(FMath::SRand());
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }

    // No step is lost or repeated: together the threads drew exactly the sequence.
    EXPECT_EQ(FMath::GetSRandSeed(), int32(Seed));
    std::vector<float> All;
    for (const std::vector<float>& One : Drawn)
    {
        All.insert(All.end(), One.begin(), One.end());
    }
    // Both are sorted because the threads interleave in no fixed order; only the multiset of
    // values must match.
    std::sort(All.begin(), All.end());
    std::sort(Sequential.begin(), Sequential.end());
    EXPECT_TRUE(All == Sequential);

    FMath::SetSRandSeed(Saved);
}

TEST(CultureNames, CanonicalForm)
{
    ASSERT_NE(FCultureService::Get(), nullptr);
    struct FCase
    {
        const TCHAR* Name;
        const TCHAR* Expected;
    };
    // Separators become underscores, the language is lower case, the script title case and the
    // region upper case; empty stays empty.
    const FCase Cases[] = {
        { TEXT("en-us"), TEXT("en_US") },
        { TEXT("EN_us"), TEXT("en_US") },
        { TEXT("zh-hans-cn"), TEXT("zh_Hans_CN") },
        { TEXT("de"), TEXT("de") },
        { TEXT(""), TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(GetCanonicalCultureName(C.Name), C.Expected) << testing::PrintToString(FString(C.Name));
    }
    // Longer than the 63 characters the canonical form may have.
    FString Long = TEXT("en_US_");
    while (Long.Len() < 80)
    {
        Long += TEXT("X");
    }
    // 80 characters is over the limit, so the result is empty.
    EXPECT_TRUE(GetCanonicalCultureName(Long).IsEmpty());
}

TEST(ShBasisTables, FilledBeforeMainWithBandsOrdersAndFactors)
{
    // Bands 0 to 2, with m running from -l to l in each band: 9 entries.
    const int32 ExpectedL[ShBasisCount] = { 0, 1, 1, 1, 2, 2, 2, 2, 2 };
    const int32 ExpectedM[ShBasisCount] = { 0, -1, 0, 1, -2, -1, 0, 1, 2 };
    // Closed forms: 1/(2 sqrt(pi)), sqrt(3/(4 pi)), sqrt(5/(12 pi)), sqrt(5/(4 pi)), sqrt(5/(48 pi)).
    const float K00 = 0.28209479f;
    const float K1 = 0.48860251f;
    const float K21 = 0.36418281f;
    const float K20 = 0.63078313f;
    const float K22 = 0.18209141f;
    const float ExpectedK[ShBasisCount] = { K00, K1, K1, K1, K22, K21, K20, K21, K22 };
    for (int32 Index = 0; Index < ShBasisCount; ++Index)
    {
        EXPECT_EQ(GShBasisL[Index], ExpectedL[Index]) << Index;
        EXPECT_EQ(GShBasisM[Index], ExpectedM[Index]) << Index;
        // Compared with a tolerance of 2e-7, since the tables are float.
        EXPECT_NEAR(GShNormalization[Index], ExpectedK[Index], 2e-7f) << Index;
    }
}

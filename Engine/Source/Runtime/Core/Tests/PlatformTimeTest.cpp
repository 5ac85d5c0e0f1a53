// The platform clock. Dates are driven through the layer's wall-clock override, never the
// real date.
#include "CoreTestHelpers.h"
#include "Containers/Ticker.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Win32Kernel.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
    // Fixes the local and UTC clocks for the lifetime of the scope.
    struct FFixedWallClock
    {
        // Because the destructor runs on every exit from the scope, including a failed ASSERT, no
        // later test sees the fixed time.
        FFixedWallClock(const SYSTEMTIME& Local, const SYSTEMTIME& Utc) { CompatWin32_OverrideWallClock(&Local, &Utc); }
        ~FFixedWallClock() { CompatWin32_OverrideWallClock(nullptr, nullptr); }
    };

    // Arguments follow SYSTEMTIME's member order, so DayOfWeek comes before Day. Each value is
    // narrowed to WORD, so anything outside 0..65535 wraps.
    SYSTEMTIME MakeTime(int Year, int Month, int DayOfWeek, int Day, int Hour, int Minute, int Second, int Milliseconds)
    {
        return SYSTEMTIME{static_cast<WORD>(Year), static_cast<WORD>(Month), static_cast<WORD>(DayOfWeek), static_cast<WORD>(Day),
                          static_cast<WORD>(Hour), static_cast<WORD>(Minute), static_cast<WORD>(Second), static_cast<WORD>(Milliseconds)};
    }
}

// Each case fixes only the local clock. The shared UTC time of 1999-06-07 matches no case, so a
// formatter that read UTC would fail. The expected format is MM/DD/YY with a 24-hour HH:MM:SS. The
// 2109 case gives the year as "09", so only the last two digits are kept. The 999 milliseconds in
// the 2000 case do not round 23:59:59 up.
TEST(PlatformTime, FormatDateAndTime)
{
    struct FCase { SYSTEMTIME Local; const TCHAR* Date; const TCHAR* Time; };
    const FCase Cases[] = {
        {MakeTime(2015, 3, 4, 5, 9, 4, 7, 0), TEXT("03/05/15"), TEXT("09:04:07")},
        {MakeTime(2000, 12, 0, 31, 23, 59, 59, 999), TEXT("12/31/00"), TEXT("23:59:59")},
        {MakeTime(2109, 1, 2, 1, 0, 0, 0, 0), TEXT("01/01/09"), TEXT("00:00:00")},
    };
    const SYSTEMTIME Utc = MakeTime(1999, 6, 1, 7, 12, 0, 0, 0);
    for (const FCase& Case : Cases)
    {
        FFixedWallClock Clock(Case.Local, Utc);
        TCHAR Buffer[64];
        // FormatDate and FormatTime are expected to return the buffer they were given, which is
        // compared by pointer. FormatTimestamp must equal the date, one space, then the time.
        EXPECT_EQ(FPlatformTime::FormatDate(Buffer, ARRAY_COUNT(Buffer)), Buffer);
        EXPECT_TEXT_EQ(Buffer, Case.Date);
        EXPECT_EQ(FPlatformTime::FormatTime(Buffer, ARRAY_COUNT(Buffer)), Buffer);
        EXPECT_TEXT_EQ(Buffer, Case.Time);
        EXPECT_TEXT_EQ(FPlatformTime::FormatTimestamp(), FString(Case.Date) + TEXT(" ") + Case.Time);
    }
}

TEST(PlatformTime, FormatIntoSmallBuffers)
{
    FFixedWallClock Clock(MakeTime(2015, 3, 4, 5, 9, 4, 7, 0), MakeTime(2015, 3, 4, 5, 9, 4, 7, 0));
    // Nine TCHARs hold the eight characters of "03/05/15" plus the terminator, so a date that
    // exactly fills the buffer is not cut.
    TCHAR Exact[9];
    FPlatformTime::FormatDate(Exact, ARRAY_COUNT(Exact));
    EXPECT_TEXT_EQ(Exact, TEXT("03/05/15"));
    // At most length - 1 characters, terminated.
    TCHAR Small[5];
    // Five TCHARs leave room for four characters, so "09:04:07" comes back as "09:0".
    FPlatformTime::FormatTime(Small, ARRAY_COUNT(Small));
    EXPECT_TEXT_EQ(Small, TEXT("09:0"));
}

TEST(PlatformTime, LocalAndUtcClocks)
{
    // UTC is set one hour behind local. The Hour check after UtcClock shows that the two calls
    // read different clocks. The 123 milliseconds check that sub-second values pass through.
    FFixedWallClock Clock(MakeTime(2015, 3, 4, 5, 9, 4, 7, 123), MakeTime(2015, 3, 4, 5, 8, 4, 7, 123));
    int32 Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec;
    FPlatformTime::LocalClock(Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
    EXPECT_EQ(Year, 2015);
    EXPECT_EQ(Month, 3);
    EXPECT_EQ(DayOfWeek, 4);
    EXPECT_EQ(Day, 5);
    EXPECT_EQ(Hour, 9);
    EXPECT_EQ(Min, 4);
    EXPECT_EQ(Sec, 7);
    EXPECT_EQ(MSec, 123);
    FPlatformTime::UtcClock(Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
    EXPECT_EQ(Hour, 8);
}

TEST(PlatformTime, SecondsAreOffsetByTwoToTheTwentyFourth)
{
    // 1e-7 seconds per cycle means ten million cycles per second. GStartTime must already exceed
    // the 2^24 (16777216) offset.
    EXPECT_DOUBLE_EQ(FPlatformTime::GetSecondsPerCycle(), 1e-7);
    EXPECT_GT(GStartTime, 16777216.0);

    timespec Monotonic;
    clock_gettime(CLOCK_MONOTONIC, &Monotonic);
    const double Now = FPlatformTime::Seconds();
    // Seconds is expected to equal CLOCK_MONOTONIC plus 2^24. It is read after the monotonic
    // sample, so it may only be ahead. The 1e-6 slack absorbs rounding at this magnitude, and the
    // 1.0 bound caps how far ahead it may run.
    const double Expected = 16777216.0 + static_cast<double>(Monotonic.tv_sec) + static_cast<double>(Monotonic.tv_nsec) * 1e-9;
    EXPECT_GE(Now, Expected - 1e-6);
    EXPECT_LT(Now - Expected, 1.0);
    EXPECT_GE(Now, GStartTime);

    double Previous = FPlatformTime::NowSeconds();
    uint64 PreviousCycles = FPlatformTime::Cycles64();
    // Ten thousand back-to-back reads check that neither NowSeconds nor Cycles64 ever goes
    // backwards. The ASSERTs stop at the first regression.
    for (int Index = 0; Index < 10000; ++Index)
    {
        const double Seconds = FPlatformTime::NowSeconds();
        const uint64 Cycles = FPlatformTime::Cycles64();
        ASSERT_GE(Seconds, Previous);
        ASSERT_GE(Cycles, PreviousCycles);
        Previous = Seconds;
        PreviousCycles = Cycles;
    }
    // The 32-bit Cycles is compared with the low word of the last Cycles64. Unsigned subtraction
    // stays correct across a wrap of that word. Under 10,000,000 cycles means under one second at
    // 1e-7 seconds per cycle.
    EXPECT_EQ(FPlatformTime::Cycles() - static_cast<uint32>(PreviousCycles) < 10000000u, true);
}

namespace
{
    void BurnCpu()
    {
        // Writing to a volatile sink keeps the loop from being optimised away, so about thirty
        // million multiply-adds really run between two samples.
        volatile uint64 Sink = 0;
        for (uint64 Index = 0; Index < 30000000; ++Index)
        {
            Sink = Sink + Index * Index;
        }
    }
}

TEST(PlatformTime, CpuUsageFollowsTheProcessCpuTime)
{
    SYSTEM_INFO Info;
    GetSystemInfo(&Info);
    // Both samples use a zero interval and must report true. The busy loop between them is what
    // the second sample measures.
    EXPECT_TRUE(FPlatformTime::SampleCpuUsage(0.0f));
    BurnCpu();
    EXPECT_TRUE(FPlatformTime::SampleCpuUsage(0.0f));
    const FCpuTime Usage = FPlatformTime::GetCpuUsage();
    EXPECT_GT(Usage.CpuTimePctRelative, 0.0f);
    // The relative figure counts one fully used core as 100, so its ceiling is 100 per processor
    // plus 5% timing slack. CpuTimePct must be that figure divided by the processor count, so 150
    // on four processors gives 37.5.
    EXPECT_LE(Usage.CpuTimePctRelative, 100.0f * static_cast<float>(Info.dwNumberOfProcessors) * 1.05f);
    EXPECT_FLOAT_EQ(Usage.CpuTimePct, Usage.CpuTimePctRelative / static_cast<float>(Info.dwNumberOfProcessors));

    // The clock registered the sampler with the core ticker at start-up: ticking past its
    // period takes a fresh sample. The process mostly waits between the two samples, so the
    // fresh usage lies well below the busy one (comparing two busy samples could tie).
    FEvent* Never = FPlatformProcess::CreateSynchEvent(true);
    ASSERT_NE(Never, nullptr);
    // Nothing signals this event, so Wait(50) times out and the process idles for 50 ms instead of
    // burning CPU.
    EXPECT_FALSE(Never->Wait(50));
    delete Never;
    // Advancing the ticker by 0.3 seconds is expected to pass the sampler's period and trigger the
    // fresh sample.
    FCoreTicker::Get().Tick(0.3f);
    EXPECT_LT(FPlatformTime::GetCpuUsage().CpuTimePctRelative, Usage.CpuTimePctRelative * 0.9f);
}

/*
 * Drives the CPUTime.Dump console command through one function-local instance. HandleCommand reads
 * an optional delay, removes any running ticker entries and, for a nonzero delay, adds two
 * core-ticker entries. SampleCpuTime appends the current CPU usage to Samples on every tick, and
 * DumpCpuTime empties Samples once per delay. Both delegates are bound raw to the instance, so
 * their entries have to be gone before it is destroyed, which RemoveTickers in the destructor
 * takes care of.
 */
#include "CpuTimeDumper.h"

#include "HAL/IConsoleManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Parser.h"

namespace
{
    constexpr int32 DefaultDelaySeconds = 30;
    constexpr int32 MinDelaySeconds = 10;
    constexpr int32 MaxDelaySeconds = 300;
}

FCpuTimeDumper& FCpuTimeDumper::Get()
{
    static FCpuTimeDumper Instance;
    return Instance;
}

FCpuTimeDumper::FCpuTimeDumper()
    : SampleDelegate(FTickerDelegate::CreateRaw(this, &FCpuTimeDumper::SampleCpuTime))
    , DumpDelegate(FTickerDelegate::CreateRaw(this, &FCpuTimeDumper::DumpCpuTime))
{
    // Built first, the ticker is destroyed after the dumper, whose destructor still
    // removes its entries.
    FCoreTicker::Get();
}

FCpuTimeDumper::~FCpuTimeDumper()
{
    // The ticker may outlive the dumper at exit; its entries must not call a dead object.
    RemoveTickers();
}

void FCpuTimeDumper::RemoveTickers()
{
    if (SampleHandle != 0 || DumpHandle != 0)
    {
        FCoreTicker& Ticker = FCoreTicker::Get();
        Ticker.RemoveTicker(SampleHandle);
        Ticker.RemoveTicker(DumpHandle);
    }
    SampleHandle = 0;
    DumpHandle = 0;
}

void FCpuTimeDumper::HandleCommand(const TArray<FString>& Args)
{
    int32 DelaySeconds = DefaultDelaySeconds;
    if (Args.Num() > 0)
    {
        // Once an argument is present, an argument that doesn't parse as a delay leaves 0 here and
        // turns sampling off.
        DelaySeconds = 0;
        FParser::Value(*Args[0], TEXT("delay="), DelaySeconds);
    }

    RemoveTickers();
    if (DelaySeconds == 0)
    {
        return;
    }
    // For example, 5 becomes 10, 500 becomes 300, and a negative delay becomes 10.
    DelaySeconds = DelaySeconds < MinDelaySeconds ? MinDelaySeconds : (DelaySeconds > MaxDelaySeconds ? MaxDelaySeconds : DelaySeconds);

    FCoreTicker& Ticker = FCoreTicker::Get();
    // A delay of 0 runs the sampler on every tick, while the dump entry waits DelaySeconds between
    // calls.
    SampleHandle = Ticker.AddTicker(SampleDelegate, 0.0f);
    DumpHandle = Ticker.AddTicker(DumpDelegate, static_cast<float>(DelaySeconds));
}

bool FCpuTimeDumper::SampleCpuTime(float DeltaSeconds)
{
    Samples.Add(FPlatformTime::GetCpuUsage());
    // Returning true keeps the entry registered, and DumpCpuTime does the same, so both entries
    // run until RemoveTickers.
    return true;
}

bool FCpuTimeDumper::DumpCpuTime(float DeltaSeconds)
{
    // The samples are only collected; nothing is written.
    Samples.Empty();
    return true;
}

namespace
{
    void HandleCpuTimeDump(const TArray<FString>& Args)
    {
        FCpuTimeDumper::Get().HandleCommand(Args);
    }

    FAutoConsoleCommand GCpuTimeDumpCommand(TEXT("CPUTime.Dump"),
        TEXT("Usage -Delay=[NumSeconds=30]\nIf Delay==0, disables printing the CPU usage to the log\nIf Delay>0, starts printing the average CPU usage from the last n frames, clamps between 10 and 300"),
        FConsoleCommandWithArgsDelegate::CreateStatic(&HandleCpuTimeDump), EConsoleObjectFlags::None);
}

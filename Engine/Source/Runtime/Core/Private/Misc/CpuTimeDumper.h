// The handler of the console command "CPUTime.Dump": samples the process CPU usage on
// every core tick and empties the samples every Delay seconds.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Containers/Ticker.h"
#include "GenericPlatform/GenericPlatformTime.h"

class FCpuTimeDumper
{
public:
    // The instance the console command drives.
    static FCpuTimeDumper& Get();

    FCpuTimeDumper();
    ~FCpuTimeDumper();
    FCpuTimeDumper(const FCpuTimeDumper&) = delete;
    FCpuTimeDumper& operator=(const FCpuTimeDumper&) = delete;

    // Only the first argument counts: none gives a delay of 30 seconds, "Delay=N" (the key
    // ignoring case) gives N, anything else 0. Both ticker entries are removed; a delay of
    // 0 leaves sampling off, any other delay is clamped to 10..300 and starts sampling
    // every tick and emptying the samples every Delay seconds.
    void HandleCommand(const TArray<FString>& Args);

    int32 GetNumSamples() const { return Samples.Num(); }
    // The ticker handles of the running entries; 0 while sampling is off.
    uint64 GetSampleHandle() const { return SampleHandle; }
    uint64 GetDumpHandle() const { return DumpHandle; }

private:
    bool SampleCpuTime(float DeltaSeconds);
    bool DumpCpuTime(float DeltaSeconds);
    void RemoveTickers();

    TArray<FCpuTime> Samples;
    FTickerDelegate SampleDelegate;
    FTickerDelegate DumpDelegate;
    uint64 SampleHandle = 0;
    uint64 DumpHandle = 0;
};

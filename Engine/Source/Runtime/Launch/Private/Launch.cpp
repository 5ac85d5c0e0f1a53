// The launch sequence as far as the engine exists: it records the game thread, takes the
// command line, brings up the allocator, the name table and the clock, reports them, and
// ends, since the engine loop is not built yet.
#include "Launch.h"

#include "Core.h"

#include <cstdio>

namespace
{
    void WriteLine(const FString& Line)
    {
        const FWideToUtf8 Utf8(*Line, Line.Len(), 0);
        std::fwrite(Utf8.Get(), 1, static_cast<size_t>(Utf8.Length()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

int32 GuardedMain(const TCHAR* CmdLine)
{
    GameThreadId = FPlatformTLS::GetCurrentThreadId();
    GIsGameThreadIdInitialized = true;
    FCommandLine::Set(CmdLine);

    const FName GameName(TEXT("QVX"));
    const double StartSeconds = FPlatformTime::Seconds();

    WriteLine(FString::Printf(TEXT("%s: allocator \"%s\", name table ready (\"%s\" is name %d), clock at %.3f s, command line \"%s\"."),
        *GameName.ToString(), GAllocator->GetAllocatorName(), *GameName.ToString(), GameName.GetComparisonIndex(),
        StartSeconds, FCommandLine::Get()));
    WriteLine(FString(TEXT("The engine loop is not built yet; exiting.")));
    return 0;
}

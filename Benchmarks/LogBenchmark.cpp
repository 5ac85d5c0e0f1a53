// Log lines per second into a device that discards them: the log redirector with the
// engine's printf formatting against spdlog with a null sink. "Line" variants also build
// the full line text (category, verbosity) in the sink, as a printing device would.
#include "HAL/OutputDevices.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

namespace
{
    class FDiscardDevice : public FOutputDevice
    {
    public:
        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            benchmark::DoNotOptimize(Text);
        }
        virtual bool IsUsableFromAnyThread() const override { return true; }
    };

    // Formats the whole line the way the printing devices do, then drops it.
    class FFormatAndDiscardDevice : public FOutputDevice
    {
    public:
        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            const FString Line = FormatLogLinePrefix(Verbosity, Category, Text, ELogTimes::None);
            benchmark::DoNotOptimize(*Line);
        }
    };

    // A sink that formats each message with the logger's pattern and drops it.
    class FFormatAndDiscardSink : public spdlog::sinks::base_sink<std::mutex>
    {
    protected:
        void sink_it_(const spdlog::details::log_msg& Message) override
        {
            spdlog::memory_buf_t Formatted;
            formatter_->format(Message, Formatted);
            benchmark::DoNotOptimize(Formatted.data());
        }
        void flush_() override {}
    };

    const FName& BenchCategory()
    {
        static const FName Category(TEXT("LogBench"));
        return Category;
    }

    void RunRedirector(benchmark::State& State, FOutputDevice& Device)
    {
        FLogRedirector Log;
        Log.AddDevice(&Device);
        int32 Frame = 0;
        for (auto _ : State)
        {
            Log.LogfCategorized(BenchCategory(), ELogVerbosity::Log, TEXT("Frame %d took %.2f ms on %s"), ++Frame, 16.67, TEXT("GameThread"));
        }
        State.SetItemsProcessed(State.iterations());
    }

    void RunSpdlog(benchmark::State& State, std::shared_ptr<spdlog::sinks::sink> Sink)
    {
        spdlog::logger Logger("LogBench", std::move(Sink));
        Logger.set_pattern("%n: %v");
        Logger.set_level(spdlog::level::trace);
        int Frame = 0;
        for (auto _ : State)
        {
            Logger.info("Frame {} took {:.2f} ms on {}", ++Frame, 16.67, "GameThread");
        }
        State.SetItemsProcessed(State.iterations());
    }
}

static void BM_Redirector_Discard(benchmark::State& State)
{
    FDiscardDevice Device;
    RunRedirector(State, Device);
}
BENCHMARK(BM_Redirector_Discard);

static void BM_Spdlog_NullSink(benchmark::State& State)
{
    RunSpdlog(State, std::make_shared<spdlog::sinks::null_sink_mt>());
}
BENCHMARK(BM_Spdlog_NullSink);

static void BM_Redirector_Line(benchmark::State& State)
{
    FFormatAndDiscardDevice Device;
    RunRedirector(State, Device);
}
BENCHMARK(BM_Redirector_Line);

static void BM_Spdlog_Line(benchmark::State& State)
{
    RunSpdlog(State, std::make_shared<FFormatAndDiscardSink>());
}
BENCHMARK(BM_Spdlog_Line);

// Several threads log at once. Lines of threads other than the master are held back;
// every thread flushes them every 64 lines, so the devices run under the log's lock.
static void BM_Redirector_Threads(benchmark::State& State)
{
    static FDiscardDevice Device;
    static FLogRedirector* Log = [] {
        FLogRedirector* NewLog = new FLogRedirector();
        NewLog->AddDevice(&Device);
        return NewLog;
    }();
    int32 Frame = 0;
    for (auto _ : State)
    {
        Log->LogfCategorized(BenchCategory(), ELogVerbosity::Log, TEXT("Frame %d took %.2f ms on %s"), ++Frame, 16.67, TEXT("Worker"));
        if ((Frame & 63) == 0)
        {
            Log->FlushThreadedLines();
        }
    }
    Log->FlushThreadedLines();
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_Redirector_Threads)->Threads(1)->Threads(4)->UseRealTime();

static void BM_Spdlog_Threads(benchmark::State& State)
{
    static spdlog::logger Logger("LogBenchThreads", std::make_shared<spdlog::sinks::null_sink_mt>());
    int Frame = 0;
    for (auto _ : State)
    {
        Logger.info("Frame {} took {:.2f} ms on {}", ++Frame, 16.67, "Worker");
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_Spdlog_Threads)->Threads(1)->Threads(4)->UseRealTime();

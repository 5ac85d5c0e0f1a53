// Numbers and dates written through the text layer (culture formatter, transient text and
// its provenance) against the same ICU formatter called directly, and engine strings
// carried to ICU and back.
#include "Internationalization/Culture.h"
#include "Internationalization/IcuInitializer.h"
#include "Internationalization/IcuUtilities.h"
#include "Internationalization/Text.h"
#include "Misc/DateTime.h"

#include <benchmark/benchmark.h>

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <memory>

namespace
{
    // Looks up the "en" culture through the culture service, or returns an empty culture pointer
    // when no service exists.
    FCulturePtr English()
    {
        FCultureService* Service = FCultureService::Get();
        return Service ? Service->FindOrCreateCulture(FString(TEXT("en"))) : FCulturePtr();
    }
}

static void BM_TextAsNumber(benchmark::State& State)
{
    const FCulturePtr Culture = English();
    float Value = 1234.5f;
    // Value grows by one each iteration, so every call formats a different number. A float keeps
    // the .5 exactly only below 2^23, which is far beyond 1234.5 plus any likely iteration count.
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(FText::AsNumber(Value, nullptr, Culture));
        Value += 1.0f;
    }
}
BENCHMARK(BM_TextAsNumber);

static void BM_IcuNumberFormat(benchmark::State& State)
{
    // ICU is initialized before the formatter is created, so the direct ICU path runs under the
    // same setup as the text path.
    FIcuInitializer::EnsureInitialized();
    UErrorCode Status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> Formatter(icu::NumberFormat::createInstance(icu::Locale("en"), Status));
    double Value = 1234.5;
    for (auto _ : State)
    {
        // A new output string per iteration, because format appends to the string it is given.
        icu::UnicodeString Out;
        Formatter->format(Value, Out);
        benchmark::DoNotOptimize(Out);
        Value += 1.0;
    }
}
BENCHMARK(BM_IcuNumberFormat);

static void BM_TextAsDate(benchmark::State& State)
{
    const FCulturePtr Culture = English();
    FDateTime Moment(2040, 1, 2, 15, 4, 5);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(FText::AsDate(Moment, ETextDateTimeStyle::Default, FString(), Culture));
        // Advances one day per iteration (TicksPerDay ticks), so each call formats a new date.
        Moment = Moment + FTimespan(FTimespan::TicksPerDay);
    }
}
BENCHMARK(BM_TextAsDate);

static void BM_IcuDateFormat(benchmark::State& State)
{
    FIcuInitializer::EnsureInitialized();
    std::unique_ptr<icu::DateFormat> Formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale("en")));
    UDate Moment = 2209043045000.0;
    for (auto _ : State)
    {
        icu::UnicodeString Out;
        Formatter->format(Moment, Out);
        benchmark::DoNotOptimize(Out);
        // UDate counts milliseconds, and 86,400,000 ms is 24 × 60 × 60 × 1000, one day, matching
        // the step in BM_TextAsDate.
        Moment += 86400000.0;
    }
}
BENCHMARK(BM_IcuDateFormat);

static void BM_IcuStringRoundTrip(benchmark::State& State)
{
    FIcuInitializer::EnsureInitialized();
    // Range 0: text without surrogates; 1: the same text with one surrogate pair.
    const FString Source = State.range(0) == 0 ? FString(TEXT("Loading package /Game/Maps/DeathMatch_Arena..."))
                                               : FString(TEXT("Loading package /Game/Maps/\U0001F600_Arena..."));
    // Both buffers live outside the loop, so their storage is reused across iterations rather than
    // allocated fresh each time.
    icu::UnicodeString Icu;
    FString Back;
    for (auto _ : State)
    {
        IcuUtilities::ConvertToIcuString(Source, Icu, true);
        IcuUtilities::ConvertFromIcuString(Icu, Back);
        benchmark::DoNotOptimize(Back);
    }
}
// Registers two runs, argument 0 and argument 1, read back through State.range(0) to choose the
// source text.
BENCHMARK(BM_IcuStringRoundTrip)->Arg(0)->Arg(1);

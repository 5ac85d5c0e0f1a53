// Number, percent, currency, date, time and time-span texts.
//
// Formatting goes through the formatters of the chosen culture; whatever ICU writes is the
// display string (an ICU failure leaves it empty), and the provenance is attached in every
// case so that a later rebuild tries again.
#include "TextFormatter.h"

#include "Internationalization/Culture.h"
#include "Internationalization/IcuUtilities.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "TextProvenance.h"

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>

namespace
{
    // Picks the culture a builder formats in: the target culture when one is given, otherwise the
    // service's active culture.
    FCulturePtr ResolveCulture(const FCulturePtr& TargetCulture)
    {
        // Getting the service starts ICU on first use, so do it even with a target culture.
        FCultureService* Service = FCultureService::Get();
        if (TargetCulture.IsValid())
        {
            return TargetCulture;
        }
        // With no culture service the result is null. Every builder in this file then leaves the
        // display string empty but still attaches its provenance.
        return Service ? Service->GetActiveCulture() : FCulturePtr();
    }

    // Templated on the value type so that an int32_t, int64_t or double reaches the matching
    // overload of ICU's number format. The caller's choice of type decides which overload is used.
    template <typename TIcuValue>
    FString FormatNumber(const FIcuDecimalFormatHandle& Formatter, TIcuValue Value)
    {
        // An invalid handle gives an empty string, and ICU is not called.
        if (!Formatter.IsValid())
        {
            return FString();
        }
        icu::UnicodeString Out;
        Formatter->format(Value, Out);
        return IcuUtilities::ConvertFromIcuString(Out);
    }

    // Formats a date-time with a culture's date, time or date-time formatter. As in FormatNumber,
    // an invalid handle gives an empty string.
    FString FormatDate(const FIcuDateFormatHandle& Formatter, const FDateTime& DateTime)
    {
        if (!Formatter.IsValid())
        {
            return FString();
        }
        icu::UnicodeString Out;
        // ICU takes a date as a double holding milliseconds since the 1970 epoch, which is what
        // ToIcuDate produces.
        Formatter->format(FTextFormatter::ToIcuDate(DateTime), Out);
        return IcuUtilities::ConvertFromIcuString(Out);
    }
}

// Wraps the raw pointer in a provenance reference, which then owns it. Every call site passes an
// object it has just created with new.
void FTextFormatter::SetProvenance(FText& Text, FTextProvenance* Provenance)
{
    Text.Provenance = FTextProvenanceRef(Provenance);
}

// Formats IcuValue with the formatter that the kind selects, then attaches the kind's provenance.
// The two switches run independently, so the provenance is attached even when the culture or
// formatter is missing and the display string is empty.
template <typename TIcuValue>
FText FTextFormatter::BuildNumberText(ENumberKind Kind, TIcuValue IcuValue, const FTextFormatArgument& StoredValue,
                                      const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                                      const FCulturePtr& TargetCulture)
{
    // The resolved culture is used only for this display string. The provenance below keeps
    // TargetCulture exactly as passed, so a null target resolves to whatever culture is active at
    // each rebuild.
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    FString Display;
    if (Culture.IsValid())
    {
        switch (Kind)
        {
        case ENumberKind::Number: Display = FormatNumber(Culture->GetDecimalFormatter(Options), IcuValue); break;
        case ENumberKind::Percent: Display = FormatNumber(Culture->GetPercentFormatter(Options), IcuValue); break;
        case ENumberKind::Currency:
            // Only currency reads CurrencyCode; the number and percent paths receive an empty one.
            Display = FormatNumber(Culture->GetCurrencyFormatter(CurrencyCode, Options), IcuValue);
            break;
        }
    }

    FText Result = FText::MakeTransient(std::move(Display));
    switch (Kind)
    {
    case ENumberKind::Number:
        SetProvenance(Result, new FTextProvenance_AsNumber(StoredValue, Options, TargetCulture));
        break;
    case ENumberKind::Percent:
        SetProvenance(Result, new FTextProvenance_AsPercent(StoredValue, Options, TargetCulture));
        break;
    case ENumberKind::Currency:
        SetProvenance(Result, new FTextProvenance_AsCurrency(StoredValue, CurrencyCode, Options, TargetCulture));
        break;
    }
    return Result;
}

// --- Numbers ---------------------------------------------------------------------------

FText FText::AsNumber(uint8 Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    // For ICU the uint8 is widened to int32_t. The provenance stores it as an int32 argument.
    return FTextFormatter::BuildNumberText(FTextFormatter::ENumberKind::Number, int32_t(Value),
                                           FTextFormatArgument(int32(Value)), FString(), Options, TargetCulture);
}

FText FText::AsNumber(int32 Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    // Formatted as int32_t but stored as int64, the width that the rebuild path hands back.
    return FTextFormatter::BuildNumberText(FTextFormatter::ENumberKind::Number, int32_t(Value),
                                           FTextFormatArgument(int64(Value)), FString(), Options, TargetCulture);
}

FText FText::AsNumber(uint32 Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    // Widened to int64_t for ICU, so values above 2147483647 stay positive (4000000000 is shown as
    // 4000000000). The value is stored as uint64.
    return FTextFormatter::BuildNumberText(FTextFormatter::ENumberKind::Number, int64_t(Value),
                                           FTextFormatArgument(uint64(Value)), FString(), Options, TargetCulture);
}

FText FText::AsNumber(float Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    return FTextFormatter::AsNumber(Value, Options, TargetCulture);
}

// These FTextFormatter overloads are the forms that provenance rebuilds call. The FText entry
// points above either forward here or call BuildNumberText directly.
FText FTextFormatter::AsNumber(int64 Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    return BuildNumberText(ENumberKind::Number, int64_t(Value), FTextFormatArgument(Value), FString(), Options,
                           TargetCulture);
}

FText FTextFormatter::AsNumber(uint64 Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    // The same 64 bits read as signed.
    return BuildNumberText(ENumberKind::Number, int64_t(Value), FTextFormatArgument(Value), FString(), Options,
                           TargetCulture);
}

FText FTextFormatter::AsNumber(float Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    // The float is widened to double for ICU, while the provenance keeps the float argument.
    return BuildNumberText(ENumberKind::Number, double(Value), FTextFormatArgument(Value), FString(), Options,
                           TargetCulture);
}

FText FTextFormatter::AsNumber(double Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    return BuildNumberText(ENumberKind::Number, Value, FTextFormatArgument(Value), FString(), Options, TargetCulture);
}

// --- Percentages -----------------------------------------------------------------------

FText FText::AsPercent(float Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    return FTextFormatter::AsPercent(Value, Options, TargetCulture);
}

FText FTextFormatter::AsPercent(float Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    // Percent values take the same path as numbers; only the formatter and the provenance kind
    // differ.
    return BuildNumberText(ENumberKind::Percent, double(Value), FTextFormatArgument(Value), FString(), Options,
                           TargetCulture);
}

FText FTextFormatter::AsPercent(double Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture)
{
    return BuildNumberText(ENumberKind::Percent, Value, FTextFormatArgument(Value), FString(), Options,
                           TargetCulture);
}

// --- Money -----------------------------------------------------------------------------

FText FText::AsCurrency(int32 Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                        const FCulturePtr& TargetCulture)
{
    // Formatted as int32_t but stored as int64, as with AsNumber(int32).
    return FTextFormatter::BuildNumberText(FTextFormatter::ENumberKind::Currency, int32_t(Value),
                                           FTextFormatArgument(int64(Value)), CurrencyCode, Options, TargetCulture);
}

FText FText::AsCurrency(float Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                        const FCulturePtr& TargetCulture)
{
    return FTextFormatter::AsCurrency(Value, CurrencyCode, Options, TargetCulture);
}

FText FTextFormatter::AsCurrency(int64 Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                                 const FCulturePtr& TargetCulture)
{
    return BuildNumberText(ENumberKind::Currency, int64_t(Value), FTextFormatArgument(Value), CurrencyCode, Options,
                           TargetCulture);
}

FText FTextFormatter::AsCurrency(uint64 Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                                 const FCulturePtr& TargetCulture)
{
    return BuildNumberText(ENumberKind::Currency, int64_t(Value), FTextFormatArgument(Value), CurrencyCode, Options,
                           TargetCulture);
}

FText FTextFormatter::AsCurrency(float Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                                 const FCulturePtr& TargetCulture)
{
    return BuildNumberText(ENumberKind::Currency, double(Value), FTextFormatArgument(Value), CurrencyCode, Options,
                           TargetCulture);
}

FText FTextFormatter::AsCurrency(double Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                                 const FCulturePtr& TargetCulture)
{
    return BuildNumberText(ENumberKind::Currency, Value, FTextFormatArgument(Value), CurrencyCode, Options,
                           TargetCulture);
}

// --- Dates and times -------------------------------------------------------------------

double FTextFormatter::ToIcuDate(const FDateTime& DateTime)
{
    // Computed once, on the first call, as the tick count of 1970-01-01 at midnight.
    static const int64 EpochTicks = FDateTime(1970, 1, 1).GetTicks();
    // Whole seconds, truncated toward zero. All 64 bits are kept: a 32-bit count would
    // wrap for dates past 2038 or before 1901.
    const int64 Seconds = (DateTime.GetTicks() - EpochTicks) / FTimespan::TicksPerSecond;
    // Example: 1.5 seconds after the epoch gives Seconds 1 and 1000.0. 1.5 seconds before it gives
    // -1 and -1000.0, because the division truncates toward zero, so any fraction of a second is
    // dropped.
    return double(Seconds) * 1000.0;
}

// AsDate, AsTime and AsDateTime differ only in the formatter they request and the provenance they
// attach. Each keeps TargetCulture as passed, so a null target follows the active culture on
// rebuild.
FText FText::AsDate(const FDateTime& DateTime, ETextDateTimeStyle DateStyle, const FString& TimeZone,
                    const FCulturePtr& TargetCulture)
{
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    // A null culture leaves the display string empty. The provenance is still attached, so a later
    // rebuild can fill it in.
    FText Result = MakeTransient(
        Culture.IsValid() ? FormatDate(Culture->GetDateFormatter(DateStyle, TimeZone), DateTime) : FString());
    Result.Provenance = FTextProvenanceRef(new FTextProvenance_AsDate(DateTime, DateStyle, TimeZone, TargetCulture));
    return Result;
}

FText FText::AsTime(const FDateTime& DateTime, ETextDateTimeStyle TimeStyle, const FString& TimeZone,
                    const FCulturePtr& TargetCulture)
{
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    FText Result = MakeTransient(
        Culture.IsValid() ? FormatDate(Culture->GetTimeFormatter(TimeStyle, TimeZone), DateTime) : FString());
    Result.Provenance = FTextProvenanceRef(new FTextProvenance_AsTime(DateTime, TimeStyle, TimeZone, TargetCulture));
    return Result;
}

FText FText::AsDateTime(const FDateTime& DateTime, ETextDateTimeStyle DateStyle, ETextDateTimeStyle TimeStyle,
                        const FString& TimeZone, const FCulturePtr& TargetCulture)
{
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    FText Result = MakeTransient(Culture.IsValid()
                                     ? FormatDate(Culture->GetDateTimeFormatter(DateStyle, TimeStyle, TimeZone), DateTime)
                                     : FString());
    Result.Provenance = FTextProvenanceRef(
        new FTextProvenance_AsDateTime(DateTime, DateStyle, TimeStyle, TimeZone, TargetCulture));
    return Result;
}

// --- Time spans ------------------------------------------------------------------------

FText FText::AsTimespan(const FTimespan& Timespan, const FCulturePtr& TargetCulture)
{
    // Only the minutes and seconds use this culture. The hours are formatted by the message
    // formatter in ICU's default locale.
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    // The placeholder names in this pattern must match the three names added to Arguments below; a
    // placeholder without a value would be copied out as written.
    const FText Pattern = CreateLocalizedText(TEXT("{Hours}:{Minutes}:{Seconds}"), TEXT("Timespan"),
                                              TEXT("FormatPattern"));

    const int64 Ticks = Timespan.GetTicks();
    // Whole hours, not reduced to a day; the product of any int64 tick count fits int32.
    const int32 Hours = int32(double(Ticks) * 2.7777777777777777e-11);
    // Example: a span of 25 h 3 min 7 s gives Hours 25 (not reduced to a day), Minutes 3 and
    // Seconds 7, which are shown as "25:03:07".
    const int32 Minutes = int32((Ticks / FTimespan::TicksPerMinute) % 60);
    const int32 Seconds = int32((Ticks / FTimespan::TicksPerSecond) % 60);

    // At least and at most two integral digits pad 3 to "03". The fraction and rounding settings
    // have no effect on these whole values.
    FNumberDisplayOptions TwoDigits;
    TwoDigits.bUseGrouping = true;
    TwoDigits.RoundingMode = ERoundingMode::HalfToEven;
    TwoDigits.MinimumIntegralDigits = 2;
    TwoDigits.MaximumIntegralDigits = 2;
    TwoDigits.MinimumFractionalDigits = 0;
    TwoDigits.MaximumFractionalDigits = 3;

    FTextNamedArguments Arguments;
    // Hours goes in as a plain integer rather than as a number text, so it is not padded and gets
    // none of the TwoDigits options.
    Arguments.Add(FString(TEXT("Hours")), FTextFormatArgument(Hours));
    Arguments.Add(FString(TEXT("Minutes")), FTextFormatArgument(AsNumber(Minutes, &TwoDigits, Culture)));
    Arguments.Add(FString(TEXT("Seconds")), FTextFormatArgument(AsNumber(Seconds, &TwoDigits, Culture)));
    // The result carries a named-format provenance that holds the pattern and these arguments. A
    // rebuild therefore reformats the stored minute and second texts instead of recomputing them
    // from Timespan.
    return Format(Pattern, Arguments);
}

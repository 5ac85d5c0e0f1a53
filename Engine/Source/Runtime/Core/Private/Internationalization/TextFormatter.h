// The builders behind FText's number, percent, currency and date texts.
//
// The public FText operations take the value types callers pass; rebuilding a number text
// hands over the stored value widened to int64, uint64 or double, so those forms are
// reachable here as well. Every builder formats in the target culture (null: the active
// one) and attaches a provenance that keeps the value, the choices and the target culture
// exactly as given.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/NumberDisplayOptions.h"
#include "Internationalization/Text.h"

class FTextFormatter
{
public:
    static FText AsNumber(int64 Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture);
    static FText AsNumber(uint64 Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture);
    static FText AsNumber(float Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture);
    static FText AsNumber(double Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture);

    static FText AsPercent(float Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture);
    static FText AsPercent(double Value, const FNumberDisplayOptions* Options, const FCulturePtr& TargetCulture);

    static FText AsCurrency(int64 Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                            const FCulturePtr& TargetCulture);
    static FText AsCurrency(uint64 Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                            const FCulturePtr& TargetCulture);
    static FText AsCurrency(float Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                            const FCulturePtr& TargetCulture);
    static FText AsCurrency(double Value, const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                            const FCulturePtr& TargetCulture);

    // Milliseconds since 1970-01-01 in universal time for ICU: the whole seconds of the
    // date-time (truncated toward zero, all 64 bits kept) times 1000.
    static double ToIcuDate(const FDateTime& DateTime);

private:
    friend class FText;

    enum class ENumberKind
    {
        Number,
        Percent,
        Currency,
    };

    // IcuValue is the value handed to the formatter; StoredValue is what the provenance keeps.
    template <typename TIcuValue>
    static FText BuildNumberText(ENumberKind Kind, TIcuValue IcuValue, const FTextFormatArgument& StoredValue,
                                 const FString& CurrencyCode, const FNumberDisplayOptions* Options,
                                 const FCulturePtr& TargetCulture);

    static void SetProvenance(FText& Text, FTextProvenance* Provenance);
};

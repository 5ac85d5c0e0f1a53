// How a text was made, so that it can be made again.
//
// A provenance is shared by every copy of its text and never copied. It records the
// registry revision it was built at; once translations are reloaded (the revision rises)
// a stale provenance rebuilds the shared display string in place on the next read.
// Localized and plain-string texts keep only their source: the registry rewrites their
// strings itself, so they are never stale.
//
// Texts may be read from any thread. The revision is atomic so an up-to-date text costs
// one atomic load per read; a provenance whose revision is behind takes its own lock
// before it rebuilds, so a stale text is rebuilt exactly once and no thread reads the
// shared string while another rewrites it through this path. The lock is recursive and
// per provenance: rebuilding a formatted text refreshes its argument texts, whose
// provenances are other objects, so locks are only ever nested from a text down to the
// texts it was made of and cannot form a cycle.
#pragma once

#include "CoreTypes.h"
#include "HAL/CriticalSection.h"
#include "Internationalization/Culture.h"
#include "Internationalization/NumberDisplayOptions.h"
#include "Internationalization/Text.h"
#include "Misc/DateTime.h"

#include <atomic>

class FArchive;

// The archive form of number options: grouping as int32, the rounding mode as one byte,
// then the four digit limits as int32.
FArchive& SerializeNumberFormatOptions(FArchive& Ar, FNumberDisplayOptions& Options);

// The kind code of a provenance in archives; -1 stands for a text without provenance.
namespace ETextProvenanceKind
{
    enum Type : int8
    {
        None = -1,
        Source = 0,
        NamedFormat = 1,
        OrderedFormat = 2,
        ArgumentListFormat = 3,
        AsNumber = 4,
        AsPercent = 5,
        AsCurrency = 6,
        AsDate = 7,
        AsTime = 8,
        AsDateTime = 9,
    };
}

class FTextProvenance
{
public:
    FTextProvenance();
    virtual ~FTextProvenance() = default;

    FTextProvenance(const FTextProvenance&) = delete;
    FTextProvenance& operator=(const FTextProvenance&) = delete;

    // The text built again; with bInvariant, from source strings and invariant data.
    virtual FText MakeText(bool bInvariant) const = 0;
    // Saving writes the kind byte first; loading reads into a default-built provenance.
    virtual void SerializeFields(FArchive& Ar) = 0;
    // Loading marks the provenance stale and gives the text a private display string;
    // saving writes nothing.
    virtual void SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& DisplayString);
    virtual bool IsStale() const;
    // The untranslated source string, or null when this kind keeps none.
    virtual FTextDisplayStringRef GetSourceStringRef() const { return FTextDisplayStringRef(); }

    // Records the current revision and, when stale, rewrites DisplayString in place.
    void Refresh(FString& DisplayString);

    int32 GetLocRevision() const { return LocRevision.load(std::memory_order_acquire); }

    // A new provenance of the kind with every member empty, for the loader; null for a
    // code outside 0 to 9.
    static FTextProvenance* CreateEmpty(int32 Kind);

protected:
    std::atomic<int32> LocRevision;

private:
    FCriticalSection RefreshLock;
};

class FTextProvenance_Source final : public FTextProvenance
{
public:
    FTextProvenance_Source() = default;
    explicit FTextProvenance_Source(FTextDisplayStringRef InUntranslatedString)
        : UntranslatedString(std::move(InUntranslatedString))
    {
    }

    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;
    void SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& DisplayString) override;
    bool IsStale() const override { return false; }
    FTextDisplayStringRef GetSourceStringRef() const override { return UntranslatedString; }

private:
    FTextDisplayStringRef UntranslatedString;   // may be null
};

class FTextProvenance_NamedFormat final : public FTextProvenance
{
public:
    FTextProvenance_NamedFormat() = default;
    FTextProvenance_NamedFormat(const FText& InPattern, const FTextNamedArguments& InArguments)
        : Pattern(InPattern), Arguments(InArguments)
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;

private:
    FText Pattern;
    FTextNamedArguments Arguments;
};

class FTextProvenance_OrderedFormat final : public FTextProvenance
{
public:
    FTextProvenance_OrderedFormat() = default;
    FTextProvenance_OrderedFormat(const FText& InPattern, const FTextOrderedArguments& InArguments)
        : Pattern(InPattern), Arguments(InArguments)
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;

private:
    FText Pattern;
    FTextOrderedArguments Arguments;
};

class FTextProvenance_ArgumentListFormat final : public FTextProvenance
{
public:
    FTextProvenance_ArgumentListFormat() = default;
    FTextProvenance_ArgumentListFormat(const FText& InPattern, const TArray<FFormatTextArgument>& InArguments)
        : Pattern(InPattern), Arguments(InArguments)
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;

private:
    FText Pattern;
    TArray<FFormatTextArgument> Arguments;
};

// A number as the caller passed it, with its formatting choices and target culture.
class FTextProvenance_Number : public FTextProvenance
{
public:
    ~FTextProvenance_Number() override;

    const FTextFormatArgument& GetValue() const { return Value; }
    const FNumberDisplayOptions* GetOptions() const { return Options; }
    const FCulturePtr& GetTargetCulture() const { return TargetCulture; }

protected:
    FTextProvenance_Number() = default;
    // Keeps a heap copy of the options when given.
    FTextProvenance_Number(const FTextFormatArgument& InValue, const FNumberDisplayOptions* InOptions,
                           FCulturePtr InTargetCulture);

    // The POSIX culture for invariant builds, else the target culture (null: the active one).
    FCulturePtr ChooseCulture(bool bInvariant) const;
    void SerializeNumberFields(FArchive& Ar);

    FTextFormatArgument Value;
    FNumberDisplayOptions* Options = nullptr;   // owned, may be null
    FCulturePtr TargetCulture;              // may be null
};

class FTextProvenance_AsNumber final : public FTextProvenance_Number
{
public:
    FTextProvenance_AsNumber() = default;
    FTextProvenance_AsNumber(const FTextFormatArgument& InValue, const FNumberDisplayOptions* InOptions,
                             FCulturePtr InTargetCulture)
        : FTextProvenance_Number(InValue, InOptions, std::move(InTargetCulture))
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;
};

class FTextProvenance_AsPercent final : public FTextProvenance_Number
{
public:
    FTextProvenance_AsPercent() = default;
    FTextProvenance_AsPercent(const FTextFormatArgument& InValue, const FNumberDisplayOptions* InOptions,
                              FCulturePtr InTargetCulture)
        : FTextProvenance_Number(InValue, InOptions, std::move(InTargetCulture))
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;
};

class FTextProvenance_AsCurrency final : public FTextProvenance_Number
{
public:
    FTextProvenance_AsCurrency() = default;
    FTextProvenance_AsCurrency(const FTextFormatArgument& InValue, FString InCurrencyCode,
                               const FNumberDisplayOptions* InOptions, FCulturePtr InTargetCulture)
        : FTextProvenance_Number(InValue, InOptions, std::move(InTargetCulture))
        , CurrencyCode(std::move(InCurrencyCode))
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;

    const FString& GetCurrencyCode() const { return CurrencyCode; }

private:
    FString CurrencyCode;
};

// Shared members of the date and time kinds.
class FTextProvenance_DateTimeBase : public FTextProvenance
{
public:
    const FDateTime& GetDateTime() const { return DateTime; }
    const FString& GetTimeZoneId() const { return TimeZoneId; }
    const FCulturePtr& GetTargetCulture() const { return TargetCulture; }

protected:
    FTextProvenance_DateTimeBase() = default;
    FTextProvenance_DateTimeBase(const FDateTime& InDateTime, FString InTimeZoneId, FCulturePtr InTargetCulture)
        : DateTime(InDateTime), TimeZoneId(std::move(InTimeZoneId)), TargetCulture(std::move(InTargetCulture))
    {
    }

    FCulturePtr ChooseCulture(bool bInvariant) const;

    FDateTime DateTime;
    FString TimeZoneId;
    FCulturePtr TargetCulture;   // may be null
};

class FTextProvenance_AsDate final : public FTextProvenance_DateTimeBase
{
public:
    FTextProvenance_AsDate() = default;
    FTextProvenance_AsDate(const FDateTime& InDateTime, ETextDateTimeStyle InDateStyle, FString InTimeZoneId,
                           FCulturePtr InTargetCulture)
        : FTextProvenance_DateTimeBase(InDateTime, std::move(InTimeZoneId), std::move(InTargetCulture))
        , DateStyle(InDateStyle)
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;

    ETextDateTimeStyle GetDateStyle() const { return DateStyle; }

private:
    ETextDateTimeStyle DateStyle = ETextDateTimeStyle::Default;
};

class FTextProvenance_AsTime final : public FTextProvenance_DateTimeBase
{
public:
    FTextProvenance_AsTime() = default;
    FTextProvenance_AsTime(const FDateTime& InDateTime, ETextDateTimeStyle InTimeStyle, FString InTimeZoneId,
                           FCulturePtr InTargetCulture)
        : FTextProvenance_DateTimeBase(InDateTime, std::move(InTimeZoneId), std::move(InTargetCulture))
        , TimeStyle(InTimeStyle)
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;

    ETextDateTimeStyle GetTimeStyle() const { return TimeStyle; }

private:
    ETextDateTimeStyle TimeStyle = ETextDateTimeStyle::Default;
};

class FTextProvenance_AsDateTime final : public FTextProvenance_DateTimeBase
{
public:
    FTextProvenance_AsDateTime() = default;
    FTextProvenance_AsDateTime(const FDateTime& InDateTime, ETextDateTimeStyle InDateStyle,
                               ETextDateTimeStyle InTimeStyle, FString InTimeZoneId, FCulturePtr InTargetCulture)
        : FTextProvenance_DateTimeBase(InDateTime, std::move(InTimeZoneId), std::move(InTargetCulture))
        , DateStyle(InDateStyle)
        , TimeStyle(InTimeStyle)
    {
    }
    FText MakeText(bool bInvariant) const override;
    void SerializeFields(FArchive& Ar) override;

    ETextDateTimeStyle GetDateStyle() const { return DateStyle; }
    ETextDateTimeStyle GetTimeStyle() const { return TimeStyle; }

private:
    ETextDateTimeStyle DateStyle = ETextDateTimeStyle::Default;
    ETextDateTimeStyle TimeStyle = ETextDateTimeStyle::Default;
};

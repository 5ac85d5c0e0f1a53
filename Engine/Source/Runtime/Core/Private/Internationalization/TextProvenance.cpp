/*
 * Provenance records let a text rebuild its display string once the localization registry's
 * revision has moved past the one they were built at, and they give that text an archive form.
 * Refresh compares the recorded revision with the registry's, rebuilds through the subclass's
 * MakeText under a lock when it is behind, and then records the new revision. Subclasses keep the
 * inputs of a source, format, number, percent, currency, date or time text and write them in a
 * fixed field order, with version checks for some later fields. Loading sets the revision to -1 so
 * that a later Refresh rebuilds, and CreateEmpty makes a blank record of a given kind for loading
 * to fill.
 */
#include "TextProvenance.h"

#include "LocalizedTextRegistry.h"
#include "Serialization/Archive.h"
#include "TextFormatter.h"

// --- Base ------------------------------------------------------------------------------

FTextProvenance::FTextProvenance()
    : LocRevision(FLocalizedTextRegistry::Get().GetRevision())
{
}

// Stale when the recorded revision is behind the registry's. The -1 set by loading is behind any
// non-negative registry revision.
bool FTextProvenance::IsStale() const
{
    return LocRevision.load(std::memory_order_acquire) < FLocalizedTextRegistry::Get().GetRevision();
}

// Takes a lock-free fast path when the recorded revision equals the registry's. Otherwise the lock
// makes threads rebuild one at a time, and the re-check keeps a second thread from rebuilding
// again.
void FTextProvenance::Refresh(FString& DisplayString)
{
    const int32 CurrentRevision = FLocalizedTextRegistry::Get().GetRevision();
    if (LocRevision.load(std::memory_order_acquire) == CurrentRevision)
    {
        // Up to date: recording the revision again would change nothing.
        return;
    }

    FScopeLock ScopeLock(&RefreshLock);
    // Another thread may have rebuilt the text while this one waited.
    const bool bStale = IsStale();
    if (bStale)
    {
        // Rebuilds with the non-invariant culture choice and copies the new display string into
        // the caller's string.
        const FText Rebuilt = MakeText(false);
        DisplayString = Rebuilt.PeekDisplayString();
    }
    // Published after the string is written: a reader that sees the new revision takes
    // the fast path and reads the rebuilt string.
    LocRevision.store(FLocalizedTextRegistry::Get().GetRevision(), std::memory_order_release);
}

// Loading keeps nothing of the saved display string. The record gets a fresh empty string and
// revision -1, so the first Refresh rebuilds it from the loaded fields. Saving writes nothing
// here.
void FTextProvenance::SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& DisplayString)
{
    if (Ar.IsLoading())
    {
        LocRevision.store(-1, std::memory_order_release);
        DisplayString = MakeShared<FString, ESPMode::ThreadSafe>();
    }
}

// Makes a blank record of the given kind for loading to fill. An unknown kind gives nullptr, which
// the caller has to check.
FTextProvenance* FTextProvenance::CreateEmpty(int32 Kind)
{
    switch (Kind)
    {
    case ETextProvenanceKind::Source: return new FTextProvenance_Source();
    case ETextProvenanceKind::NamedFormat: return new FTextProvenance_NamedFormat();
    case ETextProvenanceKind::OrderedFormat: return new FTextProvenance_OrderedFormat();
    case ETextProvenanceKind::ArgumentListFormat: return new FTextProvenance_ArgumentListFormat();
    case ETextProvenanceKind::AsNumber: return new FTextProvenance_AsNumber();
    case ETextProvenanceKind::AsPercent: return new FTextProvenance_AsPercent();
    case ETextProvenanceKind::AsCurrency: return new FTextProvenance_AsCurrency();
    case ETextProvenanceKind::AsDate: return new FTextProvenance_AsDate();
    case ETextProvenanceKind::AsTime: return new FTextProvenance_AsTime();
    case ETextProvenanceKind::AsDateTime: return new FTextProvenance_AsDateTime();
    default: return nullptr;
    }
}

namespace
{
    // Package file versions from which the currency code and the date's time zone are present in
    // the archive.
    constexpr int32 VersionCurrencyCode = 389;
    constexpr int32 VersionDateTimeZone = 422;

    // Saving writes the kind as one signed byte ahead of the fields; loading reads nothing here.
    void SerializeKind(FArchive& Ar, ETextProvenanceKind::Type Kind)
    {
        if (Ar.IsSaving())
        {
            int8 KindByte = int8(Kind);
            Ar << KindByte;
        }
    }

    // Saving writes the culture's name (empty for none); loading resolves a non-empty name
    // without root fallback, which may leave the culture null.
    void SerializeCultureName(FArchive& Ar, FCulturePtr& Culture)
    {
        FString Name;
        if (Ar.IsSaving() && Culture.IsValid())
        {
            Name = Culture->GetName();
        }
        Ar << Name;
        if (Ar.IsLoading())
        {
            // Reset first, so that an empty name or a missing culture service loads as a null
            // culture, which rebuilds in the active culture.
            Culture.Reset();
            if (!Name.IsEmpty())
            {
                if (FCultureService* Service = FCultureService::Get())
                {
                    Culture = Service->FindOrCreateCulture(Name, false);
                }
            }
        }
    }

    // A style is written as one signed byte and read back into the enum.
    void SerializeStyle(FArchive& Ar, ETextDateTimeStyle& Style)
    {
        int8 StyleByte = int8(Style);
        Ar << StyleByte;
        if (Ar.IsLoading())
        {
            Style = ETextDateTimeStyle(int32(StyleByte));
        }
    }

    // A date-time is written as its 64-bit tick count.
    void SerializeDateTime(FArchive& Ar, FDateTime& DateTime)
    {
        int64 Ticks = DateTime.GetTicks();
        Ar << Ticks;
        if (Ar.IsLoading())
        {
            DateTime = FDateTime(Ticks);
        }
    }
}

// --- Source ----------------------------------------------------------------------------

FText FTextProvenance_Source::MakeText(bool bInvariant) const
{
    // Only an invariant rebuild gives a string, which is the untranslated source. Any other call,
    // or a record without a source, gives empty text.
    if (bInvariant && UntranslatedString.IsValid())
    {
        return FText::FromString(*UntranslatedString);
    }
    return FText::GetEmptyText();
}

void FTextProvenance_Source::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::Source);
}

void FTextProvenance_Source::SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& DisplayString)
{
    FLocalizedTextRegistry& Registry = FLocalizedTextRegistry::Get();
    if (Ar.IsLoading())
    {
        // The read order is namespace, key, source, the same order the saving branch writes.
        LocRevision.store(-1, std::memory_order_release);
        FString Namespace;
        FString Key;
        FString Source;
        Ar << Namespace << Key << Source;
        UntranslatedString.Reset();
        // An empty source leaves the record without an untranslated string, so an invariant
        // rebuild then gives empty text.
        if (!Source.IsEmpty())
        {
            UntranslatedString = MakeShared<FString, ESPMode::ThreadSafe>(Source);
        }
        // The display string is the registry's entry for this namespace and key, found or added
        // with the loaded source.
        DisplayString = Registry.FindOrAddDisplayString(Namespace, Key, UntranslatedString.Get());
    }
    else
    {
        FString Namespace;
        FString Key;
        // On saving, the registry finds the namespace and key from the display string, because the
        // record does not store them itself.
        Registry.FindNamespaceAndKey(DisplayString, Namespace, Key);
        FString Source = UntranslatedString.IsValid() ? *UntranslatedString : FString();
        Ar << Namespace << Key << Source;
    }
}

// --- Formatted texts -------------------------------------------------------------------
// Their MakeText lives with the formatter.

void FTextProvenance_NamedFormat::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::NamedFormat);
    SerializeText(Ar, Pattern);
    // The count is written before the entries. On loading, the count read drives the loop, which
    // stops early once the archive reports an error and keeps the arguments read so far.
    int32 Count = Arguments.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        Arguments.Empty();
        for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
        {
            FString Name;
            FTextFormatArgument Argument;
            Ar << Name;
            SerializeFormatArgument(Ar, Argument);
            // Each entry is its name followed by its argument, the same order the saving branch
            // uses.
            Arguments.Add(std::move(Name), std::move(Argument));
        }
    }
    else
    {
        for (auto& Pair : Arguments)
        {
            FString Name = Pair.Key;
            Ar << Name;
            SerializeFormatArgument(Ar, Pair.Value);
        }
    }
}

void FTextProvenance_OrderedFormat::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::OrderedFormat);
    SerializeText(Ar, Pattern);
    int32 Count = Arguments.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        Arguments.Empty();
        for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
        {
            FTextFormatArgument Argument;
            SerializeFormatArgument(Ar, Argument);
            Arguments.Add(std::move(Argument));
        }
    }
    else
    {
        for (FTextFormatArgument& Argument : Arguments)
        {
            SerializeFormatArgument(Ar, Argument);
        }
    }
}

void FTextProvenance_ArgumentListFormat::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::ArgumentListFormat);
    SerializeText(Ar, Pattern);
    int32 Count = Arguments.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        Arguments.Empty();
        for (int32 Index = 0; Index < Count && !Ar.HasError(); ++Index)
        {
            FFormatTextArgument Argument;
            // Name text then value text, matching the saving branch.
            SerializeText(Ar, Argument.ArgumentName);
            SerializeText(Ar, Argument.TextValue);
            Arguments.Add(std::move(Argument));
        }
    }
    else
    {
        for (FFormatTextArgument& Argument : Arguments)
        {
            SerializeText(Ar, Argument.ArgumentName);
            SerializeText(Ar, Argument.TextValue);
        }
    }
}

// --- Numbers ---------------------------------------------------------------------------

FTextProvenance_Number::FTextProvenance_Number(const FTextFormatArgument& InValue,
                                               const FNumberDisplayOptions* InOptions, FCulturePtr InTargetCulture)
    : Value(InValue)
    , Options(InOptions ? new FNumberDisplayOptions(*InOptions) : nullptr)
    , TargetCulture(std::move(InTargetCulture))
{
}

// The record owns the deep copy of the options made in its constructor and frees it here.
FTextProvenance_Number::~FTextProvenance_Number()
{
    delete Options;
}

// Invariant rebuilds use the POSIX culture, or null when there is no culture service. Other
// rebuilds use the stored target, where null means the active culture.
FCulturePtr FTextProvenance_Number::ChooseCulture(bool bInvariant) const
{
    if (bInvariant)
    {
        FCultureService* Service = FCultureService::Get();
        return Service ? Service->GetPosixCulture() : FCulturePtr();
    }
    return TargetCulture;
}

FCulturePtr FTextProvenance_DateTimeBase::ChooseCulture(bool bInvariant) const
{
    if (bInvariant)
    {
        FCultureService* Service = FCultureService::Get();
        return Service ? Service->GetPosixCulture() : FCulturePtr();
    }
    return TargetCulture;
}

void FTextProvenance_Number::SerializeNumberFields(FArchive& Ar)
{
    SerializeFormatArgument(Ar, Value);
    // A 32-bit flag says whether options follow. Loading replaces any old options with default
    // ones and reads into them, or drops them when the flag is 0.
    int32 bHasOptions = Options != nullptr ? 1 : 0;
    Ar << bHasOptions;
    if (Ar.IsLoading())
    {
        delete Options;
        Options = bHasOptions != 0 ? new FNumberDisplayOptions() : nullptr;
    }
    if (Options != nullptr)
    {
        SerializeNumberFormatOptions(Ar, *Options);
    }
    // The target culture's name comes last in every number record.
    SerializeCultureName(Ar, TargetCulture);
}

// A value whose type does not fit the kind (only possible after loading) builds an empty text.
FText FTextProvenance_AsNumber::MakeText(bool bInvariant) const
{
    const FCulturePtr Culture = ChooseCulture(bInvariant);
    // Each of Int, UInt, Float and Double has a matching FTextFormatter overload; the stored
    // argument's type picks it.
    switch (Value.GetType())
    {
    case ETextArgumentType::Int: return FTextFormatter::AsNumber(Value.GetIntValue(), Options, Culture);
    case ETextArgumentType::UInt: return FTextFormatter::AsNumber(Value.GetUIntValue(), Options, Culture);
    case ETextArgumentType::Float: return FTextFormatter::AsNumber(Value.GetFloatValue(), Options, Culture);
    case ETextArgumentType::Double: return FTextFormatter::AsNumber(Value.GetDoubleValue(), Options, Culture);
    default: return FText();
    }
}

FText FTextProvenance_AsPercent::MakeText(bool bInvariant) const
{
    const FCulturePtr Culture = ChooseCulture(bInvariant);
    // Percent accepts only float and double values; an Int or UInt argument rebuilds as empty
    // text.
    switch (Value.GetType())
    {
    case ETextArgumentType::Float: return FTextFormatter::AsPercent(Value.GetFloatValue(), Options, Culture);
    case ETextArgumentType::Double: return FTextFormatter::AsPercent(Value.GetDoubleValue(), Options, Culture);
    default: return FText();
    }
}

FText FTextProvenance_AsCurrency::MakeText(bool bInvariant) const
{
    const FCulturePtr Culture = ChooseCulture(bInvariant);
    switch (Value.GetType())
    {
    case ETextArgumentType::Int:
        return FTextFormatter::AsCurrency(Value.GetIntValue(), CurrencyCode, Options, Culture);
    case ETextArgumentType::UInt:
        return FTextFormatter::AsCurrency(Value.GetUIntValue(), CurrencyCode, Options, Culture);
    case ETextArgumentType::Float:
        return FTextFormatter::AsCurrency(Value.GetFloatValue(), CurrencyCode, Options, Culture);
    case ETextArgumentType::Double:
        return FTextFormatter::AsCurrency(Value.GetDoubleValue(), CurrencyCode, Options, Culture);
    default: return FText();
    }
}

void FTextProvenance_AsNumber::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::AsNumber);
    SerializeNumberFields(Ar);
}

void FTextProvenance_AsPercent::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::AsPercent);
    SerializeNumberFields(Ar);
}

void FTextProvenance_AsCurrency::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::AsCurrency);
    // Archives older than VersionCurrencyCode carry no currency code, and then CurrencyCode keeps
    // its current value, which is empty in a record from CreateEmpty.
    if (Ar.GetPackageFileVersion() >= VersionCurrencyCode)
    {
        Ar << CurrencyCode;
    }
    // The currency code comes before the shared number fields.
    SerializeNumberFields(Ar);
}

// --- Dates -----------------------------------------------------------------------------

FText FTextProvenance_AsDate::MakeText(bool bInvariant) const
{
    // Rebuilds from the stored date-time, style and zone in the chosen culture. The result gets a
    // fresh date provenance of its own.
    return FText::AsDate(DateTime, DateStyle, TimeZoneId, ChooseCulture(bInvariant));
}

FText FTextProvenance_AsTime::MakeText(bool bInvariant) const
{
    return FText::AsTime(DateTime, TimeStyle, TimeZoneId, ChooseCulture(bInvariant));
}

FText FTextProvenance_AsDateTime::MakeText(bool bInvariant) const
{
    return FText::AsDateTime(DateTime, DateStyle, TimeStyle, TimeZoneId, ChooseCulture(bInvariant));
}

void FTextProvenance_AsDate::SerializeFields(FArchive& Ar)
{
    // Field order for the date records: date-time, then style or styles, then time zone, then
    // culture name.
    SerializeKind(Ar, ETextProvenanceKind::AsDate);
    SerializeDateTime(Ar, DateTime);
    SerializeStyle(Ar, DateStyle);
    if (Ar.GetPackageFileVersion() >= VersionDateTimeZone)
    {
        Ar << TimeZoneId;
    }
    SerializeCultureName(Ar, TargetCulture);
}

void FTextProvenance_AsTime::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::AsTime);
    SerializeDateTime(Ar, DateTime);
    SerializeStyle(Ar, TimeStyle);
    Ar << TimeZoneId;
    SerializeCultureName(Ar, TargetCulture);
}

void FTextProvenance_AsDateTime::SerializeFields(FArchive& Ar)
{
    SerializeKind(Ar, ETextProvenanceKind::AsDateTime);
    SerializeDateTime(Ar, DateTime);
    SerializeStyle(Ar, DateStyle);
    SerializeStyle(Ar, TimeStyle);
    Ar << TimeZoneId;
    SerializeCultureName(Ar, TargetCulture);
}

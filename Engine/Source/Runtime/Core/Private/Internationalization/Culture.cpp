// Cultures, their formatters and collators, and the culture service.
//
// The service's three well-known cultures are guarded by one lock so that readers on any
// thread copy a consistent pointer; the backend guards its culture cache and its data-file
// cache with a lock each. ICU objects of a culture are created once and never changed;
// configured formatters are always private copies.
#include "Internationalization/Culture.h"
#include "IcuCultureBackend.h"

#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "HAL/Memory.h"
#include "HAL/PlatformTLS.h"
#include "Internationalization/IcuBoundaryIteratorManager.h"
#include "Internationalization/IcuInitializer.h"
#include "Internationalization/IcuUtilities.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "GenericPlatform/GenericPlatformFile.h"

#include <mutex>

#include <unicode/timezone.h>
#include <unicode/uclean.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>
#include <unicode/putil.h>

namespace
{
    // Created under GCultureServiceLock by Get and freed by Shutdown. It can exist before it is
    // ready, while its backend is still initializing.
    FCultureService* GCultureService = nullptr;
    // Set only after initialization succeeds, which lets Get skip the lock. Shutdown clears it
    // first.
    std::atomic<FCultureService*> GReadyCultureService{nullptr};
    // Recursive because ICU's data-file callbacks call FCultureService::Get on the same thread
    // while Initialize is still running under this lock.
    std::recursive_mutex GCultureServiceLock;

    FString Widen(const char* Text)
    {
        // A null or empty C string gives an empty FString.
        return (Text != nullptr && Text[0] != 0) ? FString(FAnsiToWide(Text).Get()) : FString();
    }

    icu::UnicodeString ToIcu(const FString& Text)
    {
        return IcuUtilities::ConvertToIcuString(Text);
    }

    icu::DecimalFormat* AsDecimalFormat(icu::NumberFormat* Format)
    {
        // A NumberFormat that is not a DecimalFormat is deleted and null is returned, so the
        // formatter slot ends up holding null. A null input also gives null.
        icu::DecimalFormat* Decimal = dynamic_cast<icu::DecimalFormat*>(Format);
        if (Decimal == nullptr)
        {
            delete Format;
        }
        return Decimal;
    }

    icu::DateFormat* WithDefaultZone(icu::DateFormat* Format)
    {
        if (Format != nullptr)
        {
            // The formatter takes a zone built from the default at this moment, so it keeps that
            // zone even if the default changes later.
            Format->adoptTimeZone(icu::TimeZone::createDefault());
        }
        return Format;
    }

    icu::DecimalFormat::ERoundingMode ToIcuRoundingMode(ERoundingMode Mode)
    {
        switch (Mode)
        {
            case ERoundingMode::HalfToEven: return icu::DecimalFormat::kRoundHalfEven;
            case ERoundingMode::HalfFromZero: return icu::DecimalFormat::kRoundHalfUp;
            case ERoundingMode::HalfToZero: return icu::DecimalFormat::kRoundHalfDown;
            case ERoundingMode::FromZero: return icu::DecimalFormat::kRoundUp;
            case ERoundingMode::ToZero: return icu::DecimalFormat::kRoundDown;
            case ERoundingMode::ToNegativeInfinity: return icu::DecimalFormat::kRoundFloor;
            case ERoundingMode::ToPositiveInfinity: return icu::DecimalFormat::kRoundCeiling;
            // Modes without a mapping round half to even.
            default: return icu::DecimalFormat::kRoundHalfEven;
        }
    }

    icu::DateFormat::EStyle ToIcuDateStyle(ETextDateTimeStyle Style)
    {
        switch (Style)
        {
            case ETextDateTimeStyle::Short: return icu::DateFormat::kShort;
            case ETextDateTimeStyle::Long: return icu::DateFormat::kLong;
            case ETextDateTimeStyle::Full: return icu::DateFormat::kFull;
            // Default, Medium and any unlisted style all map to kMedium.
            default: return icu::DateFormat::kMedium;
        }
    }

    UColAttributeValue ToIcuStrength(ETextCompareStrength Strength)
    {
        switch (Strength)
        {
            case ETextCompareStrength::Primary: return UCOL_PRIMARY;
            case ETextCompareStrength::Secondary: return UCOL_SECONDARY;
            case ETextCompareStrength::Tertiary: return UCOL_TERTIARY;
            case ETextCompareStrength::Quaternary: return UCOL_QUATERNARY;
            case ETextCompareStrength::Identical: return UCOL_IDENTICAL;
            // Any unlisted strength maps to ICU's default strength.
            default: return UCOL_DEFAULT;
        }
    }

    void ApplyNumberOptions(icu::DecimalFormat& Format, const FNumberDisplayOptions& Options)
    {
        // The order matters: ICU reconciles minimum and maximum call by call.
        Format.setGroupingUsed(Options.bUseGrouping);
        Format.setRoundingMode(ToIcuRoundingMode(Options.RoundingMode));
        Format.setMinimumIntegerDigits(Options.MinimumIntegralDigits);
        Format.setMaximumIntegerDigits(Options.MaximumIntegralDigits);
        // For each pair, the minimum is set before the maximum, so the maximum wins a conflict.
        // For example, minimum 3 followed by maximum 2 leaves both at 2.
        Format.setMinimumFractionDigits(Options.MinimumFractionalDigits);
        Format.setMaximumFractionDigits(Options.MaximumFractionalDigits);
    }

    // The culture's formatter itself on its owner thread, a private copy elsewhere.
    template <typename IcuType>
    TSharedPtr<const IcuType, ESPMode::ThreadSafe> ShareOrCopy(const FIcuCultureData& Data,
                                                              const TSharedPtr<IcuType, ESPMode::ThreadSafe>& Formatter)
    {
        // A formatter that failed to build gives a null handle.
        if (!Formatter.IsValid())
        {
            return nullptr;
        }
        // The first thread to ask becomes the owner and gets the shared object itself, with no
        // copy.
        if (Data.IsFormatterOwnerThread())
        {
            return Formatter;
        }
        // Every call from another thread gets a fresh clone owned by the handle, so those threads
        // never touch the shared formatter.
        return TSharedPtr<const IcuType, ESPMode::ThreadSafe>(static_cast<IcuType*>(Formatter->clone()));
    }

    // True when TimeZone is empty or names the same zone as Formatter's.
    bool MatchesFormatterZone(const icu::DateFormat& Formatter, const FString& TimeZone)
    {
        if (TimeZone.IsEmpty())
        {
            return true;
        }
        UErrorCode Status = U_ZERO_ERROR;
        icu::UnicodeString Requested;
        // Both ids are put into canonical form so that aliases of one zone compare equal.
        icu::TimeZone::getCanonicalID(ToIcu(TimeZone), Requested, Status);
        icu::UnicodeString CurrentId;
        Formatter.getTimeZone().getID(CurrentId);
        icu::UnicodeString Current;
        Status = U_ZERO_ERROR;
        icu::TimeZone::getCanonicalID(CurrentId, Current, Status);
        return Requested == Current;
    }

    FIcuDateFormatHandle GetDateTimeFormat(const FIcuCultureData& Data, const TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe>& Shared,
                                           bool bDefaultStyle, const FString& TimeZone,
                                           icu::DateFormat* (*Create)(const icu::Locale&, icu::DateFormat::EStyle, icu::DateFormat::EStyle),
                                           icu::DateFormat::EStyle DateStyle, icu::DateFormat::EStyle TimeStyle)
    {
        // If there is no shared formatter, the zone counts as matching, which selects the default
        // zone at the adoptTimeZone call below.
        const bool bZoneMatches = !Shared.IsValid() || MatchesFormatterZone(*Shared, TimeZone);
        // The shared formatter is reused only for the default style with a matching zone. Any
        // other style, or a different zone, builds a new formatter.
        if (bDefaultStyle && bZoneMatches && Shared.IsValid())
        {
            return ShareOrCopy(Data, Shared);
        }
        icu::DateFormat* Format = Create(Data.IcuLocale, DateStyle, TimeStyle);
        if (Format == nullptr)
        {
            return nullptr;
        }
        // An empty or matching zone gets the current default zone. Otherwise the zone is created
        // from the given name, for example "UTC" when the shared formatter uses another zone.
        Format->adoptTimeZone(bZoneMatches ? icu::TimeZone::createDefault() : icu::TimeZone::createTimeZone(ToIcu(TimeZone)));
        return FIcuDateFormatHandle(Format);
    }

    // These three adapters give date, time and date-time creation one function-pointer type. Each
    // one ignores the style it does not use.
    icu::DateFormat* CreateDate(const icu::Locale& Locale, icu::DateFormat::EStyle DateStyle, icu::DateFormat::EStyle)
    {
        return icu::DateFormat::createDateInstance(DateStyle, Locale);
    }
    icu::DateFormat* CreateTime(const icu::Locale& Locale, icu::DateFormat::EStyle, icu::DateFormat::EStyle TimeStyle)
    {
        return icu::DateFormat::createTimeInstance(TimeStyle, Locale);
    }
    icu::DateFormat* CreateDateTime(const icu::Locale& Locale, icu::DateFormat::EStyle DateStyle, icu::DateFormat::EStyle TimeStyle)
    {
        return icu::DateFormat::createDateTimeInstance(DateStyle, TimeStyle, Locale);
    }

    class FCultureFolderVisitor : public IDirectoryVisitor
    {
    public:
        explicit FCultureFolderVisitor(TArray<FString>& InNames) : Names(InNames) {}

        // Records the last path part of each directory, in canonical form, skipping names already
        // recorded. Returning true keeps the walk going.
        bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            if (bIsDirectory)
            {
                FString Path(FilenameOrDirectory);
                // Trailing separators are stripped so the folder name is taken as the last part.
                // For example, "Loc/fr/" becomes "Loc/fr" and yields "fr" rather than an empty
                // name.
                while (Path.Len() > 0 && (Path[Path.Len() - 1] == TEXT('/') || Path[Path.Len() - 1] == TEXT('\\')))
                {
                    Path = Path.Left(Path.Len() - 1);
                }
                FString Canonical;
                FIcuCultureBackend::CanonicalizeName(FPathHelpers::GetCleanFilename(Path), Canonical);
                if (!Names.Contains(Canonical))
                {
                    Names.Add(Canonical);
                }
            }
            return true;
        }

    private:
        TArray<FString>& Names;
    };
}

// ---------------------------------------------------------------------------------------
// FIcuCultureData

FIcuCultureData::FIcuCultureData(const FString& Name, bool bBuildNow)
    : IcuLocale(FWideToAnsi(*Name).Get())
{
    // Building now creates all seven ICU objects at once, while the default locale is the one they
    // should see.
    if (bBuildNow)
    {
        GetStringCollator();
        GetDecimalFormatter();
        GetCurrencyFormatter();
        GetPercentFormatter();
        GetDateFormatter();
        GetTimeFormatter();
        GetDateTimeFormatter();
    }
}

template <typename IcuType, typename CreateType>
const TSharedPtr<IcuType, ESPMode::ThreadSafe>& FIcuCultureData::BuildOnce(TBuiltOnce<IcuType>& Slot, CreateType&& Create) const
{
    // Double-checked building: an acquire load gives the lock-free fast path, and the check is
    // repeated under the lock so only one thread calls Create.
    if (!Slot.bBuilt.load(std::memory_order_acquire))
    {
        FScopeLock Lock(&BuildLock);
        if (!Slot.bBuilt.load(std::memory_order_relaxed))
        {
            // Create may return null. The slot is still marked built, so a failed build is not
            // retried and later calls return the null pointer.
            Slot.Object = TSharedPtr<IcuType, ESPMode::ThreadSafe>(Create());
            // The release store publishes Object to threads that take the lock-free path.
            Slot.bBuilt.store(true, std::memory_order_release);
        }
    }
    // Returns a reference into the slot, which lives as long as this culture data.
    return Slot.Object;
}

const TSharedPtr<icu::Collator, ESPMode::ThreadSafe>& FIcuCultureData::GetStringCollator() const
{
    return BuildOnce(StringCollator, [this]
    {
        UErrorCode Status = U_ZERO_ERROR;
        return icu::Collator::createInstance(IcuLocale, Status);
    });
}

const TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe>& FIcuCultureData::GetDecimalFormatter() const
{
    return BuildOnce(DecimalFormatter, [this]
    {
        UErrorCode Status = U_ZERO_ERROR;
        return AsDecimalFormat(icu::NumberFormat::createInstance(IcuLocale, Status));
    });
}

const TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe>& FIcuCultureData::GetCurrencyFormatter() const
{
    return BuildOnce(CurrencyFormatter, [this]
    {
        UErrorCode Status = U_ZERO_ERROR;
        return AsDecimalFormat(icu::NumberFormat::createCurrencyInstance(IcuLocale, Status));
    });
}

const TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe>& FIcuCultureData::GetPercentFormatter() const
{
    return BuildOnce(PercentFormatter, [this]
    {
        UErrorCode Status = U_ZERO_ERROR;
        return AsDecimalFormat(icu::NumberFormat::createPercentInstance(IcuLocale, Status));
    });
}

const TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe>& FIcuCultureData::GetDateFormatter() const
{
    return BuildOnce(DateFormatter, [this]
    {
        return WithDefaultZone(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, IcuLocale));
    });
}

const TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe>& FIcuCultureData::GetTimeFormatter() const
{
    return BuildOnce(TimeFormatter, [this]
    {
        return WithDefaultZone(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, IcuLocale));
    });
}

const TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe>& FIcuCultureData::GetDateTimeFormatter() const
{
    return BuildOnce(DateTimeFormatter, [this]
    {
        return WithDefaultZone(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, IcuLocale));
    });
}

bool FIcuCultureData::IsFormatterOwnerThread() const
{
    const uint32 ThisThread = FPlatformTLS::GetCurrentThreadId();
    uint32 Owner = FormatterOwnerThreadId.load(std::memory_order_acquire);
    // The first thread to call claims ownership by swapping 0 for its own id. If it loses the
    // race, Owner is loaded with the winner's id and the comparison below uses that.
    if (Owner == 0 && FormatterOwnerThreadId.compare_exchange_strong(Owner, ThisThread, std::memory_order_acq_rel))
    {
        return true;
    }
    return Owner == ThisThread;
}

// ---------------------------------------------------------------------------------------
// FCultureInfo

FCultureInfo::FCultureInfo(const FString& Name, bool bBuildNow)
    : Data(new FIcuCultureData(Name, bBuildNow))
{
}

FCultureInfo::~FCultureInfo() = default;

FCultureRef FCultureInfo::Make(const FString& Name)
{
    return FCultureRef(new FCultureInfo(Name, true));
}

FString FCultureInfo::GetName() const { return Widen(Data->IcuLocale.getName()); }
FString FCultureInfo::GetLanguageCode() const { return Widen(Data->IcuLocale.getLanguage()); }
FString FCultureInfo::GetScriptCode() const { return Widen(Data->IcuLocale.getScript()); }
FString FCultureInfo::GetRegionCode() const { return Widen(Data->IcuLocale.getCountry()); }
uint32 FCultureInfo::GetLCID() const { return Data->IcuLocale.getLCID(); }
const icu::Locale& FCultureInfo::GetIcuLocale() const { return Data->IcuLocale; }

TArray<FString> FCultureInfo::GetFallbackNames() const
{
    const FString Language = GetLanguageCode();
    const FString Script = GetScriptCode();
    const FString Region = GetRegionCode();
    TArray<FString> Names;
    // Names run from most to least specific and always end with the bare language. For example,
    // zh, Hans and CN give zh_Hans_CN, zh_CN, zh_Hans and zh.
    if (!Script.IsEmpty() && !Region.IsEmpty())
    {
        Names.Add(Language + TEXT("_") + Script + TEXT("_") + Region);
    }
    if (!Region.IsEmpty())
    {
        Names.Add(Language + TEXT("_") + Region);
    }
    if (!Script.IsEmpty())
    {
        Names.Add(Language + TEXT("_") + Script);
    }
    Names.Add(Language);
    return Names;
}

FIcuDecimalFormatHandle FCultureInfo::GetDecimalFormatter(const FNumberDisplayOptions* Options) const
{
    // With no options, this returns the shared formatter or a per-thread copy. A formatter that
    // failed to build yields a null handle.
    if (Options == nullptr || !Data->GetDecimalFormatter().IsValid())
    {
        return ShareOrCopy(*Data, Data->GetDecimalFormatter());
    }
    // With options, it always returns a new clone, so the options never reach the shared
    // formatter.
    icu::DecimalFormat* Copy = Data->GetDecimalFormatter()->clone();
    ApplyNumberOptions(*Copy, *Options);
    return FIcuDecimalFormatHandle(Copy);
}

FIcuDecimalFormatHandle FCultureInfo::GetPercentFormatter(const FNumberDisplayOptions* Options) const
{
    if (Options == nullptr || !Data->GetPercentFormatter().IsValid())
    {
        return ShareOrCopy(*Data, Data->GetPercentFormatter());
    }
    icu::DecimalFormat* Copy = Data->GetPercentFormatter()->clone();
    ApplyNumberOptions(*Copy, *Options);
    return FIcuDecimalFormatHandle(Copy);
}

FIcuDecimalFormatHandle FCultureInfo::GetCurrencyFormatter(const FString& CurrencyCode, const FNumberDisplayOptions* Options) const
{
    // Either a currency code or options forces a private clone. With neither, the path is the same
    // as for the decimal formatter.
    if ((Options == nullptr && CurrencyCode.IsEmpty()) || !Data->GetCurrencyFormatter().IsValid())
    {
        return ShareOrCopy(*Data, Data->GetCurrencyFormatter());
    }
    icu::DecimalFormat* Copy = Data->GetCurrencyFormatter()->clone();
    if (!CurrencyCode.IsEmpty())
    {
        icu::UnicodeString Code = ToIcu(CurrencyCode);
        UErrorCode Status = U_ZERO_ERROR;
        // setCurrency reads a NUL-terminated buffer that Code supplies, so Code must outlive the
        // call.
        Copy->setCurrency(Code.getTerminatedBuffer(), Status);
    }
    if (Options != nullptr)
    {
        ApplyNumberOptions(*Copy, *Options);
    }
    return FIcuDecimalFormatHandle(Copy);
}

FIcuDateFormatHandle FCultureInfo::GetDateFormatter(ETextDateTimeStyle Style, const FString& TimeZone) const
{
    const icu::DateFormat::EStyle IcuStyle = ToIcuDateStyle(Style);
    // The style is passed twice because the date adapter ignores the time style.
    return GetDateTimeFormat(*Data, Data->GetDateFormatter(), Style == ETextDateTimeStyle::Default, TimeZone, &CreateDate, IcuStyle, IcuStyle);
}

FIcuDateFormatHandle FCultureInfo::GetTimeFormatter(ETextDateTimeStyle Style, const FString& TimeZone) const
{
    const icu::DateFormat::EStyle IcuStyle = ToIcuDateStyle(Style);
    return GetDateTimeFormat(*Data, Data->GetTimeFormatter(), Style == ETextDateTimeStyle::Default, TimeZone, &CreateTime, IcuStyle, IcuStyle);
}

FIcuDateFormatHandle FCultureInfo::GetDateTimeFormatter(ETextDateTimeStyle DateStyle, ETextDateTimeStyle TimeStyle, const FString& TimeZone) const
{
    // The shared date-time formatter can be reused only when both styles are Default.
    const bool bDefault = DateStyle == ETextDateTimeStyle::Default && TimeStyle == ETextDateTimeStyle::Default;
    return GetDateTimeFormat(*Data, Data->GetDateTimeFormatter(), bDefault, TimeZone, &CreateDateTime, ToIcuDateStyle(DateStyle),
                             ToIcuDateStyle(TimeStyle));
}

FIcuCollatorHandle FCultureInfo::GetCollator(ETextCompareStrength Strength) const
{
    // Collators compare through const methods, which ICU makes safe across threads.
    if (Strength == ETextCompareStrength::Default || !Data->GetStringCollator().IsValid())
    {
        // Unlike the formatters, the default collator is shared on every thread without a copy.
        return Data->GetStringCollator();
    }
    // Any other strength gets a clone with that strength set, leaving the shared collator
    // untouched.
    icu::Collator* Copy = Data->GetStringCollator()->clone();
    if (Copy == nullptr)
    {
        return nullptr;
    }
    UErrorCode Status = U_ZERO_ERROR;
    Copy->setAttribute(UCOL_STRENGTH, ToIcuStrength(Strength), Status);
    return FIcuCollatorHandle(Copy);
}

// ---------------------------------------------------------------------------------------
// FIcuCultureBackend

FIcuCultureBackend::FIcuCultureBackend(FCultureService& InOwner)
    : Owner(InOwner)
{
}

FIcuCultureBackend::~FIcuCultureBackend()
{
    // Frees data blobs that are still open when the backend is destroyed.
    for (auto& Pair : DataFiles)
    {
        FMemory::Free(Pair.Value.Bytes);
    }
}

bool FIcuCultureBackend::Initialize()
{
    // Routes ICU's heap to the engine allocator and loads ICU's data.
    bool bSucceeded = FIcuInitializer::EnsureInitialized();

    // Game content is tried before engine content, and only the first directory that exists
    // becomes ICU's data directory.
    const FString Candidates[] = {
        FPathHelpers::Combine(FPathHelpers::GameContentDir(), TEXT("Internationalization")),
        FPathHelpers::Combine(FPathHelpers::EngineContentDir(), TEXT("Internationalization")),
    };
    for (const FString& Candidate : Candidates)
    {
        if (IFileManager::Get().IsDirectory(*Candidate))
        {
            u_setDataDirectory(FWideToAnsi(*Candidate).Get());
            break;
        }
    }

    // The first attempt refuses ICU's default-locale fallback. If that yields no culture, the
    // empty name is tried with fallback allowed.
    FCulturePtr Posix = FindOrCreateCulture(TEXT("en-US-POSIX"), false);
    if (!Posix.IsValid())
    {
        Posix = FindOrCreateCulture(FString(), true);
    }
    // The system culture is the one named by ICU's default locale at start-up.
    const FCulturePtr System = FindOrCreateCulture(Widen(icu::Locale::getDefault().getName()), true);
    {
        // Both cultures are published under the service's lock so readers see the pair together.
        FScopeLock Lock(&Owner.WellKnownLock);
        Owner.PosixCulture = Posix;
        Owner.SystemCulture = System;
    }
    if (System.IsValid())
    {
        // Makes the system culture active, which also sets ICU's default locale and broadcasts the
        // switch.
        Owner.SwitchCulture(System->GetName());
    }
    // Succeeds only if ICU setup, the POSIX culture and the system culture all succeeded. A
    // failure makes Get retry on its next call.
    return bSucceeded && Posix.IsValid() && System.IsValid();
}

bool FIcuCultureBackend::CanonicalizeName(const FString& Name, FString& OutName)
{
    char Buffer[64] = {};
    UErrorCode Status = U_ZERO_ERROR;
    const int32 Length = uloc_canonicalize(FWideToAnsi(*Name).Get(), Buffer, sizeof(Buffer), &Status);
    // A name is rejected when the result does not fit the buffer. If it exactly fills 64 bytes,
    // ICU leaves it unterminated; if it is longer, for example 70 bytes, Length is 70. Either way
    // the output name is empty.
    if (U_FAILURE(Status) || Status == U_STRING_NOT_TERMINATED_WARNING || Length >= int32(sizeof(Buffer)))
    {
        OutName = FString();
        return false;
    }
    OutName = Widen(Buffer);
    return true;
}

FCulturePtr FIcuCultureBackend::FindOrCreateCulture(const FString& Name, bool bAllowRootFallback)
{
    FString Canonical;
    // A name that cannot be put into canonical form gives null, and nothing is cached.
    if (!CanonicalizeName(Name, Canonical))
    {
        return nullptr;
    }

    // The lock is held through the ICU lookup, so two callers cannot create the same culture
    // twice.
    FScopeLock Lock(&CultureCacheLock);
    if (const FCultureRef* Cached = CultureCache.Find(Canonical))
    {
        return *Cached;
    }

    UErrorCode Status = U_ZERO_ERROR;
    // The bundle only probes whether ICU has data for the name, and the status says whether the
    // default locale answered instead.
    UResourceBundle* Bundle = ures_open(nullptr, FWideToAnsi(*Canonical).Get(), &Status);
    if (Bundle == nullptr)
    {
        return nullptr;
    }
    FCulturePtr Culture;
    // A name answered only by the default locale's data is refused unless fallback is allowed. A
    // culture cached through fallback is then returned to every later caller, whatever flag they
    // pass.
    if (Status != U_USING_DEFAULT_WARNING || bAllowRootFallback)
    {
        // Objects of a culture answered by the default locale's data depend on the default
        // locale of the moment, so they are made now; the others wait for their first use.
        Culture = FCultureRef(new FCultureInfo(Canonical, Status == U_USING_DEFAULT_WARNING));
        // The cache is keyed by the canonical name, so aliases that canonicalize alike share one
        // FCultureInfo.
        CultureCache.Add(Canonical, Culture);
    }
    ures_close(Bundle);
    return Culture;
}

bool FIcuCultureBackend::OpenDataFile(void*& OutFileHandle, const void*& OutFileContents, const ANSICHAR* Path)
{
    // The outputs are cleared first so a failed open leaves them null.
    OutFileHandle = nullptr;
    OutFileContents = nullptr;
    const FString Key = Widen(Path);

    FScopeLock Lock(&DataFilesLock);
    // One blob per path is shared by every open of that path and counted by RefCount.
    FIcuDataBlob* Blob = DataFiles.Find(Key);
    if (Blob == nullptr)
    {
        FArchive* Reader = IFileManager::Get().OpenReader(*Key);
        if (Reader == nullptr)
        {
            return false;
        }
        const int64 Size = Reader->GetTotalSize();
        // At least one byte is allocated, so an empty file still gives ICU a non-null pointer.
        uint8* Bytes = static_cast<uint8*>(FMemory::Malloc(Size > 0 ? Size : 1));
        if (Size > 0)
        {
            Reader->Serialize(Bytes, Size);
        }
        delete Reader;
        // The blob is added with a count of 0; the increment just below makes it 1 for this first
        // open.
        Blob = &DataFiles.Add(Key, FIcuDataBlob{0, Bytes});
    }
    ++Blob->RefCount;
    // The handle is a heap copy of the path key, and CloseDataFile deletes it.
    OutFileHandle = new FString(Key);
    OutFileContents = Blob->Bytes;
    return true;
}

void FIcuCultureBackend::CloseDataFile(void* FileHandle)
{
    if (FileHandle == nullptr)
    {
        return;
    }
    FString* Key = static_cast<FString*>(FileHandle);
    {
        FScopeLock Lock(&DataFilesLock);
        if (FIcuDataBlob* Blob = DataFiles.Find(*Key))
        {
            // The last close frees the bytes and removes the entry, so a later open reads the file
            // again.
            if (--Blob->RefCount <= 0)
            {
                FMemory::Free(Blob->Bytes);
                DataFiles.Remove(*Key);
            }
        }
    }
    // The handle is freed even when its blob is no longer in the map.
    delete Key;
}

int32 FIcuCultureBackend::GetDataFileRefCount(const FString& Path) const
{
    FScopeLock Lock(&DataFilesLock);
    const FIcuDataBlob* Blob = DataFiles.Find(Path);
    // Paths that were never opened, or are fully closed, report 0.
    return Blob != nullptr ? Blob->RefCount : 0;
}

// These static callbacks ignore ICU's context pointer and reach the backend through Get. During
// Initialize, Get returns the service that is still being set up.
bool FIcuCultureBackend::OpenIcuDataFile(const void*, void*& OutFileHandle, const void*& OutFileContents, const ANSICHAR* Path)
{
    return FCultureService::Get()->GetBackend().OpenDataFile(OutFileHandle, OutFileContents, Path);
}

void FIcuCultureBackend::CloseIcuDataFile(const void*, void* FileHandle)
{
    FCultureService::Get()->GetBackend().CloseDataFile(FileHandle);
}

void FIcuCultureBackend::EmptyCultureCache()
{
    FScopeLock Lock(&CultureCacheLock);
    // Drops only the cache's references, so cultures still held elsewhere stay alive.
    CultureCache.Empty();
}

// ---------------------------------------------------------------------------------------
// FCultureService

FCultureService::FCultureService()
    : Backend(new FIcuCultureBackend(*this))
{
}

FCultureService::~FCultureService()
{
    delete Backend;
}

FCultureService* FCultureService::Get()
{
    // Lock-free fast path once a successful initialization has been published.
    if (FCultureService* Ready = GReadyCultureService.load(std::memory_order_acquire))
    {
        return Ready;
    }
    std::lock_guard<std::recursive_mutex> Lock(GCultureServiceLock);
    if (GCultureService == nullptr)
    {
        GCultureService = new FCultureService();
    }
    FCultureService* Service = GCultureService;
    // ICU may call back into the service while it starts; those calls get it as it is.
    if (!Service->bReady.load(std::memory_order_acquire) && !Service->bInitializing)
    {
        Service->bInitializing = true;
        const bool bSucceeded = Service->Backend->Initialize();
        Service->bInitializing = false;
        Service->bReady.store(bSucceeded, std::memory_order_release);
        if (bSucceeded)
        {
            // The boundary-iterator manager is created before the service is published, so
            // lock-free callers never see a ready service without it.
            CreateBoundaryIteratorManager();
            GReadyCultureService.store(Service, std::memory_order_release);
        }
    }
    return Service;
}

void FCultureService::Shutdown()
{
    std::lock_guard<std::recursive_mutex> Lock(GCultureServiceLock);
    FCultureService* Service = GCultureService;
    // Does nothing if the service was never created or never became ready.
    if (Service == nullptr || !Service->bReady.load(std::memory_order_acquire))
    {
        return;
    }
    // Unpublished first, so threads on the fast path stop getting this service. Other threads then
    // block on the lock held here.
    GReadyCultureService.store(nullptr, std::memory_order_release);
    {
        FScopeLock WellKnown(&Service->WellKnownLock);
        Service->SystemCulture.Reset();
        Service->PosixCulture.Reset();
        Service->ActiveCulture.Reset();
    }
    // The backend's cached cultures are released before ICU is cleaned up.
    Service->Backend->EmptyCultureCache();
    // The ICU break iterators go before ICU itself.
    DestroyBoundaryIteratorManager();
    u_cleanup();
    Service->bReady.store(false, std::memory_order_release);
    delete Service;
    // A later Get creates and initializes a fresh service.
    GCultureService = nullptr;
}

FCulturePtr FCultureService::GetActiveCulture() const
{
    FScopeLock Lock(&WellKnownLock);
    return ActiveCulture;
}

FCulturePtr FCultureService::GetSystemCulture() const
{
    FScopeLock Lock(&WellKnownLock);
    return SystemCulture;
}

FCulturePtr FCultureService::GetPosixCulture() const
{
    FScopeLock Lock(&WellKnownLock);
    return PosixCulture;
}

FCulturePtr FCultureService::FindOrCreateCulture(const FString& Name, bool bAllowRootFallback)
{
    return Backend->FindOrCreateCulture(Name, bAllowRootFallback);
}

bool FCultureService::SwitchCulture(const FString& Name)
{
    // Fallback is not allowed here, so a name that has no ICU data of its own fails and leaves the
    // active culture unchanged.
    const FCulturePtr Culture = FindOrCreateCulture(Name, false);
    if (!Culture.IsValid())
    {
        return false;
    }
    bool bChanged = false;
    {
        FScopeLock Lock(&WellKnownLock);
        // Cultures are compared by pointer. Since the cache is keyed by canonical name, switching
        // to an alias of the active culture changes nothing and broadcasts nothing.
        if (!ActiveCulture.IsValid() || ActiveCulture.Get() != Culture.Get())
        {
            ActiveCulture = Culture;
            bChanged = true;
        }
    }
    if (bChanged)
    {
        UErrorCode Status = U_ZERO_ERROR;
        // ICU's default is set from the name as given, not its canonical form.
        uloc_setDefault(FWideToAnsi(*Name).Get(), &Status);
        // Listeners are notified outside the lock, after ICU's default has been updated.
        CultureSwitched.Broadcast();
    }
    return true;
}

void FCultureService::ListCultureNames(TArray<FString>& OutNames) const
{
    int32 Count = 0;
    const icu::Locale* Locales = icu::Locale::getAvailableLocales(Count);
    OutNames.Empty(Count);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        OutNames.Add(Widen(Locales[Index].getName()));
    }
}

void FCultureService::ListCulturesWithResources(const TArray<FString>& Paths, TArray<FCultureRef>& OutCultures, bool bIncludeDerived)
{
    // The output is always cleared, even when no folders are found.
    OutCultures.Empty();
    TArray<FString> FoundNames;
    FCultureFolderVisitor Visitor(FoundNames);
    for (const FString& Path : Paths)
    {
        IFileManager::Get().VisitDirectory(*Path, Visitor);
    }

    // Skips a culture already present, compared by pointer.
    auto AddUnique = [&OutCultures](const FCulturePtr& Culture)
    {
        for (const FCultureRef& Existing : OutCultures)
        {
            if (Existing.Get() == Culture.Get())
            {
                return;
            }
        }
        OutCultures.Add(Culture);
    };

    // In derived mode, each available ICU culture is included if any of its fallback names is a
    // found folder. For example, a folder "fr" brings in fr_CA, because fr_CA's fallback names end
    // with "fr".
    if (bIncludeDerived)
    {
        TArray<FString> AllNames;
        ListCultureNames(AllNames);
        for (const FString& Name : AllNames)
        {
            const FCulturePtr Culture = FindOrCreateCulture(Name, false);
            if (!Culture.IsValid())
            {
                continue;
            }
            for (const FString& Parent : Culture->GetFallbackNames())
            {
                if (FoundNames.Contains(Parent))
                {
                    AddUnique(Culture);
                    break;
                }
            }
        }
    }
    else
    {
        // Otherwise only the cultures named by the folders are listed, and folder names that have
        // no ICU data of their own are dropped.
        for (const FString& Name : FoundNames)
        {
            const FCulturePtr Culture = FindOrCreateCulture(Name, false);
            if (Culture.IsValid())
            {
                AddUnique(Culture);
            }
        }
    }
}

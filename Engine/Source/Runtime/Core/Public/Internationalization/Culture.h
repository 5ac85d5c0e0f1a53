// Cultures and the process-wide culture service.
//
// A culture wraps an ICU locale together with the collator and the number, currency,
// percent, date, time and date-time formatters of that locale, each built once. Cultures
// from the service build each of them on its first request; FCultureInfo::Make builds
// them all at once. Cultures are created only through the service, from their canonical
// name, and cached by it until shutdown.
//
// Sharing rule: a culture's own formatters are not safe to use from two threads at once.
// The first thread that asks a culture for a shared formatter becomes its owner; the
// owner gets the culture's instances, every other thread gets a private copy. So a
// formatter handle may be used freely on the thread that obtained it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "HAL/CriticalSection.h"
#include "Internationalization/NumberDisplayOptions.h"
#include "Internationalization/Text.h"
#include "Templates/SharedPointer.h"

#include <atomic>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
class DateFormat;
class DecimalFormat;
class Locale;
U_NAMESPACE_END

class FCultureInfo;
class FIcuCultureBackend;
class FIcuCultureData;

typedef TSharedPtr<FCultureInfo, ESPMode::ThreadSafe> FCulturePtr;
// A culture pointer that is never empty.
typedef TSharedPtr<FCultureInfo, ESPMode::ThreadSafe> FCultureRef;

typedef TSharedPtr<const icu::DecimalFormat, ESPMode::ThreadSafe> FIcuDecimalFormatHandle;
typedef TSharedPtr<const icu::DateFormat, ESPMode::ThreadSafe> FIcuDateFormatHandle;
typedef TSharedPtr<const icu::Collator, ESPMode::ThreadSafe> FIcuCollatorHandle;

class FCultureInfo
{
public:
    // A new culture over the ICU locale of Name; never fails (an ICU failure leaves the
    // culture's formatters empty). Use FCultureService::FindOrCreateCulture instead.
    static FCultureRef Make(const FString& Name);

    ~FCultureInfo();

    // ICU's full name of the locale, parts joined by '_' (en_US).
    FString GetName() const;
    // Empty when the locale has no such part.
    FString GetLanguageCode() const;
    FString GetScriptCode() const;
    FString GetRegionCode() const;
    uint32 GetLCID() const;

    // The fallback chain: L_S_R, L_R, L_S, L, each only when its parts are present.
    TArray<FString> GetFallbackNames() const;

    const icu::Locale& GetIcuLocale() const;

    // Null options give the culture's own formatter; options give a configured copy.
    FIcuDecimalFormatHandle GetDecimalFormatter(const FNumberDisplayOptions* Options = nullptr) const;
    FIcuDecimalFormatHandle GetPercentFormatter(const FNumberDisplayOptions* Options = nullptr) const;
    // An empty code keeps the culture's currency; otherwise an ISO 4217 code.
    FIcuDecimalFormatHandle GetCurrencyFormatter(const FString& CurrencyCode, const FNumberDisplayOptions* Options = nullptr) const;

    // An empty time zone means ICU's default zone.
    FIcuDateFormatHandle GetDateFormatter(ETextDateTimeStyle Style, const FString& TimeZone) const;
    FIcuDateFormatHandle GetTimeFormatter(ETextDateTimeStyle Style, const FString& TimeZone) const;
    FIcuDateFormatHandle GetDateTimeFormatter(ETextDateTimeStyle DateStyle, ETextDateTimeStyle TimeStyle, const FString& TimeZone) const;

    FIcuCollatorHandle GetCollator(ETextCompareStrength Strength = ETextCompareStrength::Default) const;

private:
    FCultureInfo(const FString& Name, bool bBuildNow);

    friend class FIcuCultureBackend;

    TSharedPtr<FIcuCultureData, ESPMode::ThreadSafe> Data;
};

class FCultureService
{
public:
    // The service, created on first use; each call retries a failed initialisation.
    static FCultureService* Get();
    // Releases the cultures, ends ICU and destroys the service; nothing unless it is ready.
    static void Shutdown();

    bool IsReady() const { return bReady.load(std::memory_order_acquire); }

    FCulturePtr GetActiveCulture() const;
    FCulturePtr GetSystemCulture() const;
    FCulturePtr GetPosixCulture() const;

    // Empty when ICU knows no such culture; with bAllowRootFallback a name that only ICU's
    // root culture answers still gets a culture.
    FCulturePtr FindOrCreateCulture(const FString& Name, bool bAllowRootFallback = false);

    // True when the named culture exists and is now the active one; broadcasts
    // CultureSwitched only when the active culture changed.
    bool SwitchCulture(const FString& Name);

    // Every culture name ICU has data for, in ICU's order.
    void ListCultureNames(TArray<FString>& OutNames) const;

    // The cultures for which one of Paths holds a culture folder; with bIncludeDerived
    // also every culture whose fallback chain reaches one of them.
    void ListCulturesWithResources(const TArray<FString>& Paths, TArray<FCultureRef>& OutCultures, bool bIncludeDerived);

    FIcuCultureBackend& GetBackend() { return *Backend; }

    // Broadcast on the switching thread after the active culture changed.
    FMulticastDelegate<void()> CultureSwitched;

private:
    FCultureService();
    ~FCultureService();

    std::atomic<bool> bReady{false};
    bool bInitializing = false;
    FIcuCultureBackend* Backend = nullptr;

    mutable FCriticalSection WellKnownLock;
    FCulturePtr ActiveCulture;
    FCulturePtr SystemCulture;
    FCulturePtr PosixCulture;

    friend class FIcuCultureBackend;
};

// The canonical form of a culture name as ICU gives it (en-us -> en_US); empty when the
// name does not canonicalize into 63 characters.
FString GetCanonicalCultureName(const FString& Name);

// The ICU side of cultures: per-culture ICU objects and the backend that creates and
// caches cultures and holds ICU data files in memory.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "Internationalization/Culture.h"

#include <atomic>

#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>

class FIcuCultureData
{
public:
    // With bBuildNow every ICU object is made here; otherwise each is made on its first
    // request. A culture that ICU answers with the default locale's data builds at once,
    // since its objects would follow the default locale at the moment they are made.
    FIcuCultureData(const FString& Name, bool bBuildNow);

    icu::Locale IcuLocale;

    // The culture's own objects, made once; empty when ICU could not create one.
    const TSharedPtr<icu::Collator, ESPMode::ThreadSafe>& GetStringCollator() const;
    const TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe>& GetDecimalFormatter() const;
    const TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe>& GetCurrencyFormatter() const;
    const TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe>& GetPercentFormatter() const;
    const TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe>& GetDateFormatter() const;
    const TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe>& GetTimeFormatter() const;
    const TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe>& GetDateTimeFormatter() const;

    // True on the one thread allowed to use the shared formatters: the first thread that
    // asks for one claims them.
    bool IsFormatterOwnerThread() const;

private:
    // One ICU object, written once under BuildLock before bBuilt is set and never changed after.
    template <typename IcuType>
    struct TBuiltOnce
    {
        TSharedPtr<IcuType, ESPMode::ThreadSafe> Object;
        std::atomic<bool> bBuilt{false};
    };

    template <typename IcuType, typename CreateType>
    const TSharedPtr<IcuType, ESPMode::ThreadSafe>& BuildOnce(TBuiltOnce<IcuType>& Slot, CreateType&& Create) const;

    mutable FCriticalSection BuildLock;
    mutable TBuiltOnce<icu::Collator> StringCollator;
    mutable TBuiltOnce<icu::DecimalFormat> DecimalFormatter;
    mutable TBuiltOnce<icu::DecimalFormat> CurrencyFormatter;
    mutable TBuiltOnce<icu::DecimalFormat> PercentFormatter;
    mutable TBuiltOnce<icu::DateFormat> DateFormatter;
    mutable TBuiltOnce<icu::DateFormat> TimeFormatter;
    mutable TBuiltOnce<icu::DateFormat> DateTimeFormatter;

    mutable std::atomic<uint32> FormatterOwnerThreadId{0};
};

// One ICU data file held in memory while ICU has it open.
struct FIcuDataBlob
{
    int32 RefCount = 0;
    uint8* Bytes = nullptr;
};

class FIcuCultureBackend
{
public:
    explicit FIcuCultureBackend(FCultureService& InOwner);
    ~FIcuCultureBackend();

    // Starts ICU and sets the three well-known cultures; true when ICU reported success.
    bool Initialize();

    FCulturePtr FindOrCreateCulture(const FString& Name, bool bAllowRootFallback);

    // ICU's canonical form of Name; false when the canonical form is longer than 63
    // characters (OutName is then empty).
    static bool CanonicalizeName(const FString& Name, FString& OutName);

    // Loads the file at the 8-bit path once and shares it among opens of that path; the
    // handle identifies the open for CloseDataFile. False, with null outputs, when the
    // file cannot be read.
    bool OpenDataFile(void*& OutFileHandle, const void*& OutFileContents, const ANSICHAR* Path);
    // Frees the file's bytes when its last open closes; a null handle does nothing.
    void CloseDataFile(void* FileHandle);
    // Opens of the path still unclosed; 0 when the path is not held.
    int32 GetDataFileRefCount(const FString& Path) const;

    // The callbacks in ICU's form; they reach the backend through the service.
    static bool OpenIcuDataFile(const void* Context, void*& OutFileHandle, const void*& OutFileContents, const ANSICHAR* Path);
    static void CloseIcuDataFile(const void* Context, void* FileHandle);

    void EmptyCultureCache();

private:
    FCultureService& Owner;

    mutable FCriticalSection CultureCacheLock;
    TMap<FString, FCultureRef> CultureCache;

    mutable FCriticalSection DataFilesLock;
    TMap<FString, FIcuDataBlob> DataFiles;
};

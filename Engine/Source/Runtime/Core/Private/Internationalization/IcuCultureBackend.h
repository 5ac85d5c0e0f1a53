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
    explicit FIcuCultureData(const FString& Name);

    // Members are built in this order; a failed ICU creation leaves an empty pointer.
    icu::Locale IcuLocale;
    TSharedPtr<icu::Collator, ESPMode::ThreadSafe> StringCollator;
    TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe> DecimalFormatter;
    TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe> CurrencyFormatter;
    TSharedPtr<icu::DecimalFormat, ESPMode::ThreadSafe> PercentFormatter;
    TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe> DateFormatter;
    TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe> TimeFormatter;
    TSharedPtr<icu::DateFormat, ESPMode::ThreadSafe> DateTimeFormatter;

    // True on the one thread allowed to use the shared formatters: the first thread that
    // asks for one claims them.
    bool IsFormatterOwnerThread() const;

private:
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

// The process-wide table of localized display strings.
//
// Every text made from the same namespace and key holds the same shared FString; the
// registry hands it out and is the only place that knows it by (namespace, key), so a
// later load of translations can rewrite that one string in place. Namespaces and keys
// compare ignoring case. Until translations are loaded (bReady false) every namespace
// and key asked for is registered, showing its source string.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "Internationalization/Text.h"

#include <atomic>

class FLocalizedTextRegistry
{
public:
    // The registry, created on first call and kept until the process ends.
    static FLocalizedTextRegistry& Get();

    // The shared display string of (namespace, key); registers it from the source string
    // when it is new. A known key asked for with a different non-empty source follows the
    // new source. Namespace and key both empty give a private string.
    FTextDisplayStringRef FindOrAddDisplayString(const FString& Namespace, const FString& Key, const FString* Source);

    // The shared display string of (namespace, key), or null when absent or when the
    // given source string is not the one the entry was made for.
    FTextDisplayStringRef FindDisplayString(const FString& Namespace, const FString& Key, const FString* Source);

    // Raised by every reload of translations; texts built before a raise rebuild once.
    int32 GetRevision() const { return Revision.load(std::memory_order_relaxed); }

    // The hash that ties a display string to its source: CRC-32 of the UTF-16 code units,
    // each taken as four little-endian bytes. The empty string hashes to 0.
    static uint32 HashSourceString(const FString& Source);

private:
    struct FDisplayStringEntry
    {
        bool bLocalized = false;
        uint32 SourceHash = 0;
        FTextDisplayStringRef DisplayString;
    };

    FLocalizedTextRegistry() = default;

    bool bReady = false;
    TMap<FString, TMap<FString, FDisplayStringEntry>> LiveTable;
    FCriticalSection Lock;
    std::atomic<int32> Revision{0};
};

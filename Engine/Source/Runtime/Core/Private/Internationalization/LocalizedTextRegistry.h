// The process-wide table of localized display strings.
//
// Every text made from the same namespace and key holds the same shared FString; the
// registry hands it out and is the only place that knows it by (namespace, key), so a
// later load of translations can rewrite that one string in place and every text shows
// the new language at once. Namespaces and keys compare ignoring case. Until the first
// load at start-up (bReady false) every namespace and key asked for is registered,
// showing its source string; afterwards unknown pairs get private copies.
//
// Lock guards both tables in every operation, so look-ups may come from any thread.
// Reloads rewrite the shared strings in place and run on the game thread, as does the
// reading of texts for display. Revision is read without the lock: a stale read only
// delays a text's rebuild by one query.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "HAL/CriticalSection.h"
#include "Internationalization/Text.h"
#include "LocalizationResource.h"

#include <atomic>

class FLocalizedTextRegistry
{
public:
    // The registry, created on first call and kept until the process ends.
    static FLocalizedTextRegistry& Get();

    // A registry of its own, not bound to culture switches; the program uses Get.
    FLocalizedTextRegistry() = default;
    FLocalizedTextRegistry(const FLocalizedTextRegistry&) = delete;
    FLocalizedTextRegistry& operator=(const FLocalizedTextRegistry&) = delete;

    // The shared display string of (namespace, key); registers it from the source string
    // when it is new and the registry is not ready. A known key asked for with a
    // different non-empty source follows the new source. Namespace and key both empty
    // give a private string.
    FTextDisplayStringRef FindOrAddDisplayString(const FString& Namespace, const FString& Key, const FString* Source);

    // The shared display string of (namespace, key), or null when absent or when the
    // given source string is not the one the entry was made for.
    FTextDisplayStringRef FindDisplayString(const FString& Namespace, const FString& Key, const FString* Source);

    // The namespace and key a shared display string is registered under (either may be
    // empty). False, outputs unchanged, when the string is not registered.
    bool FindNamespaceAndKey(const FTextDisplayStringRef& DisplayString, FString& OutNamespace, FString& OutKey);

    // Raised by every reload of translations; texts built before a raise rebuild once.
    int32 GetRevision() const { return Revision.load(std::memory_order_relaxed); }

    bool IsReady() const { return bReady.load(std::memory_order_acquire); }
    // Set once by the start-up step after its first load.
    void SetReady() { bReady.store(true, std::memory_order_release); }

    // Reloads the translations of the active culture from the configured localization
    // folders: the game's (with bWithGamePaths), the editor's (with bWithEditorPaths),
    // then the engine's.
    void ReloadResources(bool bWithEditorPaths, bool bWithGamePaths);

    // Raises the revision and loads the active culture's translations from the given
    // localization folders, earlier folders winning over later ones; every culture of
    // the active culture's fallback chain is read, the most specific winning.
    void ReloadResourcesFromPaths(const TArray<FString>& LocalizationPaths);

    // Applies translations read for several cultures, the first table winning; with
    // bMatchResourcePath a table only counts for an entry whose resource path it matches.
    // Broadcasts TableUpdated afterwards.
    void ApplyResourceTables(const TArray<FResourceEntryTable>& Tables, bool bMatchResourcePath);

    // Bound to the culture service's CultureSwitched: reloads without the editor's
    // folders, with the game's once ready.
    void HandleCultureSwitched();

    // Makes sure the culture service and the registry exist and binds the registry's
    // handler to culture switches. Called once during start-up.
    static void BindCultureSwitchHandler();

    // The hash that ties a display string to its source: CRC-32 of the UTF-16 code units,
    // each taken as four little-endian bytes. The empty string hashes to 0.
    static uint32 HashSourceString(const FString& Source);

    // The display string of an entry registered without a source before the first load.
    static const TCHAR* GetPlaceholderText();

    // Broadcast after every application of translations, outside the lock.
    FMulticastDelegate<void()> TableUpdated;

private:
    struct FDisplayStringEntry
    {
        bool bLocalized = false;
        FString ResourcePath;
        uint32 SourceHash = 0;
        FTextDisplayStringRef DisplayString;
    };

    // Empty pointers stand for an empty namespace or key.
    struct FNamespaceAndKey
    {
        TSharedPtr<FString, ESPMode::ThreadSafe> Namespace;
        TSharedPtr<FString, ESPMode::ThreadSafe> Key;
    };

    // Both under Lock.
    void RegisterReverse(const FTextDisplayStringRef& DisplayString, const FString& Namespace, const FString& Key);

    std::atomic<bool> bReady{false};
    TMap<FString, TMap<FString, FDisplayStringEntry>> LiveTable;
    // Keyed by the shared string's address; live entries keep their strings alive.
    TMap<const FString*, FNamespaceAndKey> ReverseTable;
    FCriticalSection Lock;
    std::atomic<int32> Revision{0};
};

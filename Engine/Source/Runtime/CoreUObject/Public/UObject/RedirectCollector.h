// The redirect collector: while content is being fixed up or cooked, records the redirectors
// that loading followed and the string asset references that loading met. Nothing in the
// engine reads the records back; they live until the process ends.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"

class UObject;

// One followed redirector.
struct FRedirection
{
    // The package file being loaded when the redirector was followed.
    FString PackageFilename;
    FString RedirectorName;
    FString RedirectorPackageFilename;
    FString ToObject;

    // All four texts compare ignoring case.
    friend bool operator==(const FRedirection& A, const FRedirection& B);
};

// Keys that hash and compare ignoring letter case.
template <typename ValueType>
struct TCaseInsensitiveMultiMapKeyFuncs : TDefaultMapKeyFuncs<FString, ValueType, true>
{
    static FORCEINLINE bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
};

class FRedirectRecorder
{
public:
    // Handler of the linkers' redirector-followed event: PackageFile is the file whose loading
    // followed Redirector.
    void RecordFollowedRedirector(const FString& PackageFile, UObject* Redirector);
    // Handler of the string-asset-reference loaded event.
    void RecordLoadedAssetPath(const FString& Text);
    // Handler of the string-asset-reference saved event: the text to store for Text.
    FString RemapSavedAssetPath(const FString& Text);

    // Fix-up mode: followed redirectors and string asset references are recorded.
    void ConnectForFixup();
    // Cook mode: string asset references only.
    void ConnectForCook();

    // When not empty, only redirectors of this long package name are recorded.
    FString OnlyPackageFile;
    TArray<FRedirection> FollowedRedirects;
    // Reference text to the file of the package whose loading met it; a pair is added per report.
    TMultiMap<FString, FString, TCaseInsensitiveMultiMapKeyFuncs<FString>> LoadedAssetPaths;
    TMap<FString, FString> SavedAssetPathRemap;

private:
    bool bFollowingRedirectors = false;
};

// The process-wide collector.
extern FRedirectRecorder GRedirectCollector;

// Connects the collector as the command line asks: "fixupredirects" gives the fix-up mode,
// "cookcommandlet" or "run=cook" the cook mode; otherwise nothing is connected.
void StartRedirectCollector(const TCHAR* CommandLine);

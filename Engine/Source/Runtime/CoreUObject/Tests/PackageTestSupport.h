// Fixture pieces shared by the package and loading tests: a content root of its own on a fresh
// folder, retiring packages out of the way, and capturing log lines.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/OutputDevices.h"
#include "Logging/MessageLog.h"
#include "Misc/ConfigCacheIni.h"
#include "Templates/SharedPointer.h"
#include "UObject/LoadFlags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class UObjectRedirector;
class UPackage;

// Object system started and the compiled-in registrations processed.
void EnsureObjectSystemStarted();

// Command line set, object system and the package load test classes ready.
void EnsurePackageTestEnvironment();

FString ToTestText(const std::string& Text);
std::string ToTestUtf8(const FString& Text);

// A content root "/<Prefix><Unique>" mounted on a fresh folder "<Prefix>_<Unique>" under
// $VT_USER_ROOT (or the temporary folder), Unique being the process id and a running count, so
// package names and files never meet those of another test.
class FTestContentRoot
{
public:
    void Mount(const char* Prefix);
    // The fresh folder, Unique and Root alone, with nothing mounted.
    void MakeFolder(const char* Prefix);
    // Removes the folder and everything written into it.
    void RemoveFolder();

    // The long package name Short under this root.
    FString Name(const TCHAR* Short) const;

    std::string Unique;
    std::filesystem::path Folder;
    // Without the trailing slash.
    FString Root;
};

// Renames Package to a fresh name under /Temp with no outer, so its name is free again.
void RetireTestPackage(UPackage* Package);

// Resets the loaders of every package, then retires each of them.
void ReleaseTestPackages(const std::vector<UPackage*>& Packages);

// A test with a content root of its own (see FTestContentRoot). The packages made or loaded
// through it have their loaders reset and are retired, and the folder is removed, at the end.
class FContentRootTest : public testing::Test
{
protected:
    explicit FContentRootTest(const char* InPrefix) : Prefix(InPrefix) {}

    void SetUp() override;
    void TearDown() override;

    FString Name(const TCHAR* Short) const { return Content.Name(Short); }
    UPackage* MakePackage(const TCHAR* Short);
    // The package Short loaded with Flags, or null.
    UPackage* Load(const TCHAR* Short, uint32 Flags = LoadFlag_None);

    const char* Prefix;
    FTestContentRoot Content;
    std::vector<UPackage*> Packages;
};

// A test with a content root of its own whose packages are remembered by name: at the end
// those still there are released (see ReleaseTestPackagesNamed) and the folder removed.
class FNamedContentRootTest : public testing::Test
{
protected:
    explicit FNamedContentRootTest(const char* InPrefix) : Prefix(InPrefix) {}

    void SetUp() override;
    void TearDown() override;

    // The long package name Short under this root, remembered for the end.
    FString Name(const TCHAR* Short);
    FString Name(const char* Short);

    const char* Prefix;
    FTestContentRoot Content;
    TArray<FString> PackageNames;
};

// A new empty package Name; one of that name left by an earlier test is retired first.
UPackage* MakeTestPackage(const TCHAR* Name);

// An in-memory engine configuration, installed as GConfig while this exists, whose
// "/Script/Engine.Engine" section holds the given (key, value) lines; the redirect maps are
// built from it and emptied again at the end.
class FScopedRedirectConfig
{
public:
    explicit FScopedRedirectConfig(std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Lines);
    ~FScopedRedirectConfig();
    FScopedRedirectConfig(const FScopedRedirectConfig&) = delete;
    FScopedRedirectConfig& operator=(const FScopedRedirectConfig&) = delete;

private:
    FConfigCacheIni Cache;
    FConfigCacheIni* SavedConfig;
    FString SavedPath;
};

// Collects the lines written to the global log while it exists.
class FScopedLogCapture
{
public:
    FScopedLogCapture();
    ~FScopedLogCapture();
    FScopedLogCapture(const FScopedLogCapture&) = delete;
    FScopedLogCapture& operator=(const FScopedLogCapture&) = delete;

    bool HasLine(const FString& Needle, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
    // A line of the log category Category containing Needle.
    bool HasLine(const TCHAR* Category, const FString& Needle) const;
    // Every line, one per text line, for failure messages.
    std::string AllText() const;

    FLineBufferDevice Lines;
};

// Keeps every message submitted to a message log.
class FRecordingMessageLogBackend : public IMessageLogBackend
{
public:
    void SubmitMessage(const TSharedPtr<FTokenMessage>& Message) override { Messages.Add(Message); }
    void SubmitMessages(const TArray<TSharedPtr<FTokenMessage>>& InMessages) override
    {
        for (const TSharedPtr<FTokenMessage>& Message : InMessages)
        {
            Messages.Add(Message);
        }
    }
    void NewPage(const FText&) override {}
    void Notify(const FText&, int32, int32) override {}
    void Open() override {}
    int32 NumMessages(int32) override { return Messages.Num(); }

    TArray<TSharedPtr<FTokenMessage>> Messages;
};

// Every message log writes to one recording backend while this exists; the name of each log
// asked for is kept in order.
class FScopedMessageLogRecording
{
public:
    FScopedMessageLogRecording();
    ~FScopedMessageLogRecording();
    FScopedMessageLogRecording(const FScopedMessageLogRecording&) = delete;
    FScopedMessageLogRecording& operator=(const FScopedMessageLogRecording&) = delete;

    TSharedPtr<FRecordingMessageLogBackend> Backend;
    TArray<FName> LogNames;
};

// Garbage collection scenarios run in a child process (EXPECT_EXIT with code 0 on success).

// The content root of the child's scenario; its folder is removed when the scenario ends.
FTestContentRoot& ScenarioContent();

// Ends the scenario with code 1, printing What, unless bCondition holds.
void ExpectInScenario(bool bCondition, const char* What);

// Ends a scenario that passed (code 0).
[[noreturn]] void PassScenario();

// Roots every object that exists and ends start-up, as in a game run, so only the scenario's
// own objects can be collected and loaded objects do not join the root set.
void RootExistingObjectsForScenario();

// Death tests use the thread-safe style while this exists.
class FThreadsafeDeathTestStyle
{
public:
    FThreadsafeDeathTestStyle() : Saved(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ~FThreadsafeDeathTestStyle() { GTEST_FLAG_SET(death_test_style, Saved); }
    FThreadsafeDeathTestStyle(const FThreadsafeDeathTestStyle&) = delete;
    FThreadsafeDeathTestStyle& operator=(const FThreadsafeDeathTestStyle&) = delete;

private:
    std::string Saved;
};

// Each name of Names that is still a package has its loaders reset and is retired; then the
// imports and forced exports the loads kept are released.
void ReleaseTestPackagesNamed(const TArray<FString>& Names);

// A package with the thing NewName (filled from Seed) and the redirector OldName pointing at it.
UPackage* MakeMovedAssetPackage(const FString& PackageName, int32 Seed, UObjectRedirector** OutRedirector = nullptr);

// Points the empty payload record that closes an object's saved data (flags, element count,
// size on disk, offset: 20 bytes) at PayloadSize bytes at Offset in the end-of-file area, in
// the given byte order. False when Data is too short to hold the record.
bool PointClosingBulkRecordAtEnd(std::vector<uint8>& Data, uint32 PayloadSize, int64 Offset, bool bSwapped = false);

// Writes each package's file under its own name, then retires the in-memory packages
// (references between them are saved under their real names), so only the files provide them.
void SaveAndRetireTestPackages(const std::vector<UPackage*>& Packages);

/*
 * Sets up and tears down the object system, content roots and packages that the package and
 * loading tests run against. FTestContentRoot makes a uniquely named folder and mounts it as a
 * package root. The two fixtures mount one in SetUp and record the packages they make or name; in
 * TearDown they reset those packages' loaders, rename them away with RetireTestPackage and delete
 * the folder. Each scoped helper swaps a global (GConfig with the engine ini path, a log device,
 * or the message log backend provider) in its constructor and puts it back in its destructor. The
 * scenario helpers remove the scenario folder and then end the child process with an exit code.
 */
#include "PackageTestSupport.h"

#include "PackageLoadFixtures.h"

#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/LogRedirector.h"
#include "UObject/BulkData.h"
#include "UObject/Linker.h"
#include "UObject/LoadErrors.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void EnsureObjectSystemStarted()
{
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

void EnsurePackageTestEnvironment()
{
    if (!FCommandLine::IsInitialized())
    {
        // An empty command line is installed only when none was set, so one already given to the
        // process is kept.
        FCommandLine::Set(TEXT(""));
    }
    EnsurePackageLoadTestClasses();
}

FString ToTestText(const std::string& Text)
{
    return FString(FUtf8ToWide(Text.c_str()).Get());
}

std::string ToTestUtf8(const FString& Text)
{
    // The conversion uses the explicit length Text.Len(), and the std::string is built from
    // Converted.Length() bytes rather than stopping at a terminator.
    const FWideToUtf8 Converted(*Text, Text.Len(), 0);
    return std::string(Converted.Get(), Converted.Length());
}

void FTestContentRoot::Mount(const char* Prefix)
{
    MakeFolder(Prefix);
    // Both the root and the folder get a trailing slash here, while Root itself is stored without
    // one so that Name can append "/" and the short name.
    FPackageName::MountContentRoot(Root + TEXT("/"), ToTestText(Folder.string()) + TEXT("/"));
}

void FTestContentRoot::MakeFolder(const char* Prefix)
{
    // Counter is shared by every content root in the process, and together with the process id it
    // makes Unique differ between roots and between processes. Example: Prefix "Load", process
    // 4242, third root gives the folder "Load_4242_3" under the base and the root "/Load4242_3".
    static int32 Counter = 0;
    Unique = std::to_string(getpid()) + "_" + std::to_string(++Counter);
    // An unset or empty VT_USER_ROOT falls back to the system temporary folder.
    const char* UserRoot = std::getenv("VT_USER_ROOT");
    const std::filesystem::path Base =
        UserRoot != nullptr && *UserRoot ? std::filesystem::path(UserRoot) : std::filesystem::temp_directory_path();
    Folder = Base / (std::string(Prefix) + "_" + Unique);
    std::filesystem::create_directories(Folder);
    Root = ToTestText("/" + std::string(Prefix) + Unique);
}

void FTestContentRoot::RemoveFolder()
{
    // Failures are reported into Ignored rather than thrown, so teardown carries on when removal
    // fails.
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
}

FString FTestContentRoot::Name(const TCHAR* Short) const
{
    return Root + TEXT("/") + Short;
}

void FContentRootTest::SetUp()
{
    EnsurePackageTestEnvironment();
    Content.Mount(Prefix);
}

void FContentRootTest::TearDown()
{
    ReleaseTestPackages(Packages);
    Content.RemoveFolder();
}

UPackage* FContentRootTest::MakePackage(const TCHAR* Short)
{
    // Every package made here is recorded for TearDown; Load records only non-null results.
    UPackage* Package = CreatePackage(nullptr, *Name(Short));
    Packages.push_back(Package);
    return Package;
}

UPackage* FContentRootTest::Load(const TCHAR* Short, uint32 Flags)
{
    UPackage* Package = LoadPackage(nullptr, *Name(Short), Flags);
    if (Package != nullptr)
    {
        Packages.push_back(Package);
    }
    return Package;
}

void FNamedContentRootTest::SetUp()
{
    Content.Mount(Prefix);
}

void FNamedContentRootTest::TearDown()
{
    ReleaseTestPackagesNamed(PackageNames);
    Content.RemoveFolder();
}

FString FNamedContentRootTest::Name(const TCHAR* Short)
{
    const FString Long = Content.Name(Short);
    // AddUnique keeps each name once however often Name is called, so TearDown looks each package
    // up only once.
    PackageNames.AddUnique(Long);
    return Long;
}

FString FNamedContentRootTest::Name(const char* Short)
{
    return Name(*ToTestText(Short));
}

UPackage* MakeTestPackage(const TCHAR* Name)
{
    // A package left under this name by another test, or by an earlier repeat of this one, is
    // moved aside with everything in it.
    if (UPackage* Earlier = FindObject<UPackage>(nullptr, Name))
    {
        // The earlier package's loaders are reset before it is renamed, and the new package is
        // created only after the name is free.
        ResetPackageLoaders(Earlier);
        RetireTestPackage(Earlier);
    }
    UPackage* Package = CreatePackage(nullptr, Name);
    EXPECT_NE(Package, nullptr);
    return Package;
}

void RetireTestPackage(UPackage* Package)
{
    // Counter only grows within the process, so each retired package gets an unused name, the
    // first being /Temp/RetiredTestPackage_1; the null outer leaves it top-level.
    static int32 Counter = 0;
    SetNameAndOuter(Package, FName(*FString::Printf(TEXT("/Temp/RetiredTestPackage_%d"), ++Counter)), nullptr);
}

void ReleaseTestPackages(const std::vector<UPackage*>& Packages)
{
    // Every package's loaders are reset in a first pass before any package is renamed in the
    // second.
    for (UPackage* Package : Packages)
    {
        ResetPackageLoaders(Package);
    }
    for (UPackage* Package : Packages)
    {
        RetireTestPackage(Package);
    }
}

FScopedRedirectConfig::FScopedRedirectConfig(std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Lines)
    : Cache(EConfigCacheKind::InMemory), SavedConfig(GConfig), SavedPath(GEngineIniPath)
{
    // SavedConfig and SavedPath were taken in the initialiser list before these assignments
    // replace the globals, so the destructor can restore them. Each (key, value) pair is added to
    // the section of the new in-memory file under FName(key).
    GEngineIniPath = TEXT("RedirectTestEngine.ini");
    Cache.Add(GEngineIniPath, FConfigFile());
    FIniSection* Section = Cache.FindSection(TEXT("/Script/Engine.Engine"), true, false, GEngineIniPath);
    for (const auto& Line : Lines)
    {
        Section->Add(FName(Line.first), FString(Line.second));
    }
    GConfig = &Cache;
    // Redirects are reset before being built from the new file, so none from the earlier
    // configuration remain.
    ResetActiveRedirectsForTesting();
    BuildActiveRedirects(GEngineIniPath);
}

FScopedRedirectConfig::~FScopedRedirectConfig()
{
    GConfig = SavedConfig;
    GEngineIniPath = SavedPath;
    // The redirect maps are emptied, not rebuilt from the restored configuration.
    ResetActiveRedirectsForTesting();
}

FScopedLogCapture::FScopedLogCapture()
{
    // The capturing thread becomes the log's master, and queued lines are flushed before Lines is
    // attached, so lines queued before the capture began are written out first.
    GetGlobalLog()->SetCurrentThreadAsMaster();
    GetGlobalLog()->FlushThreadedLines();
    GetGlobalLog()->AddDevice(&Lines);
}

FScopedLogCapture::~FScopedLogCapture()
{
    GetGlobalLog()->RemoveDevice(&Lines);
}

bool FScopedLogCapture::HasLine(const FString& Needle, ESearchCase::Type SearchCase) const
{
    // Flushing first brings lines queued on other threads into Lines before the search; the first
    // line containing Needle ends it.
    GetGlobalLog()->FlushThreadedLines();
    for (const FBufferedLogLine& Line : Lines.GetLines())
    {
        if (Line.Text.Contains(Needle, SearchCase))
        {
            return true;
        }
    }
    return false;
}

bool FScopedLogCapture::HasLine(const TCHAR* Category, const FString& Needle) const
{
    GetGlobalLog()->FlushThreadedLines();
    for (const FBufferedLogLine& Line : Lines.GetLines())
    {
        // Category and text must match on the same line; this overload uses the default case rule
        // of Contains.
        if (Line.Category == FName(Category) && Line.Text.Contains(Needle))
        {
            return true;
        }
    }
    return false;
}

std::string FScopedLogCapture::AllText() const
{
    GetGlobalLog()->FlushThreadedLines();
    std::string Text;
    for (const FBufferedLogLine& Line : Lines.GetLines())
    {
        // Each line ends with "\n"; an empty capture gives an empty string.
        Text += ToTestUtf8(Line.Text) + "\n";
    }
    return Text;
}

FScopedMessageLogRecording::FScopedMessageLogRecording() : Backend(MakeShared<FRecordingMessageLogBackend>())
{
    // The lambda holds its own shared pointer, so the backend lives as long as the delegate. It
    // also captures this to append each requested log name to LogNames, which is why the
    // destructor must clear the provider.
    TSharedPtr<FRecordingMessageLogBackend> Captured = Backend;
    FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>::CreateLambda(
        [this, Captured](const FName& LogName) {
            LogNames.Add(LogName);
            return TSharedPtr<IMessageLogBackend>(Captured);
        });
}

FScopedMessageLogRecording::~FScopedMessageLogRecording()
{
    // An empty delegate drops the lambda together with its reference to this and to the backend.
    FMessageLog::BackendProvider = FSingleDelegate<TSharedPtr<IMessageLogBackend>(const FName&)>();
}

FTestContentRoot& ScenarioContent()
{
    // One root per process, made on first use.
    static FTestContentRoot Content;
    return Content;
}

void ExpectInScenario(bool bCondition, const char* What)
{
    if (!bCondition)
    {
        std::fprintf(stderr, "%s\n", What);
        // The folder is removed before std::exit because the process ends here and no test
        // teardown runs.
        ScenarioContent().RemoveFolder();
        std::exit(1);
    }
}

void PassScenario()
{
    ScenarioContent().RemoveFolder();
    std::exit(0);
}

void RootExistingObjectsForScenario()
{
    // Empty slots of the object table are skipped; ClosePermanentRange runs only while
    // GIsInitialLoad is set.
    for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
    {
        if (UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index)))
        {
            Object->AddToRoot();
        }
    }
    if (GIsInitialLoad)
    {
        GObjectTable.ClosePermanentRange();
    }
}

void ReleaseTestPackagesNamed(const TArray<FString>& Names)
{
    for (const FString& Name : Names)
    {
        // Names that no longer resolve to a package are skipped; the imports and forced exports
        // are released once after the loop in every case.
        if (UPackage* Package = FindPackageByName(nullptr, *Name))
        {
            ResetPackageLoaders(Package);
            RetireTestPackage(Package);
        }
    }
    ULinkerLoad::ReleaseImportsAndForcedExports();
}

UPackage* MakeMovedAssetPackage(const FString& PackageName, int32 Seed, UObjectRedirector** OutRedirector)
{
    UPackage* Package = CreatePackage(nullptr, *PackageName);
    // Both objects are RF_Public in the same package. OutRedirector may be null, and then the
    // redirector is not handed out.
    UPkgLoadTestThing* NewThing =
        NewObject<UPkgLoadTestThing>(Package, UPkgLoadTestThing::StaticClass(), FName(TEXT("NewName")), RF_Public);
    FillPkgLoadTestThing(NewThing, Seed);
    UObjectRedirector* Redirector =
        NewObject<UObjectRedirector>(Package, UObjectRedirector::StaticClass(), FName(TEXT("OldName")), RF_Public);
    Redirector->DestinationObject = NewThing;
    if (OutRedirector != nullptr)
    {
        *OutRedirector = Redirector;
    }
    return Package;
}

bool PointClosingBulkRecordAtEnd(std::vector<uint8>& Data, uint32 PayloadSize, int64 Offset, bool bSwapped)
{
    // The record is the last 20 bytes: flags at +0, element count and size on disk at +4 and +8
    // (both PayloadSize), and the 8-byte offset at +12. Example: with 100 bytes of data the record
    // starts at 80 and the offset fills bytes 92 to 99. With bSwapped the most significant byte
    // comes first.
    if (Data.size() < 20u)
    {
        return false;
    }
    const size_t RecordAt = Data.size() - 20;
    auto Put = [&](size_t At, uint64 Value, int32 Size) {
        for (int32 Index = 0; Index < Size; ++Index)
        {
            const int32 Shift = bSwapped ? (Size - 1 - Index) * 8 : Index * 8;
            Data[At + size_t(Index)] = uint8(Value >> Shift);
        }
    };
    Put(RecordAt, BulkFlag_PayloadAtEnd, 4);
    Put(RecordAt + 4, PayloadSize, 4);
    Put(RecordAt + 8, PayloadSize, 4);
    Put(RecordAt + 12, uint64(Offset), 8);
    return true;
}

void SaveAndRetireTestPackages(const std::vector<UPackage*>& Packages)
{
    for (UPackage* Package : Packages)
    {
        // ASSERT_ macros return from this function on failure, leaving the remaining packages
        // unwritten and none retired; every file is written before any package is renamed.
        const std::vector<uint8> Bytes = SaveTestPackage(Package);
        ASSERT_FALSE(Bytes.empty());
        ASSERT_TRUE(WriteTestPackageFile(Package->GetName(), Bytes));
    }
    for (UPackage* Package : Packages)
    {
        RetireTestPackage(Package);
    }
}

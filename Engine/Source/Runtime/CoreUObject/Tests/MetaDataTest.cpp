// Metadata: the stored form, stale entries on save, repeated loads and key redirects.
#include "FunctionTestArchives.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "UObject/Class.h"
#include "UObject/MetaData.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
// Registers queued classes and starts the object system only when it is not yet initialized, but
// runs the compiled-in registrations on every call, not only the first.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

// Every object in these tests is made here, including the annotated objects used as keys; for
// those keys only their identity matters, not that they are metadata.
UMetaData* MakeMetaData()
{
    EnsureObjectSystem();
    return NewObject<UMetaData>(GetTransientPackageObject(), UMetaData::StaticClass());
}

// Builds the key-to-value map of one annotated object; if a key is repeated, the later value
// replaces the earlier one.
TMap<FName, FString> Values(std::initializer_list<std::pair<const TCHAR*, const TCHAR*>> Pairs)
{
    TMap<FName, FString> Result;
    for (const auto& Pair : Pairs)
    {
        Result.Add(FName(Pair.first), FString(Pair.second));
    }
    return Result;
}

// Writes the metadata into a fresh byte array; the tests feed these bytes back through
// FRawObjectReader to load them.
TArray<uint8> Save(UMetaData* MetaData)
{
    TArray<uint8> Bytes;
    FRawObjectWriter Writer(Bytes);
    MetaData->Serialize(Writer);
    return Bytes;
}

// An in-memory engine configuration with "MetadataRedirects" entries, installed as GConfig.
class FScopedMetadataConfig
{
public:
    // Saves the current GConfig and engine ini path before swapping them, so the destructor can
    // put both back.
    explicit FScopedMetadataConfig(std::initializer_list<const TCHAR*> Entries)
        : Cache(EConfigCacheKind::InMemory)
        , SavedConfig(GConfig)
        , SavedPath(GEngineIniPath)
    {
        GEngineIniPath = TEXT("MetaDataTestEngine.ini");
        Cache.Add(GEngineIniPath, FConfigFile());
        // Creates the section on demand; each entry becomes one MetadataRedirects value, in the
        // order given.
        FIniSection* Section = Cache.FindSection(TEXT("CoreUObject.Metadata"), true, false, GEngineIniPath);
        for (const TCHAR* Entry : Entries)
        {
            Section->Add(FName(TEXT("MetadataRedirects")), FString(Entry));
        }
        GConfig = &Cache;
        // Reset after GConfig points at this cache, so the next load rebuilds the redirects from
        // these entries rather than from cached ones.
        UMetaData::ResetKeyRedirectsForTesting();
    }
    ~FScopedMetadataConfig()
    {
        GConfig = SavedConfig;
        GEngineIniPath = SavedPath;
        // Reset again once the earlier config is back, so later tests do not see this test's
        // redirects.
        UMetaData::ResetKeyRedirectsForTesting();
    }

private:
    // Cache stays alive for as long as GConfig points at it, because the destructor body restores
    // GConfig before the members are destroyed.
    FConfigCacheIni Cache;
    FConfigCacheIni* SavedConfig;
    FString SavedPath;
};

// Stands in for a package linker; the metadata only asks whether there is one.
struct FFakeLinkerStorage
{
    uint8 Unused = 0;
} GFakeLinker;
FPackageLinker* FakeLinker() { return reinterpret_cast<FPackageLinker*>(&GFakeLinker); }
} // namespace

TEST(MetaDataTest, SaveDropsEntriesOfDestroyedObjects)
{
    UMetaData* Source = MakeMetaData();
    UObject* Kept = MakeMetaData();
    UObject* Gone = MakeMetaData();
    Source->ValuesByObject.Add(TWeakObjectPtr<UObject>(Kept), Values({{TEXT("ToolTip"), TEXT("kept")}, {TEXT("DisplayName"), TEXT("K")}}));
    Source->ValuesByObject.Add(TWeakObjectPtr<UObject>(Gone), Values({{TEXT("ToolTip"), TEXT("gone")}}));
    // Makes the weak pointer to Gone stale. The check after Save shows that saving removes this
    // entry from Source itself, not only from the bytes.
    Gone->MarkPendingKill();

    TArray<uint8> Bytes = Save(Source);
    EXPECT_EQ(Source->ValuesByObject.Num(), 1);

    UMetaData* Loaded = MakeMetaData();
    FRawObjectReader Reader(Bytes);
    Loaded->Serialize(Reader);
    EXPECT_FALSE(Reader.HasError());
    // Exactly one entry survives the round trip, and both of Kept's keys come back with their
    // values.
    ASSERT_EQ(Loaded->ValuesByObject.Num(), 1);
    const TMap<FName, FString>* KeptValues = Loaded->ValuesByObject.Find(TWeakObjectPtr<UObject>(Kept));
    ASSERT_NE(KeptValues, nullptr);
    EXPECT_EQ(KeptValues->FindRef(FName(TEXT("ToolTip"))), FString(TEXT("kept")));
    EXPECT_EQ(KeptValues->FindRef(FName(TEXT("DisplayName"))), FString(TEXT("K")));
}

TEST(MetaDataTest, RepeatedLoadThroughALinkerKeepsTheFirstValues)
{
    UObject* Annotated = MakeMetaData();
    UMetaData* First = MakeMetaData();
    First->ValuesByObject.Add(TWeakObjectPtr<UObject>(Annotated), Values({{TEXT("ToolTip"), TEXT("first")}}));
    TArray<uint8> FirstBytes = Save(First);
    UMetaData* Second = MakeMetaData();
    Second->ValuesByObject.Add(TWeakObjectPtr<UObject>(Annotated), Values({{TEXT("ToolTip"), TEXT("second")}}));
    TArray<uint8> SecondBytes = Save(Second);

    UMetaData* Target = MakeMetaData();
    {
        // The first load through a linker fills Target with "first".
        FRawObjectReader Reader(FirstBytes, FakeLinker());
        Target->Serialize(Reader);
    }
    // The linker marks the object's data as loaded.
    Target->SetFlags(RF_DataLoaded);
    {
        // With RF_DataLoaded set and a linker present, the reader still moves past every byte, as
        // the position check shows, but the stored ToolTip stays "first".
        FRawObjectReader Reader(SecondBytes, FakeLinker());
        Target->Serialize(Reader);
        EXPECT_EQ(Reader.GetPosition(), SecondBytes.Num());
    }
    EXPECT_EQ(Target->ValuesByObject.FindRef(TWeakObjectPtr<UObject>(Annotated)).FindRef(FName(TEXT("ToolTip"))),
              FString(TEXT("first")));

    // Without a linker every load replaces the values.
    {
        // With no linker the same bytes replace "first" with "second", even though RF_DataLoaded
        // is still set.
        FRawObjectReader Reader(SecondBytes);
        Target->Serialize(Reader);
    }
    EXPECT_EQ(Target->ValuesByObject.FindRef(TWeakObjectPtr<UObject>(Annotated)).FindRef(FName(TEXT("ToolTip"))),
              FString(TEXT("second")));
}

TEST(MetaDataTest, KeyRedirectsApplyOnLoad)
{
    UObject* Annotated = MakeMetaData();
    UMetaData* Source = MakeMetaData();
    Source->ValuesByObject.Add(TWeakObjectPtr<UObject>(Annotated),
                               Values({{TEXT("OldTip"), TEXT("tip")}, {TEXT("KeepMe"), TEXT("kept")}, {TEXT("Plain"), TEXT("p")}}));
    TArray<uint8> Bytes = Save(Source);

    // Installed after saving, so the stored keys are old and renaming happens only on load. OldTip
    // becomes ToolTip, KeepMe keeps its name, and Plain is untouched, so 3 keys remain.
    FScopedMetadataConfig Config({
        TEXT("(OldKey=\"OldTip\",NewKey=\"ToolTip\")"),
        // No new key: the old key stays.
        TEXT("(OldKey=\"KeepMe\")"),
    });
    UMetaData* Loaded = MakeMetaData();
    FRawObjectReader Reader(Bytes);
    Loaded->Serialize(Reader);

    const TMap<FName, FString> Result = Loaded->ValuesByObject.FindRef(TWeakObjectPtr<UObject>(Annotated));
    EXPECT_EQ(Result.Num(), 3);
    EXPECT_EQ(Result.FindRef(FName(TEXT("ToolTip"))), FString(TEXT("tip")));
    EXPECT_FALSE(Result.Contains(FName(TEXT("OldTip"))));
    EXPECT_EQ(Result.FindRef(FName(TEXT("KeepMe"))), FString(TEXT("kept")));
    EXPECT_EQ(Result.FindRef(FName(TEXT("Plain"))), FString(TEXT("p")));
}

TEST(MetaDataTest, DamagedCountFailsTheLoadAndKeepsTheValues)
{
    UObject* Annotated = MakeMetaData();
    UMetaData* Target = MakeMetaData();
    Target->ValuesByObject.Add(TWeakObjectPtr<UObject>(Annotated), Values({{TEXT("ToolTip"), TEXT("live")}}));

    // Each stream holds only a count with no entries after it. Both -1 and the largest int32 must
    // set the reader error and leave Target's one existing entry in place.
    for (const int32 BadCount : {-1, 0x7FFFFFFF})
    {
        SCOPED_TRACE(BadCount);
        TArray<uint8> Bytes;
        FRawObjectWriter Writer(Bytes);
        int32 Count = BadCount;
        Writer << Count;
        FRawObjectReader Reader(Bytes);
        Target->Serialize(Reader);
        EXPECT_TRUE(Reader.HasError());
        EXPECT_EQ(Target->ValuesByObject.Num(), 1);
    }
}

TEST(MetaDataTest, NotNeededOnClientOrServer)
{
    UMetaData* MetaData = MakeMetaData();
    EXPECT_FALSE(MetaData->NeedsLoadForClient());
    EXPECT_FALSE(MetaData->NeedsLoadForServer());
    EXPECT_EQ(UMetaData::StaticClass()->GetName(), FString(TEXT("MetaData")));
    // Requires every bit of the mask to be set in the class flags, not just any one of them.
    EXPECT_EQ(UMetaData::StaticClass()->ClassFlags & 0x10000080u, 0x10000080u);
}

// The redirect collector: what it records of the redirectors and string asset references that
// loading meets, the saved-path remap, and the command-line modes that connect it.
#include "StringAssetTestFixtures.h"

#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/RedirectCollector.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <cstdlib>

namespace
{
// Connects recorders to the loading events for one scope.
class FScopedRecorders
{
public:
    // Every recorder joins the followed-redirector broadcast, but the loaded and saved path
    // delegates hold one binding each, so only the first recorder gets them; the list must not be
    // empty.
    explicit FScopedRecorders(std::initializer_list<FRedirectRecorder*> InRecorders) : Recorders(InRecorders)
    {
        for (FRedirectRecorder* Recorder : Recorders)
        {
            // The handles are kept so the destructor removes exactly these bindings.
            Handles.Add(GetOnRedirectorFollowed().AddRaw(Recorder, &FRedirectRecorder::RecordFollowedRedirector));
        }
        GetOnStringAssetReferenceLoaded() =
            FStringAssetReferenceLoaded::CreateRaw(Recorders[0], &FRedirectRecorder::RecordLoadedAssetPath);
        GetOnStringAssetReferenceSaved() =
            FStringAssetReferenceSaved::CreateRaw(Recorders[0], &FRedirectRecorder::RemapSavedAssetPath);
    }
    // Removing the bindings and resetting both delegates to unbound ones means no recorder is
    // called once the scope ends, though the recorders outlive it.
    ~FScopedRecorders()
    {
        for (uint64 Handle : Handles)
        {
            GetOnRedirectorFollowed().RemoveByHandle(Handle);
        }
        GetOnStringAssetReferenceLoaded() = FStringAssetReferenceLoaded();
        GetOnStringAssetReferenceSaved() = FStringAssetReferenceSaved();
    }

private:
    TArray<FRedirectRecorder*> Recorders;
    TArray<uint64> Handles;
};

FRedirection MakeRecord(const FString& PackageFile, const FString& Redirector, const FString& RedirectorFile,
                        const FString& ToObject)
{
    FRedirection Record;
    Record.PackageFilename = PackageFile;
    Record.RedirectorName = Redirector;
    Record.RedirectorPackageFilename = RedirectorFile;
    Record.ToObject = ToObject;
    return Record;
}
} // namespace

class RedirectCollectorTest : public FStringAssetPackageTest
{
};

TEST_F(RedirectCollectorTest, LoadingRecordsFollowedRedirectorsAndLoadedPaths)
{
    // Referrer was saved while Assets.OldName was a thing; since then the thing moved to
    // NewName and OldName became a redirector.
    const FString AssetsName = Name(TEXT("Assets"));
    const FString ReferrerName = Name(TEXT("Referrer"));
    UPackage* Before = CreatePackage(nullptr, *AssetsName);
    UObject* OldThing = NewObject<UPkgLoadTestThing>(Before, UPkgLoadTestThing::StaticClass(), FName(TEXT("OldName")), RF_Public);
    UPackage* Referrer = CreatePackage(nullptr, *ReferrerName);
    UStrAssetHolder* Holder =
        NewObject<UStrAssetHolder>(Referrer, UStrAssetHolder::StaticClass(), FName(TEXT("Holder")), RF_Public);
    Holder->Ref = OldThing;
    Holder->Path = FStringAssetReference(AssetsName + TEXT(".Elsewhere"));
    SaveAndRetire({Referrer});
    Retire(Before);
    SaveAndRetire({MakeMovedAsset(AssetsName)});

    FRedirectRecorder Everything;
    FRedirectRecorder OnlyAssets;
    // The filter is given in upper case, so both filtered recorders matching the same records
    // shows the match ignores case; OnlyOther names a package the load never touches.
    OnlyAssets.OnlyPackageFile = AssetsName.ToUpper();
    FRedirectRecorder OnlyOther;
    OnlyOther.OnlyPackageFile = Name(TEXT("Other"));
    UPackage* Loaded = nullptr;
    {
        // The scope closes right after the load, so the assertions below see only what loading
        // recorded.
        FScopedRecorders Scope({&Everything, &OnlyAssets, &OnlyOther});
        Loaded = LoadPackage(nullptr, *ReferrerName, LoadFlag_None);
    }
    ASSERT_NE(Loaded, nullptr);
    UStrAssetHolder* LoadedHolder =
        Cast<UStrAssetHolder>(StaticFindObjectFast(UStrAssetHolder::StaticClass(), Loaded, FName(TEXT("Holder"))));
    ASSERT_NE(LoadedHolder, nullptr);
    ASSERT_NE(LoadedHolder->Ref, nullptr);
    // The saved reference to OldName comes back as the object it now redirects to.
    EXPECT_EQ(LoadedHolder->Ref->GetFName(), FName(TEXT("NewName")));

    UObject* Redirector = StaticFindObjectFast(UObjectRedirector::StaticClass(), LoadedHolder->Ref->GetOuter(), FName(TEXT("OldName")));
    ASSERT_NE(Redirector, nullptr);
    const FString ReferrerFile = FileOf(ReferrerName);
    const FString AssetsFile = FileOf(AssetsName);
    // Once under the file that followed it, once under the package whose load met it.
    const TArray<FRedirection> Expected = {
        MakeRecord(ReferrerFile, Redirector->GetFullName(), AssetsFile, LoadedHolder->Ref->GetFullName()),
        MakeRecord(ReferrerName, Redirector->GetFullName(), AssetsFile, LoadedHolder->Ref->GetFullName()),
    };
    // The arrays are compared whole, so the order of the two records matters too.
    EXPECT_TRUE(Everything.FollowedRedirects == Expected);
    EXPECT_TRUE(OnlyAssets.FollowedRedirects == Expected);
    EXPECT_EQ(OnlyOther.FollowedRedirects.Num(), 0);

    // The path the holder stored, with the file whose loading met it; looked up in any case.
    TArray<FString> Files;
    Everything.LoadedAssetPaths.MultiFind((AssetsName + TEXT(".ELSEWHERE")).ToLower(), Files);
    ASSERT_EQ(Files.Num(), 1);
    EXPECT_EQ(Files[0], ReferrerFile);
    // Only the string asset reference adds a loaded path; the object reference through the
    // redirector adds none.
    EXPECT_EQ(Everything.LoadedAssetPaths.Num(), 1);
}

TEST_F(RedirectCollectorTest, RecordsAreUniqueButLoadedPathsRepeat)
{
    FRedirectRecorder Recorder;
    UPackage* Package = CreatePackage(nullptr, *Name(TEXT("InMemory")));
    UObjectRedirector* Redirector =
        NewObject<UObjectRedirector>(Package, UObjectRedirector::StaticClass(), FName(TEXT("Moved")), RF_Public);
    Redirector->DestinationObject = Package;

    Recorder.RecordFollowedRedirector(TEXT("/Game/A.vasset"), Redirector);
    // The same file in different case with the same redirector counts as a duplicate, leaving
    // records for A and B only: 2.
    Recorder.RecordFollowedRedirector(TEXT("/GAME/a.VASSET"), Redirector);
    Recorder.RecordFollowedRedirector(TEXT("/Game/B.vasset"), Redirector);
    ASSERT_EQ(Recorder.FollowedRedirects.Num(), 2);
    // ToObject is the full name of the redirector's destination.
    EXPECT_EQ(Recorder.FollowedRedirects[0].ToObject, Package->GetFullName());
    // Made in memory: the redirector has no file.
    EXPECT_EQ(Recorder.FollowedRedirects[0].RedirectorPackageFilename, FString());

    Recorder.RecordLoadedAssetPath(TEXT("/Game/X.X"));
    // Loaded paths keep repeats, even when they differ only in case, so both are found under one
    // key.
    Recorder.RecordLoadedAssetPath(TEXT("/game/x.x"));
    TArray<FString> Files;
    Recorder.LoadedAssetPaths.MultiFind(FString(TEXT("/Game/X.X")), Files);
    EXPECT_EQ(Files.Num(), 2);
}

TEST_F(RedirectCollectorTest, SavedPathsAreRemappedInTheFileOnly)
{
    const FString PackageName = Name(TEXT("Remapped"));
    UPackage* Package = CreatePackage(nullptr, *PackageName);
    UStrAssetHolder* Holder =
        NewObject<UStrAssetHolder>(Package, UStrAssetHolder::StaticClass(), FName(TEXT("Holder")), RF_Public);
    Holder->Path = FStringAssetReference(TEXT("/Game/Old.Old"));
    Holder->Asset = FStringAssetReference(TEXT("/Game/Kept.Kept"));

    FRedirectRecorder Recorder;
    Recorder.SavedAssetPathRemap.Add(TEXT("/Game/Old.Old"), TEXT("/Game/New.New"));
    EXPECT_EQ(Recorder.RemapSavedAssetPath(TEXT("/Game/Old.Old")), FString(TEXT("/Game/New.New")));
    // A path with no entry in the remap comes back unchanged.
    EXPECT_EQ(Recorder.RemapSavedAssetPath(TEXT("/Game/Kept.Kept")), FString(TEXT("/Game/Kept.Kept")));
    {
        FScopedRecorders Scope({&Recorder});
        // The remap applies during this save, while the recorder is bound.
        SaveAndRetire({Package});
    }
    // The in-memory holder keeps its old path; only the written file is remapped.
    EXPECT_EQ(Holder->Path.ToString(), FString(TEXT("/Game/Old.Old")));

    UPackage* Loaded = LoadPackage(nullptr, *PackageName, LoadFlag_None);
    ASSERT_NE(Loaded, nullptr);
    UStrAssetHolder* LoadedHolder =
        Cast<UStrAssetHolder>(StaticFindObjectFast(UStrAssetHolder::StaticClass(), Loaded, FName(TEXT("Holder"))));
    ASSERT_NE(LoadedHolder, nullptr);
    EXPECT_EQ(LoadedHolder->Path.ToString(), FString(TEXT("/Game/New.New")));
    // Asset has no remap entry, so the loaded copy keeps what was written.
    EXPECT_EQ(LoadedHolder->Asset.GetUniqueID().ToString(), FString(TEXT("/Game/Kept.Kept")));
}

// The process-wide collector stays connected once started, so each mode is tried in a child.
TEST_F(RedirectCollectorTest, CommandLineChoosesWhatIsConnected)
{
    struct FCase
    {
        const TCHAR* CommandLine;
        bool bFollowsRedirectors;
        bool bHandlesPaths;
    };
    const FCase Cases[] = {
        {TEXT("-game -log"), false, false},
        {TEXT("-FixupRedirects"), true, true},
        {TEXT("-cookcommandlet"), false, true},
        {TEXT("Game -run=cook -map=x"), false, true},
    };
    for (const FCase& Case : Cases)
    {
        // Each case runs in its own death-test child, which exits with 0 only when both
        // observations match what the case expects.
        EXPECT_EXIT(
            {
                StartRedirectCollector(Case.CommandLine);
                UPackage* Package = CreatePackage(nullptr, *Name(TEXT("Startup")));
                UObjectRedirector* Redirector = NewObject<UObjectRedirector>(
                    Package, UObjectRedirector::StaticClass(), FName(TEXT("Moved")), RF_Public);
                GetOnRedirectorFollowed().Broadcast(TEXT("/Game/Loading.vasset"), Redirector);
                const bool bFollowed = GRedirectCollector.FollowedRedirects.Num() == 1;
                const bool bPaths =
                    GetOnStringAssetReferenceLoaded().IsBound() && GetOnStringAssetReferenceSaved().IsBound();
                std::exit(bFollowed == Case.bFollowsRedirectors && bPaths == Case.bHandlesPaths ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << "command line " << int(&Case - Cases);
    }
}

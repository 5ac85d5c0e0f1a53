// Package objects and the asset queries of objects: completeness and modification of packages,
// the other-assets check, asset registry tags, root-set eligibility, flagging of inner
// objects, archetype, selection and description queries, and the reference scan.
#include "PackageLoadFixtures.h"
#include "PackageTestSupport.h"
#include "PackageSaver.h"

#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/Linker.h"
#include "UObject/MetaData.h"
#include "UObject/ObjectAssetQueries.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <gtest/gtest.h>

#include <string>

// Carries searchable properties of every tag kind and a settable resource size.
class UPkgObjTagged : public UObject
{
    VT_DECLARE_CLASS(UPkgObjTagged, UObject, 0, 0, "/Script/PackageObjectsTests", "Engine")
public:
    explicit UPkgObjTagged(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Reports ResourceBytes only when asked for the exclusive size, and 0 for any other mode. The
    // tag test sets 1536 bytes and expects a ResourceSize tag of "1.50", which is 1536 / 1024
    // written with two decimals. Once ResourceBytes is back to 0 it expects no size tag at all.
    SIZE_T GetResourceSize(EResourceSizeMode Mode) override
    {
        return Mode == EResourceSizeMode::Exclusive ? ResourceBytes : 0;
    }

    // These defaults are what the tag test reads back: Count 7 gives "7", Ratio 0.5 gives
    // "0.500000", Weight 2.0 gives "2.000000" and Level 3 gives "3", all of numeric kind.
    int32 Count = 7;
    float Ratio = 0.5f;
    double Weight = 2.0;
    uint8 Level = 3;
    // While the test lends this property a two-name enumeration, the value 1 is expected as
    // "PkgObjMood_Angry", the second name. Without an enumeration it is expected as the number
    // "1".
    uint8 Mood = 1;
    // Values and Tag start empty. The tag test fills them and expects "(1,2)" of hidden kind and
    // the name's text of text kind.
    TArray<int32> Values;
    FName Tag;
    // Registered below without CPF_AssetRegistrySearchable, so no tag is expected for it.
    int32 NotSearchable = 9;
    // Not part of the registration below; only GetResourceSize reads it.
    SIZE_T ResourceBytes = 0;
};

VT_IMPLEMENT_CLASS(UPkgObjTagged, UObject,
    VT_PROPERTY(Count, CPF_Edit | CPF_AssetRegistrySearchable)
    VT_PROPERTY(Ratio, CPF_Edit | CPF_AssetRegistrySearchable)
    VT_PROPERTY(Weight, CPF_Edit | CPF_AssetRegistrySearchable)
    VT_PROPERTY(Level, CPF_Edit | CPF_AssetRegistrySearchable)
    VT_PROPERTY(Mood, CPF_Edit | CPF_AssetRegistrySearchable)
    VT_PROPERTY(Values, CPF_Edit | CPF_AssetRegistrySearchable)
    VT_PROPERTY(Tag, CPF_Edit | CPF_AssetRegistrySearchable)
    VT_PROPERTY(NotSearchable, CPF_Edit))

class UPkgObjTaggedChild : public UPkgObjTagged
{
    VT_DECLARE_CLASS(UPkgObjTaggedChild, UPkgObjTagged, 0, 0, "/Script/PackageObjectsTests", "Engine")
public:
    explicit UPkgObjTaggedChild(const FObjectInitializer& ObjectInitializer) : UPkgObjTagged(ObjectInitializer) {}

    // The child's only registered property. The tag test expects its tag right after ResourceSize,
    // ahead of the inherited ones.
    FString Label;
};

VT_IMPLEMENT_CLASS(UPkgObjTaggedChild, UObject,
    VT_PROPERTY(Label, CPF_Edit | CPF_AssetRegistrySearchable))

// A node of an object graph: strong references, one of them transient.
class UPkgObjNode : public UObject
{
    VT_DECLARE_CLASS(UPkgObjNode, UObject, 0, 0, "/Script/PackageObjectsTests", "Engine")
public:
    explicit UPkgObjNode(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // The flagging and scan tests follow Ref and Refs. TransientRef is registered with
    // CPF_Transient only, and the tests expect it to be skipped whenever transient references are
    // ignored.
    UObject* Ref = nullptr;
    TArray<UObject*> Refs;
    UObject* TransientRef = nullptr;
};

VT_IMPLEMENT_CLASS(UPkgObjNode, UObject,
    VT_PROPERTY(Ref, CPF_Edit)
    VT_PROPERTY(Refs, CPF_Edit)
    VT_PROPERTY(TransientRef, CPF_Transient))

namespace
{
// Records what the transaction buffer was given.
class FRecordingTransaction : public ITransaction
{
public:
    // Keeps every object handed to the buffer, in order, so a test can count how often SetModified
    // recorded the package.
    void SaveObject(UObject* Object) override { Saved.Add(Object); }
    TArray<UObject*> Saved;
};

class PackageObjects : public FNamedContentRootTest
{
protected:
    PackageObjects() : FNamedContentRootTest("PkgObj") {}

    // Runs once before the suite's tests. After the environment is prepared, StaticClass is called
    // for each of the three test classes before ProcessCompiledInRegistrations runs.
    static void SetUpTestSuite()
    {
        EnsurePackageTestEnvironment();
        UPkgObjTagged::StaticClass();
        UPkgObjTaggedChild::StaticClass();
        UPkgObjNode::StaticClass();
        ProcessCompiledInRegistrations();
    }

    // Creates an outerless package whose name comes from the fixture's Name for the given short
    // name.
    UPackage* MakePackage(const char* Short) { return CreatePackage(nullptr, *Name(Short)); }

    static void Retire(UPackage* Package) { RetireTestPackage(Package); }

    // Creates an object of exactly T's class. The flags default to RF_Public, and the other-assets
    // test relies on that to tell assets apart from private objects made with RF_NoFlags.
    template <class T>
    static T* Make(UObject* Outer, const TCHAR* ObjectName, EObjectFlags Flags = RF_Public)
    {
        return NewObject<T>(Outer, T::StaticClass(), FName(ObjectName), Flags);
    }

    // Returns the first tag with the given name, or nullptr. The pointer points into Tags and
    // stays valid only while that array is left unchanged.
    static const FAssetTag* FindTag(const TArray<FAssetTag>& Tags, const TCHAR* TagName)
    {
        for (const FAssetTag& Tag : Tags)
        {
            if (Tag.Name == FName(TagName))
            {
                return &Tag;
            }
        }
        return nullptr;
    }
};

// ---- UPackage ----

TEST_F(PackageObjects, InMemoryPackageIsCompletelyLoadedAndStaysSoOnceAFileAppears)
{
    // This package has no file behind it. The cached bCompletelyLoaded is false until the first
    // IsCompletelyLoaded call, which answers true and stores that answer, so a file saved later
    // under the same name does not turn it false.
    UPackage* Package = MakePackage("MemoryOnly");
    Make<UPkgLoadTestThing>(Package, TEXT("Thing"));
    EXPECT_FALSE(Package->bCompletelyLoaded);
    EXPECT_TRUE(Package->IsCompletelyLoaded());
    EXPECT_TRUE(Package->bCompletelyLoaded);

    // A file for the same name now exists; the package keeps its answer.
    ASSERT_TRUE(WriteTestPackageFile(Package->GetName(), SaveTestPackage(Package)));
    ASSERT_TRUE(FPackageName::DoesPackageExist(Package->GetName()));
    EXPECT_TRUE(Package->IsCompletelyLoaded());
}

TEST_F(PackageObjects, LoadCompletelyLoadsThePackageFileOnce)
{
    // The file is written from a separate package that is then retired. The package created below
    // under the same name is therefore a new object without the export until LoadCompletely reads
    // the file.
    const FString LongName = Name("OnDisk");
    {
        UPackage* Source = CreatePackage(nullptr, *LongName);
        FillPkgLoadTestThing(Make<UPkgLoadTestThing>(Source, TEXT("Thing")), 4);
        ASSERT_TRUE(WriteTestPackageFile(LongName, SaveTestPackage(Source)));
        Retire(Source);
    }

    // A package object whose file has not been read yet.
    UPackage* Package = CreatePackage(nullptr, *LongName);
    EXPECT_FALSE(Package->IsCompletelyLoaded());
    EXPECT_EQ(StaticFindObjectFast(nullptr, Package, FName(TEXT("Thing"))), nullptr);

    Package->LoadCompletely();
    UPkgLoadTestThing* Thing = Cast<UPkgLoadTestThing>(StaticFindObjectFast(nullptr, Package, FName(TEXT("Thing"))));
    ASSERT_NE(Thing, nullptr);
    // 1004 is what the test expects FillPkgLoadTestThing with 4 to have stored, so seeing it shows
    // the file's data reached the new package.
    EXPECT_EQ(Thing->Count, 1004);
    EXPECT_TRUE(Package->IsCompletelyLoaded());
    EXPECT_FALSE(Package->bLoadingCompletely);

    // Already complete: nothing is loaded again.
    Thing->Count = -1;
    // Reading the file again would overwrite the -1 written just above, so its survival shows that
    // a complete package is not reloaded.
    Package->LoadCompletely();
    EXPECT_EQ(Thing->Count, -1);
}

TEST_F(PackageObjects, SetModifiedDirtiesAndRecordsOnlyWhereItMay)
{
    // Each row gives the package to use, the package flags to set, whether a recording buffer is
    // installed, and whether SetModified(true) should dirty the package and hand it to the buffer.
    // The play-in-editor and no-transactions flags dirty the package without recording it. The
    // transient package is neither dirtied nor recorded.
    struct FCase
    {
        const char* What;
        const char* Short;
        bool bTransient;
        uint32 PackageFlags;
        bool bWithBuffer;
        bool bExpectDirty;
        bool bExpectRecorded;
    };
    const FCase Cases[] = {
        {"plain, no buffer", "Plain", false, 0, false, true, false},
        {"plain, buffer", "Recorded", false, 0, true, true, true},
        {"play-in-editor, buffer", "PlayInEditor", false, PackageFlag_PlayInEditor, true, true, false},
        {"no transactions, buffer", "NoTransactions", false, PackageFlag_NoTransactions, true, true, false},
        {"transient package, buffer", "", true, 0, true, false, false},
    };
    // The global buffer is restored right after SetModified, before any expectation runs. This way
    // it never keeps pointing at the loop's local Buffer once that goes out of scope.
    ITransaction* const SavedBuffer = GTransactionBuffer;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FRecordingTransaction Buffer;
        GTransactionBuffer = Case.bWithBuffer ? &Buffer : nullptr;
        UPackage* Package = Case.bTransient ? GetTransientPackageObject() : MakePackage(Case.Short);
        // The earlier state is kept so the transient package, which this test does not create, is
        // checked for no change rather than against a fixed value.
        const bool bWasDirty = Package->IsDirty();
        const bool bWasTransactional = Package->HasAnyFlags(RF_Transactional);
        Package->SetPackageFlags(Case.PackageFlags);

        Package->SetModified(true);
        GTransactionBuffer = SavedBuffer;

        EXPECT_EQ(Package->IsDirty(), Case.bExpectDirty ? true : bWasDirty);
        EXPECT_EQ(Buffer.Saved.Num(), Case.bExpectRecorded ? 1 : 0);
        // RF_Transactional is expected to appear only when the package was recorded, unless it was
        // already set.
        EXPECT_EQ(Package->HasAnyFlags(RF_Transactional), Case.bExpectRecorded || bWasTransactional);
        // SetModified(false) cleans each new package again. The transient package is left alone,
        // since its case never dirties it.
        if (!Case.bTransient)
        {
            Package->SetModified(false);
            EXPECT_FALSE(Package->IsDirty());
        }
    }
}

TEST_F(PackageObjects, NewPackageStartsCleanWithoutMetadata)
{
    // A newly created package is expected to be clean, have no metadata, have a name stable for
    // networking and not count as an asset.
    UPackage* Package = MakePackage("Fresh");
    EXPECT_FALSE(Package->IsDirty());
    EXPECT_EQ(Package->MetaData, nullptr);
    EXPECT_TRUE(Package->IsNameStableForNetworking());
    EXPECT_FALSE(Package->IsAsset());
}

TEST_F(PackageObjects, HasNoOtherAssetsLooksForOtherPublicObjectsInside)
{
    // A null package is expected to answer false, not true.
    EXPECT_FALSE(HasNoOtherAssets(nullptr, nullptr));

    UPackage* Package = MakePackage("Assets");
    UPkgLoadTestThing* Asset = Make<UPkgLoadTestThing>(Package, TEXT("Asset"));
    // Neither a private object nor an object nested inside the asset is an asset.
    Make<UPkgLoadTestThing>(Package, TEXT("Private"), RF_NoFlags);
    Make<UPkgLoadTestThing>(Asset, TEXT("Nested"));
    // Only Asset is a public object directly inside Package. Neither the private sibling nor the
    // object nested inside Asset makes the answer false.
    EXPECT_TRUE(HasNoOtherAssets(Package, Asset));
    // With no asset to exclude, Asset itself counts as another asset.
    EXPECT_FALSE(HasNoOtherAssets(Package, nullptr));

    // An asset elsewhere does not count.
    Make<UPkgLoadTestThing>(MakePackage("Elsewhere"), TEXT("Other"));
    EXPECT_TRUE(HasNoOtherAssets(Package, Asset));

    Make<UPkgLoadTestThing>(Package, TEXT("Second"));
    // A second public object directly inside the package is another asset.
    EXPECT_FALSE(HasNoOtherAssets(Package, Asset));
}

// ---- asset registry tags ----

TEST_F(PackageObjects, AssetRegistryTagsCarryResourceSizeAndSearchableValuesByKind)
{
    UPkgObjTaggedChild* Object = Make<UPkgObjTaggedChild>(MakePackage("Tags"), TEXT("Tagged"));
    Object->ResourceBytes = 1536;
    Object->Values = {1, 2};
    Object->Tag = FName(TEXT("Marked"));
    Object->Label = TEXT("Hello");

    // Give Mood an enumeration for the duration of the test.
    UByteProperty* MoodProperty = nullptr;
    // Finds the Mood byte property by walking the class's property chain, so an enumeration can be
    // set on it.
    for (UProperty* Property = UPkgObjTagged::StaticClass()->PropertyChain; Property;
         Property = Property->NextInPropertyChain)
    {
        if (Property->GetFName() == FName(TEXT("Mood")))
        {
            MoodProperty = Cast<UByteProperty>(Property);
        }
    }
    ASSERT_NE(MoodProperty, nullptr);
    TArray<FName> EnumNames = {FName(TEXT("PkgObjMood_Calm")), FName(TEXT("PkgObjMood_Angry"))};
    // The enumeration is built in the transient package with two names, so Mood's value 1 maps to
    // the second name.
    UEnum* Enum = ConstructCompiledInEnum(GetTransientPackageObject(), TEXT("EPkgObjMood"), EnumNames, false);
    MoodProperty->Enum = Enum;

    TArray<FAssetTag> Tags;
    Object->CollectAssetRegistryTags(Tags);
    // The enumeration is reset straight after collecting, before any assertion can end the test.
    // The shared class property is then plain again for the second collection and for other tests.
    MoodProperty->Enum = nullptr;

    // The expected count is ResourceSize plus eight searchable properties: Label and the seven
    // from the super class, with NotSearchable excluded. That gives 1 + 8 = 9.
    ASSERT_EQ(Tags.Num(), 9);
    EXPECT_EQ(Tags[0].Name, FName(TEXT("ResourceSize")));
    // 1536 bytes / 1024 = 1.5, written with two decimals.
    EXPECT_EQ(Tags[0].Value, FString(TEXT("1.50")));
    EXPECT_EQ(Tags[0].Kind, AssetTagKind_Number);
    // The class's own property comes before those of its super class.
    EXPECT_EQ(Tags[1].Name, FName(TEXT("Label")));
    EXPECT_EQ(FindTag(Tags, TEXT("NotSearchable")), nullptr);

    struct FExpected
    {
        const TCHAR* Name;
        const TCHAR* Value;
        int32 Kind;
    };
    // Floats and doubles are expected with six decimals and the integer array as "(1,2)" of hidden
    // kind. The name, the string and the enumerated byte are expected as text.
    const FExpected Expected[] = {
        {TEXT("Label"), TEXT("Hello"), AssetTagKind_Text},
        {TEXT("Count"), TEXT("7"), AssetTagKind_Number},
        {TEXT("Ratio"), TEXT("0.500000"), AssetTagKind_Number},
        {TEXT("Weight"), TEXT("2.000000"), AssetTagKind_Number},
        {TEXT("Level"), TEXT("3"), AssetTagKind_Number},
        {TEXT("Mood"), TEXT("PkgObjMood_Angry"), AssetTagKind_Text},
        {TEXT("Values"), TEXT("(1,2)"), AssetTagKind_Hidden},
        {TEXT("Tag"), TEXT("Marked"), AssetTagKind_Text},
    };
    for (const FExpected& Entry : Expected)
    {
        SCOPED_TRACE(ToTestUtf8(Entry.Name));
        const FAssetTag* Tag = FindTag(Tags, Entry.Name);
        ASSERT_NE(Tag, nullptr);
        EXPECT_EQ(Tag->Value, FString(Entry.Value));
        EXPECT_EQ(Tag->Kind, Entry.Kind);
    }

    // Without a resource size there is no size tag, and without an enumeration a byte is a number.
    Object->ResourceBytes = 0;
    // Collected into a fresh array, so tags from the first collection cannot be found here.
    TArray<FAssetTag> Plain;
    Object->CollectAssetRegistryTags(Plain);
    EXPECT_EQ(FindTag(Plain, TEXT("ResourceSize")), nullptr);
    ASSERT_NE(FindTag(Plain, TEXT("Mood")), nullptr);
    EXPECT_EQ(FindTag(Plain, TEXT("Mood"))->Kind, AssetTagKind_Number);
    EXPECT_EQ(FindTag(Plain, TEXT("Mood"))->Value, FString(TEXT("1")));
}

// ---- root set, archetypes, selection, descriptions ----

TEST_F(PackageObjects, MayJoinRootSetRefusesLoadersAndPendingKillObjects)
{
    // A plain object may join the root set until it is marked pending kill. The flag is then
    // cleared so the object is left as it was.
    UPkgLoadTestThing* Plain = Make<UPkgLoadTestThing>(MakePackage("Rooting"), TEXT("Plain"));
    EXPECT_TRUE(Plain->MayJoinRootSet());
    Plain->SetFlags(RF_PendingKill);
    EXPECT_FALSE(Plain->MayJoinRootSet());
    Plain->ClearFlags(RF_PendingKill);

    // The ULinkerLoad class default object is expected to be allowed, while a linker made by
    // loading a package is refused.
    EXPECT_TRUE(ULinkerLoad::StaticClass()->GetDefaultObject()->MayJoinRootSet());

    const FString LongName = Name("Linked");
    {
        UPackage* Source = CreatePackage(nullptr, *LongName);
        Make<UPkgLoadTestThing>(Source, TEXT("Thing"));
        ASSERT_TRUE(WriteTestPackageFile(LongName, SaveTestPackage(Source)));
        Retire(Source);
    }
    // Loading the file saved just above creates a linker, which the linker map holds under the
    // loaded package.
    UPackage* Loaded = LoadPackage(nullptr, *LongName, 0);
    ASSERT_NE(Loaded, nullptr);
    ULinkerLoad* const* Linker = GetLinkerMap().Find(Loaded);
    ASSERT_NE(Linker, nullptr);
    EXPECT_FALSE((*Linker)->MayJoinRootSet());
}

TEST_F(PackageObjects, DerivesFromTemplateFollowsTheArchetypeChain)
{
    UPackage* Package = MakePackage("Archetypes");
    UPkgObjTaggedChild* Object = Make<UPkgObjTaggedChild>(Package, TEXT("Child"));
    UObject* ChildDefault = UPkgObjTaggedChild::StaticClass()->GetDefaultObject();
    UObject* ParentDefault = UPkgObjTagged::StaticClass()->GetDefaultObject();

    // An object is never its own template, not even a class default object. Templates are found up
    // the archetype chain: first the object's class default, then the super class's default. They
    // are never found downward, sideways to a sibling, or as null.
    EXPECT_FALSE(Object->DerivesFromTemplate(Object));
    EXPECT_FALSE(ChildDefault->DerivesFromTemplate(ChildDefault));
    EXPECT_TRUE(Object->DerivesFromTemplate(ChildDefault));
    EXPECT_TRUE(Object->DerivesFromTemplate(ParentDefault));
    EXPECT_TRUE(ChildDefault->DerivesFromTemplate(ParentDefault));
    EXPECT_FALSE(ParentDefault->DerivesFromTemplate(ChildDefault));
    EXPECT_FALSE(Object->DerivesFromTemplate(Make<UPkgObjTaggedChild>(Package, TEXT("Sibling"))));
    EXPECT_FALSE(Object->DerivesFromTemplate(nullptr));
}

TEST_F(PackageObjects, SelectionMarksAndDescriptions)
{
    UPackage* Package = MakePackage("Selection");
    UPkgLoadTestThing* Selected = Make<UPkgLoadTestThing>(Package, TEXT("Selected"));
    UPkgLoadTestThing* Other = Make<UPkgLoadTestThing>(Package, TEXT("Other"));

    // Selection is read from the global selection annotation, and a pending-kill object reads as
    // unselected even while annotated. The annotation is cleared at the end so the object leaves
    // no global state behind.
    EXPECT_FALSE(Selected->IsMarkedSelected());
    GetSelectionAnnotation().Annotate(Selected, true);
    EXPECT_TRUE(Selected->IsMarkedSelected());
    EXPECT_FALSE(Other->IsMarkedSelected());
    EXPECT_TRUE(Selected->IsMarkedSelected());
    Selected->SetFlags(RF_PendingKill);
    EXPECT_FALSE(Selected->IsMarkedSelected());
    Selected->ClearFlags(RF_PendingKill);
    GetSelectionAnnotation().ClearAnnotation(Selected);
    EXPECT_FALSE(Selected->IsMarkedSelected());

    // DetailedInfoOf is expected to give "None" for null and a fixed placeholder for an object
    // that gives no detail.
    EXPECT_EQ(DetailedInfoOf(nullptr), FString(TEXT("None")));
    EXPECT_EQ(DetailedInfoOf(Other), FString(TEXT("No_Detailed_Info_Specified")));
    EXPECT_EQ(SourceFileTagName(), FName(TEXT("SourceFile")));
}

// ---- inner objects ----

TEST_F(PackageObjects, FlagInnerObjectsFlagsOnlyReachableInnersThatMayChange)
{
    // Root references Inner, Outside and three inners that carry RF_RootSet, RF_AsyncLoading or
    // RF_Native. Only objects inside Root that are reached through non-transient references and
    // carry none of those flags are expected to be flagged.
    UPackage* Package = MakePackage("Inners");
    UPkgObjNode* Root = Make<UPkgObjNode>(Package, TEXT("Root"));
    UPkgObjNode* Inner = Make<UPkgObjNode>(Root, TEXT("Inner"));
    UPkgObjNode* Deep = Make<UPkgObjNode>(Inner, TEXT("Deep"));
    UPkgObjNode* Outside = Make<UPkgObjNode>(Package, TEXT("Outside"));
    UPkgObjNode* OnlyTransient = Make<UPkgObjNode>(Root, TEXT("OnlyTransient"));
    UPkgObjNode* Unreferenced = Make<UPkgObjNode>(Root, TEXT("Unreferenced"));
    UPkgObjNode* Rooted = Make<UPkgObjNode>(Root, TEXT("Rooted"), EObjectFlags(RF_Public | RF_RootSet));
    UPkgObjNode* Loading = Make<UPkgObjNode>(Root, TEXT("Loading"), EObjectFlags(RF_Public | RF_AsyncLoading));
    UPkgObjNode* Native = Make<UPkgObjNode>(Root, TEXT("Native"), EObjectFlags(RF_Public | RF_Native));
    // Reached only through an object that is itself not flagged.
    UPkgObjNode* BehindRooted = Make<UPkgObjNode>(Rooted, TEXT("BehindRooted"));

    // Outside lies outside Root, so Unreferenced, though inside Root, is reached only through
    // Outside and is expected to stay unflagged. Deep's reference back to Root closes a cycle,
    // which must end without Root itself being flagged.
    Root->Refs = {Inner, Outside, Rooted, Loading, Native};
    Root->TransientRef = OnlyTransient;
    Inner->Ref = Deep;
    Deep->Ref = Root;     // a cycle back to the start
    Outside->Ref = Unreferenced;
    // BehindRooted is expected to be flagged although Rooted is not, so the walk follows
    // references through objects it declines to flag.
    Rooted->Ref = BehindRooted;

    Root->FlagInnerObjects(RF_TagGarbageTemp);

    struct FExpect
    {
        UObject* Object;
        bool bFlagged;
    };
    const FExpect Expected[] = {
        {Root, false}, {Inner, true}, {Deep, true}, {Outside, false}, {OnlyTransient, false},
        {Unreferenced, false}, {Rooted, false}, {Loading, false}, {Native, false}, {BehindRooted, true},
    };
    // Each expectation is followed by clearing the temporary flag, and the setup flags are cleared
    // below, so no object keeps them after the test.
    for (const FExpect& Entry : Expected)
    {
        SCOPED_TRACE(ToTestUtf8(Entry.Object->GetName()));
        EXPECT_EQ(Entry.Object->HasAnyFlags(RF_TagGarbageTemp), Entry.bFlagged);
        Entry.Object->ClearFlags(RF_TagGarbageTemp);
    }
    Rooted->ClearFlags(RF_RootSet);
    Loading->ClearFlags(RF_AsyncLoading);
    Native->ClearFlags(RF_Native);
}

TEST_F(PackageObjects, PackageFlagInnerObjectsAlsoFlagsItsMetadata)
{
    // Metadata is found only through Package->MetaData. An object of that class inside the package
    // stays unflagged until the pointer is set. Objects directly inside the package, like Thing,
    // and the package itself are expected to stay unflagged either way.
    UPackage* Package = MakePackage("FlaggedPackage");
    UPkgLoadTestThing* Thing = Make<UPkgLoadTestThing>(Package, TEXT("Thing"));
    UMetaData* MetaData = NewObject<UMetaData>(Package, UMetaData::StaticClass(), FName(TEXT("PackageMetaData")));

    // A package reports no references of its own: without metadata nothing is flagged.
    Package->FlagInnerObjects(RF_TagGarbageTemp);
    EXPECT_FALSE(MetaData->HasAnyFlags(RF_TagGarbageTemp));

    Package->MetaData = MetaData;
    Package->FlagInnerObjects(RF_TagGarbageTemp);
    EXPECT_TRUE(MetaData->HasAnyFlags(RF_TagGarbageTemp));
    EXPECT_FALSE(Thing->HasAnyFlags(RF_TagGarbageTemp));
    EXPECT_FALSE(Package->HasAnyFlags(RF_TagGarbageTemp));
    // Both the flag and the pointer are reset, so the package leaves the test as it was created.
    MetaData->ClearFlags(RF_TagGarbageTemp);
    Package->MetaData = nullptr;
}

TEST_F(PackageObjects, ReferenceScanHonoursItsLimits)
{
    // Direct appears twice in Root->Refs and Nested lies inside Direct. The cases show four
    // things: duplicates are reported once, Outside drops out under the Root limit, Nested drops
    // out when only direct inners count, and Transient appears only when transient references are
    // not ignored.
    UPackage* Package = MakePackage("Scan");
    UPkgObjNode* Root = Make<UPkgObjNode>(Package, TEXT("Root"));
    UPkgObjNode* Direct = Make<UPkgObjNode>(Root, TEXT("Direct"));
    UPkgObjNode* Nested = Make<UPkgObjNode>(Direct, TEXT("Nested"));
    UPkgObjNode* Outside = Make<UPkgObjNode>(Package, TEXT("Outside"));
    UPkgObjNode* Transient = Make<UPkgObjNode>(Root, TEXT("Transient"));
    Root->Refs = {Direct, Nested, Outside, Direct};
    Root->TransientRef = Transient;
    Direct->Ref = Nested;

    struct FCase
    {
        const char* What;
        UObject* Limit;
        bool bDirectOnly;
        bool bRecursive;
        bool bIgnoreTransient;
        TArray<UObject*> Expected;
    };
    const FCase Cases[] = {
        {"no limit lists every reference once", nullptr, false, false, false, {Direct, Nested, Outside, Transient}},
        {"inside the limit", Root, false, false, true, {Direct, Nested}},
        {"direct inners only", Root, true, false, true, {Direct}},
        {"transient references too", Root, true, false, false, {Direct, Transient}},
        {"recursion without a limit stays flat", nullptr, false, true, true, {Direct, Nested, Outside}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TArray<UObject*> Found;
        FObjectReferenceScan Scan(Found, Case.Limit, Case.bDirectOnly, true, Case.bRecursive, Case.bIgnoreTransient);
        Scan.ScanObject(Root);
        // Every reference the class reports is there: Root's own outer and class are not
        // reflected properties.
        EXPECT_EQ(Found.Num(), Case.Expected.Num());
        for (UObject* Object : Case.Expected)
        {
            EXPECT_TRUE(Found.Contains(Object)) << ToTestUtf8(Object->GetName());
        }
    }

    // Recursing inside the limit reaches what the inners reference.
    Root->Refs = {Direct};
    // With Root->Refs cut down to Direct, Nested can only be reached through Direct's Ref. The
    // result is compared in order: Direct first, then Nested.
    TArray<UObject*> Recursive;
    FObjectReferenceScan Scan(Recursive, Root, false, true, true, true);
    Scan.ScanObject(Root);
    EXPECT_EQ(Recursive, (TArray<UObject*>{Direct, Nested}));
}
} // namespace

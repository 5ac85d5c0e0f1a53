// Deep copies of object trees: references inside the tree follow the copies, references out of
// it stay, names, seeded copies, the hooks run on the copies, and the stored form of object
// references.
#include "PackageTestSupport.h"

#include "UObject/Class.h"
#include "UObject/DuplicateDataReader.h"
#include "UObject/DuplicateDataWriter.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectDuplication.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>


class UDupTestNode : public UObject
{
    VT_DECLARE_CLASS(UDupTestNode, UObject, 0, 0, "/Script/DuplicationTests", "Engine")

    explicit UDupTestNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Runs the base serialization first so the reflected properties go through the archive, then
    // appends the lazy pointer. The writer and the reader both run this same method, so they walk
    // the same byte order.
    void Serialize(FArchive& Ar) override
    {
        Super::Serialize(Ar);
        Ar.SerializeLazyObjectPtr(LazyRef);
    }

    // Counts calls and records the play-session flag. The tests use these to check that each copy
    // is finished exactly once and that CloneObjectDeep's last argument reaches this hook.
    void PostDuplicate(bool bDuplicateForPIE) override
    {
        Super::PostDuplicate(bDuplicateForPIE);
        ++PostDuplicateCalls;
        bLastForPlaySession = bDuplicateForPIE;
    }

    // Counts loads, so the tests can check that duplication also runs PostLoad on every copy after
    // PostDuplicate.
    void PostLoad() override
    {
        Super::PostLoad();
        ++PostLoadCalls;
    }

    int32 Value = 0;
    FString Label;
    FName Tag;
    // Inside the test tree this points at another object of the same tree, so its copy must point
    // at the matching copy.
    UObject* Peer = nullptr;
    // Points at objects that are not copied: one in another package, or a pending-kill one. Its
    // copy must keep the original pointer.
    UObject* Outside = nullptr;
    // May hold null entries; the tree test puts a trailing nullptr here and expects it to survive.
    TArray<UObject*> Children;

    // Not reflected: travels through Serialize above.
    FLazyObjectPtr LazyRef;
    // Not reflected: what happened to this object.
    int32 PostDuplicateCalls = 0;
    int32 PostLoadCalls = 0;
    bool bLastForPlaySession = false;
};
// The properties listed here are the ones the tests check after copying. LazyRef is not listed and
// travels through Serialize instead.
VT_IMPLEMENT_CLASS(UDupTestNode, UObject,
    VT_PROPERTY(Value, 0)
    VT_PROPERTY(Label, 0)
    VT_PROPERTY(Tag, 0)
    VT_PROPERTY(Peer, 0)
    VT_PROPERTY(Outside, 0)
    VT_PROPERTY(Children, 0))

namespace
{
class DuplicationTest : public testing::Test
{
protected:
    // Starts the object system once, before any test in the suite creates objects.
    static void SetUpTestSuite()
    {
        EnsureObjectSystemStarted();
    }

    static UPackage* MakePackage(const TCHAR* Name) { return MakeTestPackage(Name); }

    // A null Name becomes NAME_None, which leaves the naming to NewObject. Label and Tag are
    // derived from Value: for example, Value 5 gives Label "Label5" and Tag DupTag with number 6.
    static UDupTestNode* MakeNode(UObject* Outer, const TCHAR* Name, int32 Value, uint32 Flags = 0)
    {
        UDupTestNode* Node =
            NewObject<UDupTestNode>(Outer, UDupTestNode::StaticClass(), Name ? FName(Name) : NAME_None, Flags);
        Node->Value = Value;
        Node->Label = FString::Printf(TEXT("Label%d"), Value);
        Node->Tag = FName(TEXT("DupTag"), Value + 1);
        return Node;
    }

    // Reads the duplication's source-to-copy map. It gives nullptr for any object that got no
    // copy, such as External, Dead or a seeded object.
    static UDupTestNode* CopyOf(const TMap<UObject*, UObject*>& Created, UObject* Source)
    {
        UObject* const* Found = Created.Find(Source);
        return Found != nullptr ? static_cast<UDupTestNode*>(*Found) : nullptr;
    }
};

// Root with subobjects A, B (inside Root) and C (inside A); the references among them form a
// cycle, A refers out of the tree, and B refers to a pending-kill object inside it.
struct FDupTree
{
    UDupTestNode* Root;
    UDupTestNode* A;
    UDupTestNode* B;
    UDupTestNode* C;
    // Its outer is Root, but it is flagged pending kill, so duplication leaves it out of the
    // copied set.
    UDupTestNode* Dead;
    // Lives in the second package, so references to it point out of the tree.
    UDupTestNode* External;
};

// Peer links form the cycle Root→A→B→C→Root. Children ends with a null to check that nulls are
// kept. C's lazy pointer targets A to check that lazy references follow copies. Only Root gets
// RF_Public, so the root's flags can be checked on its copy.
FDupTree MakeTree(UPackage* Package, UPackage* ExternalPackage)
{
    FDupTree Tree;
    Tree.Root = NewObject<UDupTestNode>(Package, UDupTestNode::StaticClass(), FName(TEXT("Root")), RF_Public);
    Tree.Root->Value = 1;
    Tree.A = NewObject<UDupTestNode>(Tree.Root, UDupTestNode::StaticClass(), FName(TEXT("A")));
    Tree.A->Value = 2;
    Tree.B = NewObject<UDupTestNode>(Tree.Root, UDupTestNode::StaticClass(), FName(TEXT("B")));
    Tree.B->Value = 3;
    Tree.C = NewObject<UDupTestNode>(Tree.A, UDupTestNode::StaticClass(), FName(TEXT("C")));
    Tree.C->Value = 4;
    Tree.Dead = NewObject<UDupTestNode>(Tree.Root, UDupTestNode::StaticClass(), FName(TEXT("Dead")));
    // Set after creation, so Dead is still a subobject of Root but must be skipped when the tree
    // is copied.
    Tree.Dead->SetFlags(RF_PendingKill);
    Tree.External = NewObject<UDupTestNode>(ExternalPackage, UDupTestNode::StaticClass(), FName(TEXT("External")));

    Tree.Root->Label = TEXT("root label");
    Tree.Root->Tag = FName(TEXT("RootTag"), 7);
    Tree.Root->Peer = Tree.A;
    Tree.Root->Children = {Tree.A, Tree.B, Tree.C, nullptr};
    Tree.A->Peer = Tree.B;
    Tree.A->Outside = Tree.External;
    Tree.B->Peer = Tree.C;
    Tree.B->Outside = Tree.Dead;
    Tree.C->Peer = Tree.Root;
    Tree.C->LazyRef = Tree.A;
    return Tree;
}
} // namespace

TEST_F(DuplicationTest, CopiesSubobjectsAndMapsReferencesAmongThem)
{
    UPackage* Source = MakePackage(TEXT("/Temp/DupTest_TreeSource"));
    UPackage* External = MakePackage(TEXT("/Temp/DupTest_TreeExternal"));
    UPackage* Dest = MakePackage(TEXT("/Temp/DupTest_TreeDest"));
    const FDupTree Tree = MakeTree(Source, External);

    TMap<UObject*, UObject*> Created;
    // Only the root takes DestName; subobjects keep their source names under the copied outers.
    FDuplicationParameters Parameters(Tree.Root, Dest);
    Parameters.DestName = FName(TEXT("RootCopy"));
    Parameters.OutCreatedObjects = &Created;
    UDupTestNode* Root = static_cast<UDupTestNode*>(DuplicateObjectTree(Parameters));

    ASSERT_NE(Root, nullptr);
    UDupTestNode* A = CopyOf(Created, Tree.A);
    UDupTestNode* B = CopyOf(Created, Tree.B);
    UDupTestNode* C = CopyOf(Created, Tree.C);
    ASSERT_TRUE(A && B && C);
    // One entry for each copied object (Root, A, B, C). Dead and External are not copied, so the
    // count is 4, not 6.
    EXPECT_EQ(Created.Num(), 4);
    EXPECT_EQ(CopyOf(Created, Tree.Root), Root);
    EXPECT_FALSE(Created.Contains(Tree.External));
    EXPECT_FALSE(Created.Contains(Tree.Dead));

    // Identity: fresh objects with the sources' names, nested as the sources are.
    for (UDupTestNode* Copy : {Root, A, B, C})
    {
        EXPECT_NE(Copy, Tree.Root);
        EXPECT_NE(Copy, Tree.A);
        EXPECT_NE(Copy, Tree.B);
        EXPECT_NE(Copy, Tree.C);
        EXPECT_EQ(Copy->GetClass(), UDupTestNode::StaticClass());
    }
    EXPECT_EQ(Root->GetFName(), FName(TEXT("RootCopy")));
    EXPECT_EQ(Root->GetOuter(), Dest);
    // With default parameters the root's RF_Public carries over to the copy.
    EXPECT_TRUE(Root->HasAnyFlags(RF_Public));
    EXPECT_EQ(A->GetOuter(), Root);
    EXPECT_EQ(B->GetOuter(), Root);
    EXPECT_EQ(C->GetOuter(), A);
    EXPECT_EQ(A->GetFName(), FName(TEXT("A")));
    EXPECT_EQ(C->GetFName(), FName(TEXT("C")));

    // Values.
    EXPECT_EQ(Root->Value, 1);
    EXPECT_EQ(A->Value, 2);
    EXPECT_EQ(B->Value, 3);
    EXPECT_EQ(C->Value, 4);
    EXPECT_EQ(Root->Label, FString(TEXT("root label")));
    EXPECT_EQ(Root->Tag, FName(TEXT("RootTag"), 7));

    // References inside the tree follow the copies; those out of it stay.
    EXPECT_EQ(Root->Peer, A);
    ASSERT_EQ(Root->Children.Num(), 4);
    EXPECT_EQ(Root->Children[0], A);
    EXPECT_EQ(Root->Children[1], B);
    EXPECT_EQ(Root->Children[2], C);
    EXPECT_EQ(Root->Children[3], nullptr);
    EXPECT_EQ(A->Peer, B);
    EXPECT_EQ(B->Peer, C);
    EXPECT_EQ(C->Peer, Root);
    EXPECT_EQ(A->Outside, Tree.External);
    // Dead got no copy, so B's copy still points at the pending-kill source object.
    EXPECT_EQ(B->Outside, Tree.Dead);

    // The sources are untouched.
    EXPECT_EQ(Tree.Root->Peer, Tree.A);
    EXPECT_EQ(Tree.C->Peer, Tree.Root);
    EXPECT_EQ(Tree.A->GetOuter(), Tree.Root);

    // Every copy is finished once: post-duplicate, then post-load.
    for (UDupTestNode* Copy : {Root, A, B, C})
    {
        EXPECT_EQ(Copy->PostDuplicateCalls, 1) << ToTestUtf8(Copy->GetName());
        EXPECT_FALSE(Copy->bLastForPlaySession);
        EXPECT_EQ(Copy->PostLoadCalls, 1) << ToTestUtf8(Copy->GetName());
        // PostLoad has run on the copy, so no copy is left waiting for it.
        EXPECT_FALSE(Copy->HasAnyFlags(RF_NeedPostLoad));
    }
    EXPECT_EQ(Tree.Root->PostDuplicateCalls, 0);

    // A lazy pointer to a copied object names the copy's identifier.
    EXPECT_TRUE(C->LazyRef.GetUniqueID().IsValid());
    EXPECT_EQ(C->LazyRef.GetUniqueID(), FPersistentObjectGuid(A));
    // The copy of A has its own persistent identifier, so the copied lazy pointer differs from the
    // source's.
    EXPECT_NE(C->LazyRef.GetUniqueID(), Tree.C->LazyRef.GetUniqueID());
    EXPECT_EQ(C->LazyRef.GetUniqueID().FindTarget(), A);
}

// A null name keeps the source's name only when the outer holds no object by that name. Home
// already holds Source and Taken holds a node named Named, so both get another name. The
// empty-string case also uses Home, so it only shows the name differs from the source's and can be
// found.
TEST_F(DuplicationTest, CloneNamesTheCopy)
{
    UPackage* Home = MakePackage(TEXT("/Temp/DupTest_NamesHome"));
    UPackage* Free = MakePackage(TEXT("/Temp/DupTest_NamesFree"));
    UPackage* Taken = MakePackage(TEXT("/Temp/DupTest_NamesTaken"));
    UDupTestNode* Source = MakeNode(Home, TEXT("Named"), 5);
    // Created only to occupy the name "Named" inside Taken.
    MakeNode(Taken, TEXT("Named"), 6);

    struct FCase
    {
        const TCHAR* Label;
        UObject* Outer;
        const TCHAR* Name;
        bool bKeepsSourceName;
    };
    const FCase Cases[] = {
        {TEXT("free outer"), Free, nullptr, true},
        {TEXT("same outer"), Home, nullptr, false},
        {TEXT("name taken"), Taken, nullptr, false},
        {TEXT("empty text"), Home, TEXT(""), false},
    };
    for (const FCase& Case : Cases)
    {
        UObject* Copy = CloneObjectDeep(Source, Case.Outer, Case.Name);
        ASSERT_NE(Copy, nullptr) << ToTestUtf8(Case.Label);
        EXPECT_NE(Copy, Source) << ToTestUtf8(Case.Label);
        EXPECT_EQ(Copy->GetOuter(), Case.Outer) << ToTestUtf8(Case.Label);
        EXPECT_EQ(Copy->GetFName() == Source->GetFName(), Case.bKeepsSourceName) << ToTestUtf8(Case.Label);
        // The copy is registered under its outer by its name, so a lookup by that name finds
        // exactly it.
        EXPECT_EQ(StaticFindObjectFast(nullptr, Case.Outer, Copy->GetFName()), Copy) << ToTestUtf8(Case.Label);
        EXPECT_EQ(static_cast<UDupTestNode*>(Copy)->Value, 5) << ToTestUtf8(Case.Label);
    }

    UObject* Given = CloneObjectDeep(Source, Home, TEXT("GivenName"));
    EXPECT_EQ(Given->GetFName(), FName(TEXT("GivenName")));
    EXPECT_EQ(Given->GetOuter(), Home);

    // The play-session mode reaches the hook.
    UDupTestNode* ForPlay = static_cast<UDupTestNode*>(CloneObjectDeep(Source, Free, TEXT("ForPlay"), RF_AllFlags, nullptr, 1));
    EXPECT_TRUE(ForPlay->bLastForPlaySession);
}

// KeepFlagsMask drops RF_Standalone from the root's copy, and ExtraFlags adds RF_Transient to
// every copy. Sub never had RF_Standalone, so only the root's copy shows that drop.
TEST_F(DuplicationTest, FlagMasksShapeTheCopiesFlags)
{
    UPackage* Source = MakePackage(TEXT("/Temp/DupTest_FlagsSource"));
    UPackage* Dest = MakePackage(TEXT("/Temp/DupTest_FlagsDest"));
    UDupTestNode* Root = MakeNode(Source, TEXT("FlagRoot"), 1, RF_Public | RF_Standalone | RF_Transactional);
    UDupTestNode* Sub = MakeNode(Root, TEXT("FlagSub"), 2, RF_Public | RF_Transactional);
    Root->Peer = Sub;
    // The source root stays in the root set while it is copied, to show that RF_RootSet does not
    // pass to the copy even though the mask keeps every other flag.
    Root->AddToRoot();

    TMap<UObject*, UObject*> Created;
    FDuplicationParameters Parameters(Root, Dest);
    Parameters.KeepFlagsMask = RF_AllFlags & ~RF_Standalone;
    Parameters.ExtraFlags = RF_Transient;
    Parameters.OutCreatedObjects = &Created;
    UObject* RootCopy = DuplicateObjectTree(Parameters);
    UObject* SubCopy = CopyOf(Created, Sub);
    Root->RemoveFromRoot();

    ASSERT_NE(SubCopy, nullptr);
    EXPECT_TRUE(RootCopy->HasAllFlags(EObjectFlags(RF_Public | RF_Transactional | RF_Transient)));
    EXPECT_FALSE(RootCopy->HasAnyFlags(EObjectFlags(RF_Standalone | RF_RootSet)));
    EXPECT_TRUE(SubCopy->HasAllFlags(EObjectFlags(RF_Public | RF_Transactional | RF_Transient)));
    EXPECT_FALSE(SubCopy->HasAnyFlags(RF_RootSet));
}

// Seeding Tree.B with Stand makes every reference to B resolve to Stand, and B itself is not
// copied. Created then holds Root, A and C (3 entries). Stand keeps its value, outer and hook
// counters.
TEST_F(DuplicationTest, SeedMapRedirectsAndForces)
{
    UPackage* Source = MakePackage(TEXT("/Temp/DupTest_SeedSource"));
    UPackage* External = MakePackage(TEXT("/Temp/DupTest_SeedExternal"));
    UPackage* Dest = MakePackage(TEXT("/Temp/DupTest_SeedDest"));
    const FDupTree Tree = MakeTree(Source, External);
    UDupTestNode* Stand = MakeNode(External, TEXT("StandIn"), 99);

    TMap<UObject*, UObject*> Created;
    FDuplicationParameters Parameters(Tree.Root, Dest);
    Parameters.SeedMap.Add(Tree.B, Stand);
    Parameters.OutCreatedObjects = &Created;
    UDupTestNode* Root = static_cast<UDupTestNode*>(DuplicateObjectTree(Parameters));

    UDupTestNode* A = CopyOf(Created, Tree.A);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->Peer, Stand);
    EXPECT_EQ(Root->Children[1], Stand);
    EXPECT_FALSE(Created.Contains(Tree.B));
    // B is never written; the others are copied as usual.
    EXPECT_EQ(Root->Peer, A);
    ASSERT_NE(CopyOf(Created, Tree.C), nullptr);
    EXPECT_EQ(Root->Children[2], CopyOf(Created, Tree.C));
    EXPECT_EQ(Created.Num(), 3);
    EXPECT_EQ(Stand->PostDuplicateCalls, 0);
    EXPECT_EQ(Stand->Value, 99);
    EXPECT_EQ(Stand->GetOuter(), External);
}

// Each node's Peer is node (Index*7+3)%300. Since 7 and 300 share no factor, every node is some
// peer's target exactly once; for example, index 299 points at 2096%300 = 296. Indices 2, 5, 8 and
// so on nest inside the node before them.
TEST_F(DuplicationTest, EveryReferenceMapsToItsOwnCopyAmongManyObjects)
{
    UPackage* Source = MakePackage(TEXT("/Temp/DupTest_ManySource"));
    UPackage* Dest = MakePackage(TEXT("/Temp/DupTest_ManyDest"));
    constexpr int32 Count = 300;
    UDupTestNode* Root = MakeNode(Source, TEXT("ManyRoot"), -1);
    TArray<UDupTestNode*> Nodes;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        // Every third node nests inside the previous one, so outers vary too.
        UObject* Outer = (Index % 3 == 2) ? static_cast<UObject*>(Nodes.Last()) : static_cast<UObject*>(Root);
        // A null name leaves the name to NewObject; the copies must still match the source names.
        Nodes.Add(MakeNode(Outer, nullptr, Index));
    }
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Nodes[Index]->Peer = Nodes[(Index * 7 + 3) % Count];
        Root->Children.Add(Nodes[Index]);
    }

    TMap<UObject*, UObject*> Created;
    FDuplicationParameters Parameters(Root, Dest);
    Parameters.OutCreatedObjects = &Created;
    UDupTestNode* RootCopy = static_cast<UDupTestNode*>(DuplicateObjectTree(Parameters));

    ASSERT_EQ(RootCopy->Children.Num(), Count);
    // All 300 nodes plus the root, which gives 301.
    EXPECT_EQ(Created.Num(), Count + 1);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        UDupTestNode* Copy = static_cast<UDupTestNode*>(RootCopy->Children[Index]);
        ASSERT_NE(Copy, nullptr);
        ASSERT_EQ(Copy, CopyOf(Created, Nodes[Index])) << Index;
        EXPECT_EQ(Copy->Value, Index);
        EXPECT_EQ(Copy->GetFName(), Nodes[Index]->GetFName());
        // A nested node's outer maps to its predecessor's copy; every other node's outer maps to
        // RootCopy.
        EXPECT_EQ(Copy->GetOuter(), CopyOf(Created, Nodes[Index]->GetOuter())) << Index;
        EXPECT_EQ(Copy->Peer, CopyOf(Created, Nodes[(Index * 7 + 3) % Count])) << Index;
    }
}

// The writer stores a reference as the object's raw address over sizeof(UObject*) bytes. The
// reader looks each stored address up in the annotation and returns the object recorded there.
TEST_F(DuplicationTest, ObjectReferencesAreStoredAtFullWidth)
{
    UPackage* Package = MakePackage(TEXT("/Temp/DupTest_Width"));
    UDupTestNode* Source = MakeNode(Package, TEXT("WidthSource"), 1);
    UDupTestNode* Low = MakeNode(Package, TEXT("WidthLow"), 2);
    UDupTestNode* High = MakeNode(Package, TEXT("WidthHigh"), 3);

    FDuplicatedObjectAnnotation Annotation;
    TArray<uint8> Buffer;
    FDuplicateDataWriter Writer(Annotation, Buffer, Source, Source, RF_AllFlags, 0, nullptr, 0);
    UObject* Reference = Source;
    Writer << Reference;

    // One reference writes exactly pointer-width bytes and nothing else.
    ASSERT_EQ(Buffer.Num(), int32(sizeof(UObject*)));
    UPTRINT Stored = 0;
    std::memcpy(&Stored, Buffer.GetData(), sizeof(Stored));
    EXPECT_EQ(Stored, reinterpret_cast<UPTRINT>(Source));

    // A second record whose address differs from the first only in bit 32 must not alias
    // it. The address is only a key: the reader never follows it.
    const UPTRINT Aliased = Stored ^ (UPTRINT(1) << 32);
    // Appends a second record by hand, so the buffer holds two addresses back to back.
    Buffer.AddUninitialized(int32(sizeof(Aliased)));
    std::memcpy(Buffer.GetData() + sizeof(Stored), &Aliased, sizeof(Aliased));
    Annotation.AddAnnotation(reinterpret_cast<const UObjectBase*>(Aliased), FDuplicatedObject(High));
    // Source maps to Low and the aliased address maps to High. Reading in order must therefore
    // give Low, then High.
    Annotation.AddAnnotation(Source, FDuplicatedObject(Low));

    FDuplicateDataReader Reader(Annotation, Buffer, 0);
    UObject* First = nullptr;
    UObject* Second = nullptr;
    Reader << First << Second;
    EXPECT_EQ(First, Low);
    EXPECT_EQ(Second, High);
    // Both records are consumed and nothing is left over.
    EXPECT_EQ(Reader.GetPosition(), Reader.GetTotalSize());
    // Clears the entries, including the made-up address, before the annotation goes out of scope.
    Annotation.RemoveAllAnnotations();
}

// The writer reports saving and persistent. Its port flags hold the given 0x20 plus 0x1000, and
// the reader also carries 0x1000. The writer lists the root source as its first object still to
// serialize.
TEST_F(DuplicationTest, ArchivesIdentifyThemselvesAndRefuseOverreads)
{
    UPackage* Package = MakePackage(TEXT("/Temp/DupTest_Archives"));
    UDupTestNode* Source = MakeNode(Package, TEXT("ArchiveSource"), 1);
    FDuplicatedObjectAnnotation Annotation;
    TArray<uint8> Buffer;
    FDuplicateDataWriter Writer(Annotation, Buffer, Source, Source, RF_AllFlags, 0, nullptr, 0x20);
    EXPECT_TRUE(Writer.IsSaving());
    EXPECT_TRUE(Writer.IsPersistent());
    EXPECT_TRUE(Writer.HasAllPortFlags(0x20 | 0x1000));
    EXPECT_EQ(Writer.GetDebugName(), FString(TEXT("FDuplicateDataWriter")));
    ASSERT_EQ(Writer.UnserializedObjects.Num(), 1);
    EXPECT_EQ(Writer.UnserializedObjects[0], Source);

    int32 Word = 42;
    Writer << Word;
    FDuplicateDataReader Reader(Annotation, Buffer, 0);
    EXPECT_TRUE(Reader.IsLoading());
    EXPECT_TRUE(Reader.HasAllPortFlags(0x1000));
    EXPECT_EQ(Reader.GetDebugName(), FString(TEXT("FDuplicateDataReader")));
    int32 ReadBack = 0;
    Reader << ReadBack;
    EXPECT_EQ(ReadBack, 42);
    // Reading past the one written word ends the process with exit code 3 and this message. gtest
    // runs the statement in a child process, so this reader is not changed.
    EXPECT_EXIT(
        {
            int32 Extra = 0;
            Reader << Extra;
        },
        testing::ExitedWithCode(3), "FDuplicateDataReader Overread");
    Annotation.RemoveAllAnnotations();
}

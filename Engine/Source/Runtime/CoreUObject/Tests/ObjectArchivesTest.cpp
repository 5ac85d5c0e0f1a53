// Object-aware archives (asset and lazy references, in-process object copies, memory
// counting, owned buffers) and the subobject instancing graph.
#include "Serialization/MemoryArchive.h"
#include "UObject/AssetPtr.h"
#include "UObject/Class.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/SubobjectInstanceGraph.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

class UArchiveTestObject : public UObject
{
    VT_DECLARE_CLASS(UArchiveTestObject, UObject, 0, 0, "/Script/ObjectArchivesTests", "Engine")
public:
    explicit UArchiveTestObject(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    FName Label;
    UObject* Link = nullptr;
    FAssetPtr Asset;
    FLazyObjectPtr Lazy;
    int32 Count = 0;

    void Serialize(FArchive& Ar) override
    {
        Ar << Label << Link;
        Ar.SerializeAssetPtr(Asset);
        Ar.SerializeLazyObjectPtr(Lazy);
        Ar << Count;
        Ar.CountBytes(SIZE_T(Count), SIZE_T(Count) * 2);
    }
};
VT_IMPLEMENT_CLASS(UArchiveTestObject, UObject,
    VT_PROPERTY(Count, 0))

namespace
{
// A loading or saving object archive that records the objects it is handed.
class FRecordingArchive : public FArchiveUObject
{
public:
    TArray<UObject*> Seen;
    UObject* Replacement = nullptr;

    FArchive& SerializeObject(UObject*& Value) override
    {
        Seen.Add(Value);
        if (IsLoading())
        {
            Value = Replacement;
        }
        return *this;
    }
};

class ObjectArchivesTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    void TearDown() override
    {
        GClientFlag = true;
        GServerFlag = true;
    }

    static UArchiveTestObject* Make(UObject* Outer, const TCHAR* Name)
    {
        return NewObject<UArchiveTestObject>(Outer, UArchiveTestObject::StaticClass(), FName(Name));
    }
};
} // namespace

TEST_F(ObjectArchivesTest, WriterAndReaderCopyAnObjectInProcess)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesCopy"));
    UArchiveTestObject* Target = Make(Package, TEXT("Target"));
    UArchiveTestObject* Source = Make(Package, TEXT("Source"));
    Source->Label = FName(TEXT("Label"), 4);
    Source->Link = Target;
    Source->Asset = Target;
    Source->Lazy = Target;
    Source->Count = 9;

    TArray<uint8> Bytes;
    FObjectWriter Writer(Source, Bytes);
    EXPECT_TRUE(Writer.IsSaving());
    EXPECT_FALSE(Writer.IsPersistent());
    EXPECT_EQ(Writer.GetDebugName(), FString(TEXT("FObjectWriter")));

    // The name is three words: index, index again, number.
    ASSERT_GE(Bytes.Num(), 12);
    int32 Words[3];
    memcpy(Words, Bytes.GetData(), sizeof(Words));
    EXPECT_EQ(Words[0], Source->Label.GetComparisonIndex());
    EXPECT_EQ(Words[1], Source->Label.GetComparisonIndex());
    EXPECT_EQ(Words[2], 4);
    // The middle word is not read back.
    const int32 Garbage = 0x7FFF1234;
    memcpy(Bytes.GetData() + 4, &Garbage, sizeof(Garbage));

    UArchiveTestObject* Copy = Make(Package, TEXT("Copy"));
    FObjectReader Reader(Copy, Bytes);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_EQ(Copy->Label, Source->Label);
    EXPECT_EQ(Copy->Link, Target);
    // Asset pointers travel by path and come back unresolved; lazy ones by GUID.
    EXPECT_EQ(Copy->Asset.GetUniqueID(), FStringAssetReference(Target));
    EXPECT_EQ(Copy->Asset.GetTagAtLastTest(), 0);
    FAssetPtr::InvalidateTag();
    FLazyObjectPtr::InvalidateTag();
    EXPECT_EQ(Copy->Asset.Get(), Target);
    EXPECT_TRUE(Copy->Lazy.GetUniqueID().IsValid());
    EXPECT_EQ(Copy->Lazy.GetUniqueID(), Source->Lazy.GetUniqueID());
    EXPECT_EQ(Copy->Lazy.Get(), Target);
    EXPECT_EQ(Copy->Count, 9);
}

TEST_F(ObjectArchivesTest, ReaderRefusesNameIndexOutsideTheTable)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesBadName"));
    UArchiveTestObject* Source = Make(Package, TEXT("Source"));
    Source->Label = FName(TEXT("Fine"));
    TArray<uint8> Bytes;
    FObjectWriter Writer(Source, Bytes);
    const int32 BadIndex = 0x7FFFFFF0;
    memcpy(Bytes.GetData(), &BadIndex, sizeof(BadIndex));

    UArchiveTestObject* Copy = Make(Package, TEXT("Copy"));
    Copy->Label = FName(TEXT("Before"));
    FObjectReader Reader(Copy, Bytes);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_TRUE(Copy->Label.IsNone());
}

TEST_F(ObjectArchivesTest, AssetPointerThroughObjectArchive)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesAsset"));
    UArchiveTestObject* Target = Make(Package, TEXT("Target"));

    // Empty path, no object: a null object is serialized and loading resets the pointer.
    {
        FRecordingArchive Ar;
        Ar.SetIsLoading(true);
        FAssetPtr Pointer;
        Ar.SerializeAssetPtr(Pointer);
        ASSERT_EQ(Ar.Seen.Num(), 1);
        EXPECT_EQ(Ar.Seen[0], nullptr);
        EXPECT_EQ(Pointer.GetWeakPtr().GetObjectIndex(), -1);
        EXPECT_EQ(Pointer.GetTagAtLastTest(), 0);
        EXPECT_FALSE(Pointer.GetUniqueID().IsValid());
    }
    // A path that names a loaded object is resolved before it is serialized; loading
    // stores whatever the archive produced.
    {
        FRecordingArchive Ar;
        Ar.SetIsLoading(true);
        UArchiveTestObject* Other = Make(Package, TEXT("Other"));
        Ar.Replacement = Other;
        FAssetPtr Pointer;
        Pointer = FStringAssetReference(Target->GetPathName());
        FAssetPtr::InvalidateTag();
        Ar.SerializeAssetPtr(Pointer);
        ASSERT_EQ(Ar.Seen.Num(), 1);
        EXPECT_EQ(Ar.Seen[0], Target);
        EXPECT_EQ(Pointer.Get(), Other);
        EXPECT_EQ(Pointer.GetUniqueID(), FStringAssetReference(Other));
        EXPECT_EQ(Pointer.GetTagAtLastTest(), FAssetPtr::GetCurrentTag());
    }
    // A collector that does not modify references leaves both kinds alone, unreported.
    {
        FRecordingArchive Ar;
        Ar.SetIsLoading(true);
        Ar.SetIsObjectReferenceCollector(true);
        FAssetPtr Asset = Target;
        FLazyObjectPtr Lazy = Target;
        const FPersistentObjectGuid Guid = Lazy.GetUniqueID();
        Ar.SerializeAssetPtr(Asset);
        Ar.SerializeLazyObjectPtr(Lazy);
        EXPECT_EQ(Ar.Seen.Num(), 0);
        EXPECT_EQ(Asset.Get(), Target);
        EXPECT_EQ(Lazy.GetUniqueID(), Guid);
    }
    // A saving archive that does not modify references keeps the pointer as it is.
    {
        FRecordingArchive Ar;
        Ar.SetIsSaving(true);
        FAssetPtr Pointer = Target;
        Ar.SerializeAssetPtr(Pointer);
        ASSERT_EQ(Ar.Seen.Num(), 1);
        EXPECT_EQ(Ar.Seen[0], Target);
        EXPECT_EQ(Pointer.Get(), Target);
    }
}

TEST_F(ObjectArchivesTest, LazyPointerThroughObjectArchive)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesLazy"));
    UArchiveTestObject* Target = Make(Package, TEXT("Target"));

    FRecordingArchive Ar;
    Ar.SetIsLoading(true);
    Ar.Replacement = Target;
    FLazyObjectPtr Pointer;
    Ar.SerializeLazyObjectPtr(Pointer);
    ASSERT_EQ(Ar.Seen.Num(), 1);
    EXPECT_EQ(Ar.Seen[0], nullptr);
    // Loading stores the object with a GUID made for it.
    EXPECT_EQ(Pointer.Get(), Target);
    EXPECT_TRUE(Pointer.GetUniqueID().IsValid());
    EXPECT_EQ(Pointer.GetUniqueID(), FPersistentObjectGuid(Target));

    Ar.Replacement = nullptr;
    Ar.SerializeLazyObjectPtr(Pointer);
    EXPECT_EQ(Ar.Seen.Last(), Target);
    EXPECT_FALSE(Pointer.GetUniqueID().IsValid());
    EXPECT_EQ(Pointer.GetWeakPtr().GetObjectIndex(), -1);
    EXPECT_EQ(Pointer.GetTagAtLastTest(), 0);
}

TEST_F(ObjectArchivesTest, CountMemAndBufferArchive)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesCount"));
    UArchiveTestObject* Object = Make(Package, TEXT("Counted"));
    Object->Count = 40;
    FArchiveCountMem Counter(Object);
    EXPECT_TRUE(Counter.IsCountingMemory());
    EXPECT_EQ(Counter.Num, 40u);
    EXPECT_EQ(Counter.Max, 80u);
    EXPECT_EQ(Counter.GetDebugName(), FString(TEXT("FArchiveCountMem")));

    FBufferArchive Buffer(true);
    EXPECT_TRUE(Buffer.IsSaving());
    EXPECT_TRUE(Buffer.IsPersistent());
    int32 Value = 0x01020304;
    Buffer << Value;
    ASSERT_EQ(Buffer.Num(), 4);
    int32 Back = 0;
    memcpy(&Back, Buffer.GetBytes().GetData(), 4);
    EXPECT_EQ(Back, Value);
    EXPECT_EQ(Buffer.GetDebugName(), FString(TEXT("FBufferArchive")));
}

TEST_F(ObjectArchivesTest, GraphRootAndInstances)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesGraph"));
    UArchiveTestObject* Root = Make(Package, TEXT("Root"));
    UArchiveTestObject* Inner = Make(Root, TEXT("Inner"));
    UObject* ClassDefault = UArchiveTestObject::StaticClass()->GetDefaultObject();

    FSubobjectInstanceGraph Graph;
    EXPECT_TRUE(Graph.InstancingAllowed);
    EXPECT_FALSE(FSubobjectInstanceGraph(true).InstancingAllowed);
    Graph.AddObject(Root);
    EXPECT_EQ(Graph.InstanceRoot, Root);
    EXPECT_EQ(Graph.TemplateRoot, ClassDefault);
    EXPECT_FALSE(Graph.RootIsArchetype);
    EXPECT_EQ(Graph.FindDestination(ClassDefault), Root);

    // A second AddObject records an instance of the archetype (here also the class default).
    Graph.AddObject(Inner);
    EXPECT_EQ(Graph.InstanceRoot, Root);
    EXPECT_EQ(Graph.FindDestination(ClassDefault), Inner);
    EXPECT_EQ(Graph.FindDestination(Package), nullptr);

    FSubobjectInstanceGraph Rooted(Root);
    EXPECT_EQ(Rooted.InstanceRoot, Root);
    EXPECT_TRUE(Rooted.InstancingAllowed);
}

TEST_F(ObjectArchivesTest, ResolveSubobjectCases)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesResolve"));
    UArchiveTestObject* TemplateRoot = Make(Package, TEXT("TemplateRoot"));
    UArchiveTestObject* TemplateSub = Make(TemplateRoot, TEXT("Sub"));
    UArchiveTestObject* Outside = Make(Package, TEXT("Outside"));
    UArchiveTestObject* Instance = Make(Package, TEXT("Instance"));
    UArchiveTestObject* InstanceSub = Make(Instance, TEXT("Sub"));
    UObject* const Unchanged = FSubobjectInstanceGraph::LeaveUnchanged();

    FSubobjectInstanceGraph Graph;
    Graph.InstanceRoot = Instance;
    Graph.TemplateRoot = TemplateRoot;
    Graph.InstanceOfTemplate.Add(TemplateRoot, Instance);

    // Null source or value: nothing to do.
    EXPECT_EQ(Graph.ResolveSubobject(nullptr, TemplateSub, Instance, false, false), Unchanged);
    EXPECT_EQ(Graph.ResolveSubobject(TemplateSub, nullptr, Instance, false, false), Unchanged);
    // A source outside the template root whose value does not belong to the current
    // object's archetype stays as it is.
    EXPECT_EQ(Graph.ResolveSubobject(Outside, Outside, Instance, false, false), Unchanged);
    // The root itself counts as inside only when self references are allowed.
    EXPECT_EQ(Graph.ResolveSubobject(TemplateRoot, TemplateRoot, Instance, true, true), Instance);
    EXPECT_EQ(Graph.ResolveSubobject(TemplateRoot, TemplateRoot, Instance, true, false), Unchanged);
    // Inside, not recorded, creation forbidden.
    EXPECT_EQ(Graph.ResolveSubobject(TemplateSub, TemplateSub, Instance, true, false), Unchanged);
    // A value already owned by the current object is kept.
    EXPECT_EQ(Graph.ResolveSubobject(TemplateSub, InstanceSub, Instance, false, false), InstanceSub);
    // Wanted on this side: the existing object of that name inside the outer's instance.
    EXPECT_EQ(Graph.ResolveSubobject(TemplateSub, TemplateSub, Instance, false, false), InstanceSub);
    // A recorded destination wins.
    Graph.InstanceOfTemplate.Add(TemplateSub, InstanceSub);
    EXPECT_EQ(Graph.ResolveSubobject(TemplateSub, TemplateSub, Package, true, false), InstanceSub);
    Graph.InstanceOfTemplate.Remove(TemplateSub);

    // Neither client nor server: the reference is cleared.
    GClientFlag = false;
    GServerFlag = false;
    EXPECT_EQ(Graph.ResolveSubobject(TemplateSub, TemplateSub, Instance, false, false), nullptr);
}

TEST_F(ObjectArchivesTest, ResolveCreatesMissingInstanceInsideOuterInstance)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesCreate"));
    UArchiveTestObject* TemplateRoot = Make(Package, TEXT("TemplateRoot"));
    UArchiveTestObject* TemplateSub = Make(TemplateRoot, TEXT("Piece"));
    TemplateSub->Count = 5;
    UArchiveTestObject* Instance = Make(Package, TEXT("Instance"));

    FSubobjectInstanceGraph Graph;
    Graph.InstanceRoot = Instance;
    Graph.TemplateRoot = TemplateRoot;
    Graph.InstanceOfTemplate.Add(TemplateRoot, Instance);

    UObject* Made = Graph.ResolveSubobject(TemplateSub, TemplateSub, Instance, false, false);
    ASSERT_NE(Made, nullptr);
    ASSERT_NE(Made, FSubobjectInstanceGraph::LeaveUnchanged());
    EXPECT_EQ(Made->GetOuter(), Instance);
    EXPECT_EQ(Made->GetFName(), FName(TEXT("Piece")));
    EXPECT_EQ(static_cast<UArchiveTestObject*>(Made)->Count, 5);

    // An outer without a recorded instance leaves the reference unchanged.
    UArchiveTestObject* Deeper = Make(TemplateSub, TEXT("Deeper"));
    FSubobjectInstanceGraph Fresh;
    Fresh.InstanceRoot = Instance;
    Fresh.TemplateRoot = TemplateRoot;
    Fresh.InstanceOfTemplate.Add(TemplateRoot, Instance);
    EXPECT_EQ(Fresh.ResolveSubobject(Deeper, Deeper, Instance, false, false), FSubobjectInstanceGraph::LeaveUnchanged());
}

TEST_F(ObjectArchivesTest, InstanceReferenceValueRules)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ObjectArchivesReference"));
    UArchiveTestObject* TemplateRoot = Make(Package, TEXT("TemplateRoot"));
    UArchiveTestObject* TemplateSub = Make(TemplateRoot, TEXT("Sub"));
    UArchiveTestObject* Instance = Make(Package, TEXT("Instance"));
    UArchiveTestObject* InstanceSub = Make(Instance, TEXT("Sub"));

    FSubobjectInstanceGraph Graph;
    Graph.InstanceRoot = Instance;
    Graph.TemplateRoot = TemplateRoot;
    Graph.InstanceOfTemplate.Add(TemplateRoot, Instance);
    Graph.InstanceOfTemplate.Add(TemplateSub, InstanceSub);

    // Not instanced and no self reference: the value stays.
    EXPECT_EQ(Graph.InstanceReferenceValue(TemplateSub, TemplateSub, Instance, false, false, false), TemplateSub);
    // Instanced: the recorded instance.
    EXPECT_EQ(Graph.InstanceReferenceValue(TemplateSub, TemplateSub, Instance, false, true, false), InstanceSub);
    // No template: the value stands for itself.
    EXPECT_EQ(Graph.InstanceReferenceValue(nullptr, TemplateSub, Instance, false, true, false), InstanceSub);
    // Instancing disabled: the value stays.
    FSubobjectInstanceGraph Disabled(true);
    EXPECT_EQ(Disabled.InstanceReferenceValue(TemplateSub, TemplateSub, Instance, false, true, false), TemplateSub);
    // A value inside the owner's archetype chain with no template is cleared.
    UObject* ClassDefault = UArchiveTestObject::StaticClass()->GetDefaultObject();
    UArchiveTestObject* DefaultsSub = Make(ClassDefault, TEXT("DefaultsSub"));
    EXPECT_EQ(Graph.InstanceReferenceValue(nullptr, DefaultsSub, Instance, false, true, false), nullptr);
}

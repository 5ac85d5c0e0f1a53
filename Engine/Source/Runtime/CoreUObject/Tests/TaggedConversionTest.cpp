// Values whose property changed kind since they were written, structures read under a new
// name, and the script-property step of object serialization.
#include "UObject/PropertyHeader.h"

#include "PackageTestSupport.h"

#include "Internationalization/Text.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/AssetPtr.h"
#include "UObject/Class.h"
#include "UObject/LoadErrors.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/PropertyObject.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <functional>

// ---- test types ----

struct FTaggedOldPoint
{
    // X and Y match FTaggedNewPoint field for field, yet the redirect test expects data saved
    // under FTaggedNewPoint to be skipped when read into this struct, so equal layouts alone do
    // not let one struct's value fill the other.
    int32 X = 0;
    int32 Y = 0;
};
VT_REFLECTED_STRUCT(FTaggedOldPoint)
VT_IMPLEMENT_STRUCT(FTaggedOldPoint, "/Script/TaggedConversionTests", 0,
    VT_PROPERTY(X, CPF_Edit)
    VT_PROPERTY(Y, CPF_Edit))

struct FTaggedNewPoint
{
    int32 X = 0;
    int32 Y = 0;
};
VT_REFLECTED_STRUCT(FTaggedNewPoint)
VT_IMPLEMENT_STRUCT(FTaggedNewPoint, "/Script/TaggedConversionTests", 0,
    VT_PROPERTY(X, CPF_Edit)
    VT_PROPERTY(Y, CPF_Edit))

class UTaggedRoundTripThing : public UObject
{
    // Only used as a named object under the test package: the object-reference cases write its
    // path name and expect to resolve that path back to the same object, while its own fields are
    // never read in this file.
    VT_DECLARE_CLASS(UTaggedRoundTripThing, UObject, 0, 0, "/Script/TaggedConversionTests", "Engine")
public:
    explicit UTaggedRoundTripThing(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
    int32 Count = 5;
    FString Label = TEXT("default label");
    bool bFlag = false;
    int32 Numbers[3] = {1, 2, 3};
    UObject* Ref = nullptr;
};
VT_IMPLEMENT_CLASS(UTaggedRoundTripThing, UObject,
    VT_PROPERTY(Count, CPF_Edit)
    VT_PROPERTY(Label, CPF_Edit)
    VT_PROPERTY(bFlag, CPF_Edit)
    VT_PROPERTY(Numbers, CPF_Edit)
    VT_PROPERTY(Ref, CPF_Edit))

namespace
{
// Memory archives that store names as their text, objects and asset pointers as path names.
class FPathWriter : public FMemoryWriter
{
public:
    using FMemoryWriter::FMemoryWriter;
    // None is written as the empty string and the reader maps an empty string back to FName(), so
    // every tag name travels as plain text; this is what lets a test build a tag stream by hand
    // with the same writer.
    FArchive& SerializeName(FName& Value) override
    {
        FString Text = Value.IsNone() ? FString() : Value.ToString();
        return *this << Text;
    }
    FArchive& SerializeObject(UObject*& Value) override
    {
        // A null reference is written as an empty path, which the reader turns back into null
        // without a lookup.
        FString Path = Value ? Value->GetPathName() : FString();
        return *this << Path;
    }
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override
    {
        // The asset pointer is stored as the text of its unique ID; the object-into-asset-pointer
        // case expects that text to equal the object's path name, so both kinds share one written
        // form.
        FString Path = Value.GetUniqueID().ToString();
        return *this << Path;
    }
};

class FPathReader : public FMemoryReader
{
public:
    using FMemoryReader::FMemoryReader;
    FArchive& SerializeName(FName& Value) override
    {
        FString Text;
        *this << Text;
        Value = Text.IsEmpty() ? FName() : FName(*Text);
        return *this;
    }
    FArchive& SerializeObject(UObject*& Value) override
    {
        FString Path;
        *this << Path;
        // A path is looked up with no outer; a path that names no loaded object gives null.
        Value = Path.IsEmpty() ? nullptr : StaticFindObject(UObject::StaticClass(), nullptr, *Path);
        return *this;
    }
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override
    {
        FString Path;
        *this << Path;
        // Unlike SerializeObject, no lookup happens here: the pointer is rebuilt from the path
        // text, and whether it resolves is only seen when a test calls Get.
        Value = FStringAssetReference(Path);
        return *this;
    }
};

class TaggedConversion : public ::testing::Test
{
protected:
    // Runs once before the suite: the object system is started only if it is not already running,
    // then the compiled-in registrations are processed so the reflected types declared above can
    // be found.
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    void SetUp() override
    {
        // SetUp runs before every test, so the object named Target is looked up first and reused
        // instead of creating a second object with the same name in the same package.
        Package = CreatePackage(nullptr, TEXT("/Temp/TaggedConversionTest"));
        Target = FindObject<UTaggedRoundTripThing>(Package, TEXT("Target"));
        if (Target == nullptr)
        {
            Target = NewObject<UTaggedRoundTripThing>(Package, UTaggedRoundTripThing::StaticClass(),
                                                      FName(TEXT("Target")), RF_Public);
        }
    }

    // Each case of the conversion test makes two structs with the same base names, so
    // MakeUniqueObjectName gives every call a fresh name in the package.
    UStruct* MakeStruct(const TCHAR* Name)
    {
        return NewObject<UStruct>(Package, UStruct::StaticClass(),
                                  MakeUniqueObjectName(Package, UStruct::StaticClass(), FName(Name)));
    }

    template <class T>
    static UProperty* Add(UStruct* Owner, const TCHAR* Name)
    {
        // The property kind comes from the reflection trait for T, and the last argument is the
        // element count, here a single element.
        return CreatePropertyOfType(Owner, FName(Name), VtReflection::TPropertyTypeOf<T>::Type, 0, 0, 1);
    }

    // Add chooses the kind from T alone and cannot say which class an object-kind property points
    // at; this builds it directly, e.g. an object reference limited to UPackage for the
    // wrong-class case.
    template <class T>
    static T* AddObjectKind(UObject* Owner, const TCHAR* Name, UClass* PropertyClass)
    {
        return new (Owner, FName(Name), RF_Public) T(FObjectInitializer(), EC_CppProperty, 0, 0, PropertyClass);
    }

    // An array property whose elements are of kind T.
    template <class T>
    static UArrayProperty* AddObjectKindArray(UStruct* Owner, const TCHAR* Name, UClass* PropertyClass)
    {
        UArrayProperty* Array =
            new (Owner, FName(Name), RF_Public) UArrayProperty(FObjectInitializer(), EC_CppProperty, 0, 0);
        // The element property is created with the array property as its outer, under the same
        // name as the array.
        AddObjectKind<T>(Array, Name, PropertyClass);
        return Array;
    }

    // Owns zeroed memory of the linked structure size and constructs one instance in it; the
    // destructor destroys that instance. Every test calls StaticLink on the struct before building
    // an FInstance from it.
    struct FInstance
    {
        UStruct* Struct;
        TArray<uint8> Memory;
        explicit FInstance(UStruct* InStruct) : Struct(InStruct)
        {
            Memory.AddZeroed(Struct->GetStructureSize());
            Struct->InitInstances(Memory.GetData(), 1);
        }
        ~FInstance() { Struct->DestroyInstances(Memory.GetData(), 1); }
        template <class T>
        T& At(UProperty* Property)
        {
            // T must match the property's kind; the pointer is the property's offset inside
            // Memory.
            return *Property->ContainerPtrToValuePtr<T>(Memory.GetData());
        }
    };

    static TArray<uint8> Save(FInstance& Value)
    {
        TArray<uint8> Bytes;
        FPathWriter Writer(Bytes);
        // No defaults are passed, so nothing is left out for being equal to a default value; each
        // test reads back the values it set.
        Value.Struct->SerializeInstanceTagged(Writer, Value.Memory.GetData(), nullptr, nullptr);
        return Bytes;
    }

    static bool Load(TArray<uint8>& Bytes, FInstance& Value)
    {
        FPathReader Reader(Bytes);
        // The struct itself is passed as the defaults struct, with no defaults memory.
        Value.Struct->SerializeInstanceTagged(Reader, Value.Memory.GetData(), Value.Struct, nullptr);
        // Load succeeds only with no archive error and every byte consumed, so a conversion or
        // skip that reads too few or too many bytes fails here even when the values look right.
        return !Reader.HasError() && Reader.GetPosition() == Bytes.Num();
    }

    UPackage* Package = nullptr;
    UTaggedRoundTripThing* Target = nullptr;
};
} // namespace

TEST_F(TaggedConversion, ValueOfChangedKindConvertsOrIsSkipped)
{
    // Each case writes Value with its old kind, then reads it into its new kind; Tail follows
    // the value and must always load, so a conversion that reads the wrong amount shows.
    struct FCase
    {
        const char* What;
        std::function<UProperty*(UStruct*)> MakeOld;
        std::function<void(UProperty*, void*)> SetOld;
        std::function<UProperty*(UStruct*)> MakeNew;
        // Optional; when set it presets the new value before the load, so Check can tell whether
        // the load overwrote it or left it alone.
        std::function<void(UProperty*, void*)> SetNewBefore;
        std::function<void(UProperty*, void*)> Check;
    };
    // Copied into locals so the case lambdas capture plain values instead of the fixture.
    UTaggedRoundTripThing* const Obj = Target;
    const FString TargetPath = Target->GetPathName();
    // In the null and unresolved cases the preset Obj must come back as null, so the value is
    // overwritten, not skipped. The wrong-class case expects null because the path names a
    // UTaggedRoundTripThing while the new property accepts only UPackage. The string-into-int32
    // case keeps its preset -5.
    const FCase Cases[] = {
        {"string into name", [](UStruct* S) { return Add<FString>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<FString*>(V) = TEXT("Alpha"); },
         [](UStruct* S) { return Add<FName>(S, TEXT("Value")); }, nullptr,
         [](UProperty*, void* V) { EXPECT_EQ(*static_cast<FName*>(V), FName(TEXT("Alpha"))); }},
        {"string into text", [](UStruct* S) { return Add<FString>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<FString*>(V) = TEXT("Beta"); },
         [](UStruct* S) { return Add<FText>(S, TEXT("Value")); }, nullptr,
         [](UProperty*, void* V) { EXPECT_EQ(static_cast<FText*>(V)->ToString(), FString(TEXT("Beta"))); }},
        {"text into string", [](UStruct* S) { return Add<FText>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<FText*>(V) = FText::FromString(TEXT("Gamma")); },
         [](UStruct* S) { return Add<FString>(S, TEXT("Value")); }, nullptr,
         [](UProperty*, void* V) { EXPECT_EQ(*static_cast<FString*>(V), FString(TEXT("Gamma"))); }},
        {"plain byte into int32", [](UStruct* S) { return Add<uint8>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<uint8*>(V) = 200; },
         [](UStruct* S) { return Add<int32>(S, TEXT("Value")); }, nullptr,
         [](UProperty*, void* V) { EXPECT_EQ(*static_cast<int32*>(V), 200); }},
        {"int32 zero into bool", [](UStruct* S) { return Add<int32>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<int32*>(V) = 0; },
         [](UStruct* S) { return Add<bool>(S, TEXT("Value")); },
         [](UProperty* P, void* V) { Cast<UBoolProperty>(P)->SetPropertyValue(V, true); },
         [](UProperty* P, void* V) { EXPECT_FALSE(Cast<UBoolProperty>(P)->GetPropertyValue(V)); }},
        {"object reference into asset pointer", [](UStruct* S) { return Add<UObject*>(S, TEXT("Value")); },
         [Obj](UProperty*, void* V) { *static_cast<UObject**>(V) = Obj; },
         [](UStruct* S) { return AddObjectKind<UAssetObjectProperty>(S, TEXT("Value"), UObject::StaticClass()); },
         nullptr,
         [Obj, TargetPath](UProperty*, void* V) {
             // The ID text should equal the path the writer stored for the object, and Get should
             // resolve that text back to the same live object.
             const FAssetPtr& Asset = *static_cast<FAssetPtr*>(V);
             EXPECT_EQ(Asset.GetUniqueID().ToString(), TargetPath);
             EXPECT_EQ(Asset.Get(), Obj);
         }},
        {"null object reference into asset pointer", [](UStruct* S) { return Add<UObject*>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<UObject**>(V) = nullptr; },
         [](UStruct* S) { return AddObjectKind<UAssetObjectProperty>(S, TEXT("Value"), UObject::StaticClass()); },
         [Obj](UProperty*, void* V) { *static_cast<FAssetPtr*>(V) = Obj; },
         [](UProperty*, void* V) {
             // Writing null gives an empty path, which must become an empty asset pointer and
             // replace the preset Obj.
             const FAssetPtr& Asset = *static_cast<FAssetPtr*>(V);
             EXPECT_FALSE(Asset.GetUniqueID().IsValid());
             EXPECT_EQ(Asset.Get(), nullptr);
         }},
        {"asset pointer into object reference",
         [](UStruct* S) { return AddObjectKind<UAssetObjectProperty>(S, TEXT("Value"), UObject::StaticClass()); },
         [Obj](UProperty*, void* V) { *static_cast<FAssetPtr*>(V) = Obj; },
         [](UStruct* S) { return Add<UObject*>(S, TEXT("Value")); }, nullptr,
         [Obj](UProperty*, void* V) { EXPECT_EQ(*static_cast<UObject**>(V), Obj); }},
        {"asset pointer to nothing into object reference",
         [](UStruct* S) { return AddObjectKind<UAssetObjectProperty>(S, TEXT("Value"), UObject::StaticClass()); },
         [](UProperty*, void* V) {
             *static_cast<FAssetPtr*>(V) = FStringAssetReference(TEXT("/Temp/NoSuchPackage.NoSuchObject"));
         },
         [](UStruct* S) { return Add<UObject*>(S, TEXT("Value")); },
         [Obj](UProperty*, void* V) { *static_cast<UObject**>(V) = Obj; },
         [](UProperty*, void* V) { EXPECT_EQ(*static_cast<UObject**>(V), nullptr); }},
        {"asset pointer to an object of the wrong class into object reference",
         [](UStruct* S) { return AddObjectKind<UAssetObjectProperty>(S, TEXT("Value"), UObject::StaticClass()); },
         [Obj](UProperty*, void* V) { *static_cast<FAssetPtr*>(V) = Obj; },
         [](UStruct* S) { return AddObjectKind<UObjectProperty>(S, TEXT("Value"), UPackage::StaticClass()); },
         nullptr, [](UProperty*, void* V) { EXPECT_EQ(*static_cast<UObject**>(V), nullptr); }},
        {"asset pointer into class reference",
         [](UStruct* S) { return AddObjectKind<UAssetObjectProperty>(S, TEXT("Value"), UObject::StaticClass()); },
         [](UProperty*, void* V) { *static_cast<FAssetPtr*>(V) = UTaggedRoundTripThing::StaticClass(); },
         [](UStruct* S) { return Add<UClass*>(S, TEXT("Value")); }, nullptr,
         [](UProperty*, void* V) { EXPECT_EQ(*static_cast<UClass**>(V), UTaggedRoundTripThing::StaticClass()); }},
        {"string into int32 (no rule: skipped)", [](UStruct* S) { return Add<FString>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<FString*>(V) = TEXT("not a number"); },
         [](UStruct* S) { return Add<int32>(S, TEXT("Value")); },
         [](UProperty*, void* V) { *static_cast<int32*>(V) = -5; },
         [](UProperty*, void* V) { EXPECT_EQ(*static_cast<int32*>(V), -5); }},
    };

    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // Tail is added before Value in both structs, so the value's bytes sit between Tail and
        // the terminator in the stream.
        UStruct* Old = MakeStruct(TEXT("ConversionSource"));
        UProperty* OldTail = Add<int32>(Old, TEXT("Tail"));
        UProperty* OldValue = Case.MakeOld(Old);
        // Linking sets the structure size and property offsets that FInstance and
        // ContainerPtrToValuePtr read.
        Old->StaticLink(true);
        FInstance Saved(Old);
        Case.SetOld(OldValue, OldValue->ContainerPtrToValuePtr<void>(Saved.Memory.GetData()));
        Saved.At<int32>(OldTail) = 77;
        TArray<uint8> Bytes = Save(Saved);

        UStruct* Now = MakeStruct(TEXT("ConversionTarget"));
        UProperty* NowTail = Add<int32>(Now, TEXT("Tail"));
        UProperty* NowValue = Case.MakeNew(Now);
        Now->StaticLink(true);
        FInstance Loaded(Now);
        // Taken before the load so that SetNewBefore and Check work on the same memory.
        void* Element = NowValue->ContainerPtrToValuePtr<void>(Loaded.Memory.GetData());
        if (Case.SetNewBefore)
        {
            Case.SetNewBefore(NowValue, Element);
        }
        // ASSERT_TRUE returns from the whole test body, so a failing case stops the loop and later
        // cases do not run.
        ASSERT_TRUE(Load(Bytes, Loaded));
        Case.Check(NowValue, Element);
        // Tail reads back 77 only if the value's bytes were consumed exactly, whether converted or
        // skipped.
        EXPECT_EQ(Loaded.At<int32>(NowTail), 77);
    }
}

TEST_F(TaggedConversion, ArrayElementsOfChangedKindConvert)
{
    UStruct* Old = MakeStruct(TEXT("ArraySource"));
    UProperty* OldTail = Add<int32>(Old, TEXT("Tail"));
    // Each array changes its element kind between the two structs: Numbers int32→string (no rule),
    // Refs object→asset pointer, Words string→text, Assets asset pointer→object.
    UProperty* OldNumbers = Add<TArray<int32>>(Old, TEXT("Numbers"));
    UProperty* OldRefs = Add<TArray<UObject*>>(Old, TEXT("Refs"));
    UProperty* OldWords = Add<TArray<FString>>(Old, TEXT("Words"));
    UArrayProperty* OldAssets = AddObjectKindArray<UAssetObjectProperty>(Old, TEXT("Assets"), UObject::StaticClass());
    Old->StaticLink(true);
    FInstance Saved(Old);
    Saved.At<TArray<FString>>(OldWords) = {TEXT("one"), TEXT("two")};
    Saved.At<TArray<UObject*>>(OldRefs) = {Target, nullptr};
    Saved.At<TArray<int32>>(OldNumbers) = {4, 5};
    {
        // The asset array is filled through the array helper: ResetToElements(1) makes one
        // element, whose raw memory is then assigned; the braces end the helper's scope before
        // Save.
        FScriptArrayHelper Assets(OldAssets, OldAssets->ContainerPtrToValuePtr<void>(Saved.Memory.GetData()));
        Assets.ResetToElements(1);
        *reinterpret_cast<FAssetPtr*>(Assets.GetRawPtr(0)) = Target;
    }
    Saved.At<int32>(OldTail) = 9;
    TArray<uint8> Bytes = Save(Saved);

    UStruct* Now = MakeStruct(TEXT("ArrayTarget"));
    UProperty* Tail = Add<int32>(Now, TEXT("Tail"));
    UProperty* Numbers = Add<TArray<FString>>(Now, TEXT("Numbers")); // no rule converts int32 to string
    UArrayProperty* Refs = AddObjectKindArray<UAssetObjectProperty>(Now, TEXT("Refs"), UObject::StaticClass());
    UProperty* Words = Add<TArray<FText>>(Now, TEXT("Words"));
    UProperty* Assets = Add<TArray<UObject*>>(Now, TEXT("Assets"));
    Now->StaticLink(true);
    FInstance Loaded(Now);
    // The preset {"kept"} must survive the load, showing that the array with no rule is skipped
    // whole rather than emptied.
    Loaded.At<TArray<FString>>(Numbers) = {TEXT("kept")};
    ASSERT_TRUE(Load(Bytes, Loaded));

    const TArray<FText>& LoadedWords = Loaded.At<TArray<FText>>(Words);
    ASSERT_EQ(LoadedWords.Num(), 2);
    EXPECT_EQ(LoadedWords[0].ToString(), FString(TEXT("one")));
    EXPECT_EQ(LoadedWords[1].ToString(), FString(TEXT("two")));

    // Refs now holds asset pointers, read through the helper: element 0 resolves to Target, and
    // element 1, saved as a null reference, has an invalid ID.
    FScriptArrayHelper LoadedRefs(Refs, Refs->ContainerPtrToValuePtr<void>(Loaded.Memory.GetData()));
    ASSERT_EQ(LoadedRefs.Num(), 2);
    EXPECT_EQ(reinterpret_cast<FAssetPtr*>(LoadedRefs.GetRawPtr(0))->Get(), Target);
    EXPECT_FALSE(reinterpret_cast<FAssetPtr*>(LoadedRefs.GetRawPtr(1))->GetUniqueID().IsValid());

    const TArray<UObject*>& LoadedAssets = Loaded.At<TArray<UObject*>>(Assets);
    ASSERT_EQ(LoadedAssets.Num(), 1);
    EXPECT_EQ(LoadedAssets[0], Target);

    const TArray<FString>& Kept = Loaded.At<TArray<FString>>(Numbers);
    ASSERT_EQ(Kept.Num(), 1);
    EXPECT_EQ(Kept[0], FString(TEXT("kept")));
    // Tail reads back 9 only if all four arrays were consumed exactly.
    EXPECT_EQ(Loaded.At<int32>(Tail), 9);
}

TEST_F(TaggedConversion, ConvertedArrayWithImpossibleCountIsSkipped)
{
    UStruct* Struct = MakeStruct(TEXT("ArrayCount"));
    UProperty* Words = Add<TArray<FText>>(Struct, TEXT("Words"));
    UProperty* Tail = Add<int32>(Struct, TEXT("Tail"));
    Struct->StaticLink(true);

    struct FCase
    {
        const char* What;
        int32 Count;
    };
    const FCase Cases[] = {{"count beyond the value", 1000000}, {"negative count", -3}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TArray<uint8> Bytes;
        FPathWriter Writer(Bytes);
        // A hand-made tag for Words that claims string elements while the property holds text, so
        // the load goes through the conversion path.
        FPropertyHeader Tag;
        Tag.Name = FName(TEXT("Words"));
        Tag.Type = FName(TEXT("ArrayProperty"));
        Tag.ElementTypeName = FName(TEXT("StrProperty"));
        Tag.ArrayIndex = 0;
        // 8 bytes covers the 4-byte count plus the 4-byte filler written below, so skipping by
        // Size lands exactly on TailTag.
        Tag.Size = 8;
        Writer << Tag;
        // 1000000 strings cannot fit in 8 bytes, and -3 is no count at all; in both cases the
        // value must be skipped.
        int32 Count = Case.Count;
        int32 Filler = 0;
        Writer << Count << Filler;
        FPropertyHeader TailTag;
        TailTag.Name = FName(TEXT("Tail"));
        TailTag.Type = FName(TEXT("IntProperty"));
        TailTag.ArrayIndex = 0;
        TailTag.Size = 4;
        Writer << TailTag;
        int32 TailValue = 31;
        Writer << TailValue;
        // FName() is written as the empty string, which ends the tag list.
        FName None;
        Writer << None;

        FInstance Loaded(Struct);
        Loaded.At<TArray<FText>>(Words) = {FText::FromString(TEXT("kept"))};
        ASSERT_TRUE(Load(Bytes, Loaded));
        // Words keeps its single preset element, so a bad count neither resizes nor empties the
        // array.
        ASSERT_EQ(Loaded.At<TArray<FText>>(Words).Num(), 1);
        EXPECT_EQ(Loaded.At<int32>(Tail), 31);
    }
}

TEST_F(TaggedConversion, StructSavedUnderOldNameReadsThroughRedirect)
{
    // A struct redirect from TaggedOldPoint to TaggedNewPoint is set up for this scope; the assert
    // checks it is active before any data relies on it.
    FScopedRedirectConfig Config({{TEXT("ActiveStructRedirects"), TEXT("(OldStructName=\"TaggedOldPoint\",NewStructName=\"TaggedNewPoint\")")}});
    ASSERT_EQ(GetActiveStructRedirect(FName(TEXT("TaggedOldPoint"))), FName(TEXT("TaggedNewPoint")));

    UStruct* Old = MakeStruct(TEXT("RedirectSource"));
    UProperty* OldPoint = Add<FTaggedOldPoint>(Old, TEXT("Point"));
    UProperty* OldTail = Add<int32>(Old, TEXT("Tail"));
    Old->StaticLink(true);
    FInstance Saved(Old);
    Saved.At<FTaggedOldPoint>(OldPoint) = FTaggedOldPoint{3, 4};
    Saved.At<int32>(OldTail) = 12;
    // Point is saved with its FTaggedOldPoint value {3, 4}, followed by Tail 12.
    TArray<uint8> Bytes = Save(Saved);

    // The renamed structure takes the value.
    UStruct* Now = MakeStruct(TEXT("RedirectTarget"));
    UProperty* Point = Add<FTaggedNewPoint>(Now, TEXT("Point"));
    UProperty* Tail = Add<int32>(Now, TEXT("Tail"));
    Now->StaticLink(true);
    FInstance Loaded(Now);
    // The loaded X, Y and Tail show the old name was followed to FTaggedNewPoint and the bytes
    // were read in full.
    ASSERT_TRUE(Load(Bytes, Loaded));
    EXPECT_EQ(Loaded.At<FTaggedNewPoint>(Point).X, 3);
    EXPECT_EQ(Loaded.At<FTaggedNewPoint>(Point).Y, 4);
    EXPECT_EQ(Loaded.At<int32>(Tail), 12);

    // A structure the old name is not redirected to skips the value.
    UStruct* Other = MakeStruct(TEXT("RedirectOther"));
    // The redirect is one-way: data saved under FTaggedNewPoint is read into an FTaggedOldPoint
    // property, which no redirect maps to.
    UProperty* OtherPoint = Add<FTaggedOldPoint>(Other, TEXT("Point"));
    Other->StaticLink(true);
    UStruct* Unrelated = MakeStruct(TEXT("RedirectUnrelated"));
    UProperty* UnrelatedPoint = Add<FTaggedNewPoint>(Unrelated, TEXT("Point"));
    Unrelated->StaticLink(true);
    FInstance SavedNew(Unrelated);
    SavedNew.At<FTaggedNewPoint>(UnrelatedPoint) = FTaggedNewPoint{8, 9};
    TArray<uint8> NewBytes = Save(SavedNew);
    FInstance LoadedOld(Other);
    // The load still succeeds and consumes every byte; the skipped point keeps the zeroes of a
    // fresh instance instead of {8, 9}.
    ASSERT_TRUE(Load(NewBytes, LoadedOld));
    EXPECT_EQ(LoadedOld.At<FTaggedOldPoint>(OtherPoint).X, 0);
    EXPECT_EQ(LoadedOld.At<FTaggedOldPoint>(OtherPoint).Y, 0);
}

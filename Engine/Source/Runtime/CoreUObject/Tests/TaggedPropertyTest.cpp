/*
 * Checks the tagged property format. Saving an instance writes a name-and-type tag per value that
 * differs from the given defaults and ends with a None name. Loading matches tags by name in any
 * order, converts a changed kind where a rule exists, skips other values by their size, and fails
 * the archive on damaged tags without touching the target. Further tests run the object-level
 * paths: object archives, the tagged, binary and delta forms of SerializeScriptProperties, a
 * default object written through its class, and subobject instancing. The archives write names as
 * text so tests can build and compare byte streams.
 */
#include "UObject/PropertyHeader.h"

#include "Serialization/MemoryArchive.h"
#include "UObject/AssetPtr.h"
#include "UObject/Class.h"
#include "UObject/ObjectArchives.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>

// ---- test classes ----

class UTaggedSerialThing : public UObject
{
    VT_DECLARE_CLASS(UTaggedSerialThing, UObject, 0, 0, "/Script/TaggedPropertyTests", "Engine")
public:
    explicit UTaggedSerialThing(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
    // MakeThing objects start from these values, and the object tests compare changed fields
    // against them.
    int32 Count = 5;
    FString Label = TEXT("default label");
    bool bFlag = false;
    int32 Numbers[3] = {1, 2, 3};
    UObject* Ref = nullptr;
};
VT_IMPLEMENT_CLASS(UTaggedSerialThing, UObject,
    VT_PROPERTY(Count, CPF_Edit)
    VT_PROPERTY(Label, CPF_Edit)
    VT_PROPERTY(bFlag, CPF_Edit)
    VT_PROPERTY(Numbers, CPF_Edit)
    VT_PROPERTY(Ref, CPF_Edit))

class UTaggedPart : public UObject
{
    VT_DECLARE_CLASS(UTaggedPart, UObject, 0, 0, "/Script/TaggedPropertyTests", "Engine")
public:
    explicit UTaggedPart(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
    int32 Level = 0;
};
VT_IMPLEMENT_CLASS(UTaggedPart, UObject,
    VT_PROPERTY(Level, CPF_Edit))

class UTaggedPartOwner : public UObject
{
    // Part and Parts carry CPF_InstancedReference while Shared has no flags; the instancing test
    // expects only the first two to be replaced.
    VT_DECLARE_CLASS(UTaggedPartOwner, UObject, CLASS_HasInstancedReference, 0, "/Script/TaggedPropertyTests",
                     "Engine")
public:
    explicit UTaggedPartOwner(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}
    UTaggedPart* Part = nullptr;
    TArray<UTaggedPart*> Parts;
    UTaggedPart* Shared = nullptr;
};
VT_IMPLEMENT_CLASS(UTaggedPartOwner, UObject,
    VT_PROPERTY(Part, CPF_InstancedReference)
    VT_PROPERTY(Parts, CPF_InstancedReference)
    VT_PROPERTY(Shared, 0))

namespace
{
// Memory archives that store names as their text.
class FNamedWriter : public FMemoryWriter
{
public:
    using FMemoryWriter::FMemoryWriter;
    FArchive& SerializeName(FName& Value) override
    {
        // None is written as the empty string, and the reader turns an empty string back into
        // FName().
        FString Text = Value.IsNone() ? FString() : Value.ToString();
        return *this << Text;
    }
};

class FNamedReader : public FMemoryReader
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
};

class TaggedProperty : public ::testing::Test
{
protected:
    // Starts the object system only if needed, then processes the compiled-in registrations for
    // the classes above.
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    UStruct* MakeStruct(const TCHAR* Name)
    {
        // CreatePackage is called with the same path each time, while MakeUniqueObjectName keeps
        // structs apart, e.g. the two structs both named "Evolving" in one test.
        UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/TaggedPropertyTest"));
        return NewObject<UStruct>(Package, UStruct::StaticClass(), MakeUniqueObjectName(Package, UStruct::StaticClass(), FName(Name)));
    }

    template <class T>
    UProperty* Add(UStruct* Owner, const TCHAR* Name, int32 ArrayDim = 1)
    {
        UProperty* Property =
            CreatePropertyOfType(Owner, FName(Name), VtReflection::TPropertyTypeOf<T>::Type, 0, 0, ArrayDim);
        // EXPECT_NE records a kind that could not be created without stopping the test, so the
        // caller can still receive null.
        EXPECT_NE(Property, nullptr);
        return Property;
    }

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
        T& At(UProperty* Property, int32 Index = 0)
        {
            // Index steps to that element of a fixed-size array made with ArrayDim greater than 1.
            return *Property->ContainerPtrToValuePtr<T>(Memory.GetData(), Index);
        }
    };

    static TArray<uint8> Save(FInstance& Value, FInstance* Defaults)
    {
        TArray<uint8> Bytes;
        FNamedWriter Writer(Bytes);
        // With Defaults, values equal to the defaults' values are left out; with nullptr there is
        // nothing to compare against.
        Value.Struct->SerializeInstanceTagged(Writer, Value.Memory.GetData(), Defaults ? Defaults->Struct : nullptr,
                                             Defaults ? Defaults->Memory.GetData() : nullptr);
        return Bytes;
    }

    // Loads Bytes into Value; true when the archive reports no error.
    static bool Load(TArray<uint8>& Bytes, FInstance& Value)
    {
        FNamedReader Reader(Bytes);
        Value.Struct->SerializeInstanceTagged(Reader, Value.Memory.GetData(), Value.Struct, nullptr);
        // Unlike the conversion tests, this does not check that every byte was consumed.
        return !Reader.HasError();
    }
};
} // namespace

TEST_F(TaggedProperty, InstanceEqualToDefaultsWritesOnlyTerminator)
{
    UStruct* Struct = MakeStruct(TEXT("Defaults"));
    // Count is a fixed array of two elements, compared element by element against the defaults.
    UProperty* Count = Add<int32>(Struct, TEXT("Count"), 2);
    UProperty* Label = Add<FString>(Struct, TEXT("Label"));
    Struct->StaticLink(true);
    FInstance Value(Struct), Defaults(Struct);
    Value.At<int32>(Count, 1) = 4;
    Defaults.At<int32>(Count, 1) = 4;
    Value.At<FString>(Label) = TEXT("same");
    Defaults.At<FString>(Label) = TEXT("same");

    TArray<uint8> Bytes = Save(Value, &Defaults);
    TArray<uint8> NoneOnly;
    FNamedWriter Writer(NoneOnly);
    FName None;
    Writer << None;
    // Every value equals its default, so the stream is only the terminator that a lone FName()
    // writes.
    EXPECT_EQ(Bytes, NoneOnly);

    // One differing element writes just that element, which loads back at its index.
    Value.At<int32>(Count, 1) = 9;
    Bytes = Save(Value, &Defaults);
    FInstance Loaded(Struct);
    ASSERT_TRUE(Load(Bytes, Loaded));
    // A fresh instance keeps 0 in element 0 and an empty Label, since neither was in the stream.
    EXPECT_EQ(Loaded.At<int32>(Count, 0), 0);
    EXPECT_EQ(Loaded.At<int32>(Count, 1), 9);
    EXPECT_TRUE(Loaded.At<FString>(Label).IsEmpty());

    // The empty list leaves the instance unchanged.
    Loaded.At<int32>(Count, 0) = 3;
    // The terminator-only stream must leave the value 3 set just before it.
    ASSERT_TRUE(Load(NoneOnly, Loaded));
    EXPECT_EQ(Loaded.At<int32>(Count, 0), 3);
}

TEST_F(TaggedProperty, BoolTravelsInTagWithSizeZero)
{
    UStruct* Struct = MakeStruct(TEXT("Bools"));
    UProperty* Flag = Add<bool>(Struct, TEXT("Flag"));
    Struct->StaticLink(true);
    FInstance Value(Struct);
    Value.At<bool>(Flag) = true;

    // With no defaults the bool is written even though a defaults comparison would not matter
    // here.
    TArray<uint8> Bytes = Save(Value, nullptr);
    FNamedReader Reader(Bytes);
    FPropertyHeader Tag;
    Reader << Tag;
    EXPECT_EQ(Tag.Name, FName(TEXT("Flag")));
    EXPECT_EQ(Tag.Type, FName(TEXT("BoolProperty")));
    // The value lives in the tag's BoolVal, so Size is 0 and no bytes follow the tag.
    EXPECT_EQ(Tag.Size, 0);
    EXPECT_EQ(Tag.BoolVal, 1);
    EXPECT_EQ(Tag.ArrayIndex, 0);

    FInstance Loaded(Struct);
    ASSERT_TRUE(Load(Bytes, Loaded));
    EXPECT_TRUE(Loaded.At<bool>(Flag));
}

TEST_F(TaggedProperty, ChangedTypesOrderAndRemovedPropertiesLoad)
{
    // Saved layout: Gone (int), Flag as int32 7, Value, Later.
    UStruct* Old = MakeStruct(TEXT("Evolving"));
    UProperty* OldGone = Add<FString>(Old, TEXT("Gone"));
    // Flag is saved as an int32 7, and Gone carries a string payload that the reader must step
    // over.
    UProperty* OldFlag = Add<int32>(Old, TEXT("Flag"));
    UProperty* OldLater = Add<int32>(Old, TEXT("Later"));
    UProperty* OldValue = Add<int32>(Old, TEXT("Value"));
    Old->StaticLink(true);
    FInstance Saved(Old);
    Saved.At<FString>(OldGone) = TEXT("dropped property payload");
    Saved.At<int32>(OldFlag) = 7;
    Saved.At<int32>(OldLater) = 11;
    Saved.At<int32>(OldValue) = 22;
    TArray<uint8> Bytes = Save(Saved, nullptr);

    // Current layout: Flag is now bool, Gone removed, order changed.
    UStruct* Now = MakeStruct(TEXT("Evolving"));
    UProperty* Value = Add<int32>(Now, TEXT("Value"));
    UProperty* Flag = Add<bool>(Now, TEXT("Flag"));
    UProperty* Later = Add<int32>(Now, TEXT("Later"));
    Now->StaticLink(true);
    FInstance Loaded(Now);
    // Tags are matched by name, so Gone is skipped by its size and the new property order does not
    // matter.
    ASSERT_TRUE(Load(Bytes, Loaded));
    // The int32 7 is nonzero and becomes true, matching the zero-into-bool case in the conversion
    // tests.
    EXPECT_TRUE(Loaded.At<bool>(Flag));
    EXPECT_EQ(Loaded.At<int32>(Later), 11);
    EXPECT_EQ(Loaded.At<int32>(Value), 22);
}

TEST_F(TaggedProperty, UnknownAndMismatchedValuesAreSkippedBySize)
{
    UStruct* Old = MakeStruct(TEXT("SkipSource"));
    UProperty* Text = Add<FString>(Old, TEXT("Text"));
    UProperty* Tail = Add<int32>(Old, TEXT("Tail"));
    Old->StaticLink(true);
    FInstance Saved(Old);
    Saved.At<FString>(Text) = TEXT("a string whose bytes must be stepped over");
    Saved.At<int32>(Tail) = 5;
    TArray<uint8> Bytes = Save(Saved, nullptr);

    // Text is now an int32 (no rule converts a string to an integer): skipped, Tail still read.
    UStruct* Now = MakeStruct(TEXT("SkipTarget"));
    UProperty* NowText = Add<int32>(Now, TEXT("Text"));
    UProperty* NowTail = Add<int32>(Now, TEXT("Tail"));
    Now->StaticLink(true);
    FInstance Loaded(Now);
    // The preset -1 must survive, showing the mismatched value was skipped and not written.
    Loaded.At<int32>(NowText) = -1;
    ASSERT_TRUE(Load(Bytes, Loaded));
    EXPECT_EQ(Loaded.At<int32>(NowText), -1);
    EXPECT_EQ(Loaded.At<int32>(NowTail), 5);
}

TEST_F(TaggedProperty, DamagedTagsFailTheLoad)
{
    UStruct* Struct = MakeStruct(TEXT("Damaged"));
    UProperty* Count = Add<int32>(Struct, TEXT("Count"));
    Struct->StaticLink(true);

    struct FCase
    {
        const char* What;
        int32 Size;
        bool bCutValue;
    };
    const FCase Cases[] = {
        {"size past the end", 1000, false},
        {"negative size", -4, false},
        {"huge size", 0x7FFFFFFF, false},
        {"value cut short", 4, true},
    };
    for (const FCase& Case : Cases)
    {
        TArray<uint8> Bytes;
        FNamedWriter Writer(Bytes);
        FPropertyHeader Tag;
        Tag.Name = FName(TEXT("Count"));
        Tag.Type = FName(TEXT("IntProperty"));
        Tag.ArrayIndex = 0;
        Tag.Size = Case.Size;
        Writer << Tag;
        // The three size cases write a full 4-byte value and the terminator, so only the size is
        // wrong; the cut case writes one byte of the four.
        if (!Case.bCutValue)
        {
            int32 Value = 1;
            Writer << Value;
            FName None;
            Writer << None;
        }
        else
        {
            uint8 Half = 1;
            Writer << Half;
        }
        FInstance Loaded(Struct);
        Loaded.At<int32>(Count) = 42;
        // The load must fail, and Count must keep 42, so a damaged tag writes no partial value.
        EXPECT_FALSE(Load(Bytes, Loaded)) << Case.What;
        EXPECT_EQ(Loaded.At<int32>(Count), 42) << Case.What;
    }
}

namespace
{
// Stores names as text and objects as path names; records the property hooks and the
// serializing-defaults counter seen while the first name is written.
class FHookedWriter : public FNamedWriter
{
public:
    using FNamedWriter::FNamedWriter;
    // Collects "start <name>" and "end <name>" from MarkSerializeStart and MarkSerializeEnd, in
    // call order.
    TArray<FString> Hooks;
    // -1 means no name written yet; the first name written, the first tag's name, captures the
    // counter once.
    int32 DefaultsAtFirstName = -1;

    FArchive& SerializeName(FName& Value) override
    {
        if (DefaultsAtFirstName < 0)
        {
            DefaultsAtFirstName = GetSerializingDefaults();
        }
        return FNamedWriter::SerializeName(Value);
    }
    FArchive& SerializeObject(UObject*& Value) override
    {
        FString Path = Value ? Value->GetPathName() : FString();
        return *this << Path;
    }
    void MarkSerializeStart(UObject* Object) override { Hooks.Add(TEXT("start ") + Object->GetName()); }
    void MarkSerializeEnd(UObject* Object) override { Hooks.Add(TEXT("end ") + Object->GetName()); }
};

class FPathNamedReader : public FNamedReader
{
public:
    using FNamedReader::FNamedReader;
    FArchive& SerializeObject(UObject*& Value) override
    {
        FString Path;
        *this << Path;
        // A path is looked up with no outer; an empty path gives null without a lookup.
        Value = Path.IsEmpty() ? nullptr : StaticFindObject(UObject::StaticClass(), nullptr, *Path);
        return *this;
    }
};

UTaggedSerialThing* MakeThing(const TCHAR* Name)
{
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/TaggedObjectSerialization"));
    // Each call makes a new, uniquely named object in one package, so the names given by tests
    // cannot collide.
    return NewObject<UTaggedSerialThing>(Package, UTaggedSerialThing::StaticClass(),
                                         MakeUniqueObjectName(Package, UTaggedSerialThing::StaticClass(), FName(Name)));
}

void ExpectSameValues(const UTaggedSerialThing* A, const UTaggedSerialThing* B)
{
    EXPECT_EQ(A->Count, B->Count);
    EXPECT_EQ(A->Label, B->Label);
    EXPECT_EQ(A->bFlag, B->bFlag);
    for (int32 Index = 0; Index < 3; ++Index)
    {
        EXPECT_EQ(A->Numbers[Index], B->Numbers[Index]) << Index;
    }
    // Ref is compared by identity, so a round trip must resolve the path back to the same object.
    EXPECT_EQ(A->Ref, B->Ref);
}
} // namespace

TEST_F(TaggedProperty, ObjectSerializeRoundTripsThroughObjectArchives)
{
    UTaggedSerialThing* Plain = MakeThing(TEXT("Plain"));
    UTaggedSerialThing* Changed = MakeThing(TEXT("Changed"));
    Changed->Count = 9;
    Changed->Label = TEXT("changed");
    Changed->bFlag = true;
    Changed->Numbers[1] = 20;
    Changed->Ref = Plain;

    TArray<uint8> PlainBytes;
    TArray<uint8> ChangedBytes;
    // Each writer serializes while it is being constructed, and the temporaries are discarded
    // afterwards.
    FObjectWriter(Plain, PlainBytes);
    FObjectWriter(Changed, ChangedBytes);
    // Changed differs from its defaults in every field, so its stream holds more values than
    // Plain's.
    EXPECT_GT(ChangedBytes.Num(), PlainBytes.Num());

    UTaggedSerialThing* Copy = MakeThing(TEXT("Copy"));
    // The current tag is read before the load so the increase afterwards can be checked.
    const int32 TagBefore = FAssetPtr::GetCurrentTag();
    FObjectReader(Copy, ChangedBytes);
    ExpectSameValues(Copy, Changed);
    // Reading an object lets asset pointers that failed to resolve try again.
    EXPECT_GT(FAssetPtr::GetCurrentTag(), TagBefore);

    // An object equal to its defaults stores no value: reading it changes nothing.
    UTaggedSerialThing* Untouched = MakeThing(TEXT("Untouched"));
    Untouched->Count = 42;
    Untouched->Numbers[2] = 7;
    // Values set before the read (42, 7) remain, and Label keeps its default.
    FObjectReader(Untouched, PlainBytes);
    EXPECT_EQ(Untouched->Count, 42);
    EXPECT_EQ(Untouched->Numbers[2], 7);
    EXPECT_EQ(Untouched->Label, FString(TEXT("default label")));
}

TEST_F(TaggedProperty, ScriptPropertyFormsFollowTheArchive)
{
    UTaggedSerialThing* Source = MakeThing(TEXT("FormSource"));
    Source->Count = 11;
    Source->Numbers[0] = -1;

    struct FCase
    {
        const char* What;
        bool bBinary;
        uint32 PortFlags;
    };
    const FCase Cases[] = {
        {"tagged", false, 0},
        {"untagged", true, 0},
        {"untagged delta", true, PORT_Quoted},
    };
    // Filled in case order through the index &Case - Cases, so Sizes[1] is the untagged form and
    // Sizes[2] the delta form.
    int32 Sizes[3] = {0, 0, 0};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TArray<uint8> Bytes;
        FHookedWriter Writer(Bytes);
        Writer.SetWantBinaryPropertySerialization(Case.bBinary);
        Writer.SetPortFlags(Case.PortFlags);
        Source->SerializeScriptProperties(Writer);
        // Exactly one start and one end mark, both for Source, for every form.
        ASSERT_EQ(Writer.Hooks.Num(), 2);
        EXPECT_EQ(Writer.Hooks[0], TEXT("start ") + Source->GetName());
        EXPECT_EQ(Writer.Hooks[1], TEXT("end ") + Source->GetName());
        Sizes[&Case - Cases] = Bytes.Num();

        // The delta form marks nothing: the reader chooses the same elements only when its
        // object differs from the defaults where the writer's did.
        UTaggedSerialThing* Copy = MakeThing(TEXT("FormCopy"));
        // Preset away from Source. Both objects differ from the defaults at Count (default 5:
        // Source 11, Copy 0) and at Numbers[0] (default 1: Source -1, Copy 0), so the delta reader
        // picks the same elements the writer did.
        Copy->Count = 0;
        Copy->Numbers[0] = 0;
        FPathNamedReader Reader(Bytes);
        Reader.SetWantBinaryPropertySerialization(Case.bBinary);
        Reader.SetPortFlags(Case.PortFlags);
        Copy->SerializeScriptProperties(Reader);
        EXPECT_FALSE(Reader.HasError());
        // Reading must stop exactly at the end, so reader and writer agree on the form's layout.
        EXPECT_EQ(Reader.GetPosition(), Bytes.Num());
        ExpectSameValues(Copy, Source);
    }
    // The delta form writes only the elements that differ from the defaults.
    EXPECT_LT(Sizes[2], Sizes[1]);
}

TEST_F(TaggedProperty, DefaultObjectIsWrittenAgainstItsSuperClass)
{
    UClass* Class = UTaggedSerialThing::StaticClass();
    UTaggedSerialThing* Defaults = Cast<UTaggedSerialThing>(Class->GetDefaultObject());
    ASSERT_NE(Defaults, nullptr);

    // Through the class: no hooks, the defaults counter raised, every value written.
    TArray<uint8> Bytes;
    {
        FHookedWriter Writer(Bytes);
        // Writing through the class gives no hook marks, sets the counter to 1 by the first name,
        // and leaves it at 0 afterwards.
        Class->SerializeDefaultObject(Defaults, Writer);
        EXPECT_TRUE(Writer.Hooks.IsEmpty());
        EXPECT_EQ(Writer.DefaultsAtFirstName, 1);
        EXPECT_EQ(Writer.GetSerializingDefaults(), 0);
    }
    // Preset away from the defaults, so matching values after the read must come from the bytes.
    UTaggedSerialThing* Target = MakeThing(TEXT("FromDefaults"));
    Target->Count = 1;
    Target->Label = TEXT("other");
    Target->Numbers[1] = 0;
    FPathNamedReader Reader(Bytes);
    Class->SerializeDefaultObject(Target, Reader);
    EXPECT_FALSE(Reader.HasError());
    ExpectSameValues(Target, Defaults);

    // Through the object: the hooks run around the counted section.
    TArray<uint8> OwnBytes;
    FHookedWriter Own(OwnBytes);
    // Writing through the object itself gives both hook marks, yet the counter is still 1 at the
    // first name.
    Defaults->SerializeScriptProperties(Own);
    EXPECT_EQ(Own.Hooks.Num(), 2);
    EXPECT_EQ(Own.DefaultsAtFirstName, 1);
    EXPECT_EQ(Own.GetSerializingDefaults(), 0);
}

TEST_F(TaggedProperty, InstancingReplacesReferencesToTemplateSubobjects)
{
    UClass* Class = UTaggedPartOwner::StaticClass();
    UTaggedPartOwner* Defaults = Cast<UTaggedPartOwner>(Class->GetDefaultObject());
    ASSERT_NE(Defaults, nullptr);
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/TaggedInstancing"));
    // The template's parts have the default object as their outer, which makes them its
    // subobjects; Outside lives in the package instead.
    UTaggedPart* TemplatePart = NewObject<UTaggedPart>(
        Defaults, UTaggedPart::StaticClass(), MakeUniqueObjectName(Defaults, UTaggedPart::StaticClass(), FName(TEXT("Part"))),
        RF_Public);
    TemplatePart->Level = 3;
    UTaggedPart* TemplateListPart = NewObject<UTaggedPart>(
        Defaults, UTaggedPart::StaticClass(),
        MakeUniqueObjectName(Defaults, UTaggedPart::StaticClass(), FName(TEXT("ListPart"))), RF_Public);
    UTaggedPart* Outside = NewObject<UTaggedPart>(
        Package, UTaggedPart::StaticClass(), MakeUniqueObjectName(Package, UTaggedPart::StaticClass(), FName(TEXT("Outside"))),
        RF_Public);
    Defaults->Part = TemplatePart;
    Defaults->Parts = {TemplateListPart, Outside};

    UTaggedPartOwner* Instance = NewObject<UTaggedPartOwner>(
        Package, Class, MakeUniqueObjectName(Package, Class, FName(TEXT("Owner"))), RF_Public);
    // As an object whose values were copied from its template.
    Instance->Part = TemplatePart;
    Instance->Parts = {TemplateListPart, Outside};
    Instance->Shared = TemplatePart;
    // Instance's fields point at the template parts, as if copied from the template, before
    // instancing runs.
    InstanceSubobjectsOfObject(Instance);

    ASSERT_NE(Instance->Part, nullptr);
    EXPECT_NE(Instance->Part, TemplatePart);
    // The replacement has Instance as its outer, keeps the template part's name and copies its
    // Level of 3.
    EXPECT_EQ(Instance->Part->GetOuter(), Instance);
    EXPECT_EQ(Instance->Part->GetFName(), TemplatePart->GetFName());
    EXPECT_EQ(Instance->Part->Level, 3);
    ASSERT_EQ(Instance->Parts.Num(), 2);
    EXPECT_EQ(Instance->Parts[0]->GetOuter(), Instance);
    EXPECT_EQ(Instance->Parts[0]->GetFName(), TemplateListPart->GetFName());
    EXPECT_EQ(Instance->Parts[1], Outside); // not a subobject of the template
    EXPECT_EQ(Instance->Shared, TemplatePart); // not an instanced reference

    // Instancing again keeps the instance's own subobjects.
    UTaggedPart* OwnPart = Instance->Part;
    // The instance's own part is not a subobject of the template, so a second pass leaves it in
    // place.
    InstanceSubobjectsOfObject(Instance);
    EXPECT_EQ(Instance->Part, OwnPart);

    // The default object is shared by later tests, so its references to the template parts are
    // cleared.
    Defaults->Part = nullptr;
    Defaults->Parts.Empty();
}

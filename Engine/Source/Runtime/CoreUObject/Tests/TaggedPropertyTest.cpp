#include "UObject/PropertyHeader.h"

#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Memory archives that store names as their text.
class FNamedWriter : public FMemoryWriter
{
public:
    using FMemoryWriter::FMemoryWriter;
    FArchive& SerializeName(FName& Value) override
    {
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
        UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/TaggedPropertyTest"));
        return NewObject<UStruct>(Package, UStruct::StaticClass(), MakeUniqueObjectName(Package, UStruct::StaticClass(), FName(Name)));
    }

    template <class T>
    UProperty* Add(UStruct* Owner, const TCHAR* Name, int32 ArrayDim = 1)
    {
        UProperty* Property =
            CreatePropertyOfType(Owner, FName(Name), VtReflection::TPropertyTypeOf<T>::Type, 0, 0, ArrayDim);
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
            return *Property->ContainerPtrToValuePtr<T>(Memory.GetData(), Index);
        }
    };

    static TArray<uint8> Save(FInstance& Value, FInstance* Defaults)
    {
        TArray<uint8> Bytes;
        FNamedWriter Writer(Bytes);
        Value.Struct->SerializeInstanceTagged(Writer, Value.Memory.GetData(), Defaults ? Defaults->Struct : nullptr,
                                             Defaults ? Defaults->Memory.GetData() : nullptr);
        return Bytes;
    }

    // Loads Bytes into Value; true when the archive reports no error.
    static bool Load(TArray<uint8>& Bytes, FInstance& Value)
    {
        FNamedReader Reader(Bytes);
        Value.Struct->SerializeInstanceTagged(Reader, Value.Memory.GetData(), Value.Struct, nullptr);
        return !Reader.HasError();
    }
};
} // namespace

TEST_F(TaggedProperty, InstanceEqualToDefaultsWritesOnlyTerminator)
{
    UStruct* Struct = MakeStruct(TEXT("Defaults"));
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
    EXPECT_EQ(Bytes, NoneOnly);

    // One differing element writes just that element, which loads back at its index.
    Value.At<int32>(Count, 1) = 9;
    Bytes = Save(Value, &Defaults);
    FInstance Loaded(Struct);
    ASSERT_TRUE(Load(Bytes, Loaded));
    EXPECT_EQ(Loaded.At<int32>(Count, 0), 0);
    EXPECT_EQ(Loaded.At<int32>(Count, 1), 9);
    EXPECT_TRUE(Loaded.At<FString>(Label).IsEmpty());

    // The empty list leaves the instance unchanged.
    Loaded.At<int32>(Count, 0) = 3;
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

    TArray<uint8> Bytes = Save(Value, nullptr);
    FNamedReader Reader(Bytes);
    FPropertyHeader Tag;
    Reader << Tag;
    EXPECT_EQ(Tag.Name, FName(TEXT("Flag")));
    EXPECT_EQ(Tag.Type, FName(TEXT("BoolProperty")));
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
    ASSERT_TRUE(Load(Bytes, Loaded));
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
        EXPECT_FALSE(Load(Bytes, Loaded)) << Case.What;
        EXPECT_EQ(Loaded.At<int32>(Count), 42) << Case.What;
    }
}

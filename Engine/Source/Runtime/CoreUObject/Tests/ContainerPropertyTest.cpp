// Array, structure and delegate properties: text export and import, copying and comparison,
// serialization of counts read from data, and delegate binding identity.
#include "UObject/PropertyContainer.h"
#include "UObject/PropertyDelegate.h"

#include "Containers/StringConv.h"
#include "Misc/OutputDevice.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/CoreStructs.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <string>

struct FContainerTestPoint
{
    // X and Y default to 0 and Label to empty; structure export compares against these values and
    // writes only the members that differ.
    int32 X = 0;
    int32 Y = 0;
    FString Label;
};
VT_REFLECTED_STRUCT(FContainerTestPoint)
VT_IMPLEMENT_STRUCT(FContainerTestPoint, "/Script/ContainerTests", 0,
    VT_PROPERTY(X, CPF_Edit)
    VT_PROPERTY(Y, CPF_Edit)
    VT_PROPERTY(Label, CPF_Edit))

// The members under test live in a structure: structures get no default object, so their
// properties never need the object construction path.
struct FContainerTestHolder
{
    // The tests look these members up by name through the holder's reflection data and drive them
    // with values on the stack, never with a holder instance.
    TArray<int32> Numbers;
    TArray<FString> Words;
    TArray<FContainerTestPoint> Points;
    FContainerTestPoint Point;
};
VT_REFLECTED_STRUCT(FContainerTestHolder)
VT_IMPLEMENT_STRUCT(FContainerTestHolder, "/Script/ContainerTests", 0,
    VT_PROPERTY(Numbers, CPF_Edit)
    VT_PROPERTY(Words, CPF_Edit)
    VT_PROPERTY(Points, CPF_Edit)
    VT_PROPERTY(Point, CPF_Edit))

// Objects that delegates bind to: functions only.
class UContainerTestTarget : public UObject
{
    VT_DECLARE_CLASS(UContainerTestTarget, UObject, 0, 0, "/Script/ContainerTests", "Engine")
public:
    explicit UContainerTestTarget(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Signature is the delegate signature: Matches has the same single by-value int32, TakesOut
    // differs by taking it by reference, and TakesTwo differs in parameter count.
    void Signature(int32 Amount) { (void)Amount; }
    void Matches(int32 Amount) { (void)Amount; }
    void TakesOut(int32& Amount) { (void)Amount; }
    void TakesTwo(int32 A, int32 B) { (void)A; (void)B; }
};

// Each function is listed with its parameter names, which gives the delegate tests something to
// compare signatures against.
VT_IMPLEMENT_CLASS(UContainerTestTarget, UObject,
    VT_FUNCTION(Signature, 0, "Amount")
    VT_FUNCTION(Matches, 0, "Amount")
    VT_FUNCTION(TakesOut, 0, "Amount")
    VT_FUNCTION(TakesTwo, 0, "A", "B"))

namespace
{
// Every helper calls this first so tests can run in any order: queued classes are registered only
// before the first start of the object system, then registrations are processed and the target
// class and holder structure are built.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    UContainerTestTarget::StaticBuildClass();
    GetReflectedStruct<FContainerTestHolder>();
}

// Truncates each character to a single byte, so non-ASCII text comes out mangled; the result is
// only used in failure messages.
std::string Narrow(const FString& Text)
{
    std::string Result;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        Result += char(Text[Index]);
    }
    return Result;
}

// Collects the lines written to it.
class FTestOutput final : public FOutputDevice
{
public:
    // Verbosity and category are ignored; each line is appended with a newline, so Contains finds
    // a message whichever line carried it.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override
    {
        All += Text;
        All += TEXT("\n");
    }
    // A plain substring search over everything written so far.
    bool Contains(const TCHAR* Needle) const { return All.Contains(Needle); }
    FString All;
};

// Memory archives that carry object references as their addresses, for values that hold
// objects within one process.
class FPointerWriter final : public FMemoryWriter
{
public:
    using FMemoryWriter::FMemoryWriter;
    // Writes the address as 64 bits, so the stored width does not depend on the pointer size.
    virtual FArchive& SerializeObject(UObject*& Value) override
    {
        uint64 Address = uint64(UPTRINT(Value));
        *this << Address;
        return *this;
    }
};

class FPointerReader final : public FMemoryReader
{
public:
    using FMemoryReader::FMemoryReader;
    virtual FArchive& SerializeObject(UObject*& Value) override
    {
        uint64 Address = 0;
        *this << Address;
        // The address read back is turned straight into a pointer; it means something only while
        // the original object is alive.
        Value = reinterpret_cast<UObject*>(UPTRINT(Address));
        return *this;
    }
};

// Walks the holder structure's linked list of fields and compares names; Cast yields null when the
// field is not of type T, and null is also returned when no field has that name.
template <class T>
T* FindMember(const TCHAR* Name)
{
    EnsureObjectSystem();
    UScriptStruct* Holder = GetReflectedStruct<FContainerTestHolder>();
    for (UField* Field = Holder->Children; Field != nullptr; Field = Field->Next)
    {
        if (Field->GetFName() == FName(Name))
        {
            return Cast<T>(Field);
        }
    }
    return nullptr;
}

// Searches the target class, not the holder, for a function of that name.
UFunction* FindHolderFunction(const TCHAR* Name)
{
    EnsureObjectSystem();
    return UContainerTestTarget::StaticClass()->FindFunctionByName(FName(Name), false);
}

// Wraps ExportTextItem into a fresh string; a null Default means nothing is left out for matching
// a default value.
FString ExportOf(const UProperty* Property, const void* Value, const void* Default = nullptr, uint32 PortFlags = 0)
{
    FString Text;
    Property->ExportTextItem(Text, Value, Default, nullptr, PortFlags);
    return Text;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Arrays

TEST(ArrayProperty, LinksAsZeroConstructedArrayOfItsInner)
{
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    ASSERT_NE(Numbers, nullptr);
    ASSERT_NE(Numbers->Inner, nullptr);
    // The property's element size is that of the array header, not of an element.
    EXPECT_EQ(Numbers->ElementSize, int32(sizeof(TArray<int32>)));
    // The inner property describes one element relative to the element's start, hence offset 0 and
    // a size of 4.
    EXPECT_EQ(Numbers->Inner->Offset, 0);
    EXPECT_EQ(Numbers->Inner->ElementSize, 4);
    // An all-zero array header is a valid empty array, so zero construction is allowed, but the
    // array owns heap memory and needs its destructor, so it is neither plain old data nor
    // destructor-free.
    EXPECT_TRUE(Numbers->HasAnyPropertyFlags(CPF_ZeroConstructor));
    EXPECT_FALSE(Numbers->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor));
    FString Extended;
    // The base name is returned, and the element type goes into the extended-type output.
    EXPECT_EQ(Numbers->GetCPPType(&Extended, 0), FString(TEXT("TArray")));
    EXPECT_EQ(Extended, FString(TEXT("<int32>")));
}

TEST(ArrayProperty, LinkedLayoutPlacesArraysOnTheirNaturalAlignment)
{
    EnsureObjectSystem();
    // Gives each generated structure an outer to live in.
    UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/ContainerLayoutTest"));
    const struct
    {
        const char* What;
        FPropertyType Before;
    } Cases[] = {
        {"after an int32", VtReflection::TPropertyTypeOf<int32>::Type},
        {"after a byte", VtReflection::TPropertyTypeOf<uint8>::Type},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        // A unique name per iteration keeps the second case from landing on the first structure's
        // name.
        UStruct* Struct = NewObject<UStruct>(Package, UStruct::StaticClass(),
                                             MakeUniqueObjectName(Package, UStruct::StaticClass(), FName(TEXT("Layout"))));
        // The newest property is laid out first: the small one lies before the array.
        UProperty* Numbers = CreatePropertyOfType(Struct, FName(TEXT("Numbers")), VtReflection::TPropertyTypeOf<TArray<int32>>::Type, 0, 0);
        // Created second, so it is laid out first and sits before the array.
        UProperty* Small = CreatePropertyOfType(Struct, FName(TEXT("Small")), Case.Before, 0, 0);
        ASSERT_NE(Numbers, nullptr);
        ASSERT_NE(Small, nullptr);
        // Linking assigns offsets and the structure's alignment.
        Struct->StaticLink(true);
        EXPECT_LT(Small->Offset, Numbers->Offset);
        // For example, if the array needs 8-byte alignment, a byte at offset 0 pushes the array to
        // offset 8, not 1.
        EXPECT_EQ(Numbers->Offset % int32(alignof(TArray<int32>)), 0) << "offset " << Numbers->Offset;
        EXPECT_GE(Struct->GetMinAlignment(), int32(alignof(TArray<int32>)));
    }
}

TEST(ArrayProperty, IntegerTextImportTable)
{
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    ASSERT_NE(Numbers, nullptr);

    // A null Rest means the leftover text is not checked.
    struct FCase
    {
        const TCHAR* Text;
        bool bSucceeds;
        std::initializer_list<int32> Expected;
        const TCHAR* Rest;
    };
    // Empty elements import as 0; a missing closing parenthesis fails but keeps the elements read
    // so far; the empty string fails and leaves the array empty; text with no opening parenthesis
    // fails and leaves the initial {9} untouched.
    const FCase Cases[] = {
        {TEXT("(1,2,3)"), true, {1, 2, 3}, TEXT("")},
        {TEXT("( 4 , 5 )tail"), true, {4, 5}, TEXT("tail")},
        {TEXT("(1,,3)"), true, {1, 0, 3}, TEXT("")},
        {TEXT("(,7)"), true, {0, 7}, TEXT("")},
        {TEXT("()"), true, {}, TEXT("")},
        {TEXT("(1,2"), false, {1, 2}, nullptr},
        {TEXT(""), false, {}, nullptr},
        {TEXT("1,2"), false, {9}, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        // Starts non-empty so each row shows whether the import cleared, replaced or left the
        // array.
        TArray<int32> Value = {9};
        const TCHAR* Result = Numbers->ImportText(Case.Text, &Value, 0, nullptr);
        EXPECT_EQ(Result != nullptr, Case.bSucceeds) << Narrow(Case.Text);
        if (Result != nullptr && Case.Rest != nullptr)
        {
            EXPECT_EQ(FString(Result), FString(Case.Rest)) << Narrow(Case.Text);
        }
        // ASSERT stops the row before indexing past the end when the count differs.
        ASSERT_EQ(Value.Num(), int32(Case.Expected.size())) << Narrow(Case.Text);
        int32 Index = 0;
        for (int32 Expected : Case.Expected)
        {
            EXPECT_EQ(Value[Index++], Expected) << Narrow(Case.Text);
        }
    }
}

TEST(ArrayProperty, TextExportForms)
{
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    UArrayProperty* Words = FindMember<UArrayProperty>(TEXT("Words"));
    ASSERT_NE(Numbers, nullptr);
    ASSERT_NE(Words, nullptr);

    TArray<int32> Empty;
    // An empty array exports as nothing at all, not as "()".
    EXPECT_EQ(ExportOf(Numbers, &Empty), FString());
    TArray<int32> Three = {1, -2, 3};
    EXPECT_EQ(ExportOf(Numbers, &Three), FString(TEXT("(1,-2,3)")));
    // PORT_ArrayLines writes one "[index] value" line per element, joined by newlines with none
    // after the last.
    EXPECT_EQ(ExportOf(Numbers, &Three, nullptr, PORT_ArrayLines), FString(TEXT("[0] 1\n[1] -2\n[2] 3")));

    // Elements are written quoted, so strings with separators survive a round trip.
    TArray<FString> Strings = {FString(TEXT("a,b")), FString(), FString(TEXT("q\"(x)"))};
    const FString Text = ExportOf(Words, &Strings);
    TArray<FString> Back;
    // The exported text must import back into exactly the same three strings.
    ASSERT_NE(Words->ImportText(*Text, &Back, 0, nullptr), nullptr) << Narrow(Text);
    ASSERT_EQ(Back.Num(), 3) << Narrow(Text);
    EXPECT_EQ(Back[0], Strings[0]);
    EXPECT_EQ(Back[1], Strings[1]);
    EXPECT_EQ(Back[2], Strings[2]);
}

TEST(ArrayProperty, OnlyLocalizedKeepsElementsAndSeparators)
{
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    ASSERT_NE(Numbers, nullptr);

    // Existing elements stay and are overwritten in place.
    TArray<int32> Value = {1, 2, 3};
    // With PORT_OnlyLocalized the import does not resize: "(8)" overwrites index 0 and leaves
    // indexes 1 and 2.
    ASSERT_NE(Numbers->ImportText(TEXT("(8)"), &Value, PORT_OnlyLocalized, nullptr), nullptr);
    ASSERT_EQ(Value.Num(), 3);
    EXPECT_EQ(Value[0], 8);
    EXPECT_EQ(Value[2], 3);

    // Elements equal to the default array's element are left out; their separators stay.
    TArray<int32> Defaults = {8, 5};
    // Value is {8,2,3} against defaults {8,5}: index 0 equals its default and is left empty, index
    // 1 differs, and index 2 has no default element, giving "(,2,3)".
    EXPECT_EQ(ExportOf(Numbers, &Value, &Defaults, PORT_OnlyLocalized), FString(TEXT("(,2,3)")));
}

TEST(ArrayProperty, CopyAndIdentical)
{
    UArrayProperty* Words = FindMember<UArrayProperty>(TEXT("Words"));
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    ASSERT_NE(Words, nullptr);
    ASSERT_NE(Numbers, nullptr);

    TArray<FString> Source = {FString(TEXT("one")), FString(TEXT("two"))};
    TArray<FString> Dest = {FString(TEXT("old")), FString(TEXT("x")), FString(TEXT("y"))};
    // The destination shrinks from three elements to the source's two.
    Words->CopyCompleteValue(&Dest, &Source);
    ASSERT_EQ(Dest.Num(), 2);
    EXPECT_EQ(Dest[1], FString(TEXT("two")));
    // A deep copy: changing the source leaves the copy alone.
    Source[1] = FString(TEXT("changed"));
    EXPECT_EQ(Dest[1], FString(TEXT("two")));

    TArray<int32> A = {1, 2};
    TArray<int32> B = {1, 2};
    TArray<int32> C = {1, 3};
    TArray<int32> Empty;
    EXPECT_TRUE(Numbers->Identical(&A, &B));
    EXPECT_FALSE(Numbers->Identical(&A, &C));
    // A null second value compares as an empty array: a non-empty array differs from it and an
    // empty one matches.
    EXPECT_FALSE(Numbers->Identical(&A, nullptr));
    EXPECT_TRUE(Numbers->Identical(&Empty, nullptr));

    TArray<int32> Plain;
    Numbers->CopyCompleteValue(&Plain, &C);
    // A copy into an empty array compares equal to its source.
    EXPECT_TRUE(Numbers->Identical(&Plain, &C));
}

TEST(ArrayProperty, SerializationRoundTripAndEmptyArrayWithReadLimit)
{
    UArrayProperty* Words = FindMember<UArrayProperty>(TEXT("Words"));
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    ASSERT_NE(Words, nullptr);
    ASSERT_NE(Numbers, nullptr);

    TArray<uint8> Bytes;
    {
        // The writer's scope ends before reading, so all bytes are in place for the reader.
        FMemoryWriter Writer(Bytes);
        TArray<FString> Value = {FString(TEXT("alpha")), FString(TEXT("")), FString(TEXT("gamma"))};
        Words->SerializeItem(Writer, &Value, 0, nullptr);
        TArray<int32> Empty;
        Numbers->SerializeItem(Writer, &Empty, 0, nullptr);
    }
    FMemoryReader Reader(Bytes);
    TArray<FString> Loaded = {FString(TEXT("stale"))};
    // The third argument is a read limit for the value; 64 bytes are enough for the three stored
    // strings, and the stale element is replaced.
    Words->SerializeItem(Reader, &Loaded, 64, nullptr);
    ASSERT_EQ(Loaded.Num(), 3);
    EXPECT_EQ(Loaded[2], FString(TEXT("gamma")));
    // An empty array read with a read limit shares the limit among no elements.
    TArray<int32> LoadedEmpty = {5};
    // The preset element is dropped, and an empty array under a 16-byte limit reads without error.
    Numbers->SerializeItem(Reader, &LoadedEmpty, 16, nullptr);
    EXPECT_EQ(LoadedEmpty.Num(), 0);
    EXPECT_FALSE(Reader.HasError());
}

TEST(ArrayProperty, CountFromDataThatCannotFitFailsTheLoad)
{
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    ASSERT_NE(Numbers, nullptr);

    struct FCase
    {
        int32 StoredCount;
        int32 TrailingBytes;
        int32 MaxReadBytes;
    };
    // For the last two rows: nine 4-byte elements need 36 bytes with only 8 stored, and ten need
    // 40 bytes, which are present but exceed the 12-byte read limit.
    const FCase Cases[] = {
        {-1, 16, 0},            // negative
        {0x7FFFFFFF, 16, 0},    // far beyond the data
        {9, 8, 0},              // nine elements, eight bytes left
        {10, 40, 12},           // beyond the read limit of the value
    };
    for (const FCase& Case : Cases)
    {
        TArray<uint8> Bytes;
        {
            FMemoryWriter Writer(Bytes);
            int32 Count = Case.StoredCount;
            // The count goes first as an int32, followed by the given number of zero bytes
            // standing in for element data.
            Writer << Count;
            for (int32 Index = 0; Index < Case.TrailingBytes; ++Index)
            {
                uint8 Zero = 0;
                Writer << Zero;
            }
        }
        FMemoryReader Reader(Bytes);
        // The old two elements must be gone after the failure, leaving an empty array rather than
        // stale data.
        TArray<int32> Value = {1, 2};
        Numbers->SerializeItem(Reader, &Value, Case.MaxReadBytes, nullptr);
        EXPECT_TRUE(Reader.HasError()) << Case.StoredCount;
        EXPECT_EQ(Value.Num(), 0) << Case.StoredCount;
    }
}

TEST(ArrayPropertyDeathTest, NetSerializationIsRefused)
{
    UArrayProperty* Numbers = FindMember<UArrayProperty>(TEXT("Numbers"));
    ASSERT_NE(Numbers, nullptr);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    TArray<int32> Value = {1};
    // Network serialization of an array property is a fatal path with exit code 3.
    EXPECT_EXIT(Numbers->NetSerializeValue(Writer, nullptr, &Value), testing::ExitedWithCode(3), "Deprecated code path");
}

// ---------------------------------------------------------------------------------------
// Structures

TEST(StructProperty, MemberListExportAndImport)
{
    UStructProperty* Point = FindMember<UStructProperty>(TEXT("Point"));
    ASSERT_NE(Point, nullptr);
    ASSERT_NE(Point->Struct, nullptr);
    // The structure property reports the structure's own type name.
    EXPECT_EQ(Point->GetCPPType(), FString(TEXT("FContainerTestPoint")));

    FContainerTestPoint Default;
    FContainerTestPoint Value;
    // A value equal to the default exports as nothing at all.
    EXPECT_EQ(ExportOf(Point, &Value, &Default), FString());

    Value.X = 3;
    Value.Label = FString(TEXT("a,(b)"));
    const FString Text = ExportOf(Point, &Value, &Default);
    // Y still equals its default and is omitted; Label is quoted because it contains a separator
    // and parentheses.
    EXPECT_EQ(Text, FString(TEXT("(X=3,Label=\"a,(b)\")")));

    FContainerTestPoint Back;
    // Y is preset because it is absent from the text, and import must leave it alone.
    Back.Y = 11;
    const TCHAR* End = Point->ImportText(*Text, &Back, 0, nullptr);
    ASSERT_NE(End, nullptr);
    // End points at the terminator: the whole text was consumed.
    EXPECT_EQ(*End, TCHAR(0));
    EXPECT_EQ(Back.X, 3);
    EXPECT_EQ(Back.Y, 11);
    EXPECT_EQ(Back.Label, Value.Label);
}

TEST(StructProperty, ImportTable)
{
    UStructProperty* Point = FindMember<UStructProperty>(TEXT("Point"));
    ASSERT_NE(Point, nullptr);

    struct FCase
    {
        const TCHAR* Text;
        bool bSucceeds;
        int32 X;
        int32 Y;
        const TCHAR* Message;
    };
    // Each row starts from X=1, Y=2. An empty value leaves Y at 2. In "(X=4 (junk)),Y=3)" the
    // structure closes at the second ')', so Y=3 is never read. Failing rows keep members set
    // before the failure. An unknown name is reported with the rest of the text and import goes on
    // to X=7; a repeated X keeps the first value and reports the rest as redundant.
    const FCase Cases[] = {
        {TEXT("()"), true, 1, 2, nullptr},
        {TEXT("(Y=5, X=6)"), true, 6, 5, nullptr},
        {TEXT("(X=4,Y=)"), true, 4, 2, nullptr},
        {TEXT("(Label=\"x,y)\",Y=9)"), true, 1, 9, nullptr},
        {TEXT("X=4"), false, 1, 2, TEXT("Missing opening parenthesis")},
        {TEXT("(X=4"), false, 4, 2, TEXT("Missing closing parenthesis")},
        {TEXT("(X=4 (junk)),Y=3)"), true, 4, 2, nullptr},
        {TEXT("(X=4 (junk"), false, 4, 2, TEXT("Not enough closing parenthesis")},
        {TEXT("(X=4 \"open"), false, 4, 2, TEXT("Bad quoted string")},
        {TEXT("(Nope=1,X=7)"), true, 7, 2, TEXT("Unknown property in ContainerTestPoint: Nope=1,X=7)")},
        {TEXT("(X=1,X=2)"), true, 1, 2, TEXT("redundant data: X=2)")},
    };
    for (const FCase& Case : Cases)
    {
        FContainerTestPoint Value;
        Value.X = 1;
        Value.Y = 2;
        FTestOutput Errors;
        // Errors receives the import warnings, which the rows then search for.
        const TCHAR* Result = Point->ImportText(Case.Text, &Value, 0, nullptr, &Errors);
        EXPECT_EQ(Result != nullptr, Case.bSucceeds) << Narrow(Case.Text) << " " << Narrow(Errors.All);
        EXPECT_EQ(Value.X, Case.X) << Narrow(Case.Text);
        EXPECT_EQ(Value.Y, Case.Y) << Narrow(Case.Text);
        if (Case.Message != nullptr)
        {
            EXPECT_TRUE(Errors.Contains(Case.Message)) << Narrow(Case.Text) << " got: " << Narrow(Errors.All);
        }
    }
}

TEST(StructProperty, ArrayOfStructsComparesWithFreshValue)
{
    UArrayProperty* Points = FindMember<UArrayProperty>(TEXT("Points"));
    ASSERT_NE(Points, nullptr);

    TArray<FContainerTestPoint> Value;
    // Two default points; only the first gets X=7.
    Value.SetNum(2);
    Value[0].X = 7;
    // The default array's element equals the value, but export compares with a fresh one.
    TArray<FContainerTestPoint> Defaults = Value;
    // Element 0 differs from a fresh point in X and exports as "(X=7)"; element 1 equals a fresh
    // point and is left empty, though its separator stays.
    EXPECT_EQ(ExportOf(Points, &Value, &Defaults), FString(TEXT("((X=7),)")));

    TArray<FContainerTestPoint> Back;
    // Each element is a full structure text; the second row sets Y and a quoted Label.
    ASSERT_NE(Points->ImportText(TEXT("((X=7),(Y=2,Label=\"q\"))"), &Back, 0, nullptr), nullptr);
    ASSERT_EQ(Back.Num(), 2);
    EXPECT_EQ(Back[0].X, 7);
    EXPECT_EQ(Back[1].Y, 2);
    EXPECT_EQ(Back[1].Label, FString(TEXT("q")));
}

TEST(StructProperty, CopyCompareAndBinaryRoundTrip)
{
    UStructProperty* Point = FindMember<UStructProperty>(TEXT("Point"));
    ASSERT_NE(Point, nullptr);

    FContainerTestPoint A;
    A.X = 1;
    A.Label = FString(TEXT("label"));
    FContainerTestPoint B;
    EXPECT_FALSE(Point->Identical(&A, &B));
    // The copy includes the string member, after which the two values compare equal.
    Point->CopyCompleteValue(&B, &A);
    EXPECT_TRUE(Point->Identical(&A, &B));
    EXPECT_EQ(B.Label, A.Label);

    TArray<uint8> Bytes;
    {
        FMemoryWriter Writer(Bytes);
        // The binary mode is set on both writer and reader so the bytes are read back in the form
        // they were written.
        Writer.SetWantBinaryPropertySerialization(true);
        Point->SerializeItem(Writer, &A, 0, nullptr);
    }
    FMemoryReader Reader(Bytes);
    Reader.SetWantBinaryPropertySerialization(true);
    FContainerTestPoint C;
    Point->SerializeItem(Reader, &C, 0, nullptr);
    EXPECT_TRUE(Point->Identical(&A, &C));
}

TEST(StructProperty, MissingStructureFallsBackAndLinks)
{
    EnsureObjectSystem();
    // Built directly with a null structure, the case the fallback exists for.
    UStructProperty* Orphan = new (GetTransientPackageObject(), FName(TEXT("OrphanStructProperty")), RF_Public)
        UStructProperty(FObjectInitializer(), EC_CppProperty, 0, 0, nullptr);
    FArchive Ar;
    // Linking swaps the missing structure for the shared fallback structure.
    Orphan->LinkValueLayout(Ar);
    ASSERT_NE(Orphan->Struct, nullptr);
    EXPECT_EQ(Orphan->Struct, GetFallbackStruct());
    EXPECT_EQ(Orphan->Struct->GetName(), FString(TEXT("FallbackStruct")));
    // The element size then follows the fallback structure's aligned size.
    EXPECT_EQ(Orphan->ElementSize, Orphan->Struct->AlignedInstanceSize());
}

// ---------------------------------------------------------------------------------------
// Delegates

namespace
{
// Each test builds its own: a single-cast and a multicast delegate property whose signature is the
// Signature function, plus two targets named so that text import can find them by name.
struct FDelegateFixture
{
    UDelegateProperty* Single = nullptr;
    UMulticastDelegateProperty* Multi = nullptr;
    UContainerTestTarget* Target = nullptr;
    UContainerTestTarget* Other = nullptr;

    FDelegateFixture()
    {
        EnsureObjectSystem();
        UFunction* Signature = FindHolderFunction(TEXT("Signature"));
        UPackage* Package = GetTransientPackageObject();
        Single = new (Package, FName(TEXT("DelegateTestSingle")), RF_Public)
            UDelegateProperty(FObjectInitializer(), EC_CppProperty, 0, 0, Signature);
        Multi = new (Package, FName(TEXT("DelegateTestMulti")), RF_Public)
            UMulticastDelegateProperty(FObjectInitializer(), EC_CppProperty, 0, 0, Signature);
        Target = NewObject<UContainerTestTarget>(Package, UContainerTestTarget::StaticClass(),
                                                 FName(TEXT("DelegateTarget")));
        Other = NewObject<UContainerTestTarget>(Package, UContainerTestTarget::StaticClass(),
                                                FName(TEXT("DelegateOther")));
    }
};
} // namespace

TEST(DelegateProperty, TextExportAndImport)
{
    FDelegateFixture F;
    FScriptDelegate Value;
    // An unbound delegate exports with a null object and a None function name.
    EXPECT_EQ(ExportOf(F.Single, &Value), FString(TEXT("(null).None")));

    Value.BindUFunction(F.Target, FName(TEXT("Matches")));
    // A bound delegate exports as object name, a dot, then function name.
    EXPECT_EQ(ExportOf(F.Single, &Value), FString(TEXT("DelegateTarget.Matches")));

    // A class name binds to the class default object.
    FScriptDelegate ToDefault;
    // A class name in place of an object name binds to that class's default object.
    ASSERT_NE(F.Single->ImportText(TEXT("ContainerTestTarget.Matches"), &ToDefault, 0, nullptr), nullptr);
    EXPECT_EQ(ToDefault.GetUObject(), UContainerTestTarget::StaticClass()->GetDefaultObject());
    EXPECT_EQ(ToDefault.GetFunctionName(), FName(TEXT("Matches")));

    // A bare function name is looked up on the parent.
    FScriptDelegate Bare;
    // With no object name in the text, the function is looked up on the parent passed to
    // ImportText.
    ASSERT_NE(F.Single->ImportText(TEXT("Matches"), &Bare, 0, F.Other), nullptr);
    EXPECT_EQ(Bare.GetUObject(), F.Other);

    struct FCase
    {
        const TCHAR* Text;
        UObject* Parent;
        const TCHAR* Message;
    };
    // Rows: an unqualified name with no parent, a missing function, a function with the wrong
    // parameter count, and one with the wrong parameter type.
    const FCase Cases[] = {
        {TEXT("Matches"), nullptr, TEXT("Cannot import unqualified delegate name; no object to search")},
        {TEXT("DelegateTarget.Missing"), nullptr,
         TEXT("Unable to find function Missing in object DelegateTarget for delegate (found class: ContainerTestTarget)")},
        {TEXT("DelegateTarget.TakesTwo"), nullptr,
         TEXT("Function TakesTwo does not match number of params with delegate signature Signature")},
        {TEXT("DelegateTarget.TakesOut"), nullptr,
         TEXT("Function TakesOut does not match param types with delegate signature Signature")},
    };
    for (const FCase& Case : Cases)
    {
        // Starts bound, so each row also shows that a failed import clears the binding.
        FScriptDelegate Bound(F.Target, FName(TEXT("Matches")));
        FTestOutput Errors;
        EXPECT_EQ(F.Single->ImportText(Case.Text, &Bound, 0, Case.Parent, &Errors), nullptr) << Narrow(Case.Text);
        EXPECT_TRUE(Errors.Contains(Case.Message)) << Narrow(Errors.All);
        EXPECT_TRUE(Bound.GetFunctionName().IsNone()) << Narrow(Case.Text);
    }
}

TEST(DelegateProperty, Identity)
{
    FDelegateFixture F;
    FScriptDelegate A(F.Target, FName(TEXT("Matches")));
    FScriptDelegate B(F.Target, FName(TEXT("Matches")));
    FScriptDelegate OtherObject(F.Other, FName(TEXT("Matches")));
    FScriptDelegate OtherName(F.Target, FName(TEXT("Signature")));
    FScriptDelegate Missing(nullptr, FName(TEXT("Matches")));
    FScriptDelegate Unbound;

    EXPECT_TRUE(F.Single->Identical(&A, &B));
    // Different live objects never match, even with missing objects accepted.
    EXPECT_FALSE(F.Single->Identical(&A, &OtherObject, PORT_MissingObjectMatches));
    EXPECT_FALSE(F.Single->Identical(&A, &OtherName));
    EXPECT_FALSE(F.Single->Identical(&A, &Missing));
    // With PORT_MissingObjectMatches a binding with no object matches any other binding.
    EXPECT_TRUE(F.Single->Identical(&A, &Missing, PORT_MissingObjectMatches));
    // A null second value counts as an unbound delegate.
    EXPECT_TRUE(F.Single->Identical(&Unbound, nullptr));
    EXPECT_FALSE(F.Single->Identical(&A, nullptr));

    // Multicast lists with the same live bindings are not identical; lists whose bindings
    // all refer to missing objects are, with missing objects accepted.
    FMulticastScriptDelegate ListA;
    FMulticastScriptDelegate ListB;
    ListA.Add(A);
    ListB.Add(B);
    EXPECT_FALSE(F.Multi->Identical(&ListA, &ListB, PORT_MissingObjectMatches));
    FMulticastScriptDelegate GoneA;
    FMulticastScriptDelegate GoneB;
    GoneA.Add(Missing);
    GoneB.Add(FScriptDelegate(nullptr, FName(TEXT("Other"))));
    // The two bindings name different functions, yet both lack an object, so they match only while
    // missing objects are accepted.
    EXPECT_TRUE(F.Multi->Identical(&GoneA, &GoneB, PORT_MissingObjectMatches));
    EXPECT_FALSE(F.Multi->Identical(&GoneA, &GoneB, 0));
    FMulticastScriptDelegate Empty;
    EXPECT_TRUE(F.Multi->Identical(&Empty, nullptr));
    EXPECT_FALSE(F.Multi->Identical(&ListA, nullptr));
}

TEST(MulticastDelegateProperty, TextForms)
{
    FDelegateFixture F;
    FMulticastScriptDelegate List;
    // Spaces after the comma are accepted; export writes the list back without them.
    ASSERT_NE(F.Multi->ImportText(TEXT("(DelegateTarget.Matches, DelegateOther.Matches)"), &List, 0, nullptr),
              nullptr);
    ASSERT_EQ(List.Num(), 2);
    EXPECT_EQ(ExportOf(F.Multi, &List), FString(TEXT("(DelegateTarget.Matches,DelegateOther.Matches)")));

    // Stale bindings are not written; the empty list does not import back.
    FMulticastScriptDelegate Stale;
    // One binding has no object and the next names a function that does not exist; export writes
    // neither.
    Stale.Add(FScriptDelegate(nullptr, FName(TEXT("Matches"))));
    Stale.Add(FScriptDelegate(F.Target, FName(TEXT("NoSuchFunction"))));
    const FString StaleText = ExportOf(F.Multi, &Stale);
    EXPECT_EQ(StaleText, FString(TEXT("()")));
    FMulticastScriptDelegate Back;
    // The empty list text "()" is refused by import.
    EXPECT_EQ(F.Multi->ImportText(*StaleText, &Back, 0, nullptr), nullptr);

    // Add appends; Remove drops every equal binding.
    FMulticastScriptDelegate Edited;
    ASSERT_NE(F.Multi->ImportTextAdd(TEXT("DelegateTarget.Matches"), &Edited, 0, nullptr, nullptr), nullptr);
    // Adding the same binding twice keeps both copies.
    ASSERT_NE(F.Multi->ImportTextAdd(TEXT("DelegateTarget.Matches"), &Edited, 0, nullptr, nullptr), nullptr);
    ASSERT_NE(F.Multi->ImportTextAdd(TEXT("DelegateOther.Matches"), &Edited, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(Edited.Num(), 3);
    // Removal drops both copies of the Target binding, leaving only the Other one.
    ASSERT_NE(F.Multi->ImportTextRemove(TEXT("DelegateTarget.Matches"), &Edited, 0, nullptr, nullptr), nullptr);
    ASSERT_EQ(Edited.Num(), 1);
    EXPECT_EQ(Edited.GetInvocationList()[0].GetUObject(), F.Other);
}

TEST(MulticastDelegateProperty, SerializationCompactsAndChecksTheCount)
{
    FDelegateFixture F;
    FMulticastScriptDelegate List;
    List.Add(FScriptDelegate(F.Target, FName(TEXT("Matches"))));
    // An unbound delegate sits between two live bindings.
    List.Add(FScriptDelegate());
    List.Add(FScriptDelegate(F.Other, FName(TEXT("Matches"))));

    TArray<uint8> Bytes;
    {
        FPointerWriter Writer(Bytes);
        F.Multi->SerializeItem(Writer, &List, 0, nullptr);
    }
    // Saving dropped the unbound binding; the last binding took its place.
    ASSERT_EQ(List.Num(), 2);
    // The list is now two long, with the Other binding moved into the slot the unbound one left.
    EXPECT_EQ(List.GetInvocationList()[1].GetUObject(), F.Other);

    FPointerReader Reader(Bytes);
    FMulticastScriptDelegate Loaded;
    F.Multi->SerializeItem(Reader, &Loaded, 0, nullptr);
    EXPECT_FALSE(Reader.HasError());
    ASSERT_EQ(Loaded.Num(), 2);
    // The first loaded binding equals the saved one, object and function name alike.
    EXPECT_EQ(Loaded.GetInvocationList()[0], List.GetInvocationList()[0]);

    TArray<uint8> Damaged;
    {
        FMemoryWriter Writer(Damaged);
        // A count of one million with no binding data after it.
        int32 Count = 1000000;
        Writer << Count;
    }
    FMemoryReader BadReader(Damaged);
    FMulticastScriptDelegate BadList;
    F.Multi->SerializeItem(BadReader, &BadList, 0, nullptr);
    EXPECT_TRUE(BadReader.HasError());
    // The failed load leaves the list empty, and the reader records the error.
    EXPECT_EQ(BadList.Num(), 0);
}

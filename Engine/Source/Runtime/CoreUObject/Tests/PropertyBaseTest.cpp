/*
 * Exercises the reflection property layer through small structs built at run time. The fixture
 * creates UStruct objects in one temporary package, adds properties chosen by C++ type, and calls
 * StaticLink, which the tests expect to lay members out, fill the computed flags and build the
 * property, destructor, post-construct and reference chains; most tests must link before touching
 * offsets or flags. FBytesArchive round-trips a property description through memory,
 * FCountingArchive only sums the bytes a struct writes, and FCaptureDevice collects error text.
 * Free functions for flag names, token reading and whitespace skipping are checked from tables of
 * cases.
 */
#include "UObject/PropertyBase.h"

#include "HAL/Memory.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Builds the string from the raw character pointer, which assumes TCHAR is char16_t as the u""
// literals assigned to TCHAR pointers below show; it stops at the first null character.
std::u16string ToU16(const FString& Text)
{
    return std::u16string(*Text);
}

// Collects the lines written to it.
class FCaptureDevice : public FOutputDevice
{
public:
    FString Text;
    // Appends each line with no separator, so Text is the concatenation of everything written.
    virtual void Write(const TCHAR* Line, ELogVerbosity::Type, const FName&) override { Text += Line; }
};

// A byte stream that keeps names as their two words.
class FBytesArchive : public FArchive
{
public:
    TArray<uint8> Bytes;
    // Advances on both reads and writes, so one archive serves either direction but not both at
    // once; the tests give each reader its own copy of the bytes.
    int64 Position = 0;

    // Loading copies Num bytes from Position and fails the test on an overrun, returning before
    // Position moves; saving appends the bytes one at a time.
    virtual void Serialize(void* Data, int64 Num) override
    {
        if (IsLoading())
        {
            ASSERT_LE(Position + Num, int64(Bytes.Num()));
            std::memcpy(Data, Bytes.GetData() + Position, size_t(Num));
        }
        else
        {
            for (int64 Index = 0; Index < Num; ++Index)
            {
                Bytes.Add(static_cast<const uint8*>(Data)[Index]);
            }
        }
        Position += Num;
    }
    // Writes the FName's raw in-memory words, which stay meaningful only within the running
    // process; the description test relies on the name being the last sizeof(FName) bytes of the
    // stream.
    virtual FArchive& SerializeName(FName& Value) override
    {
        Serialize(&Value, sizeof(FName));
        return *this;
    }
    // Object references travel as raw pointer values.
    virtual FArchive& SerializeObject(UObject*& Value) override
    {
        Serialize(&Value, sizeof(Value));
        return *this;
    }
};

// Counts the items a property hands to it.
class FCountingArchive : public FArchive
{
public:
    int32 Bytes = 0;
    // Sums the size of every Serialize call and ignores the data, so Bytes is a byte total.
    virtual void Serialize(void*, int64 Num) override { Bytes += int32(Num); }
};

class PropertyBase : public ::testing::Test
{
protected:
    // Runs once for the suite; the object system is started only when nothing else in the process
    // has started it.
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        // Property classes inherit their cast bits at registration.
        ProcessCompiledInRegistrations();
    }

    UPackage* Package() { return CreatePackage(nullptr, TEXT("/Temp/PropertyBaseTest")); }

    // The super is set before any property is added, so StaticLink can continue the base's layout
    // and chains.
    UStruct* MakeStruct(const TCHAR* Name, UStruct* Super = nullptr)
    {
        UStruct* Struct = NewObject<UStruct>(Package(), UStruct::StaticClass(), FName(Name));
        Struct->SetSuperStruct(Super);
        return Struct;
    }

    // The property kind follows from the C++ type T; flags and array size are set at creation, and
    // offsets come from the owner's StaticLink(true) afterwards.
    template <class T>
    UProperty* Add(UStruct* Owner, const TCHAR* Name, uint64 Flags = 0, int32 ArrayDim = 1)
    {
        UProperty* Property = CreatePropertyOfType(Owner, FName(Name), VtReflection::TPropertyTypeOf<T>::Type, 0,
                                                   Flags, ArrayDim);
        EXPECT_NE(Property, nullptr) << "no property kind for member";
        return Property;
    }

    // Walks one of a property's singly linked lists through a pointer to member, for example
    // &UProperty::NextInDestructorChain, collecting entries until a null link.
    static TArray<UProperty*> Chain(UProperty* First, UProperty* UProperty::*Next)
    {
        TArray<UProperty*> Result;
        for (UProperty* Property = First; Property; Property = Property->*Next)
        {
            Result.Add(Property);
        }
        return Result;
    }
};
} // namespace

// Names come out lowest bit first: named bits as their CPF_ names, unnamed ones as 16 hex digits.
// Bits 50 and up are never listed, so ~0 << 50 gives nothing and ~0 gives 50 entries, one per bit
// 0 to 49.
TEST(PropertyFlagNames, ListsSetBitsInOrderWithHexForUnnamedBits)
{
    struct FCase
    {
        uint64 Flags;
        std::vector<std::u16string> Expected;
    };
    const FCase Cases[] = {
        {0, {}},
        {0x1001, {u"CPF_Edit", u"0x0000000000001000"}},
        {CPF_PersistentInstance | CPF_Edit, {u"CPF_Edit", u"CPF_PersistentInstance"}},
        {0x100000ull | 0x800000ull | 0x4000000ull, {u"0x0000000000100000", u"0x0000000000800000", u"0x0000000004000000"}},
        {~0ull << 50, {}},
        {CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor,
         {u"CPF_ZeroConstructor", u"CPF_IsPlainOldData", u"CPF_NoDestructor"}},
    };
    for (const FCase& Case : Cases)
    {
        TArray<const TCHAR*> Names = ListPropertyFlagNames(Case.Flags);
        // Asserting the count first stops the case before indexing Expected out of range.
        ASSERT_EQ(size_t(Names.Num()), Case.Expected.size()) << std::hex << Case.Flags;
        for (int32 Index = 0; Index < Names.Num(); ++Index)
        {
            EXPECT_EQ(std::u16string(Names[Index]), Case.Expected[size_t(Index)]);
        }
    }
    EXPECT_EQ(ListPropertyFlagNames(~0ull).Num(), 50);
}

// Quoted tokens drop the quotes and decode escapes, with \41 giving A (0x41); a missing close
// quote, a raw newline or input ending inside an escape returns null. Unquoted names take letters,
// digits, _, - and + and characters beyond ASCII, plus dots, slashes and colons only when bDotted
// is set. The returned pointer is just past what was read, as in 7 for "plain" with its two
// quotes; empty input reads nothing without failing.
TEST(PropertyText, ReadTokenTable)
{
    struct FCase
    {
        const TCHAR* Input;
        bool bDotted;
        bool bFails;
        std::u16string Token;
        int32 Consumed;
    };
    const FCase Cases[] = {
        {u"\"plain\" rest", false, false, u"plain", 7},
        {u"\"a\\\\b\\\"c\\'d\\ne\\rf\"", false, false, u"a\\b\"c'd\ne\rf", 18},
        {u"\"\\41\"", false, false, u"A", 5},
        // A letter counts as digit 0: "\x4" is the character 4, and the quote after it is read
        // as the closing one.
        {u"\"\\x4Z\"", false, false, std::u16string(1, char16_t(4)) + u"Z", 6},
        {u"\"unterminated", false, true, u"", 0},
        {u"\"broken\nline\"", false, true, u"", 0},
        {u"\"cut\\", false, true, u"", 0},
        {u"\"cut\\4", false, true, u"", 0},
        {u"/Game/Map.Map:Sub next", true, false, u"/Game/Map.Map:Sub", 17},
        {u"/Game/Map.Map:Sub next", false, false, u"/", 0},
        {u"Name_1-2+3.rest", false, false, u"Name_1-2+3", 10},
        {u"Name_1-2+3.rest", true, false, u"Name_1-2+3.rest", 15},
        {u"\u4e2d\u6587 x", false, false, u"\u4e2d\u6587", 2},
        {u"(A=1)", false, false, u"(", 0},
        {u"", false, false, u"", 0},
    };
    for (const FCase& Case : Cases)
    {
        FString Out;
        const TCHAR* End = ReadToken(Case.Input, Out, Case.bDotted);
        // Narrows each character for failure messages only; non-ASCII input prints garbled but
        // does not affect the checks.
        const std::u16string Label(Case.Input);
        if (Case.bFails)
        {
            EXPECT_EQ(End, nullptr) << std::string(Label.begin(), Label.end());
            continue;
        }
        ASSERT_NE(End, nullptr) << std::string(Label.begin(), Label.end());
        EXPECT_EQ(ToU16(Out), Case.Token) << std::string(Label.begin(), Label.end());
        EXPECT_EQ(End - Case.Input, Case.Consumed) << std::string(Label.begin(), Label.end());
    }

    // ReadToken appends to what Out already holds rather than replacing it: x plus yz gives xyz.
    FString Appended(TEXT("x"));
    ReadToken(u"yz", Appended);
    EXPECT_EQ(ToU16(Appended), u"xyz");
}

TEST(PropertyText, SkipWhitespace)
{
    // Six whitespace characters precede the word: space, tab, newline, vertical tab, form feed and
    // carriage return. An all-space string stops on its terminator, and null gives null.
    const TCHAR* Text = u" \t\n\v\f\rword";
    EXPECT_EQ(SkipWhitespace(Text), Text + 6);
    EXPECT_EQ(*SkipWhitespace(u"  "), 0);
    EXPECT_EQ(SkipWhitespace(nullptr), nullptr);
}

TEST_F(PropertyBase, PortFilterAndImportRestriction)
{
    UStruct* Struct = MakeStruct(TEXT("PortFilterStruct"));
    UProperty* Property = Add<int32>(Struct, TEXT("Value"));
    Struct->StaticLink(true);

    struct FCase
    {
        uint64 Flags;
        uint32 PortFlags;
        bool bPasses;
    };
    // Transient members pass only for default properties or with PORT_WithTransient;
    // duplicate-transient and text-export-transient ones fail copies; non-PIE-duplicate-transient
    // ones pass only for play-in-editor copies; instanced-only ports need an instanced flag and
    // editor views need CPF_Edit.
    const FCase Cases[] = {
        {0, 0, true},
        {CPF_Transient, 0, false},
        {CPF_Transient, PORT_DefaultProperties, true},
        {CPF_Transient, PORT_WithTransient, true},
        {CPF_DuplicateTransient, 0, true},
        {CPF_DuplicateTransient, PORT_ForCopy, false},
        {CPF_TextExportTransient, PORT_ForCopy, false},
        {CPF_TextExportTransient, PORT_ForCopy | PORT_WithTransient, true},
        {CPF_NonPIEDuplicateTransient, 0, false},
        {CPF_NonPIEDuplicateTransient, PORT_PlayInEditorCopy, true},
        {0, PORT_InstancedOnly, false},
        {CPF_InstancedReference, PORT_InstancedOnly, true},
        {CPF_ContainsInstancedReference, PORT_InstancedOnly, true},
        {0, PORT_EditorView, false},
        {CPF_Edit, PORT_EditorView, true},
    };
    // The computed bits set by linking are kept in every case so that only the flags under test
    // change.
    const uint64 Computed = Property->PropertyFlags & CPF_ComputedFlags;
    for (const FCase& Case : Cases)
    {
        Property->PropertyFlags = Case.Flags | Computed;
        EXPECT_EQ(Property->PassesPortFilter(Case.PortFlags), Case.bPasses)
            << std::hex << Case.Flags << " " << Case.PortFlags;
    }

    // A property with no size is never ported.
    Property->PropertyFlags = Computed;
    // Each size field is zeroed in turn and restored, so the later checks see a normal property.
    const int32 SavedDim = Property->ArrayDim;
    Property->ArrayDim = 0;
    EXPECT_FALSE(Property->PassesPortFilter(PORT_WithTransient));
    Property->ArrayDim = SavedDim;
    const int32 SavedSize = Property->ElementSize;
    Property->ElementSize = 0;
    EXPECT_FALSE(Property->PassesPortFilter(0));
    Property->ElementSize = SavedSize;

    struct FRestriction
    {
        uint64 Flags;
        const char16_t* Kind;
    };
    const FRestriction Restrictions[] = {
        {CPF_Config | CPF_Localized, u"config/localized"},
        {CPF_Config, u"config"},
        {CPF_Localized, u"localized"},
    };
    // Without PORT_RestrictImport any flags pass; with it, config or localized members fail, the
    // message names the kind, and ImportTextChecked returns null without writing, so Data stays 7.
    for (const FRestriction& Restriction : Restrictions)
    {
        Property->PropertyFlags = Restriction.Flags | Computed;
        EXPECT_TRUE(Property->CheckImportRestriction(0, nullptr));
        FCaptureDevice Errors;
        EXPECT_FALSE(Property->CheckImportRestriction(PORT_RestrictImport, &Errors));
        EXPECT_EQ(ToU16(Errors.Text),
                  std::u16string(u"Import failed for 'Value': property is ") + Restriction.Kind +
                      u" (Check to see if the property is listed in the DefaultProperties.  It should only be "
                      u"listed in the specific .ini/.int file)");

        int32 Data = 7;
        EXPECT_EQ(Property->ImportTextChecked(u"12", &Data, PORT_RestrictImport, nullptr, nullptr), nullptr);
        EXPECT_EQ(Data, 7);
    }
    Property->PropertyFlags = Computed;
    EXPECT_TRUE(Property->CheckImportRestriction(PORT_RestrictImport, nullptr));
    int32 Data = 0;
    // A null text pointer is refused even with no port flags.
    EXPECT_EQ(Property->ImportTextChecked(nullptr, &Data, 0, nullptr, nullptr), nullptr);
}

TEST_F(PropertyBase, DescriptionSerializationKeepsComputedFlags)
{
    UStruct* Struct = MakeStruct(TEXT("DescriptionStruct"));
    UProperty* Saved = Add<int32>(Struct, TEXT("Saved"), CPF_Edit | CPF_SaveGame);
    UProperty* Loaded = Add<FString>(Struct, TEXT("Loaded"));
    Struct->StaticLink(true);
    Saved->ArrayDim = 3;
    Saved->RepNotifyFunc = FName(TEXT("OnRep_Saved"));
    ASSERT_TRUE(Saved->HasAnyPropertyFlags(CPF_IsPlainOldData));

    const uint64 LoadedComputed = Loaded->PropertyFlags & CPF_ComputedFlags;
    Saved->PropertyFlags |= CPF_IsPlainOldData;
    // Offset and the destructor link get non-default values so the load below can show that
    // Serialize resets them instead of keeping them.
    Loaded->Offset = 40;
    Loaded->NextInDestructorChain = Saved;

    FBytesArchive Full;
    Full.SetIsSaving(true);
    Saved->Serialize(Full);
    FBytesArchive FullReader;
    FullReader.Bytes = Full.Bytes;
    FullReader.SetIsLoading(true);
    // The loaded property takes ArrayDim, the rep-notify name and the stored flags from Saved,
    // while its own computed bits, those of a string, survive.
    Loaded->Serialize(FullReader);

    EXPECT_EQ(Loaded->ArrayDim, 3);
    EXPECT_EQ(Loaded->RepNotifyFunc, FName(TEXT("OnRep_Saved")));
    EXPECT_EQ(Loaded->PropertyFlags & ~CPF_ComputedFlags, CPF_Edit | CPF_SaveGame);
    EXPECT_EQ(Loaded->PropertyFlags & CPF_ComputedFlags, LoadedComputed);
    EXPECT_EQ(Loaded->Offset, 0);
    EXPECT_EQ(Loaded->NextInDestructorChain, nullptr);

    // The stored flags never hold the computed bits.
    uint64 StoredFlags = 0;
    // The stream ends with the rep-notify FName, so the 8-byte flags word sits right before it:
    // for N bytes it starts at N - sizeof(FName) - 8.
    std::memcpy(&StoredFlags, Full.Bytes.GetData() + (Full.Bytes.Num() - int32(sizeof(FName)) - 8), 8);
    EXPECT_EQ(StoredFlags, CPF_Edit | CPF_SaveGame);
}

TEST_F(PropertyBase, StoredElementCountsOutsideTheLimitAreRefused)
{
    UStruct* Struct = MakeStruct(TEXT("ElementCountStruct"));
    UProperty* Saved = Add<int32>(Struct, TEXT("Counted"));
    UProperty* Loaded = Add<int32>(Struct, TEXT("Reloaded"));
    Struct->StaticLink(true);
    struct FCase
    {
        int32 Stored;
        int32 Expected;
        bool bError;
    };
    // Stored counts from 1 to MaxStoredArrayDim load as is; zero, negative or larger counts load
    // as 1 and set the reader's error.
    const FCase Cases[] = {
        {1, 1, false}, {UProperty::MaxStoredArrayDim, UProperty::MaxStoredArrayDim, false},
        {0, 1, true},  {-5, 1, true},
        {UProperty::MaxStoredArrayDim + 1, 1, true}, {0x7FFFFFFF, 1, true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Stored);
        Saved->ArrayDim = Case.Stored;
        FBytesArchive Writer;
        Writer.SetIsSaving(true);
        Saved->Serialize(Writer);
        // A fresh reader per case keeps one case's error flag from leaking into the next.
        FBytesArchive Reader;
        Reader.Bytes = Writer.Bytes;
        Reader.SetIsLoading(true);
        // Starting from 7 shows that the refused cases really write 1 rather than leaving the old
        // value.
        Loaded->ArrayDim = 7;
        Loaded->Serialize(Reader);
        EXPECT_EQ(Loaded->ArrayDim, Case.Expected);
        EXPECT_EQ(Reader.HasError(), Case.bError);
    }
    Saved->ArrayDim = 1;
    Loaded->ArrayDim = 1;
}

TEST_F(PropertyBase, LinkLaysOutAndBuildsChains)
{
    UStruct* Base = MakeStruct(TEXT("ChainBase"));
    UProperty* BaseText = Add<FString>(Base, TEXT("BaseText"));
    Base->StaticLink(true);
    ASSERT_EQ(Base->GetPropertiesSize(), int32(sizeof(FString)));

    UStruct* Derived = MakeStruct(TEXT("ChainDerived"), Base);
    // Children are newest first: the list reads Small, Wide, Localized, Label.
    UProperty* Label = Add<FString>(Derived, TEXT("Label"), CPF_Transient);
    UProperty* Localized = Add<int32>(Derived, TEXT("Localized"), CPF_Localized);
    UProperty* Wide = Add<double>(Derived, TEXT("Wide"), 0, 2);
    UProperty* Small = Add<uint8>(Derived, TEXT("Small"));
    Derived->StaticLink(true);

    // Layout continues the base: each at the next offset its alignment allows.
    const int32 BaseSize = int32(sizeof(FString));
    // With a 16-byte FString, for example: Small at 16, Wide at (16 + 1 + 7) / 8 * 8 = 24,
    // Localized at 24 + 16 = 40, Label at (40 + 4 + 7) / 8 * 8 = 48, total 64.
    EXPECT_EQ(Small->Offset, BaseSize);
    EXPECT_EQ(Wide->Offset, (BaseSize + 1 + 7) / 8 * 8);
    EXPECT_EQ(Localized->Offset, Wide->Offset + 16);
    EXPECT_EQ(Label->Offset, (Localized->Offset + 4 + 7) / 8 * 8);
    EXPECT_EQ(Derived->GetPropertiesSize(), Label->Offset + int32(sizeof(FString)));
    // The derived struct's alignment is its strictest member's, 8 here.
    EXPECT_EQ(Derived->GetMinAlignment(), 8);

    EXPECT_EQ(Chain(Derived->PropertyChain, &UProperty::NextInPropertyChain),
              (TArray<UProperty*>{Small, Wide, Localized, Label, BaseText}));
    // Derived chains end in the super's chains; the super's own chain is unchanged.
    EXPECT_EQ(Chain(Base->PropertyChain, &UProperty::NextInPropertyChain), (TArray<UProperty*>{BaseText}));
    // Only the two string members need destruction, so only they join the destructor chain,
    // derived first.
    EXPECT_EQ(Chain(Derived->DestructorChain, &UProperty::NextInDestructorChain),
              (TArray<UProperty*>{Label, BaseText}));
    // Only the localized member is visited after construction, and no member holds an object
    // reference, so the reference chain is empty.
    EXPECT_EQ(Chain(Derived->PostConstructChain, &UProperty::NextInPostConstructChain),
              (TArray<UProperty*>{Localized}));
    EXPECT_EQ(Derived->ReferenceChain, nullptr);

    // Lookup reaches members of the super, matches the name's number as well as its text, and a
    // super never sees a derived member.
    EXPECT_EQ(Derived->LookUpProperty(FName(TEXT("Wide"))), Wide);
    EXPECT_EQ(Derived->LookUpProperty(FName(TEXT("BaseText"))), BaseText);
    EXPECT_EQ(Derived->LookUpProperty(FName(TEXT("Wide"), 2)), nullptr);
    EXPECT_EQ(Base->LookUpProperty(FName(TEXT("Wide"))), nullptr);

    // Relinking without relayout keeps the offsets.
    Wide->Offset = 1000;
    // Linking without relayout keeps offsets as assigned, so the 1000 set above survives.
    Derived->StaticLink(false);
    EXPECT_EQ(Wide->Offset, 1000);
}

TEST_F(PropertyBase, InstancesInitialiseSerializeAndDestroy)
{
    UStruct* Struct = MakeStruct(TEXT("InstanceStruct"));
    UProperty* Skipped = Add<int32>(Struct, TEXT("Skipped"), CPF_Transient);
    UProperty* Text = Add<FString>(Struct, TEXT("Text"));
    UProperty* Count = Add<int32>(Struct, TEXT("Count"), 0, 3);
    Struct->StaticLink(true);

    const int32 Size = Struct->GetStructureSize();
    TArray<uint8> Memory;
    Memory.AddUninitialized(Size);
    // Filling with 0xCD first means the zeros read back can only come from InitInstances.
    std::memset(Memory.GetData(), 0xCD, size_t(Size));
    Struct->InitInstances(Memory.GetData(), 1);
    for (int32 Index = 0; Index < 3; ++Index)
    {
        EXPECT_EQ(*Count->ContainerPtrToValuePtr<int32>(Memory.GetData(), Index), 0);
    }
    FString* TextValue = Text->ContainerPtrToValuePtr<FString>(Memory.GetData());
    EXPECT_TRUE(TextValue->IsEmpty());
    *TextValue = TEXT("a string long enough to own heap memory");
    *Count->ContainerPtrToValuePtr<int32>(Memory.GetData(), 2) = 5;

    // A persistent archive leaves the transient member out.
    FCountingArchive Persistent;
    Persistent.SetIsSaving(true);
    Persistent.SetIsPersistent(true);
    Struct->SerializeInstanceUntagged(Persistent, Memory.GetData());
    FCountingArchive NonPersistent;
    NonPersistent.SetIsSaving(true);
    Struct->SerializeInstanceUntagged(NonPersistent, Memory.GetData());
    // The persistent pass writes 4 bytes less: the transient int32 Skipped is left out only when
    // the archive is persistent.
    EXPECT_EQ(NonPersistent.Bytes - Persistent.Bytes, 4);
    // Over 12 bytes because besides the three int32 elements the string writes its own data.
    EXPECT_GT(Persistent.Bytes, 3 * 4);
    (void)Skipped;

    // An archive that collects references only visits the reference chain (empty here).
    FCountingArchive Collector;
    Collector.SetIsSaving(true);
    Collector.SetIsObjectReferenceCollector(true);
    Struct->SerializeInstanceUntagged(Collector, Memory.GetData());
    EXPECT_EQ(Collector.Bytes, 0);

    // Destroying runs the destructor chain, freeing the heap memory the long string took.
    Struct->DestroyInstances(Memory.GetData(), 1);
}

TEST_F(PropertyBase, ValueOperationsFollowComputedFlags)
{
    UStruct* Struct = MakeStruct(TEXT("ValueOpsStruct"));
    UProperty* Number = Add<int32>(Struct, TEXT("Number"), 0, 4);
    UProperty* Text = Add<FString>(Struct, TEXT("Text"), 0, 2);
    Struct->StaticLink(true);
    ASSERT_TRUE(Number->HasAllPropertyFlags(CPF_ComputedFlags));
    ASSERT_FALSE(Text->HasAnyPropertyFlags(CPF_IsPlainOldData));

    int32 A[4] = {1, 2, 3, 4};
    int32 B[4] = {};
    // Only element 0 of the four is copied; CopyCompleteValue then copies all of them.
    Number->CopySingleValue(B, A);
    EXPECT_EQ(B[0], 1);
    EXPECT_EQ(B[1], 0);
    Number->CopyCompleteValue(B, A);
    EXPECT_EQ(B[3], 4);
    // Clearing one element leaves its neighbours, and InitializeValue then zeroes all four.
    Number->ClearValue(&B[1]);
    EXPECT_EQ(B[1], 0);
    EXPECT_EQ(B[2], 3);
    Number->InitializeValue(B);
    EXPECT_EQ(B[0] | B[1] | B[2] | B[3], 0);

    FString Source[2] = {FString(TEXT("one")), FString(TEXT("two"))};
    FString Dest[2];
    Text->CopyCompleteValue(Dest, Source);
    EXPECT_EQ(ToU16(Dest[1]), u"two");
    // Copying an array onto itself leaves the strings intact.
    Text->CopyAllValuesToScript(Dest, Dest);
    EXPECT_EQ(ToU16(Dest[0]), u"one");

    // Element comparison inside containers (large enough for the laid-out struct); a null
    // second container is the zero value.
    int32 ContainerA[32] = {};
    int32 ContainerB[32] = {};
    // Index of element 0 inside the int32-sized container, so First + 1 is element 1; only that
    // element differs.
    const int32 First = Number->Offset / 4;
    ContainerA[First + 1] = 9;
    EXPECT_TRUE(Number->CompareContainerElements(ContainerA, ContainerB, 0));
    EXPECT_FALSE(Number->CompareContainerElements(ContainerA, ContainerB, 1));
    // Against the null container, element 1 (9) differs from zero while element 0 (0) matches.
    EXPECT_FALSE(Number->CompareContainerElements(ContainerA, nullptr, 1));
    EXPECT_TRUE(Number->CompareContainerElements(ContainerA, nullptr, 0));
}

TEST_F(PropertyBase, StructMemberListExport)
{
    UScriptStruct* Struct =
        NewObject<UScriptStruct>(Package(), UScriptStruct::StaticClass(), FName(TEXT("ExportStruct")));
    UProperty* Pair = Add<int32>(Struct, TEXT("Pair"), 0, 2);
    UProperty* Hidden = Add<int32>(Struct, TEXT("Hidden"), CPF_Transient);
    UProperty* Count = Add<int32>(Struct, TEXT("Count"));
    Struct->StaticLink(true);

    TArray<uint8> Value;
    TArray<uint8> Defaults;
    Value.AddZeroed(Struct->GetStructureSize());
    Defaults.AddZeroed(Struct->GetStructureSize());
    *Hidden->ContainerPtrToValuePtr<int32>(Value.GetData()) = 3;

    // Only the transient Hidden differs from the defaults, and it is never exported, so nothing is
    // written, not even parentheses.
    FString Text;
    ExportStructPropertiesText(Struct, Text, Value.GetData(), Defaults.GetData(), nullptr, 0);
    EXPECT_EQ(ToU16(Text), u"");

    *Count->ContainerPtrToValuePtr<int32>(Value.GetData()) = 5;
    *Pair->ContainerPtrToValuePtr<int32>(Value.GetData(), 1) = -2;
    ExportStructPropertiesText(Struct, Text, Value.GetData(), Defaults.GetData(), nullptr, 0);
    // Members differing from the defaults appear in list order, newest first, with an index only
    // for array elements; Pair[0] equals its default and is left out.
    EXPECT_EQ(ToU16(Text), u"(Count=5,Pair[1]=-2)");

    // Without defaults every non-zero member is written; the atomic flag writes them all.
    FString NoDefaults;
    ExportStructPropertiesText(Struct, NoDefaults, Value.GetData(), nullptr, nullptr, 0);
    EXPECT_EQ(ToU16(NoDefaults), u"(Count=5,Pair[1]=-2)");

    Struct->StructFlags |= STRUCT_Atomic;
    FString Atomic(TEXT("x="));
    // Atomic writes every non-transient element, defaults included, and appends to the existing
    // text.
    ExportStructPropertiesText(Struct, Atomic, Value.GetData(), Defaults.GetData(), nullptr, 0);
    EXPECT_EQ(ToU16(Atomic), u"x=(Count=5,Pair[0]=0,Pair[1]=-2)");

    // Element export: Data as its own delta always writes; equal to the delta writes nothing.
    FString Element;
    const void* CountValue = Count->ContainerPtrToValuePtr<void>(Value.GetData());
    const void* CountDefault = Count->ContainerPtrToValuePtr<void>(Defaults.GetData());
    // A zero value with no delta writes nothing.
    EXPECT_FALSE(Count->ExportElementText(Element, CountDefault, nullptr, nullptr, 0));
    EXPECT_TRUE(Count->ExportElementText(Element, CountDefault, CountDefault, nullptr, 0));
    // Each write appends without a separator, so the 0 from the call above and this 5 build "05".
    EXPECT_TRUE(Count->ExportElementText(Element, CountValue, CountDefault, nullptr, 0));
    // PORT_OnlyLocalized skips a member that is not localized.
    EXPECT_FALSE(Count->ExportElementText(Element, CountValue, CountDefault, nullptr, PORT_OnlyLocalized));
    EXPECT_EQ(ToU16(Element), u"05");
}

TEST_F(PropertyBase, DeclaredClassMembersBecomeProperties)
{
    // A kind maps to its registered class name, and every declared kind has a creator.
    const EPropertyKind Kinds[] = {EPropertyKind::Int8,  EPropertyKind::Byte,   EPropertyKind::Int16,
                                   EPropertyKind::Int,   EPropertyKind::Int64,  EPropertyKind::UInt16,
                                   EPropertyKind::UInt32, EPropertyKind::UInt64, EPropertyKind::Float,
                                   EPropertyKind::Double, EPropertyKind::Bool,  EPropertyKind::Name,
                                   EPropertyKind::Str,   EPropertyKind::Text,   EPropertyKind::Object,
                                   EPropertyKind::WeakObject, EPropertyKind::Class, EPropertyKind::Array,
                                   EPropertyKind::Struct};
    for (EPropertyKind Kind : Kinds)
    {
        EXPECT_NE(FindPropertyCreator(Kind), nullptr) << int(Kind);
    }
    EXPECT_EQ(std::u16string(GetPropertyKindClassName(EPropertyKind::UInt32)), u"UInt32Property");

    // Properties made from declarations keep declaration order, offsets and array sizes.
    UStruct* Owner = MakeStruct(TEXT("DeclaredOwner"));
    struct FSample
    {
        int32 First;
        double Second[3];
        FString Third;
    };
    TArray<FPropertyDeclaration> Declarations;
    // Offsets come from FSample and the flags given; double[3] becomes three 8-byte elements.
    Declarations.Add(VtReflection::MakePropertyDeclaration<int32>("First", offsetof(FSample, First), CPF_Edit));
    Declarations.Add(VtReflection::MakePropertyDeclaration<double[3]>("Second", offsetof(FSample, Second), 0));
    Declarations.Add(VtReflection::MakePropertyDeclaration<FString>("Third", offsetof(FSample, Third), 0));
    // The return value counts the properties created, one per declaration here.
    EXPECT_EQ(CreatePropertiesFromDeclarations(Owner, Declarations), 3);
    // Linking without relayout keeps the declared FSample offsets.
    Owner->StaticLink(false);

    // Unlike properties built with Add, declarations keep their order in the chain: First, Second,
    // Third.
    TArray<UProperty*> Chain = PropertyBase::Chain(Owner->PropertyChain, &UProperty::NextInPropertyChain);
    ASSERT_EQ(Chain.Num(), 3);
    EXPECT_EQ(Chain[0]->GetFName(), FName(TEXT("First")));
    EXPECT_EQ(Chain[1]->GetFName(), FName(TEXT("Second")));
    EXPECT_EQ(Chain[2]->GetFName(), FName(TEXT("Third")));
    EXPECT_EQ(Chain[1]->Offset, int32(offsetof(FSample, Second)));
    EXPECT_EQ(Chain[1]->ArrayDim, 3);
    EXPECT_EQ(Chain[1]->ElementSize, 8);
    EXPECT_EQ(Chain[0]->PropertyFlags & ~CPF_ComputedFlags, CPF_Edit);
    EXPECT_TRUE(Chain[0]->HasAllFlags(EObjectFlags(RF_Native | RF_Transient)));
    EXPECT_EQ(Chain[2]->GetClass()->GetFName(), FName(TEXT("StrProperty")));
    EXPECT_EQ(Chain[2]->GetTagTypeName(), FName(TEXT("StrProperty")));
    FString Extended;
    // For an int32 the macro word is PROPERTY and the extended type written back is UIntProperty.
    EXPECT_EQ(ToU16(Chain[0]->GetTypeMacroWord(Extended)), u"PROPERTY");
    EXPECT_EQ(ToU16(Extended), u"UIntProperty");
    EXPECT_TRUE(Chain[0]->IsSameKindAs(Chain[0]));
    EXPECT_FALSE(Chain[0]->IsSameKindAs(Chain[2]));
    // Kind comparison needs the same property class; null never matches.
    EXPECT_FALSE(Chain[0]->IsSameKindAs(nullptr));
}

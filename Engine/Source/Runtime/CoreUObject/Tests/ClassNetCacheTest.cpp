/*
 * Tests two pieces of the networking layer: per-class tables that number replicated fields across
 * a class hierarchy, and the package-map bit archives that carry names and object references. Four
 * test classes form a tree with a root, a middle class, a leaf and a sibling, each with its own
 * CPF_Net properties. Before each test, SetUp rebuilds every class's NetFields from its own
 * replicated properties, sorted by name, and TearDown empties them again, so an edit made by one
 * test never reaches the next. The recording package map counts and records each SerializeObject
 * and TransferName call, so tests can check that archive operators were routed through the map.
 * The tests cover index numbering, super-table lookup, caching and clearing, the wire form of
 * names, error handling on bad input, byte swapping, object references and the base map's
 * defaults.
 */
#include "UObject/CoreNet.h"

#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// ---- test classes: a hierarchy of replicated members ----

class UNetCacheRoot : public UObject
{
    VT_DECLARE_CLASS(UNetCacheRoot, UObject, 0, 0, "/Script/NetCacheTests", "Engine")
public:
    explicit UNetCacheRoot(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Sorted by name as the tests list them (Armor, bAlive, Health, Speed, Team), these five take
    // net indices 0 to 4, so Health gets 2.
    int32 Health = 0;
    int32 Armor = 0;
    float Speed = 0.0f;
    bool bAlive = false;
    FName Team;
};
// Every property here carries CPF_Net, the flag FillNetFieldsFromOwnProperties filters on, so all
// five end up in NetFields.
VT_IMPLEMENT_CLASS(UNetCacheRoot, UObject,
    VT_PROPERTY(Health, CPF_Net)
    VT_PROPERTY(Armor, CPF_Net)
    VT_PROPERTY(Speed, CPF_Net)
    VT_PROPERTY(bAlive, CPF_Net)
    VT_PROPERTY(Team, CPF_Net))

class UNetCacheMiddle : public UNetCacheRoot
{
    VT_DECLARE_CLASS(UNetCacheMiddle, UNetCacheRoot, 0, 0, "/Script/NetCacheTests", "Engine")
public:
    explicit UNetCacheMiddle(const FObjectInitializer& ObjectInitializer) : UNetCacheRoot(ObjectInitializer) {}

    // Numbering continues after the root's five fields, so Ammo gets 5 and Clips gets 6, giving
    // the middle class a maximum index of 7.
    int32 Ammo = 0;
    int32 Clips = 0;
};
VT_IMPLEMENT_CLASS(UNetCacheMiddle, UObject,
    VT_PROPERTY(Ammo, CPF_Net)
    VT_PROPERTY(Clips, CPF_Net))

class UNetCacheLeaf : public UNetCacheMiddle
{
    VT_DECLARE_CLASS(UNetCacheLeaf, UNetCacheMiddle, 0, 0, "/Script/NetCacheTests", "Engine")
public:
    explicit UNetCacheLeaf(const FObjectInitializer& ObjectInitializer) : UNetCacheMiddle(ObjectInitializer) {}

    // Sorted as Deaths, Kills, Score, these take indices 7, 8 and 9 after five root fields and two
    // middle fields.
    int32 Score = 0;
    int32 Kills = 0;
    int32 Deaths = 0;
};
VT_IMPLEMENT_CLASS(UNetCacheLeaf, UObject,
    VT_PROPERTY(Score, CPF_Net)
    VT_PROPERTY(Kills, CPF_Net)
    VT_PROPERTY(Deaths, CPF_Net))

// A second branch under the root: numbers on from the root, like the middle class.
class UNetCacheSibling : public UNetCacheRoot
{
    VT_DECLARE_CLASS(UNetCacheSibling, UNetCacheRoot, 0, 0, "/Script/NetCacheTests", "Engine")
public:
    explicit UNetCacheSibling(const FObjectInitializer& ObjectInitializer) : UNetCacheRoot(ObjectInitializer) {}

    // Fuel's index is 5 because the sibling numbers on from the root alone, so it collides with
    // the middle class's Ammo.
    int32 Fuel = 0;
};
VT_IMPLEMENT_CLASS(UNetCacheSibling, UObject,
    VT_PROPERTY(Fuel, CPF_Net))

// A package map that records the references it is asked to move; names go on to the base.
class UNetCacheRecordingMap : public UPackageMap
{
    VT_DECLARE_CLASS(UNetCacheRecordingMap, UPackageMap, 0, 0, "/Script/NetCacheTests", "Engine")
public:
    explicit UNetCacheRecordingMap(const FObjectInitializer& ObjectInitializer) : UPackageMap(ObjectInitializer) {}

    // Records the archive, the requested class, the incoming object and whether a GUID out-pointer
    // was passed. It then replaces Object with Reply and reports success, writing no bits, so a
    // test can tell both that the call arrived and what value went back.
    virtual bool SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID) override
    {
        ++ObjectCalls;
        LastArchive = &Ar;
        LastClass = Class;
        LastObject = Object;
        bLastHadGuidOut = OutNetGUID != nullptr;
        Object = Reply;
        return true;
    }

    // Counts the call and records the archive, then defers to the base implementation, so the
    // tests exercise the real wire format of names.
    virtual bool TransferName(FArchive& Ar, FName& Name) override
    {
        ++NameCalls;
        LastArchive = &Ar;
        return UPackageMap::TransferName(Ar, Name);
    }

    int32 ObjectCalls = 0;
    int32 NameCalls = 0;
    FArchive* LastArchive = nullptr;
    UClass* LastClass = nullptr;
    UObject* LastObject = nullptr;
    bool bLastHadGuidOut = false;
    // Handed back through Object on every SerializeObject call. It stays null unless a test sets
    // it.
    UObject* Reply = nullptr;
};
VT_IMPLEMENT_CLASS(UNetCacheRecordingMap, UObject)

namespace
{
// Narrows a string to ASCII for gtest messages: any character at 0x80 or above becomes '?'.
std::string Utf8(const FString& Text)
{
    std::string Out;
    for (int32 Index = 0; Index < Text.Len(); ++Index)
    {
        Out += Text[Index] < 0x80 ? char(Text[Index]) : '?';
    }
    return Out;
}

// Swallows all output, so ListContents can be called without producing anything.
class FNullDevice : public FOutputDevice
{
public:
    virtual void Write(const TCHAR*, ELogVerbosity::Type, const FName&) override {}
};

class ClassNetCacheTest : public testing::Test
{
protected:
    // Runs once for the suite. It initialises the object system only when that has not happened
    // yet, then processes the compiled-in registrations.
    static void SetUpTestSuite()
    {
        if (!UObjectInitialized())
        {
            StaticUObjectInit();
        }
        ProcessCompiledInRegistrations();
    }

    // NetFields is refilled for every test because TearDown empties it and some tests edit it. A
    // fresh recording map, with zeroed counters, is made in the transient package for each test.
    void SetUp() override
    {
        for (UClass* Class : HierarchyClasses())
        {
            FillNetFieldsFromOwnProperties(Class);
        }
        Map = NewObject<UNetCacheRecordingMap>(GetTransientPackageObject(), UNetCacheRecordingMap::StaticClass(), FName(), 0);
    }

    // Clears what SetUp filled, including any list a test altered, such as the middle class's list
    // after RemoveAt.
    void TearDown() override
    {
        for (UClass* Class : HierarchyClasses())
        {
            Class->NetFields.Empty();
        }
    }

    // Covers only the four test classes. UObject's NetFields is never filled or emptied here.
    static TArray<UClass*> HierarchyClasses()
    {
        return {UNetCacheRoot::StaticClass(), UNetCacheMiddle::StaticClass(), UNetCacheLeaf::StaticClass(),
                UNetCacheSibling::StaticClass()};
    }

    // NetFields as the class's link step leaves them: its own replicated properties, by name.
    static void FillNetFieldsFromOwnProperties(UClass* Class)
    {
        // Emptying first keeps repeated calls from adding the same field twice.
        Class->NetFields.Empty();
        // Walks only this class's own Children chain, so inherited properties never enter its
        // NetFields.
        for (UField* Field = Class->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property != nullptr && (Property->PropertyFlags & CPF_Net) != 0)
            {
                Class->NetFields.Add(Field);
            }
        }
        // The sorted order fixes each field's net index. For the leaf, Deaths, Kills and Score
        // become positions 0, 1 and 2.
        Class->NetFields.Sort([](UField* A, UField* B) { return A->GetFName().CompareLexically(B->GetFName()) < 0; });
    }

    // Finds a field by name among this class's own children only. It returns null for inherited
    // fields and for unknown names.
    static UField* OwnField(UClass* Class, const TCHAR* Name)
    {
        for (UField* Field = Class->Children; Field != nullptr; Field = Field->Next)
        {
            if (Field->GetFName() == Name)
            {
                return Field;
            }
        }
        return nullptr;
    }

    // Writes Name through a package-map writer and reads it back through a package-map reader.
    FName RoundTrip(FName Name, FPackageMapBitWriter& Writer)
    {
        // Each round trip makes two TransferName calls, one for the write and one for the read.
        // Requiring zero bits left afterwards shows that the writer emitted nothing beyond the
        // name.
        Writer << Name;
        EXPECT_FALSE(Writer.HasError());
        FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
        FName Read;
        Reader << Read;
        EXPECT_FALSE(Reader.HasError());
        EXPECT_EQ(Reader.GetBitsLeft(), 0);
        return Read;
    }

    UNetCacheRecordingMap* Map = nullptr;
};

// Bits SerializeInt takes for an index below the hard-coded name count.
int64 HardcodedIndexBits(uint32 Index)
{
    // Measures the width with a scratch writer rather than computing it, so the expected size
    // follows whatever bit count SerializeInt actually uses for that index.
    FBitWriter Probe(0, true);
    Probe.SerializeInt(Index, uint32(UPackageMap::NetworkedHardcodedNames));
    return Probe.GetNumBits();
}
} // namespace

TEST_F(ClassNetCacheTest, FieldIndicesContinueTheNumberingOfTheSuperClasses)
{
    // A local registry keeps tables cached by other tests out of the picture.
    FNetFieldTableRegistry Registry;
    // Asking for the leaf first builds its super tables on the way.
    FClassNetFieldTable* Leaf = Registry.GetTable(UNetCacheLeaf::StaticClass());
    ASSERT_NE(Leaf, nullptr);

    struct FCase
    {
        UClass* Class;
        UClass* Super;
        int32 FirstOwnIndex;
        int32 MaxIndex;
    };
    // FirstOwnIndex is the sum of the supers' field counts, and MaxIndex adds the class's own
    // count. For the leaf that is 5 + 2 = 7 and 7 + 3 = 10; for the sibling it is 5 and 5 + 1 = 6.
    const FCase Cases[] = {
        {UObject::StaticClass(), nullptr, 0, 0},
        {UNetCacheRoot::StaticClass(), UObject::StaticClass(), 0, 5},
        {UNetCacheMiddle::StaticClass(), UNetCacheRoot::StaticClass(), 5, 7},
        {UNetCacheLeaf::StaticClass(), UNetCacheMiddle::StaticClass(), 7, 10},
        {UNetCacheSibling::StaticClass(), UNetCacheRoot::StaticClass(), 5, 6},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Utf8(Case.Class->GetName()));
        FClassNetFieldTable* Table = Registry.GetTable(Case.Class);
        ASSERT_NE(Table, nullptr);
        EXPECT_EQ(Table->OwnerClass.Get(), Case.Class);
        EXPECT_EQ(Table->FirstOwnIndex, Case.FirstOwnIndex);
        EXPECT_EQ(Table->GetMaxIndex(), Case.MaxIndex);
        // The super table is the one the registry hands out for the super class, not a copy.
        EXPECT_EQ(Table->SuperCache, Case.Super ? Registry.GetTable(Case.Super) : nullptr);
        // Entries run parallel to NetFields, so entry i carries index FirstOwnIndex + i, and
        // FindEntry on its field returns that same entry.
        ASSERT_EQ(Table->Entries.Num(), Case.Class->NetFields.Num());
        for (int32 Index = 0; Index < Table->Entries.Num(); ++Index)
        {
            const FNetFieldEntry& Entry = Table->Entries[Index];
            EXPECT_EQ(Entry.Field, Case.Class->NetFields[Index]);
            EXPECT_EQ(Entry.FieldNetIndex, Case.FirstOwnIndex + Index);
            EXPECT_EQ(Table->FindEntry(Entry.Field), &Entry);
        }
    }
    // A second request returns the same pointer, which shows that tables are cached rather than
    // rebuilt.
    EXPECT_EQ(Registry.GetTable(UNetCacheLeaf::StaticClass()), Leaf);

    // Three own fields after supers of five and two: 7, 8, 9 in NetFields order.
    const TCHAR* LeafNames[] = {TEXT("Deaths"), TEXT("Kills"), TEXT("Score")};
    for (int32 Index = 0; Index < 3; ++Index)
    {
        const FNetFieldEntry* Entry = Leaf->FindEntry(OwnField(UNetCacheLeaf::StaticClass(), LeafNames[Index]));
        ASSERT_NE(Entry, nullptr) << Index;
        EXPECT_EQ(Entry->FieldNetIndex, 7 + Index);
    }
}

TEST_F(ClassNetCacheTest, FieldLookupWalksTheSuperTablesOnly)
{
    FNetFieldTableRegistry Registry;
    FClassNetFieldTable* Leaf = Registry.GetTable(UNetCacheLeaf::StaticClass());
    FClassNetFieldTable* Sibling = Registry.GetTable(UNetCacheSibling::StaticClass());

    // A field of a super class keeps its super index when found through a subclass
    // (the root's are Armor, bAlive, Health, Speed, Team; the middle's Ammo, Clips).
    UField* Health = OwnField(UNetCacheRoot::StaticClass(), TEXT("Health"));
    UField* Clips = OwnField(UNetCacheMiddle::StaticClass(), TEXT("Clips"));
    UField* Fuel = OwnField(UNetCacheSibling::StaticClass(), TEXT("Fuel"));
    // A super field is found through the subclass's chain and resolves to the very entry held by
    // the root's table, index 2.
    ASSERT_NE(Leaf->FindEntry(Health), nullptr);
    EXPECT_EQ(Leaf->FindEntry(Health), Registry.GetTable(UNetCacheRoot::StaticClass())->FindEntry(Health));
    EXPECT_EQ(Leaf->FindEntry(Health)->FieldNetIndex, 2);
    ASSERT_NE(Leaf->FindEntry(Clips), nullptr);
    // Clips is second among the middle class's fields, giving 5 + 1 = 6.
    EXPECT_EQ(Leaf->FindEntry(Clips)->FieldNetIndex, 6);

    // Fields of other branches, of subclasses and non-replicated fields are not found.
    EXPECT_EQ(Leaf->FindEntry(Fuel), nullptr);
    // The sibling's chain is sibling then root, so the middle class's Clips is never reached.
    EXPECT_EQ(Sibling->FindEntry(Clips), nullptr);
    EXPECT_EQ(Registry.GetTable(UNetCacheRoot::StaticClass())->FindEntry(Clips), nullptr);
    // A null field matches no entry.
    EXPECT_EQ(Leaf->FindEntry(nullptr), nullptr);
    // The sibling's one field shares index 5 with the middle class's first.
    EXPECT_EQ(Sibling->FindEntry(Fuel)->FieldNetIndex, 5);
}

TEST_F(ClassNetCacheTest, TablesStayAsBuiltUntilCleared)
{
    FNetFieldTableRegistry Registry;
    FClassNetFieldTable* Before = Registry.GetTable(UNetCacheLeaf::StaticClass());
    ASSERT_EQ(Before->GetMaxIndex(), 10);
    // Only the leaf and its three supers have tables. The sibling was never requested, so it has
    // none.
    EXPECT_EQ(Registry.Num(), 4); // leaf, middle, root, object

    // A changed super class is not seen by tables already made.
    UClass* Middle = UNetCacheMiddle::StaticClass();
    // Removes Ammo, which is first in the middle class's sorted list.
    Middle->NetFields.RemoveAt(0);
    // Cached tables keep their built entries, so the leaf still reports 10 and the middle table
    // still holds two entries.
    EXPECT_EQ(Registry.GetTable(UNetCacheLeaf::StaticClass())->GetMaxIndex(), 10);
    EXPECT_EQ(Registry.GetTable(Middle)->Entries.Num(), 2);

    // After ClearTables, the next request rebuilds from the current NetFields. The middle class
    // now has one field, so the leaf starts at 5 + 1 = 6, ends at 9, and Deaths takes 6.
    Registry.ClearTables();
    EXPECT_EQ(Registry.Num(), 0);
    FClassNetFieldTable* After = Registry.GetTable(UNetCacheLeaf::StaticClass());
    EXPECT_EQ(After->FirstOwnIndex, 6);
    EXPECT_EQ(After->GetMaxIndex(), 9);
    EXPECT_EQ(After->FindEntry(OwnField(UNetCacheLeaf::StaticClass(), TEXT("Deaths")))->FieldNetIndex, 6);
    // The dropped field has no entry any more.
    EXPECT_EQ(After->FindEntry(OwnField(Middle, TEXT("Ammo"))), nullptr);
}

TEST_F(ClassNetCacheTest, NamesTravelByHardcodedIndexOrAsTextAndNumber)
{
    struct FCase
    {
        const char* Label;
        FName Name;
        bool bHardcoded;
        const TCHAR* WireText; // the plain text sent, for names that go as text
        int32 WireNumber;
    };
    // A name goes as text along with its number whenever it carries a number or lies beyond the
    // networked range. The wire number is the suffix plus one: "_7" is sent as 8, "_0" as 1, and a
    // name without a suffix sends 0.
    const FCase Cases[] = {
        {"none", FName(), true, nullptr, 0},
        {"first property kind", FName(NAME_ByteProperty), true, nullptr, 0},
        {"last networked index 410", FName(NAME_InterpCurveQuat), true, nullptr, 0},
        {"hard-coded index 450 is past the networked range", FName(NAME_AI), false, TEXT("AI"), 0},
        {"ordinary name", FName(TEXT("NetCacheWireName")), false, TEXT("NetCacheWireName"), 0},
        {"ordinary name with number", FName(TEXT("NetCacheWireName_7")), false, TEXT("NetCacheWireName"), 8},
        // The number of a hard-coded name must survive, so it goes as text.
        {"hard-coded name with number", FName(TEXT("Actor_2")), false, TEXT("Actor"), 3},
        {"none with number", FName(TEXT("None_0")), false, TEXT("None"), 1},
    };
    // Shows that NAME_AI is a hard-coded name, so its text form comes from the networked-range
    // cutoff alone.
    ASSERT_LT(FName(NAME_AI).GetComparisonIndex(), int32(NAME_MaxHardcodedNameIndex));
    // "Actor_2" shares NAME_Actor's comparison index, so only its number forces the text form.
    ASSERT_EQ(FName(TEXT("Actor_2")).GetComparisonIndex(), int32(NAME_Actor));

    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FPackageMapBitWriter Writer(Map, 8, true);
        const int32 CallsBefore = Map->NameCalls;
        EXPECT_EQ(RoundTrip(Case.Name, Writer), Case.Name);
        // Checks that both the write and the read went through the map's TransferName.
        EXPECT_EQ(Map->NameCalls, CallsBefore + 2);

        // The wire form, read back field by field with a plain reader.
        FBitReader Wire(Writer.GetData(), Writer.GetNumBits());
        // The first bit chooses the form: 1 for a hard-coded index, 0 for text plus number.
        EXPECT_EQ(Wire.TakeBit(), Case.bHardcoded ? 1 : 0);
        if (Case.bHardcoded)
        {
            EXPECT_EQ(Wire.TakeIntBelow(uint32(UPackageMap::NetworkedHardcodedNames)), uint32(Case.Name.GetComparisonIndex()));
            // The total is the flag bit plus the index bits, so nothing else is written.
            EXPECT_EQ(Writer.GetNumBits(), 1 + HardcodedIndexBits(uint32(Case.Name.GetComparisonIndex())));
        }
        else
        {
            FString Text;
            int32 Number = -1;
            // The text form is an FString followed by an int32 number.
            Wire << Text << Number;
            EXPECT_EQ(Utf8(Text), Utf8(FString(Case.WireText)));
            EXPECT_EQ(Number, Case.WireNumber);
        }
        EXPECT_FALSE(Wire.HasError());
        EXPECT_EQ(Wire.GetBitsLeft(), 0);
    }
}

TEST_F(ClassNetCacheTest, ReceivedNamesAreCheckedAndTakenAsSent)
{
    struct FCase
    {
        const char* Label;
        std::function<void(FBitWriter&)> Write;
        FName Expected;
        bool bError;
    };
    // Each case writes a raw stream with a plain FBitWriter, so the reader can be fed forms that a
    // package-map writer would not produce.
    const FCase Cases[] = {
        {"hard-coded index", [](FBitWriter& W) { W.AppendBit(true); uint32 I = 410; W.SerializeInt(I, 411); },
         FName(NAME_InterpCurveQuat), false},
        // Index 24 lies in the hard-coded range but names nothing.
        {"unused hard-coded index", [](FBitWriter& W) { W.AppendBit(true); uint32 I = 24; W.SerializeInt(I, 411); },
         FName(), true},
        {"plain text ending in digits keeps them",
         [](FBitWriter& W) { W.AppendBit(false); FString T(TEXT("NetCacheSuffix_3")); int32 N = 0; W << T << N; },
         FName(ENameWholeText::Tag, TEXT("NetCacheSuffix_3")), false},
        {"text with number",
         [](FBitWriter& W) { W.AppendBit(false); FString T(TEXT("NetCacheSuffix")); int32 N = 4; W << T << N; },
         FName(TEXT("NetCacheSuffix_3")), false},
        {"truncated text", [](FBitWriter& W) { W.AppendBit(false); int32 Length = 40; W << Length; }, FName(), true},
        {"missing number",
         [](FBitWriter& W) { W.AppendBit(false); FString T(TEXT("NetCacheCut")); W << T; }, FName(), true},
        {"empty stream", [](FBitWriter&) {}, FName(), true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        FBitWriter Wire(0, true);
        Case.Write(Wire);
        FPackageMapBitReader Reader(Map, Wire.GetData(), Wire.GetNumBits());
        // Starts non-empty, so the error cases show that the reader overwrites the value with the
        // expected result.
        FName Read(TEXT("NetCacheStale"));
        Reader << Read;
        EXPECT_EQ(Read, Case.Expected) << Utf8(Read.ToString());
        EXPECT_EQ(Reader.HasError(), Case.bError);
        if (Read.GetComparisonIndex() != 0)
        {
            // The text is compared as well, so a name that matches by index and number must also
            // print the same.
            EXPECT_EQ(Utf8(Read.ToString()), Utf8(Case.Expected.ToString()));
        }
    }
    // A whole-text name keeps number 0 even though its text ends in digits.
    EXPECT_EQ(FName(ENameWholeText::Tag, TEXT("NetCacheSuffix_3")).GetNumber(), 0);
}

TEST_F(ClassNetCacheTest, NameNumbersFollowTheArchiveByteOrder)
{
    const FName Name(TEXT("NetCacheSwapped_257"));
    FPackageMapBitWriter Writer(Map, 0, true);
    // Swapping applies to the archive's integers, so the string's length word is reversed on the
    // wire.
    Writer.SetByteSwapping(true);
    FName Sent = Name;
    Writer << Sent;

    FBitReader Plain(Writer.GetData(), Writer.GetNumBits());
    ASSERT_EQ(Plain.TakeBit(), 0);
    int32 SwappedLength = 0;
    Plain << SwappedLength;
    // "NetCacheSwapped" has 15 characters, plus a terminator gives 16, which is the value expected
    // here in reversed byte order.
    EXPECT_EQ(SwappedLength, int32(__builtin_bswap32(uint32(FString(TEXT("NetCacheSwapped")).Len() + 1))));

    FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
    Reader.SetByteSwapping(true);
    FName Read;
    Reader << Read;
    EXPECT_FALSE(Reader.HasError());
    EXPECT_EQ(Read, Name);
    // Suffix 257 is carried as number 258 and survives the swapped round trip.
    EXPECT_EQ(Read.GetNumber(), 258);
}

TEST_F(ClassNetCacheTest, BitArchivesHandObjectReferencesToTheirPackageMap)
{
    UObject* Sent = GetTransientPackageObject();
    UObject* Reply = Map;
    Map->Reply = Reply;

    FPackageMapBitWriter Writer(Map, 64, false);
    UObject* Value = Sent;
    // operator<< on a UObject pointer reaches SerializeObject with UObject's class and no GUID
    // out-pointer. Value takes Reply even while saving.
    Writer << Value;
    EXPECT_EQ(Map->ObjectCalls, 1);
    EXPECT_EQ(Map->LastArchive, &Writer);
    EXPECT_EQ(Map->LastClass, UObject::StaticClass());
    EXPECT_EQ(Map->LastObject, Sent);
    EXPECT_FALSE(Map->bLastHadGuidOut);
    EXPECT_EQ(Value, Reply);

    // The map writes no bits, so the reader only needs a buffer. The call count and the recorded
    // archive prove that reading also went through the map.
    FPackageMapBitReader Reader(Map, Writer.GetData(), 64);
    UObject* ReadValue = nullptr;
    Reader << ReadValue;
    EXPECT_EQ(Map->ObjectCalls, 2);
    EXPECT_EQ(Map->LastArchive, &Reader);
    EXPECT_EQ(Map->LastClass, UObject::StaticClass());
    EXPECT_FALSE(Map->bLastHadGuidOut);
    EXPECT_EQ(ReadValue, Reply);
}

TEST_F(ClassNetCacheTest, BitArchivesWithoutPackageMapRefuseReferences)
{
    // Each block runs in a child process. Using either archive without a map must exit with code 3
    // and the given message.
    EXPECT_EXIT(
        {
            FPackageMapBitWriter Writer(64);
            UObject* Value = nullptr;
            Writer << Value;
        },
        testing::ExitedWithCode(3), "without a package map was given an object reference");
    EXPECT_EXIT(
        {
            FPackageMapBitReader Reader(nullptr, nullptr, 64);
            FName Value;
            Reader << Value;
        },
        testing::ExitedWithCode(3), "without a package map was given a name");
}

TEST_F(ClassNetCacheTest, BasePackageMapTransfersNoObjects)
{
    UPackageMap* Base = Map;
    FPackageMapBitWriter Writer(Map, 64, false);
    UObject* Value = Map;
    FNetworkGUID Guid{7};
    // The qualified call skips the override and reaches the base, which returns false and leaves
    // both Value and the GUID untouched.
    EXPECT_FALSE(Base->UPackageMap::SerializeObject(Writer, UObject::StaticClass(), Value, &Guid));
    EXPECT_EQ(Value, Map);
    EXPECT_EQ(Guid.Value, 7u);
    EXPECT_FALSE(Base->WriteObject(Writer, GetTransientPackageObject(), Guid, FString(TEXT("Thing"))));
    EXPECT_FALSE(Base->ExportObject(Writer, Map, Guid));
    // None of the base calls wrote any bits.
    EXPECT_EQ(Writer.GetNumBits(), 0);

    EXPECT_EQ(Base->GetContextObject(), nullptr);
    EXPECT_EQ(Base->GetObjectFromNetGUID(Guid), nullptr);
    EXPECT_FALSE(Base->IsNetGUIDBroken(Guid, true));
    Base->SetTrackUnresolved(true);
    // Tracking stays off even after asking for it. The notify and listing calls that follow are
    // checked only for running without failure.
    EXPECT_FALSE(Base->IsTrackingUnresolved());
    Base->NotifyPacketAcked(1);
    Base->NotifyPacketLost(2);
    Base->NotifyBunchCommitted(3);
    Base->ResetUnresolvedTracking();
    FNullDevice Device;
    Base->ListContents(Device, true, 10);

    // An archive that neither loads nor saves leaves the name alone.
    FArchive Neither;
    FName Name(TEXT("NetCacheUntouched"));
    EXPECT_TRUE(Base->UPackageMap::TransferName(Neither, Name));
    EXPECT_EQ(Name, FName(TEXT("NetCacheUntouched")));
}

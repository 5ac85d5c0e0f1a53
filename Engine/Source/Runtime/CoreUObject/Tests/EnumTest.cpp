// Enumerations: value names and prefixes, the maximum entry, the master map, lookups,
// configured redirects, the stored form and the core enumerations.
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/Enum.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
// Initializes the object system only the first time, but processes compiled-in registrations on
// every call.
void EnsureObjectSystem()
{
    if (!UObjectInitialized())
    {
        RegisterQueuedClasses();
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
}

TArray<FName> MakeNames(std::initializer_list<const TCHAR*> Texts)
{
    TArray<FName> Names;
    for (const TCHAR* Text : Texts)
    {
        Names.Add(FName(Text));
    }
    return Names;
}

// Creates the enumeration in the transient package. SetEnums reports whether the maximum entry was
// accepted. The value names enter a global master map, so each test uses its own prefixes to avoid
// taking names owned by earlier tests.
UEnum* MakeEnum(const TCHAR* Name, std::initializer_list<const TCHAR*> Values, bool bNamespaced, bool* OutMaxOk = nullptr)
{
    EnsureObjectSystem();
    UEnum* Enum = NewObject<UEnum>(GetTransientPackageObject(), UEnum::StaticClass(), FName(Name));
    const bool bMaxOk = Enum->SetEnums(MakeNames(Values), bNamespaced);
    if (OutMaxOk)
    {
        *OutMaxOk = bMaxOk;
    }
    return Enum;
}

FString Str(const FName& Name) { return Name.ToString(); }
} // namespace

// A regular enumeration gets prefix_MAX. A namespaced one gets EnumName::EnumName_MAX. For
// TD_A_One and TD_A_Two, the common beginning "TD_A_" is cut at its last underscore, which gives
// "TD_A" and "TD_A_MAX". For Apple_One and Apricot_Two, the common beginning is "Ap", so the
// enumeration's name is used.
TEST(EnumTest, MaximumEntryFollowsTheCommonPrefix)
{
    struct FCase
    {
        const TCHAR* EnumName;
        std::initializer_list<const TCHAR*> Values;
        bool bNamespaced;
        const TCHAR* Prefix;
        const TCHAR* MaxName;
    };
    const FCase Cases[] = {
        {TEXT("ETestCurveMode"), {TEXT("TCM_Linear"), TEXT("TCM_CurveAuto"), TEXT("TCM_Constant")}, false, TEXT("TCM"), TEXT("TCM_MAX")},
        // The last underscore of the common beginning cuts the prefix.
        {TEXT("ETestDeep"), {TEXT("TD_A_One"), TEXT("TD_A_Two")}, false, TEXT("TD_A"), TEXT("TD_A_MAX")},
        {TEXT("ETestAxis"), {TEXT("ETestAxis::None"), TEXT("ETestAxis::X"), TEXT("ETestAxis::Y")}, true, TEXT("ETestAxis"), TEXT("ETestAxis::ETestAxis_MAX")},
        // No underscore in the common beginning: the enumeration's own name.
        {TEXT("ETestGreek"), {TEXT("Alpha"), TEXT("Beta")}, false, TEXT("ETestGreek"), TEXT("ETestGreek_MAX")},
        {TEXT("ETestShared"), {TEXT("Apple_One"), TEXT("Apricot_Two")}, false, TEXT("ETestShared"), TEXT("ETestShared_MAX")},
        // One name: its whole text is the common beginning.
        {TEXT("ETestSingle"), {TEXT("Solo_Entry")}, false, TEXT("Solo"), TEXT("Solo_MAX")},
        // A name starting with an underscore has its underscore at position 0.
        {TEXT("ETestLeading"), {TEXT("_Hidden")}, false, TEXT("ETestLeading"), TEXT("ETestLeading_MAX")},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int(&Case - Cases));
        bool bMaxOk = false;
        UEnum* Enum = MakeEnum(Case.EnumName, Case.Values, Case.bNamespaced, &bMaxOk);
        EXPECT_TRUE(bMaxOk);
        // One more than the given names: the appended maximum entry.
        ASSERT_EQ(Enum->NumEnums(), int32(Case.Values.size()) + 1);
        EXPECT_EQ(Str(Enum->Names.Last()), FString(Case.MaxName));
        // The maximum's value equals the number of given names; for example, three names give 3.
        EXPECT_EQ(Enum->GetMaxEnumValue(), int32(Case.Values.size()));
        // The prefix is recomputed over the names including the maximum entry.
        EXPECT_EQ(Enum->CommonNamePrefix(), FString(Case.Prefix));
        // The maximum name enters the master map at the last index.
        EXPECT_EQ(UEnum::LookupValueName(Enum->Names.Last()), Enum->NumEnums() - 1);
    }
}

// A trailing given _MAX is taken as the maximum, so three names stay three.
TEST(EnumTest, GivenMaximumEntryIsKeptOnlyWhenLast)
{
    bool bMaxOk = false;
    UEnum* Enum = MakeEnum(TEXT("ETestGivenMax"), {TEXT("TGM_A"), TEXT("TGM_B"), TEXT("TGM_MAX")}, false, &bMaxOk);
    EXPECT_TRUE(bMaxOk);
    EXPECT_EQ(Enum->NumEnums(), 3);

    // A _MAX that is not last is refused: no entry is appended and SetEnums returns false, yet
    // both names stay.
    UEnum* Misplaced = MakeEnum(TEXT("ETestMisplacedMax"), {TEXT("TMM_MAX"), TEXT("TMM_A")}, false, &bMaxOk);
    EXPECT_FALSE(bMaxOk);
    EXPECT_EQ(Misplaced->NumEnums(), 2);
    // The names still enter the master map.
    UEnum* Owner = nullptr;
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("TMM_A")), &Owner), 1);
    EXPECT_EQ(Owner, Misplaced);
}

// TOW_One and TOW_Two produce TOW_MAX, owned by First. Second's names produce the same maximum, so
// SetEnums fails. Second keeps its two names locally, but none of them enter the master map.
TEST(EnumTest, MaximumOwnedByAnotherEnumFailsQuietly)
{
    UEnum* First = MakeEnum(TEXT("ETestOwnerA"), {TEXT("TOW_One"), TEXT("TOW_Two")}, false);
    bool bMaxOk = true;
    UEnum* Second = MakeEnum(TEXT("ETestOwnerB"), {TEXT("TOW_Three"), TEXT("TOW_Four")}, false, &bMaxOk);
    EXPECT_FALSE(bMaxOk);
    EXPECT_EQ(Second->NumEnums(), 2);
    // Not entered into the master map.
    UEnum* Owner = nullptr;
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("TOW_Three")), &Owner), INDEX_NONE);
    EXPECT_EQ(Owner, nullptr);
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("TOW_MAX")), &Owner), 2);
    EXPECT_EQ(Owner, First);
}

// First registers Shared_Green at index 1. Second's copy of that name does not take it over, while
// Second's unique ShareB_Extra is registered at index 2.
TEST(EnumTest, SharedValueNamesStayWithTheFirstEnum)
{
    UEnum* First = MakeEnum(TEXT("ETestShareA"), {TEXT("Shared_Red"), TEXT("Shared_Green")}, false);
    UEnum* Second = MakeEnum(TEXT("ETestShareB"), {TEXT("Shared_Green"), TEXT("Shared_Red"), TEXT("ShareB_Extra")}, false);
    UEnum* Owner = nullptr;
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("Shared_Green")), &Owner), 1);
    EXPECT_EQ(Owner, First);
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("ShareB_Extra")), &Owner), 2);
    EXPECT_EQ(Owner, Second);

    // Renaming the second removes only its own entries.
    Second->SetEnums(MakeNames({TEXT("ShareC_Other")}), false);
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("Shared_Green")), &Owner), 1);
    EXPECT_EQ(Owner, First);
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("ShareB_Extra")), &Owner), INDEX_NONE);
    EXPECT_EQ(UEnum::LookupValueName(FName(TEXT("ShareC_Other")), &Owner), 0);
    EXPECT_EQ(Owner, Second);
}

// Axis has indices 0 to 3 (with the maximum), so -1 and 4 fall outside and give "None"; Mode's 3
// is outside 0 to 2. GetEnumName strips the namespace, StoredName keeps it, and the display text
// follows GetEnumName.
TEST(EnumTest, NamesByIndexAndIndexByName)
{
    UEnum* Axis = MakeEnum(TEXT("ETestDir"), {TEXT("ETestDir::None"), TEXT("ETestDir::X"), TEXT("ETestDir::Z")}, true);
    UEnum* Mode = MakeEnum(TEXT("ETestMode"), {TEXT("TMD_On"), TEXT("TMD_Off")}, false);

    struct FNameCase
    {
        UEnum* Enum;
        int32 Index;
        const TCHAR* EnumName;
        const TCHAR* StoredName;
    };
    const FNameCase NameCases[] = {
        {Axis, 2, TEXT("Z"), TEXT("ETestDir::Z")},
        {Axis, 3, TEXT("ETestDir_MAX"), TEXT("ETestDir::ETestDir_MAX")},
        {Axis, -1, TEXT("None"), TEXT("None")},
        {Axis, 4, TEXT("None"), TEXT("None")},
        {Mode, 1, TEXT("TMD_Off"), TEXT("TMD_Off")},
        {Mode, 3, TEXT("None"), TEXT("None")},
    };
    for (const FNameCase& Case : NameCases)
    {
        SCOPED_TRACE(Case.Index);
        EXPECT_EQ(Case.Enum->GetEnumName(Case.Index), FString(Case.EnumName));
        EXPECT_EQ(Str(Case.Enum->NameAtIndex(Case.Index)), FString(Case.StoredName));
        EXPECT_EQ(Case.Enum->GetValueText(Case.Index).ToString(), FString(Case.EnumName));
    }

    // A namespaced enumeration accepts both the full and the bare form.
    EXPECT_EQ(Axis->IndexOfName(FName(TEXT("ETestDir::Z"))), 2);
    EXPECT_EQ(Axis->IndexOfName(FName(TEXT("Z"))), 2);
    EXPECT_EQ(Axis->IndexOfName(FName(TEXT("Y"))), INDEX_NONE);
    EXPECT_EQ(Mode->IndexOfName(FName(TEXT("TMD_Off"))), 1);
    // A regular enumeration never qualifies.
    EXPECT_EQ(Mode->IndexOfName(FName(TEXT("ETestMode::TMD_Off"))), INDEX_NONE);
    // Qualifies only for a namespaced enumeration, and only a name that has no "::" yet.
    EXPECT_EQ(Axis->QualifyValueName(TEXT("X")), FString(TEXT("ETestDir::X")));
    EXPECT_EQ(Axis->QualifyValueName(TEXT("Other::X")), FString(TEXT("Other::X")));
    EXPECT_EQ(Mode->QualifyValueName(TEXT("X")), FString(TEXT("X")));

    // A namespaced entry stored without "::" has no bare name.
    UEnum* Odd = MakeEnum(TEXT("ETestOddNs"), {TEXT("Plain"), TEXT("ETestOddNs::Good")}, true);
    EXPECT_EQ(Odd->GetEnumName(0), FString(TEXT("None")));
    EXPECT_EQ(Odd->GetEnumName(1), FString(TEXT("Good")));
}

// "TPR_Two" is 7 characters, so the cursor stops on the comma. On failure the cursor stays where
// it was.
TEST(EnumTest, ParseValueTokenAdvancesOnlyOnSuccess)
{
    MakeEnum(TEXT("ETestParse"), {TEXT("TPR_Zero"), TEXT("TPR_One"), TEXT("TPR_Two")}, false);
    const TCHAR* Text = TEXT("TPR_Two,rest");
    const TCHAR* Cursor = Text;
    EXPECT_EQ(UEnum::ParseValueToken(Cursor), 2);
    EXPECT_EQ(Cursor, Text + 7);

    const TCHAR* Unknown = TEXT("TprNeverSeenToken42 tail");
    Cursor = Unknown;
    EXPECT_EQ(UEnum::ParseValueToken(Cursor), INDEX_NONE);
    EXPECT_EQ(Cursor, Unknown);
    // Only looked up: the token did not enter the name table.
    EXPECT_TRUE(FName(TEXT("TprNeverSeenToken42"), ENameFindMode::Find).IsNone());

    const TCHAR* Punctuation = TEXT("(TPR_One)");
    Cursor = Punctuation;
    // A leading parenthesis is not read as part of a token, so parsing fails without moving.
    EXPECT_EQ(UEnum::ParseValueToken(Cursor), INDEX_NONE);
    EXPECT_EQ(Cursor, Punctuation);
}

namespace
{
// An in-memory engine configuration with "EnumRedirects" entries, installed as GConfig.
class FScopedRedirectConfig
{
public:
    // Saves GConfig and the engine ini path, then installs an in-memory cache whose engine section
    // holds the given EnumRedirects lines. Resetting the redirect tables makes the lookups use
    // this configuration.
    explicit FScopedRedirectConfig(std::initializer_list<const TCHAR*> Entries)
        : Cache(EConfigCacheKind::InMemory)
        , SavedConfig(GConfig)
        , SavedPath(GEngineIniPath)
    {
        GEngineIniPath = TEXT("EnumTestEngine.ini");
        Cache.Add(GEngineIniPath, FConfigFile());
        FIniSection* Section = Cache.FindSection(TEXT("/Script/Engine.Engine"), true, false, GEngineIniPath);
        for (const TCHAR* Entry : Entries)
        {
            Section->Add(FName(TEXT("EnumRedirects")), FString(Entry));
        }
        GConfig = &Cache;
        UEnum::ResetRedirectTablesForTesting();
    }
    // Restores the globals before Cache is destroyed, and resets the tables so redirects read from
    // this configuration do not reach later tests.
    ~FScopedRedirectConfig()
    {
        GConfig = SavedConfig;
        GEngineIniPath = SavedPath;
        UEnum::ResetRedirectTablesForTesting();
    }

private:
    FConfigCacheIni Cache;
    FConfigCacheIni* SavedConfig;
    FString SavedPath;
};
} // namespace

// TRD_Jog ends at TRD_Run (index 1) because the later line wins. TRD_Fly targets TRD_Soar, which
// does not exist. For TRD_Paddle, the first substring pair gives TRD_Divele, which is unknown. The
// second pair's "paddle" differs in case from the name, yet the expected index 2 shows it matches
// and gives TRD_Swim.
TEST(EnumTest, RedirectsMapOldValueNames)
{
    UEnum* Regular = MakeEnum(TEXT("ETestRedirect"), {TEXT("TRD_Walk"), TEXT("TRD_Run"), TEXT("TRD_Swim")}, false);
    UEnum* Spaced = MakeEnum(TEXT("ETestRedirectNs"), {TEXT("ETestRedirectNs::Left"), TEXT("ETestRedirectNs::Right")}, true);
    FScopedRedirectConfig Config({
        TEXT("(EnumName=\"ETestRedirect\",OldEnumEntry=\"TRD_Jog\",NewEnumEntry=\"TRD_Walk\")"),
        // A later entry for the same old value replaces the earlier one.
        TEXT("(EnumName=\"ETestRedirect\",OldEnumEntry=\"TRD_Jog\",NewEnumEntry=\"TRD_Run\")"),
        TEXT("(EnumName=\"ETestRedirect\",OldEnumEntry=\"TRD_Fly\",NewEnumEntry=\"TRD_Soar\")"),
        TEXT("(EnumName=\"ETestRedirectNs\",OldEnumEntry=\"ETestRedirectNs::Port\",NewEnumEntry=\"ETestRedirectNs::Left\")"),
        // The first pair produces no existing value; the second does.
        TEXT("(EnumName=\"ETestRedirect\",OldEnumSubstring=\"Padd\",NewEnumSubstring=\"Dive\")"),
        TEXT("(EnumName=\"ETestRedirect\",OldEnumSubstring=\"paddle\",NewEnumSubstring=\"Swim\")"),
    });

    struct FCase
    {
        UEnum* Enum;
        const TCHAR* OldName;
        int32 Expected;
    };
    const FCase Cases[] = {
        {Regular, TEXT("TRD_Jog"), 1},
        {Regular, TEXT("TRD_Fly"), INDEX_NONE},     // target missing
        {Spaced, TEXT("Port"), 0},                  // bare name found through the full name
        {Spaced, TEXT("ETestRedirectNs::Port"), 0},
        {Regular, TEXT("TRD_Paddle"), 2},           // falls through to the second substring pair
        {Regular, TEXT("TRD_Crawl"), INDEX_NONE},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int(&Case - Cases));
        EXPECT_EQ(Case.Enum->IndexOfName(FName(Case.OldName)), Case.Expected);
    }
}

// Both pairs share the old substring. TSB_Delta and TSB_Epsilon are not values, so the lookup
// fails.
TEST(EnumTest, SubstringRedirectWithoutMatchingValueGivesNone)
{
    UEnum* Enum = MakeEnum(TEXT("ETestSubstring"), {TEXT("TSB_Alpha"), TEXT("TSB_Beta")}, false);
    FScopedRedirectConfig Config({
        TEXT("(EnumName=\"ETestSubstring\",OldEnumSubstring=\"Gamma\",NewEnumSubstring=\"Delta\")"),
        TEXT("(EnumName=\"ETestSubstring\",OldEnumSubstring=\"Gamma\",NewEnumSubstring=\"Epsilon\")"),
    });
    EXPECT_EQ(Enum->IndexOfName(FName(TEXT("TSB_Gamma"))), INDEX_NONE);
}

// With no configuration at all, the rebuilt tables hold nothing and the lookup gives INDEX_NONE.
// The globals and tables are restored afterwards.
TEST(EnumTest, RedirectTablesStayEmptyWithoutConfiguration)
{
    UEnum* Enum = MakeEnum(TEXT("ETestNoConfig"), {TEXT("TNC_A")}, false);
    FConfigCacheIni* Saved = GConfig;
    GConfig = nullptr;
    UEnum::ResetRedirectTablesForTesting();
    EXPECT_EQ(UEnum::LookupRedirectedValue(Enum, FName(TEXT("TNC_B"))), INDEX_NONE);
    GConfig = Saved;
    UEnum::ResetRedirectTablesForTesting();
}

TEST(EnumTest, StoredFormDependsOnPackageVersion)
{
    UEnum* Source = MakeEnum(TEXT("ETestStored"), {TEXT("ETestStored::A"), TEXT("ETestStored::B")}, true);
    int64 Sizes[2] = {0, 0};
    const int32 Versions[2] = {389, 390};
    for (int32 Pass = 0; Pass < 2; ++Pass)
    {
        SCOPED_TRACE(Versions[Pass]);
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Writer.SetPackageFileVersion(Versions[Pass]);
        Source->Serialize(Writer);
        Sizes[Pass] = Bytes.Num();

        // Each pass loads into a fresh enumeration whose name includes the version, so the two
        // passes do not clash.
        UEnum* Loaded = NewObject<UEnum>(GetTransientPackageObject(), UEnum::StaticClass(),
                                         FName(*FString::Printf(TEXT("ETestStoredCopy%d"), Versions[Pass])));
        FMemoryReader Reader(Bytes);
        Reader.SetPackageFileVersion(Versions[Pass]);
        Loaded->Serialize(Reader);
        EXPECT_FALSE(Reader.HasError());
        EXPECT_TRUE(Loaded->IsNamespaced());
        ASSERT_EQ(Loaded->Names.Num(), 3);
        EXPECT_EQ(Str(Loaded->Names[1]), FString(TEXT("ETestStored::B")));
    }
    // A 4-byte form flag before 390, one byte from 390 on.
    EXPECT_EQ(Sizes[0] - Sizes[1], 3);
}

// TDM_A plus its maximum gives a stored count of 2, found as a 4-byte little-endian word. Each
// damaged count must set the archive error and leave Names empty.
TEST(EnumTest, DamagedNameCountFailsTheLoad)
{
    UEnum* Source = MakeEnum(TEXT("ETestDamaged"), {TEXT("TDM_A")}, false);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Source->Serialize(Writer);

    // Find the stored count (2) and replace it by huge and negative values.
    int32 CountOffset = -1;
    for (int32 Offset = 0; Offset + 4 <= Bytes.Num(); ++Offset)
    {
        if (Bytes[Offset] == 2 && Bytes[Offset + 1] == 0 && Bytes[Offset + 2] == 0 && Bytes[Offset + 3] == 0)
        {
            CountOffset = Offset;
            break;
        }
    }
    ASSERT_GE(CountOffset, 0);
    const uint8 BadCounts[][4] = {{0xFF, 0xFF, 0xFF, 0x7F}, {0xFE, 0xFF, 0xFF, 0xFF}};
    for (const auto& BadCount : BadCounts)
    {
        TArray<uint8> Damaged = Bytes;
        for (int32 Index = 0; Index < 4; ++Index)
        {
            Damaged[CountOffset + Index] = BadCount[Index];
        }
        UEnum* Loaded = NewObject<UEnum>(GetTransientPackageObject(), UEnum::StaticClass());
        FMemoryReader Reader(Damaged);
        Loaded->Serialize(Reader);
        EXPECT_TRUE(Reader.HasError());
        EXPECT_EQ(Loaded->Names.Num(), 0);
    }
}

// Each getter returns the same object on every call. The enumeration lives inside UObject's class,
// holds all of the 0x45 flag bits, and can be found by name through that class.
TEST(EnumTest, CoreEnumerationsBelongToObject)
{
    EnsureObjectSystem();
    struct FCase
    {
        UEnum* (*Getter)();
        const TCHAR* Name;
        int32 Count;
        const TCHAR* Last;
        bool bNamespaced;
    };
    const FCase Cases[] = {
        {&StaticEnum_EAxis, TEXT("EAxis"), 5, TEXT("EAxis::EAxis_MAX"), true},
        {&StaticEnum_EInterpCurveMode, TEXT("EInterpCurveMode"), 7, TEXT("CIM_MAX"), false},
        {&StaticEnum_ELogTimes, TEXT("ELogTimes"), 4, TEXT("ELogTimes::ELogTimes_MAX"), true},
        {&StaticEnum_EMouseCursor, TEXT("EMouseCursor"), 15, TEXT("EMouseCursor::EMouseCursor_MAX"), true},
        {&StaticEnum_EPixelFormat, TEXT("EPixelFormat"), 58, TEXT("PF_MAX"), false},
        {&StaticEnum_ERangeBoundTypes, TEXT("ERangeBoundTypes"), 4, TEXT("ERangeBoundTypes::ERangeBoundTypes_MAX"), true},
        {&StaticEnum_ESearchCase, TEXT("ESearchCase"), 3, TEXT("ESearchCase::ESearchCase_MAX"), true},
        {&StaticEnum_ESearchDir, TEXT("ESearchDir"), 3, TEXT("ESearchDir::ESearchDir_MAX"), true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(int(&Case - Cases));
        UEnum* Enum = Case.Getter();
        ASSERT_NE(Enum, nullptr);
        EXPECT_EQ(Enum, Case.Getter());
        EXPECT_EQ(Enum->GetName(), FString(Case.Name));
        EXPECT_EQ(Enum->GetOuter(), UObject::StaticClass());
        EXPECT_EQ(Enum->GetFlags() & 0x45u, 0x45u);
        EXPECT_EQ(Enum->NumEnums(), Case.Count);
        EXPECT_EQ(Str(Enum->Names.Last()), FString(Case.Last));
        EXPECT_EQ(Enum->IsNamespaced(), Case.bNamespaced);
        EXPECT_EQ(UObject::StaticClass()->FindEnumByName(FName(Case.Name)), Enum);
    }
    // EAxis's bare name Z resolves through the namespace to index 3.
    EXPECT_EQ(StaticEnum_EAxis()->IndexOfName(FName(TEXT("Z"))), 3);
    EXPECT_EQ(StaticEnum_EPixelFormat()->IndexOfName(FName(TEXT("PF_BC7"))), 56);
    EXPECT_EQ(StaticEnum_EInterpCurveMode()->CommonNamePrefix(), FString(TEXT("CIM")));
}

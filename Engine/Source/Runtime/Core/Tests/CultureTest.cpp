/*
 * Tests the culture service: canonical naming and caching of cultures, fallback to root data,
 * switching the active culture and its broadcast, listing culture names and resource folders, the
 * backend's reference-counted data-file cache, and the ICU formatters and collators each culture
 * hands out. Most tests reach the process-wide service through Service(), which checks that it
 * exists and is ready. Tests that switch the active culture hold an FActiveCultureRestorer, so the
 * culture in force before them comes back when they end. Formatter tests tell shared instances
 * from per-call copies by comparing the raw ICU object pointers, and check output text against
 * fixed strings. The last test shuts the service down inside a child process, so the rest of the
 * run keeps its service.
 */
#include "CoreTestHelpers.h"
#include "FileTestLayers.h"

#include "Internationalization/Culture.h"
#include "Internationalization/IcuUtilities.h"
// The data-file cache is the backend's; it has no public face.
#include "../Private/Internationalization/IcuCultureBackend.h"

#include <filesystem>
#include <latch>
#include <string>
#include <thread>

#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/timezone.h>

using namespace VtFileTest;

namespace
{
    // Every test goes through here. The EXPECTs record a missing or unready service as a failure
    // of the calling test, and the caller gets back whatever FCultureService::Get yields, as a
    // reference.
    FCultureService& Service()
    {
        FCultureService* Result = FCultureService::Get();
        EXPECT_NE(Result, nullptr);
        EXPECT_TRUE(Result->IsReady());
        return *Result;
    }

    // Formats with the given ICU formatter into a fresh UnicodeString, then converts the result to
    // FString so it compares directly with TEXT literals. FormatDate below does the same for date
    // formatters.
    FString FormatNumber(const icu::DecimalFormat& Format, double Value)
    {
        icu::UnicodeString Out;
        Format.format(Value, Out);
        return IcuUtilities::ConvertFromIcuString(Out);
    }

    FString FormatDate(const icu::DateFormat& Format, UDate Date)
    {
        icu::UnicodeString Out;
        Format.format(Date, Out);
        return IcuUtilities::ConvertFromIcuString(Out);
    }

    // Restores the active culture a test switched away from.
    struct FActiveCultureRestorer
    {
        // The default member initializer records the active culture's name when the restorer is
        // built, so the restorer must be declared before the test's first SwitchCulture. The
        // destructor switches back by that name at scope exit, leaving later tests the culture
        // they started with.
        FString Saved = Service().GetActiveCulture()->GetName();
        ~FActiveCultureRestorer() { Service().SwitchCulture(Saved); }
    };

    // 2024-03-05 14:07:09 UTC in ICU milliseconds.
    constexpr UDate TestDate = 1709647629000.0;
}

TEST(Culture, ServiceStartsWithWellKnownCultures)
{
    FCultureService& Cultures = Service();
    EXPECT_TRUE(Cultures.GetActiveCulture().IsValid());
    EXPECT_TRUE(Cultures.GetSystemCulture().IsValid());
    ASSERT_TRUE(Cultures.GetPosixCulture().IsValid());
    // ICU 72 has only en's data for this name, which still gets a culture of its own.
    EXPECT_TEXT_EQ(Cultures.GetPosixCulture()->GetName(), TEXT("en_US_POSIX"));
    // Get hands back the same object that Service() checked, so every call reaches the one service
    // until it is shut down.
    EXPECT_EQ(FCultureService::Get(), &Cultures);
}

TEST(Culture, NamesAreCanonicalAndCached)
{
    FCultureService& Cultures = Service();
    // The dash and underscore spellings both canonicalize to en_US. The cache returns the very
    // same object for both, which the pointer comparison below checks.
    const FCulturePtr Dash = Cultures.FindOrCreateCulture(TEXT("en-US"));
    const FCulturePtr Underscore = Cultures.FindOrCreateCulture(TEXT("en_US"));
    ASSERT_TRUE(Dash.IsValid());
    EXPECT_EQ(Dash.Get(), Underscore.Get());
    EXPECT_TEXT_EQ(Dash->GetName(), TEXT("en_US"));
    EXPECT_TEXT_EQ(Dash->GetLanguageCode(), TEXT("en"));
    EXPECT_TEXT_EQ(Dash->GetRegionCode(), TEXT("US"));
    EXPECT_TEXT_EQ(Dash->GetScriptCode(), TEXT(""));
    EXPECT_EQ(Dash->GetLCID(), 0x0409u);
}

TEST(Culture, RootFallbackOnlyWhenAllowed)
{
    FCultureService& Cultures = Service();
    // An unknown language with a user-assigned region ("qq_XA", "qq_XB", ...): a culture made
    // by an earlier run stays cached, so every run asks for one of its own.
    static int32 Runs = 0;
    const int32 Run = Runs++;
    // Run 0 gives qa_XA, run 1 qa_XB and run 26 qb_XA. The first letter stays in a to t, apart
    // from the y and z used by the unknown-culture test further down, so the two tests never ask
    // for the same name.
    const FString Unknown = FString::Printf(TEXT("q%c_X%c"), TCHAR(TEXT('a') + (Run / 26) % 20), TCHAR(TEXT('A') + Run % 26));
    // Without fallback an unknown name yields an invalid pointer. With fallback, a culture on root
    // data is made under the requested name.
    EXPECT_FALSE(Cultures.FindOrCreateCulture(Unknown, false).IsValid());
    const FCulturePtr Root = Cultures.FindOrCreateCulture(Unknown, true);
    ASSERT_TRUE(Root.IsValid());
    EXPECT_TEXT_EQ(Root->GetName(), *Unknown);
    // Once created, the name is in the cache and found without fallback too.
    EXPECT_EQ(Cultures.FindOrCreateCulture(Unknown.Replace(TEXT("_"), TEXT("-")), false).Get(), Root.Get());

    // A region ICU only knows through its language still gets a culture.
    EXPECT_TRUE(Cultures.FindOrCreateCulture(TEXT("de_QQ"), false).IsValid());

    // A name whose canonical form does not fit 63 characters gives nothing, whatever the fallback.
    FString TooLong = TEXT("en_US_");
    // Six characters plus seventy gives 76, past the 63 a canonical name may hold, so even the
    // fallback path must refuse it.
    for (int32 Index = 0; Index < 70; ++Index)
    {
        TooLong += TEXT("X");
    }
    EXPECT_FALSE(Cultures.FindOrCreateCulture(TooLong, true).IsValid());
}

TEST(Culture, ParentNamesFollowTheFallbackChain)
{
    struct FCase { const TCHAR* Name; TArray<FString> Expected; };
    // Each expected list runs from the culture itself to its most general parent. For the
    // three-part Chinese name, the region-only form zh_CN comes before the script-only zh_Hans.
    const FCase Cases[] = {
        { TEXT("zh-Hans-CN"), { TEXT("zh_Hans_CN"), TEXT("zh_CN"), TEXT("zh_Hans"), TEXT("zh") } },
        { TEXT("en_US"), { TEXT("en_US"), TEXT("en") } },
        { TEXT("sr_Latn"), { TEXT("sr_Latn"), TEXT("sr") } },
        { TEXT("de"), { TEXT("de") } },
    };
    for (const FCase& C : Cases)
    {
        const FCulturePtr Culture = Service().FindOrCreateCulture(C.Name);
        ASSERT_TRUE(Culture.IsValid()) << testing::PrintToString(FString(C.Name));
        const TArray<FString> Parents = Culture->GetFallbackNames();
        ASSERT_EQ(Parents.Num(), C.Expected.Num()) << testing::PrintToString(FString(C.Name));
        for (int32 Index = 0; Index < Parents.Num(); ++Index)
        {
            EXPECT_TEXT_EQ(Parents[Index], C.Expected[Index]) << testing::PrintToString(FString(C.Name));
        }
    }
}

TEST(Culture, SwitchBroadcastsOnlyOnChange)
{
    FActiveCultureRestorer Restore;
    FCultureService& Cultures = Service();
    ASSERT_TRUE(Cultures.SwitchCulture(TEXT("en")));

    int32 Broadcasts = 0;
    // The handle from AddLambda is kept because the lambda captures a local by reference and must
    // be removed before the test returns.
    const uint64 Handle = Cultures.CultureSwitched.AddLambda([&Broadcasts] { ++Broadcasts; });

    // Moving from en to de_DE is a real change: it gives one broadcast, and ICU's default locale
    // moves along with the active culture.
    EXPECT_TRUE(Cultures.SwitchCulture(TEXT("de-DE")));
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_TEXT_EQ(Cultures.GetActiveCulture()->GetName(), TEXT("de_DE"));
    EXPECT_TEXT_EQ(FString(icu::Locale::getDefault().getName()), TEXT("de_DE"));

    // Switching to the culture that is already active succeeds but broadcasts nothing, so the
    // count stays at 1.
    EXPECT_TRUE(Cultures.SwitchCulture(TEXT("de_DE")));
    EXPECT_EQ(Broadcasts, 1);

    const FCulturePtr Before = Cultures.GetActiveCulture();
    // An unknown name fails, leaves the active culture object untouched and does not broadcast.
    EXPECT_FALSE(Cultures.SwitchCulture(TEXT("qq_ZZ_unknown")));
    EXPECT_EQ(Cultures.GetActiveCulture().Get(), Before.Get());
    EXPECT_EQ(Broadcasts, 1);

    Cultures.CultureSwitched.RemoveByHandle(Handle);
}

TEST(Culture, ListsCultureNamesFromIcu)
{
    TArray<FString> Names;
    // The seeded entry shows that ListCultureNames replaces the array's contents rather than
    // appending to them.
    Names.Add(TEXT("stale"));
    Service().ListCultureNames(Names);
    EXPECT_GT(Names.Num(), 100);
    EXPECT_FALSE(Names.Contains(FString(TEXT("stale"))));
    EXPECT_TRUE(Names.Contains(FString(TEXT("en_US"))));
    EXPECT_TRUE(Names.Contains(FString(TEXT("de"))));
}

class CultureFiles : public FTempDirTest
{
};

TEST_F(CultureFiles, ListsCulturesWithResourceFolders)
{
    std::filesystem::create_directories(Native("A/en"));
    std::filesystem::create_directories(Native("A/de"));
    std::filesystem::create_directories(Native("B/en"));
    // fr under A is a plain file, so only folders count as cultures. en appears under both A and B
    // yet is listed once, which gives exactly two names.
    WriteNative(Native("A/fr"), "not a folder");

    TArray<FString> Paths;
    Paths.Add(Path(TEXT("A")));
    Paths.Add(Path(TEXT("B")));

    TArray<FCultureRef> Cultures;
    Service().ListCulturesWithResources(Paths, Cultures, false);
    TArray<FString> Names;
    for (const FCultureRef& Culture : Cultures)
    {
        Names.Add(Culture->GetName());
    }
    ASSERT_EQ(Names.Num(), 2);
    EXPECT_TRUE(Names.Contains(FString(TEXT("en"))));
    EXPECT_TRUE(Names.Contains(FString(TEXT("de"))));

    // When derived cultures are asked for, regional variants of en and de join the list. The
    // nested loop checks that no culture object appears twice, and fr stays absent because its
    // entry was never a folder.
    Service().ListCulturesWithResources(Paths, Cultures, true);
    TArray<FString> Derived;
    for (const FCultureRef& Culture : Cultures)
    {
        Derived.Add(Culture->GetName());
        int32 Occurrences = 0;
        for (const FCultureRef& Other : Cultures)
        {
            Occurrences += Other.Get() == Culture.Get() ? 1 : 0;
        }
        EXPECT_EQ(Occurrences, 1);
    }
    EXPECT_TRUE(Derived.Contains(FString(TEXT("en"))));
    EXPECT_TRUE(Derived.Contains(FString(TEXT("en_GB"))));
    EXPECT_TRUE(Derived.Contains(FString(TEXT("de_AT"))));
    EXPECT_FALSE(Derived.Contains(FString(TEXT("fr"))));
    EXPECT_FALSE(Derived.Contains(FString(TEXT("fr_FR"))));
}

TEST_F(CultureFiles, DataFilesAreReadOnceAndFreedByTheLastClose)
{
    // The backend is reached directly here so the test can drive its data-file cache and read its
    // reference counts by path.
    FIcuCultureBackend& Backend = Service().GetBackend();
    WriteNative(Native("data.dat"), "first");
    const std::string NativePath = Native("data.dat");
    const FString Key = Path(TEXT("data.dat"));

    void* HandleA = nullptr;
    void* HandleB = nullptr;
    const void* ContentsA = nullptr;
    const void* ContentsB = nullptr;
    // The cache is keyed by path. The second open after the file is rewritten hands back the same
    // buffer, still holding "first", under a distinct handle, and the count reaches 2.
    ASSERT_TRUE(Backend.OpenDataFile(HandleA, ContentsA, NativePath.c_str()));
    WriteNative(NativePath, "other");
    ASSERT_TRUE(Backend.OpenDataFile(HandleB, ContentsB, NativePath.c_str()));
    EXPECT_EQ(ContentsA, ContentsB);
    EXPECT_EQ(std::string(static_cast<const char*>(ContentsB), 5), "first");
    EXPECT_NE(HandleA, HandleB);
    EXPECT_EQ(Backend.GetDataFileRefCount(Key), 2);

    // Each close drops the count by one. At zero the entry is gone, so the next open reads the
    // file's current contents.
    Backend.CloseDataFile(HandleA);
    EXPECT_EQ(Backend.GetDataFileRefCount(Key), 1);
    Backend.CloseDataFile(HandleB);
    EXPECT_EQ(Backend.GetDataFileRefCount(Key), 0);

    // Reopening after the last close reads the file again.
    ASSERT_TRUE(Backend.OpenDataFile(HandleA, ContentsA, NativePath.c_str()));
    EXPECT_EQ(std::string(static_cast<const char*>(ContentsA), 5), "other");
    Backend.CloseDataFile(HandleA);

    // Both outputs are seeded with non-null values to prove that a failed open clears them to
    // null. CloseDataFile then accepts a null handle.
    void* Missing = reinterpret_cast<void*>(1);
    const void* MissingContents = reinterpret_cast<const void*>(1);
    EXPECT_FALSE(Backend.OpenDataFile(Missing, MissingContents, Native("absent.dat").c_str()));
    EXPECT_EQ(Missing, nullptr);
    EXPECT_EQ(MissingContents, nullptr);
    Backend.CloseDataFile(nullptr);
}

TEST(CultureFormatters, NumberFormattersShareDefaultsAndCopyWithOptions)
{
    const FCulturePtr English = Service().FindOrCreateCulture(TEXT("en"));
    ASSERT_TRUE(English.IsValid());

    // With no options, each call returns the culture's one shared formatter; the percent formatter
    // behaves the same way.
    const FIcuDecimalFormatHandle Shared = English->GetDecimalFormatter();
    ASSERT_TRUE(Shared.IsValid());
    EXPECT_EQ(English->GetDecimalFormatter().Get(), Shared.Get());
    EXPECT_EQ(English->GetPercentFormatter().Get(), English->GetPercentFormatter().Get());

    FNumberDisplayOptions Options;
    Options.bUseGrouping = false;
    Options.MinimumFractionalDigits = 2;
    // Options give a fresh copy on every call, configured by them. The shared formatter keeps
    // grouping and its default fraction digits, so 1234.5 prints as 1234.50 from the copy and
    // 1,234.5 from the shared one.
    const FIcuDecimalFormatHandle CopyA = English->GetDecimalFormatter(&Options);
    const FIcuDecimalFormatHandle CopyB = English->GetDecimalFormatter(&Options);
    EXPECT_NE(CopyA.Get(), Shared.Get());
    EXPECT_NE(CopyA.Get(), CopyB.Get());
    EXPECT_TEXT_EQ(FormatNumber(*CopyA, 1234.5), TEXT("1234.50"));
    EXPECT_TEXT_EQ(FormatNumber(*Shared, 1234.5), TEXT("1,234.5"));

    EXPECT_TEXT_EQ(FormatNumber(*English->GetPercentFormatter(&Options), 0.5), TEXT("50.00%"));
}

TEST(CultureFormatters, NumberOptionsApplyInOrder)
{
    const FCulturePtr English = Service().FindOrCreateCulture(TEXT("en"));
    ASSERT_TRUE(English.IsValid());

    struct FCase { int32 Rounding; int32 MinInt; int32 MaxInt; int32 MaxFrac; double Value; const TCHAR* Expected; };
    // The first field is cast to ERoundingMode; the last two rows test the integral-digit limits
    // under half-to-even rounding.
    const FCase Cases[] = {
        { 0, 1, 324, 0, 2.5, TEXT("2") },      // half to even
        { 1, 1, 324, 0, 2.5, TEXT("3") },      // half from zero
        { 2, 1, 324, 0, 2.5, TEXT("2") },      // half to zero
        { 3, 1, 324, 0, 2.1, TEXT("3") },      // from zero
        { 4, 1, 324, 0, 2.9, TEXT("2") },      // to zero
        { 5, 1, 324, 0, -2.1, TEXT("-3") },    // to negative infinity
        { 6, 1, 324, 0, 2.1, TEXT("3") },      // to positive infinity
        { 9, 1, 324, 0, 3.5, TEXT("4") },      // unknown mode: half to even
        { 9, 1, 324, 0, 2.5, TEXT("2") },
        { 0, 5, 2, 3, 12345.0, TEXT("45") },   // the maximum lowers the larger minimum
        { 0, 4, 324, 3, 7.0, TEXT("0,007") },  // grouping stays on
    };
    for (const FCase& C : Cases)
    {
        FNumberDisplayOptions Options;
        Options.RoundingMode = static_cast<ERoundingMode>(C.Rounding);
        Options.MinimumIntegralDigits = C.MinInt;
        Options.MaximumIntegralDigits = C.MaxInt;
        Options.MaximumFractionalDigits = C.MaxFrac;
        // For 12345 with a minimum of 5 and a maximum of 2 integral digits, the maximum wins and
        // the last two digits, 45, remain. A minimum of 4 pads 7 to 0007, and grouping then
        // inserts a separator, giving 0,007.
        const FIcuDecimalFormatHandle Format = English->GetDecimalFormatter(&Options);
        ASSERT_TRUE(Format.IsValid());
        EXPECT_TEXT_EQ(FormatNumber(*Format, C.Value), C.Expected) << "mode " << C.Rounding << " value " << C.Value;
    }
}

TEST(CultureFormatters, CurrencyCodeGivesACopy)
{
    const FCulturePtr German = Service().FindOrCreateCulture(TEXT("de_DE"));
    const FCulturePtr American = Service().FindOrCreateCulture(TEXT("en_US"));
    ASSERT_TRUE(German.IsValid() && American.IsValid());

    // An empty currency code returns the culture's shared currency formatter. Naming a code gives
    // a separate copy in that currency, and the shared one stays on dollars.
    const FIcuDecimalFormatHandle Own = American->GetCurrencyFormatter(FString());
    EXPECT_EQ(American->GetCurrencyFormatter(FString()).Get(), Own.Get());
    const FIcuDecimalFormatHandle Euro = American->GetCurrencyFormatter(TEXT("EUR"));
    EXPECT_NE(Euro.Get(), Own.Get());
    EXPECT_TEXT_EQ(FormatNumber(*Euro, 1234.5), TEXT("€1,234.50"));
    EXPECT_TEXT_EQ(FormatNumber(*Own, 1234.5), TEXT("$1,234.50"));

    FNumberDisplayOptions Options;
    Options.MaximumFractionalDigits = 0;
    // With no fraction digits allowed, 1234.5 rounds half to even under the default mode, to 1234,
    // and German places the euro sign after a no-break space. A named dollar code keeps the German
    // separators and the sign's placement.
    EXPECT_TEXT_EQ(FormatNumber(*German->GetCurrencyFormatter(FString(), &Options), 1234.5), TEXT("1.234\u00A0€"));
    EXPECT_TEXT_EQ(FormatNumber(*German->GetCurrencyFormatter(TEXT("USD")), 2.5), TEXT("2,50\u00A0$"));
}

TEST(CultureFormatters, DateFormattersShareOnlyDefaultsInTheSameZone)
{
    const FCulturePtr English = Service().FindOrCreateCulture(TEXT("en_US"));
    ASSERT_TRUE(English.IsValid());

    // The shared default formatter is reused when the zone is empty, the formatter's own zone ID,
    // or that ID's canonical form. The Full style gets a separate object in the same zone.
    const FIcuDateFormatHandle Shared = English->GetDateFormatter(ETextDateTimeStyle::Default, FString());
    ASSERT_TRUE(Shared.IsValid());
    icu::UnicodeString OwnId;
    Shared->getTimeZone().getID(OwnId);
    icu::UnicodeString CanonicalId;
    UErrorCode Status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(OwnId, CanonicalId, Status);

    EXPECT_EQ(English->GetDateFormatter(ETextDateTimeStyle::Default, IcuUtilities::ConvertFromIcuString(OwnId)).Get(), Shared.Get());
    EXPECT_EQ(English->GetDateFormatter(ETextDateTimeStyle::Default, IcuUtilities::ConvertFromIcuString(CanonicalId)).Get(), Shared.Get());

    const FIcuDateFormatHandle Full = English->GetDateFormatter(ETextDateTimeStyle::Full, FString());
    EXPECT_NE(Full.Get(), Shared.Get());
    icu::UnicodeString FullZone;
    Full->getTimeZone().getID(FullZone);
    EXPECT_TRUE(FullZone == OwnId);

    // Another zone gives a copy in that zone.
    const FIcuDateFormatHandle Tokyo = English->GetDateTimeFormatter(ETextDateTimeStyle::Short, ETextDateTimeStyle::Short, TEXT("Asia/Tokyo"));
    icu::UnicodeString TokyoZone;
    Tokyo->getTimeZone().getID(TokyoZone);
    EXPECT_TEXT_EQ(IcuUtilities::ConvertFromIcuString(TokyoZone), TEXT("Asia/Tokyo"));
    // Even the default style becomes a copy when a different zone is named, so it differs from the
    // shared default-zone formatter.
    const FIcuDateFormatHandle DefaultInTokyo = English->GetTimeFormatter(ETextDateTimeStyle::Default, TEXT("Asia/Tokyo"));
    EXPECT_NE(DefaultInTokyo.Get(), English->GetTimeFormatter(ETextDateTimeStyle::Default, FString()).Get());

    // Styles outside the list behave as Medium.
    EXPECT_TEXT_EQ(FormatDate(*English->GetDateFormatter(static_cast<ETextDateTimeStyle>(7), FString()), TestDate),
                   FormatDate(*English->GetDateFormatter(ETextDateTimeStyle::Medium, FString()), TestDate));
    EXPECT_TEXT_EQ(FormatDate(*English->GetDateFormatter(ETextDateTimeStyle::Short, TEXT("UTC")), TestDate), TEXT("3/5/24"));
    // Tokyo runs nine hours ahead of UTC. TestDate minus 14 hours is 00:07 UTC, which is 09:07 in
    // Tokyo, and TestDate itself is 23:07 there, both on the same day. Plus 10 hours gives 09:07
    // the next day, so only the last call shows the following date.
    EXPECT_TEXT_EQ(FormatDate(*English->GetDateFormatter(ETextDateTimeStyle::Long, TEXT("Asia/Tokyo")), TestDate - 14 * 3600000.0),
                   TEXT("March 5, 2024"));
    EXPECT_TEXT_EQ(FormatDate(*English->GetDateFormatter(ETextDateTimeStyle::Long, TEXT("Asia/Tokyo")), TestDate),
                   TEXT("March 5, 2024"));
    EXPECT_TEXT_EQ(FormatDate(*English->GetDateFormatter(ETextDateTimeStyle::Long, TEXT("Asia/Tokyo")), TestDate + 10 * 3600000.0),
                   TEXT("March 6, 2024"));
}

TEST(CultureFormatters, CollatorStrength)
{
    const FCulturePtr English = Service().FindOrCreateCulture(TEXT("en"));
    ASSERT_TRUE(English.IsValid());
    // Default strength returns the culture's shared collator, the same one GetCollator gives with
    // no argument. Every explicit strength in the table yields a separate object.
    const FIcuCollatorHandle Own = English->GetCollator(ETextCompareStrength::Default);
    ASSERT_TRUE(Own.IsValid());
    EXPECT_EQ(English->GetCollator().Get(), Own.Get());

    struct FCase { int32 Strength; UCollationResult CaseOnly; UCollationResult AccentOnly; UColAttributeValue Attribute; };
    // abc against Abc differs only in case, and against the accented form only in accent. Primary
    // ignores both, secondary sees the accent, tertiary and identical also see the case, and an
    // unknown value falls back to tertiary.
    const FCase Cases[] = {
        { 1, UCOL_EQUAL, UCOL_EQUAL, UCOL_PRIMARY },
        { 2, UCOL_EQUAL, UCOL_LESS, UCOL_SECONDARY },
        { 3, UCOL_LESS, UCOL_LESS, UCOL_TERTIARY },
        { 5, UCOL_LESS, UCOL_LESS, UCOL_IDENTICAL },
        { 9, UCOL_LESS, UCOL_LESS, UCOL_TERTIARY },   // unknown: ICU's default strength
    };
    for (const FCase& C : Cases)
    {
        const FIcuCollatorHandle Collator = English->GetCollator(static_cast<ETextCompareStrength>(C.Strength));
        ASSERT_TRUE(Collator.IsValid());
        EXPECT_NE(Collator.Get(), Own.Get());
        UErrorCode Status = U_ZERO_ERROR;
        EXPECT_EQ(Collator->compare(icu::UnicodeString(u"abc"), icu::UnicodeString(u"Abc"), Status), C.CaseOnly) << C.Strength;
        EXPECT_EQ(Collator->compare(icu::UnicodeString(u"abc"), icu::UnicodeString(u"\u00E1bc"), Status), C.AccentOnly) << C.Strength;
        EXPECT_EQ(Collator->getAttribute(UCOL_STRENGTH, Status), C.Attribute) << C.Strength;
    }
    UErrorCode Status = U_ZERO_ERROR;
    EXPECT_EQ(Own->getAttribute(UCOL_STRENGTH, Status), UCOL_TERTIARY);
}

TEST(CultureFormatters, OtherThreadsGetTheirOwnFormatters)
{
    // A fresh culture: the first thread to ask for a shared formatter owns them.
    const FCultureRef German = FCultureInfo::Make(TEXT("de_DE"));
    // German is a fresh culture from Make rather than from the service's cache, so this thread is
    // the first to ask and becomes the owner of its shared formatters.
    const FIcuDateFormatHandle OwnerDate = German->GetDateTimeFormatter(ETextDateTimeStyle::Default, ETextDateTimeStyle::Default, FString());
    const FIcuDecimalFormatHandle OwnerNumber = German->GetDecimalFormatter();
    ASSERT_TRUE(OwnerDate.IsValid() && OwnerNumber.IsValid());
    const FString Expected = FormatDate(*OwnerDate, TestDate);

    const icu::DateFormat* WorkerDates[2] = {};
    const icu::DecimalFormat* WorkerNumbers[2] = {};
    FString WorkerTexts[2];
    FString WorkerNumberTexts[2];
    FIcuDateFormatHandle Keep[2];
    FIcuDecimalFormatHandle KeepNumbers[2];
    std::thread Workers[2];
    for (int32 Index = 0; Index < 2; ++Index)
    {
        // Each worker asks for the same defaults and must receive its own copy, held in Keep so
        // the pointer stays valid. It then formats 200 times while the other worker does the same.
        Workers[Index] = std::thread([&, Index]
        {
            Keep[Index] = German->GetDateTimeFormatter(ETextDateTimeStyle::Default, ETextDateTimeStyle::Default, FString());
            KeepNumbers[Index] = German->GetDecimalFormatter();
            WorkerDates[Index] = Keep[Index].Get();
            WorkerNumbers[Index] = KeepNumbers[Index].Get();
            for (int32 Round = 0; Round < 200; ++Round)
            {
                WorkerTexts[Index] = FormatDate(*Keep[Index], TestDate);
                WorkerNumberTexts[Index] = FormatNumber(*KeepNumbers[Index], 1234.5);
            }
        });
    }
    for (std::thread& Worker : Workers)
    {
        Worker.join();
    }
    // The copies differ from the owner's objects and from each other, yet they format exactly as
    // the owner does; German decimal output is 1.234,5.
    for (int32 Index = 0; Index < 2; ++Index)
    {
        EXPECT_NE(WorkerDates[Index], OwnerDate.Get());
        EXPECT_NE(WorkerNumbers[Index], OwnerNumber.Get());
        EXPECT_TEXT_EQ(WorkerTexts[Index], Expected);
        EXPECT_TEXT_EQ(WorkerNumberTexts[Index], TEXT("1.234,5"));
    }
    EXPECT_NE(WorkerDates[0], WorkerDates[1]);
    // The owner keeps receiving the shared instance.
    EXPECT_EQ(German->GetDecimalFormatter().Get(), OwnerNumber.Get());
}

TEST(CultureFormatters, EachCultureFormatsAndCollatesByItsOwnRulesWhateverCultureIsActive)
{
    FActiveCultureRestorer Restore;
    FCultureService& Cultures = Service();

    struct FCase { const TCHAR* Name; const TCHAR* ActiveBeforeUse; const TCHAR* Number; const TCHAR* Percent; UCollationResult UmlautToZ; };
    // Each case pairs a culture with a different culture that is active at first use. The a-umlaut
    // sorts before z in German and English but after z in Swedish and Finnish.
    const FCase Cases[] = {
        { TEXT("de_DE"), TEXT("sv_SE"), TEXT("1.234,5"), TEXT("50\u00A0%"), UCOL_LESS },
        { TEXT("sv_SE"), TEXT("de_DE"), TEXT("1\u00A0234,5"), TEXT("50\u00A0%"), UCOL_GREATER },
        { TEXT("en_US"), TEXT("de_DE"), TEXT("1,234.5"), TEXT("50%"), UCOL_LESS },
        { TEXT("fi"), TEXT("en_US"), TEXT("1\u00A0234,5"), TEXT("50\u00A0%"), UCOL_GREATER },
    };
    for (const FCase& C : Cases)
    {
        // The culture is made under one active culture and first used under another.
        ASSERT_TRUE(Cultures.SwitchCulture(C.Name));
        const FCulturePtr Culture = Cultures.FindOrCreateCulture(C.Name);
        ASSERT_TRUE(Culture.IsValid());
        // The culture is found while its own name is active, and then another culture is made
        // active before any formatter or collator is built.
        ASSERT_TRUE(Cultures.SwitchCulture(C.ActiveBeforeUse));

        const FIcuDecimalFormatHandle Number = Culture->GetDecimalFormatter();
        const FIcuDecimalFormatHandle Percent = Culture->GetPercentFormatter();
        const FIcuCollatorHandle Collator = Culture->GetCollator();
        ASSERT_TRUE(Number.IsValid() && Percent.IsValid() && Collator.IsValid()) << testing::PrintToString(FString(C.Name));
        EXPECT_TEXT_EQ(FormatNumber(*Number, 1234.5), C.Number) << testing::PrintToString(FString(C.Name));
        EXPECT_TEXT_EQ(FormatNumber(*Percent, 0.5), C.Percent) << testing::PrintToString(FString(C.Name));
        UErrorCode Status = U_ZERO_ERROR;
        EXPECT_EQ(Collator->compare(icu::UnicodeString(u"\u00E4"), icu::UnicodeString(u"z"), Status), C.UmlautToZ)
            << testing::PrintToString(FString(C.Name));

        // The same objects come back after another switch, and a culture built whole at
        // creation gives the same results.
        ASSERT_TRUE(Cultures.SwitchCulture(C.Name));
        EXPECT_EQ(Culture->GetCollator().Get(), Collator.Get());
        // Make builds a separate culture whose objects are created with it, so its output must
        // match the lazily built objects of the cached culture.
        const FCultureRef Whole = FCultureInfo::Make(C.Name);
        EXPECT_TEXT_EQ(FormatNumber(*Whole->GetDecimalFormatter(), 1234.5), C.Number);
        EXPECT_TEXT_EQ(FormatNumber(*Culture->GetCurrencyFormatter(FString()), 1234.5),
                       FormatNumber(*Whole->GetCurrencyFormatter(FString()), 1234.5));
        EXPECT_TEXT_EQ(FormatDate(*Culture->GetDateTimeFormatter(ETextDateTimeStyle::Default, ETextDateTimeStyle::Default, TEXT("UTC")), TestDate),
                       FormatDate(*Whole->GetDateTimeFormatter(ETextDateTimeStyle::Default, ETextDateTimeStyle::Default, TEXT("UTC")), TestDate));
    }
}

TEST(CultureFormatters, UnknownCultureKeepsTheDefaultLocaleItWasMadeUnder)
{
    FActiveCultureRestorer Restore;
    FCultureService& Cultures = Service();
    // ICU answers an unknown language with the default locale's data, so its formatters
    // follow the culture that was active when it was made. Each run needs a new name.
    static int32 Runs = 0;
    const int32 Run = Runs++;
    // The first letter is y or z, which never overlaps the range used by the root-fallback test;
    // run 0 gives qy_XA and run 26 gives qz_XA.
    const FString Unknown = FString::Printf(TEXT("q%c_X%c"), TCHAR(TEXT('y') + (Run / 26) % 2), TCHAR(TEXT('A') + Run % 26));

    ASSERT_TRUE(Cultures.SwitchCulture(TEXT("de_DE")));
    // Made while de_DE is the default locale, the unknown culture keeps German data even after
    // en_US becomes active. That gives 1.234,5 and a day.month.year date.
    const FCulturePtr Culture = Cultures.FindOrCreateCulture(Unknown, true);
    ASSERT_TRUE(Culture.IsValid());
    ASSERT_TRUE(Cultures.SwitchCulture(TEXT("en_US")));

    const FIcuDecimalFormatHandle Number = Culture->GetDecimalFormatter();
    ASSERT_TRUE(Number.IsValid());
    EXPECT_TEXT_EQ(FormatNumber(*Number, 1234.5), TEXT("1.234,5"));
    const FIcuDateFormatHandle Date = Culture->GetDateFormatter(ETextDateTimeStyle::Default, TEXT("UTC"));
    ASSERT_TRUE(Date.IsValid());
    EXPECT_TEXT_EQ(FormatDate(*Date, TestDate), TEXT("05.03.2024"));
}

TEST(CultureFormatters, ThreadsAskingTogetherShareOneBuild)
{
    // A culture's objects built on first request, asked for by several threads at once.
    const FIcuCultureData Data(TEXT("fr_FR"), false);
    constexpr int32 NumThreads = 4;
    struct FSeen
    {
        const void* Objects[7] = {};
    };
    FSeen Seen[NumThreads];
    std::latch Start(NumThreads);
    std::thread Threads[NumThreads];
    for (int32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads[Index] = std::thread([&, Index]
        {
            Start.arrive_and_wait();
            // Each thread goes through the objects in another order.
            for (int32 Step = 0; Step < 7; ++Step)
            {
                // Thread 0 starts at object 0, thread 1 at 2, thread 2 at 4 and thread 3 at 6.
                // Because Step covers 0 to 6, each thread still visits all seven objects, in a
                // rotated order.
                const int32 Which = (Step + Index * 2) % 7;
                const void* Object = nullptr;
                switch (Which)
                {
                    case 0: Object = Data.GetStringCollator().Get(); break;
                    case 1: Object = Data.GetDecimalFormatter().Get(); break;
                    case 2: Object = Data.GetCurrencyFormatter().Get(); break;
                    case 3: Object = Data.GetPercentFormatter().Get(); break;
                    case 4: Object = Data.GetDateFormatter().Get(); break;
                    case 5: Object = Data.GetTimeFormatter().Get(); break;
                    default: Object = Data.GetDateTimeFormatter().Get(); break;
                }
                Seen[Index].Objects[Which] = Object;
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    // Every thread must see a non-null object, and the same one for each kind, which shows that a
    // single build was shared.
    for (int32 Which = 0; Which < 7; ++Which)
    {
        EXPECT_NE(Seen[0].Objects[Which], nullptr) << Which;
        for (int32 Index = 1; Index < NumThreads; ++Index)
        {
            EXPECT_EQ(Seen[Index].Objects[Which], Seen[0].Objects[Which]) << Which << " thread " << Index;
        }
    }
    // fr_FR groups thousands with a narrow no-break space.
    EXPECT_TEXT_EQ(FormatNumber(*Data.GetDecimalFormatter(), 1234.5), TEXT("1\u202F234,5"));

    // Through the culture: one thread may own the shared formatter, the other gets a copy,
    // and both format alike.
    const FCulturePtr Culture = Service().FindOrCreateCulture(TEXT("fr_CA"));
    ASSERT_TRUE(Culture.IsValid());
    FIcuDecimalFormatHandle Handles[2];
    FString Texts[2];
    std::latch Both(2);
    std::thread Askers[2];
    for (int32 Index = 0; Index < 2; ++Index)
    {
        Askers[Index] = std::thread([&, Index]
        {
            Both.arrive_and_wait();
            Handles[Index] = Culture->GetDecimalFormatter();
            Texts[Index] = Handles[Index].IsValid() ? FormatNumber(*Handles[Index], 1234.5) : FString();
        });
    }
    for (std::thread& Asker : Askers)
    {
        Asker.join();
    }
    EXPECT_NE(Handles[0].Get(), Handles[1].Get());
    EXPECT_TEXT_EQ(Texts[0], TEXT("1\u00A0234,5"));
    EXPECT_TEXT_EQ(Texts[1], Texts[0]);
}

TEST(CultureDeathTest, ShutdownEndsTheServiceAndGetStartsAnew)
{
    // The body runs in a child process, so shutting the service down there leaves the parent's
    // service in place. Exit code 0 means Get built a new, ready service with a valid active
    // culture after Shutdown.
    EXPECT_EXIT(
        {
            FCultureService* First = FCultureService::Get();
            bool bOk = First->IsReady();
            FCultureService::Shutdown();
            FCultureService* Second = FCultureService::Get();
            bOk = bOk && Second->IsReady() && Second->GetActiveCulture().IsValid();
            std::exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

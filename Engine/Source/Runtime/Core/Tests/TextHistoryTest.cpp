// Rebuilding derived texts after the localization revision rises.
//
// The provenance classes are private; the tests include them to drive rebuilds of kinds
// that no public builder makes with mismatched values (as a damaged archive could).
#include "Internationalization/Culture.h"
#include "Internationalization/Text.h"
#include "../Private/Internationalization/LocalizedTextRegistry.h"
#include "../Private/Internationalization/TextProvenance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace
{
    // Returns the service by reference for chained calls; a missing service is recorded as a
    // failed expectation.
    FCultureService& Cultures()
    {
        FCultureService* Service = FCultureService::Get();
        EXPECT_NE(Service, nullptr);
        return *Service;
    }

    // Raises the registry's revision, as a reload of translations does.
    void RaiseRevision()
    {
        // Called with an empty path list; the tests depend only on the revision rising.
        FLocalizedTextRegistry::Get().ReloadResourcesFromPaths(TArray<FString>());
    }

    class TextHistory : public testing::Test
    {
    protected:
        // Each test starts and ends under "en", since several of them switch to "de".
        void SetUp() override { ASSERT_TRUE(Cultures().SwitchCulture(TEXT("en"))); }
        void TearDown() override { Cultures().SwitchCulture(TEXT("en")); }
    };

    // Counts its rebuilds; each rebuild shows the current revision.
    class FCountingProvenance final : public FTextProvenance
    {
    public:
        // Ignores its flag and shows the revision current at build time, so the display tells
        // which revision a rebuild saw. Builds counts each call.
        FText MakeText(bool) const override
        {
            Builds.fetch_add(1);
            return FText::FromString(FString::Printf(TEXT("rev %d"), FLocalizedTextRegistry::Get().GetRevision()));
        }
        void SerializeFields(FArchive&) override {}

        // Atomic and mutable because the const MakeText increments it, from eight threads at once
        // in the concurrency test.
        mutable std::atomic<int32> Builds{0};
    };
}

TEST_F(TextHistory, CultureSwitchRebuildsOnlyTextsWithoutFixedCulture)
{
    const FText Plain = FText::FromString(TEXT("1234.5"));
    const FText Active = FText::AsNumber(1234.5f);
    const FText Fixed = FText::AsNumber(1234.5f, nullptr, Cultures().FindOrCreateCulture(TEXT("en")));
    ASSERT_EQ(Active.ToString(), FString(TEXT("1,234.5")));
    ASSERT_EQ(Fixed.ToString(), FString(TEXT("1,234.5")));
    const FText CopyOfActive = Active;

    ASSERT_TRUE(Cultures().SwitchCulture(TEXT("de")));
    // Both the switch and the revision rise happen before any text is read, so the rebuild on the
    // next read sees "de".
    RaiseRevision();

    EXPECT_EQ(Active.ToString(), FString(TEXT("1.234,5")));
    // Copies share the rewritten string without being read themselves.
    EXPECT_EQ(CopyOfActive.PeekDisplayString(), FString(TEXT("1.234,5")));
    EXPECT_EQ(Fixed.ToString(), FString(TEXT("1,234.5")));
    // A text made from a plain string keeps its characters across the switch.
    EXPECT_EQ(Plain.ToString(), FString(TEXT("1234.5")));
}

TEST_F(TextHistory, StaleTextRebuildsOnceAndRecordsTheRevision)
{
    TSharedPtr<FCountingProvenance, ESPMode::ThreadSafe> Provenance = MakeShared<FCountingProvenance, ESPMode::ThreadSafe>();
    FString Display = TEXT("old");

    // Before any revision rise, a refresh builds nothing, so a new provenance counts as current.
    Provenance->Refresh(Display);
    EXPECT_EQ(Provenance->Builds.load(), 0);
    EXPECT_EQ(Display, FString(TEXT("old")));

    RaiseRevision();
    const int32 Revision = FLocalizedTextRegistry::Get().GetRevision();
    EXPECT_TRUE(Provenance->IsStale());
    Provenance->Refresh(Display);
    // The second refresh finds the recorded revision current and does not build again.
    Provenance->Refresh(Display);
    EXPECT_EQ(Provenance->Builds.load(), 1);
    EXPECT_EQ(Provenance->GetLocRevision(), Revision);
    EXPECT_EQ(Display, FString::Printf(TEXT("rev %d"), Revision));
}

TEST_F(TextHistory, ConcurrentReadersOfAStaleTextRebuildItOnce)
{
    TSharedPtr<FCountingProvenance, ESPMode::ThreadSafe> Provenance = MakeShared<FCountingProvenance, ESPMode::ThreadSafe>();
    FString Display = TEXT("old");
    RaiseRevision();
    const FString Expected = FString::Printf(TEXT("rev %d"), FLocalizedTextRegistry::Get().GetRevision());

    constexpr int32 NumThreads = 8;
    // The latch releases all eight threads together once each has arrived, so their refreshes
    // overlap on one stale provenance.
    std::latch Start(NumThreads);
    std::atomic<int32> Mismatches{0};
    std::vector<std::thread> Threads;
    for (int32 Index = 0; Index < NumThreads; ++Index)
    {
        Threads.emplace_back([&]() {
            Start.arrive_and_wait();
            Provenance->Refresh(Display);
            // Each thread checks the shared display right after its own refresh; a thread that saw
            // the old string counts as a mismatch.
            if (!(Display == Expected))
            {
                Mismatches.fetch_add(1);
            }
        });
    }
    // Joining first makes the counters final before they are checked.
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Provenance->Builds.load(), 1);
    EXPECT_EQ(Mismatches.load(), 0);
}

TEST_F(TextHistory, NumberValuesThatDoNotFitTheKindBuildEmptyTexts)
{
    const FCulturePtr NoCulture;
    const FTextFormatArgument TextValue(FText::FromString(TEXT("7")));
    // A null culture pointer; the expected strings below follow the active "en" culture.
    FTextProvenance_AsNumber NumberOfText(TextValue, nullptr, NoCulture);
    FTextProvenance_AsPercent PercentOfInt(FTextFormatArgument(int32(7)), nullptr, NoCulture);
    FTextProvenance_AsPercent PercentOfUInt(FTextFormatArgument(uint32(7)), nullptr, NoCulture);
    FTextProvenance_AsCurrency CurrencyOfText(TextValue, TEXT("EUR"), nullptr, NoCulture);
    // Three kinds of value do not fit: a number of a text value, a percent of integer values, and
    // a currency of a text value. Each builds empty in both the display build (false) and the
    // invariant build (true).
    const FTextProvenance* Cases[] = { &NumberOfText, &PercentOfInt, &PercentOfUInt, &CurrencyOfText };
    for (const FTextProvenance* Provenance : Cases)
    {
        EXPECT_TRUE(Provenance->MakeText(false).IsEmpty());
        EXPECT_TRUE(Provenance->MakeText(true).IsEmpty());
    }

    FTextProvenance_AsPercent PercentOfDouble(FTextFormatArgument(0.5), nullptr, NoCulture);
    // A double fits a percent: 0.5 times 100 gives 50%.
    EXPECT_EQ(PercentOfDouble.MakeText(false).ToString(), FString(TEXT("50%")));
    FTextProvenance_AsNumber NumberOfUInt(FTextFormatArgument(uint64(4000000000ull)), nullptr, NoCulture);
    // A uint64 fits a number: 4,000,000,000 is shown unsigned, with group separators.
    EXPECT_EQ(NumberOfUInt.MakeText(false).ToString(), FString(TEXT("4,000,000,000")));
}

TEST_F(TextHistory, InvariantBuildsUseSourceStringsAndThePosixCulture)
{
    // A source provenance without a string builds an empty invariant text. With a string, the
    // invariant build returns it and the display build is empty.
    FTextProvenance_Source WithoutSource{FTextDisplayStringRef()};
    EXPECT_TRUE(WithoutSource.MakeText(true).IsEmpty());
    FTextProvenance_Source WithSource(MakeShared<FString, ESPMode::ThreadSafe>(TEXT("Hello")));
    EXPECT_EQ(WithSource.MakeText(true).ToString(), FString(TEXT("Hello")));
    EXPECT_TRUE(WithSource.MakeText(false).IsEmpty());

    ASSERT_TRUE(Cultures().SwitchCulture(TEXT("de")));
    const FText Number = FText::AsNumber(1234.5f);
    EXPECT_EQ(Number.ToString(), FString(TEXT("1.234,5")));
    const FString Source = Number.MakeSourceString();
    // Under "de" the display uses a decimal comma, while the source form keeps the invariant point
    // and no grouping.
    EXPECT_EQ(Source.Find(TEXT(",")), INDEX_NONE) << "invariant form has no German decimal comma";
    EXPECT_NE(Source.Find(TEXT("1234.5")), INDEX_NONE);
}

TEST_F(TextHistory, LocalizedTextWithEmptySourceHasEmptySourceString)
{
    const FText Localized(FString(), FString(TEXT("TextHistoryTest")), FString(TEXT("EmptySource")), 0);
    // A localized text whose source string is empty gives an empty source form.
    EXPECT_TRUE(Localized.MakeSourceString().IsEmpty());
}

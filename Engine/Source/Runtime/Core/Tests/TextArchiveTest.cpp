// The archive layout of texts and their provenances.
//
// Expected bytes are written with the archive's own scalar and string forms, so the
// tests pin the order and size of the fields rather than the string encoding. Loaded
// provenances are private; the tests include them to read what was loaded.
#include "Internationalization/Culture.h"
#include "Internationalization/Text.h"
#include "Misc/DateTime.h"
#include "Serialization/MemoryArchive.h"
#include "../Private/Internationalization/LocalizedTextRegistry.h"
#include "../Private/Internationalization/TextProvenance.h"

#include <gtest/gtest.h>

namespace
{
    // Package file version that Save and Load use unless a test passes another; it is above every
    // older version the cases below use (388 to 422), so the fields those versions lack are
    // written.
    constexpr int32 CurrentVersion = 500;

    // Each test reaches the culture service through this; a null service is recorded as a test
    // failure.
    FCultureService& Cultures()
    {
        FCultureService* Service = FCultureService::Get();
        EXPECT_NE(Service, nullptr);
        return *Service;
    }

    // Each test starts in the "en" culture and is put back to "en" afterwards, so a test that
    // switches to "de" cannot change how the next test formats numbers.
    class TextArchive : public testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE(Cultures().SwitchCulture(TEXT("en"))); }
        void TearDown() override { Cultures().SwitchCulture(TEXT("en")); }
    };

    // Takes the text by non-const reference because saving can change it: a persistent save clears
    // ConvertedFromString on the text itself. bPersistent is passed straight to the writer.
    TArray<uint8> Save(FText& Text, int32 Version = CurrentVersion, bool bPersistent = false)
    {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, bPersistent);
        Writer.SetPackageFileVersion(Version);
        SerializeText(Writer, Text);
        return Bytes;
    }

    // Into is the text the archive reads into, so a test can see what a load leaves in place when
    // no provenance is stored. The position check fails a layout that leaves trailing bytes
    // unread.
    FText Load(TArray<uint8>& Bytes, int32 Version = CurrentVersion, FText Into = FText())
    {
        FMemoryReader Reader(Bytes);
        Reader.SetPackageFileVersion(Version);
        SerializeText(Reader, Into);
        EXPECT_FALSE(Reader.HasError());
        EXPECT_EQ(Reader.GetPosition(), int64(Bytes.Num())) << "every stored byte is read";
        return Into;
    }

    // Writes the expected fields with the archive's own forms.
    struct FExpected
    {
        TArray<uint8> Bytes;
        // Declared after Bytes so that Bytes is already constructed when the writer binds to it,
        // since members are built in declaration order.
        FMemoryWriter Writer{Bytes};

        // Each appender returns the builder, so fields chain in the order they are stored.
        FExpected& Int8(int8 Value) { Writer << Value; return *this; }
        FExpected& Int32(int32 Value) { Writer << Value; return *this; }
        FExpected& Float(float Value) { Writer << Value; return *this; }
        FExpected& String(const TCHAR* Value) { FString S(Value); Writer << S; return *this; }
    };

}

TEST_F(TextArchive, PlainStringTextStoresItsSourceAndLoadsPrivately)
{
    FText Plain = FText::FromString(TEXT("Hello"));
    TArray<uint8> Bytes = Save(Plain);
    FExpected Expected;
    // Layout: flags, kind 0, two empty strings, then the source "Hello".
    Expected.Int32(ETextStateFlag::CultureInvariant).Int8(0).String(TEXT("")).String(TEXT("")).String(TEXT("Hello"));
    EXPECT_EQ(Bytes, Expected.Bytes);

    const FText Loaded = Load(Bytes);
    EXPECT_EQ(Loaded.ToString(), FString(TEXT("Hello")));
    EXPECT_TRUE(Loaded.IsCultureInvariant());
    // Namespace starts non-empty, but only the false return is checked: a plain string gets no
    // namespace and key in the registry.
    FString Namespace = TEXT("unchanged");
    FString Key;
    EXPECT_FALSE(FLocalizedTextRegistry::Get().FindNamespaceAndKey(Loaded.GetSourceRef(), Namespace, Key));
}

TEST_F(TextArchive, NumberTextIsStoredWithoutDisplayAndRebuiltInTheLoadingCulture)
{
    FText Number = FText::AsNumber(1234.5f);
    // Checked in "en" first so the "de" result below can only come from rebuilding.
    ASSERT_EQ(Number.ToString(), FString(TEXT("1,234.5")));
    TArray<uint8> Bytes = Save(Number);
    FExpected Expected;
    // Kind 4 stores the argument type and the float value, then an int32 of 0 and an empty string,
    // and no display string; loading under "de" formats 1234.5 again as "1.234,5".
    Expected.Int32(ETextStateFlag::Transient).Int8(4).Int8(int8(ETextArgumentType::Float)).Float(1234.5f)
        .Int32(0).String(TEXT(""));
    EXPECT_EQ(Bytes, Expected.Bytes);

    ASSERT_TRUE(Cultures().SwitchCulture(TEXT("de")));
    EXPECT_EQ(Load(Bytes).PeekDisplayString(), FString(TEXT("1.234,5")));
}

TEST_F(TextArchive, TextWithoutProvenanceKeepsTheDisplayStringReadInto)
{
    FText Empty = FText::MakeFreshEmpty();
    TArray<uint8> Bytes = Save(Empty);
    FExpected Expected;
    // With no provenance, only the flags (0) and kind -1 are written.
    Expected.Int32(0).Int8(-1);
    EXPECT_EQ(Bytes, Expected.Bytes);
    // Loading kind -1 leaves the display string of the text read into, here "keep".
    EXPECT_EQ(Load(Bytes, CurrentVersion, FText::FromString(TEXT("keep"))).ToString(), FString(TEXT("keep")));
}

TEST_F(TextArchive, UnknownKindLeavesTheTextWithoutProvenance)
{
    FExpected Stored;
    // Kind 12 is read without an archive error and without extra bytes; resaving writes kind -1,
    // so no provenance was kept.
    Stored.Int32(0).Int8(12);
    const FText Loaded = Load(Stored.Bytes, CurrentVersion, FText::FromString(TEXT("kept")));
    FText Resaved = Loaded;
    FExpected Expected;
    Expected.Int32(0).Int8(-1);
    EXPECT_EQ(Save(Resaved), Expected.Bytes);
}

TEST_F(TextArchive, OlderVersionsLackCurrencyCodeAndDateTimeZone)
{
    const FCulturePtr English = Cultures().FindOrCreateCulture(TEXT("en"));
    const FDateTime When(2020, 5, 17, 10, 30, 0);
    struct FCase
    {
        FText Text;
        int32 OldVersion;
        bool bFieldKept;
    };
    // Currency code is absent at 388 and present at 389; a date's zone is absent at 421 and
    // present at 422; time and date-time keep the zone at 421.
    FCase Cases[] = {
        { FText::AsCurrency(5, TEXT("EUR"), nullptr, English), 388, false },
        { FText::AsCurrency(5, TEXT("EUR"), nullptr, English), 389, true },
        { FText::AsDate(When, ETextDateTimeStyle::Short, TEXT("Europe/Berlin"), English), 421, false },
        { FText::AsDate(When, ETextDateTimeStyle::Short, TEXT("Europe/Berlin"), English), 422, true },
        { FText::AsTime(When, ETextDateTimeStyle::Short, TEXT("Europe/Berlin"), English), 421, true },
        { FText::AsDateTime(When, ETextDateTimeStyle::Short, ETextDateTimeStyle::Short, TEXT("Europe/Berlin"), English),
          421, true },
    };
    for (FCase& C : Cases)
    {
        // Save and load at the old version, then resave both texts at the current version; if the
        // old layout dropped the field, the reloaded text lacks it.
        TArray<uint8> OldBytes = Save(C.Text, C.OldVersion);
        FText Loaded = Load(OldBytes, C.OldVersion);
        const TArray<uint8> Current = Save(C.Text);
        const TArray<uint8> Reloaded = Save(Loaded);
        if (C.bFieldKept)
        {
            EXPECT_EQ(Reloaded, Current) << C.OldVersion;
        }
        else
        {
            EXPECT_NE(Reloaded, Current) << C.OldVersion;
            // Version 388 is the only currency case that loses its field, so every other lost
            // field is the date's zone.
            FString Field = C.OldVersion == 388 ? FString(TEXT("EUR")) : FString(TEXT("Europe/Berlin"));
            // For example, "EUR" has length 3, so the current save is 4 bytes longer than the
            // reload.
            EXPECT_EQ(Current.Num() - Reloaded.Num(), Field.Len() + 1) << "only the field's characters are lost";
        }
    }
}

TEST_F(TextArchive, PersistentSaveClearsConvertedFromString)
{
    FText Converted = FText::FromString(TEXT("x"));
    Converted.AddStateFlags(ETextStateFlag::ConvertedFromString);
    TArray<uint8> Bytes = Save(Converted, CurrentVersion, true);
    // Reads back only the leading int32, which is the stored flags.
    FMemoryReader Reader(Bytes);
    int32 StoredFlags = 0;
    Reader << StoredFlags;
    EXPECT_EQ(StoredFlags, int32(ETextStateFlag::CultureInvariant));
    // The flag is also removed from the saved text, not only from the bytes.
    EXPECT_EQ(Converted.GetStateFlags(), int32(ETextStateFlag::CultureInvariant));

    FText Transient = FText::FromString(TEXT("y"));
    Transient.AddStateFlags(ETextStateFlag::ConvertedFromString);
    Save(Transient, CurrentVersion, false);
    // A non-persistent save leaves ConvertedFromString set.
    EXPECT_NE(Transient.GetStateFlags() & ETextStateFlag::ConvertedFromString, 0);
}

TEST_F(TextArchive, FormatArgumentSizes)
{
    struct FCase
    {
        FTextFormatArgument Argument;
        int32 Size;
    };
    // Each size is one type byte plus the payload: both integer kinds take 8 bytes, float 4,
    // double 8.
    FCase Cases[] = {
        { FTextFormatArgument(int32(-3)), 1 + 8 },
        { FTextFormatArgument(uint32(3)), 1 + 8 },
        { FTextFormatArgument(1.5f), 1 + 4 },
        { FTextFormatArgument(1.5), 1 + 8 },
    };
    for (FCase& C : Cases)
    {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        SerializeFormatArgument(Writer, C.Argument);
        EXPECT_EQ(Bytes.Num(), C.Size) << int32(C.Argument.GetType());

        FMemoryReader Reader(Bytes);
        FTextFormatArgument Loaded;
        SerializeFormatArgument(Reader, Loaded);
        EXPECT_EQ(Loaded.GetType(), C.Argument.GetType());
        // For the 5-byte float case only the low 32 bits of GetUIntValue are compared, mask
        // 0xFFFFFFFF; every other case compares all 64 bits.
        EXPECT_EQ(Loaded.GetUIntValue() & (C.Size == 5 ? 0xFFFFFFFFull : ~0ull),
                  C.Argument.GetUIntValue() & (C.Size == 5 ? 0xFFFFFFFFull : ~0ull));
    }
}

TEST_F(TextArchive, FormattedTextRoundTripsItsPatternAndArguments)
{
    FTextNamedArguments Named;
    Named.Add(TEXT("Count"), FTextFormatArgument(int32(3)));
    Named.Add(TEXT("Who"), FTextFormatArgument(FText::FromString(TEXT("Ann"))));
    FText Formatted = FText::Format(FText::FromString(TEXT("{Who} has {Count}")), Named);
    ASSERT_EQ(Formatted.ToString(), FString(TEXT("Ann has 3")));
    TArray<uint8> Bytes = Save(Formatted);
    const FText Loaded = Load(Bytes);
    // After load the display "Ann has 3" is rebuilt from the stored pattern and the named
    // arguments, and the text stays transient.
    EXPECT_EQ(Loaded.PeekDisplayString(), FString(TEXT("Ann has 3")));
    EXPECT_TRUE(Loaded.IsTransient());
}

TEST_F(TextArchive, LocalizedTextMarksTheArchiveForGathering)
{
    FText Localized = FText::CreateLocalizedText(TEXT("Fire"), TEXT("TextArchiveTest"), TEXT("Fire"));
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer.SetPackageFileVersion(CurrentVersion);
    SerializeText(Writer, Localized);
    // Saving a localized text flags the writer for localization gathering; the plain text below
    // with the same string does not.
    EXPECT_TRUE(Writer.RequiresLocalizationGather());

    FText Plain = FText::FromString(TEXT("Fire"));
    TArray<uint8> PlainBytes;
    FMemoryWriter PlainWriter(PlainBytes);
    PlainWriter.SetPackageFileVersion(CurrentVersion);
    SerializeText(PlainWriter, Plain);
    EXPECT_FALSE(PlainWriter.RequiresLocalizationGather());

    const FText Loaded = Load(Bytes);
    // A null source reference compares as an empty string, so a load that loses the source fails
    // against "Fire".
    EXPECT_EQ(Loaded.GetSourceRef().Get() != nullptr ? *Loaded.GetSourceRef() : FString(), FString(TEXT("Fire")));
}

// The localized-text registry, translation reloads over the culture fallback chain, and
// the start-up choice of culture. The registry is internal to Core, hence the include
// from Private; most tests use a registry of their own so the process-wide one is untouched.
#include "Misc/CommandLine.h"
#include "LocalizationTestHelpers.h"

#include "../Private/Internationalization/LocalizedTextRegistry.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Text.h"
#include "Internationalization/TextLocalizationManager.h"

using namespace LocTest;

namespace
{
    // Builds a table holding one namespace, one key and one entry.
    FResourceEntryTable MakeTable(const TCHAR* Namespace, const TCHAR* Key, uint32 Hash, const TCHAR* Text, const TCHAR* Path = TEXT("/p"))
    {
        FResourceEntry Entry;
        Entry.ResourcePath = Path;
        Entry.SourceHash = Hash;
        Entry.LocalizedString = Text;
        FResourceEntryTable Table;
        Table.FindOrAdd(FString(Namespace)).FindOrAdd(FString(Key)).Add(Entry);
        return Table;
    }

    // Switches the process culture for one test and restores the previous one.
    class FScopedCulture
    {
    public:
        // Records the current culture before switching; bSwitched stays false without a culture
        // service or when the switch fails.
        explicit FScopedCulture(const TCHAR* Name)
        {
            FCultureService* Service = FCultureService::Get();
            if (Service && Service->GetActiveCulture())
            {
                Previous = Service->GetActiveCulture()->GetName();
            }
            bSwitched = Service && Service->SwitchCulture(FString(Name));
        }
        // Restores only when an earlier culture name was recorded.
        ~FScopedCulture()
        {
            if (!Previous.IsEmpty())
            {
                FCultureService::Get()->SwitchCulture(Previous);
            }
        }
        bool bSwitched = false;

    private:
        FString Previous;
    };
}

TEST(Localization, SourceHashIsTheWideCrc)
{
    // The empty string hashes to 0.
    EXPECT_EQ(FLocalizedTextRegistry::HashSourceString(FString()), 0u);
    EXPECT_EQ(FLocalizedTextRegistry::HashSourceString(FString(TEXT("abc"))), 0x737F1923u);
}

TEST(Localization, RegistrationBeforeAndAfterReady)
{
    FLocalizedTextRegistry Registry;
    const FString Source = TEXT("Hello");
    const FString Other = TEXT("Howdy");
    const FString Empty;

    // Both empty: private strings, nothing registered.
    FTextDisplayStringRef PrivateA = Registry.FindOrAddDisplayString(Empty, Empty, &Source);
    // With both namespace and key empty, every call makes a fresh string that no lookup can find.
    FTextDisplayStringRef PrivateB = Registry.FindOrAddDisplayString(Empty, Empty, &Source);
    EXPECT_NE(PrivateA.Get(), PrivateB.Get());
    EXPECT_FALSE(Registry.FindDisplayString(Empty, Empty, nullptr).IsValid());

    // Before ready: shared strings, placeholder without a source.
    FTextDisplayStringRef First = Registry.FindOrAddDisplayString(TEXT("UI"), TEXT("Greet"), &Source);
    // Namespace and key match regardless of case, so both calls share one string.
    FTextDisplayStringRef Second = Registry.FindOrAddDisplayString(TEXT("ui"), TEXT("GREET"), &Source);
    EXPECT_EQ(First.Get(), Second.Get());
    // Registering without a source gives the placeholder text.
    FTextDisplayStringRef Unsourced = Registry.FindOrAddDisplayString(TEXT("UI"), TEXT("NoSource"), nullptr);
    EXPECT_TEXT_EQ(*Unsourced, FLocalizedTextRegistry::GetPlaceholderText());

    // Empty source changes nothing; a different source resets the shared string.
    Registry.FindOrAddDisplayString(TEXT("UI"), TEXT("Greet"), &Empty);
    EXPECT_TEXT_EQ(*First, TEXT("Hello"));
    Registry.FindOrAddDisplayString(TEXT("UI"), TEXT("Greet"), &Other);
    EXPECT_TEXT_EQ(*First, TEXT("Howdy"));

    // Look-ups: a stale or empty source reports nothing.
    EXPECT_EQ(Registry.FindDisplayString(TEXT("UI"), TEXT("Greet"), &Other).Get(), First.Get());
    EXPECT_FALSE(Registry.FindDisplayString(TEXT("UI"), TEXT("Greet"), &Source).IsValid());
    EXPECT_FALSE(Registry.FindDisplayString(TEXT("UI"), TEXT("Greet"), &Empty).IsValid());
    // For an entry registered without a source, an empty source does match.
    EXPECT_EQ(Registry.FindDisplayString(TEXT("UI"), TEXT("NoSource"), &Empty).Get(), Unsourced.Get());

    FString Namespace = TEXT("unchanged");
    FString Key = TEXT("unchanged");
    // Reports the letter case of the first registration, not that of the "ui"/"GREET" call.
    EXPECT_TRUE(Registry.FindNamespaceAndKey(Second, Namespace, Key));
    EXPECT_TEXT_EQ(Namespace, TEXT("UI"));
    EXPECT_TEXT_EQ(Key, TEXT("Greet"));
    Namespace = TEXT("unchanged");
    // A private string is unknown, and the outputs are left untouched.
    EXPECT_FALSE(Registry.FindNamespaceAndKey(PrivateA, Namespace, Key));
    EXPECT_TEXT_EQ(Namespace, TEXT("unchanged"));

    // After ready: unregistered pairs get private copies that no reload touches.
    Registry.ApplyResourceTables({}, false);
    EXPECT_TEXT_EQ(*Unsourced, TEXT(""));
    Registry.SetReady();
    // After SetReady, a new pair gets its source text as a private copy: no lookup finds it, and
    // no table changes it.
    FTextDisplayStringRef Late = Registry.FindOrAddDisplayString(TEXT("UI"), TEXT("Late"), &Source);
    EXPECT_TEXT_EQ(*Late, TEXT("Hello"));
    EXPECT_FALSE(Registry.FindDisplayString(TEXT("UI"), TEXT("Late"), nullptr).IsValid());
    Registry.ApplyResourceTables({ MakeTable(TEXT("UI"), TEXT("Late"), FLocalizedTextRegistry::HashSourceString(Source), TEXT("Hallo")) }, false);
    EXPECT_TEXT_EQ(*Late, TEXT("Hello"));
}

TEST(Localization, ApplyingTablesFollowsHashesAndPriority)
{
    FLocalizedTextRegistry Registry;
    const FString Source = TEXT("Save");
    const uint32 Hash = FLocalizedTextRegistry::HashSourceString(Source);
    FTextDisplayStringRef Save = Registry.FindOrAddDisplayString(TEXT("Menu"), TEXT("Save"), &Source);
    FTextDisplayStringRef Stale = Registry.FindOrAddDisplayString(TEXT("Menu"), TEXT("Stale"), &Source);

    int32 Broadcasts = 0;
    // Counts the notifications sent after each apply.
    Registry.TableUpdated.AddLambda([&Broadcasts]() { ++Broadcasts; });

    // The more specific table wins; a translation made for another source is not taken.
    FResourceEntryTable Specific = MakeTable(TEXT("menu"), TEXT("save"), Hash, TEXT("Sichern"));
    // The Stale entry is made for a different source hash and General has none, so Stale keeps its
    // source "Save".
    Specific.FindOrAdd(FString(TEXT("Menu"))).FindOrAdd(FString(TEXT("Stale"))).Add(FResourceEntry{ TEXT("/p"), Hash + 1, TEXT("Alt") });
    FResourceEntryTable General = MakeTable(TEXT("Menu"), TEXT("Save"), Hash, TEXT("Speichern"));
    General.FindOrAdd(FString(TEXT("Extra"))).FindOrAdd(FString(TEXT("New"))).Add(FResourceEntry{ TEXT("/q"), 42, TEXT("Neu") });
    // The first table in the list has priority, so "Sichern" beats "Speichern"; the whole apply
    // sends one notification.
    Registry.ApplyResourceTables({ Specific, General }, false);
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_TEXT_EQ(*Save, TEXT("Sichern"));
    EXPECT_TEXT_EQ(*Stale, TEXT("Save"));

    // Keys only the tables know become localized entries, reachable both ways.
    FTextDisplayStringRef Added = Registry.FindDisplayString(TEXT("Extra"), TEXT("New"), nullptr);
    ASSERT_TRUE(Added.IsValid());
    EXPECT_TEXT_EQ(*Added, TEXT("Neu"));
    FString Namespace;
    FString Key;
    EXPECT_TRUE(Registry.FindNamespaceAndKey(Added, Namespace, Key));
    EXPECT_TEXT_EQ(Namespace, TEXT("Extra"));

    // A localized entry takes another culture's translation whatever its hash; without
    // any resource it keeps its text.
    Registry.ApplyResourceTables({ MakeTable(TEXT("Menu"), TEXT("Save"), 99, TEXT("Enregistrer")) }, false);
    EXPECT_TEXT_EQ(*Save, TEXT("Enregistrer"));
    Registry.ApplyResourceTables({}, false);
    EXPECT_TEXT_EQ(*Save, TEXT("Enregistrer"));
    // One notification for each of the three applies so far.
    EXPECT_EQ(Broadcasts, 3);

    // Matching resource paths: only a table from the entry's own file counts.
    Registry.ApplyResourceTables({ MakeTable(TEXT("Extra"), TEXT("New"), 42, TEXT("Wrong"), TEXT("/other")) }, true);
    EXPECT_TEXT_EQ(*Added, TEXT("Neu"));
    // The path comparison ignores case, so "/Q" counts as the entry's own file.
    Registry.ApplyResourceTables({ MakeTable(TEXT("Extra"), TEXT("New"), 42, TEXT("Right"), TEXT("/Q")) }, true);
    EXPECT_TEXT_EQ(*Added, TEXT("Right"));
}

TEST(Localization, ReloadUsesTheFallbackChainAndRaisesTheRevision)
{
    FTempTree Game;
    FTempTree Engine;
    ASSERT_TRUE(Game.IsValid() && Engine.IsValid());
    const FString Source = TEXT("Yes");
    const uint32 Hash = FLocalizedTextRegistry::HashSourceString(Source);
    Engine.WriteFile("de/Engine.locres", FLocResBytes::Single("Core", "Yes", Hash, "Ja").Bytes);
    Engine.WriteFile("de/Engine2.locres", FLocResBytes::Single("Core", "Only", 0, "Nur Engine").Bytes);
    Game.WriteFile("de-AT/Game.locres", FLocResBytes::Single("Core", "No", 0, "Na").Bytes);
    Game.WriteFile("de/Game.locres", FLocResBytes::Single("Core", "Only", 0, "Nur Spiel").Bytes);

    FLocalizedTextRegistry Registry;
    FTextDisplayStringRef Yes = Registry.FindOrAddDisplayString(TEXT("Core"), TEXT("Yes"), &Source);
    FTextDisplayStringRef Unsourced = Registry.FindOrAddDisplayString(TEXT("Core"), TEXT("Unsourced"), nullptr);
    // Game comes before Engine, and an earlier path wins when both supply a key.
    const TArray<FString> Paths = { Game.Path(), Engine.Path() };

    {
        // No resources for this culture or its parents: sources stay, placeholders empty.
        FScopedCulture Culture(TEXT("fr"));
        ASSERT_TRUE(Culture.bSwitched);
        const int32 Before = Registry.GetRevision();
        // Each reload raises the revision by one, even when nothing was found.
        Registry.ReloadResourcesFromPaths(Paths);
        EXPECT_EQ(Registry.GetRevision(), Before + 1);
        EXPECT_TEXT_EQ(*Yes, TEXT("Yes"));
        EXPECT_TEXT_EQ(*Unsourced, TEXT(""));
    }
    {
        FScopedCulture Culture(TEXT("de-AT"));
        ASSERT_TRUE(Culture.bSwitched);
        const int32 Before = Registry.GetRevision();
        Registry.ReloadResourcesFromPaths(Paths);
        EXPECT_EQ(Registry.GetRevision(), Before + 1);
        // "de-AT" falls back to "de", where the Engine file has "Ja" for the matching hash.
        EXPECT_TEXT_EQ(*Yes, TEXT("Ja"));
        FTextDisplayStringRef No = Registry.FindDisplayString(TEXT("Core"), TEXT("No"), nullptr);
        ASSERT_TRUE(No.IsValid());
        EXPECT_TEXT_EQ(*No, TEXT("Na"));
        FTextDisplayStringRef Only = Registry.FindDisplayString(TEXT("Core"), TEXT("Only"), nullptr);
        ASSERT_TRUE(Only.IsValid());
        // Both "de" folders have "Only", and the Game path comes first.
        EXPECT_TEXT_EQ(*Only, TEXT("Nur Spiel"));
    }
}

TEST(Localization, CultureSwitchRebuildsLocalizedAndDerivedTexts)
{
    FTempTree Tree;
    ASSERT_TRUE(Tree.IsValid());
    const FString Source = TEXT("Welcome");
    // A key of this run: the registry keeps the translation an earlier run loaded.
    static int32 Runs = 0;
    const std::string Key = "Welcome" + std::to_string(++Runs);
    Tree.WriteFile("de/Game.locres",
                   FLocResBytes::Single("LocalizationTest", Key, FLocalizedTextRegistry::HashSourceString(Source), "Willkommen").Bytes);

    // Uses the process-wide registry so that FText objects see the reload.
    FLocalizedTextRegistry& Registry = FLocalizedTextRegistry::Get();
    if (Registry.IsReady())
    {
        // After SetReady a new key would only get a private copy, which no reload changes.
        GTEST_SKIP() << "the process registry no longer registers new keys";
    }
    // Arguments: source text, namespace, key.
    const FText Welcome(FString(Source), FString(TEXT("LocalizationTest")), FString(Key.c_str()));
    const FText Copy = Welcome;
    // The formatted text is expected to be rebuilt from its argument after the reload.
    const FText Derived = FText::Format(FText::FromString(FString(TEXT("<{0}>"))), Welcome);
    EXPECT_TEXT_EQ(Derived.ToString(), TEXT("<Welcome>"));

    FScopedCulture Culture(TEXT("de"));
    ASSERT_TRUE(Culture.bSwitched);
    Registry.ReloadResourcesFromPaths({ Tree.Path() });
    EXPECT_TEXT_EQ(Welcome.ToString(), TEXT("Willkommen"));
    EXPECT_TEXT_EQ(Copy.ToString(), TEXT("Willkommen"));
    EXPECT_TEXT_EQ(Derived.ToString(), TEXT("<Willkommen>"));
}

TEST(Localization, StartupCultureFallsBackThroughParentsThenToEnglish)
{
    FTempTree Tree;
    ASSERT_TRUE(Tree.IsValid());
    Tree.MakeFolder("fr");
    Tree.MakeFolder("en");
    // The missing path is skipped, and the search goes on with the real one.
    const TArray<FString> Paths = { Tree.Path("missing"), Tree.Path() };

    struct FCase { const TCHAR* Requested; const TCHAR* Target; const TCHAR* Note; };
    // A culture with its own folder gives no note. "fr-CA" has none but its parent "fr" does, so
    // the name is kept with a note. "de" has neither, so the choice falls back to "en".
    const FCase Cases[] = {
        { TEXT("fr"), TEXT("fr"), nullptr },
        { TEXT("fr-CA"), TEXT("fr-CA"),
          TEXT("The requested culture ('fr-CA') has no localization data; parent culture's ('fr') localization data will be used.") },
        { TEXT("de"), TEXT("en"),
          TEXT("The requested culture ('de') has no localization data; falling back to 'en' for localization and internationalization data.") },
    };
    for (const FCase& C : Cases)
    {
        // A fresh capture per case keeps the notes of earlier cases out.
        FLogCapture Capture(LogLocalization.GetCategoryName());
        EXPECT_TEXT_EQ(ResolveStartupCultureName(FString(C.Requested), Paths), C.Target);
        const TArray<FString>& Lines = Capture.GetLines();
        if (C.Note == nullptr)
        {
            // The first line is printed on failure to show what was logged.
            EXPECT_EQ(Lines.Num(), 0) << testing::PrintToString(Lines.Num() ? Lines[0] : FString());
        }
        else
        {
            ASSERT_EQ(Lines.Num(), 1) << testing::PrintToString(FString(C.Requested));
            EXPECT_TEXT_EQ(Lines[0], C.Note);
        }
    }
}

TEST(LocalizationStartup, CommandLineCultureComesFirstAndStopsAtAComma)
{
    // Saves the current command line so the test can put it back.
    const bool bHadCommandLine = FCommandLine::IsInitialized();
    const FString Previous = bHadCommandLine ? FString(FCommandLine::Get()) : FString();

    // The value ends at the comma, so only "de-AT" is taken.
    FCommandLine::Set(TEXT("-CULTUREFORCOOKING=de-AT,fr -nullrhi"));
    EXPECT_TEXT_EQ(GetRequestedStartupCultureName(), TEXT("de-AT"));

    // The switch name matches regardless of case.
    FCommandLine::Set(TEXT("-cultureforcooking=pt-BR"));
    EXPECT_TEXT_EQ(GetRequestedStartupCultureName(), TEXT("pt-BR"));

    // Restores the saved line, or an empty one if none had been set.
    FCommandLine::Set(bHadCommandLine ? *Previous : TEXT(""));
}

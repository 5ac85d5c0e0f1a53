/*
 * Exercises FConfigCacheIni inside a temporary folder, in both its on-disk kind, which loads files
 * on first use and writes dirty ones back, and its in-memory kind, which never writes. Tests fill
 * files either by writing text to disk or through AddMerged, then check typed getters, vector and
 * array parsing, section listing and grouping, setter dirtiness, section removal, suspended file
 * operations and dumps. A derived fixture points GConfig and GEngineIniPath at a private cache so
 * that console variables and log times read from ini can be checked. Both fixtures blank the
 * command line and put it back afterwards.
 */
#include "Misc/ConfigCacheIni.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/OutputDevice.h"
#include "Misc/Paths.h"
#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariablesFromIni.h"
#include "HAL/OutputDevices.h"
#include "Math/Vector.h"

#include "CoreTestHelpers.h"
#include "FileTestLayers.h"

#include <gtest/gtest.h>

namespace
{
    using VtFileTest::FTempDirTest;

    // Keeps every line written to it, in order, so the dump tests can compare them one by one.
    class FLineCapture final : public FOutputDevice
    {
    public:
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }
        TArray<FString> Lines;
    };

    // Writing asks the paths for the saved folders, which read the command line: the tests
    // run with an empty one.
    class FConfigCacheTest : public FTempDirTest
    {
    protected:
        void SetUp() override
        {
            FTempDirTest::SetUp();
            // The previous line is saved before it is blanked, and TearDown sets it back before
            // the base removes the folder.
            SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
            FCommandLine::Set(TEXT(""));
        }
        void TearDown() override
        {
            FCommandLine::Set(*SavedCommandLine);
            FTempDirTest::TearDown();
        }

        FString SavedCommandLine;

        // A file of the on-disk cache filled from merged text, as a layered type would be.
        FConfigFile& AddMerged(FConfigCacheIni& Cache, const FString& FilePath, const TCHAR* Text)
        {
            // Clearing bDirty after merging lets tests see only later changes. The returned
            // reference is the cache's stored file, which later tests inspect, not the local that
            // was moved from.
            FConfigFile File;
            File.MergeText(FString(Text));
            File.bDirty = false;
            return Cache.Add(FilePath, std::move(File));
        }
    };

    TEST_F(FConfigCacheTest, ReadsAFileOnceAndKeepsItCached)
    {
        WriteNative(Native("Game.ini"), "[Speed]\nValue=1\n");
        FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
        // Nothing is loaded until a getter asks for the file.
        EXPECT_EQ(Cache.FindLoadedFile(Path(TEXT("Game.ini"))), nullptr);

        FString Value;
        // This first getter reads Game.ini from disk into the cache.
        ASSERT_TRUE(Cache.GetString(TEXT("Speed"), TEXT("Value"), Value, Path(TEXT("Game.ini"))));
        EXPECT_TEXT_EQ(Value, TEXT("1"));
        EXPECT_NE(Cache.FindLoadedFile(Path(TEXT("game.INI"))), nullptr) << "paths ignore letter case";

        // The cached copy answers: a change on disk is not seen.
        WriteNative(Native("Game.ini"), "[Speed]\nValue=2\n");
        EXPECT_TEXT_EQ(Cache.GetStringCopy(TEXT("Speed"), TEXT("Value"), Path(TEXT("Game.ini"))), TEXT("1"));
    }

    TEST_F(FConfigCacheTest, FindCreatesOnlyWhenAsked)
    {
        FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
        // An empty path is refused even when creation is asked for.
        EXPECT_EQ(Cache.Find(FString(), true), nullptr);
        EXPECT_EQ(Cache.Find(Path(TEXT("Missing.ini")), false), nullptr);
        EXPECT_EQ(Cache.FindLoadedFile(Path(TEXT("Missing.ini"))), nullptr);

        // Creating gives an empty file, and FindLoadedFile then returns that same pointer.
        FConfigFile* Created = Cache.Find(Path(TEXT("Missing.ini")), true);
        ASSERT_NE(Created, nullptr);
        EXPECT_EQ(Created->Num(), 0);
        EXPECT_EQ(Cache.FindLoadedFile(Path(TEXT("Missing.ini"))), Created);

        // A missing section is added only with bForce; a non-const look-up marks the file.
        EXPECT_EQ(Cache.FindSection(TEXT("S"), false, false, Path(TEXT("Missing.ini"))), nullptr);
        EXPECT_FALSE(Created->bDirty);
        EXPECT_NE(Cache.FindSection(TEXT("S"), true, false, Path(TEXT("Missing.ini"))), nullptr);
        EXPECT_TRUE(Created->bDirty);
        // Cleared so that the next check shows the const look-up (third argument true) leaves
        // bDirty alone even when the section exists.
        Created->bDirty = false;
        EXPECT_NE(Cache.FindSection(TEXT("S"), false, true, Path(TEXT("Missing.ini"))), nullptr);
        EXPECT_FALSE(Created->bDirty);
    }

    TEST_F(FConfigCacheTest, TypedGettersConvertAndLeaveOutputAloneWhenMissing)
    {
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        const FString File = Path(TEXT("Types.ini"));
        AddMerged(Cache, File,
            TEXT("[T]\nYes=yes\nOff=Off\nSeven=7\nZero=0\nWord=maybe\nNegative=-12\nHalf=0.5\nLoc=LOCTEXT(\"a\",\"b\")\n"));

        struct FBoolCase { const TCHAR* Key; bool bExpected; };
        const FBoolCase BoolCases[] = {
            { TEXT("Yes"), true }, { TEXT("Off"), false }, { TEXT("Seven"), true }, { TEXT("Zero"), false }, { TEXT("Word"), false },
        };
        for (const FBoolCase& C : BoolCases)
        {
            // Starting from the opposite of the expected value proves each call wrote its output:
            // "Seven" reads as true, and "Zero" and "Word" as false.
            bool bValue = !C.bExpected;
            EXPECT_TRUE(Cache.GetBool(TEXT("T"), C.Key, bValue, File)) << testing::PrintToString(FString(C.Key));
            EXPECT_EQ(bValue, C.bExpected) << testing::PrintToString(FString(C.Key));
        }

        // Numeric getters parse the sign and the fraction: "-12" gives -12 and "0.5" gives exactly
        // 0.5.
        int32 IntValue = 0;
        EXPECT_TRUE(Cache.GetInt(TEXT("T"), TEXT("Negative"), IntValue, File));
        EXPECT_EQ(IntValue, -12);
        float FloatValue = 0.0f;
        EXPECT_TRUE(Cache.GetFloat(TEXT("T"), TEXT("Half"), FloatValue, File));
        EXPECT_EQ(FloatValue, 0.5f);

        // Missing key, section, file, and a LOCTEXT value: false, outputs untouched.
        IntValue = 99;
        FloatValue = 9.0f;
        bool bValue = true;
        FString Text = TEXT("keep");
        EXPECT_FALSE(Cache.GetInt(TEXT("T"), TEXT("Nope"), IntValue, File));
        EXPECT_FALSE(Cache.GetFloat(TEXT("Nope"), TEXT("Half"), FloatValue, File));
        EXPECT_FALSE(Cache.GetBool(TEXT("T"), TEXT("Yes"), bValue, Path(TEXT("Other.ini"))));
        EXPECT_FALSE(Cache.GetString(TEXT("T"), TEXT("Loc"), Text, File));
        EXPECT_EQ(IntValue, 99);
        EXPECT_EQ(FloatValue, 9.0f);
        EXPECT_TRUE(bValue);
        EXPECT_TEXT_EQ(Text, TEXT("keep"));
        EXPECT_FALSE(GetConfigBoolOrFalse(TEXT("T"), TEXT("Yes"), File)) << "GConfig does not hold this file";
    }

    TEST_F(FConfigCacheTest, VectorValues)
    {
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        const FString File = Path(TEXT("Vectors.ini"));
        AddMerged(Cache, File,
            TEXT("[V]\nFull=X=1 Y=2 Z=3\nCommas=(X=1.5,Y=-2,Z=3e2)\nLower=z=6 y=5 x=4\nWordStart=MaxX=9 X=1 OnlyY=8 Y=2 Z=3\n")
            TEXT("NoZ=X=1 Y=2\nNoX=Y=2 Z=3\nNoY=X=1 Z=3\nEmpty=\n"));

        struct FCase { const TCHAR* Key; bool bExpected; FVector Expected; };
        // Component keys match in any order and letter case, as Lower reads z, y, x into 6, 5, 4;
        // parentheses and commas around and between them are accepted, as Commas shows.
        const FCase Cases[] = {
            { TEXT("Full"), true, FVector(1.f, 2.f, 3.f) },
            { TEXT("Commas"), true, FVector(1.5f, -2.f, 300.f) },
            { TEXT("Lower"), true, FVector(4.f, 5.f, 6.f) },
            // A key glued to a word before it ("MaxX=") is not the component's key.
            { TEXT("WordStart"), true, FVector(1.f, 2.f, 3.f) },
            // Components are read in order up to the first missing one; the rest stay zero.
            { TEXT("NoZ"), false, FVector(1.f, 2.f, 0.f) },
            { TEXT("NoX"), false, FVector(0.f, 0.f, 0.f) },
            { TEXT("NoY"), false, FVector(1.f, 0.f, 0.f) },
            { TEXT("Empty"), false, FVector(0.f, 0.f, 0.f) },
        };
        for (const FCase& C : Cases)
        {
            // Starting at 9 shows which components a call overwrites: a failing read still sets
            // every component it did not parse to zero, as NoX and Empty show.
            FVector Value(9.f, 9.f, 9.f);
            EXPECT_EQ(Cache.GetVector(TEXT("V"), C.Key, Value, File), C.bExpected) << testing::PrintToString(FString(C.Key));
            EXPECT_EQ(Value.X, C.Expected.X) << testing::PrintToString(FString(C.Key));
            EXPECT_EQ(Value.Y, C.Expected.Y) << testing::PrintToString(FString(C.Key));
            EXPECT_EQ(Value.Z, C.Expected.Z) << testing::PrintToString(FString(C.Key));
        }

        // A missing key leaves the vector as it was.
        FVector Value(9.f, 8.f, 7.f);
        // With a missing key, GetVectorValue leaves all three components at 9, 8 and 7.
        EXPECT_FALSE(Cache.GetVectorValue(TEXT("V"), TEXT("Missing"), Value, File));
        EXPECT_EQ(Value.X, 9.f);
        EXPECT_EQ(Value.Y, 8.f);
        EXPECT_EQ(Value.Z, 7.f);
    }

    TEST_F(FConfigCacheTest, ArraysLinesAndSectionNames)
    {
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        const FString File = Path(TEXT("Lists.ini"));
        AddMerged(Cache, File, TEXT("[One]\n+Item=A\n+Item=B\n+Item=C\nPlain_2=x\n[Two]\n[Three]\n"));

        TArray<FString> Values = { FString(TEXT("stale")) };
        // GetArrayValues empties the output before filling it, so "stale" is gone, and it returns
        // the count of "+Item" entries.
        EXPECT_EQ(Cache.GetArrayValues(TEXT("One"), TEXT("Item"), Values, File), 3);
        ASSERT_EQ(Values.Num(), 3);
        EXPECT_TEXT_EQ(Values[0], TEXT("A"));
        EXPECT_TEXT_EQ(Values[1], TEXT("B"));
        EXPECT_TEXT_EQ(Values[2], TEXT("C"));
        EXPECT_EQ(Cache.GetArrayValues(TEXT("Nope"), TEXT("Item"), Values, File), 0);
        // A missing section still empties the output.
        EXPECT_EQ(Values.Num(), 0);

        TArray<FString> Lines;
        ASSERT_TRUE(Cache.GetSectionLines(TEXT("One"), Lines, File));
        // Four lines: the three Item entries and Plain_2, each written as key=value.
        ASSERT_EQ(Lines.Num(), 4);
        EXPECT_TEXT_EQ(Lines[0], TEXT("Item=A"));
        EXPECT_TEXT_EQ(Lines[3], TEXT("Plain_2=x")) << "the key keeps its number suffix";
        EXPECT_FALSE(Cache.GetSectionLines(TEXT("Nope"), Lines, File));

        TArray<FString> Names;
        ASSERT_TRUE(Cache.ListSectionNames(File, Names));
        ASSERT_EQ(Names.Num(), 3);
        // Names come out in the reverse of their order in the file.
        EXPECT_TEXT_EQ(Names[0], TEXT("Three"));
        EXPECT_TEXT_EQ(Names[1], TEXT("Two"));
        EXPECT_TEXT_EQ(Names[2], TEXT("One"));
        EXPECT_FALSE(Cache.ListSectionNames(Path(TEXT("Nope.ini")), Names));

        // The visitor sees plain names, without the number suffix.
        TArray<FString> Visited;
        // The visitor runs once per line, in file order, with key and value as separate strings;
        // VisitSection returns true only when the section exists.
        EXPECT_TRUE(Cache.VisitSection(FConfigCacheIni::FKeyValueVisitor::CreateLambda([&Visited](const TCHAR* Key, const TCHAR* Value)
        {
            Visited.Add(FString(Key) + TEXT(":") + Value);
        }), TEXT("One"), File));
        ASSERT_EQ(Visited.Num(), 4);
        EXPECT_TEXT_EQ(Visited[3], TEXT("Plain:x"));
        EXPECT_FALSE(Cache.VisitSection(FConfigCacheIni::FKeyValueVisitor(), TEXT("Nope"), File));
    }

    TEST_F(FConfigCacheTest, GroupsSectionValues)
    {
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        const FString File = Path(TEXT("Groups.ini"));
        AddMerged(Cache, File,
            TEXT("[G]\n.Member=orphan\n.Group=First\n.Member=m1\n.Member=m2\n.Group=Second\n.Member=m3\n.Other=x\n.Member=m4\n"));

        TMap<FString, TArray<FString>> Groups;
        // Group and member keys match regardless of letter case. "orphan" comes before any group
        // and is dropped, and .Other ends the current group, so m4 is dropped too.
        Cache.GroupSectionValuesAsStrings(TEXT("G"), TEXT("group"), TEXT("member"), Groups, File);
        ASSERT_EQ(Groups.Num(), 2);
        // Group names become map keys, and each member list keeps file order.
        const TArray<FString>* First = Groups.Find(FString(TEXT("First")));
        const TArray<FString>* Second = Groups.Find(FString(TEXT("Second")));
        ASSERT_TRUE(First && Second);
        ASSERT_EQ(First->Num(), 2);
        EXPECT_TEXT_EQ((*First)[0], TEXT("m1"));
        EXPECT_TEXT_EQ((*First)[1], TEXT("m2"));
        ASSERT_EQ(Second->Num(), 1) << "m4 follows Other and is dropped";
        EXPECT_TEXT_EQ((*Second)[0], TEXT("m3"));

        TMap<FName, TArray<FName>> NameGroups;
        // The name variant gives the same grouping, with First holding its two members.
        Cache.GroupSectionValuesAsNames(TEXT("G"), TEXT("Group"), TEXT("Member"), NameGroups, File);
        ASSERT_EQ(NameGroups.Num(), 2);
        EXPECT_EQ(NameGroups.FindChecked(FName(TEXT("First"))).Num(), 2);
    }

    TEST_F(FConfigCacheTest, SettersMarkDirtyOnlyOnRealChanges)
    {
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        const FString File = Path(TEXT("Set.ini"));
        // Stored refers into the cache, so its bDirty reflects what the setters below do.
        FConfigFile& Stored = AddMerged(Cache, File, TEXT("[S]\nMode=High\n"));

        // A value that differs only in letter case counts as no change, so the file stays clean.
        Cache.SetString(TEXT("S"), TEXT("Mode"), TEXT("HIGH"), File);
        EXPECT_FALSE(Stored.bDirty);
        EXPECT_TEXT_EQ(Cache.GetStringCopy(TEXT("S"), TEXT("Mode"), File), TEXT("High")) << "letter case of the stored value stays";

        Cache.SetString(TEXT("S"), TEXT("Mode"), TEXT("Low"), File);
        EXPECT_TRUE(Stored.bDirty);
        EXPECT_TEXT_EQ(Cache.GetStringCopy(TEXT("S"), TEXT("Mode"), File), TEXT("Low"));
        EXPECT_EQ(Stored.FindSection(FString(TEXT("S")))->Num(), 1) << "replaced, not added";

        struct FCase { const TCHAR* Key; FString Expected; };
        // These create section New. The cases show each type's text form: a bool as "True" and a
        // float with six decimals.
        Cache.SetBool(TEXT("New"), TEXT("Flag"), true, File);
        Cache.SetInt(TEXT("New"), TEXT("Count"), -7, File);
        Cache.SetFloat(TEXT("New"), TEXT("Scale"), 0.5f, File);
        const FCase Cases[] = {
            { TEXT("Flag"), TEXT("True") }, { TEXT("Count"), TEXT("-7") }, { TEXT("Scale"), TEXT("0.500000") },
        };
        for (const FCase& C : Cases)
        {
            EXPECT_TEXT_EQ(Cache.GetStringCopy(TEXT("New"), C.Key, File), C.Expected);
        }

        // A file that cannot be created takes nothing.
        Cache.SetString(TEXT("S"), TEXT("Mode"), TEXT("x"), FString());
        // An empty file path creates no file, so the cache still holds only Set.ini.
        EXPECT_TRUE(Cache.GetFilenames().Num() == 1);
    }

    TEST_F(FConfigCacheTest, RemovingSectionsRewritesOrDeletesTheFile)
    {
        // The keys are written straight to disk so the on-disk cache loads them on first use.
        WriteNative(Native("Two.ini"), "[Keep]\nCacheAlpha=1\n[Drop]\nCacheBeta=2\n");
        FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
        const FString File = Path(TEXT("Two.ini"));

        // Removal writes the remaining section straight back to disk, with no Flush.
        Cache.RemoveSection(TEXT("Drop"), File);
        const std::string Rewritten = ReadNative(Native("Two.ini"));
        EXPECT_EQ(Rewritten.find("Drop"), std::string::npos) << Rewritten;
        EXPECT_NE(Rewritten.find("CacheAlpha=1"), std::string::npos) << Rewritten;

        Cache.EmptySection(TEXT("Keep"), File);
        // fopen returning null shows that the file no longer exists.
        FILE* Gone = std::fopen(Native("Two.ini").c_str(), "rb");
        EXPECT_EQ(Gone, nullptr) << "the last section's removal deletes the file";
        if (Gone)
        {
            std::fclose(Gone);
        }
        ASSERT_NE(Cache.FindLoadedFile(File), nullptr) << "the empty file stays cached";
        EXPECT_EQ(Cache.FindLoadedFile(File)->Num(), 0);
    }

    TEST_F(FConfigCacheTest, SuspendedFileOperationsFreezeTheDisk)
    {
        // Both files exist on disk, but only Old.ini is loaded, through Find, before suspending.
        WriteNative(Native("Old.ini"), "[S]\nCacheAlpha=1\n");
        WriteNative(Native("New.ini"), "[S]\nCacheAlpha=1\n");
        FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
        const FString OldFile = Path(TEXT("Old.ini"));
        ASSERT_NE(Cache.Find(OldFile, false), nullptr);

        // While suspended, reading an unread path, writing, deleting and evicting are all held
        // back, but files already cached still change in memory.
        Cache.SuspendFileOperations();
        EXPECT_TRUE(Cache.AreFileOperationsSuspended());
        EXPECT_EQ(Cache.Find(Path(TEXT("New.ini")), true), nullptr) << "a path never read is not found";
        Cache.SetString(TEXT("S"), TEXT("CacheAlpha"), TEXT("2"), OldFile);
        EXPECT_TEXT_EQ(Cache.GetStringCopy(TEXT("S"), TEXT("CacheAlpha"), OldFile), TEXT("2")) << "cached files stay changeable";
        Cache.Flush(true);
        // Old.ini on disk still holds its original text byte for byte.
        EXPECT_EQ(ReadNative(Native("Old.ini")), "[S]\nCacheAlpha=1\n");
        EXPECT_NE(Cache.FindLoadedFile(OldFile), nullptr) << "removal from the cache is skipped";
        Cache.RemoveSection(TEXT("S"), OldFile);
        EXPECT_EQ(ReadNative(Native("Old.ini")), "[S]\nCacheAlpha=1\n") << "nothing is deleted either";

        Cache.ResumeFileOperations();
        Cache.SetString(TEXT("S"), TEXT("CacheBeta"), TEXT("3"), OldFile);
        // Flushing the named file after resuming writes it, including CacheBeta=3, and removes it
        // from the cache.
        Cache.Flush(true, OldFile);
        EXPECT_EQ(Cache.FindLoadedFile(OldFile), nullptr);
        EXPECT_NE(ReadNative(Native("Old.ini")).find("CacheBeta=3"), std::string::npos);
    }

    TEST_F(FConfigCacheTest, InMemoryCacheNeverWrites)
    {
        const FString File = Path(TEXT("Scratch.ini"));
        {
            FConfigCacheIni Cache(EConfigCacheKind::InMemory);
            Cache.SetString(TEXT("S"), TEXT("CacheAlpha"), TEXT("1"), File);
            ASSERT_NE(Cache.FindLoadedFile(File), nullptr);
            EXPECT_TRUE(Cache.FindLoadedFile(File)->bDirty);
            // On the in-memory kind, Flush neither writes nor evicts, so the file stays cached.
            Cache.Flush(true);
            EXPECT_NE(Cache.FindLoadedFile(File), nullptr);
        }
        // Leaving the scope destroyed the in-memory cache, yet Scratch.ini still reads as empty.
        EXPECT_EQ(ReadNative(Native("Scratch.ini")), "");

        // The on-disk kind writes its dirty files when destroyed.
        {
            FConfigCacheIni Cache(EConfigCacheKind::OnDisk);
            // No Flush is called; leaving the scope is what writes CacheAlpha=1 to Scratch.ini.
            Cache.SetString(TEXT("S"), TEXT("CacheAlpha"), TEXT("1"), File);
        }
        EXPECT_NE(ReadNative(Native("Scratch.ini")).find("CacheAlpha=1"), std::string::npos);
    }

    TEST_F(FConfigCacheTest, DumpsFilesWithAndWithoutFilter)
    {
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        AddMerged(Cache, Path(TEXT("Engine.ini")), TEXT("[Core]\nCacheAlpha=1\n"));
        AddMerged(Cache, Path(TEXT("Game.ini")), TEXT("[Play]\nCacheBeta=2\n"));

        FLineCapture All;
        // Unfiltered, the dump starts with a header line and a set summary, then lists every file,
        // with key lines indented by three spaces.
        Cache.DumpFiles(All);
        ASSERT_GE(All.Lines.Num(), 2);
        EXPECT_TEXT_EQ(All.Lines[0], TEXT("Files map:"));
        EXPECT_TRUE(All.Lines[1].StartsWith(TEXT("TSet: 2 elements, "), ESearchCase::CaseSensitive)) << testing::PrintToString(All.Lines[1]);
        EXPECT_TRUE(All.Lines.Contains(TEXT("   CacheBeta=2")));

        FLineCapture Filtered;
        // The filter "engine" matches Engine.ini despite letter case and gives exactly four lines:
        // the file name, its one section, its one key and a blank line.
        Cache.DumpFiles(Filtered, TEXT("engine"));
        ASSERT_EQ(Filtered.Lines.Num(), 4);
        EXPECT_TEXT_EQ(Filtered.Lines[0], FString(TEXT("FileName: ")) + Path(TEXT("Engine.ini")));
        EXPECT_TEXT_EQ(Filtered.Lines[1], TEXT("   [Core]"));
        EXPECT_TEXT_EQ(Filtered.Lines[2], TEXT("   CacheAlpha=1"));
        EXPECT_TEXT_EQ(Filtered.Lines[3], TEXT(""));

        FLineCapture Memory;
        // The memory report is five lines, the last one holding the total.
        Cache.ReportMemoryUsage(Memory);
        ASSERT_EQ(Memory.Lines.Num(), 5);
        EXPECT_TEXT_EQ(Memory.Lines[0], TEXT("Config cache memory usage:"));
        EXPECT_TRUE(Memory.Lines[4].Contains(TEXT("Total")));
        EXPECT_GT(Cache.MeasureMaxMemory(), SIZE_T(0));
    }

    // Points GConfig and the engine ini path at a test cache for one test.
    class FConsoleVariablesFromIniTest : public FConfigCacheTest
    {
    protected:
        void SetUp() override
        {
            FConfigCacheTest::SetUp();
            // Globals are saved after the base SetUp and restored before the base TearDown, so the
            // blank command line and the temp folder outlast the swap.
            SavedConfig = GConfig;
            SavedEngineIni = GEngineIniPath;
            GConfig = &Cache;
            GEngineIniPath = Path(TEXT("Engine.ini"));
        }
        void TearDown() override
        {
            GConfig = SavedConfig;
            GEngineIniPath = SavedEngineIni;
            FConfigCacheTest::TearDown();
        }

        // Built before SetUp runs, so GConfig can point at it; the InMemory kind keeps these tests
        // from writing files.
        FConfigCacheIni Cache{ EConfigCacheKind::InMemory };
        FConfigCacheIni* SavedConfig = nullptr;
        FString SavedEngineIni;
    };

    TEST_F(FConsoleVariablesFromIniTest, GroupSectionsApplyWordsAndSkipCheats)
    {
        FConsoleManager& Manager = FConsoleManager::Get();
        // Each variable starts at 5, and Text at "a", so a value that was not applied shows as the
        // default.
        IConsoleVariable* On = Manager.RegisterIntVariable(TEXT("cfgtest.Group.On"), 5, TEXT(""), EConsoleObjectFlags::None);
        IConsoleVariable* Off = Manager.RegisterIntVariable(TEXT("cfgtest.Group.Off"), 5, TEXT(""), EConsoleObjectFlags::None);
        IConsoleVariable* Text = Manager.RegisterStringVariable(TEXT("cfgtest.Group.Text"), TEXT("a"), TEXT(""), EConsoleObjectFlags::None);
        IConsoleVariable* Cheat = Manager.RegisterIntVariable(TEXT("cfgtest.Group.Cheat"), 5, TEXT(""), EConsoleObjectFlags::Cheat);
        IConsoleVariable* High = Manager.RegisterIntVariable(TEXT("cfgtest.Group.High"), 5, TEXT(""), EConsoleObjectFlags::None);
        // Set by Console before the group runs, which is a higher priority than the Scalability
        // value applied later.
        High->SetValue(TEXT("8"), EConsoleSetBy::Console);

        AddMerged(Cache, Path(TEXT("Scalability.ini")),
            TEXT("[Quality@3]\ncfgtest.Group.On=on\ncfgtest.Group.Off=OFF\ncfgtest.Group.Text=Verbatim Text\n")
            TEXT("cfgtest.Group.Cheat=1\ncfgtest.Group.High=2\ncfgtest.Group.Unknown=1\n"));
        // Reads the section named from the group and the level, here "Quality@3". Words such as on
        // and OFF become 1 and 0, and string variables take the text verbatim.
        ApplyConsoleVariableGroupFromIni(TEXT("Quality"), 3, Path(TEXT("Scalability.ini")), EConsoleSetBy::Scalability);

        EXPECT_EQ(On->GetIntValue(), 1);
        EXPECT_EQ(Off->GetIntValue(), 0);
        EXPECT_TEXT_EQ(Text->GetStringValue(), TEXT("Verbatim Text"));
        EXPECT_EQ(Cheat->GetIntValue(), 5) << "flag bit 0x1 keeps the variable out";
        EXPECT_EQ(High->GetIntValue(), 8) << "a lower priority does not override";
        EXPECT_EQ(Manager.FindVariable(TEXT("cfgtest.Group.Unknown")), nullptr) << "no placeholder from a group";

        // Another level's section leaves the values alone.
        ApplyConsoleVariableGroupFromIni(TEXT("Quality"), 5, Path(TEXT("Scalability.ini")), EConsoleSetBy::Scalability);
        // No Quality@5 section exists, so On keeps the 1 set above.
        EXPECT_EQ(On->GetIntValue(), 1);

        // The console manager is process-wide, so the variables are unregistered by hand; the
        // Unknown name was never registered.
        for (IConsoleVariable* Variable : { On, Off, Text, Cheat, High })
        {
            Manager.UnregisterConsoleObject(Variable, false);
        }
    }

    TEST_F(FConsoleVariablesFromIniTest, StartupOverridesBecomePlaceholdersForLaterVariables)
    {
        FConsoleManager& Manager = FConsoleManager::Get();
        IConsoleVariable* Existing = Manager.RegisterIntVariable(TEXT("cfgtest.Startup.Existing"), 1, TEXT(""), EConsoleObjectFlags::None);

        // ConsoleVariables.ini under the engine folder supplies the [Startup] section, and the
        // engine ini supplies [ConsoleVariables]; both go into the fixture's cache, which GConfig
        // now points at.
        AddMerged(Cache, FPathHelpers::EngineDir() + TEXT("Config/ConsoleVariables.ini"),
            TEXT("[Startup]\ncfgtest.Startup.Existing=3\ncfgtest.Startup.Later=42\n"));
        AddMerged(Cache, GEngineIniPath, TEXT("[ConsoleVariables]\ncfgtest.Startup.Existing=4\n"));

        int32 SinkCalls = 0;
        // The sink counts how often the console manager reports changes during the load, and its
        // handle removes it straight after.
        const uint64 Handle = Manager.AddSinkWithHandle(FConsoleCommandDelegate::CreateLambda([&SinkCalls]() { ++SinkCalls; }));
        LoadConsoleVariablesFromIni();
        Manager.RemoveSinkByHandle(Handle);

        EXPECT_EQ(Existing->GetIntValue(), 4) << "the engine ini is applied after ConsoleVariables.ini";
        // The recorded source is ConsoleVariablesIni even though the final value came from the
        // engine ini.
        EXPECT_EQ(Existing->GetFlagWord() & EConsoleSetBy::Mask, uint32(EConsoleSetBy::ConsoleVariablesIni));
        EXPECT_EQ(Manager.FindVariable(TEXT("cfgtest.Startup.Later")), nullptr) << "a placeholder is not found";
        EXPECT_GE(SinkCalls, 1);

        IConsoleVariable* Later = Manager.RegisterIntVariable(TEXT("cfgtest.Startup.Later"), 7, TEXT(""), EConsoleObjectFlags::None);
        EXPECT_EQ(Later->GetIntValue(), 42) << "the variable takes the placeholder's value over";

        Manager.UnregisterConsoleObject(Existing, false);
        Manager.UnregisterConsoleObject(Later, false);
    }

    TEST_F(FConsoleVariablesFromIniTest, LogTimesComeFromTheEngineIniUnlessTheCommandLineSays)
    {
        const ELogTimes::Type SavedLogTimes = GLogTimes;
        struct FCase { const TCHAR* Value; const TCHAR* CommandLine; ELogTimes::Type Expected; };
        const FCase Cases[] = {
            { nullptr, TEXT(""), ELogTimes::None },
            { TEXT("sincestart"), TEXT(""), ELogTimes::SinceGStartTime },
            { TEXT("True"), TEXT(""), ELogTimes::UTC },
            { TEXT("1"), TEXT(""), ELogTimes::UTC },
            { TEXT("False"), TEXT(""), ELogTimes::None },
            { TEXT("True"), TEXT("-NOLOGTIMES"), ELogTimes::None },
            { TEXT("False"), TEXT("-LOGTIMESINCESTART"), ELogTimes::SinceGStartTime },
        };
        for (const FCase& C : Cases)
        {
            // The engine ini is removed before each case so the previous case's value cannot leak;
            // a null Value leaves it absent, which gives None.
            Cache.Remove(GEngineIniPath);
            if (C.Value)
            {
                AddMerged(Cache, GEngineIniPath, *(FString(TEXT("[LogFiles]\nLogTimes=")) + C.Value + TEXT("\n")));
            }
            // The command line switch wins over the ini: -NOLOGTIMES turns True into None, and
            // -LOGTIMESINCESTART turns False into SinceGStartTime. The fixture restores the real
            // line in TearDown.
            FCommandLine::Set(C.CommandLine);
            InitLogTimes();
            EXPECT_EQ(GLogTimes, C.Expected) << testing::PrintToString(FString(C.Value ? C.Value : TEXT("(none)")));
        }
        // GLogTimes is process-wide, so its earlier value is put back.
        GLogTimes = SavedLogTimes;
    }
}

// Tests of the ini file model: section operations, the plain and merging parsers, look-ups
// and the writers (only values that differ from the defaults, default files, the backup of
// the defaults, refusal of text that would break out of its line).
#include "Misc/ConfigFile.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFileStack.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"
#include "CoreGlobals.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    // Turns engine text into a std::string so that each failing expectation can stream the case
    // text it was checking into the gtest message.
    std::string Utf8Of(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return std::string(Utf8.Get());
    }

    // The section's entries in slot order as "Key=Value" joined by ";".
    FString Describe(const FIniSection& Section)
    {
        FString Result;
        for (const auto& Entry : Section)
        {
            // The separator goes only between entries, so a single "A=1" carries no ";" and the
            // expected strings compare exactly.
            if (!Result.IsEmpty())
            {
                Result.AppendChar(';');
            }
            Result += Entry.Key.ToString();
            Result.AppendChar('=');
            Result += Entry.Value;
        }
        return Result;
    }

    FString DescribeSection(const FConfigFile& File, const TCHAR* Name)
    {
        // Sections are found through FindSection, so the case-insensitive name matching seen in
        // the parser tests applies here too.
        const FIniSection* Section = File.FindSection(FString(Name));
        return Section ? Describe(*Section) : FString(TEXT("<none>"));
    }

    // Puts the file's modification time an hour back, so that a rewrite shows.
    void AgeFile(const std::string& Path)
    {
        // Both the access and the modification time go to one hour before now; utimensat with
        // AT_FDCWD and flag 0 resolves the path from the working folder and follows links.
        const timespec LongAgo[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), LongAgo, 0), 0);
    }

    bool WasRewritten(const std::string& Path)
    {
        struct stat Info;
        // The cutoff of 3000 seconds lies between an aged file (3600 seconds back) and a freshly
        // written one, so times T-3600 and T give false and true; a file that cannot be stat-ed
        // also gives false.
        return ::stat(Path.c_str(), &Info) == 0 && Info.st_mtim.tv_sec > ::time(nullptr) - 3000;
    }

    std::string ReadBytes(const std::string& Path)
    {
        std::ifstream Stream(Path, std::ios::binary);
        // A missing or unreadable file yields an empty string, which is what the "no file" and
        // "removed" cases compare against.
        return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }

    void WriteBytes(const std::string& Path, const std::string& Bytes)
    {
        // std::ofstream truncates an existing file and creates a missing one, but not missing
        // folders; the bytes are flushed when Stream leaves scope.
        std::ofstream Stream(Path, std::ios::binary);
        Stream << Bytes;
    }

    // A temporary folder, removed with its contents afterwards.
    class FConfigFileTempDir : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // mkdtemp rewrites the trailing XXXXXX of this writable array in place and creates the
            // folder.
            char Template[] = "/tmp/ConfigFileTest.XXXXXX";
            const char* Made = ::mkdtemp(Template);
            ASSERT_NE(Made, nullptr);
            // Root is set only after mkdtemp succeeded, so TearDown finds it empty after a failed
            // SetUp and removes nothing.
            Root = Made;
            // Writing asks the paths for the saved folders, which read the command line: the
            // tests run with an empty one.
            SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
            FCommandLine::Set(TEXT(""));
        }
        void TearDown() override
        {
            // The command line comes back first, so it is restored even if the removal below fails
            // its expectation.
            FCommandLine::Set(*SavedCommandLine);
            if (!Root.empty())
            {
                // Removes the folder recursively, with every file and folder the writers created
                // beneath it, such as Saved/Config or Intermediate/Config.
                const std::string Command = "rm -rf '" + Root + "'";
                EXPECT_EQ(std::system(Command.c_str()), 0);
            }
        }
        // PathOf gives the path handed to the engine calls, NativeOf the same path for the POSIX
        // and stream helpers that check bytes and times on disk.
        FString PathOf(const char* Name) const { return FString((Root + "/" + Name).c_str()); }
        std::string NativeOf(const char* Name) const { return Root + "/" + Name; }

        std::string Root;
        FString SavedCommandLine;
    };

    // Sets the command line for one test and puts the previous one back.
    class FScopedCommandLine
    {
    public:
        // Previous stays empty when no command line was set before, so the destructor then sets an
        // empty one.
        explicit FScopedCommandLine(const TCHAR* NewCommandLine)
        {
            if (FCommandLine::IsInitialized())
            {
                Previous = FCommandLine::Get();
            }
            FCommandLine::Set(NewCommandLine);
        }
        // Restoring in the destructor also covers a test that leaves early through a failed
        // ASSERT.
        ~FScopedCommandLine() { FCommandLine::Set(*Previous); }

    private:
        FString Previous;
    };
}

TEST(ConfigFile, SectionOperations)
{
    // Checks slot order, lookups of the newest and of all values, removal by key and value, and
    // compaction.
    FIniSection Section;
    const FName Tag(TEXT("Tag"));
    Section.Add(Tag, FString(TEXT("A")));
    Section.Add(FName(TEXT("Other")), FString(TEXT("x")));
    Section.Add(Tag, FString(TEXT("B")));
    // Nothing is added here: Tag=B already exists, and the expected text shows that AddUnique
    // matches key and value without regard to case.
    Section.AddUnique(FName(TEXT("tag")), FString(TEXT("b")));
    // C matches no existing Tag value, so it is appended after B.
    Section.AddUnique(Tag, FString(TEXT("C")));
    EXPECT_TEXT_EQ(Describe(Section), TEXT("Tag=A;Other=x;Tag=B;Tag=C"));
    EXPECT_TEXT_EQ(*Section.Find(Tag), TEXT("C")) << "the first value is the most recently added";

    TArray<FString> Values;
    // FindAllInOrder collects values in slot order, oldest first, unlike Find above, which returns
    // the newest.
    Section.FindAllInOrder(Tag, Values);
    ASSERT_EQ(Values.Num(), 3);
    EXPECT_TEXT_EQ(Values[0], TEXT("A"));
    EXPECT_TEXT_EQ(Values[2], TEXT("C"));

    EXPECT_FALSE(Section.RemoveFirstMatching(Tag, FString(TEXT("Z"))));
    // Removes the first Tag entry, A, though "a" is given, so value matching ignores case; Z
    // matched nothing above and returned false.
    EXPECT_TRUE(Section.RemoveFirstMatching(Tag, FString(TEXT("a"))));
    // The freed first slot is taken again by the next addition.
    Section.Add(FName(TEXT("New")), FString(TEXT("1")));
    EXPECT_TEXT_EQ(Describe(Section), TEXT("New=1;Other=x;Tag=B;Tag=C"));

    EXPECT_TRUE(Section.RemoveFirstMatching(FName(TEXT("Other")), FString(TEXT("X"))));
    // Compaction closes the slot freed by removing Other; before it, an addition takes a freed
    // slot, as New did above.
    Section.Compact();
    Section.Add(FName(TEXT("Last")), FString(TEXT("2")));
    EXPECT_TEXT_EQ(Describe(Section), TEXT("New=1;Tag=B;Tag=C;Last=2")) << "compaction keeps the order and leaves no hole";
    Values.Reset();
    Section.FindAllInOrder(Tag, Values);
    EXPECT_EQ(Values.Num(), 2);
}

TEST(ConfigFile, SectionMatchesAndIsQuoted)
{
    // Each case parses two texts that both have a section S and states whether Matches must hold.
    struct FCase { const TCHAR* A; const TCHAR* B; bool bMatch; };
    // Order and count of entries matter and value case matters, while key case does not; the
    // doubled-quote spelling of 5 matches the bare 5.
    const FCase Cases[] = {
        { u"[S]\nA=1\nB=2", u"[S]\nA=1\nB=2", true },
        { u"[S]\nA=1\nB=2", u"[S]\nB=2\nA=1", false },
        { u"[S]\nA=5", u"[S]\nA=\"\"5\"\"", true },
        { u"[S]\nA=x", u"[S]\nA=X", false },
        { u"[S]\nA=1", u"[S]\nA=1\nA=1", false },
        { u"[S]\nA=1", u"[S]\na=1", true },
    };
    for (const FCase& C : Cases)
    {
        FConfigFile A;
        FConfigFile B;
        A.ParsePlainText(FString(C.A));
        B.ParsePlainText(FString(C.B));
        // FindSection is dereferenced without a check, so every text here, and any new case, must
        // contain an [S] section.
        EXPECT_EQ(A.FindSection(TEXT("S"))->Matches(*B.FindSection(TEXT("S"))), C.bMatch) << Utf8Of(C.A) << " / " << Utf8Of(C.B);
        // The reverse comparison checks that Matches gives the same answer in both directions.
        EXPECT_EQ(B.FindSection(TEXT("S"))->Matches(*A.FindSection(TEXT("S"))), C.bMatch) << Utf8Of(C.B) << " / " << Utf8Of(C.A);
    }

    struct FQuoteCase { const TCHAR* Value; bool bQuoted; };
    // IsQuoted holds when the first and last characters are quotes, so a lone quote counts as
    // quoted while an empty string or a quote at one end only does not.
    const FQuoteCase QuoteCases[] = {
        { u"", false }, { u"\"", true }, { u"\"\"", true }, { u"\"a\"", true }, { u"\"a", false }, { u"a\"", false },
    };
    for (const FQuoteCase& C : QuoteCases)
    {
        EXPECT_EQ(FIniSection::IsQuoted(FString(C.Value)), C.bQuoted) << Utf8Of(C.Value);
    }
}

TEST(ConfigFile, PlainParser)
{
    struct FCase { const TCHAR* Text; const TCHAR* Expected; };
    // "//" cuts the value unless quoted; "|" splits a line into two entries; lines before any
    // section, lines without "=", a ";" in the first column and an unclosed "[" do not reach S,
    // while an indented ";Tag=1" is kept as a key; blanks and tabs around keys and values are
    // trimmed; the + - . ! prefixes stay part of the key.
    const FCase Cases[] = {
        { u"[S]\nSpeed=a//b", u"Speed=a" },
        { u"[S]\nSpeed=\"a//b\"", u"Speed=a//b" },
        { u"[S]\nSpeed=a|Level=b", u"Speed=a;Level=b" },
        { u"Before=1\n  [S]\n[S]\n ;Tag=1\n;Tag=2\nNoEquals\n[Unclosed\nA=1", u";Tag=1;A=1" },
        { u"[S]\r\n  Speed  =  a  \r\n", u"Speed=a" },
        { u"[S]\n\tSpeed\t=\t \n\tLevel=\tb c\t", u"Speed=;Level=b c" },
        { u"[S]\n+Speed=1\n-Tag=2\n.Dot=3\n!Clear=4", u"+Speed=1;-Tag=2;.Dot=3;!Clear=4" },
        { u"[S]\nTag=\"a\"b\"", u"Tag=a\"b" },
        { u"[S]\nTag=\"\\u0041\\u0000\\41\\n\\\\\"", u"Tag=AA\n\\" },
        { u"[S]\nTag=\"\\u4\"", u"Tag=\u0004" },
        { u"[S]\nTag=\"", u"Tag=" },
        { u"[S]\nTag=\"open ended", u"Tag=open ended" },
        { u"[S]\nTag=one \\\ntwo", u"Tag=one  two" },
        { u"[S]\nTag={a\nb}\nNext=c", u"Tag=a b;Next=c" },
        { u"[S]\nTag=\"a|b{c}\"", u"Tag=a|b{c}" },
        { u"[S]\nTag=1\nTag=1", u"Tag=1;Tag=1" },
        { u"[S]\nKey_3=v", u"Key_3=v" },
        { u"[S]\nTag=\"a\nNext=b", u"Tag=a;Next=b" },
    };
    for (const FCase& C : Cases)
    {
        FConfigFile Ini;
        Ini.ParsePlainText(FString(C.Text));
        EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("S")), C.Expected) << Utf8Of(C.Text);
        // Plain parsing leaves the file clean in every case.
        EXPECT_FALSE(Ini.bDirty);
    }

    FConfigFile Ini;
    // Section headers: "[]" makes a section named "", a name keeps its inner and outer blanks, and
    // the later "[S]" lands in the existing "[s]".
    Ini.ParsePlainText(FString(TEXT("[]\nKey=1\n[ A b ]\nKey=2\n[s]\nKey=3")));
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("")), TEXT("Key=1"));
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT(" a B ")), TEXT("Key=2"));
    Ini.ParsePlainText(FString(TEXT("[S]\nKey=4")));
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("S")), TEXT("Key=3;Key=4")) << "the plain parser adds to the contents";
    // Three sections: "", " A b " and the one shared by s and S.
    EXPECT_EQ(Ini.Num(), 3);
}

TEST(ConfigFile, MergingParser)
{
    struct FCase { const TCHAR* Base; const TCHAR* Layer; const TCHAR* Expected; };
    // A bare key replaces only the last value (1;2 plus 3 gives 1;3); "." always appends, even
    // duplicates; "+" appends unless a value equal regardless of case exists; "-" removes a value
    // equal regardless of case and otherwise nothing; "!" clears every value of the key, its own
    // value unused, and B then takes the first freed slot, giving B=4;A=2.
    const FCase Cases[] = {
        { u"[S]\nSpeed=1", u"[S]\nSpeed=2", u"Speed=2" },
        { u"[S]\nSpeed=1\nSpeed=2", u"[S]\nSpeed=3", u"Speed=1;Speed=3" },
        { u"[S]\n", u"[S]\n.Speed=1\n.Speed=1", u"Speed=1;Speed=1" },
        { u"[S]\n", u"[S]\n+Tag=A\n+Tag=a\n+Tag=B", u"Tag=A;Tag=B" },
        { u"[S]\nTag=a\nOther=1", u"[S]\n-Tag=A", u"Other=1" },
        { u"[S]\nTag=x\nTag=y", u"[S]\n-Tag=z", u"Tag=x;Tag=y" },
        { u"[S]\nTag=1\nA=2\nTag=3", u"[S]\n!Tag=ignored\nB=4", u"B=4;A=2" },
        { u"[S]\n", u"[S]\nTag=\"a\"b\"", u"Tag=a" },
        { u"[S]\n", u"[S]\nTag=\"a\\\"b\" rest", u"Tag=a\"b" },
        { u"[S]\n", u"[S]\n+ Tag=1", u" Tag=1" },
        { u"[S]\n", u"[T]\nNew=1", u"" },
    };
    // Unlike the plain parser, the merging one ends a quoted value at the first closing quote,
    // accepts \" inside it and drops what follows; "+ Tag" keeps the blank in the key; a layer
    // that only adds T leaves S as it was.
    for (const FCase& C : Cases)
    {
        FConfigFile Ini;
        Ini.ParsePlainText(FString(C.Base));
        Ini.MergeText(FString(C.Layer));
        EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("S")), C.Expected) << Utf8Of(C.Base) << " + " << Utf8Of(C.Layer);
        // Every layer here changes something, even the one that only adds section T, so each
        // leaves the file dirty.
        EXPECT_TRUE(Ini.bDirty) << Utf8Of(C.Layer);
    }

    // Lines that set no key leave the file clean; a clear of a missing key still marks it.
    FConfigFile Clean;
    Clean.MergeText(FString(TEXT("[S]\n; A=1\nNoEquals\n")));
    EXPECT_FALSE(Clean.bDirty);
    Clean.MergeText(FString(TEXT("[S]\n!Missing=")));
    EXPECT_TRUE(Clean.bDirty);
}

TEST(ConfigFile, Placeholders)
{
    // Keeps the command line empty both while parsing and while the expected paths below are
    // computed.
    FScopedCommandLine CommandLine(TEXT(""));
    // E spells a placeholder in lower case and stays as written; D is the one the two parsers
    // treat differently.
    const FString Text = TEXT("[S]\nA=%GAME%\nB=%GAMEDIR%x\nC=%ENGINEUSERDIR%\nD=%ENGINEVERSIONAGNOSTICUSERDIR%\nE=%game%");
    FConfigFile Plain;
    Plain.ParsePlainText(Text);
    FConfigFile Merged;
    Merged.MergeText(Text);

    // The expected values come from GProcessGameName and the same FPathHelpers calls, read after
    // parsing.
    const FString Game = GProcessGameName;
    for (FConfigFile* Ini : { &Plain, &Merged })
    {
        FString Value;
        ASSERT_TRUE(Ini->GetString(TEXT("S"), TEXT("A"), Value));
        EXPECT_TEXT_EQ(Value, Game);
        ASSERT_TRUE(Ini->GetString(TEXT("S"), TEXT("B"), Value));
        // The placeholder is replaced inside a longer value and the text after it is kept.
        EXPECT_TEXT_EQ(Value, FPathHelpers::GameDir() + TEXT("x"));
        ASSERT_TRUE(Ini->GetString(TEXT("S"), TEXT("C"), Value));
        EXPECT_TEXT_EQ(Value, FPathHelpers::EngineUserDir());
        ASSERT_TRUE(Ini->GetString(TEXT("S"), TEXT("E"), Value));
        EXPECT_TEXT_EQ(Value, TEXT("%game%")) << "placeholders are case-sensitive";
    }
    FString Value;
    // Only the merging parser expands %ENGINEVERSIONAGNOSTICUSERDIR%; the plain parser leaves it
    // as written.
    ASSERT_TRUE(Plain.GetString(TEXT("S"), TEXT("D"), Value));
    EXPECT_TEXT_EQ(Value, TEXT("%ENGINEVERSIONAGNOSTICUSERDIR%"));
    ASSERT_TRUE(Merged.GetString(TEXT("S"), TEXT("D"), Value));
    EXPECT_TEXT_EQ(Value, FPathHelpers::EngineVersionAgnosticUserDir());
}

TEST(ConfigFile, GetString)
{
    FConfigFile Ini;
    // Key has two values, and Text holds a LOCTEXT form, which GetString refuses.
    Ini.ParsePlainText(FString(TEXT("[S]\nKey=first\nKey=second\nText=LOCTEXT(\"a\", \"b\")\nLower=loctext")));
    FString Value = TEXT("unchanged");
    // Each failure leaves Value untouched, as checked after the three calls.
    EXPECT_FALSE(Ini.GetString(TEXT("S"), TEXT("Text"), Value));
    EXPECT_FALSE(Ini.GetString(TEXT("S"), TEXT("Missing"), Value));
    EXPECT_FALSE(Ini.GetString(TEXT("Missing"), TEXT("Key"), Value));
    EXPECT_TEXT_EQ(Value, TEXT("unchanged"));
    // Section and key names match without regard to case, and of the two values the later one is
    // returned.
    EXPECT_TRUE(Ini.GetString(TEXT("s"), TEXT("KEY"), Value));
    EXPECT_TEXT_EQ(Value, TEXT("second"));
    // Lower-case loctext is returned as an ordinary value.
    EXPECT_TRUE(Ini.GetString(TEXT("S"), TEXT("Lower"), Value));
    EXPECT_TEXT_EQ(Value, TEXT("loctext"));
}

TEST(ConfigFile, CopiesOwnTheirSourceCopy)
{
    FConfigFile Ini;
    Ini.ParsePlainText(FString(TEXT("[S]\nA=1")));
    Ini.BaseName = FName(TEXT("Engine"));
    Ini.SourceHierarchy.Add(FIniSourceFile(FString(TEXT("Base.ini")), true));
    // SetSourceCopy is handed a heap object; the checks below show that copies get their own and
    // moves pass the pointer on.
    Ini.SetSourceCopy(new FConfigFile());
    Ini.SourceCopy->ParsePlainText(FString(TEXT("[S]\nA=0")));

    // The copy must hold a distinct source copy with the same contents, as well as the sections,
    // hierarchy and base name.
    FConfigFile Copy(Ini);
    ASSERT_NE(Copy.SourceCopy, nullptr);
    EXPECT_NE(Copy.SourceCopy, Ini.SourceCopy);
    EXPECT_TEXT_EQ(DescribeSection(*Copy.SourceCopy, TEXT("S")), TEXT("A=0"));
    EXPECT_TEXT_EQ(DescribeSection(Copy, TEXT("S")), TEXT("A=1"));
    EXPECT_EQ(Copy.SourceHierarchy.Num(), 1);
    EXPECT_EQ(Copy.BaseName, FName(TEXT("Engine")));

    FConfigFile* const Owned = Ini.SourceCopy;
    // Moving hands over the very same pointer and leaves the moved-from file without one, so only
    // Moved holds it afterwards.
    FConfigFile Moved(std::move(Ini));
    EXPECT_EQ(Moved.SourceCopy, Owned);
    EXPECT_EQ(Ini.SourceCopy, nullptr);
}

TEST_F(FConfigFileTempDir, ReadAndCombineFiles)
{
    // Base starts with the UTF-8 byte order mark and uses CRLF line ends; Layer overrides A and
    // appends to B.
    WriteBytes(NativeOf("Base.ini"), "\xEF\xBB\xBF[S]\r\nA=1\r\nB=2\r\n");
    WriteBytes(NativeOf("Layer.ini"), "[S]\r\nA=3\r\n+B=4\r\n");

    FConfigFile Ini;
    Ini.ParsePlainText(FString(TEXT("[Old]\nX=1")));
    // ReadFile discards the earlier [Old] contents and, like the plain parser, leaves the file
    // clean.
    Ini.ReadFile(PathOf("Base.ini"));
    EXPECT_EQ(Ini.FindSection(TEXT("Old")), nullptr) << "reading replaces the sections";
    EXPECT_FALSE(Ini.bDirty);
    EXPECT_TRUE(Ini.CombineFile(PathOf("Layer.ini")));
    // A=3 replaced the only A, and +B=4 was appended after B=2, following the merging rules.
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("S")), TEXT("A=3;B=2;B=4"));
    EXPECT_TRUE(Ini.bDirty);

    Ini.bDirty = false;
    // A missing layer returns false and changes neither the sections nor bDirty.
    EXPECT_FALSE(Ini.CombineFile(PathOf("Missing.ini")));
    EXPECT_FALSE(Ini.bDirty);
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("S")), TEXT("A=3;B=2;B=4"));

    // Reading a missing file leaves no sections at all.
    Ini.ReadFile(PathOf("Missing.ini"));
    EXPECT_EQ(Ini.Num(), 0);

    // Damaged text: binary noise, lone quotes and backslashes, deep braces, no line end.
    std::string Noise = "[S]\nA=\"\\";
    for (int Index = 0; Index < 4096; ++Index)
    {
        Noise.push_back(static_cast<char>((Index * 131 + 7) & 0xFF));
    }
    Noise += "{{{{\"\\u12";
    WriteBytes(NativeOf("Damaged.ini"), Noise);
    FConfigFile Damaged;
    Damaged.ReadFile(PathOf("Damaged.ini"));
    // The parser must get through the noise and still find S, and combining the same file must
    // report success.
    EXPECT_NE(Damaged.FindSection(TEXT("S")), nullptr);
    EXPECT_TRUE(Damaged.CombineFile(PathOf("Damaged.ini")));
}

TEST_F(FConfigFileTempDir, WritesOnlyValuesThatDifferFromTheDefaults)
{
    FConfigFile Ini;
    // Against the defaults, Speed differs only in how the number is spelled, Mode only in case,
    // Same not at all; Tag has one value more and New is absent.
    Ini.ParsePlainText(FString(TEXT("[S]\nSpeed=0.50\nMode=HIGH\nTag=A\nTag=B\nSame=1\nNew=x\n[Unchanged]\nK=v")));
    Ini.SetSourceCopy(new FConfigFile());
    Ini.SourceCopy->ParsePlainText(FString(TEXT("[S]\nSpeed=0.5\nMode=high\nTag=A\nSame=1\n[Unchanged]\nK=v")));
    Ini.bDirty = true;

    const FString Path = PathOf("Saved/Config/Game.ini");
    // Saved/Config does not exist yet in the temporary folder, so the write must create it.
    EXPECT_TRUE(Ini.WriteToFile(Path));
    EXPECT_FALSE(Ini.bDirty);
    // Only Tag, with both values, and New are written; Speed, Mode and Same equal the defaults,
    // and [Unchanged] has nothing to write, so its header is left out too; the write clears
    // bDirty.
    EXPECT_EQ(ReadBytes(NativeOf("Saved/Config/Game.ini")), "[S]\r\nTag=A\r\nTag=B\r\nNew=x\r\n\r\n\r\n");

    // Every value equal to the defaults: a single empty line.
    FConfigFile Same;
    Same.ParsePlainText(FString(TEXT("[S]\nA=1")));
    Same.SetSourceCopy(new FConfigFile());
    Same.SourceCopy->ParsePlainText(FString(TEXT("[S]\nA=1.0")));
    Same.bDirty = true;
    EXPECT_TRUE(Same.WriteToFile(PathOf("Same.ini")));
    // 1 equals 1.0 as numbers, so no section is written and the file holds only the final line
    // end.
    EXPECT_EQ(ReadBytes(NativeOf("Same.ini")), "\r\n");

    // A clean or unsavable file is not written.
    Same.bDirty = false;
    // A clean file returns true without writing.
    EXPECT_TRUE(Same.WriteToFile(PathOf("Clean.ini")));
    Same.bDirty = true;
    Same.bNoSave = true;
    // With bNoSave set, the call still returns true but writes nothing and keeps bDirty set.
    EXPECT_TRUE(Same.WriteToFile(PathOf("Clean.ini")));
    EXPECT_TRUE(Same.bDirty);
    // access gives -1 because neither call created Clean.ini.
    EXPECT_EQ(::access(NativeOf("Clean.ini").c_str(), F_OK), -1);
}

TEST(ConfigFile, SourceHasMatchingValue)
{
    FConfigFile Source;
    Source.ParsePlainText(FString(TEXT("[S]\nF=0.5\nM=high\nT=1\nT=2\nX=abc")));
    struct FCase { const TCHAR* Section; const TCHAR* Key; const TCHAR* Value; bool bExpected; };
    // Numbers compare by value (0.50 and 5e-1 equal 0.5, 0.51 does not), section names and text
    // values without regard to case, and any one of several values of a key may match, as T=2
    // does; missing sections or keys never match.
    const FCase Cases[] = {
        { u"S", u"F", u"0.50", true },
        { u"S", u"F", u"5e-1", true },
        { u"S", u"F", u"0.51", false },
        { u"s", u"M", u"HIGH", true },
        { u"S", u"T", u"2", true },
        { u"S", u"X", u"abd", false },
        { u"S", u"Missing", u"abc", false },
        { u"Missing", u"X", u"abc", false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(SourceHasMatchingValue(&Source, FString(C.Section), FName(C.Key), FString(C.Value)), C.bExpected)
            << Utf8Of(C.Section) << " " << Utf8Of(C.Key) << "=" << Utf8Of(C.Value);
    }
    // A null source gives false.
    EXPECT_FALSE(SourceHasMatchingValue(nullptr, FString(TEXT("S")), FName(TEXT("X")), FString(TEXT("abc"))));
}

TEST_F(FConfigFileTempDir, QuotingAndReadBack)
{
    FConfigFile Ini;
    // Ini.Add returns a reference to the stored section, so entries added through it land in Ini.
    FIniSection& Section = Ini.Add(FString(TEXT("S")), FIniSection());
    Section.Add(FName(TEXT("Lead")), FString(TEXT(" blank")));
    Section.Add(FName(TEXT("Url")), FString(TEXT("http://host")));
    Section.Add(FName(TEXT("Trail")), FString(TEXT("blank ")));
    Section.Add(FName(TEXT("Multi")), FString(TEXT("plain")));
    Section.Add(FName(TEXT("Multi")), FString(TEXT("a//b")));
    Ini.bDirty = true;
    EXPECT_TRUE(Ini.WriteToFile(PathOf("Q.ini")));
    // A value with a leading blank or containing "//" is quoted so that it reads back whole; the
    // trailing blank is not quoted, and each Multi value is judged on its own.
    EXPECT_EQ(ReadBytes(NativeOf("Q.ini")),
        "[S]\r\nLead=\" blank\"\r\nUrl=\"http://host\"\r\nTrail=blank \r\nMulti=plain\r\nMulti=\"a//b\"\r\n\r\n\r\n");

    FConfigFile Back;
    Back.ReadFile(PathOf("Q.ini"));
    // Reading back trims the unquoted trailing blank, so Trail returns as "blank" while Lead keeps
    // its leading blank.
    EXPECT_TEXT_EQ(DescribeSection(Back, TEXT("S")), TEXT("Lead= blank;Url=http://host;Trail=blank;Multi=plain;Multi=a//b"));
}

TEST_F(FConfigFileTempDir, RefusesTextWithLineBreaks)
{
    FConfigFile Ini;
    FIniSection& Section = Ini.Add(FString(TEXT("S")), FIniSection());
    Section.Add(FName(TEXT("Good")), FString(TEXT("1")));
    // Line breaks in values, keys or section names would start new lines or sections in the
    // written file.
    Section.Add(FName(TEXT("Evil")), FString(TEXT("x\r\n[Injected]\r\nKey=1")));
    Section.Add(FName(TEXT("Evil")), FString(TEXT("kept")));
    Section.Add(FName(TEXT("Lf")), FString(TEXT("a\nInjectedKey=2")));
    Section.Add(FName(TEXT("Bad\nKey")), FString(TEXT("v")));
    Ini.Add(FString(TEXT("Bad]\r\n[Section")), FIniSection()).Add(FName(TEXT("K")), FString(TEXT("v")));
    Ini.bDirty = true;

    EXPECT_TRUE(Ini.WriteToFile(PathOf("Refuse.ini")));
    // Every entry with a line break in its key or value is left out while the other Evil value
    // stays, the section whose name holds a line break is not written at all, and the call still
    // returns true.
    EXPECT_EQ(ReadBytes(NativeOf("Refuse.ini")), "[S]\r\nGood=1\r\nEvil=kept\r\n\r\n\r\n");

    FConfigFile Back;
    Back.ReadFile(PathOf("Refuse.ini"));
    // Reading back finds only S, so none of the refused text made a section or key.
    EXPECT_EQ(Back.Num(), 1);
    EXPECT_TEXT_EQ(DescribeSection(Back, TEXT("S")), TEXT("Good=1;Evil=kept"));
}

TEST_F(FConfigFileTempDir, CommandLineSwitchesSuppressWrites)
{
    // -nowrite and -Multiprocess suppress the write, unless -MultiprocessSaveConfig comes with
    // -Multiprocess.
    struct FCase { const TCHAR* CommandLine; bool bWritten; };
    const FCase Cases[] = {
        { u"-nowrite", false },
        { u"-Multiprocess", false },
        { u"-Multiprocess -MultiprocessSaveConfig", true },
        { u"", true },
    };
    int Counter = 0;
    for (const FCase& C : Cases)
    {
        FScopedCommandLine CommandLine(C.CommandLine);
        // Each case gets its own file name, so a file from an earlier case cannot pass for a
        // write.
        const std::string Name = "Switch" + std::to_string(Counter++) + ".ini";
        FConfigFile Ini;
        Ini.ParsePlainText(FString(TEXT("[S]\nA=1")));
        Ini.bDirty = true;
        // A suppressed write still returns true but leaves bDirty set.
        EXPECT_TRUE(Ini.WriteToFile(PathOf(Name.c_str())));
        EXPECT_EQ(Ini.bDirty, !C.bWritten) << Utf8Of(C.CommandLine);
        EXPECT_EQ(::access(NativeOf(Name.c_str()).c_str(), F_OK) == 0, C.bWritten) << Utf8Of(C.CommandLine);
    }
}

TEST_F(FConfigFileTempDir, WriteFailureLeavesTheFileDirty)
{
    // A regular file sits where the folder for Game.ini would have to be, so the folder cannot be
    // made and the write fails.
    WriteBytes(NativeOf("NotAFolder"), "x");
    FConfigFile Ini;
    Ini.ParsePlainText(FString(TEXT("[S]\nA=1")));
    Ini.bDirty = true;
    EXPECT_FALSE(Ini.WriteToFile(PathOf("NotAFolder/Game.ini")));
    // The failed write keeps bDirty set, so the changes remain marked unsaved.
    EXPECT_TRUE(Ini.bDirty);
}

// A file already holding the bytes is left alone; a file whose bytes differ, even at the
// same length, is written; a read-only file is refused as before.
TEST_F(FConfigFileTempDir, WritesLeaveFilesHoldingTheSameBytesAlone)
{
    const FString Path = PathOf("Saved/Config/Game.ini");
    const std::string Native = NativeOf("Saved/Config/Game.ini");
    FConfigFile Ini;
    // The character beyond 7 bits makes the writer use UTF-16 with a leading FF FE mark, which the
    // ASSERT below checks.
    Ini.ParsePlainText(FString(TEXT("[S]\nA=1\nName=\u00e9")));
    Ini.bDirty = true;
    ASSERT_TRUE(Ini.WriteToFile(Path));
    const std::string Written = ReadBytes(Native);
    ASSERT_EQ(Written.substr(0, 2), std::string("\xFF\xFE", 2));

    // Aging the file first makes any rewrite visible through WasRewritten.
    AgeFile(Native);
    Ini.bDirty = true;
    EXPECT_TRUE(Ini.WriteToFile(Path));
    EXPECT_FALSE(Ini.bDirty);
    // Equal bytes are left alone, yet bDirty is cleared as after a write.
    EXPECT_FALSE(WasRewritten(Native));
    EXPECT_EQ(ReadBytes(Native), Written);

    struct FChange { const char* OnDisk; const char* Why; };
    const FChange Changes[] = {
        { nullptr, "the file was removed" },
        { "", "the file was emptied" },
        { "x", "the file is shorter" },
    };
    // Removing, emptying or shortening the file each leaves bytes that differ, so every write must
    // bring back Written.
    for (const FChange& Change : Changes)
    {
        if (Change.OnDisk)
        {
            WriteBytes(Native, Change.OnDisk);
        }
        else
        {
            ::unlink(Native.c_str());
        }
        Ini.bDirty = true;
        EXPECT_TRUE(Ini.WriteToFile(Path)) << Change.Why;
        EXPECT_EQ(ReadBytes(Native), Written) << Change.Why;
    }
    std::string SameLength = Written;
    // Flips the lowest bit of one byte near the end, so the length stays the same and only a byte
    // comparison can tell.
    SameLength[SameLength.size() - 3] ^= 1;
    WriteBytes(Native, SameLength);
    AgeFile(Native);
    Ini.bDirty = true;
    EXPECT_TRUE(Ini.WriteToFile(Path));
    EXPECT_TRUE(WasRewritten(Native));
    EXPECT_EQ(ReadBytes(Native), Written);

    // Makes the file read-only for all users while it still holds Written.
    ASSERT_EQ(::chmod(Native.c_str(), 0444), 0);
    Ini.bDirty = true;
    EXPECT_FALSE(Ini.WriteToFile(Path)) << "a read-only file is refused even when it holds the bytes";
    EXPECT_TRUE(Ini.bDirty);
    ::chmod(Native.c_str(), 0644);

    // The backup of the defaults follows the same rule.
    const FString Backup = PathOf("Intermediate/Config/CoalescedSourceConfigs/Game.ini");
    const std::string NativeBackup = NativeOf("Intermediate/Config/CoalescedSourceConfigs/Game.ini");
    // The backup is written from the source copy, so one is set up first.
    Ini.SetSourceCopy(new FConfigFile());
    Ini.SourceCopy->ParsePlainText(FString(TEXT("[S]\nA=1")));
    Ini.WriteSourceBackup(Backup);
    // A source copy holding only 7-bit text gives a plain-text backup, with one blank line after
    // the section.
    ASSERT_EQ(ReadBytes(NativeBackup), "[S]\r\nA=1\r\n\r\n");
    AgeFile(NativeBackup);
    Ini.WriteSourceBackup(Backup);
    // With unchanged bytes the aged backup is left alone.
    EXPECT_FALSE(WasRewritten(NativeBackup));
    WriteBytes(NativeBackup, "[S]\r\nA=2\r\n\r\n");
    Ini.WriteSourceBackup(Backup);
    // A backup holding other bytes is rewritten.
    EXPECT_EQ(ReadBytes(NativeBackup), "[S]\r\nA=1\r\n\r\n");
}

namespace
{
    // Writes under another folder while reading from the original one, as a sandbox does
    // for files it does not hold yet.
    class FWriteElsewhereLayer final : public IPlatformFile
    {
    public:
        // Lower is the layer below; From and To are the path parts swapped on the write side.
        FWriteElsewhereLayer(IPlatformFile* InLower, FString InFrom, FString InTo) : Lower(InLower), From(InFrom), To(InTo) {}
        virtual bool Attach(IPlatformFile* LowerLevel, const TCHAR*) override { Lower = LowerLevel; return true; }
        virtual IPlatformFile* GetLower() override { return Lower; }
        virtual const TCHAR* GetLayerName() const override { return TEXT("WriteElsewhere"); }
        // Reads and queries such as IsFile, GetFileSize, IsReadOnly, the times, OpenForRead and
        // VisitDirectory use the path as given, so they see the original folder.
        virtual bool IsFile(const TCHAR* F) override { return Lower->IsFile(F); }
        virtual int64 GetFileSize(const TCHAR* F) override { return Lower->GetFileSize(F); }
        // Deletes, moves, read-only and time changes, writes and folder operations use the
        // redirected path.
        virtual bool DeleteFile(const TCHAR* F) override { return Lower->DeleteFile(*Redirect(F)); }
        virtual bool IsReadOnly(const TCHAR* F) override { return Lower->IsReadOnly(F); }
        virtual bool MoveFile(const TCHAR* T, const TCHAR* F) override { return Lower->MoveFile(*Redirect(T), *Redirect(F)); }
        virtual bool SetReadOnly(const TCHAR* F, bool bValue) override { return Lower->SetReadOnly(*Redirect(F), bValue); }
        virtual FDateTime GetModifiedTime(const TCHAR* F) override { return Lower->GetModifiedTime(F); }
        virtual void SetModifiedTime(const TCHAR* F, FDateTime T) override { Lower->SetModifiedTime(*Redirect(F), T); }
        virtual FDateTime GetAccessedTime(const TCHAR* F) override { return Lower->GetAccessedTime(F); }
        virtual FString GetNameAsStored(const TCHAR* F) override { return Lower->GetNameAsStored(F); }
        virtual IPlatformFileHandle* OpenForRead(const TCHAR* F) override { return Lower->OpenForRead(F); }
        virtual IPlatformFileHandle* OpenForWrite(const TCHAR* F, bool bAppend, bool bAllowRead) override
        {
            return Lower->OpenForWrite(*Redirect(F), bAppend, bAllowRead);
        }
        // IsDirectory is redirected too, so a check for a folder before writing looks at the
        // target side.
        virtual bool IsDirectory(const TCHAR* D) override { return Lower->IsDirectory(*Redirect(D)); }
        virtual bool MakeDirectory(const TCHAR* D) override { return Lower->MakeDirectory(*Redirect(D)); }
        virtual bool RemoveDirectory(const TCHAR* D) override { return Lower->RemoveDirectory(*Redirect(D)); }
        virtual bool VisitDirectory(const TCHAR* D, IDirectoryVisitor& V) override { return Lower->VisitDirectory(D, V); }

    private:
        // Replace swaps every case-sensitive occurrence of From; a path without From passes
        // through unchanged.
        FString Redirect(const TCHAR* Path) const { return FString(Path).Replace(*From, *To, ESearchCase::CaseSensitive); }
        IPlatformFile* Lower;
        FString From;
        FString To;
    };
}

// Under a layer that writes elsewhere than it reads, the original already holding the
// bytes does not spare the write.
TEST_F(FConfigFileTempDir, WritesThroughALayerThatWritesElsewhere)
{
    // The first write goes straight to Saved, so Saved/Game.ini holds exactly the bytes the
    // layered write will produce.
    FConfigFile Ini;
    Ini.ParsePlainText(FString(TEXT("[S]\nA=1")));
    Ini.bDirty = true;
    ASSERT_TRUE(Ini.WriteToFile(PathOf("Saved/Game.ini")));
    ASSERT_EQ(ReadBytes(NativeOf("Saved/Game.ini")), "[S]\r\nA=1\r\n\r\n\r\n");

    FPlatformFileStack& Stack = FPlatformFileStack::Get();
    IPlatformFile* const PreviousTop = &Stack.GetTop();
    // From here reads still see Saved while writes land in Sandbox.
    FWriteElsewhereLayer Elsewhere(PreviousTop, PathOf("Saved"), PathOf("Sandbox"));
    Stack.SetTop(&Elsewhere);
    Ini.bDirty = true;
    // The result is only stored here and checked after the previous top is back, so the stack
    // never keeps pointing at the local layer.
    const bool bWritten = Ini.WriteToFile(PathOf("Saved/Game.ini"));
    Ini.SetSourceCopy(new FConfigFile());
    Ini.SourceCopy->ParsePlainText(FString(TEXT("[S]\nA=1")));
    // The backup under Saved already holds the expected bytes, yet under the layer it must still
    // be written to Sandbox.
    WriteBytes(NativeOf("Saved/Backup.ini"), "[S]\r\nA=1\r\n\r\n");
    Ini.WriteSourceBackup(PathOf("Saved/Backup.ini"));
    Stack.SetTop(PreviousTop);

    EXPECT_TRUE(bWritten);
    // Sandbox/Game.ini exists only if the write went ahead despite the identical original.
    EXPECT_EQ(ReadBytes(NativeOf("Sandbox/Game.ini")), "[S]\r\nA=1\r\n\r\n\r\n");
    EXPECT_EQ(ReadBytes(NativeOf("Sandbox/Backup.ini")), "[S]\r\nA=1\r\n\r\n");
}

TEST_F(FConfigFileTempDir, DefaultFilesWriteEveryKeyAndRepeatArrays)
{
    // Base gives Tag the values A and B plus Speed, and the old DefaultGame.ini removes B.
    WriteBytes(NativeOf("Base.ini"), "[S]\r\n+Tag=A\r\n+Tag=B\r\nSpeed=1\r\n");
    WriteBytes(NativeOf("DefaultGame.ini"), "[S]\r\n-Tag=B\r\n");

    FConfigFile Ini;
    // The target file appears in the hierarchy after Base.ini.
    Ini.SourceHierarchy.Add(FIniSourceFile(PathOf("Base.ini"), true));
    Ini.SourceHierarchy.Add(FIniSourceFile(PathOf("DefaultGame.ini"), false));
    FIniSection& Section = Ini.Add(FString(TEXT("S")), FIniSection());
    // The key is stored with its + prefix.
    Section.Add(FName(TEXT("+Tag")), FString(TEXT("C")));
    Section.Add(FName(TEXT("Speed")), FString(TEXT("1")));
    Section.Add(FName(TEXT("Url")), FString(TEXT("a//b")));
    Ini.SetSourceCopy(new FConfigFile());
    Ini.SourceCopy->ParsePlainText(FString(TEXT("[S]\nSpeed=1")));
    Ini.bDirty = true;

    EXPECT_TRUE(Ini.WriteToFile(PathOf("DefaultGame.ini")));
    // Speed is written although it equals the source copy, Tag comes out as a "-Tag=A" removal
    // followed by "+Tag=C", the old -Tag=B line is gone, and the // value is quoted.
    EXPECT_EQ(ReadBytes(NativeOf("DefaultGame.ini")), "[S]\r\n-Tag=A\r\n+Tag=C\r\nSpeed=1\r\nUrl=\"a//b\"\r\n\r\n\r\n");
}

TEST_F(FConfigFileTempDir, SourceBackupAndChangedDefaults)
{
    const FString Backup = PathOf("Intermediate/Config/CoalescedSourceConfigs/Game.ini");
    const std::string NativeBackup = NativeOf("Intermediate/Config/CoalescedSourceConfigs/Game.ini");

    FConfigFile Ini;
    Ini.BaseName = FName(TEXT("Game"));
    // The backup path ends in the Intermediate/Config/CoalescedSourceConfigs folder with the base
    // name plus .ini.
    EXPECT_TRUE(Ini.GetSourceBackupPath().EndsWith(TEXT("Intermediate/Config/CoalescedSourceConfigs/Game.ini")));
    Ini.ParsePlainText(FString(TEXT("[Changed]\nUser=1\n[Same]\nUser=2\n[New]\nUser=3")));
    Ini.SetSourceCopy(new FConfigFile());
    Ini.SourceCopy->ParsePlainText(FString(TEXT("[Changed]\nA=2\n[Same]\nB=\" x\"\n[New]\nC=1")));

    // No backup yet: nothing is replaced, and the backup is written.
    Ini.ApplySourceChanges(Backup);
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("Changed")), TEXT("User=1"));
    // The backup puts a blank line after each section and keeps the quotes around " x".
    EXPECT_EQ(ReadBytes(NativeBackup), "[Changed]\r\nA=2\r\n\r\n[Same]\r\nB=\" x\"\r\n\r\n[New]\r\nC=1\r\n\r\n");

    // The last run's defaults differ in one section: that section is taken over.
    WriteBytes(NativeBackup, "[Changed]\r\nA=1\r\n[Same]\r\nB=\" x\"\r\n");
    Ini.ApplySourceChanges(Backup);
    // Changed differs (A=1 in the backup, A=2 now), so it takes the source's values and User=1 is
    // gone; Same is equal and New is absent from the backup, so both keep their own entries.
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("Changed")), TEXT("A=2"));
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("Same")), TEXT("User=2"));
    EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("New")), TEXT("User=3"));

    // Text beyond 7 bits is written as UTF-16 with its mark; no sections, an empty file.
    Ini.SourceCopy->Empty();
    Ini.SourceCopy->ParsePlainText(FString(TEXT("[S]\nA=\u00e9")));
    Ini.WriteSourceBackup(Backup);
    // The length 24 is given because the literal holds NUL bytes that would otherwise end it
    // early; each character is followed by a zero byte, low byte first.
    const std::string Expected = std::string("\xFF\xFE", 2) + std::string("[\0S\0]\0\r\0\n\0A\0=\0\xE9\0\r\0\n\0\r\0\n\0", 24);
    EXPECT_EQ(ReadBytes(NativeBackup), Expected);

    Ini.SourceCopy->Empty();
    Ini.WriteSourceBackup(Backup);
    // With no sections the backup is emptied, not removed.
    EXPECT_EQ(ReadBytes(NativeBackup), "");
}

// A write handed what the file held when it was just read must end as a write that reads
// the file itself: same result, same bytes, a rewrite exactly when the bytes differ.
TEST_F(FConfigFileTempDir, WritesOverAReadSnapshotActAsWritesThatReadTheFile)
{
    const FString Path = PathOf("Saved/Config/Game.ini");
    const std::string Native = NativeOf("Saved/Config/Game.ini");
    // Every run builds the same file, so the two writes of a case start out equal.
    const auto MakeIni = [](FConfigFile& Ini) {
        Ini.ParsePlainText(FString(TEXT("[S]\nA=1\nName=x")));
        Ini.bDirty = true;
    };
    FConfigFile First;
    MakeIni(First);
    ASSERT_TRUE(First.WriteToFile(Path));
    const std::string Written = ReadBytes(Native);
    std::string SameLength = Written;
    // The same one-bit change as in the earlier test, so only a byte comparison tells.
    SameLength[SameLength.size() - 3] ^= 1;
    const std::string Empty;

    struct FCase
    {
        const char* Why;
        const std::string* OnDisk;  // null: no file
        bool bReadOnly;
    };
    const FCase Cases[] = {
        { "no file", nullptr, false },
        { "the same bytes", &Written, false },
        { "other bytes of the same length", &SameLength, false },
        { "an empty file", &Empty, false },
        { "read-only with the same bytes", &Written, true },
        { "read-only with other bytes", &SameLength, true },
    };
    for (const FCase& C : Cases)
    {
        struct FOutcome
        {
            bool bResult;
            bool bDirty;
            bool bRewritten;
            std::string Bytes;
        };
        // Run prepares the disk for the case and writes once, either reading the file itself or
        // handing over a snapshot taken by ReadFile.
        const auto Run = [&](bool bWithSnapshot) {
            ::chmod(Native.c_str(), 0644);
            ::unlink(Native.c_str());
            if (C.OnDisk)
            {
                WriteBytes(Native, *C.OnDisk);
                // Aged so that the rewrite check sees only this run's write.
                AgeFile(Native);
                if (C.bReadOnly)
                {
                    EXPECT_EQ(::chmod(Native.c_str(), 0444), 0);
                }
            }
            FConfigFile Ini;
            MakeIni(Ini);
            FOutcome Outcome;
            if (bWithSnapshot)
            {
                FIniFileSnapshot Snapshot;
                FConfigFile Reader;
                Reader.ReadFile(Path, Snapshot);
                // A snapshot is taken even when there is no file; bLoaded says whether one was
                // read.
                EXPECT_TRUE(Snapshot.bTaken) << C.Why;
                EXPECT_EQ(Snapshot.bLoaded, C.OnDisk != nullptr) << C.Why;
                // The snapshot goes to the WriteToFile overload, with false and an empty string
                // for its other two arguments.
                Outcome.bResult = Ini.WriteToFile(Path, false, FString(), Snapshot);
            }
            else
            {
                Outcome.bResult = Ini.WriteToFile(Path);
            }
            Outcome.bDirty = Ini.bDirty;
            Outcome.bRewritten = WasRewritten(Native);
            Outcome.Bytes = ReadBytes(Native);
            return Outcome;
        };
        // The reading write runs first and the snapshot write second, each from the same freshly
        // prepared disk state.
        const FOutcome Reading = Run(false);
        const FOutcome Snapshot = Run(true);
        EXPECT_EQ(Snapshot.bResult, Reading.bResult) << C.Why;
        EXPECT_EQ(Snapshot.bDirty, Reading.bDirty) << C.Why;
        EXPECT_EQ(Snapshot.bRewritten, Reading.bRewritten) << C.Why;
        EXPECT_EQ(Snapshot.Bytes, Reading.Bytes) << C.Why;
        // The file is rewritten exactly when it is writable and either missing or holding other
        // bytes; a read-only file is never rewritten.
        EXPECT_EQ(Snapshot.bRewritten, !C.bReadOnly && (C.OnDisk == nullptr || *C.OnDisk != Written)) << C.Why;
    }
    ::chmod(Native.c_str(), 0644);

    // The snapshot's read parses as the ordinary read does.
    WriteBytes(Native, "\xEF\xBB\xBF[S]\r\nA=2\r\n");
    FConfigFile Plain;
    FConfigFile Snapshotted;
    FIniFileSnapshot Snapshot;
    Plain.ReadFile(Path);
    Snapshotted.ReadFile(Path, Snapshot);
    EXPECT_TEXT_EQ(DescribeSection(Snapshotted, TEXT("S")), TEXT("A=2"));
    EXPECT_TEXT_EQ(DescribeSection(Snapshotted, TEXT("S")), DescribeSection(Plain, TEXT("S")));
    // Snapshot.Bytes holds the raw file, byte order mark included, matching what is on disk.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Snapshot.Bytes.GetData()), Snapshot.Bytes.Num()), ReadBytes(Native));
}

// Taking over changed defaults reads the backup once and writes it only when its bytes
// differ; a backup changed between two runs is found and rewritten.
TEST_F(FConfigFileTempDir, BackupIsRewrittenExactlyWhenItsBytesDiffer)
{
    const FString Backup = PathOf("Intermediate/Config/CoalescedSourceConfigs/Game.ini");
    const std::string NativeBackup = NativeOf("Intermediate/Config/CoalescedSourceConfigs/Game.ini");
    const std::string Expected = "[Changed]\r\nA=2\r\n\r\n[Same]\r\nB=1\r\n\r\n";
    const auto MakeIni = [](FConfigFile& Ini) {
        Ini.ParsePlainText(FString(TEXT("[Changed]\nUser=1\n[Same]\nUser=2")));
        Ini.SetSourceCopy(new FConfigFile());
        Ini.SourceCopy->ParsePlainText(FString(TEXT("[Changed]\nA=2\n[Same]\nB=1")));
    };
    struct FCase
    {
        const char* OnDisk;  // null: no backup
        bool bLeftAlone;
        const TCHAR* Changed;  // the section afterwards
    };
    // No backup is written, so it is not left alone; an equal backup is left alone; a different A
    // takes the section over and is rewritten; a backup lacking only the final blank line differs
    // in bytes and is rewritten, but parses the same, so no section is taken over.
    const FCase Cases[] = {
        { nullptr, false, TEXT("User=1") },
        { "[Changed]\r\nA=2\r\n\r\n[Same]\r\nB=1\r\n\r\n", true, TEXT("User=1") },
        { "[Changed]\r\nA=3\r\n\r\n[Same]\r\nB=1\r\n\r\n", false, TEXT("A=2") },
        { "[Changed]\r\nA=2\r\n\r\n[Same]\r\nB=1\r\n", false, TEXT("User=1") },
    };
    for (const FCase& C : Cases)
    {
        const std::string Why = C.OnDisk ? C.OnDisk : "<none>";
        ::unlink(NativeBackup.c_str());
        if (C.OnDisk)
        {
            WriteBytes(NativeBackup, C.OnDisk);
            AgeFile(NativeBackup);
        }
        FConfigFile Ini;
        MakeIni(Ini);
        // The return value says whether the backup on disk was left as it was.
        EXPECT_EQ(Ini.ApplySourceChangesLeavingDisk(Backup), C.bLeftAlone) << Why;
        EXPECT_EQ(ReadBytes(NativeBackup), Expected) << Why;
        // Each backup was aged beforehand, so a rewrite shows as a fresh time; the no-backup case
        // counts as written.
        EXPECT_EQ(WasRewritten(NativeBackup), !C.bLeftAlone) << Why;
        EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("Changed")), C.Changed) << Why;
        EXPECT_TEXT_EQ(DescribeSection(Ini, TEXT("Same")), TEXT("User=2")) << Why;
    }
}

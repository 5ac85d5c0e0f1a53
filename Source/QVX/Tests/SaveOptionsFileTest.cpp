// The options file: its exact bytes, reading it back, and how a malformed file fills the
// cached settings. Each test runs in a fresh directory of its own, since the file lies in
// the current directory.
#include "QVXTestSupport.h"

#include "SaveOptionsFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
// Builds Count copies of one ASCII character through a std::string; it makes the over-long
// nickname and game name for the cut-to-length case.
FString Repeat(int32 Count, char Character)
{
    const std::string Text(size_t(Count), Character);
    return FString(Text.c_str());
}

// Each test moves the process into a new directory of its own for its run, and goes back and
// deletes that directory afterwards.
class SaveOptionsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OldDirectory = std::filesystem::current_path();
        char Template[] = "/tmp/qvx-options-XXXXXX";
        // mkdtemp creates the directory and writes its name over the XXXXXX in Template, so
        // Template holds the real path only once this succeeds; a failure stops SetUp before any
        // file is written.
        ASSERT_NE(mkdtemp(Template), nullptr);
        Directory = Template;
        std::filesystem::current_path(Directory);
    }

    void TearDown() override
    {
        // The old directory is restored first, so the tree is never removed while it is still the
        // working directory.
        std::filesystem::current_path(OldDirectory);
        std::filesystem::remove_all(Directory);
    }

    static void Write(const FStrucOptionsData& O)
    {
        // The eighteen fields are passed in the order the file stores them, one value per line, as
        // the expected bytes in the first test show.
        USaveOptionsFile::WriteOptionInFile(O.m_musicvolume, O.m_soundvolume, O.m_Resolution, O.m_fullscreen,
                                            O.m_resolutionQuality, O.m_antiAliasing, O.m_ShadowQuality,
                                            O.m_EffectsQuality, O.m_PostProcessQuality, O.m_Occulus,
                                            O.m_axeInversion, O.m_axeVertical, O.m_axeHorizontal, O.m_Pseudo,
                                            O.m_TypeVaisseau, O.m_NomPartie, O.m_FichierInit, O.m_TypeVue);
    }

    static void WriteRaw(const std::string& Bytes)
    {
        // Binary mode keeps bytes such as \r\n exactly as given, and the temporary stream writes
        // and closes the file at the end of this statement, before the next read.
        std::ofstream(USaveOptionsFile::FileName, std::ios::binary) << Bytes;
    }

    static std::string FileBytes()
    {
        // A missing file reads as an empty string.
        std::ifstream File(USaveOptionsFile::FileName, std::ios::binary);
        std::stringstream Bytes;
        Bytes << File.rdbuf();
        return Bytes.str();
    }

    // Puts known values into the cache, none of them equal to Example's.
    static void PrimeCache()
    {
        // Reading with true loads the file into the cache, so afterwards the cache holds Primed().
        Write(Primed());
        USaveOptionsFile::ReadOptionFile(true);
    }

    static FStrucOptionsData Primed()
    {
        // Field n holds n + 10 (11 for music, 28 for the view type, false for the two bools at 14
        // and 27), so a kept cached value shows which field it came from.
        return Make(11, 12, 13, false, 15, 16, 17, 18, 19, true, false, 22, 23, TEXT("Old"), 25, TEXT("OldGame"),
                    false, 28);
    }

    static FStrucOptionsData Example()
    {
        return Make(50, 80, 2, true, 3, 2, 3, 3, 3, false, true, 0, 1, TEXT("Pilot"), 1, TEXT("Arena"), true, 0);
    }

    static FStrucOptionsData Make(int32 Music, int32 Sound, int32 Resolution, bool bFull, int32 Quality, int32 Aa,
                                  int32 Shadow, int32 Effects, int32 Post, bool bOcculus, bool bInversion,
                                  int32 Vertical, int32 Horizontal, const FString& Pseudo, int32 Ship,
                                  const FString& Game, bool bInit, int32 View)
    {
        FStrucOptionsData O;
        O.m_musicvolume = Music;
        O.m_soundvolume = Sound;
        O.m_Resolution = Resolution;
        O.m_fullscreen = bFull;
        O.m_resolutionQuality = Quality;
        O.m_antiAliasing = Aa;
        O.m_ShadowQuality = Shadow;
        O.m_EffectsQuality = Effects;
        O.m_PostProcessQuality = Post;
        O.m_Occulus = bOcculus;
        O.m_axeInversion = bInversion;
        O.m_axeVertical = Vertical;
        O.m_axeHorizontal = Horizontal;
        O.m_Pseudo = Pseudo;
        O.m_TypeVaisseau = Ship;
        O.m_NomPartie = Game;
        O.m_FichierInit = bInit;
        O.m_TypeVue = View;
        return O;
    }

    static void ExpectOptions(const FStrucOptionsData& A, const FStrucOptionsData& E, const std::string& Label)
    {
        // Label names the case in every failure message; texts are compared as UTF-8 so a mismatch
        // prints readable text.
        EXPECT_EQ(A.m_musicvolume, E.m_musicvolume) << Label;
        EXPECT_EQ(A.m_soundvolume, E.m_soundvolume) << Label;
        EXPECT_EQ(A.m_Resolution, E.m_Resolution) << Label;
        EXPECT_EQ(A.m_fullscreen, E.m_fullscreen) << Label;
        EXPECT_EQ(A.m_resolutionQuality, E.m_resolutionQuality) << Label;
        EXPECT_EQ(A.m_antiAliasing, E.m_antiAliasing) << Label;
        EXPECT_EQ(A.m_ShadowQuality, E.m_ShadowQuality) << Label;
        EXPECT_EQ(A.m_EffectsQuality, E.m_EffectsQuality) << Label;
        EXPECT_EQ(A.m_PostProcessQuality, E.m_PostProcessQuality) << Label;
        EXPECT_EQ(A.m_Occulus, E.m_Occulus) << Label;
        EXPECT_EQ(A.m_axeInversion, E.m_axeInversion) << Label;
        EXPECT_EQ(A.m_axeVertical, E.m_axeVertical) << Label;
        EXPECT_EQ(A.m_axeHorizontal, E.m_axeHorizontal) << Label;
        EXPECT_EQ(Utf8(A.m_Pseudo), Utf8(E.m_Pseudo)) << Label;
        EXPECT_EQ(A.m_TypeVaisseau, E.m_TypeVaisseau) << Label;
        EXPECT_EQ(Utf8(A.m_NomPartie), Utf8(E.m_NomPartie)) << Label;
        EXPECT_EQ(A.m_FichierInit, E.m_FichierInit) << Label;
        EXPECT_EQ(A.m_TypeVue, E.m_TypeVue) << Label;
    }

    std::filesystem::path OldDirectory;
    std::filesystem::path Directory;
};
} // namespace

TEST_F(SaveOptionsFileTest, WritesEighteenLinesAndReadsThemBack)
{
    Write(Example());
    // Bools are written as 1 and 0, and there is no newline after the last value.
    EXPECT_EQ(FileBytes(), "50\n80\n2\n1\n3\n2\n3\n3\n3\n0\n1\n0\n1\nPilot\n1\nArena\n1\n0");
    ExpectOptions(USaveOptionsFile::ReadOptionFile(true), Example(), "example");

    // Negative numbers keep their sign; a second write replaces the whole file.
    FStrucOptionsData Negative = Example();
    Negative.m_axeVertical = -5;
    // This is the int32 minimum, written as a difference so the expression stays int32; the file
    // shows it as -2147483648 and reads it back unchanged.
    Negative.m_TypeVue = -2147483647 - 1;
    Write(Negative);
    EXPECT_EQ(FileBytes(), "50\n80\n2\n1\n3\n2\n3\n3\n3\n0\n1\n-5\n1\nPilot\n1\nArena\n1\n-2147483648");
    ExpectOptions(USaveOptionsFile::ReadOptionFile(true), Negative, "negative");
}

TEST_F(SaveOptionsFileTest, WriteLeavesTheCacheAndAMissingFileKeepsIt)
{
    PrimeCache();
    Write(Example());
    // Reading with false returns the cache without opening the file, so the write just done is not
    // yet seen.
    ExpectOptions(USaveOptionsFile::ReadOptionFile(false), Primed(), "after write");
    ExpectOptions(USaveOptionsFile::ReadOptionFile(true), Example(), "after read");

    std::filesystem::remove(USaveOptionsFile::FileName);
    // With no file, reading with true keeps the values from the last successful read.
    ExpectOptions(USaveOptionsFile::ReadOptionFile(true), Example(), "missing file");
}

TEST_F(SaveOptionsFileTest, WrittenTextsReadBackAsOneCutAsciiWord)
{
    // On reading, the nickname is cut to 99 characters and the game name to 199, while the file
    // keeps them whole.
    const FString Long = Repeat(150, 'n');
    const FString Cut = Repeat(99, 'n');
    const FString LongGame = Repeat(250, 'g');
    const FString CutGame = Repeat(199, 'g');

    struct FCase
    {
        const char* Label;
        FString Pseudo;
        FString Game;
        // What the nickname writes into the file, and the settings read back.
        std::string PseudoBytes;
        FStrucOptionsData Expected;
    };
    const FStrucOptionsData P = Primed();
    // "Ace Pilot" reads as "Ace", and "Pilot" then lands on the ship type, which does not parse,
    // so reading stops there. The ship type and the last two values keep the primed cache and the
    // game name is empty.
    FStrucOptionsData Blank = Example();
    Blank.m_Pseudo = TEXT("Ace");
    Blank.m_TypeVaisseau = P.m_TypeVaisseau;
    Blank.m_NomPartie = FString();
    Blank.m_FichierInit = P.m_FichierInit;
    Blank.m_TypeVue = P.m_TypeVue;
    FStrucOptionsData Empty = Blank;
    // An empty nickname leaves an empty line, which is skipped as whitespace. The nickname then
    // reads the ship type's "1", and "Arena" fails as the ship type.
    Empty.m_Pseudo = TEXT("1");
    FStrucOptionsData Longest = Example();
    Longest.m_Pseudo = Cut;
    Longest.m_NomPartie = CutGame;
    FStrucOptionsData Accented = Example();
    // The nickname is written as UTF-8: ë takes two bytes and € three, and each byte outside ASCII
    // reads back as one '?'.
    Accented.m_Pseudo = TEXT("Zo??x???");
    const FCase Cases[] = {
        {"blank", TEXT("Ace Pilot"), TEXT("Arena"), "Ace Pilot", Blank},
        {"empty", FString(), TEXT("Arena"), "", Empty},
        {"long", Long, LongGame, std::string(150, 'n'), Longest},
        {"non-ascii", FString(u"Zo\u00EBx\u20AC"), TEXT("Arena"), "Zo\xC3\xABx\xE2\x82\xAC", Accented},
    };
    for (const FCase& C : Cases)
    {
        PrimeCache();
        FStrucOptionsData Written = Example();
        Written.m_Pseudo = C.Pseudo;
        Written.m_NomPartie = C.Game;
        Write(Written);
        const std::string Bytes = FileBytes();
        // The nickname line must sit between the horizontal axis value 1 and the ship type 1 of
        // Example(), written whole and uncut.
        EXPECT_NE(Bytes.find("\n1\n" + C.PseudoBytes + "\n1\n"), std::string::npos) << C.Label;
        ExpectOptions(USaveOptionsFile::ReadOptionFile(true), C.Expected, C.Label);
    }
}

TEST_F(SaveOptionsFileTest, ReadingStopsAtTheFirstValueThatDoesNotParse)
{
    const FStrucOptionsData P = Primed();
    // The values before the stop come from the file; from the stop on, the numbers and bools
    // keep the cache and the texts are empty.
    auto StoppedAt = [&P](int32 Field) {
        FStrucOptionsData E = Example();
        if (Field <= 1) E.m_musicvolume = P.m_musicvolume;
        if (Field <= 4) E.m_fullscreen = P.m_fullscreen;
        if (Field <= 5) E.m_resolutionQuality = P.m_resolutionQuality;
        if (Field <= 6) E.m_antiAliasing = P.m_antiAliasing;
        if (Field <= 7) E.m_ShadowQuality = P.m_ShadowQuality;
        if (Field <= 8) E.m_EffectsQuality = P.m_EffectsQuality;
        if (Field <= 9) E.m_PostProcessQuality = P.m_PostProcessQuality;
        if (Field <= 10) E.m_Occulus = P.m_Occulus;
        if (Field <= 11) E.m_axeInversion = P.m_axeInversion;
        if (Field <= 12) E.m_axeVertical = P.m_axeVertical;
        if (Field <= 13) E.m_axeHorizontal = P.m_axeHorizontal;
        if (Field <= 14) E.m_Pseudo = FString();
        if (Field <= 15) E.m_TypeVaisseau = P.m_TypeVaisseau;
        if (Field <= 16) E.m_NomPartie = FString();
        if (Field <= 17) E.m_FichierInit = P.m_FichierInit;
        if (Field <= 18) E.m_TypeVue = P.m_TypeVue;
        if (Field <= 2) E.m_soundvolume = P.m_soundvolume;
        if (Field <= 3) E.m_Resolution = P.m_Resolution;
        return E;
    };
    struct FCase
    {
        const char* Label;
        std::string Bytes;
        FStrucOptionsData Expected;
    };
    const FCase Cases[] = {
        {"bool 2", "50\n80\n2\n2\n3\n2\n3\n3\n3\n0\n1\n0\n1\nPilot\n1\nArena\n1\n0", StoppedAt(4)},
        {"bool word", "50\n80\n2\n1\n3\n2\n3\n3\n3\ntrue\n1\n0\n1\nPilot\n1\nArena\n1\n0", StoppedAt(10)},
        {"too large", "50\n80\n2\n1\n3\n2\n3\n3\n3\n0\n1\n0\n2147483648\nPilot\n1\nArena\n1\n0", StoppedAt(13)},
        {"sign only", "- 80\n2\n1\n3\n2\n3\n3\n3\n0\n1\n0\n1\nPilot\n1\nArena\n1\n0", StoppedAt(1)},
        {"ends early", "50\n80\n2\n1\n3\n2\n3\n3\n3\n0\n1\n0\n1\nPilot\n1\n", StoppedAt(16)},
        {"empty file", "", StoppedAt(1)},
        // Any whitespace separates values, line ends of either kind included.
        {"crlf and tabs", "50\r\n80\r\n2 1\t3\r\n2\r\n3\r\n3\r\n3\r\n0\r\n1\r\n0\r\n1\r\nPilot\r\n1\r\nArena\r\n1\r\n0\r\n",
         StoppedAt(19)},
    };
    for (const FCase& C : Cases)
    {
        // The cache is primed again for each case, so the kept values are always Primed()'s and
        // never those of the previous case.
        PrimeCache();
        WriteRaw(C.Bytes);
        ExpectOptions(USaveOptionsFile::ReadOptionFile(true), C.Expected, C.Label);
        // A read that stops early still leaves its mix of file and cached values in the cache.
        ExpectOptions(USaveOptionsFile::ReadOptionFile(false), C.Expected, std::string(C.Label) + " cached");
    }
}

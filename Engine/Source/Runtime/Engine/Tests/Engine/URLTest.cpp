// Travel URLs: the parser over fixed defaults, options, the text and binary forms, the
// peer mode that never touches configuration, and odd text that must not crash the parser.
#include "EngineTestSupport.h"

#include "Engine/EngineBaseTypes.h"
#include "GameMapsSettings.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Paths.h"
#include "Misc/URLDefaultSettings.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/PackageName.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace
{
    // Gives each process its own folder named urltest_<Name>_<pid> under VT_USER_ROOT, or under
    // the system temporary folder when that variable is unset or empty. The process id keeps two
    // runs of the binary apart. create_directories does nothing when the folder already exists, so
    // repeated calls with one name return the same folder.
    std::filesystem::path TestFolder(const char* Name)
    {
        const char* Root = std::getenv("VT_USER_ROOT");
        std::filesystem::path Folder = Root != nullptr && *Root != 0 ? std::filesystem::path(Root)
                                                                      : std::filesystem::temp_directory_path();
        Folder /= std::string("urltest_") + Name + "_" + std::to_string(getpid());
        std::filesystem::create_directories(Folder);
        return Folder;
    }

    // Reads in binary mode, so the before and after snapshots in PeerTextNeverTouchesTheIniFile
    // compare byte for byte with no line-end translation.
    std::string ReadWholeFile(const std::filesystem::path& Path)
    {
        std::ifstream File(Path, std::ios::binary);
        std::stringstream Text;
        Text << File.rdbuf();
        return Text.str();
    }

    // A content root of this process with one map, "Arena", in it.
    const FString& ArenaRoot()
    {
        // The lambda runs once per process, whichever test calls first, so the map file is written
        // and the root is mounted only once. C++ runs the initialisation of a function-local
        // static exactly once, even under concurrent calls.
        static const FString Root = [] {
            const std::filesystem::path Folder = TestFolder("content");
            // A file named Arena.vmap under the mounted folder is what lets the bare text "Arena"
            // resolve to ArenaRoot() + "Arena" in ParsesTheTextForms and to "Arena" in
            // StartupMapComesFromTheCommandLine.
            std::ofstream(Folder / "Arena.vmap") << "map";
            // The mount point holds the process id, so for process 4242 it is "/URLTest4242/". It
            // ends in '/', so appending "Arena" yields "/URLTest4242/Arena". The folder path below
            // is passed with a trailing '/' to match.
            const FString Mounted = FString::Printf(TEXT("/URLTest%d/"), int32(getpid()));
            FPackageName::MountContentRoot(Mounted, FString((Folder.string() + "/").c_str()));
            return Mounted;
        }();
        return Root;
    }

    FString Repeated(int32 Count, TCHAR Character)
    {
        FString Result;
        // Reserve keeps the 100000-character text of OddTextNeverBreaksTheParser from regrowing
        // the buffer step by step.
        Result.Reserve(Count);
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Result += Character;
        }
        return Result;
    }

    // Joins options with '|' so a whole option list compares as one string; {"Name=B", "Team=1"}
    // gives "Name=B|Team=1". An empty option after the first leaves a visible separator, as in the
    // trailing "|" expected after SetOption(nullptr). An empty first option adds nothing, because
    // the separator is added only once Result is non-empty.
    FString Joined(const TArray<FString>& Options)
    {
        FString Result;
        for (const FString& Option : Options)
        {
            Result += Result.IsEmpty() ? TEXT("") : TEXT("|");
            Result += Option;
        }
        return Result;
    }
}

// Fixed URL defaults, a default map and an in-memory game ini for every test; the process's
// own values come back afterwards.
class URLTest : public testing::Test
{
protected:
    // Fixes every URL default the expected values rely on, so results do not depend on the
    // machine's ini. bLoaded is set so the parser keeps these values instead of loading its own;
    // LoadsTheDefaultsWhenNoneAreLoaded shows the loading that happens when bLoaded is false.
    void SetUp() override
    {
        // The object system must be running before the class default object is fetched below.
        StartObjectSystemForEngineTests();
        SavedDefaults = GURLDefaultSettings;
        GURLDefaultSettings.Protocol = TEXT("vantor");
        GURLDefaultSettings.Name = TEXT("Player");
        GURLDefaultSettings.Host = TEXT("");
        GURLDefaultSettings.Portal = TEXT("");
        GURLDefaultSettings.SaveExt = TEXT("vsav");
        GURLDefaultSettings.Port = 7777;
        GURLDefaultSettings.bLoaded = true;

        // GameDefaultMap is the map a parsed URL falls back to when its text names none or is
        // invalid. Every "/Game/Maps/Entry" expectation below comes from this value.
        Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
        SavedDefaultMap = Maps->GameDefaultMap;
        Maps->GameDefaultMap = TEXT("/Game/Maps/Entry");

        // GConfig is replaced by an in-memory cache so option deletions and config reads in these
        // tests touch no file. GGameIniPath is then only a key into that cache.
        SavedConfig = GConfig;
        SavedGameIni = GGameIniPath;
        GConfig = new FConfigCacheIni(EConfigCacheKind::InMemory);
        GGameIniPath = TEXT("URLTestGame.ini");
    }

    void TearDown() override
    {
        // Deletes whatever cache GConfig holds by now. PeerTextNeverTouchesTheIniFile swaps in an
        // on-disk cache, and this frees that one instead. The saved globals then go back in place.
        delete GConfig;
        GConfig = SavedConfig;
        GGameIniPath = SavedGameIni;
        Maps->GameDefaultMap = SavedDefaultMap;
        GURLDefaultSettings = SavedDefaults;
    }

    // Only the option list is filled; every other field keeps what FURL's default constructor
    // gives it.
    static FURL MakeBase(std::initializer_list<const TCHAR*> Options)
    {
        FURL Base;
        for (const TCHAR* Option : Options)
        {
            Base.Op.Add(Option);
        }
        return Base;
    }

    FURLDefaultSettings SavedDefaults;
    UGameMapsSettings* Maps = nullptr;
    FString SavedDefaultMap;
    FConfigCacheIni* SavedConfig = nullptr;
    FString SavedGameIni;
};

TEST_F(URLTest, ParsesTheTextForms)
{
    // The expected map for the bare text "Arena", resolved through the mounted content root.
    const FString Arena = ArenaRoot() + TEXT("Arena");
    const FURL NameAndTeam = MakeBase({TEXT("Name=A"), TEXT("Team=1")});
    const FURL ThreeOptions = MakeBase({TEXT("Name=Bob"), TEXT("NameTag=1"), TEXT("Team=1")});
    FURL Remote = MakeBase({TEXT("Name=Bob")});
    Remote.Host = TEXT("10.0.0.1");
    Remote.Port = 7778;
    Remote.Map = TEXT("/Game/Maps/Arena");
    Remote.Portal = TEXT("Gate");
    // A base whose host holds a '?'. Relative travel from it ends invalid, with the default map
    // and no options, as the last case expects.
    FURL DamagedBase;
    DamagedBase.Host = TEXT("a?b");

    // One parse per case: the base (null for none), the text and travel type, then every expected
    // field. Options holds the expected option list joined with '|', and Valid is 1 or 0.
    struct FCase
    {
        const FURL* Base;
        const TCHAR* Text;
        ETravelType Type;
        const TCHAR* Protocol;
        const TCHAR* Host;
        int32 Port;
        FString Map;
        const TCHAR* Options;
        const TCHAR* Portal;
        int32 Valid;
    };
    // "[::1]:abc" keeps the host and gets port 0. "NoSuchMap?Listen" is invalid, so the default
    // map stays and "Listen" is dropped. With base options Name=A and Team=1, partial travel with
    // "?Name=B" gives "Name=B|Team=1", while absolute travel keeps only "Name=B". Of several '#'
    // parts the last, "Two", becomes the portal. "?-Name" in partial travel removes both Name=Bob
    // and NameTag=1.
    const FCase Cases[] = {
        {nullptr, TEXT("  /Game/Maps/Arena?Listen"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Arena"), TEXT("Listen"), TEXT(""), 1},
        // The ':' comes after the first '.': no protocol.
        {nullptr, TEXT("127.0.0.1:7777"), TRAVEL_Absolute, TEXT("vantor"), TEXT("127.0.0.1"), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 1},
        {nullptr, TEXT("127.0.0.1:7790"), TRAVEL_Absolute, TEXT("vantor"), TEXT("127.0.0.1"), 7790, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 1},
        {nullptr, TEXT("[::1]:7777/Arena"), TRAVEL_Absolute, TEXT("vantor"), TEXT("::1"), 7777, Arena, TEXT(""), TEXT(""), 1},
        {nullptr, TEXT("[::1]"), TRAVEL_Absolute, TEXT("vantor"), TEXT("::1"), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 1},
        {nullptr, TEXT("[::1]:abc"), TRAVEL_Absolute, TEXT("vantor"), TEXT("::1"), 0, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 1},
        // A map file, a saved game and a demo name no host; as map text they hold a '.'.
        {nullptr, TEXT("Arena.vmap"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 0},
        {nullptr, TEXT("Slot.vsav"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 0},
        {nullptr, TEXT("Match.demo"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 0},
        {nullptr, TEXT("Arena.vmapx"), TRAVEL_Absolute, TEXT("vantor"), TEXT("Arena.vmapx"), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 1},
        {nullptr, TEXT("Arena"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, Arena, TEXT(""), TEXT(""), 1},
        {nullptr, TEXT("NoSuchMap?Listen"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 0},
        // A pure file name: kept as written, no host, the default portal.
        {nullptr, TEXT("C:/Maps/Arena.vmap#Gate"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("C:/Maps/Arena.vmap"), TEXT(""), TEXT(""), 1},
        {nullptr, TEXT("/NoRoot/Arena"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/NoRoot/Arena"), TEXT(""), TEXT(""), 1},
        // Another protocol names no default map.
        {nullptr, TEXT("other://example.com:99/"), TRAVEL_Absolute, TEXT("other"), TEXT("example.com"), 99, TEXT(""), TEXT(""), TEXT(""), 1},
        {&NameAndTeam, TEXT("/Game/Maps/Arena?Name=B"), TRAVEL_Partial, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Arena"), TEXT("Name=B|Team=1"), TEXT(""), 1},
        {&NameAndTeam, TEXT("/Game/Maps/Arena?Name=B"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Arena"), TEXT("Name=B"), TEXT(""), 1},
        {nullptr, TEXT("/Game/Maps/Arena?Portal#Gate?Spectate"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Arena"), TEXT("Portal|Spectate"), TEXT("Gate"), 1},
        {nullptr, TEXT("/Game/Maps/Arena#One#Two?"), TRAVEL_Absolute, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Arena"), TEXT(""), TEXT("Two"), 1},
        {&ThreeOptions, TEXT("/Game/Maps/Arena?-Name"), TRAVEL_Partial, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Arena"), TEXT("Team=1"), TEXT(""), 1},
        // Relative travel keeps where the base is and adds to its options.
        {&Remote, TEXT("?Spectate"), TRAVEL_Relative, TEXT("vantor"), TEXT("10.0.0.1"), 7778, TEXT("/Game/Maps/Arena"), TEXT("Name=Bob|Spectate"), TEXT("Gate"), 1},
        {&DamagedBase, TEXT(""), TRAVEL_Relative, TEXT("vantor"), TEXT(""), 7777, TEXT("/Game/Maps/Entry"), TEXT(""), TEXT(""), 0},
    };
    for (const FCase& C : Cases)
    {
        // The default source is local, so a parse here may read or write the in-memory config
        // cache.
        const FURL URL(C.Base, C.Text, C.Type);
        // The text labels each failure so the failing case can be told apart.
        const std::string Text = Utf8(C.Text);
        EXPECT_EQ(Utf8(URL.Protocol), Utf8(C.Protocol)) << Text;
        EXPECT_EQ(Utf8(URL.Host), Utf8(C.Host)) << Text;
        EXPECT_EQ(URL.Port, C.Port) << Text;
        EXPECT_EQ(Utf8(URL.Map), Utf8(C.Map)) << Text;
        EXPECT_EQ(Utf8(Joined(URL.Op)), Utf8(C.Options)) << Text;
        EXPECT_EQ(Utf8(URL.Portal), Utf8(C.Portal)) << Text;
        EXPECT_EQ(URL.Valid, C.Valid) << Text;
        // No case sets a redirect, so every parse must leave RedirectURL empty.
        EXPECT_TRUE(URL.RedirectURL.IsEmpty()) << Text;
    }
}

TEST_F(URLTest, LoadsTheDefaultsWhenNoneAreLoaded)
{
    // Redirects the engine ini path to a key of the in-memory cache, so the [URL] values set below
    // are what the parser loads. The path is put back at the end, and TearDown restores the
    // defaults themselves.
    const FString SavedEngineIni = GEngineIniPath;
    GEngineIniPath = TEXT("URLTestEngine.ini");
    // Reset clears bLoaded, so the next parse must load the defaults before using them.
    GURLDefaultSettings.Reset();
    EXPECT_FALSE(GURLDefaultSettings.bLoaded);
    GConfig->SetString(TEXT("URL"), TEXT("Protocol"), TEXT("fresh"), GEngineIniPath);
    GConfig->SetString(TEXT("URL"), TEXT("Portal"), TEXT("Door"), GEngineIniPath);

    const FURL URL(nullptr, TEXT("/Game/Maps/Arena"), TRAVEL_Absolute);
    EXPECT_TRUE(GURLDefaultSettings.bLoaded);
    // Protocol and Portal come from the [URL] section, and "fresh" then counts as the default
    // protocol for the two checks below.
    EXPECT_EQ(Utf8(URL.Protocol), "fresh");
    EXPECT_EQ(Utf8(URL.Portal), "Door");
    EXPECT_TRUE(URL.UsesDefaultProtocol());
    EXPECT_TRUE(URL.IsLocalDefaultProtocol());
    GEngineIniPath = SavedEngineIni;
}

TEST_F(URLTest, OptionsAreFoundSetAndDeletedByKey)
{
    FURL URL = MakeBase({TEXT("Name=Bob"), TEXT("Listen"), TEXT("Team=1")});
    struct FFind { const TCHAR* Key; const TCHAR* Expected; };
    // "Name=" returns the text after it, "Bob". "Name" returns the rest including '=', "=Bob".
    // Keys compare without case. "Listen" matches a bare option and yields "". "Nam" does not
    // match "Name=Bob", "Team=2" does not match "Team=1", and an empty key matches nothing.
    const FFind Finds[] = {
        {TEXT("Name="), TEXT("Bob")},
        {TEXT("Name"), TEXT("=Bob")},
        {TEXT("name"), TEXT("=Bob")},
        {TEXT("Listen"), TEXT("")},
        {TEXT("Nam"), nullptr},
        {TEXT("Team=2"), nullptr},
        {TEXT(""), nullptr},
    };
    for (const FFind& F : Finds)
    {
        // A null default makes a miss visible as nullptr.
        const TCHAR* Found = URL.FindOptionValue(F.Key, nullptr);
        // ASSERT rather than EXPECT, so Found is never read once presence already disagrees.
        ASSERT_EQ(Found == nullptr, F.Expected == nullptr) << Utf8(F.Key);
        if (Found != nullptr)
        {
            EXPECT_EQ(Utf8(Found), Utf8(F.Expected)) << Utf8(F.Key);
        }
        EXPECT_EQ(URL.ContainsOption(F.Key), F.Expected != nullptr) << Utf8(F.Key);
    }
    EXPECT_EQ(Utf8(URL.FindOptionValue(TEXT("Missing"), TEXT("fallback"))), "fallback");

    // SetOption replaces the option with the same key, ignoring case, in its place: "Name=Bob"
    // becomes "name=Ann" and "Listen" becomes "Listen=1". A new key is appended at the end.
    // nullptr appends an empty option, seen as the trailing '|'.
    URL.SetOption(TEXT("name=Ann"));
    URL.SetOption(TEXT("Listen=1"));
    URL.SetOption(TEXT("Spectate"));
    URL.SetOption(nullptr);
    EXPECT_EQ(Utf8(Joined(URL.Op)), "name=Ann|Listen=1|Team=1|Spectate|");

    // Every option that begins with the key goes, however much longer it is.
    URL.SetOption(TEXT("NameTag=1"));
    // Keys match without case and by prefix, so "NAME" removes both "name=Ann" and "NameTag=1".
    // The ini path is a key of the in-memory cache.
    URL.DeleteOption(TEXT("NAME"), nullptr, GGameIniPath);
    EXPECT_EQ(Utf8(Joined(URL.Op)), "Listen=1|Team=1|Spectate|");
    // A null key removes nothing: Listen=1, Team=1, Spectate and the empty option remain, four in
    // all.
    URL.DeleteOption(nullptr, nullptr, GGameIniPath);
    EXPECT_EQ(URL.Op.Num(), 4);
}

TEST_F(URLTest, LoadsOptionsFromAConfigSection)
{
    GConfig->SetString(TEXT("DefaultPlayer"), TEXT("Name"), TEXT("Stored"), GGameIniPath);
    GConfig->SetString(TEXT("DefaultPlayer"), TEXT("Team"), TEXT("2"), GGameIniPath);
    FURL URL = MakeBase({TEXT("Team=1"), TEXT("Listen")});
    // Each key of the section is set as an option: Team=1 is replaced in place by Team=2, and
    // Name=Stored is appended after Listen. The missing section in the next call changes nothing.
    URL.LoadOptionsFromConfig(TEXT("DefaultPlayer"), GGameIniPath);
    URL.LoadOptionsFromConfig(TEXT("NoSuchSection"), GGameIniPath);
    EXPECT_EQ(Utf8(Joined(URL.Op)), "Team=2|Listen|Name=Stored");
}

TEST_F(URLTest, BuildsTheTextForm)
{
    FURL Local;
    Local.Map = TEXT("/Game/Maps/Arena");
    Local.Op = {TEXT("Name=Bob"), TEXT("Listen")};
    // Without the protocol, a local URL is just the map followed by its options, each after a '?'.
    // No port is written because there is no host.
    EXPECT_EQ(Utf8(Local.BuildString(false)), "/Game/Maps/Arena?Name=Bob?Listen");
    EXPECT_EQ(Utf8(Local.BuildString(true)), "vantor:/Game/Maps/Arena?Name=Bob?Listen");

    FURL Remote;
    Remote.Host = TEXT("10.0.0.1");
    Remote.Port = 7778;
    Remote.Map = TEXT("/Game/Maps/Arena");
    Remote.Portal = TEXT("Gate");
    EXPECT_EQ(Utf8(Remote.BuildString(false)), "10.0.0.1:7778//Game/Maps/Arena#Gate");
    EXPECT_EQ(Utf8(Remote.BuildString(true)), "vantor://10.0.0.1:7778//Game/Maps/Arena#Gate");

    // A bracketed host is written back without its brackets.
    const FURL Bracketed(nullptr, TEXT("[::1]:7790"), TRAVEL_Absolute);
    EXPECT_EQ(Utf8(Bracketed.BuildString(false)), "::1:7790//Game/Maps/Entry");

    const FURL Other(nullptr, TEXT("other://example.com/"), TRAVEL_Absolute);
    // The protocol is written here although the flag is false, because it is not the default
    // protocol; the map stays empty.
    EXPECT_EQ(Utf8(Other.BuildString(false)), "other://example.com/");

    // The text form of a local URL parses back to the same URL.
    const FURL Again(nullptr, *Local.BuildString(true), TRAVEL_Absolute);
    EXPECT_EQ(Utf8(Again.Map), Utf8(Local.Map));
    EXPECT_EQ(Utf8(Joined(Again.Op)), Utf8(Joined(Local.Op)));
    EXPECT_EQ(Again.Valid, 1);
}

TEST_F(URLTest, ArchiveRoundTripAndDamagedCounts)
{
    // RedirectURL is set only to show that it does not come back through the archive.
    FURL Written(nullptr, TEXT("other://example.com:99/?Name=Bob?Listen#Gate"), TRAVEL_Absolute);
    Written.RedirectURL = TEXT("http://elsewhere/");
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer << Written;

    FURL Read;
    // A stale option shows that reading replaces the option list instead of adding to it.
    Read.Op = {TEXT("Stale")};
    FMemoryReader Reader(Bytes);
    Reader << Read;
    EXPECT_FALSE(Reader.HasError());
    EXPECT_EQ(Utf8(Read.Protocol), "other");
    EXPECT_EQ(Utf8(Read.Host), "example.com");
    EXPECT_EQ(Read.Port, 99);
    EXPECT_EQ(Utf8(Read.Map), Utf8(Written.Map));
    EXPECT_EQ(Utf8(Joined(Read.Op)), "Name=Bob|Listen");
    EXPECT_EQ(Utf8(Read.Portal), "Gate");
    EXPECT_EQ(Read.Valid, 1);
    EXPECT_TRUE(Read.RedirectURL.IsEmpty());

    // An option count that is negative or larger than the data fails the archive, nothing more.
    for (const int32 BadCount : {-1, 1000000, 0x7fffffff})
    {
        TArray<uint8> Damaged;
        FMemoryWriter DamagedWriter(Damaged);
        FString Empty;
        int32 Count = BadCount;
        int32 Number = 0;
        DamagedWriter << Empty << Empty << Empty << Empty << Count << Number << Number;
        FURL Target;
        FMemoryReader DamagedReader(Damaged);
        DamagedReader << Target;
        EXPECT_TRUE(DamagedReader.HasError()) << BadCount;
        // The option list stays empty, so a failed read leaves no partly filled list.
        EXPECT_EQ(Target.Op.Num(), 0) << BadCount;
    }
}

// A peer's "?-Key" only removes options from the URL it sent: the game ini on disk and in the
// cache keep the stored key. Local text still forgets the stored option.
TEST_F(URLTest, PeerTextNeverTouchesTheIniFile)
{
    const std::filesystem::path IniPath = TestFolder("peer") / "Game.ini";
    {
        // Truncating replaces any file left by an earlier run with the same process id.
        std::ofstream(IniPath, std::ios::trunc) << "[DefaultPlayer]\nName=Stored\nTeam=2\n";
    }
    const std::string Before = ReadWholeFile(IniPath);
    // Swaps the in-memory cache for one backed by the file; TearDown deletes this one.
    delete GConfig;
    GConfig = new FConfigCacheIni(EConfigCacheKind::OnDisk);
    GGameIniPath = FString(IniPath.string().c_str());

    // From a peer, "?Name=A?-Name" adds Name=A and then removes it from the URL only. No options
    // remain, and both the file and the cached DefaultPlayer section keep Name=Stored.
    const FURL Peer(nullptr, TEXT("?Name=A?-Name"), TRAVEL_Absolute, EURLSource::Peer);
    EXPECT_EQ(Peer.Op.Num(), 0);
    EXPECT_EQ(ReadWholeFile(IniPath), Before);
    FString Stored;
    EXPECT_TRUE(GConfig->GetString(TEXT("DefaultPlayer"), TEXT("Name"), Stored, GGameIniPath));
    EXPECT_EQ(Utf8(Stored), "Stored");

    // The same text from a local source also deletes Name from the DefaultPlayer section, in the
    // cache and in the file, while Team=2 stays.
    const FURL Local(nullptr, TEXT("?Name=A?-Name"), TRAVEL_Absolute);
    EXPECT_EQ(Local.Op.Num(), 0);
    EXPECT_FALSE(GConfig->GetString(TEXT("DefaultPlayer"), TEXT("Name"), Stored, GGameIniPath));
    const std::string After = ReadWholeFile(IniPath);
    EXPECT_EQ(After.find("Name=Stored"), std::string::npos) << After;
    EXPECT_NE(After.find("Team=2"), std::string::npos) << After;
}

// However long or odd the text, the parser ends with a URL that is valid or not and whose
// text form parses again.
TEST_F(URLTest, OddTextNeverBreaksTheParser)
{
    TArray<FString> Texts = {
        TEXT(""), TEXT("?"), TEXT("#"), TEXT("?-"), TEXT("?-?-#"), TEXT("["), TEXT("]"), TEXT("[]"), TEXT("]["),
        TEXT("[:"), TEXT(":"), TEXT("::::"), TEXT("//"), TEXT("a:b:c"), TEXT("[::1"), TEXT("::1]:"), TEXT("x.y:99999999999999999999"),
        TEXT("a.b:-5/"), TEXT("ab://"), TEXT("ab://[]:/"), TEXT("/"), TEXT("..."), TEXT("a./../../etc/passwd"),
        TEXT("127.0.0.1/Maps/Arena"), TEXT("127.0.0.1/../../x"), TEXT("C:"), TEXT("C:\\Windows"), TEXT("   "),
    };
    // Long runs of one separator, and a port of 4000 digits that fits no integer type, probe
    // length and overflow handling.
    Texts.Add(Repeated(100000, 'a'));
    Texts.Add(Repeated(5000, '?'));
    Texts.Add(Repeated(5000, '#'));
    Texts.Add(Repeated(3000, '/'));
    Texts.Add(Repeated(3000, '['));
    Texts.Add(TEXT("host.name:") + Repeated(4000, '9'));

    // A fixed seed gives the same 2000 texts on every run, so a failure can be repeated.
    std::mt19937 Random(20261216);
    const TCHAR Alphabet[] = TEXT("?#-=:[]./\\ aZ09\t@");
    for (int32 Index = 0; Index < 2000; ++Index)
    {
        FString Text;
        // Lengths run from 0 to 39 characters.
        const int32 Length = int32(Random() % 40);
        for (int32 Char = 0; Char < Length; ++Char)
        {
            // The count leaves out the literal's terminating zero, so the 17 visible characters
            // are drawn and the zero never is.
            Text += Alphabet[Random() % (sizeof(Alphabet) / sizeof(TCHAR) - 1)];
        }
        Texts.Add(Text);
    }

    // A base with one option gives partial and relative travel something to merge with.
    const FURL Base = MakeBase({TEXT("Name=Bob")});
    for (const FString& Text : Texts)
    {
        for (const ETravelType Type : {TRAVEL_Absolute, TRAVEL_Partial, TRAVEL_Relative})
        {
            // The peer source keeps any "?-Key" in these texts away from the config.
            const FURL URL(&Base, *Text, Type, EURLSource::Peer);
            // Labels are cut to 80 characters because some texts are 100000 long. ASSERT stops at
            // the first bad text.
            ASSERT_TRUE(URL.Valid == 0 || URL.Valid == 1) << Utf8(Text.Left(80));
            if (URL.Valid == 0)
            {
                EXPECT_EQ(URL.Op.Num(), 0) << Utf8(Text.Left(80));
                EXPECT_EQ(Utf8(URL.Map), "/Game/Maps/Entry") << Utf8(Text.Left(80));
            }
            // The rebuilt text of every result, valid or not, is parsed again.
            const FURL Again(nullptr, *URL.BuildString(true), TRAVEL_Absolute, EURLSource::Peer);
            ASSERT_TRUE(Again.Valid == 0 || Again.Valid == 1) << Utf8(Text.Left(80));
        }
    }
    // A null text is an empty one.
    const FURL Null(nullptr, nullptr, TRAVEL_Absolute);
    EXPECT_EQ(Null.Valid, 1);
    EXPECT_EQ(Utf8(Null.Map), "/Game/Maps/Entry");
}

TEST_F(URLTest, LocalFileURLTakesTheBaseName)
{
    // The single-argument form takes a file name: the map is its base name without folder or
    // extension, and the port keeps the default.
    const FURL File(TEXT("Content/Maps/Arena.vmap"));
    EXPECT_EQ(Utf8(File.Map), "Arena");
    EXPECT_EQ(File.Valid, 1);
    EXPECT_EQ(File.Port, 7777);
    const FURL Default;
    EXPECT_EQ(Utf8(Default.Map), "/Game/Maps/Entry");
}

TEST_F(URLTest, StartupMapComesFromTheCommandLine)
{
    // Mounts the content root so "Arena" names an existing map.
    ArenaRoot();
    const FString SavedCommandLine = FCommandLine::Get();
    const FString SavedOptions = Maps->LocalMapOptions;
    // Sets local map options to a known value; they and the command line are put back at the end.
    Maps->LocalMapOptions = TEXT("?listen");
    struct FCase { const TCHAR* CommandLine; const char* Expected; };
    // The map is the first word before '?' or a space, reported by its short name. A command line
    // that starts with '-' or is empty gives the default map's short name, Entry.
    const FCase Cases[] = {
        {TEXT("Arena?Spectate -nosound"), "Arena"},
        {TEXT("/Game/Maps/Duel?Listen"), "Duel"},
        {TEXT("-nosound"), "Entry"},
        {TEXT(""), "Entry"},
    };
    for (const FCase& C : Cases)
    {
        FCommandLine::Set(C.CommandLine);
        EXPECT_EQ(Utf8(GetStartupMapName()), C.Expected) << Utf8(C.CommandLine);
    }
    FCommandLine::Set(*SavedCommandLine);
    Maps->LocalMapOptions = SavedOptions;
}

TEST_F(URLTest, ReflectedWithZeroedDefaults)
{
    UScriptStruct* Struct = VtReflection::FindReflectedStruct(TEXT("URL"));
    ASSERT_NE(Struct, nullptr);
    const char* const Names[] = {"Protocol", "Host", "Port", "Map", "RedirectURL", "Op", "Portal", "Valid"};
    int32 Index = 0;
    // Walks the reflected fields in declaration order. The ASSERT stops a chain longer than eight
    // before Names is indexed past its end.
    for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next, ++Index)
    {
        ASSERT_LT(Index, 8);
        EXPECT_EQ(Utf8(Field->GetName()), Names[Index]);
    }
    EXPECT_EQ(Index, 8);

    // Raw storage aligned for FURL lets the reflected struct construct an instance in place
    // without FURL's own constructor, which fills fields from the URL defaults, as the Default URL
    // in LocalFileURLTakesTheBaseName shows.
    alignas(FURL) uint8 Storage[sizeof(FURL)];
    Struct->InitInstances(Storage, 1);
    const FURL& Zeroed = *reinterpret_cast<const FURL*>(Storage);
    EXPECT_TRUE(Zeroed.Protocol.IsEmpty() && Zeroed.Host.IsEmpty() && Zeroed.Map.IsEmpty() && Zeroed.Portal.IsEmpty());
    EXPECT_EQ(Zeroed.Port, 0);
    EXPECT_EQ(Zeroed.Valid, 0);
    EXPECT_EQ(Zeroed.Op.Num(), 0);
    // Destroys the instance so its strings and option array are released.
    Struct->DestroyInstances(Storage, 1);
}

// A map text naming an existing file whose name converts to no package name makes the URL
// invalid; the conversion's fatal error is never reached.
TEST_F(URLTest, ExistingFileWithoutAPackageNameIsInvalid)
{
    // The folder's name holds a '.'. The file in it exists, so the map text names an existing
    // file.
    const std::filesystem::path Folder = TestFolder("dotted.dir");
    std::ofstream(Folder / "Arena.vmap") << "map";
    // Relative paths start at the executable's folder.
    const std::filesystem::path ExecutableFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string Relative = std::filesystem::relative(Folder / "Arena.vmap", ExecutableFolder).string();
    // These preconditions make sure the map text is an existing file given by a relative path, not
    // an absolute one.
    ASSERT_TRUE(FPathHelpers::FileExists(FString(Relative.c_str()))) << Relative;
    ASSERT_FALSE(Relative.empty());
    ASSERT_NE(Relative[0], '/');
    const FURL URL(nullptr, *(FString(TEXT("127.0.0.1/")) + FString(Relative.c_str())), TRAVEL_Absolute, EURLSource::Peer);
    EXPECT_EQ(URL.Valid, 0) << Relative;
    EXPECT_EQ(Utf8(URL.Map), "/Game/Maps/Entry");
}

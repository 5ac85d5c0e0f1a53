/*
 * Checks FPackageName on long package names. It covers validation and its exact refusal texts,
 * mapping names to files and back under the built-in roots and mounted roots, and finding package
 * files on disk by extension. It also covers the text helpers that split names, object paths and
 * export text. Tests that touch the disk use PackageNameDisk: each gets a temporary folder and a
 * root name made unique by process id and a counter, because mounted roots go into a table that
 * lasts for the whole process. The death test expects conversions that cannot produce a result to
 * end the process with exit code 3 and a fixed message.
 */
#include "UObject/PackageName.h"

#include "HAL/FileManager.h"
#include "Containers/StringConv.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    // Converts UTF-8 test text to FString through FUtf8ToWide.
    FString Str(const std::string& Text)
    {
        return FString(FUtf8ToWide(Text.c_str()).Get());
    }

    // Converts back using the converted length, so the std::string holds exactly the UTF-8 bytes;
    // it is used for case traces and for message text.
    std::string Utf8(const FString& Text)
    {
        const FWideToUtf8 Converted(*Text, Text.Len(), 0);
        return std::string(Converted.Get(), Converted.Length());
    }

    // The root table reads the engine's folders, which need the command line.
    class PackageName : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // A command line is set only when none exists yet, so one already set for the process
            // is kept.
            if (!FCommandLine::IsInitialized())
            {
                FCommandLine::Set(TEXT(""));
            }
        }
    };
    using PackageNameDeathTest = PackageName;

    // A fresh folder mounted under its own root; every test gets a root name of its own, so
    // the process-wide root table never sees the same root twice.
    class PackageNameDisk : public PackageName
    {
    protected:
        void SetUp() override
        {
            PackageName::SetUp();
            // The counter is static and so shared by every test in the process. For example, in
            // process 4242 the second test gets "4242_2", the folder pkgnames_4242_2 in the temp
            // directory, and the root "/PkgMount4242_2/".
            static int32 Counter = 0;
            const std::string Unique = std::to_string(getpid()) + "_" + std::to_string(++Counter);
            Folder = std::filesystem::temp_directory_path() / ("pkgnames_" + Unique);
            std::filesystem::create_directories(Folder);
            Root = Str("/PkgMount" + Unique + "/");
        }
        void TearDown() override
        {
            std::error_code Ignored;
            // The error_code overload keeps a failed cleanup from throwing inside TearDown.
            std::filesystem::remove_all(Folder, Ignored);
        }
        void Touch(const std::string& RelativePath)
        {
            const std::filesystem::path File = Folder / RelativePath;
            std::filesystem::create_directories(File.parent_path());
            // Each touched file holds the single byte "x"; one test checks for that file size of
            // 1.
            std::ofstream(File) << "x";
        }
        FString FolderText() const { return Str(Folder.string()); }

        std::filesystem::path Folder;
        FString Root;
    };
}

TEST_F(PackageName, ValidateLongPackageNameRefusals)
{
    struct FCase
    {
        const char* Name;
        bool bReadOnlyRoots;
        bool bValid;
        // With bReadOnlyRoots true, /Script/ and /Temp/ are accepted (see the two valid cases).
        // "/Ga" is refused for having only 3 characters, and "/Game" is refused because every root
        // ends in '/'. The illegal characters are reported in the order of the checking table, so
        // "a.b:c\d" gives "\:.", and a space gives a reason that ends in a space.
        const char* Reason; // exact reason, or a prefix when it ends with '~'
    };
    const FCase Cases[] = {
        {"/Ga", true, false, "Path should be no less than 4 characters long."},
        {"Game/Maps/Entry", true, false, "Path should start with a '/'"},
        {"/Game/Maps/", true, false, "Path may not end with a '/'"},
        {"/Game/My Map", true, false, "Name may not contain the following characters:  "},
        // Collected in the table's order, not the name's.
        {"/Game/a.b:c\\d", true, false, "Name may not contain the following characters: \\:."},
        {"/Game/x@y#z!", true, false, "Name may not contain the following characters: !@#"},
        {"/Game", true, false, "Path does not start with a valid root. Path must begin with: '/Engine/', '/Game/', ~"},
        {"/Script/Engine", false, false, "Path does not start with a valid root. Path must begin with: '/Engine/', ~"},
        {"/Script/Engine", true, true, ""},
        {"/Temp/Autosave", true, true, ""},
        {"/Game/Maps/Entry", false, true, ""},
        {"/gAmE/Maps/Entry", false, true, ""},
        {"/Engine/Fonts/Roboto", false, true, ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FText Reason;
        EXPECT_EQ(FPackageName::ValidateLongPackageName(Str(Case.Name), Case.bReadOnlyRoots, &Reason), Case.bValid);
        std::string Expected = Case.Reason;
        const std::string Actual = Utf8(Reason.ToString());
        if (!Expected.empty() && Expected.back() == '~')
        {
            Expected.pop_back();
            EXPECT_EQ(Actual.substr(0, Expected.size()), Expected);
        }
        else
        {
            EXPECT_EQ(Actual, Expected);
        }
        // The reason is optional.
        EXPECT_EQ(FPackageName::ValidateLongPackageName(Str(Case.Name), Case.bReadOnlyRoots, nullptr), Case.bValid);
    }
}

// With read-only roots included, the refusal lists every root and joins /Script/ and /Temp/ as the
// last two with ", or". The list without them begins with /Engine/ and /Game/ and contains neither
// read-only root.
TEST_F(PackageName, InvalidRootReasonListsRootsWithOrBeforeTheLast)
{
    FText Reason;
    ASSERT_FALSE(FPackageName::ValidateLongPackageName(TEXT("/Nowhere/Thing"), true, &Reason));
    const FString Text = Reason.ToString();
    EXPECT_TRUE(Text.EndsWith(TEXT("'/Script/', or '/Temp/'"), ESearchCase::CaseSensitive)) << Utf8(Text);

    TArray<FString> Roots;
    FPackageName::GetValidPackageRoots(Roots, false);
    ASSERT_GE(Roots.Num(), 2);
    EXPECT_EQ(Roots[0], FString(TEXT("/Engine/")));
    EXPECT_EQ(Roots[1], FString(TEXT("/Game/")));
    for (const FString& Root : Roots)
    {
        EXPECT_NE(Root, FString(TEXT("/Script/")));
        EXPECT_NE(Root, FString(TEXT("/Temp/")));
    }
}

// Slashes are separators, so a full long name passes, and the reason is left empty when nothing
// illegal is found. A tab is reported as itself.
TEST_F(PackageName, FindIllegalNameCharactersAcceptsSlashes)
{
    FText Reason;
    EXPECT_FALSE(FPackageName::FindIllegalNameCharacters(TEXT("/Game/Maps/Entry_01"), &Reason));
    EXPECT_TRUE(Reason.IsEmpty());
    EXPECT_TRUE(FPackageName::FindIllegalNameCharacters(TEXT("/Game/Tab\there"), &Reason));
    EXPECT_EQ(Reason.ToString(), FString(TEXT("Name may not contain the following characters: \t")));
}

TEST_F(PackageName, EngineNamesMapToTheEngineContentDirectoryAndBack)
{
    const FString File = FPackageName::LongPackageNameToFilename(TEXT("/Engine/Fonts/Roboto"), TEXT(".vasset"));
    EXPECT_EQ(File, FPathHelpers::EngineContentDir() + TEXT("Fonts/Roboto.vasset"));
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(File), FString(TEXT("/Engine/Fonts/Roboto")));

    // Backslash separators, as in Windows paths, must give the same long name as forward slashes.
    FString Backslashed = File;
    Backslashed.ReplaceInline(TEXT("/"), TEXT("\\"), ESearchCase::CaseSensitive);
    FString LongName;
    ASSERT_TRUE(FPackageName::TryFilenameToLongPackageName(Backslashed, LongName));
    EXPECT_EQ(LongName, FString(TEXT("/Engine/Fonts/Roboto")));
}

TEST_F(PackageName, GameNamesConvertBothWays)
{
    // "/Game/" on its own maps to the game content folder, and every case below is built under it.
    const FString GameContent = FPackageName::LongPackageNameToFilename(TEXT("/Game/"));
    ASSERT_TRUE(GameContent.EndsWith(TEXT("Content/"), ESearchCase::CaseSensitive)) << Utf8(GameContent);

    struct FCase
    {
        const char* FileInContent;
        bool bConverts;
        const char* LongName;
    };
    const FCase Cases[] = {
        {"Maps/Entry.vmap", true, "/Game/Maps/Entry"},
        {"Props/Chair.vasset", true, "/Game/Props/Chair"},
        {"Loose", true, "/Game/Loose"},
        // A dot left in the folders, and a name without a package extension whose folder has one.
        {"Maps.Old/Entry.vmap", false, ""},
        {"Maps.Old/Entry", false, ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.FileInContent);
        // The "untouched" value shows that a failed conversion leaves the output string as it was.
        FString LongName = TEXT("untouched");
        EXPECT_EQ(FPackageName::TryFilenameToLongPackageName(GameContent + Str(Case.FileInContent), LongName), Case.bConverts);
        EXPECT_EQ(LongName, Case.bConverts ? Str(Case.LongName) : FString(TEXT("untouched")));
    }

    // A long name passes through unchanged.
    EXPECT_EQ(FPackageName::ConvertFilenameToPackagePath(TEXT("/Game/Maps/Entry")), FString(TEXT("/Game/Maps/Entry")));
    // The root is matched without regard to case: "/game" maps to the same folder as "/Game".
    EXPECT_EQ(FPackageName::LongPackageNameToFilename(TEXT("/game/Maps/Entry"), TEXT(".vmap")), GameContent + TEXT("Maps/Entry.vmap"));
}

TEST_F(PackageNameDeathTest, ConversionsThatCannotSucceedAreFatal)
{
    // The third argument of EXPECT_EXIT is a regular expression, so the dots in the expected text
    // match any character and '.*' matches whatever file name was built.
    EXPECT_EXIT(FPackageName::LongPackageNameToFilename(TEXT("/Nowhere/Thing"), TEXT(".vasset")), testing::ExitedWithCode(3),
        "LongPackageNameToFilename failed to convert '/Nowhere/Thing'. Path does not map to any roots.");
    // Building the file name for "/Game/A.b/C:d" succeeds because the name maps to the /Game/
    // root; only turning that file back into a name is fatal, and the message reports the
    // characters '.' and ':'.
    const FString Bad = FPackageName::LongPackageNameToFilename(TEXT("/Game/A.b/C:d"), TEXT(".vasset"));
    EXPECT_EXIT(FPackageName::FilenameToLongPackageName(Bad), testing::ExitedWithCode(3),
        "FilenameToLongPackageName failed to convert '.*'. Attempt result was '/Game/A.b/C:d', but the path contains "
        "illegal characters '.:'");
}

TEST_F(PackageNameDisk, MountedRootMapsItsNamesToItsFolder)
{
    FString SeenRoot, SeenDir;
    // The handler captures locals by reference, so it is removed right after the mount; otherwise
    // mounts in later tests would write into this test's freed stack frame.
    const uint64 Handle = FPackageName::OnContentRootMounted().AddLambda(
        [&](const FString& InRoot, const FString& InDir) { SeenRoot = InRoot; SeenDir = InDir; });
    FPackageName::MountContentRoot(Root, FolderText());
    FPackageName::OnContentRootMounted().RemoveByHandle(Handle);
    EXPECT_EQ(SeenRoot, Root);
    EXPECT_EQ(SeenDir, FolderText());

    TArray<FString> Roots;
    FPackageName::GetValidPackageRoots(Roots, false);
    EXPECT_TRUE(Roots.Contains(Root));
    EXPECT_TRUE(FPackageName::ValidateLongPackageName(Root + TEXT("Sub/Thing"), false));

    Touch("Sub/Thing.vasset");
    const FString File = FPackageName::LongPackageNameToFilename(Root + TEXT("Sub/Thing"), TEXT(".vasset"));
    // The folder is absolute, but the file name returned for a mounted root must not be. Both this
    // relative form and the absolute folder path must convert back to the same long name.
    EXPECT_FALSE(File.StartsWith(TEXT("/"), ESearchCase::CaseSensitive)) << "mounted folders are kept relative";
    EXPECT_TRUE(IFileManager::Get().GetFileSize(*File) == 1) << Utf8(File);
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(File), Root + TEXT("Sub/Thing"));
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(FolderText() + TEXT("/Sub/Thing.vasset")), Root + TEXT("Sub/Thing"));
}

TEST_F(PackageNameDisk, MountedRootWinsOverTheBuiltInRoots)
{
    // The overlay root nests the unique root under /Game/, for example "/Game/PkgMount4242_2/".
    // Names under it must go to the mounted folder even though /Game/ also covers them.
    const FString Overlay = TEXT("/Game/") + Root.Mid(1);
    FPackageName::MountContentRoot(Overlay, FolderText() + TEXT("/"));
    Touch("Chair.vmap");

    FString File;
    ASSERT_TRUE(FPackageName::DoesPackageExist(Overlay + TEXT("Chair"), nullptr, &File));
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(File), Overlay + TEXT("Chair"));
    // Names beside the overlay still go to the game content folder.
    EXPECT_EQ(FPackageName::LongPackageNameToFilename(TEXT("/Game/Other"), TEXT(".vmap")),
        FPackageName::LongPackageNameToFilename(TEXT("/Game/")) + TEXT("Other.vmap"));
}

TEST_F(PackageNameDisk, PackageFilesAreFoundByExtensionInOrder)
{
    FPackageName::MountContentRoot(Root, FolderText());
    Touch("Both.vasset");
    Touch("Both.vmap");
    Touch("MapOnly.vmap");
    Touch("Text.txt");

    struct FCase
    {
        const char* Name;
        bool bExists;
        const char* Extension;
    };
    // .vasset is tried before .vmap, so "Both" finds the .vasset file. .txt is not a package
    // extension, so "Text" is not found even though its file exists.
    const FCase Cases[] = {
        {"Both", true, ".vasset"},
        {"MapOnly", true, ".vmap"},
        {"Text", false, ""},
        {"Missing", false, ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FString LongName = Root + Str(Case.Name);
        const FString Base = FPackageName::LongPackageNameToFilename(LongName);
        FString Found = TEXT("untouched");
        EXPECT_EQ(FPackageName::FindPackageFileByExtensions(Base, Found), Case.bExists);
        EXPECT_EQ(Found, Case.bExists ? Base + Str(Case.Extension) : FString(TEXT("untouched")));

        FString Existing = TEXT("untouched");
        EXPECT_EQ(FPackageName::DoesPackageExist(LongName, nullptr, &Existing), Case.bExists);
        EXPECT_EQ(Existing, Case.bExists ? Base + Str(Case.Extension) : FString(TEXT("untouched")));
        // A file name of the package is accepted as well.
        EXPECT_EQ(FPackageName::DoesPackageExist(Base + TEXT(".vasset")), Case.bExists);
    }

    // Script packages have no file; bad names are no packages.
    EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/Script/CoreUObject")));
    // A space makes the name invalid, so no file is looked up for it.
    EXPECT_FALSE(FPackageName::DoesPackageExist(Root + TEXT("Bo th")));
    EXPECT_FALSE(FPackageName::DoesPackageExist(TEXT("/Nowhere/Both")));
}

TEST_F(PackageNameDisk, SearchForPackageOnDiskByLongAndShortName)
{
    FPackageName::MountContentRoot(Root, FolderText());
    // The short name is made unique so a search across all roots can find only this file. With
    // Root "/PkgMount4242_2/", Mid(9, Len-10) drops the 9-character "/PkgMount" and the trailing
    // slash, giving "Deep" + pid + "4242_2".
    const std::string Short = "Deep" + std::to_string(getpid()) + Utf8(Root.Mid(9, Root.Len() - 10));
    Touch("A/B/" + Short + ".vmap");
    // The Readme file shares the prefix but is a .txt file, so searching for that name must fail.
    Touch("A/" + Short + "Readme.txt");

    FString LongName, File;
    ASSERT_TRUE(FPackageName::SearchForPackageOnDisk(Str(Short), &LongName, &File));
    EXPECT_EQ(LongName, Root + TEXT("A/B/") + Str(Short));
    EXPECT_TRUE(File.EndsWith(TEXT("A/B/") + Str(Short) + TEXT(".vmap"), ESearchCase::CaseSensitive)) << Utf8(File);

    FString LongAgain, FileAgain;
    // A short name with its package extension finds the same package.
    ASSERT_TRUE(FPackageName::SearchForPackageOnDisk(Str(Short + ".vmap"), &LongAgain, &FileAgain));
    EXPECT_EQ(LongAgain, LongName);

    FString ByLong;
    ASSERT_TRUE(FPackageName::SearchForPackageOnDisk(LongName, nullptr, &ByLong));
    EXPECT_EQ(ByLong, FPackageName::LongPackageNameToFilename(LongName, TEXT(".vmap")));

    EXPECT_FALSE(FPackageName::SearchForPackageOnDisk(Str(Short + "Readme"), &LongName, &File));
    EXPECT_FALSE(FPackageName::SearchForPackageOnDisk(Root + TEXT("A/Nothing")));
}

TEST_F(PackageNameDisk, FindPackageFilesInDirectoryKeepsOnlyPackages)
{
    Touch("one.vasset");
    Touch("sub/two.vmap");
    Touch("sub/three.txt");
    Touch("four.vasset.bak");

    TArray<FString> Files;
    // The entry "kept" shows that found files are appended to the array rather than replacing its
    // contents.
    Files.Add(TEXT("kept"));
    ASSERT_TRUE(FPackageName::FindPackageFilesInDirectory(Files, FolderText()));
    // Subfolders are searched, and the .txt and .vasset.bak files are left out, so exactly the two
    // package files follow "kept", in the order checked below.
    ASSERT_EQ(Files.Num(), 3);
    EXPECT_EQ(Files[0], FString(TEXT("kept")));
    EXPECT_TRUE(Files[1].EndsWith(TEXT("/one.vasset"), ESearchCase::CaseSensitive)) << Utf8(Files[1]);
    EXPECT_TRUE(Files[2].EndsWith(TEXT("/sub/two.vmap"), ESearchCase::CaseSensitive)) << Utf8(Files[2]);

    TArray<FString> None;
    // A folder that does not exist returns false and adds nothing.
    EXPECT_FALSE(FPackageName::FindPackageFilesInDirectory(None, FolderText() + TEXT("/sub/nothing")));
    EXPECT_EQ(None.Num(), 0);
}

TEST_F(PackageName, TextHelpers)
{
    struct FCase
    {
        const char* Input;
        const char* AssetName;
        const char* Path;
        const char* ObjectName;
        const char* PackageName;
    };
    // For each input, the asset name is the text after the last '/'. The object name is the text
    // after ':' when there is one, otherwise after the last '.', otherwise the whole input. The
    // package name stops at the first '.'. A name with no '/' maps to itself for every helper.
    const FCase Cases[] = {
        {"/Game/Maps/Entry", "Entry", "/Game/Maps", "/Game/Maps/Entry", "/Game/Maps/Entry"},
        {"/Game/Maps/Entry.Entry", "Entry.Entry", "/Game/Maps", "Entry", "/Game/Maps/Entry"},
        {"/Game/Maps/Entry.Level:Actor.Comp", "Entry.Level:Actor.Comp", "/Game/Maps", "Actor.Comp", "/Game/Maps/Entry"},
        {"Loose", "Loose", "Loose", "Loose", "Loose"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Input);
        const FString Input = Str(Case.Input);
        EXPECT_EQ(FPackageName::PackageAssetName(Input), Str(Case.AssetName));
        EXPECT_EQ(FPackageName::ShortPackageName(Input), Str(Case.AssetName));
        EXPECT_EQ(FPackageName::PackagePathOf(Input), Str(Case.Path));
        EXPECT_EQ(FPackageName::ObjectNameFromPath(Input), Str(Case.ObjectName));
        EXPECT_EQ(FPackageName::PackageNameFromObjectPath(Input), Str(Case.PackageName));
    }
    EXPECT_EQ(FPackageName::ShortPackageName(FName(TEXT("/Script/CoreUObject"))), FName(TEXT("CoreUObject")));
    // Only a short name gets the "/Script/" prefix; a name that is already long is returned
    // unchanged.
    EXPECT_EQ(FPackageName::ToLongScriptPackageName(TEXT("Engine")), FString(TEXT("/Script/Engine")));
    EXPECT_EQ(FPackageName::ToLongScriptPackageName(TEXT("/Game/Engine")), FString(TEXT("/Game/Engine")));
}

TEST_F(PackageName, SplitExportTextPath)
{
    struct FCase
    {
        const char* Text;
        bool bSplits;
        const char* ClassName;
        const char* ObjectPath;
    };
    // Splitting needs a closing quote: "''" splits into two empty parts, while an unclosed quote
    // or bare path fails. On failure the outputs stay "untouched" and ObjectPathFromExportText
    // returns the input unchanged.
    const FCase Cases[] = {
        {"Texture2D'/Game/T.T'", true, "Texture2D", "/Game/T.T"},
        {"''", true, "", ""},
        {"Texture2D'/Game/T.T", false, "", ""},
        {"/Game/T.T", false, "", ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Text);
        FString ClassName = TEXT("untouched"), ObjectPath = TEXT("untouched");
        EXPECT_EQ(FPackageName::SplitExportTextPath(Str(Case.Text), &ClassName, &ObjectPath), Case.bSplits);
        EXPECT_EQ(ClassName, Case.bSplits ? Str(Case.ClassName) : FString(TEXT("untouched")));
        EXPECT_EQ(ObjectPath, Case.bSplits ? Str(Case.ObjectPath) : FString(TEXT("untouched")));
        EXPECT_TRUE(FPackageName::SplitExportTextPath(Str(Case.Text), nullptr, nullptr) == Case.bSplits);
        EXPECT_EQ(FPackageName::ObjectPathFromExportText(Str(Case.Text)), Case.bSplits ? Str(Case.ObjectPath) : Str(Case.Text));
    }
}

TEST_F(PackageName, ModulesMapToTheirScriptPackages)
{
    // The module table is filled first, then looked up by module name to get its long script
    // package name.
    FPackageName::MapModuleScriptPackages();
    const FString* Long = FPackageName::GetScriptPackageNames().Find(FName(TEXT("CoreUObject")));
    ASSERT_NE(Long, nullptr);
    EXPECT_EQ(*Long, FString(TEXT("/Script/CoreUObject")));
}

// Project look-up by short name in a fixture tree under $VT_USER_ROOT (or /tmp).
#include "CoreTestHelpers.h"
#include "HAL/FileManager.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"
#include "Misc/ProjectDictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    // Each test gets its own directory from mkdtemp, and TearDown deletes it, so no test sees
    // another's files.
    class FProjectDictionaryTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const char* Root = std::getenv("VT_USER_ROOT");
            // An unset or empty VT_USER_ROOT falls back to /tmp. mkdtemp rewrites the six X's in
            // place, which is why it is given the string's writable buffer.
            std::string Template = std::string(Root && *Root ? Root : "/tmp") + "/projectdictionary-XXXXXX";
            // A fatal failure in SetUp skips the test body, so Base is never used while empty.
            ASSERT_NE(mkdtemp(Template.data()), nullptr);
            Base = FString(Template.c_str());
        }

        // This runs after every test, including one whose body failed, so the fixture tree never
        // outlives its test.
        void TearDown() override { IFileManager::Get().RemoveDirectory(*Base, false, true); }

        void Write(const FString& RelativePath, const TCHAR* Text)
        {
            const FString Path = Base + TEXT("/") + RelativePath;
            // Missing parent directories are created first, so nested paths such as
            // Games/Quest/Quest.vproject can be written in one call.
            IFileManager::Get().MakeDirectory(*FPathHelpers::GetPath(Path), true);
            ASSERT_TRUE(FFileContents::SaveString(FString(Text), *Path)) << testing::PrintToString(Path);
        }

        FString Base;
    };
}

TEST_F(FProjectDictionaryTest, ListFilesGiveOneRootPerDirectory)
{
    // Comments, empty lines and leading blanks are skipped; a directory named twice (here in
    // two list files and with a trailing '/') is one root.
    Write(TEXT("First.vprojectdirs"), TEXT("; the shipped games\r\n\r\n  Games\r\nTools/../Samples\r\n"));
    Write(TEXT("Second.vprojectdirs"), TEXT("Games/\n;Ignored\n"));
    // Only files ending in .vprojectdirs are read, so Elsewhere must never become a root.
    Write(TEXT("NotAList.txt"), TEXT("Elsewhere\n"));

    FProjectDictionary Dictionary(Base);
    const TArray<FString>& Roots = Dictionary.GetProjectRoots();
    // Roots are expected normalised: "Tools/../Samples" collapses to Base/Samples, and "Games/"
    // merges with "Games".
    ASSERT_EQ(Roots.Num(), 2);
    EXPECT_TRUE(Roots.Contains(Base + TEXT("/Games")));
    EXPECT_TRUE(Roots.Contains(Base + TEXT("/Samples")));
    for (const FString& Root : Roots)
    {
        // No root keeps a trailing slash, which is what lets "Games/" and "Games" count as one
        // root.
        EXPECT_FALSE(Root.EndsWith(TEXT("/"))) << testing::PrintToString(Root);
    }
}

TEST_F(FProjectDictionaryTest, FindsProjectsOneLevelBelowARootByShortName)
{
    Write(TEXT("Games.vprojectdirs"), TEXT("Games\n"));
    Write(TEXT("Games/Quest/Quest.vproject"), TEXT("{}"));
    Write(TEXT("Games/Loose.vproject"), TEXT("{}"));
    Write(TEXT("Games/Deep/Inner/Deep.vproject"), TEXT("{}"));
    Write(TEXT("Unlisted/Hidden/Hidden.vproject"), TEXT("{}"));

    FProjectDictionary Dictionary(Base);
    struct FCase
    {
        const TCHAR* Name;
        FString RelativeTo;
        const TCHAR* Expected;
    };
    // Lookup ignores case and returns the path relative to RelativeTo. From Base/Elsewhere/, the
    // project Base/Games/Quest/Quest.vproject needs one "../". Only a .vproject one directory
    // below a listed root is found.
    const FCase Cases[] = {
        { TEXT("QUEST"), Base + TEXT("/"), TEXT("Games/Quest/Quest.vproject") },
        { TEXT("quest"), Base + TEXT("/"), TEXT("Games/Quest/Quest.vproject") },
        { TEXT("Quest"), Base + TEXT("/Games/Quest/"), TEXT("Quest.vproject") },
        { TEXT("Quest"), Base + TEXT("/Elsewhere/"), TEXT("../Games/Quest/Quest.vproject") },
        // Directly in a root, two levels down, or under no listed root: not found.
        { TEXT("Loose"), Base + TEXT("/"), TEXT("") },
        { TEXT("Deep"), Base + TEXT("/"), TEXT("") },
        { TEXT("Hidden"), Base + TEXT("/"), TEXT("") },
        { TEXT("Nobody"), Base + TEXT("/"), TEXT("") },
    };
    for (const FCase& Case : Cases)
    {
        // A project that is not found comes back as an empty string.
        EXPECT_TEXT_EQ(Dictionary.FindProjectPath(Case.Name, Case.RelativeTo), Case.Expected) << testing::PrintToString(FString(Case.Name));
    }
}

TEST_F(FProjectDictionaryTest, RefreshSeesChangesAndDropsStaleEntries)
{
    Write(TEXT("Games.vprojectdirs"), TEXT("Games\n"));
    Write(TEXT("Games/Quest/Quest.vproject"), TEXT("{}"));
    FProjectDictionary Dictionary(Base);
    ASSERT_TEXT_EQ(Dictionary.FindProjectPath(TEXT("Quest"), Base + TEXT("/")), TEXT("Games/Quest/Quest.vproject"));

    // Quest.vproject stays on disk while its list file is deleted. Its disappearance after Refresh
    // therefore shows the stale root was dropped, and Arena shows the new list was read.
    IFileManager::Get().Delete(*(Base + TEXT("/Games.vprojectdirs")));
    Write(TEXT("Other.vprojectdirs"), TEXT("Other\n"));
    Write(TEXT("Other/Arena/Arena.vproject"), TEXT("{}"));
    Dictionary.Refresh();

    EXPECT_TEXT_EQ(Dictionary.FindProjectPath(TEXT("Quest"), Base + TEXT("/")), TEXT(""));
    EXPECT_TEXT_EQ(Dictionary.FindProjectPath(TEXT("arena"), Base + TEXT("/")), TEXT("Other/Arena/Arena.vproject"));
    ASSERT_EQ(Dictionary.GetProjectRoots().Num(), 1);
    EXPECT_TEXT_EQ(Dictionary.GetProjectRoots()[0], Base + TEXT("/Other"));
}

// Saved games as files in the game's saved folder (under the test user root).
#include "Platform/GenericPlatformFeatures.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{
    // Turns a TCHAR string into a std::string for gtest failure messages. Characters of 128 and
    // above become '?', so "Ünï" prints as "?n?".
    std::string Utf8(const TCHAR* Text)
    {
        std::string Result;
        for (; *Text; ++Text)
        {
            Result += *Text < 128 ? static_cast<char>(*Text) : '?';
        }
        return Result;
    }

    class SaveGameFileStoreTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            if (!FCommandLine::IsInitialized())
            {
                // Saved data goes to the user folder, which the tests re-root.
                FCommandLine::Set(TEXT("-SaveToUserDir"));
            }
        }

        // Every test uses the one store held by the platform features object; the pointer is
        // dereferenced without a null check.
        FSaveGameFileStore& Store = *FGenericPlatformFeatures::Get().GetSaveGameStore();
    };
}

TEST_F(SaveGameFileStoreTest, SlotsAreFilesInTheSaveFolder)
{
    // The process id in the slot name keeps test runs that happen at the same time off each
    // other's files.
    const FString Slot = FString::Printf(TEXT("Slot%d"), static_cast<int32>(getpid()));
    EXPECT_EQ(Store.GetSaveFilePath(Slot), FPathHelpers::GameSavedDir() + TEXT("/SaveGames/") + Slot + TEXT(".sav"));
    EXPECT_FALSE(Store.HasNativeSaveUI());

    // Clears any file left by an earlier run. The result is ignored because the file may not
    // exist.
    Store.DeleteSave(false, Slot, 0);
    EXPECT_FALSE(Store.SaveExists(Slot, 0));
    EXPECT_FALSE(Store.DeleteSave(false, Slot, 0)) << "deleting a slot without a file";
    TArray<uint8> Read;
    EXPECT_FALSE(Store.ReadSave(false, Slot, 0, Read));

    // An empty save is still a save.
    EXPECT_TRUE(Store.WriteSave(false, Slot, 7, TArray<uint8>()));
    // The write used user index 7 and the read uses 0, yet they reach the same file: the user
    // index does not enter the path.
    EXPECT_TRUE(Store.SaveExists(Slot, 0));
    EXPECT_TRUE(Store.ReadSave(false, Slot, 0, Read));
    EXPECT_EQ(Read.Num(), 0);

    TArray<uint8> Data;
    // The bytes include 0 and 255 so the round trip covers the full range of byte values and not
    // only text.
    for (uint8 Byte : { 1, 0, 255, 42 })
    {
        Data.Add(Byte);
    }
    EXPECT_TRUE(Store.WriteSave(false, Slot, 0, Data));
    EXPECT_TRUE(Store.ReadSave(false, Slot, 3, Read));
    EXPECT_EQ(Read, Data);
    // The first argument is true here and false elsewhere; with either value, deleting a file that
    // exists reports success.
    EXPECT_TRUE(Store.DeleteSave(true, Slot, 0));
    EXPECT_FALSE(Store.SaveExists(Slot, 0));
}

TEST_F(SaveGameFileStoreTest, RefusesSlotNamesThatLeaveTheSaveFolder)
{
    // A file beside the save folder that a name climbing out of it would reach.
    const FString Outside = FPathHelpers::GameSavedDir() + TEXT("/Outside.sav");
    TArray<uint8> Marker;
    Marker.Add(9);
    ASSERT_TRUE(FFileContents::SaveBytes(Marker, *Outside));

    // Every name containing a path separator of either kind or "..", even inside a word as in
    // "x..y", is refused by all of the store's operations.
    const TCHAR* Refused[] = { TEXT("../Outside"), TEXT("..\\Outside"), TEXT("a/b"), TEXT("a\\b"), TEXT(".."), TEXT("x..y") };
    for (const TCHAR* Name : Refused)
    {
        TArray<uint8> Read;
        EXPECT_FALSE(FSaveGameFileStore::IsAcceptedSlotName(Name)) << Utf8(Name);
        EXPECT_FALSE(Store.SaveExists(Name, 0)) << Utf8(Name);
        EXPECT_FALSE(Store.ReadSave(false, Name, 0, Read)) << Utf8(Name);
        EXPECT_FALSE(Store.WriteSave(false, Name, 0, Marker)) << Utf8(Name);
        EXPECT_FALSE(Store.DeleteSave(false, Name, 0)) << Utf8(Name);
    }
    // A size of exactly 1 shows that the refused write of Marker reached neither this file nor
    // anything else.
    EXPECT_EQ(IFileManager::Get().GetFileSize(*Outside), 1) << "the file outside the save folder is untouched";
    IFileManager::Get().Delete(*Outside);

    // Spaces, a single dot, the empty name and non-ASCII letters are all accepted.
    const TCHAR* Accepted[] = { TEXT("Slot 1"), TEXT("a.b"), TEXT(""), TEXT("Ünï") };
    for (const TCHAR* Name : Accepted)
    {
        EXPECT_TRUE(FSaveGameFileStore::IsAcceptedSlotName(Name)) << Utf8(Name);
    }
}

TEST(LiveStreamingSwitch, NeverReportsStreaming)
{
    // Fields preset to streaming values show that GetStreamingStatus overwrites them; only
    // bIsStreamingEnabled follows EnableStreaming.
    FLiveStreamingSwitch Switch;
    for (const bool bEnable : { true, false })
    {
        Switch.EnableStreaming(bEnable);
        FLiveStreamingStatus Status;
        Status.bIsStreaming = true;
        Status.ViewerCount = 5;
        Status.Title = TEXT("x");
        Switch.GetStreamingStatus(Status);
        EXPECT_FALSE(Status.bIsStreaming);
        EXPECT_EQ(Status.bIsStreamingEnabled, bEnable);
        EXPECT_EQ(Status.ViewerCount, 0);
        EXPECT_TRUE(Status.Title.IsEmpty());
    }
}

/*
 * Exercises the file manager end to end on a real temporary folder: buffered reader and writer
 * archives, append and truncate, open failures, files with a recorded digest, copy with and
 * without progress, move, delete, directory removal, wildcard listing and file times. Each test
 * gets a fresh folder from FTempDirTest, seeds and checks files with the C library helpers, and
 * reaches them through paths built by Path. Tests that care about buffering call InstallCounting,
 * which puts a counting layer on top of the platform file stack so the exact read and write sizes
 * reaching the handles can be compared. The fixture's TearDown puts the saved top layer back
 * afterwards.
 */
#include "CoreTestHelpers.h"
#include "FileTestLayers.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileStack.h"
#include "Misc/SecureHash.h"
#include "Serialization/Archive.h"

#include <unistd.h>

#include <memory>

using namespace VtFileTest;

namespace
{
    class FileManager : public FTempDirTest
    {
    protected:
        // Routes the file manager through a counting layer over the current top.
        FCountingLayer& InstallCounting()
        {
            // The layer must know its lower layer before it becomes the top, because every call it
            // receives is forwarded to Lower, which starts out null; this layer's Attach ignores
            // the second argument.
            Counting.Attach(&FPlatformFileStack::Get().GetTop(), TEXT(""));
            FPlatformFileStack::Get().SetTop(&Counting);
            return Counting;
        }
        // Lives as long as the fixture; gtest runs TearDown, which restores the saved top layer,
        // before the fixture is destroyed, so the stack is never left pointing at a destroyed
        // layer.
        FCountingLayer Counting;
    };

    // Progress sink for Copy that records every fraction it is polled with and can ask for
    // cancellation.
    class FRecordingProgress final : public ICopyProgress
    {
    public:
        std::vector<float> Fractions;
        int32 StopAfter = -1;
        virtual bool Poll(float Fraction) override
        {
            Fractions.push_back(Fraction);
            // A negative StopAfter never cancels; otherwise the first StopAfter polls continue and
            // the next one returns false, so with StopAfter 2 the third poll cancels.
            return StopAfter < 0 || static_cast<int32>(Fractions.size()) <= StopAfter;
        }
    };
}

TEST_F(FileManager, ReaderReachesTheHandleInAlignedPieces)
{
    WriteNative(Native("r.bin"), Pattern(3000));
    FCountingLayer& Layer = InstallCounting();

    std::unique_ptr<FArchive> Reader(IFileManager::Get().OpenReader(*Path(TEXT("r.bin"))));
    ASSERT_TRUE(Reader);
    EXPECT_TRUE(Reader->IsLoading());
    EXPECT_EQ(Reader->GetTotalSize(), 3000);
    std::string Bytes(3000, '\0');
    // Byte-at-a-time reads expose the reader's internal buffer: each refill asks the handle for
    // 1024 bytes, and the last refill only for what is left, 3000 - 2 * 1024 = 952.
    for (int32 Index = 0; Index < 3000; ++Index)
    {
        Reader->Serialize(&Bytes[Index], 1);
    }
    EXPECT_EQ(Layer.Log.Reads, (std::vector<int64>{1024, 1024, 952}));
    EXPECT_EQ(Bytes, Pattern(3000));
    EXPECT_FALSE(Reader->HasError());

    // One byte at the end copies nothing and marks the archive.
    uint8 Past = 0x5a;
    Reader->Serialize(&Past, 1);
    EXPECT_EQ(Past, 0x5a);
    EXPECT_TRUE(Reader->HasError());
    // Close reports the error that the failed read left on the archive, so it returns false.
    EXPECT_FALSE(Reader->Close());

    // A large read goes to the handle in one piece.
    Layer.Log.Clear();
    Reader.reset(IFileManager::Get().OpenReader(*Path(TEXT("r.bin"))));
    ASSERT_TRUE(Reader);
    std::string Large(2000, '\0');
    // At 2000 bytes the request is larger than the 1024-byte buffer, so the reader passes it to
    // the handle whole instead of splitting it.
    Reader->Serialize(Large.data(), 2000);
    EXPECT_EQ(Layer.Log.Reads, (std::vector<int64>{2000}));
    EXPECT_EQ(Large, Pattern(3000).substr(0, 2000));

    // After a seek the buffer refills only up to the next 1024-byte boundary.
    Layer.Log.Clear();
    // From position 1000 the next boundary is 1024, so the refill asks the handle for 1024 - 1000
    // = 24 bytes.
    Reader->Seek(1000);
    uint8 Byte = 0;
    Reader->Serialize(&Byte, 1);
    EXPECT_EQ(Layer.Log.Reads, (std::vector<int64>{24}));
    EXPECT_EQ(Byte, static_cast<uint8>(Pattern(3000)[1000]));
    // This reader had no failed read, so Close succeeds.
    EXPECT_TRUE(Reader->Close());
}

TEST_F(FileManager, WriterGathersSmallWritesIntoFullBuffers)
{
    FCountingLayer& Layer = InstallCounting();
    const std::string Data = Pattern(5000);
    std::unique_ptr<FArchive> Writer(IFileManager::Get().OpenWriter(*Path(TEXT("w.bin"))));
    ASSERT_TRUE(Writer);
    EXPECT_TRUE(Writer->IsSaving());
    // One hundred 50-byte writes total 5000 bytes; after 81 writes (4050 bytes) the 82nd is split
    // to fill the 4096-byte buffer exactly, which goes to the handle as one write, so only 4096
    // bytes have reached it after the loop.
    for (int32 Index = 0; Index < 100; ++Index)
    {
        Writer->Serialize(const_cast<char*>(Data.data()) + Index * 50, 50);
    }
    EXPECT_EQ(Layer.Log.Writes, (std::vector<int64>{4096}));
    // The position counts bytes still held in the buffer, so it is 5000 although the handle has
    // seen only 4096.
    EXPECT_EQ(Writer->GetPosition(), 5000);
    EXPECT_TRUE(Writer->Close());
    // Close flushes the remaining 5000 - 4096 = 904 bytes.
    EXPECT_EQ(Layer.Log.Writes, (std::vector<int64>{4096, 904}));
    EXPECT_EQ(ReadNative(Native("w.bin")), Data);

    // A write of 4096 bytes or more flushes the buffer and goes straight through.
    Layer.Log.Clear();
    Writer.reset(IFileManager::Get().OpenWriter(*Path(TEXT("w2.bin"))));
    ASSERT_TRUE(Writer);
    Writer->Serialize(const_cast<char*>(Data.data()), 10);
    Writer->Serialize(const_cast<char*>(Data.data()) + 10, 4096);
    // The order, 10 before 4096, shows the buffered bytes leave first, so the file keeps the order
    // the data was written in.
    EXPECT_EQ(Layer.Log.Writes, (std::vector<int64>{10, 4096}));
    EXPECT_EQ(Writer->GetTotalSize(), 4106);
    // Destroying the writer without Close still leaves all 4106 bytes in the file.
    Writer.reset();
    EXPECT_EQ(ReadNative(Native("w2.bin")), Data.substr(0, 4106));
}

TEST_F(FileManager, AppendWriterAddsAfterExistingContents)
{
    WriteNative(Native("log.txt"), "0123456789");
    // With WriteAppend the writer starts at the existing size, 10, so the new bytes follow the old
    // ones.
    std::unique_ptr<FArchive> Writer(IFileManager::Get().OpenWriter(*Path(TEXT("log.txt")), EFileWriteFlags::WriteAppend));
    ASSERT_TRUE(Writer);
    EXPECT_EQ(Writer->GetPosition(), 10);
    char More[] = "abc";
    Writer->Serialize(More, 3);
    EXPECT_TRUE(Writer->Close());
    EXPECT_EQ(ReadNative(Native("log.txt")), "0123456789abc");

    // Without append the file starts over.
    Writer.reset(IFileManager::Get().OpenWriter(*Path(TEXT("log.txt"))));
    ASSERT_TRUE(Writer);
    Writer->Serialize(More, 3);
    Writer.reset();
    EXPECT_EQ(ReadNative(Native("log.txt")), "abc");
}

TEST_F(FileManager, OpenFailuresAndDirectoryCreation)
{
    // A missing file gives a null reader, not an archive in the error state.
    EXPECT_EQ(IFileManager::Get().OpenReader(*Path(TEXT("missing.bin"))), nullptr);

    // The folders a, b and c do not exist yet; opening the writer creates them, and closing
    // without writing leaves an empty file.
    std::unique_ptr<FArchive> Writer(IFileManager::Get().OpenWriter(*Path(TEXT("a/b/c/new.bin"))));
    ASSERT_TRUE(Writer);
    EXPECT_TRUE(Writer->Close());
    EXPECT_TRUE(IFileManager::Get().IsDirectory(*Path(TEXT("a/b/c"))));
    EXPECT_EQ(IFileManager::Get().GetFileSize(*Path(TEXT("a/b/c/new.bin"))), 0);
}

TEST_F(FileManager, ReadNoFailIsFatal)
{
    const FString Missing = Path(TEXT("missing.bin"));
    // EXPECT_EXIT runs the call in a child process; with ReadNoFail the failed open ends that
    // process with exit code 3 and a message naming the file, matched against the pattern.
    EXPECT_EXIT(IFileManager::Get().OpenReader(*Missing, EFileReadFlags::ReadNoFail), testing::ExitedWithCode(3),
        "Failed to read file: .*missing.bin");
}

TEST_F(FileManager, FileWithRecordedDigestIsNeitherWrittenNorDeleted)
{
    // A name unique to this process keeps the process-wide digest table clean for others.
    const std::string Name = "vtprotected" + std::to_string(getpid()) + ".pak";
    // Each entry of the list handed to LoadFileHashes is a file name, a terminating zero and 20
    // bytes, the size of a SHA-1 digest; once the name is listed, the writer and Delete below
    // refuse that file.
    std::string List = Name;
    List.push_back('\0');
    List.append(20, '\x11');
    FSha1Hasher::LoadFileHashes(reinterpret_cast<const uint8*>(List.data()), static_cast<int32>(List.size()), true);

    WriteNative(Native(Name.c_str()), "signed");
    const FString File = Dir + Utf8ToText(Name);
    std::unique_ptr<FArchive> Writer(IFileManager::Get().OpenWriter(*File));
    ASSERT_TRUE(Writer);
    // The writer comes back non-null but already in the error state; the write is dropped, Close
    // fails and Delete refuses, so the original six bytes remain.
    EXPECT_TRUE(Writer->HasError());
    char Data[] = "changed";
    Writer->Serialize(Data, 7);
    EXPECT_FALSE(Writer->Close());
    EXPECT_FALSE(IFileManager::Get().Delete(*File));
    EXPECT_EQ(ReadNative(Native(Name.c_str())), "signed");
}

TEST_F(FileManager, CopyHonoursTheReplaceFlag)
{
    IFileManager& Manager = IFileManager::Get();
    WriteNative(Native("src.txt"), "source");
    WriteNative(Native("dst.txt"), "keep me");

    // Onto itself, in any letter case.
    EXPECT_EQ(Manager.Copy(*Path(TEXT("src.txt")), *Path(TEXT("SRC.txt"))), CopyFailed);

    FRecordingProgress Progress;
    // A null pointer selects the plain copy and the recorder the progress copy, so both paths are
    // checked the same way.
    for (ICopyProgress* WithProgress : {static_cast<ICopyProgress*>(nullptr), static_cast<ICopyProgress*>(&Progress)})
    {
        // With the third argument false an existing destination is not replaced and keeps its
        // contents.
        EXPECT_EQ(Manager.Copy(*Path(TEXT("dst.txt")), *Path(TEXT("src.txt")), false, false, false, WithProgress), CopyFailed);
        EXPECT_EQ(ReadNative(Native("dst.txt")), "keep me");
    }

    // A missing source fails the progress copy; the destination it must not replace stays.
    EXPECT_EQ(Manager.Copy(*Path(TEXT("dst.txt")), *Path(TEXT("nothing.txt")), false, false, false, &Progress), CopyFailed);
    EXPECT_EQ(ReadNative(Native("dst.txt")), "keep me");

    // With the default arguments the existing destination is replaced.
    EXPECT_EQ(Manager.Copy(*Path(TEXT("dst.txt")), *Path(TEXT("src.txt"))), CopyOk);
    EXPECT_EQ(ReadNative(Native("dst.txt")), "source");
    // The missing folder sub is created; with nothing at the destination, the third argument false
    // does not stop the copy.
    EXPECT_EQ(Manager.Copy(*Path(TEXT("sub/new.txt")), *Path(TEXT("src.txt")), false), CopyOk);
    EXPECT_EQ(ReadNative(Native("sub/new.txt")), "source");
}

TEST_F(FileManager, ProgressCopyPollsOncePerChangedPercentage)
{
    struct FCase
    {
        size_t Size;
        std::vector<float> Expected;
    };
    // With 100 bytes the copy ends in one step, so only start and end are polled; the 100000-byte
    // fractions fit steps of 32768 bytes: 32768 of 100000 is 32.768 percent, reported as 0.32,
    // then 65536 gives 0.65, 98304 gives 0.98, and the end adds 1.0.
    const FCase Cases[] = {
        {100, {0.0f, 1.0f}},
        {100000, {0.0f, 0.32f, 0.65f, 0.98f, 1.0f}},
    };
    for (const FCase& Case : Cases)
    {
        WriteNative(Native("big.bin"), Pattern(Case.Size));
        FRecordingProgress Progress;
        EXPECT_EQ(IFileManager::Get().Copy(*Path(TEXT("copy.bin")), *Path(TEXT("big.bin")), true, false, false, &Progress), CopyOk);
        ASSERT_EQ(Progress.Fractions.size(), Case.Expected.size()) << Case.Size;
        for (size_t Index = 0; Index < Case.Expected.size(); ++Index)
        {
            EXPECT_FLOAT_EQ(Progress.Fractions[Index], Case.Expected[Index]) << Case.Size << " poll " << Index;
        }
        EXPECT_EQ(ReadNative(Native("copy.bin")), Pattern(Case.Size));
    }

    // Cancelling part-way removes the partial copy.
    FRecordingProgress Cancel;
    // big.bin still holds the 100000-byte pattern from the last case; the third poll returns
    // false, Copy reports CopyCancelled and the partial destination is gone, so its size is
    // negative.
    Cancel.StopAfter = 2;
    EXPECT_EQ(IFileManager::Get().Copy(*Path(TEXT("cancelled.bin")), *Path(TEXT("big.bin")), true, false, false, &Cancel), CopyCancelled);
    EXPECT_FALSE(IFileManager::Get().GetFileSize(*Path(TEXT("cancelled.bin"))) >= 0);
}

TEST_F(FileManager, MoveReplacesOnlyWhenAsked)
{
    IFileManager& Manager = IFileManager::Get();
    WriteNative(Native("a.txt"), "A");
    WriteNative(Native("b.txt"), "B");

    // With the third argument false the existing a.txt is not replaced, and both files keep their
    // contents.
    EXPECT_FALSE(Manager.Move(*Path(TEXT("b.txt")), *Path(TEXT("a.txt")), false, false, false, true));
    EXPECT_EQ(ReadNative(Native("a.txt")), "A");
    EXPECT_EQ(ReadNative(Native("b.txt")), "B");

    // Onto itself: the file survives.
    EXPECT_FALSE(Manager.Move(*Path(TEXT("a.txt")), *Path(TEXT("a.txt")), true, false, false, true));
    EXPECT_EQ(ReadNative(Native("a.txt")), "A");

    // With replacement allowed the source is gone afterwards, reported as size -1.
    EXPECT_TRUE(Manager.Move(*Path(TEXT("b.txt")), *Path(TEXT("a.txt")), true, false, false, true));
    EXPECT_EQ(ReadNative(Native("b.txt")), "A");
    EXPECT_EQ(Manager.GetFileSize(*Path(TEXT("a.txt"))), -1);

    // The missing folders x and y on the destination path are created by the move.
    EXPECT_TRUE(Manager.Move(*Path(TEXT("x/y/moved.txt")), *Path(TEXT("b.txt")), false, false, false, true));
    EXPECT_EQ(ReadNative(Native("x/y/moved.txt")), "A");
}

TEST_F(FileManager, DeleteAndRemoveDirectoryResults)
{
    IFileManager& Manager = IFileManager::Get();
    struct FCase
    {
        bool bRequireExists;
        bool bExpected;
    };
    for (const FCase& Case : {FCase{false, true}, FCase{true, false}})
    {
        // Deleting a missing file succeeds unless the second argument demands that the file exist.
        EXPECT_EQ(Manager.Delete(*Path(TEXT("missing.txt")), Case.bRequireExists), Case.bExpected);
    }
    // A missing directory counts as removed when the second argument is false.
    EXPECT_TRUE(Manager.RemoveDirectory(*Path(TEXT("missingdir")), false));

    WriteNative(Native("ro.txt"), "x");
    ASSERT_TRUE(Manager.MakeDirectory(*Path(TEXT("tree/inner")), true));
    WriteNative(Native("tree/inner/f.txt"), "x");
    // With the third argument false a non-empty tree is left alone; with it true the tree goes
    // with everything in it.
    EXPECT_FALSE(Manager.RemoveDirectory(*Path(TEXT("tree")), true, false));
    EXPECT_TRUE(Manager.RemoveDirectory(*Path(TEXT("tree")), true, true));
    EXPECT_FALSE(Manager.IsDirectory(*Path(TEXT("tree"))));
    EXPECT_TRUE(Manager.Delete(*Path(TEXT("ro.txt")), true));
}

TEST_F(FileManager, TreeOperationsDoNotFollowLinksOutOfTheTree)
{
    IFileManager& Manager = IFileManager::Get();
    ASSERT_TRUE(Manager.MakeDirectory(*Path(TEXT("outside")), true));
    WriteNative(Native("outside/precious.txt"), "precious");
    ASSERT_TRUE(Manager.MakeDirectory(*Path(TEXT("tree/sub")), true));
    WriteNative(Native("tree/sub/own.txt"), "own");
    // tree/link is a symbolic link to a folder outside the tree.
    ASSERT_EQ(symlink(Native("outside").c_str(), Native("tree/link").c_str()), 0);

    IPlatformFile& Top = FPlatformFileStack::Get().GetTop();
    // The copy takes own.txt but does not descend through the link, so nothing from outside
    // appears under copy.
    EXPECT_TRUE(Top.CopyTree(*Path(TEXT("copy")), *Path(TEXT("tree")), false));
    EXPECT_EQ(ReadNative(Native("copy/sub/own.txt")), "own");
    EXPECT_EQ(Manager.GetFileSize(*Path(TEXT("copy/link/precious.txt"))), -1);

    // Removing the tree removes the link itself but leaves the file it pointed to.
    EXPECT_TRUE(Manager.RemoveDirectory(*Path(TEXT("tree")), true, true));
    EXPECT_FALSE(Manager.IsDirectory(*Path(TEXT("tree"))));
    EXPECT_EQ(ReadNative(Native("outside/precious.txt")), "precious");
}

TEST_F(FileManager, FindNamesListsPlainNames)
{
    IFileManager& Manager = IFileManager::Get();
    WriteNative(Native("one.txt"), "1");
    WriteNative(Native("two.TXT"), "2");
    WriteNative(Native("three.log"), "3");
    ASSERT_TRUE(Manager.MakeDirectory(*Path(TEXT("sub/deeper")), true));
    WriteNative(Native("sub/four.txt"), "4");
    WriteNative(Native("sub/deeper/five.txt"), "5");

    // Converts each name to UTF-8 and sorts, so the comparisons do not depend on listing order.
    auto Sorted = [](TArray<FString> Names)
    {
        std::vector<std::string> Result;
        for (const FString& Name : Names)
        {
            Result.push_back(FWideToUtf8(*Name, Name.Len(), 1).Get());
        }
        std::sort(Result.begin(), Result.end());
        return Result;
    };

    TArray<FString> Found;
    // Names come back without their folder; with files asked for and directories not, sub is
    // absent.
    Manager.FindNames(Found, *Path(TEXT("*.*")), true, false);
    EXPECT_EQ(Sorted(Found), (std::vector<std::string>{"one.txt", "three.log", "two.TXT"}));
    Found.Empty();
    // The extension matches regardless of letter case, so two.TXT is listed.
    Manager.FindNames(Found, *Path(TEXT("*.txt")), true, false);
    EXPECT_EQ(Sorted(Found), (std::vector<std::string>{"one.txt", "two.TXT"}));
    // Directories are listed whatever the wildcard; the list is appended to.
    Manager.FindNames(Found, *Path(TEXT("*.txt")), false, true);
    EXPECT_EQ(Sorted(Found), (std::vector<std::string>{"one.txt", "sub", "two.TXT"}));

    TArray<FString> Recursive;
    Recursive.Add(FString(TEXT("stale")));
    // Unlike FindNames, the recursive form starts from an empty array, so stale is gone, and
    // returns full paths.
    Manager.FindNamesRecursive(Recursive, *Path(TEXT("sub")), TEXT("*.txt"), true, false);
    ASSERT_EQ(Recursive.Num(), 2);
    // A directory's matches come before those of its sub-directories.
    EXPECT_TEXT_EQ(Recursive[0], Path(TEXT("sub/four.txt")));
    EXPECT_TEXT_EQ(Recursive[1], Path(TEXT("sub/deeper/five.txt")));
}

TEST_F(FileManager, TimesAnswerOnlyForFiles)
{
    IFileManager& Manager = IFileManager::Get();
    EXPECT_EQ(Manager.GetAgeSeconds(*Path(TEXT("missing.txt"))), -1.0);
    // The file manager gives a directory 0 ticks, while the platform layer below it gives the same
    // directory a real time.
    EXPECT_EQ(Manager.GetModifiedTime(*Dir).GetTicks(), 0);
    EXPECT_NE(FPlatformFileStack::Get().GetTop().GetModifiedTime(*Dir).GetTicks(), 0);
    // Setting a directory's time through the file manager is refused.
    EXPECT_FALSE(Manager.SetModifiedTime(*Dir, FDateTime(2020, 1, 1)));

    WriteNative(Native("t.txt"), "t");
    EXPECT_TRUE(Manager.SetModifiedTime(*Path(TEXT("t.txt")), FDateTime(2020, 1, 1)));
    EXPECT_EQ(Manager.GetModifiedTime(*Path(TEXT("t.txt"))), FDateTime(2020, 1, 1));
    // The age counts from the time just set, which is more than 365 days of 86400 seconds back.
    EXPECT_GT(Manager.GetAgeSeconds(*Path(TEXT("t.txt"))), 86400.0 * 365);
}

// Tests of the physical platform-file layer and the interface's composite operations, in a
// fresh temporary folder (under $VT_USER_ROOT when set, else /tmp).
#include "HAL/PlatformFile.h"
#include "HAL/Memory.h"
#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    // Paths as UTF-8 for failure messages.
    std::string Utf8(const FString& Text)
    {
        // Gives gtest a readable UTF-8 copy of a path, converted over the string's own length.
        FWideToUtf8 Converted(*Text, Text.Len(), 1);
        return Converted.Get();
    }

    // One visited entry: the path as handed to Visit, and whether it is a folder.
    struct FEntry
    {
        FString Path;
        bool bIsDirectory;
    };

    // Keeps every entry it is given, in visiting order. A StopAfter below zero never stops the
    // walk. With StopAfter = 1, one entry is recorded, then 1 < 1 is false, so Visit returns false
    // and the walk ends.
    class FRecordingVisitor : public IDirectoryVisitor
    {
    public:
        explicit FRecordingVisitor(int32 InStopAfter = -1) : StopAfter(InStopAfter) {}

        virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            Entries.push_back({ FString(FilenameOrDirectory), bIsDirectory });
            return StopAfter < 0 || static_cast<int32>(Entries.size()) < StopAfter;
        }

        // Linear search for an entry whose path matches with letter case and whose kind matches as
        // well.
        bool Has(const FString& Path, bool bIsDirectory) const
        {
            for (const FEntry& Entry : Entries)
            {
                if (Entry.Path.Equals(Path, ESearchCase::CaseSensitive) && Entry.bIsDirectory == bIsDirectory)
                {
                    return true;
                }
            }
            return false;
        }

        std::vector<FEntry> Entries;
        int32 StopAfter;
    };

    class PhysicalPlatformFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // An empty VT_USER_ROOT counts as unset. mkdtemp replaces the six X characters in
            // place, which is why it gets the string's writable buffer.
            const char* Root = std::getenv("VT_USER_ROOT");
            std::string Template = std::string(Root && *Root ? Root : "/tmp") + "/platformfile-XXXXXX";
            ASSERT_NE(mkdtemp(Template.data()), nullptr);
            Dir = FString(Template.c_str());
        }

        void TearDown() override
        {
            // Removes the whole folder; the check fails the test if anything in it could not be
            // deleted.
            EXPECT_TRUE(File.RemoveDirectoryTree(*Dir));
        }

        // Name may hold subfolders, as in src/a/b/deep.txt; nothing here checks that they exist.
        FString Path(const TCHAR* Name) const { return Dir + TEXT("/") + Name; }

        void WriteFile(const TCHAR* Name, const std::string& Contents)
        {
            // The default OpenForWrite arguments replace any existing file. An ASSERT here returns
            // from this helper only, so the calling test keeps running.
            IPlatformFileHandle* Handle = File.OpenForWrite(*Path(Name));
            ASSERT_NE(Handle, nullptr);
            EXPECT_TRUE(Handle->Write(reinterpret_cast<const uint8*>(Contents.data()), static_cast<int64>(Contents.size())));
            delete Handle;
        }

        std::string ReadFile(const TCHAR* Name)
        {
            // A missing file yields "<missing>", which no expected content equals, so the
            // comparison fails with a readable value. An empty file gives an empty string, which
            // relies on a 0-byte read succeeding.
            IPlatformFileHandle* Handle = File.OpenForRead(*Path(Name));
            if (Handle == nullptr)
            {
                return "<missing>";
            }
            std::string Contents(static_cast<std::size_t>(Handle->Size()), '\0');
            EXPECT_TRUE(Handle->Read(reinterpret_cast<uint8*>(Contents.data()), static_cast<int64>(Contents.size())));
            delete Handle;
            return Contents;
        }

        // The bottom layer itself, used with no layer above it; Dir is set for each test in SetUp.
        IPlatformFile& File = FPlatformFile::GetPlatformPhysical();
        FString Dir;
    };

    TEST_F(PhysicalPlatformFile, IsTheBottomLayer)
    {
        EXPECT_EQ(&File, &FPlatformFile::GetPlatformPhysical());
        EXPECT_TRUE(FString(File.GetLayerName()).Equals(TEXT("PhysicalFile"), ESearchCase::CaseSensitive));
        // Nothing lies below it, it accepts being attached over nullptr and wrapping any command
        // line, and it runs with no sandbox.
        EXPECT_EQ(File.GetLower(), nullptr);
        EXPECT_TRUE(File.ShouldWrap(nullptr, TEXT("")));
        EXPECT_TRUE(File.Attach(nullptr, TEXT("")));
        EXPECT_FALSE(File.IsSandboxOn());
    }

    TEST_F(PhysicalPlatformFile, FileAndDirectoryQueries)
    {
        WriteFile(TEXT("f.bin"), "0123456789");
        ASSERT_TRUE(File.MakeDirectory(*Path(TEXT("sub"))));
        struct FCase { FString Path; bool bIsFile; bool bIsDirectory; int64 Size; };
        // F.BIN finds f.bin, so name lookup ignores letter case. A trailing slash still names the
        // folder. GetFileSize is -1 for a folder or a missing path, and an empty path counts as a
        // folder.
        const FCase Cases[] = {
            { Path(TEXT("f.bin")),   true,  false, 10 },
            { Path(TEXT("F.BIN")),   true,  false, 10 },
            { Path(TEXT("sub")),     false, true,  -1 },
            { Path(TEXT("sub/")),    false, true,  -1 },
            { Path(TEXT("missing")), false, false, -1 },
            { FString(),             false, true,  -1 },
        };
        for (const FCase& C : Cases)
        {
            EXPECT_EQ(File.IsFile(*C.Path), C.bIsFile) << Utf8(C.Path);
            EXPECT_EQ(File.IsDirectory(*C.Path), C.bIsDirectory) << Utf8(C.Path);
            EXPECT_EQ(File.GetFileSize(*C.Path), C.Size) << Utf8(C.Path);
        }
        // Making an existing directory succeeds; a file in the way does not.
        EXPECT_TRUE(File.MakeDirectory(*Path(TEXT("sub"))));
        // A parent folder that does not exist is not created.
        EXPECT_FALSE(File.MakeDirectory(*Path(TEXT("missing/deeper"))));
    }

    TEST_F(PhysicalPlatformFile, AppendKeepsContentsButStartsAtZero)
    {
        WriteFile(TEXT("f"), "0123456789");
        IPlatformFileHandle* Handle = File.OpenForWrite(*Path(TEXT("f")), true, false);
        ASSERT_NE(Handle, nullptr);
        // Append does not move the handle to the end: it starts at 0, and asking for Size leaves
        // it there.
        EXPECT_EQ(Handle->Position(), 0);
        EXPECT_EQ(Handle->Size(), 10);
        EXPECT_EQ(Handle->Position(), 0);   // Size goes back to where the handle stood
        // Worked through: "abc" overwrites bytes 0..2 of "0123456789", SeekFromEnd(-1) reaches 9,
        // SeekFromEnd(0) reaches 10, and "Z" is added there, giving "abc3456789Z".
        EXPECT_TRUE(Handle->Write(reinterpret_cast<const uint8*>("abc"), 3));
        EXPECT_TRUE(Handle->SeekFromEnd(-1));
        EXPECT_EQ(Handle->Position(), 9);
        EXPECT_TRUE(Handle->SeekFromEnd(0));
        EXPECT_TRUE(Handle->Write(reinterpret_cast<const uint8*>("Z"), 1));
        delete Handle;
        EXPECT_EQ(ReadFile(TEXT("f")), "abc3456789Z");

        // Without append the file is replaced.
        Handle = File.OpenForWrite(*Path(TEXT("f")));
        ASSERT_NE(Handle, nullptr);
        EXPECT_EQ(Handle->Size(), 0);
        delete Handle;
        EXPECT_EQ(File.GetFileSize(*Path(TEXT("f"))), 0);
    }

    TEST_F(PhysicalPlatformFile, OpenWriterExcludesOtherHandles)
    {
        // Readers share reading only, so they are refused while any writer is open, whether
        // or not the writer allowed reading; readers do not exclude each other.
        WriteFile(TEXT("f"), "x");
        // Each writer is opened with append so the content "x" survives every round.
        for (const bool bAllowRead : { false, true })
        {
            IPlatformFileHandle* Writer = File.OpenForWrite(*Path(TEXT("f")), true, bAllowRead);
            ASSERT_NE(Writer, nullptr);
            EXPECT_EQ(File.OpenForRead(*Path(TEXT("f"))), nullptr) << bAllowRead;
            EXPECT_EQ(File.OpenForWrite(*Path(TEXT("f")), true, true), nullptr) << bAllowRead;
            delete Writer;
        }
        IPlatformFileHandle* ReaderA = File.OpenForRead(*Path(TEXT("f")));
        IPlatformFileHandle* ReaderB = File.OpenForRead(*Path(TEXT("f")));
        EXPECT_NE(ReaderA, nullptr);
        EXPECT_NE(ReaderB, nullptr);
        // A writer is refused while readers are open. It asked for no append, so the unchanged "x"
        // below also shows that the refused open emptied nothing.
        EXPECT_EQ(File.OpenForWrite(*Path(TEXT("f")), false, true), nullptr);
        delete ReaderA;
        delete ReaderB;
        EXPECT_EQ(ReadFile(TEXT("f")), "x");
    }

    TEST_F(PhysicalPlatformFile, LargeTransfersCrossPieceBoundaries)
    {
        // 3 MiB + 5 bytes: three whole pieces and a short one, with a pattern that shows a
        // piece written or read at the wrong offset.
        const int64 Size = 3 * 1024 * 1024 + 5;
        uint8* Source = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(Size)));
        uint8* Back = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(Size + 1)));
        for (int64 Index = 0; Index < Size; ++Index)
        {
            Source[Index] = static_cast<uint8>((Index * 7 + Index / 1048576) & 0xFF);
        }
        IPlatformFileHandle* Writer = File.OpenForWrite(*Path(TEXT("big")));
        ASSERT_NE(Writer, nullptr);
        // All 3 MiB + 5 bytes must land in order; a zero-byte write still succeeds.
        EXPECT_TRUE(Writer->Write(Source, Size));
        EXPECT_TRUE(Writer->Write(Source, 0));
        delete Writer;
        EXPECT_EQ(File.GetFileSize(*Path(TEXT("big"))), Size);

        IPlatformFileHandle* Reader = File.OpenForRead(*Path(TEXT("big")));
        ASSERT_NE(Reader, nullptr);
        EXPECT_TRUE(Reader->Read(Back, Size));
        EXPECT_EQ(std::memcmp(Source, Back, static_cast<std::size_t>(Size)), 0);
        // Past the end: the read fails; the bytes that existed were still transferred.
        EXPECT_TRUE(Reader->SeekTo(Size - 2));
        Back[0] = Back[1] = 0;
        // Only two bytes remain from Size - 2, so a 3-byte read fails, yet Back[0] still receives
        // the byte at Size - 2.
        EXPECT_FALSE(Reader->Read(Back, 3));
        EXPECT_EQ(Back[0], Source[Size - 2]);
        // Zero bytes may be read even at the end; a negative seek fails, and a handle opened for
        // reading refuses writes.
        EXPECT_TRUE(Reader->Read(Back, 0));
        EXPECT_FALSE(Reader->SeekTo(-1));
        EXPECT_FALSE(Reader->Write(Source, 1));
        delete Reader;
        FMemory::Free(Source);
        FMemory::Free(Back);

        EXPECT_EQ(File.OpenForRead(*Path(TEXT("missing"))), nullptr);
        // Opening for writing does not create a missing folder.
        EXPECT_EQ(File.OpenForWrite(*Path(TEXT("missing/f"))), nullptr);
    }

    TEST_F(PhysicalPlatformFile, MoveDeleteAndReadOnly)
    {
        WriteFile(TEXT("a"), "A");
        WriteFile(TEXT("b"), "B");
        // MoveFile takes the destination first and will not replace an existing file, so b keeps
        // "B"; the next call moves a to c.
        EXPECT_FALSE(File.MoveFile(*Path(TEXT("b")), *Path(TEXT("a"))));
        EXPECT_EQ(ReadFile(TEXT("b")), "B");
        EXPECT_TRUE(File.MoveFile(*Path(TEXT("c")), *Path(TEXT("a"))));
        EXPECT_FALSE(File.IsFile(*Path(TEXT("a"))));
        EXPECT_EQ(ReadFile(TEXT("c")), "A");

        EXPECT_FALSE(File.IsReadOnly(*Path(TEXT("c"))));
        // A missing path reports as not read-only.
        EXPECT_FALSE(File.IsReadOnly(*Path(TEXT("missing"))));
        EXPECT_TRUE(File.SetReadOnly(*Path(TEXT("c")), true));
        EXPECT_TRUE(File.IsReadOnly(*Path(TEXT("c"))));
        // While read-only, the file can be neither opened for writing nor deleted. Clearing the
        // flag allows both again, and a second delete fails once the file is gone.
        EXPECT_EQ(File.OpenForWrite(*Path(TEXT("c"))), nullptr);
        EXPECT_FALSE(File.DeleteFile(*Path(TEXT("c"))));
        EXPECT_TRUE(File.SetReadOnly(*Path(TEXT("c")), false));
        EXPECT_FALSE(File.IsReadOnly(*Path(TEXT("c"))));
        EXPECT_TRUE(File.DeleteFile(*Path(TEXT("c"))));
        EXPECT_FALSE(File.DeleteFile(*Path(TEXT("c"))));
        // The flag cannot be set on a path that no longer exists.
        EXPECT_FALSE(File.SetReadOnly(*Path(TEXT("c")), true));
    }

    TEST_F(PhysicalPlatformFile, TimeStampsInWholeSeconds)
    {
        // A missing path gives zero ticks for both times, and setting a time on it does not create
        // it.
        EXPECT_EQ(File.GetModifiedTime(*Path(TEXT("missing"))).GetTicks(), 0);
        EXPECT_EQ(File.GetAccessedTime(*Path(TEXT("missing"))).GetTicks(), 0);
        File.SetModifiedTime(*Path(TEXT("missing")), FDateTime(2001, 2, 3));
        EXPECT_FALSE(File.IsFile(*Path(TEXT("missing"))));

        WriteFile(TEXT("f"), "x");
        // Read first so the test can show that setting the modified time leaves the access time as
        // it was.
        const FDateTime AccessedBefore = File.GetAccessedTime(*Path(TEXT("f")));
        const FDateTime Wanted(2009, 2, 13, 23, 31, 30, 750);
        File.SetModifiedTime(*Path(TEXT("f")), Wanted);
        // The milliseconds are dropped; the access time stays.
        EXPECT_EQ(File.GetModifiedTime(*Path(TEXT("f"))), FDateTime(2009, 2, 13, 23, 31, 30));
        EXPECT_EQ(File.GetAccessedTime(*Path(TEXT("f"))), AccessedBefore);
    }

    TEST_F(PhysicalPlatformFile, VisitDirectoryListsOneLevel)
    {
        FRecordingVisitor Missing;
        // A missing folder fails and reports nothing; an empty folder succeeds with no entries.
        EXPECT_FALSE(File.VisitDirectory(*Path(TEXT("missing")), Missing));
        EXPECT_TRUE(Missing.Entries.empty());

        ASSERT_TRUE(File.MakeDirectory(*Path(TEXT("empty"))));
        FRecordingVisitor Empty;
        EXPECT_TRUE(File.VisitDirectory(*Path(TEXT("empty")), Empty));
        EXPECT_TRUE(Empty.Entries.empty());

        WriteFile(TEXT("One.txt"), "1");
        WriteFile(TEXT("empty/inner"), "2");
        // Entry paths keep the directory as the caller wrote it, with one separator.
        const FString Written = Dir + TEXT("/");
        FRecordingVisitor All;
        EXPECT_TRUE(File.VisitDirectory(*Written, All));
        // Only the top level is listed: two entries, and empty/inner is not among them.
        EXPECT_EQ(All.Entries.size(), 2u);
        EXPECT_TRUE(All.Has(Written + TEXT("One.txt"), false));
        EXPECT_TRUE(All.Has(Written + TEXT("empty"), true));

        FRecordingVisitor Stop(1);
        // When the visitor asks to stop, VisitDirectory returns false after that one entry.
        EXPECT_FALSE(File.VisitDirectory(*Dir, Stop));
        EXPECT_EQ(Stop.Entries.size(), 1u);
    }

    TEST_F(PhysicalPlatformFile, NameAsStoredRestoresCase)
    {
        ASSERT_TRUE(File.MakeDirectory(*Path(TEXT("Data"))));
        WriteFile(TEXT("Data/Level.Map"), "m");
        struct FCase { const TCHAR* Asked; const TCHAR* Stored; };
        // Each path component takes its stored case, and a backslash is read as a separator and
        // given back as '/'. A missing last component is dropped, so the deepest existing folder,
        // Data, comes back.
        const FCase Cases[] = {
            { TEXT("data/level.map"),  TEXT("Data/Level.Map") },
            { TEXT("DATA/missing.txt"), TEXT("Data") },
            { TEXT("data\\LEVEL.MAP"), TEXT("Data/Level.Map") },
        };
        for (const FCase& C : Cases)
        {
            const FString Stored = File.GetNameAsStored(*Path(C.Asked));
            EXPECT_TRUE(Stored.Equals(Path(C.Stored), ESearchCase::CaseSensitive)) << Utf8(Stored);
        }
    }

    TEST_F(PhysicalPlatformFile, TreeOperations)
    {
        // A trailing slash is accepted and every missing level is created.
        ASSERT_TRUE(File.MakeDirectoryTree(*Path(TEXT("src/a/b/"))));
        EXPECT_TRUE(File.IsDirectory(*Path(TEXT("src/a/b"))));
        WriteFile(TEXT("src/top.txt"), "top");
        WriteFile(TEXT("src/a/b/deep.txt"), "deep");
        WriteFile(TEXT("src/a/empty.txt"), "");
        ASSERT_TRUE(File.SetReadOnly(*Path(TEXT("src/a/b/deep.txt")), true));

        // Depth first: a directory comes before its contents.
        FRecordingVisitor Tree;
        EXPECT_TRUE(File.VisitDirectoryTree(*Path(TEXT("src")), Tree));
        // The five entries are top.txt, a, a/b, a/b/deep.txt and a/empty.txt, so the walk reaches
        // every level.
        EXPECT_EQ(Tree.Entries.size(), 5u);
        int32 DirectoryIndex = -1;
        int32 DeepIndex = -1;
        // Each index keeps the last entry that matches its path; a/b must come before
        // a/b/deep.txt.
        for (int32 Index = 0; Index < static_cast<int32>(Tree.Entries.size()); ++Index)
        {
            DirectoryIndex = Tree.Entries[Index].Path.Equals(Path(TEXT("src/a/b")), ESearchCase::CaseSensitive) ? Index : DirectoryIndex;
            DeepIndex = Tree.Entries[Index].Path.Equals(Path(TEXT("src/a/b/deep.txt")), ESearchCase::CaseSensitive) ? Index : DeepIndex;
        }
        EXPECT_GE(DirectoryIndex, 0);
        EXPECT_GT(DeepIndex, DirectoryIndex);

        // CopyTree takes the destination first; empty files are copied too, and a missing source
        // fails.
        ASSERT_TRUE(File.CopyTree(*Path(TEXT("dst")), *Path(TEXT("src")), false));
        EXPECT_EQ(ReadFile(TEXT("dst/top.txt")), "top");
        EXPECT_EQ(ReadFile(TEXT("dst/a/b/deep.txt")), "deep");
        EXPECT_EQ(ReadFile(TEXT("dst/a/empty.txt")), "");
        EXPECT_FALSE(File.CopyTree(*Path(TEXT("dst2")), *Path(TEXT("nosrc")), false));

        // Read-only files are cleared before they are deleted.
        EXPECT_TRUE(File.RemoveDirectoryTree(*Path(TEXT("src"))));
        EXPECT_FALSE(File.IsDirectory(*Path(TEXT("src"))));
        // RemoveDirectory removes only an empty folder: dst still holds files, so the call fails
        // and dst stays.
        EXPECT_FALSE(File.RemoveDirectory(*Path(TEXT("dst"))));
        EXPECT_TRUE(File.IsDirectory(*Path(TEXT("dst"))));
    }

    // Removing a folder answers whether no folder is left at the path, for every state the
    // path can be in, and sees a folder made after an earlier call.
    TEST_F(PhysicalPlatformFile, RemoveDirectoryAnswersWhetherAFolderIsLeft)
    {
        WriteFile(TEXT("file.txt"), "f");
        ASSERT_TRUE(File.MakeDirectory(*Path(TEXT("Full"))));
        WriteFile(TEXT("Full/inner.txt"), "i");
        ASSERT_TRUE(File.MakeDirectory(*Path(TEXT("Empty"))));
        struct FCase
        {
            const TCHAR* Name;
            bool bResult;
            bool bFolderAfter;
        };
        // bResult is true whenever no folder is left, so a missing path, a path under a missing
        // folder, a file and a path under a file all succeed, and the file is untouched (its size
        // is still 1 below). "empty" removes the folder made as "Empty", so the lookup ignores
        // case; only the non-empty Full fails.
        const FCase Cases[] = {
            { TEXT("missing"), true, false },
            { TEXT("missing/deeper"), true, false },
            { TEXT("file.txt"), true, false },
            { TEXT("file.txt/below"), true, false },
            { TEXT("Full"), false, true },
            { TEXT("empty"), true, false },
        };
        for (const FCase& C : Cases)
        {
            EXPECT_EQ(File.RemoveDirectory(*Path(C.Name)), C.bResult) << testing::PrintToString(FString(C.Name));
            EXPECT_EQ(File.IsDirectory(*Path(C.Name)), C.bFolderAfter) << testing::PrintToString(FString(C.Name));
        }
        EXPECT_EQ(File.GetFileSize(*Path(TEXT("file.txt"))), 1);
        // The empty path, which the queries test treats as a folder, is not removed.
        EXPECT_FALSE(File.RemoveDirectory(TEXT("")));

        ASSERT_TRUE(File.MakeDirectory(*Path(TEXT("missing"))));
        ASSERT_TRUE(File.MakeDirectory(*Path(TEXT("missing/deeper"))));
        // Folders made after the earlier calls are seen. missing now holds deeper, so it stays.
        // deeper is then removed through a different-case spelling, after which missing is empty
        // and goes.
        EXPECT_FALSE(File.RemoveDirectory(*Path(TEXT("missing"))));
        EXPECT_TRUE(File.RemoveDirectory(*Path(TEXT("MISSING/deeper"))));
        EXPECT_TRUE(File.RemoveDirectory(*Path(TEXT("missing"))));
        EXPECT_FALSE(File.IsDirectory(*Path(TEXT("missing"))));
    }
}

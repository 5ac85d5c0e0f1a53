// The sandbox layer over the physical layer, in a tree made under a temporary directory:
// <root>/QVX is the game folder, <root>/QVX/Saved/Sandboxes holds the sandboxes.
#include "SandboxFileLayer.h"

#include "HAL/PlatformFile.h"
#include "HAL/PlatformProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Widens each byte to one TCHAR, which is enough for the ASCII paths mkdtemp produces.
    FString FromUtf8(const char* Text)
    {
        FString Result;
        for (const char* At = Text; *At; ++At)
        {
            Result.AppendChar(static_cast<TCHAR>(static_cast<unsigned char>(*At)));
        }
        return Result;
    }

    // Narrows each character by truncation so gtest can compare and print paths as std::string.
    std::string ToAscii(const FString& Text)
    {
        std::string Result;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            Result.push_back(static_cast<char>(Text[Index]));
        }
        return Result;
    }

    class FCollectingVisitor : public IDirectoryVisitor
    {
    public:
        bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            // A trailing '/' marks directories, so sorted listings tell 'Sub/' apart from a file
            // named 'Sub'.
            Entries.push_back(ToAscii(FilenameOrDirectory) + (bIsDirectory ? "/" : ""));
            return true;
        }
        std::vector<std::string> Entries;
    };

    class SandboxFileLayerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // mkdtemp replaces the X's and creates a fresh directory, keeping runs from sharing
            // files.
            char Template[] = "/tmp/SandboxFileTestXXXXXX";
            ASSERT_NE(mkdtemp(Template), nullptr);
            // Root and Game end in '/', Sandboxes does not, which is why expectations add '/Test/'
            // to Sandboxes.
            Root = FromUtf8(Template) + TEXT("/");
            Game = Root + TEXT("QVX/");
            Sandboxes = Game + TEXT("Saved/Sandboxes");
            ASSERT_TRUE(Physical.MakeDirectoryTree(*(Game + TEXT("Content"))));
            ASSERT_TRUE(Physical.MakeDirectoryTree(*Sandboxes));
        }

        void TearDown() override
        {
            // Removing the whole tree through the physical layer also removes every sandbox made
            // during the test.
            Physical.RemoveDirectoryTree(*Root);
        }

        FSandboxDirectories Directories() const
        {
            FSandboxDirectories Result;
            Result.RootDir = Root;
            Result.GameDir = Game;
            Result.SandboxesDir = Sandboxes;
            // The saved folder lies outside the game folder, so the cooked sandbox exists only
            // when a test creates Root/UserSaved/Cooked/... itself.
            Result.GameSavedDir = Root + TEXT("UserSaved/");
            return Result;
        }

        // A layer attached with the given command line, not serving the whole process.
        FSandboxFileLayer& Attach(const TCHAR* CommandLine, bool* bOutAttached = nullptr)
        {
            // Each layer lives behind a unique_ptr in Layers, so references returned by earlier
            // calls stay valid as the vector grows; these layers do not serve the entire engine,
            // so Attach neither falls back to the cooked sandbox nor adds a subprocess argument.
            Layers.push_back(std::make_unique<FSandboxFileLayer>(false, Directories()));
            const bool bAttached = Layers.back()->Attach(&Physical, CommandLine);
            if (bOutAttached)
            {
                *bOutAttached = bAttached;
            }
            return *Layers.back();
        }

        static bool WriteText(IPlatformFile& File, const FString& Path, const char* Text)
        {
            // Parents are created first because OpenForWrite does not make directories; through a
            // layer they are made in the sandbox.
            File.MakeDirectoryTree(*FPathHelpers_GetPath(Path));
            IPlatformFileHandle* Handle = File.OpenForWrite(*Path);
            if (!Handle)
            {
                return false;
            }
            const bool bWritten = Handle->Write(reinterpret_cast<const uint8*>(Text), static_cast<int64>(std::strlen(Text)));
            delete Handle;
            return bWritten;
        }

        static std::string ReadText(IPlatformFile& File, const FString& Path)
        {
            IPlatformFileHandle* Handle = File.OpenForRead(*Path);
            if (!Handle)
            {
                // Distinct markers tell a file that cannot be opened from one whose read failed.
                return "<missing>";
            }
            std::string Result(static_cast<size_t>(Handle->Size()), '\0');
            const bool bRead = Handle->Read(reinterpret_cast<uint8*>(Result.data()), static_cast<int64>(Result.size()));
            delete Handle;
            return bRead ? Result : "<unreadable>";
        }

        static FString FPathHelpers_GetPath(const FString& Path)
        {
            // Text before the last '/', or empty when there is none.
            const int32 Slash = Path.FindLastChar('/');
            return Slash == INDEX_NONE ? FString() : Path.Left(Slash);
        }

        IPlatformFile& Physical = FPlatformFile::GetPlatformPhysical();
        FString Root;
        FString Game;
        FString Sandboxes;
        std::vector<std::unique_ptr<FSandboxFileLayer>> Layers;
    };
}

TEST_F(SandboxFileLayerTest, NamedSandboxLiesUnderTheSandboxesFolder)
{
    bool bAttached = false;
    // The switch is followed by other text; the test expects the value to end at the comma and
    // name sandbox 'Test'.
    FSandboxFileLayer& Layer = Attach(TEXT("-Game -Sandbox=Test,other -x"), &bAttached);
    EXPECT_TRUE(bAttached);
    EXPECT_EQ(ToAscii(Layer.GetSandboxDirectory()), ToAscii(Sandboxes + TEXT("/Test/")));
    // A game path lands under a QVX subfolder of the sandbox, while a root path below lands
    // directly under it.
    EXPECT_EQ(ToAscii(Layer.ToSandboxPath(*(Game + TEXT("Content/a.txt")))), ToAscii(Sandboxes + TEXT("/Test/QVX/Content/a.txt")));
    EXPECT_EQ(ToAscii(Layer.ToSandboxPath(*(Root + TEXT("Engine/b.ini")))), ToAscii(Sandboxes + TEXT("/Test/Engine/b.ini")));

    // Lowercase 'user' still selects the documents folder.
    FSandboxFileLayer& User = Attach(TEXT("-Sandbox=user"));
    EXPECT_EQ(ToAscii(User.GetSandboxDirectory()), ToAscii(FPlatformProcess::GetUserDocumentsDir() + TEXT("My Games/VT4/")));

    FSandboxFileLayer& Unique = Attach(TEXT("-Sandbox=Unique"));
    const FString UniqueDirectory = Unique.GetSandboxDirectory();
    ASSERT_TRUE(UniqueDirectory.StartsWith(Sandboxes + TEXT("/")));
    // Strips the sandboxes prefix with its '/', and the trailing '/', leaving only the generated
    // name.
    const FString Name = UniqueDirectory.Mid(Sandboxes.Len() + 1, UniqueDirectory.Len() - Sandboxes.Len() - 2);
    EXPECT_EQ(Name.Len(), 32) << ToAscii(UniqueDirectory);
    // A second Unique attach must produce a different folder.
    EXPECT_NE(ToAscii(Attach(TEXT("-Sandbox=Unique")).GetSandboxDirectory()), ToAscii(UniqueDirectory));
}

TEST_F(SandboxFileLayerTest, WritesLandInTheSandboxAndReadsFallBackToRealFiles)
{
    const FString Real = Game + TEXT("Content/a.txt");
    ASSERT_TRUE(WriteText(Physical, Real, "real"));
    FSandboxFileLayer& Layer = Attach(TEXT("-Sandbox=Test"));
    const FString Copy = Layer.ToSandboxPath(*Real);

    // Before any write, reads fall through to the real file, and reading does not create a sandbox
    // copy.
    EXPECT_TRUE(Layer.IsFile(*Real));
    EXPECT_EQ(Layer.GetFileSize(*Real), 4);
    EXPECT_EQ(ReadText(Layer, Real), "real");
    EXPECT_FALSE(Physical.IsFile(*Copy));

    // Writing makes a copy; the real file keeps 'real' while the layer now reads 'sandboxed' (9
    // bytes).
    ASSERT_TRUE(WriteText(Layer, Real, "sandboxed"));
    EXPECT_EQ(ReadText(Physical, Real), "real");
    EXPECT_EQ(ReadText(Physical, Copy), "sandboxed");
    EXPECT_EQ(ReadText(Layer, Real), "sandboxed");
    EXPECT_EQ(Layer.GetFileSize(*Real), 9);
    EXPECT_EQ(ToAscii(Layer.ToExternalReadPath(*Real)), ToAscii(Copy));

    // A file made only through the layer exists only in the sandbox.
    const FString New = Game + TEXT("Content/Deep/new.txt");
    // WriteText's MakeDirectoryTree goes through the layer, so Deep exists only in the sandbox yet
    // the layer reports it as a directory.
    ASSERT_TRUE(WriteText(Layer, New, "new"));
    EXPECT_FALSE(Physical.IsFile(*New));
    EXPECT_TRUE(Layer.IsFile(*New));
    EXPECT_TRUE(Layer.IsDirectory(*(Game + TEXT("Content/Deep"))));
    EXPECT_FALSE(Physical.IsDirectory(*(Game + TEXT("Content/Deep"))));
}

TEST_F(SandboxFileLayerTest, RealFilesAreNeverDeletedMovedOrChanged)
{
    const FString Real = Game + TEXT("Content/a.txt");
    ASSERT_TRUE(WriteText(Physical, Real, "real"));
    FSandboxFileLayer& Layer = Attach(TEXT("-Sandbox=Test"));

    // DeleteFile reports success without touching the real file, while MoveFile and SetReadOnly
    // report false.
    EXPECT_TRUE(Layer.DeleteFile(*Real));
    EXPECT_TRUE(Physical.IsFile(*Real));
    EXPECT_FALSE(Layer.MoveFile(*(Game + TEXT("Content/moved.txt")), *Real));
    EXPECT_TRUE(Physical.IsFile(*Real));
    EXPECT_FALSE(Physical.IsFile(*(Game + TEXT("Content/moved.txt"))));
    EXPECT_FALSE(Layer.SetReadOnly(*Real, true));
    EXPECT_FALSE(Physical.IsReadOnly(*Real));

    // With a sandbox copy the same calls act on the copy only.
    ASSERT_TRUE(WriteText(Layer, Real, "copy"));
    EXPECT_TRUE(Layer.MoveFile(*(Game + TEXT("Content/moved.txt")), *Real));
    EXPECT_EQ(ReadText(Layer, Game + TEXT("Content/moved.txt")), "copy");
    EXPECT_FALSE(Physical.IsFile(*(Game + TEXT("Content/moved.txt"))));
    EXPECT_EQ(ReadText(Layer, Real), "real");
    EXPECT_TRUE(Layer.DeleteFile(*(Game + TEXT("Content/moved.txt"))));
    EXPECT_FALSE(Layer.IsFile(*(Game + TEXT("Content/moved.txt"))));
    EXPECT_TRUE(Physical.IsFile(*Real));
}

TEST_F(SandboxFileLayerTest, ListingsMergeSandboxAndRealEntriesOnce)
{
    const FString Content = Game + TEXT("Content");
    // both.txt exists in both places and must be listed once; real.txt exists only for real.
    ASSERT_TRUE(WriteText(Physical, Content + TEXT("/both.txt"), "real"));
    ASSERT_TRUE(WriteText(Physical, Content + TEXT("/real.txt"), "real"));
    FSandboxFileLayer& Layer = Attach(TEXT("-Sandbox=Test"));
    ASSERT_TRUE(WriteText(Layer, Content + TEXT("/both.txt"), "copy"));
    // Sub and only.txt exist only in the sandbox but must appear under their real names.
    ASSERT_TRUE(WriteText(Layer, Content + TEXT("/Sub/only.txt"), "copy"));

    FCollectingVisitor Flat;
    EXPECT_TRUE(Layer.VisitDirectory(*Content, Flat));
    std::sort(Flat.Entries.begin(), Flat.Entries.end());
    const std::string Prefix = ToAscii(Content) + "/";
    EXPECT_EQ(Flat.Entries, (std::vector<std::string>{Prefix + "Sub/", Prefix + "both.txt", Prefix + "real.txt"}));

    FCollectingVisitor Tree;
    EXPECT_TRUE(Layer.VisitDirectoryTree(*Content, Tree));
    std::sort(Tree.Entries.begin(), Tree.Entries.end());
    EXPECT_EQ(Tree.Entries,
        (std::vector<std::string>{Prefix + "Sub/", Prefix + "Sub/only.txt", Prefix + "both.txt", Prefix + "real.txt"}));
}

TEST_F(SandboxFileLayerTest, WipeEmptiesOnlyTheSandbox)
{
    const FString Real = Game + TEXT("Content/a.txt");
    ASSERT_TRUE(WriteText(Physical, Real, "real"));
    FSandboxFileLayer& First = Attach(TEXT("-Sandbox=Test"));
    ASSERT_TRUE(WriteText(First, Real, "copy"));
    ASSERT_TRUE(WriteText(First, Game + TEXT("Content/Sub/b.txt"), "copy"));
    // A read-only sandbox file checks that the wipe clears the flag before deleting.
    ASSERT_TRUE(First.SetReadOnly(*(Game + TEXT("Content/Sub/b.txt")), true));
    // A second sandbox over the same real file must survive wiping 'Test'.
    FSandboxFileLayer& Other = Attach(TEXT("-Sandbox=Other"));
    ASSERT_TRUE(WriteText(Other, Real, "other"));

    bool bAttached = false;
    // Uppercase WIPE is accepted; afterwards the Test folder is gone and reads fall back to the
    // real file.
    FSandboxFileLayer& Wiped = Attach(TEXT("-Sandbox=Test:WIPE"), &bAttached);
    EXPECT_TRUE(bAttached);
    EXPECT_EQ(ToAscii(Wiped.GetSandboxDirectory()), ToAscii(Sandboxes + TEXT("/Test/")));
    EXPECT_FALSE(Physical.IsDirectory(*(Sandboxes + TEXT("/Test"))));
    EXPECT_EQ(ReadText(Wiped, Real), "real");
    EXPECT_EQ(ReadText(Physical, Real), "real");
    EXPECT_EQ(ReadText(Other, Real), "other");
}

TEST_F(SandboxFileLayerTest, SandboxNamesThatLeaveTheSandboxesFolderAreRefused)
{
    // Files a wipe of each refused name would reach.
    const FString SavedCanary = Game + TEXT("Saved/keep.txt");
    const FString VictimCanary = Root + TEXT("Victim/keep.txt");
    const FString ContentCanary = Game + TEXT("Content/keep.txt");
    ASSERT_TRUE(WriteText(Physical, SavedCanary, "keep"));
    ASSERT_TRUE(WriteText(Physical, VictimCanary, "keep"));
    ASSERT_TRUE(WriteText(Physical, ContentCanary, "keep"));

    // Covers parent steps, separators of both kinds, '.' and '...', drive forms, absolute paths,
    // the game folder and a network path.
    const FString BadNames[] = {
        TEXT(".."),
        TEXT("../"),
        TEXT("../Victim"),
        TEXT("..\\..\\Content"),
        TEXT("../../Content"),
        TEXT("a/../../.."),
        TEXT("Test/../.."),
        TEXT("."),
        TEXT("..."),
        TEXT("a/b"),
        TEXT("a\\b"),
        TEXT("C:/Temp/SB"),
        TEXT("C:"),
        Root + TEXT("Victim"),
        Game,
        TEXT("//server/share"),
    };
    for (const FString& Name : BadNames)
    {
        // Each name is tried both with ':wipe' and plain.
        for (const TCHAR* Option : {TEXT(":wipe"), TEXT("")})
        {
            const FString CommandLine = FString(TEXT("-Sandbox=")) + Name + Option;
            // Starts true so a false result proves Attach reported the refusal.
            bool bAttached = true;
            FSandboxFileLayer& Layer = Attach(*CommandLine, &bAttached);
            EXPECT_FALSE(bAttached) << ToAscii(CommandLine);
            EXPECT_TRUE(Layer.GetSandboxDirectory().IsEmpty()) << ToAscii(CommandLine) << " -> " << ToAscii(Layer.GetSandboxDirectory());
        }
    }
    EXPECT_TRUE(Physical.IsFile(*SavedCanary));
    EXPECT_TRUE(Physical.IsFile(*VictimCanary));
    EXPECT_TRUE(Physical.IsFile(*ContentCanary));
    // The sandboxes folder itself must also remain.
    EXPECT_TRUE(Physical.IsDirectory(*Sandboxes));
}

TEST_F(SandboxFileLayerTest, DisabledLayerPassesPathsThrough)
{
    const FString Real = Game + TEXT("Content/a.txt");
    ASSERT_TRUE(WriteText(Physical, Real, "real"));
    FSandboxFileLayer& Layer = Attach(TEXT("-Sandbox=Test"));
    Layer.EnableSandbox(false);
    EXPECT_FALSE(Layer.IsSandboxOn());
    // With the sandbox off, ToSandboxPath gives back the path itself and writes change the real
    // file.
    EXPECT_EQ(ToAscii(Layer.ToSandboxPath(*Real)), ToAscii(Real));
    EXPECT_EQ(ReadText(Layer, Real), "real");
    ASSERT_TRUE(WriteText(Layer, Real, "changed"));
    EXPECT_EQ(ReadText(Physical, Real), "changed");
}

TEST_F(SandboxFileLayerTest, WrapsWhenNamedOrWhenTheCookedSandboxExists)
{
    FSandboxFileLayer Layer(true, Directories());
    // With no switch and no cooked folder yet, an entire-engine layer does not wrap, while a named
    // sandbox makes it wrap.
    EXPECT_FALSE(Layer.ShouldWrap(&Physical, TEXT("-Game")));
    EXPECT_TRUE(Layer.ShouldWrap(&Physical, TEXT("-Game -Sandbox=Test")));
    // Creates the cooked sandbox under the test's saved folder so the no-switch case now wraps.
    ASSERT_TRUE(Physical.MakeDirectoryTree(*(Root + TEXT("UserSaved/Cooked/VidadovEdOzizuv"))));
    EXPECT_TRUE(Layer.ShouldWrap(&Physical, TEXT("-Game")));

    FSandboxFileLayer PartOnly(false, Directories());
    // A layer not serving the entire engine ignores the cooked folder.
    EXPECT_FALSE(PartOnly.ShouldWrap(&Physical, TEXT("-Game")));
}

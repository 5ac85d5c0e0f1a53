// Remote ini files: which files are remote, reads and writes through a private pool and job
// table, the time-out, queued writes, the local copy and the value escapes. Files live in a
// fresh folder under $VT_USER_ROOT (or /tmp), which is also the remote path prefix.
#include "CoreGlobals.h"
#include "CoreTestHelpers.h"
#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/ThreadPool.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigFile.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"
#include "Misc/RemoteConfigIni.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    // Holds the pool's only thread until opened, so that jobs queued behind it stay unfinished.
    class FGateWork : public FPoolWork
    {
    public:
        // Both events are created with true and trigger only once each; Finished fires from either
        // Execute or Discard, so TearDown's wait returns whether the pool ran the gate or dropped
        // it.
        FGateWork()
            : Open(FPlatformProcess::CreateSynchEvent(true))
            , Finished(FPlatformProcess::CreateSynchEvent(true))
        {
        }
        ~FGateWork() override
        {
            delete Open;
            delete Finished;
        }
        // The pool has a single worker thread, so while Execute waits on Open every job submitted
        // after the gate stays queued and unfinished.
        void Execute() override { Open->Wait(); Finished->Trigger(); }
        // Triggering Finished here keeps TearDown from hanging when the pool drops the gate
        // without running it.
        void Discard() override { Finished->Trigger(); }

        FEvent* Open;
        FEvent* Finished;
    };

    // Collects every base ini name the stores pass to their rebuild callback; it is global, so
    // SetUp empties it before each test.
    TArray<FString> GRebuiltTypes;
    void RecordRebuild(const TCHAR* BaseIniName) { GRebuiltTypes.Add(BaseIniName); }

    const TCHAR* const SettingsPath = TEXT("RemoteTest/Engine.ini");

    class FRemoteConfigTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const char* Root = std::getenv("VT_USER_ROOT");
            // An unset or empty VT_USER_ROOT falls back to /tmp; mkdtemp replaces the six X
            // characters in place, giving a folder such as /tmp/remoteconfig- followed by six
            // unique characters.
            std::string Template = std::string(Root && *Root ? Root : "/tmp") + "/remoteconfig-XXXXXX";
            // mkdtemp writes the chosen name into Template's own buffer, so the next line reads
            // the created path from Template.
            ASSERT_NE(mkdtemp(Template.data()), nullptr);
            Dir = FString(Template.c_str());
            // One thread is what lets BlockPool stall every later job behind a single gate.
            ASSERT_TRUE(Pool->Create(1));
            GRebuiltTypes.Empty();
        }

        void TearDown() override
        {
            // The gate is opened before anything is deleted so that jobs queued behind it can run
            // and finish; waiting on Finished makes sure the pool is done with the gate before it
            // is freed.
            if (Gate)
            {
                Gate->Open->Trigger();
                Gate->Finished->Wait();
            }
            // Jobs first (the table waits for them), then the pool and the gate.
            delete Tasks;
            delete Pool;
            delete Gate;
            // Local and remote files both live under Dir, so this one removal clears everything a
            // test wrote.
            IFileManager::Get().RemoveDirectory(*Dir, false, true);
        }

        // Settings of section "RemoteConfiguration" in an in-memory engine ini.
        void SetSettings(const TCHAR* Lines)
        {
            FConfigFile File;
            // The prefix is the test folder, so remote paths land inside it; the caller's keys
            // follow the two fixed ones, e.g. "IniToLoad=Engine\n" gives a section with
            // ConfigPathPrefix=<Dir>, ConfigPathSuffix=Cfg and IniToLoad=Engine.
            File.ParsePlainText(FString(TEXT("[RemoteConfiguration]\nConfigPathPrefix=")) + Dir + TEXT("\nConfigPathSuffix=Cfg\n") + Lines);
            Settings.Add(SettingsPath, std::move(File));
        }

        FRemoteIniStore* NewStore()
        {
            // Tasks is dereferenced here, so a store made after Tasks is replaced uses the new
            // table; each store is kept in Stores and freed by the destructor.
            Stores.Add(new FRemoteIniStore(&Settings, SettingsPath, &RecordRebuild, *Tasks, Pool));
            return Stores.Last();
        }

        void BlockPool()
        {
            // Must be called before StartRead so the read job queues behind the gate and stays
            // unfinished until Open is triggered.
            Gate = new FGateWork();
            Pool->Submit(Gate);
        }

        void Write(const FString& Path, const TCHAR* Text)
        {
            // Creates the file's parent folders first, since Local, Base and remote paths sit in
            // subfolders that do not exist yet.
            IFileManager::Get().MakeDirectory(*FPathHelpers::GetPath(Path), true);
            ASSERT_TRUE(FFileContents::SaveString(FString(Text), *Path));
        }

        FString Read(const FString& Path)
        {
            FString Text;
            // On failure the path is printed and an empty string is returned, so the comparison
            // that follows fails too.
            EXPECT_TRUE(FFileContents::LoadString(Text, *Path)) << testing::PrintToString(Path);
            return Text;
        }

        // Runs after TearDown and frees every store NewStore created.
        ~FRemoteConfigTest() override
        {
            for (FRemoteIniStore* Store : Stores)
            {
                delete Store;
            }
        }

        FString Dir;
        FConfigCacheIni Settings{EConfigCacheKind::InMemory};
        FThreadPool* Pool = FThreadPool::New();
        FRemoteIniTaskTable* Tasks = new FRemoteIniTaskTable();
        FGateWork* Gate = nullptr;
        TArray<FRemoteIniStore*> Stores;
    };
}

TEST_F(FRemoteConfigTest, RemoteFilesFollowTheSettings)
{
    struct FCase
    {
        const TCHAR* Settings;
        const TCHAR* File;
        bool bRemote;
    };
    const FCase Cases[] = {
        { TEXT("IniToLoad=engine\n"), TEXT("C:/Cfg/Engine.ini"), true },
        { TEXT("IniToLoad=Game\nIniToLoad=ENGINE\n"), TEXT("Saved/Config/engine.ini"), true },
        { TEXT("IniToLoad=Engine\n"), TEXT("C:/Cfg/Game.ini"), false },
        { TEXT("IniToLoad=Engine\nEnabled=False\n"), TEXT("C:/Cfg/Engine.ini"), false },
        { TEXT(""), TEXT("C:/Cfg/Engine.ini"), false },
    };
    // Each case makes a new store, because a store keeps the settings it first saw; matching
    // ignores the directory and letter case, and any of several IniToLoad lines can match.
    for (const FCase& Case : Cases)
    {
        SetSettings(Case.Settings);
        FRemoteIniStore* Store = NewStore();
        EXPECT_EQ(Store->IsRemoteIni(Case.File), Case.bRemote) << testing::PrintToString(FString(Case.Settings));
        // For a store that has not read anything, NeedsRead answers the same as IsRemoteIni.
        EXPECT_EQ(Store->NeedsRead(Case.File), Case.bRemote) << testing::PrintToString(FString(Case.Settings));
    }
}

TEST_F(FRemoteConfigTest, SettingsAreTakenOnceTheEngineIniIsLoaded)
{
    FRemoteIniStore* Store = NewStore();
    // No settings exist at SettingsPath yet, so nothing is remote, and this answer is not kept:
    // the next check sees the settings added afterwards.
    EXPECT_FALSE(Store->IsRemoteIni(TEXT("Engine.ini")));
    SetSettings(TEXT("IniToLoad=Engine\n"));
    EXPECT_TRUE(Store->IsRemoteIni(TEXT("Engine.ini")));
    // Read once: a later change of the settings is not seen.
    Settings.SetString(TEXT("RemoteConfiguration"), TEXT("Enabled"), TEXT("False"), SettingsPath);
    EXPECT_TRUE(Store->IsRemoteIni(TEXT("Engine.ini")));
}

TEST_F(FRemoteConfigTest, RemotePathIsMadeFromSettingsLoginGameAndBaseName)
{
    SetSettings(TEXT("IniToLoad=Engine\n"));
    FRemoteIniStore* Store = NewStore();
    // The path is prefix, login name, suffix, game name, then the file's base name with its local
    // folder dropped; e.g. login u and game G give <Dir>/u/Cfg/G/Engine.ini.
    const FString Expected = FString::Printf(TEXT("%s/%s/Cfg/%s/Engine.ini"), *Dir, FPlatformProcess::GetLoginName(false), GProcessGameName);
    EXPECT_TEXT_EQ(Store->MakeRemotePath(TEXT("C:/Cfg/Engine.ini")), Expected);
}

TEST_F(FRemoteConfigTest, WrittenIniIsReadBackWithinTheTimeout)
{
    SetSettings(TEXT("IniToLoad=Engine\nTimeout=30\n"));
    const FString Local = Dir + TEXT("/Local/Engine.ini");
    Write(Local, TEXT("[Core]\nWhere=Local\n"));

    // First run: nothing remote yet, so the read fails and the local file is used.
    FRemoteIniStore* First = NewStore();
    ASSERT_TRUE(First->NeedsRead(Local));
    EXPECT_TRUE(First->StartRead(Local, TEXT("Engine")));
    // StartRead creates the record, so the same file never needs a second read.
    EXPECT_FALSE(First->NeedsRead(Local));
    // No remote file exists yet, so the read fails, and Timeout=30 lets the wait see the finished
    // job.
    First->WaitForRead(Local);
    ASSERT_NE(First->FindRecord(Local), nullptr);
    EXPECT_TRUE(First->FindRecord(Local)->bFailed);
    EXPECT_TRUE(First->FindRecord(Local)->bProcessed);
    EXPECT_TRUE(UsesLocalIni(Local, nullptr, First));
    // The rebuild callback fires once per processed read, with the base name given to StartRead.
    ASSERT_EQ(GRebuiltTypes.Num(), 1);
    EXPECT_TEXT_EQ(GRebuiltTypes[0], TEXT("Engine"));

    // The save goes to the remote copy.
    EXPECT_TRUE(First->StartWrite(Local, TEXT("[Core]\nWhere=Remote\n")));
    ASSERT_TRUE(Tasks->WaitUntilDone(Local, 30.0));
    const FString RemotePath = First->MakeRemotePath(Local);
    EXPECT_TEXT_EQ(Read(RemotePath), TEXT("[Core]\nWhere=Remote\n"));

    // Next run, with a job table of its own: the remote text is read and preferred over the
    // local file.
    delete Tasks;
    Tasks = new FRemoteIniTaskTable();
    FRemoteIniStore* Second = NewStore();
    ASSERT_TRUE(Second->StartRead(Local, TEXT("Engine")));
    Second->WaitForRead(Local);
    const FRemoteIniRecord* Record = Second->FindRecord(Local);
    ASSERT_NE(Record, nullptr);
    EXPECT_FALSE(Record->bFailed);
    EXPECT_TRUE(Record->bProcessed);
    EXPECT_TEXT_EQ(Record->BaseIniName, TEXT("Engine"));
    EXPECT_FALSE(UsesLocalIni(Local, nullptr, Second));
    // The path comparison ignores case, while a different file path still falls back to the local
    // file.
    EXPECT_FALSE(UsesLocalIni(Local, *Local.ToUpper(), Second));
    EXPECT_TRUE(UsesLocalIni(Local, TEXT("Other/Engine.ini"), Second));

    FConfigFile Built;
    ReadIniContents(Local, *Local, Built, true, false, Second);
    FString Where;
    EXPECT_TRUE(Built.GetString(TEXT("Core"), TEXT("Where"), Where));
    EXPECT_TEXT_EQ(Where, TEXT("Remote"));

    // A layer other than the file itself is still read from disk, merged over the contents.
    const FString BaseLayer = Dir + TEXT("/Base/BaseEngine.ini");
    Write(BaseLayer, TEXT("[Core]\nWhere=Base\n"));
    // Only the file itself is swapped for the remote text; BaseEngine.ini comes from disk and its
    // Where=Base replaces Remote in Built.
    ReadIniContents(Local, *BaseLayer, Built, false, true, Second);
    EXPECT_TRUE(Built.GetString(TEXT("Core"), TEXT("Where"), Where));
    EXPECT_TEXT_EQ(Where, TEXT("Base"));

    // The local file is kept beside itself once the remote text is in use.
    CopyLocalIni(Local, Second);
    EXPECT_TEXT_EQ(Read(Dir + TEXT("/Local/Engine_Local.ini")), TEXT("[Core]\nWhere=Local\n"));
}

TEST_F(FRemoteConfigTest, ReadNotDoneInTimeFailsAndFallsBackToTheLocalFile)
{
    // No "Timeout" key: the wait gives up at once unless the job is already done.
    SetSettings(TEXT("IniToLoad=Engine\n"));
    const FString Local = Dir + TEXT("/Local/Engine.ini");
    Write(Local, TEXT("[Core]\nWhere=Local\n"));
    FRemoteIniStore* Store = NewStore();
    // The remote file exists, so the failure below comes only from the wait timing out.
    Write(Store->MakeRemotePath(Local), TEXT("[Core]\nWhere=Remote\n"));

    BlockPool();
    ASSERT_TRUE(Store->StartRead(Local, TEXT("Engine")));
    // A negative timeout means WaitForRead does not wait for an unfinished job.
    EXPECT_LT(Store->GetTimeout(), 0.0f);
    EXPECT_FALSE(Store->IsReadDone(Local));
    // A second read while the job runs starts nothing.
    EXPECT_FALSE(Tasks->BeginTask(Local, Store->MakeRemotePath(Local), *Store->FindRecord(Local), nullptr, true, Pool));

    // The job is still behind the gate, so this wait gives up at once and marks the record failed
    // and processed.
    Store->WaitForRead(Local);
    const FRemoteIniRecord* Record = Store->FindRecord(Local);
    ASSERT_NE(Record, nullptr);
    EXPECT_TRUE(Record->bFailed);
    EXPECT_TRUE(Record->bProcessed);
    EXPECT_TRUE(UsesLocalIni(Local, nullptr, Store));

    FConfigFile Built;
    ReadIniContents(Local, *Local, Built, true, false, Store);
    FString Where;
    EXPECT_TRUE(Built.GetString(TEXT("Core"), TEXT("Where"), Where));
    EXPECT_TEXT_EQ(Where, TEXT("Local"));

    // The late result is never taken, and no local copy is made for a failed read.
    Gate->Open->Trigger();
    ASSERT_TRUE(Tasks->WaitUntilDone(Local, 30.0));
    // The record is already processed, so waiting again after the job finishes does not take its
    // result.
    Store->WaitForRead(Local);
    EXPECT_TRUE(Store->FindRecord(Local)->bFailed);
    CopyLocalIni(Local, Store);
    // A negative size means the copy does not exist.
    EXPECT_LT(IFileManager::Get().GetFileSize(*(Dir + TEXT("/Local/Engine_Local.ini"))), 0);
}

TEST_F(FRemoteConfigTest, WritesAskedForWhileAJobRunsAreWrittenAfterIt)
{
    SetSettings(TEXT("IniToLoad=Game\n"));
    const FString Local = Dir + TEXT("/Local/Game.ini");
    FRemoteIniStore* Store = NewStore();
    const FString RemotePath = Store->MakeRemotePath(Local);

    // Without a record there is nothing to write.
    EXPECT_TRUE(Store->StartWrite(Local, TEXT("[A]\nB=0\n")));
    EXPECT_TRUE(Tasks->IsDone(Local));
    EXPECT_LT(IFileManager::Get().GetFileSize(*RemotePath), 0);

    BlockPool();
    ASSERT_TRUE(Store->StartRead(Local, TEXT("Game")));
    // With a job running, writes are queued and StartWrite returns false.
    EXPECT_FALSE(Store->StartWrite(Local, TEXT("[A]\nB=1\n")));
    EXPECT_FALSE(Store->StartWrite(Local, TEXT("[a]\nb=1\n")));
    EXPECT_FALSE(Tasks->HasPendingWrite(Dir + TEXT("/Local/Other.ini"), false, FString()));
    // The path is matched case-insensitively, and after the lower-case text was queued the pending
    // check still finds "[A]\nB=1\n".
    EXPECT_TRUE(Tasks->HasPendingWrite(Local.ToUpper(), true, TEXT("[A]\nB=1\n")));
    EXPECT_FALSE(Tasks->HasPendingWrite(Local, true, TEXT("[A]\nB=2\n")));
    EXPECT_FALSE(Store->StartWrite(Local, TEXT("[A]\nB=2\n")));
    EXPECT_TRUE(Tasks->HasPendingWrite(Local, true, TEXT("[A]\nB=2\n")));

    Gate->Open->Trigger();
    ASSERT_TRUE(Tasks->WaitUntilDone(Local, 30.0));
    // Both queued texts were written in order; the read's result is unchanged by them.
    EXPECT_TEXT_EQ(Read(RemotePath), TEXT("[A]\nB=2\n"));
    EXPECT_FALSE(Tasks->HasPendingWrite(Local, false, FString()));
    FRemoteIniRecord Taken;
    // The read ran before any remote file existed, so its result is a failure.
    EXPECT_FALSE(Tasks->TakeResult(Local, Taken));
    EXPECT_TRUE(Taken.bFailed);
}

TEST_F(FRemoteConfigTest, EmptyTextIsNeverWritten)
{
    SetSettings(TEXT("IniToLoad=Game\nTimeout=30\n"));
    const FString Local = Dir + TEXT("/Local/Game.ini");
    FRemoteIniStore* Store = NewStore();
    const FString RemotePath = Store->MakeRemotePath(Local);
    Write(RemotePath, TEXT("[Kept]\nA=1\n"));
    ASSERT_TRUE(Store->StartRead(Local, TEXT("Game")));
    Store->WaitForRead(Local);

    // An empty text is accepted, but the remote file keeps its earlier contents.
    EXPECT_TRUE(Store->StartWrite(Local, FString()));
    ASSERT_TRUE(Tasks->WaitUntilDone(Local, 30.0));
    EXPECT_TEXT_EQ(Read(RemotePath), TEXT("[Kept]\nA=1\n"));
}

TEST_F(FRemoteConfigTest, LocalCopyNameDropsTheIniExtension)
{
    SetSettings(TEXT("IniToLoad=Game\nIniToLoad=Settings\nTimeout=30\n"));
    FRemoteIniStore* Store = NewStore();
    struct FCase
    {
        FString File;
        FString Copy;
    };
    // A trailing .ini is removed before _Local.ini is appended: Game.ini becomes Game_Local.ini,
    // while Settings with no extension becomes Settings_Local.ini.
    const FCase Cases[] = {
        { Dir + TEXT("/Cfg/Game.ini"), Dir + TEXT("/Cfg/Game_Local.ini") },
        { Dir + TEXT("/Cfg/Settings"), Dir + TEXT("/Cfg/Settings_Local.ini") },
    };
    for (const FCase& Case : Cases)
    {
        Write(Case.File, TEXT("[Local]\nA=1\n"));
        Write(Store->MakeRemotePath(Case.File), TEXT("[Remote]\nA=2\n"));
        // Records are kept per file path, so the second case's read is not blocked by the first
        // case's record.
        ASSERT_TRUE(Store->StartRead(Case.File, TEXT("Game")));
        Store->WaitForRead(Case.File);
        ASSERT_FALSE(Store->FindRecord(Case.File)->bFailed);
        CopyLocalIni(Case.File, Store);
        EXPECT_TEXT_EQ(Read(Case.Copy), TEXT("[Local]\nA=1\n"));
    }
}

TEST(RemoteConfigEscapes, SpecialCharactersRoundTrip)
{
    struct FCase
    {
        const TCHAR* Plain;
        const TCHAR* Stored;
    };
    // Each special character is stored as a named token between tildes; text without them,
    // including the empty string, passes unchanged.
    const FCase Cases[] = {
        { TEXT("a/b|c"), TEXT("a~Forwardslash~b~Bar~c") },
        { TEXT("\\{\"x\"}"), TEXT("~Backslash~~OpenBracket~~Quote~x~Quote~~CloseBracket~") },
        { TEXT("plain text"), TEXT("plain text") },
        { TEXT(""), TEXT("") },
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_TEXT_EQ(EscapeIniChars(Case.Plain), Case.Stored);
        EXPECT_TEXT_EQ(UnescapeIniChars(Case.Stored), Case.Plain);
    }
    // Token names are matched regardless of case when unescaping.
    EXPECT_TEXT_EQ(UnescapeIniChars(TEXT("x~bar~y~QUOTE~")), TEXT("x|y\""));
}

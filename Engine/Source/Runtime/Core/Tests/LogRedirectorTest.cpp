// The global log's routing: devices in order, lines of other threads held back until the
// master thread writes or flushes, the panic paths, shutdown and the backlog. Each test
// uses a redirector of its own, constructed on the test thread, which is its master.
#include "CoreTestHelpers.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "Misc/LogRedirector.h"

#include <thread>

namespace
{
    // One record per Write call, so tests can check the verbosity and category that arrived
    // alongside the text.
    struct FCapturedLine
    {
        FString Text;
        ELogVerbosity::Type Verbosity;
        FName Category;
    };

    // Records everything it is sent. bAnyThread is what IsUsableFromAnyThread reports, and the
    // panic, shutdown and master-switch tests use it to split devices into two groups.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        explicit FCaptureDevice(bool bInAnyThread = false) : bAnyThread(bInAnyThread) {}

        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            Lines.Add(FCapturedLine{ FString(Text), Verbosity, Category });
        }
        virtual void Flush() override { ++FlushCount; }
        virtual void Shutdown() override { ++ShutdownCount; }
        virtual bool IsUsableFromAnyThread() const override { return bAnyThread; }

        // The texts received, joined by '|'.
        FString Joined() const
        {
            // Produces "a|b" for the lines "a" and "b". An empty line leaves nothing between two
            // separators, so the texts "one", "", "three" join as "one||three".
            FString Out;
            for (int32 Index = 0; Index < Lines.Num(); ++Index)
            {
                if (Index > 0)
                {
                    Out += TEXT("|");
                }
                Out += Lines[Index].Text;
            }
            return Out;
        }

        TArray<FCapturedLine> Lines;
        int32 FlushCount = 0;
        int32 ShutdownCount = 0;
        bool bAnyThread;
    };

    // Runs the body on another thread and waits for it to end.
    template <typename BodyType>
    void RunOnWorker(BodyType Body)
    {
        // Joining before returning means every write of the body has happened before the test
        // looks at the device. A std::thread destroyed while still joinable would end the process.
        std::thread Worker(Body);
        Worker.join();
    }
}

TEST(LogRedirector, LinesBeforeAnyDeviceComeOutFirstInOrder)
{
    FLogRedirector Log;
    Log.Write(TEXT("one"), ELogVerbosity::Log, FName());
    // The null text is expected to arrive as an empty line, which gives the "||" checked below.
    Log.Write(nullptr, ELogVerbosity::Warning, FName(TEXT("LogTemp")));

    FCaptureDevice Device;
    Log.AddDevice(&Device);
    // Adding a device does not deliver the earlier lines on its own; they come out at the next
    // write from the master thread.
    EXPECT_EQ(Device.Lines.Num(), 0);

    Log.Write(TEXT("three"), ELogVerbosity::Error, FName());
    ASSERT_EQ(Device.Lines.Num(), 3);
    EXPECT_TEXT_EQ(Device.Joined(), TEXT("one||three"));
    EXPECT_EQ(Device.Lines[1].Verbosity, ELogVerbosity::Warning);
    EXPECT_EQ(Device.Lines[1].Category, FName(TEXT("LogTemp")));
    EXPECT_EQ(Device.Lines[2].Verbosity, ELogVerbosity::Error);
}

TEST(LogRedirector, DeviceListIgnoresNullAndDuplicates)
{
    FLogRedirector Log;
    FCaptureDevice First;
    FCaptureDevice Second;
    // The null device is ignored and the second add of First is not a second entry, so one write
    // gives each device exactly one line.
    Log.AddDevice(nullptr);
    Log.AddDevice(&First);
    Log.AddDevice(&Second);
    Log.AddDevice(&First);
    EXPECT_TRUE(Log.HasDevice(&First));

    Log.Write(TEXT("a"), ELogVerbosity::Log, FName());
    EXPECT_EQ(First.Lines.Num(), 1);
    EXPECT_EQ(Second.Lines.Num(), 1);

    Log.RemoveDevice(&First);
    EXPECT_FALSE(Log.HasDevice(&First));
    Log.Write(TEXT("b"), ELogVerbosity::Log, FName());
    // After removal, First keeps only what it got before and misses "b".
    EXPECT_TEXT_EQ(First.Joined(), TEXT("a"));
    EXPECT_TEXT_EQ(Second.Joined(), TEXT("a|b"));
}

TEST(LogRedirector, WorkerLinesWaitForTheMasterThread)
{
    FLogRedirector Log;
    FCaptureDevice Device;
    Log.AddDevice(&Device);

    RunOnWorker([&Log] {
        Log.Write(TEXT("w1"), ELogVerbosity::Log, FName());
        Log.Write(TEXT("w2"), ELogVerbosity::Warning, FName());
        // A flush on a thread other than the master changes nothing.
        Log.Flush();
    });
    // Both worker lines are held. The worker's Flush reached no device, so FlushCount is still 0.
    EXPECT_EQ(Device.Lines.Num(), 0);
    EXPECT_EQ(Device.FlushCount, 0);

    // The master's write first emits the held lines in their order, then its own line, as the join
    // "w1|w2|m" shows.
    Log.Write(TEXT("m"), ELogVerbosity::Log, FName());
    EXPECT_TEXT_EQ(Device.Joined(), TEXT("w1|w2|m"));
    EXPECT_EQ(Device.Lines[1].Verbosity, ELogVerbosity::Warning);

    RunOnWorker([&Log] { Log.Write(TEXT("w3"), ELogVerbosity::Log, FName()); });
    // A master Flush delivers the held "w3" and also flushes each device once.
    Log.Flush();
    EXPECT_TEXT_EQ(Device.Joined(), TEXT("w1|w2|m|w3"));
    EXPECT_EQ(Device.FlushCount, 1);
}

TEST(LogRedirector, FlushThreadedLinesWorksFromAnyThread)
{
    FLogRedirector Log;
    FCaptureDevice Device;
    Log.AddDevice(&Device);

    RunOnWorker([&Log] { Log.Write(TEXT("held"), ELogVerbosity::Log, FName()); });
    // The held line is delivered although neither worker is the master thread.
    RunOnWorker([&Log] { Log.FlushThreadedLines(); });
    EXPECT_TEXT_EQ(Device.Joined(), TEXT("held"));

    // Flushed lines are gone from the held-back list.
    Log.FlushThreadedLines();
    // Still one line: the second call has nothing left to deliver.
    EXPECT_EQ(Device.Lines.Num(), 1);
}

TEST(LogRedirector, LinesFromManyWorkersAllArriveOnce)
{
    FLogRedirector Log;
    FCaptureDevice Device;
    Log.AddDevice(&Device);

    const int32 ThreadCount = 4;
    const int32 LinesPerThread = 200;
    // Each thread is created with new so all four run at once before the first join.
    TArray<std::thread*> Workers;
    for (int32 Thread = 0; Thread < ThreadCount; ++Thread)
    {
        Workers.Add(new std::thread([&Log, Thread] {
            for (int32 Index = 0; Index < LinesPerThread; ++Index)
            {
                Log.Write(*FString::Printf(TEXT("%d:%d"), Thread, Index), ELogVerbosity::Log, FName());
            }
        }));
    }
    for (std::thread* Worker : Workers)
    {
        Worker->join();
        delete Worker;
    }
    Log.Flush();

    ASSERT_EQ(Device.Lines.Num(), ThreadCount * LinesPerThread);
    // Each thread's lines keep their own order.
    int32 Next[ThreadCount] = {};
    for (const FCapturedLine& Line : Device.Lines)
    {
        // Atoi stops at the colon, so "2:17" gives thread 2, and the text after the colon gives
        // 17. Next[Thread]++ requires 0, 1, 2, … per thread, but how the threads interleave is not
        // checked.
        const int32 Thread = FCharStringOps::Atoi(*Line.Text);
        const TCHAR* Colon = FCharStringOps::Strchr(*Line.Text, ':');
        ASSERT_NE(Colon, nullptr);
        EXPECT_EQ(FCharStringOps::Atoi(Colon + 1), Next[Thread]++);
    }
}

TEST(LogRedirector, PanicFlushReachesOnlyAnyThreadDevices)
{
    FLogRedirector Log;
    FCaptureDevice MasterOnly;
    FCaptureDevice AnyThread(true);
    Log.AddDevice(&MasterOnly);
    Log.AddDevice(&AnyThread);

    RunOnWorker([&Log] { Log.Write(TEXT("crash line"), ELogVerbosity::Error, FName()); });
    // The worker's held line goes only to the device that reports any-thread use.
    Log.PanicFlushThreadedLines();
    EXPECT_TEXT_EQ(AnyThread.Joined(), TEXT("crash line"));

    // The line is lost for the other device: it never arrives later.
    Log.Flush();
    EXPECT_EQ(MasterOnly.Lines.Num(), 0);
}

TEST(LogRedirector, SetCurrentThreadAsMasterMovesTheWriteThrough)
{
    FLogRedirector Log;
    FCaptureDevice Device;
    FCaptureDevice AnyThread(true);
    Log.AddDevice(&Device);
    Log.AddDevice(&AnyThread);

    FEvent* Handed = FPlatformProcess::CreateSynchEvent(false);
    FEvent* Written = FPlatformProcess::CreateSynchEvent(false);
    // The worker takes the master role and signals Handed. After that, the old master's write at
    // 216 is held like a worker's line, which is why the device is still empty at 217.
    std::thread Worker([&] {
        Log.SetCurrentThreadAsMaster();
        Handed->Trigger();
        Written->Wait();
        // The new master writes straight through, after the held-back line of the old one.
        Log.Write(TEXT("from worker"), ELogVerbosity::Log, FName());
    });
    Handed->Wait();
    Log.Write(TEXT("from old master"), ELogVerbosity::Log, FName());
    EXPECT_EQ(Device.Lines.Num(), 0);
    // Only after this trigger does the new master write, and that write emits the held line first.
    Written->Trigger();
    Worker.join();
    delete Handed;
    delete Written;

    EXPECT_TEXT_EQ(Device.Joined(), TEXT("from old master|from worker"));
    EXPECT_TEXT_EQ(AnyThread.Joined(), TEXT("from old master|from worker"));
}

TEST(LogRedirector, ShutdownEndsEveryDevice)
{
    FLogRedirector Log;
    FCaptureDevice MasterOnly;
    FCaptureDevice AnyThread(true);
    Log.AddDevice(&MasterOnly);
    Log.AddDevice(&AnyThread);

    RunOnWorker([&Log] { Log.Write(TEXT("late"), ELogVerbosity::Log, FName()); });
    // Every device's Shutdown runs once, the held "late" line reaches the any-thread device first,
    // and the devices are removed from the list.
    Log.Shutdown();
    EXPECT_EQ(MasterOnly.ShutdownCount, 1);
    EXPECT_EQ(AnyThread.ShutdownCount, 1);
    EXPECT_TEXT_EQ(AnyThread.Joined(), TEXT("late"));
    EXPECT_FALSE(Log.HasDevice(&AnyThread));

    // Accepted, and never written anywhere.
    Log.Write(TEXT("after"), ELogVerbosity::Log, FName());
    Log.Flush();
    Log.FlushThreadedLines();
    EXPECT_EQ(MasterOnly.Lines.Num(), 0);
    // AnyThread still holds only "late", so nothing written after shutdown reached it.
    EXPECT_EQ(AnyThread.Lines.Num(), 1);
}

TEST(LogRedirector, BacklogRecordsUntilSwitchedOff)
{
    FLogRedirector Log;
    // Written before recording starts, so it is not in the replay.
    Log.Write(TEXT("before"), ELogVerbosity::Log, FName());
    Log.EnableBacklog(true);
    Log.Write(TEXT("b1"), ELogVerbosity::Log, FName());
    // Worker lines are recorded as well, with their category.
    RunOnWorker([&Log] { Log.Write(TEXT("b2"), ELogVerbosity::Display, FName(TEXT("LogInit"))); });

    FCaptureDevice Late;
    // Replays the recorded lines into a device that was never added to the log.
    Log.ReplayBacklog(&Late);
    EXPECT_TEXT_EQ(Late.Joined(), TEXT("b1|b2"));
    EXPECT_EQ(Late.Lines[1].Category, FName(TEXT("LogInit")));

    // Turning the backlog off discards what it held, so a later replay writes nothing.
    Log.EnableBacklog(false);
    FCaptureDevice AfterOff;
    Log.ReplayBacklog(&AfterOff);
    EXPECT_EQ(AfterOff.Lines.Num(), 0);
}

TEST(LogRedirector, DeviceMayWriteBackIntoTheLog)
{
    // A device that answers each line with one of its own through the same log.
    class FEchoDevice : public FCaptureDevice
    {
    public:
        explicit FEchoDevice(FLogRedirector& InLog) : Log(InLog) {}
        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            FCaptureDevice::Write(Text, Verbosity, Category);
            // Echo lines are Verbose and are not echoed again. Without this check each echo would
            // call Write into the log without end.
            if (Verbosity != ELogVerbosity::Verbose)
            {
                Log.Write(*(FString(TEXT("echo ")) + Text), ELogVerbosity::Verbose, Category);
            }
        }
        FLogRedirector& Log;
    };

    FLogRedirector Log;
    FEchoDevice Echo(Log);
    Log.AddDevice(&Echo);
    RunOnWorker([&Log] { Log.Write(TEXT("w"), ELogVerbosity::Log, FName()); });
    Log.Write(TEXT("m"), ELogVerbosity::Log, FName());
    // Each echo arrives right after the line that caused it, including the held worker line
    // emitted during the master's write.
    EXPECT_TEXT_EQ(Echo.Joined(), TEXT("w|echo w|m|echo m"));
}

TEST(LogRedirector, HeldBackLinesAreBoundedAndTheDropIsReported)
{
    const int32 MaxLines = FLogRedirector::MaxHeldBackLines;
    // Big gets HalfChars + 1 characters, so two of them pass the character bound. If the bound
    // were 1000, each would be 501 characters long, 1002 together.
    const int32 HalfChars = static_cast<int32>(FLogRedirector::MaxHeldBackChars / 2);
    FString Big;
    Big.Reserve(HalfChars + 1);
    for (int32 Index = 0; Index <= HalfChars; ++Index)
    {
        Big.AppendChar(TEXT('x'));
    }
    struct FCase
    {
        const char* Name;
        int32 Count;          // lines written before any device exists
        bool bBig;            // each line longer than half the character bound
        int32 ExpectedKept;   // the newest lines that survive
    };
    // Case 2 keeps MaxLines and drops 2 × MaxLines + 5. Case 3 keeps only the newest big line and
    // drops 2.
    const FCase Cases[] = {
        { "at the line bound", MaxLines, false, MaxLines },
        { "past the line bound", 3 * MaxLines + 5, false, MaxLines },
        { "past the character bound", 3, true, 1 },
    };
    for (const FCase& C : Cases)
    {
        FLogRedirector Log;
        for (int32 Index = 0; Index < C.Count; ++Index)
        {
            Log.Write(C.bBig ? *Big : *FString::Printf(TEXT("%d"), Index), ELogVerbosity::Log, FName());
        }
        FCaptureDevice Device;
        Log.AddDevice(&Device);
        Log.Write(TEXT("last"), ELogVerbosity::Log, FName());

        const int32 Dropped = C.Count - C.ExpectedKept;
        const int32 Notices = Dropped > 0 ? 1 : 0;
        // Expected total is the notice (0 or 1), then the kept lines, then "last". At the line
        // bound that is 0 + MaxLines + 1.
        ASSERT_EQ(Device.Lines.Num(), Notices + C.ExpectedKept + 1) << C.Name;
        if (Dropped > 0)
        {
            const FString Notice = Device.Lines[0].Text;
            EXPECT_TRUE(Notice.StartsWith(FString::Printf(TEXT("%d earlier log lines were dropped"), Dropped))) << C.Name;
            EXPECT_EQ(Device.Lines[0].Verbosity, ELogVerbosity::Warning) << C.Name;
        }
        // The survivors are the newest lines, in order.
        for (int32 Kept = 0; Kept < C.ExpectedKept; ++Kept)
        {
            // In the numbered cases the survivors run from Dropped up to Count − 1. With 3 ×
            // MaxLines + 5 written, the first survivor is 2 × MaxLines + 5.
            const FString Expected = C.bBig ? Big : FString::Printf(TEXT("%d"), Dropped + Kept);
            ASSERT_TRUE(Device.Lines[Notices + Kept].Text.Equals(Expected)) << C.Name << " line " << Kept;
        }
        EXPECT_TEXT_EQ(Device.Lines.Last().Text, TEXT("last")) << C.Name;

        // The report is made once.
        Device.Lines.Empty();
        Log.Write(TEXT("again"), ELogVerbosity::Log, FName());
        // Only "again" arrives: no second notice is sent.
        EXPECT_TEXT_EQ(Device.Joined(), TEXT("again")) << C.Name;
    }
}

TEST(LogRedirector, DropReportWaitsForADeviceThatCanTakeIt)
{
    FLogRedirector Log;
    for (int32 Index = 0; Index < FLogRedirector::MaxHeldBackLines + 2; ++Index)
    {
        Log.Write(TEXT("early"), ELogVerbosity::Log, FName());
    }
    // With no device the held-back lines are lost, but the count of dropped ones is kept.
    Log.FlushThreadedLines();
    FCaptureDevice Device;
    Log.AddDevice(&Device);
    Log.Write(TEXT("now"), ELogVerbosity::Log, FName());
    ASSERT_EQ(Device.Lines.Num(), 2);
    EXPECT_TRUE(Device.Lines[0].Text.StartsWith(TEXT("2 earlier log lines were dropped")));
    EXPECT_TEXT_EQ(Device.Lines[1].Text, TEXT("now"));
}

TEST(LogRedirector, GlobalLogIsOneInstance)
{
    FLogRedirector* Log = GetGlobalLog();
    ASSERT_NE(Log, nullptr);
    // Repeated calls give the same pointer, and it is the same object that GLogRedirector points
    // to.
    EXPECT_EQ(Log, GetGlobalLog());
    EXPECT_EQ(Log, GLogRedirector);
}

// Crash handling: the exception descriptions, the translation of fault signals, and death
// tests in which a guarded child process crashes and must leave exactly one dump (read back
// in the parent) and exit with code 3.
#include "Windows/WindowsCrashHandler.h"

#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "HAL/PlatformThread.h"
#include "HAL/StackWalker.h"
#include "HAL/ThreadBody.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/FatalError.h"
#include "Windows/WindowsPlatformCrashContext.h"

#include "MiniDump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <unistd.h>

namespace
{
    std::string Narrow(const FString& Text)
    {
        std::string Out;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            Out += static_cast<char>((*Text)[Index]);
        }
        return Out;
    }

    EXCEPTION_RECORD MakeRecord(DWORD Code, ULONG_PTR Info0 = 0, ULONG_PTR Info1 = 0)
    {
        EXCEPTION_RECORD Record = {};
        Record.ExceptionCode = Code;
        Record.NumberParameters = 2;
        Record.ExceptionInformation[0] = Info0;
        Record.ExceptionInformation[1] = Info1;
        return Record;
    }
}

TEST(CrashHandler, DescribeExceptionTable)
{
    struct FCase
    {
        EXCEPTION_RECORD Record;
        const char* Expected;
    };
    const FCase Cases[] = {
        { MakeRecord(EXCEPTION_ACCESS_VIOLATION, 0, 0x10), "EXCEPTION_ACCESS_VIOLATION reading address 0x00000010" },
        { MakeRecord(EXCEPTION_ACCESS_VIOLATION, 1, 0xDEADBEEF), "EXCEPTION_ACCESS_VIOLATION writing address 0xdeadbeef" },
        // An instruction fetch (8) and any other kind name no access.
        { MakeRecord(EXCEPTION_ACCESS_VIOLATION, 8, 0x401000), "EXCEPTION_ACCESS_VIOLATION 0x00401000" },
        { MakeRecord(EXCEPTION_ACCESS_VIOLATION, 5, 0), "EXCEPTION_ACCESS_VIOLATION 0x00000000" },
        // 64-bit addresses keep every digit.
        { MakeRecord(EXCEPTION_ACCESS_VIOLATION, 0, 0x7fff12345678ull), "EXCEPTION_ACCESS_VIOLATION reading address 0x7fff12345678" },
        { MakeRecord(EXCEPTION_DATATYPE_MISALIGNMENT), "EXCEPTION_DATATYPE_MISALIGNMENT" },
        { MakeRecord(EXCEPTION_ILLEGAL_INSTRUCTION), "EXCEPTION_ILLEGAL_INSTRUCTION" },
        { MakeRecord(EXCEPTION_ARRAY_BOUNDS_EXCEEDED), "EXCEPTION_ARRAY_BOUNDS_EXCEEDED" },
        { MakeRecord(EXCEPTION_FLT_DENORMAL_OPERAND), "EXCEPTION_FLT_DENORMAL_OPERAND" },
        { MakeRecord(EXCEPTION_FLT_DIVIDE_BY_ZERO), "EXCEPTION_FLT_DIVIDE_BY_ZERO" },
        { MakeRecord(EXCEPTION_FLT_INVALID_OPERATION), "EXCEPTION_FLT_INVALID_OPERATION" },
        { MakeRecord(EXCEPTION_INT_DIVIDE_BY_ZERO), "EXCEPTION_INT_DIVIDE_BY_ZERO" },
        { MakeRecord(EXCEPTION_PRIV_INSTRUCTION), "EXCEPTION_PRIV_INSTRUCTION" },
        { MakeRecord(EXCEPTION_STACK_OVERFLOW), "EXCEPTION_STACK_OVERFLOW" },
        // Codes outside the table: eight lower-case hexadecimal digits.
        { MakeRecord(EXCEPTION_ABORT_SIGNAL), "0xe0000006" },
        { MakeRecord(EXCEPTION_IN_PAGE_ERROR), "0xc0000006" },
        { MakeRecord(0x1F), "0x0000001f" },
        { MakeRecord(EXCEPTION_FATAL_ERROR), "0x00000001" },
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Narrow(DescribeException(Case.Record)), std::string("Unhandled Exception: ") + Case.Expected) << Case.Expected;
    }
}

TEST(CrashHandler, DescribeExceptionIsCutToItsBuffer)
{
    const EXCEPTION_RECORD Record = MakeRecord(EXCEPTION_ACCESS_VIOLATION, 1, 0xDEADBEEF);
    TCHAR Text[12];
    for (TCHAR& Char : Text)
    {
        Char = TEXT('#');
    }
    EXPECT_EQ(DescribeException(Record, Text, 10), 9);
    EXPECT_EQ(Narrow(FString(Text)), "Unhandled");
    EXPECT_EQ(Text[10], TEXT('#'));
    EXPECT_EQ(DescribeException(Record, Text, 0), 0);
}

TEST(CrashHandler, FaultSignalsBecomeExceptionRecords)
{
    void* const Address = reinterpret_cast<void*>(0x1234);
    void* const Instruction = reinterpret_cast<void*>(0x5678);
    struct FCase
    {
        int32 Signal;
        int32 Code;
        uint64 ErrorBits;
        bool bInStackGuard;
        DWORD ExpectedCode;
        ULONG_PTR ExpectedAccess; // first information word of an access violation
    };
    const FCase Cases[] = {
        { SIGSEGV, SEGV_MAPERR, 0x4, false, EXCEPTION_ACCESS_VIOLATION, 0 },   // user-mode read
        { SIGSEGV, SEGV_ACCERR, 0x6, false, EXCEPTION_ACCESS_VIOLATION, 1 },   // user-mode write
        { SIGSEGV, SEGV_ACCERR, 0x15, false, EXCEPTION_ACCESS_VIOLATION, 8 },  // instruction fetch
        { SIGSEGV, SEGV_MAPERR, 0x6, true, EXCEPTION_STACK_OVERFLOW, 0 },
        { SIGBUS, BUS_ADRALN, 0, false, EXCEPTION_DATATYPE_MISALIGNMENT, 0 },
        { SIGBUS, BUS_ADRERR, 0, false, EXCEPTION_IN_PAGE_ERROR, 0 },
        { SIGILL, ILL_ILLOPC, 0, false, EXCEPTION_ILLEGAL_INSTRUCTION, 0 },
        { SIGILL, ILL_PRVOPC, 0, false, EXCEPTION_PRIV_INSTRUCTION, 0 },
        { SIGFPE, FPE_INTDIV, 0, false, EXCEPTION_INT_DIVIDE_BY_ZERO, 0 },
        { SIGFPE, FPE_INTOVF, 0, false, EXCEPTION_INT_OVERFLOW, 0 },
        { SIGFPE, FPE_FLTDIV, 0, false, EXCEPTION_FLT_DIVIDE_BY_ZERO, 0 },
        { SIGFPE, FPE_FLTINV, 0, false, EXCEPTION_FLT_INVALID_OPERATION, 0 },
        { SIGFPE, FPE_FLTSUB, 0, false, EXCEPTION_ARRAY_BOUNDS_EXCEEDED, 0 },
        { SIGABRT, SI_TKILL, 0, false, EXCEPTION_ABORT_SIGNAL, 0 },
    };
    for (const FCase& Case : Cases)
    {
        EXCEPTION_RECORD Record;
        FCrashHandler::FillExceptionRecord(Case.Signal, Case.Code, Address, Case.ErrorBits, Case.bInStackGuard, Instruction, Record);
        SCOPED_TRACE(testing::Message() << "signal " << Case.Signal << " code " << Case.Code);
        EXPECT_EQ(Record.ExceptionCode, Case.ExpectedCode);
        EXPECT_EQ(Record.ExceptionAddress, Instruction);
        if (Case.ExpectedCode == EXCEPTION_ACCESS_VIOLATION)
        {
            EXPECT_EQ(Record.NumberParameters, 2u);
            EXPECT_EQ(Record.ExceptionInformation[0], Case.ExpectedAccess);
            EXPECT_EQ(Record.ExceptionInformation[1], reinterpret_cast<ULONG_PTR>(Address));
        }
    }
}

namespace
{
    volatile bool GNeverTrue = false;

    __attribute__((noinline)) int32 RecurseForever(int32 Depth)
    {
        // A volatile frame the compiler can neither drop nor turn into a loop.
        volatile char Frame[1024];
        Frame[Depth & 1023] = static_cast<char>(Depth);
        if (GNeverTrue)
        {
            return 0;
        }
        return RecurseForever(Depth + 1) + Frame[(Depth + 1) & 1023];
    }

    void CrashFatalError()
    {
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Guarded failure %d"), 7);
    }

    // Faults on purpose: the undefined-behaviour checker must let the signal happen.
    __attribute__((no_sanitize("undefined"))) void CrashNullWrite()
    {
        volatile int32* Pointer = nullptr;
        *Pointer = 1;
    }

    void CrashStackOverflow()
    {
        RecurseForever(0);
    }

    // Faults on purpose: the undefined-behaviour checker must let the signal happen.
    __attribute__((no_sanitize("undefined"))) void CrashDivideByZero()
    {
        // Both operands volatile: the compiler turns a constant 1 / x into compares.
        volatile int32 Numerator = 7;
        volatile int32 Zero = 0;
        volatile int32 Result = Numerator / Zero;
        (void)Result;
    }

    void CrashAbort()
    {
        std::abort();
    }

    // Two factory threads released together, each writing through a null pointer.
    class FCrashingBody : public FThreadBody
    {
    public:
        explicit FCrashingBody(std::atomic<bool>& InGo) : Go(InGo) {}
        uint32 Run() override
        {
            while (!Go.load())
            {
            }
            CrashNullWrite();
            return 0;
        }

    private:
        std::atomic<bool>& Go;
    };

    void CrashTwoThreads()
    {
        static std::atomic<bool> Go{false};
        static FCrashingBody First(Go);
        static FCrashingBody Second(Go);
        FPlatformThread* ThreadA = FPlatformThread::Create(&First, TEXT("CrashA"));
        FPlatformThread* ThreadB = FPlatformThread::Create(&Second, TEXT("CrashB"));
        if (ThreadA == nullptr || ThreadB == nullptr)
        {
            return;
        }
        Go = true;
        ThreadA->WaitUntilDone();
        ThreadB->WaitUntilDone();
    }

    // A factory thread with a small stack that recurses without end.
    class FRecursingBody : public FThreadBody
    {
    public:
        uint32 Run() override { return static_cast<uint32>(RecurseForever(0)); }
    };

    void CrashStackOverflowOnAThread()
    {
        static FRecursingBody Body;
        FPlatformThread* Thread = FPlatformThread::Create(&Body, TEXT("Deep"), 128 * 1024);
        if (Thread != nullptr)
        {
            Thread->WaitUntilDone();
        }
    }

    class CrashHandlerDeathTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The children inherit the prepared symbol engine, so each crash walks quickly.
            FStackWalker::Init();
        }

        void SetUp() override
        {
            GTEST_FLAG_SET(death_test_style, "fast");
            char Template[] = "/tmp/vantor-crash-XXXXXX";
            ASSERT_NE(mkdtemp(Template), nullptr);
            Directory = Template;
            DumpPath = Directory + "/crash.dmp";
        }

        void TearDown() override
        {
            std::error_code Ignored;
            std::filesystem::remove_all(Directory, Ignored);
        }

        // Runs in the child: file-mode reports into the test's folder, handlers installed,
        // the guard set, then the crash.
        void CrashGuarded(void (*Crash)())
        {
            GUseReportClient = false;
            // A failure message that an earlier test of this process left is not this crash's.
            GLastFailureMessage[0] = 0;
            // Keeps the older auto-reporter's text file out of the program's log folder.
            FCommandLine::Set(TEXT("-CrashForOrrin"));
            const FUtf8ToWide WidePath(DumpPath.c_str());
            FCharStringOps::Strncpy(GMinidumpFileName, WidePath.Get(), MAX_MINIDUMP_FILENAME_LENGTH);
            FCrashHandler::Install();
            GRunningGuarded = true;
            Crash();
        }

        // As CrashGuarded, with the report's stack printed to standard output, which goes to
        // standard error where the death test reads it.
        void CrashGuardedPrintingStack(void (*Crash)())
        {
            GUseReportClient = false;
            FCommandLine::Set(TEXT("-CrashForOrrin -stdout"));
            const FUtf8ToWide WidePath(DumpPath.c_str());
            FCharStringOps::Strncpy(GMinidumpFileName, WidePath.Get(), MAX_MINIDUMP_FILENAME_LENGTH);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            FCrashHandler::Install();
            GRunningGuarded = true;
            Crash();
        }

        // The folder holds exactly the one dump; answers it read back.
        FMiniDumpContents ReadTheOneDump()
        {
            int32 Files = 0;
            for (const auto& Entry : std::filesystem::directory_iterator(Directory))
            {
                (void)Entry;
                ++Files;
            }
            EXPECT_EQ(Files, 1);
            FMiniDumpContents Contents;
            std::error_code SizeError;
            EXPECT_TRUE(MiniDumpReadFile(DumpPath.c_str(), Contents))
                << DumpPath << " holds " << std::filesystem::file_size(DumpPath, SizeError) << " bytes";
            return Contents;
        }

        // The crash-context text of the dump's user stream, narrowed.
        static std::string CrashContextText(const FMiniDumpContents& Contents)
        {
            for (const FMiniDumpUserStream& Stream : Contents.UserStreams)
            {
                if (Stream.Type == 0x10000)
                {
                    std::string Text;
                    for (size_t Index = 0; Index + 1 < Stream.Data.size(); Index += 2)
                    {
                        Text += static_cast<char>(Stream.Data[Index] | (Stream.Data[Index + 1] << 8));
                    }
                    return Text;
                }
            }
            return std::string();
        }

        std::string Directory;
        std::string DumpPath;
    };
}

TEST_F(CrashHandlerDeathTest, FatalErrorUnderTheGuardIsReportedWithCodeOne)
{
    EXPECT_EXIT(CrashGuarded(&CrashFatalError), testing::ExitedWithCode(3), "Guarded failure 7");
    const FMiniDumpContents Contents = ReadTheOneDump();
    ASSERT_TRUE(Contents.bHasException);
    // The dump records are packed: fields are compared by value, never bound by reference.
    EXPECT_EQ(uint32(Contents.Exception.ExceptionCode), EXCEPTION_FATAL_ERROR);
    EXPECT_NE(CrashContextText(Contents).find("Guarded failure 7"), std::string::npos);
}

TEST_F(CrashHandlerDeathTest, NullWriteIsAnAccessViolation)
{
    EXPECT_EXIT(CrashGuarded(&CrashNullWrite), testing::ExitedWithCode(3), "");
    const FMiniDumpContents Contents = ReadTheOneDump();
    ASSERT_TRUE(Contents.bHasException);
    EXPECT_EQ(uint32(Contents.Exception.ExceptionCode), EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(uint64(Contents.Exception.ExceptionInformation[0]), 1u);
    EXPECT_EQ(uint64(Contents.Exception.ExceptionInformation[1]), 0u);
    // Not a fatal error: the failure message property stays empty.
    EXPECT_NE(CrashContextText(Contents).find("<ErrorMessage></ErrorMessage>"), std::string::npos);
}

// Installing warms the stack walker up without reading source lines; the stack of a real
// report still names the crashing function with its file and line.
TEST_F(CrashHandlerDeathTest, ReportStackHasSourceLinesAfterTheWarmUp)
{
    EXPECT_EXIT(CrashGuardedPrintingStack(&CrashNullWrite), testing::ExitedWithCode(3),
                "begin: stack for Orrin.*CrashNullWrite\\(\\) \\(0x[0-9a-f]+\\) \\+ [0-9]+ bytes \\[[^]]*CrashHandlerTest\\.cpp:[1-9][0-9]*\\]");
    ReadTheOneDump();
}

TEST_F(CrashHandlerDeathTest, FaultSignalsEndInOneReport)
{
    struct FCase
    {
        void (*Crash)();
        DWORD ExpectedCode;
    };
    const FCase Cases[] = {
        { &CrashStackOverflow, EXCEPTION_STACK_OVERFLOW },
        { &CrashDivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO },
        { &CrashAbort, EXCEPTION_ABORT_SIGNAL },
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << Case.ExpectedCode);
        std::filesystem::remove(DumpPath);
        EXPECT_EXIT(CrashGuarded(Case.Crash), testing::ExitedWithCode(3), "");
        const FMiniDumpContents Contents = ReadTheOneDump();
        ASSERT_TRUE(Contents.bHasException);
        EXPECT_EQ(uint32(Contents.Exception.ExceptionCode), Case.ExpectedCode);
    }
}

// The guard page of a thread's own stack is known from its first instruction on.
TEST_F(CrashHandlerDeathTest, StackOverflowOnAFactoryThreadIsReportedAsOne)
{
    EXPECT_EXIT(CrashGuarded(&CrashStackOverflowOnAThread), testing::ExitedWithCode(3), "Runnable thread Deep crashed\\.");
    const FMiniDumpContents Contents = ReadTheOneDump();
    ASSERT_TRUE(Contents.bHasException);
    EXPECT_EQ(uint32(Contents.Exception.ExceptionCode), EXCEPTION_STACK_OVERFLOW);
}

TEST_F(CrashHandlerDeathTest, TwoThreadsCrashingTogetherGiveOneReport)
{
    EXPECT_EXIT(CrashGuarded(&CrashTwoThreads), testing::ExitedWithCode(3), "Runnable thread Crash[AB] crashed\\.");
    const FMiniDumpContents Contents = ReadTheOneDump();
    ASSERT_TRUE(Contents.bHasException);
    EXPECT_EQ(uint32(Contents.Exception.ExceptionCode), EXCEPTION_ACCESS_VIOLATION);
}

/*
 * Tests the stack walker by calling a fixed chain of non-inlined functions that dump their own
 * stack, then splitting the CR LF separated text into lines and checking frame order, module
 * prefix and source position. Other cases feed it program counters with no symbol, a context with
 * no program counter, deep recursion, tiny buffers and zero-capacity arrays. They check the exact
 * default frame text, the 100-line limit, zero-filled trailing entries and guard bytes that must
 * stay untouched. The last case swaps the global command line to see when a dump is also echoed to
 * standard output.
 */
#include "HAL/StackWalker.h"

#include "Containers/String.h"
#include "Misc/CommandLine.h"

#include "DbgHelp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace StackWalkerTestChain
{
    // Volatile, so the read and write after each call cannot be removed by the optimizer and the
    // work after each call stays real.
    volatile int GSideEffect = 0;

    struct FDump
    {
        // Each array holds 65535 bytes, so an FDump is over 128 KiB; the tests create it with new
        // rather than on the stack.
        ANSICHAR Text[65535];
        // Filled from a context captured inside Third, so that walk begins at Third itself.
        ANSICHAR FromContext[65535];
    };

    // Each does work after its call, so that its return address stays inside it.
    __attribute__((noinline)) void Third(FDump& Dump)
    {
        // Cleared first so the buffer holds a valid empty string before the walker appends to it.
        Dump.Text[0] = '\0';
        // Skip 0 and no context: the walk starts from the current stack, so frames inside the
        // walker may come before Third; the test only requires Third, Second and First to be
        // adjacent.
        FStackWalker::WalkAndDump(Dump.Text, sizeof(Dump.Text), 0, nullptr);
        CONTEXT Context;
        // Records the registers at this point in Third, so a walk from this context starts at
        // Third.
        RtlCaptureContext(&Context);
        Dump.FromContext[0] = '\0';
        FStackWalker::WalkAndDump(Dump.FromContext, sizeof(Dump.FromContext), 0, &Context);
        GSideEffect = GSideEffect + 1;
    }

    __attribute__((noinline)) void Second(FDump& Dump)
    {
        Third(Dump);
        GSideEffect = GSideEffect + 1;
    }

    __attribute__((noinline)) void First(FDump& Dump)
    {
        Second(Dump);
        GSideEffect = GSideEffect + 1;
    }

    // Puts Remaining + 1 frames of Recurse above the caller before dumping, so Recurse(150, ...)
    // gives 151 Recurse frames, more than the 100 lines a dump holds.
    __attribute__((noinline)) void Recurse(int Remaining, ANSICHAR* Buffer, SIZE_T Size, int32 Skip)
    {
        if (Remaining == 0)
        {
            // Skip is passed through so the same depth can be dumped with and without skipped
            // entries.
            FStackWalker::WalkAndDump(Buffer, Size, Skip, nullptr);
        }
        else
        {
            Recurse(Remaining - 1, Buffer, Size, Skip);
        }
        GSideEffect = GSideEffect + 1;
    }

    // Splits at each CR LF and drops the terminator, so "a\r\nb\r\n" gives {"a", "b"}; any text
    // left after the last CR LF fails the expectation below.
    std::vector<std::string> Lines(const ANSICHAR* Text)
    {
        std::vector<std::string> Result;
        std::string Remaining = Text;
        size_t End = 0;
        while ((End = Remaining.find("\r\n")) != std::string::npos)
        {
            Result.push_back(Remaining.substr(0, End));
            // Removes the line together with its two terminator characters.
            Remaining.erase(0, End + 2);
        }
        EXPECT_TRUE(Remaining.empty()) << "every line ends with CR LF";
        return Result;
    }

    // The index of the line naming Function, -1 when none does.
    int FindLine(const std::vector<std::string>& Lines, const char* Function)
    {
        for (size_t Index = 0; Index < Lines.size(); ++Index)
        {
            // Plain substring match, so callers include the "!" before a name and " (0x" after it
            // to avoid matching other text.
            if (Lines[Index].find(Function) != std::string::npos)
            {
                return static_cast<int>(Index);
            }
        }
        return -1;
    }
}

TEST(StackWalker, DumpNamesAKnownCallChainInOrder)
{
    using namespace StackWalkerTestChain;
    // On the heap because FDump holds two 65535-byte arrays.
    FDump* Dump = new FDump;
    First(*Dump);

    // The dump from the current stack and the dump from the captured context must both show the
    // same chain.
    for (const ANSICHAR* Text : {Dump->Text, Dump->FromContext})
    {
        const std::vector<std::string> Frames = Lines(Text);
        // The pattern ties the match to a frame's module separator and address, not to any other
        // mention of the name.
        const int Third = FindLine(Frames, "!StackWalkerTestChain::Third() (0x");
        const int Second = FindLine(Frames, "!StackWalkerTestChain::Second() (0x");
        const int First = FindLine(Frames, "!StackWalkerTestChain::First() (0x");
        ASSERT_GE(Third, 0) << Text;
        // The walk runs from innermost to outermost, so with Third at n, Second must be at n + 1
        // and First at n + 2.
        EXPECT_EQ(Second, Third + 1) << Text;
        EXPECT_EQ(First, Third + 2) << Text;
        for (int Index : {Third, Second, First})
        {
            const std::string& Line = Frames[Index];
            // rfind with start 0 can only match at position 0, so this checks that the line begins
            // with the module name.
            EXPECT_EQ(Line.rfind("CoreTests!", 0), 0u) << Line;
            const size_t FileAt = Line.find("StackWalkerTest.cpp:");
            ASSERT_NE(FileAt, std::string::npos) << Line;
            // atoi reads the digits after "StackWalkerTest.cpp:" and stops at the first non-digit.
            const int LineNumber = std::atoi(Line.c_str() + FileAt + std::strlen("StackWalkerTest.cpp:"));
            // The reported source position must fall inside the span of this file that holds the
            // chain functions, so moving them far from it breaks this check.
            EXPECT_GT(LineNumber, 15) << Line;
            EXPECT_LT(LineNumber, 50) << Line;
        }
    }
    // Walked from the context captured in Third, the stack starts there.
    EXPECT_EQ(FindLine(Lines(Dump->FromContext), "StackWalkerTestChain::Third()"), 0);
    delete Dump;
}

TEST(StackWalker, FramesWithoutSymbolsKeepTheDefaults)
{
    struct FCase
    {
        uint64 ProgramCounter;
        const char* Expected;
    };
    // None of these program counters has a symbol, so every field keeps its default and the
    // address is printed as 16 lower-case hex digits.
    const FCase Cases[] = {
        {0x10, "UnknownModule!UnknownFunction (0x0000000000000010) + 0 bytes [UnknownFile:0]"},
        {0, "UnknownModule!UnknownFunction (0x0000000000000000) + 0 bytes [UnknownFile:0]"},
        {0xFFFFFFFF00000000ull, "UnknownModule!UnknownFunction (0xffffffff00000000) + 0 bytes [UnknownFile:0]"},
    };
    for (const FCase& Case : Cases)
    {
        // The buffer starts with text: FormatFrame appends after the existing string, as the
        // expected "prefix " shows.
        ANSICHAR Buffer[256] = "prefix ";
        // False means no symbol was found, yet the default frame text is still written.
        EXPECT_FALSE(FStackWalker::FormatFrame(0, Case.ProgramCounter, Buffer, sizeof(Buffer), nullptr));
        EXPECT_EQ(std::string(Buffer), std::string("prefix ") + Case.Expected);
    }
    ANSICHAR Untouched[8] = "keep";
    // A null buffer or a zero size both return false, and the "keep" check shows nothing is
    // written.
    EXPECT_FALSE(FStackWalker::FormatFrame(0, 0x10, nullptr, 16, nullptr));
    EXPECT_FALSE(FStackWalker::FormatFrame(0, 0x10, Untouched, 0, nullptr));
    EXPECT_STREQ(Untouched, "keep");

    FSymbolInfo Info;
    // For an unknown address every field is the default, and the program counter given is kept.
    FStackWalker::LookUpSymbol(0x10, Info);
    EXPECT_STREQ(Info.ModuleName, "UnknownModule");
    EXPECT_STREQ(Info.FunctionName, "UnknownFunction");
    EXPECT_STREQ(Info.Filename, "UnknownFile");
    EXPECT_EQ(Info.LineNumber, 0);
    EXPECT_EQ(Info.SymbolDisplacement, 0);
    EXPECT_EQ(Info.ProgramCounter, 0x10u);
}

TEST(StackWalker, KnownFunctionIsLookedUpWithItsLine)
{
    // One byte into Second, as a return address would be, rather than its entry point; the lookup
    // must still resolve the containing function.
    const uint64 Address = reinterpret_cast<uint64>(&StackWalkerTestChain::Second) + 1;
    FSymbolInfo Info;
    FStackWalker::LookUpSymbol(Address, Info);
    EXPECT_STREQ(Info.FunctionName, "StackWalkerTestChain::Second()");
    EXPECT_TRUE(std::string(Info.Filename).find("StackWalkerTest.cpp") != std::string::npos) << Info.Filename;
    EXPECT_GT(Info.LineNumber, 0);
    // Here ModuleName is the image path beginning with '/', unlike the short module name that
    // FormatFrame prints.
    EXPECT_EQ(std::string(Info.ModuleName).back(), 's') << "the image path of CoreTests: " << Info.ModuleName;
    EXPECT_EQ(Info.ModuleName[0], '/');

    // Zeroed so FormatFrame appends to an empty string.
    ANSICHAR Buffer[1200] = {};
    EXPECT_TRUE(FStackWalker::FormatFrame(0, Address, Buffer, sizeof(Buffer), nullptr));
    EXPECT_EQ(std::string(Buffer).rfind("CoreTests!StackWalkerTestChain::Second() (0x", 0), 0u) << Buffer;
}

TEST(StackWalker, FirstExaminedEntryIsWrittenEvenWhenZero)
{
    // A context with no program counter walks nothing, and skipping past the end of a
    // shallow stack meets 0 entries: either way one line is written.
    CONTEXT Empty = {};
    CONTEXT Current;
    RtlCaptureContext(&Current);
    struct FCase
    {
        int32 Skip;
        CONTEXT* Context;
    };
    // Three ways to reach no frame: a zeroed context, a skip of 99 past a shallow stack walked
    // from a captured context, and the same skip from the current stack.
    const FCase Cases[] = {{0, &Empty}, {99, &Current}, {99, nullptr}};
    for (const FCase& Case : Cases)
    {
        ANSICHAR Buffer[512] = {};
        FStackWalker::WalkAndDump(Buffer, sizeof(Buffer), Case.Skip, Case.Context);
        EXPECT_STREQ(Buffer, "UnknownModule!UnknownFunction (0x0000000000000000) + 0 bytes [UnknownFile:0]\r\n")
            << "skip " << Case.Skip;
    }
}

TEST(StackWalker, DumpStopsAfterOneHundredFrames)
{
    // 200000 bytes is room for far more than 100 frames, so only the frame limit can end the dump.
    std::vector<ANSICHAR> Buffer(200000, '\0');
    StackWalkerTestChain::Recurse(150, Buffer.data(), Buffer.size(), 0);
    const std::vector<std::string> Frames = StackWalkerTestChain::Lines(Buffer.data());
    // 151 Recurse frames plus the test's own frames exceed the limit, so exactly 100 lines are
    // written.
    ASSERT_EQ(Frames.size(), 100u);
    // The recursion alone is deeper than 100 frames, so the last written line is still a Recurse
    // frame.
    EXPECT_NE(Frames[99].find("StackWalkerTestChain::Recurse()"), std::string::npos) << Frames[99];

    // Skipping does not move the end: entry 99 stays the last, 10 skipped leaves 90 lines.
    Buffer.assign(Buffer.size(), '\0');
    StackWalkerTestChain::Recurse(150, Buffer.data(), Buffer.size(), 10);
    EXPECT_EQ(StackWalkerTestChain::Lines(Buffer.data()).size(), 90u);
}

TEST(StackWalker, CaptureZeroesTheEntriesAfterTheLastFrame)
{
    CONTEXT Context;
    RtlCaptureContext(&Context);
    // 300 entries, more than this shallow stack needs, so the zero-filled tail can be checked.
    uint64 Deep[300];
    FStackWalker::CaptureBackTrace(Deep, 300, &Context);
    int NumFrames = 0;
    // Counts frames up to the first zero entry.
    while (NumFrames < 300 && Deep[NumFrames] != 0)
    {
        ++NumFrames;
    }
    EXPECT_GT(NumFrames, 3);
    EXPECT_LT(NumFrames, 100) << "the test's own stack is shallow";
    for (int Index = NumFrames; Index < 300; ++Index)
    {
        ASSERT_EQ(Deep[Index], 0u) << "entries after the last frame are 0";
    }
}

TEST(StackWalker, CaptureLeavesAnEmptyArrayAlone)
{
    // Guard values that any write would change.
    uint64 Guard[4] = {1, 2, 3, 4};
    // A zero capacity with or without a context, and a null array with capacity 4, must all leave
    // memory alone.
    FStackWalker::CaptureBackTrace(Guard, 0, nullptr);
    CONTEXT Context;
    RtlCaptureContext(&Context);
    FStackWalker::CaptureBackTrace(Guard, 0, &Context);
    FStackWalker::CaptureBackTrace(nullptr, 4, nullptr);
    EXPECT_EQ(Guard[0], 1u);
    EXPECT_EQ(Guard[3], 4u);

    // Capacity 2: both slots get frames while Guard[2] keeps its 3.
    FStackWalker::CaptureBackTrace(Guard, 2, &Context);
    EXPECT_NE(Guard[0], 0u);
    EXPECT_NE(Guard[1], 0u);
    EXPECT_EQ(Guard[2], 3u) << "nothing written past the capacity";

    // ChooseMaxDepth sets the depth that GetMaxDepth reports, which the test expects to be 128.
    FStackWalker::ChooseMaxDepth();
    EXPECT_EQ(FStackWalker::GetMaxDepth(), 128u);
}

TEST(StackWalker, SmallBufferHoldsWhatFitsAndNoMore)
{
    using namespace StackWalkerTestChain;
    FDump* Dump = new FDump;
    First(*Dump);
    const std::string Full = Dump->Text;
    // The full dump must exceed 200 characters so every buffer size below cuts it.
    ASSERT_GT(Full.size(), 200u);

    // All three sizes are below the full length; size 1 leaves room for the terminator only.
    for (SIZE_T Size : {SIZE_T(1), SIZE_T(40), SIZE_T(150)})
    {
        // 16 extra 'G' bytes past Size catch any write beyond the limit passed to the walker.
        std::vector<ANSICHAR> Storage(Size + 16, 'G');
        Storage[0] = '\0';
        FStackWalker::WalkAndDump(Storage.data(), Size, 0, nullptr);
        // A cut dump fills Size - 1 characters plus the terminator; for Size 40 that is 39
        // characters.
        EXPECT_EQ(std::strlen(Storage.data()), Size - 1);
        for (SIZE_T Index = Size; Index < Storage.size(); ++Index)
        {
            ASSERT_EQ(Storage[Index], 'G') << "guard byte " << Index << " of a " << Size << "-byte buffer";
        }
        // Different call sites, same frames from the module name on.
        EXPECT_EQ(std::string(Storage.data()).substr(0, 10), Full.substr(0, Size - 1 < 10 ? Size - 1 : 10));
    }
    delete Dump;
}

TEST(StackWalker, ModulesRefreshWhenMarkedDirty)
{
    // Init must succeed before and after MarkModulesDirty, and a lookup afterwards must still name
    // First.
    ASSERT_TRUE(FStackWalker::Init());
    FStackWalker::MarkModulesDirty();
    EXPECT_TRUE(FStackWalker::Init());
    FSymbolInfo Info;
    FStackWalker::LookUpSymbol(reinterpret_cast<uint64>(&StackWalkerTestChain::First), Info);
    EXPECT_STREQ(Info.FunctionName, "StackWalkerTestChain::First()");
}

TEST(StackWalker, StackGoesToStandardOutputOnlyWithBothSwitches)
{
    // The cases replace the global command line, so it is saved here and restored at the end.
    const bool bHadCommandLine = FCommandLine::IsInitialized();
    const FString SavedCommandLine = bHadCommandLine ? FString(FCommandLine::Get()) : FString();
    const char* const Frame = "UnknownModule!UnknownFunction (0x0000000000000000) + 0 bytes [UnknownFile:0]\r\n";
    struct FCase
    {
        const TCHAR* CommandLine;
        bool bPrinted;
    };
    // Echoing needs both switches; either one alone prints nothing.
    const FCase Cases[] = {
        {TEXT("Game -CrashForOrrin -stdout"), true},
        {TEXT("Game -CrashForOrrin"), false},
        {TEXT("Game -stdout"), false},
    };
    for (const FCase& Case : Cases)
    {
        FCommandLine::Set(Case.CommandLine);
        // A zeroed context gives the single default frame, so the expected text is known exactly.
        CONTEXT Empty = {};
        ANSICHAR Buffer[256] = {};
        // Redirects standard output so the echoed text can be compared.
        testing::internal::CaptureStdout();
        FStackWalker::WalkAndDump(Buffer, sizeof(Buffer), 0, &Empty);
        const std::string Printed = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(Buffer, Frame);
        // When echoed, the frames sit between begin and end marker lines, each marker preceded by
        // a newline.
        EXPECT_EQ(Printed, Case.bPrinted ? std::string("\nbegin: stack for Orrin\n") + Frame + "\nend: stack for Orrin"
                                         : std::string());
    }
    // Restores the saved command line, or sets an empty one if none was initialized.
    FCommandLine::Set(bHadCommandLine ? *SavedCommandLine : TEXT(""));
}

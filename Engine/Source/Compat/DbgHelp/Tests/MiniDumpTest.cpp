/*
 * Tests that a minidump of the running process reads back with its header, threads, stack,
 * exception, user stream and modules, that the reader refuses truncated or altered files, and that
 * the writer refuses bad arguments. MakeDump writes a dump to a temporary file and returns the
 * file's bytes. The dump carries an illegal-instruction exception captured at the call site and
 * one user stream of type 0x10000. Each test parses those bytes with MiniDumpReadMemory.
 * EntryOffset walks the dump's directory to find a stream's entry, so Poke can overwrite chosen
 * fields in a copy of a good dump.
 */
#include "MiniDump.h"
#include "Win32File.h"
#include "Win32System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // Writes a dump of this process with one user stream and returns its bytes.
    std::vector<std::uint8_t> MakeDump(const char* UserText)
    {
        // mkstemp rewrites the six X's in place, so the path must be a writable array rather than
        // a string literal.
        char Path[] = "/tmp/minidumpXXXXXX";
        const int Descriptor = mkstemp(Path);
        EXPECT_GE(Descriptor, 0);
        // Only the unique name is kept; the descriptor is closed so CreateFileW can reopen the
        // same path with CREATE_ALWAYS.
        close(Descriptor);
        std::u16string WidePath;
        // Widening byte by byte is enough because the template and mkstemp's suffix are plain
        // ASCII.
        for (const char* Cursor = Path; *Cursor; ++Cursor)
        {
            WidePath.push_back(static_cast<char16_t>(*Cursor));
        }
        HANDLE File = CreateFileW(WidePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(File, INVALID_HANDLE_VALUE);

        CONTEXT Context{};
        // The context is captured here, so the exception address taken from Rip points into this
        // function; reading Rip ties the test to an x86-64 CONTEXT.
        RtlCaptureContext(&Context);
        EXCEPTION_RECORD Record{};
        Record.ExceptionCode = EXCEPTION_ILLEGAL_INSTRUCTION;
        Record.ExceptionAddress = reinterpret_cast<void*>(Context.Rip);
        EXCEPTION_POINTERS Pointers{&Record, &Context};
        // The thread named here is the one the first test expects to find first in the thread
        // list, flagged as crashed.
        MINIDUMP_EXCEPTION_INFORMATION Exception{GetCurrentThreadId(), &Pointers, FALSE};
        // The length comes from strlen, so no terminator is stored; the tests compare the read
        // data with the text without one.
        MINIDUMP_USER_STREAM Stream{0x10000, static_cast<ULONG>(std::strlen(UserText)), const_cast<char*>(UserText)};
        MINIDUMP_USER_STREAM_INFORMATION Streams{1, &Stream};
        EXPECT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), File, MiniDumpNormal, &Exception, &Streams, nullptr));
        CloseHandle(File);

        std::vector<std::uint8_t> Bytes;
        // The file is read back through the narrow path one byte at a time until EOF.
        FILE* Read = std::fopen(Path, "rb");
        int Character;
        while ((Character = std::fgetc(Read)) != EOF)
        {
            Bytes.push_back(static_cast<std::uint8_t>(Character));
        }
        std::fclose(Read);
        // The temporary file is removed, so each call leaves nothing behind.
        unlink(Path);
        return Bytes;
    }

    // Writes Value's raw bytes in host byte order; the caller must keep Offset + sizeof(T) within
    // Bytes.
    template <typename T>
    void Poke(std::vector<std::uint8_t>& Bytes, std::size_t Offset, T Value)
    {
        std::memcpy(Bytes.data() + Offset, &Value, sizeof(Value));
    }

    // Offset of the directory entry of stream Type.
    std::size_t EntryOffset(const std::vector<std::uint8_t>& Bytes, std::uint32_t Type)
    {
        // memcpy rather than a pointer cast, because the byte buffer carries no alignment for the
        // header type.
        FMiniDumpHeader Header;
        std::memcpy(&Header, Bytes.data(), sizeof(Header));
        for (std::uint32_t Index = 0; Index < Header.StreamCount; ++Index)
        {
            // Entries lie back to back from DirectoryOffset, e.g. entry 2 starts at
            // DirectoryOffset + 2 * sizeof(FMiniDumpDirectoryEntry).
            const std::size_t At = Header.DirectoryOffset + Index * sizeof(FMiniDumpDirectoryEntry);
            FMiniDumpDirectoryEntry Entry;
            std::memcpy(&Entry, Bytes.data() + At, sizeof(Entry));
            if (Entry.StreamType == Type)
            {
                return At;
            }
        }
        // Records a nonfatal failure; the returned 0 then makes the caller poke header bytes
        // instead.
        ADD_FAILURE() << "no stream " << Type;
        return 0;
    }
}

TEST(MiniDumpTest, WrittenDumpReadsBack)
{
    const std::vector<std::uint8_t> Bytes = MakeDump("user text");
    FMiniDumpContents Dump;
    ASSERT_TRUE(MiniDumpReadMemory(Bytes.data(), Bytes.size(), Dump));
    EXPECT_EQ(Dump.Header.ProcessId, static_cast<std::uint32_t>(getpid()));
    ASSERT_FALSE(Dump.Threads.empty());
    EXPECT_EQ(Dump.Threads[0].ThreadId, GetCurrentThreadId());
    EXPECT_EQ(Dump.Threads[0].Flags, MiniDumpThreadCrashed);
    EXPECT_GT(Dump.StackBytes.size(), 0u);
    EXPECT_TRUE(Dump.bHasException);
    EXPECT_EQ(std::uint32_t(Dump.Exception.ExceptionCode), EXCEPTION_ILLEGAL_INSTRUCTION);
    ASSERT_EQ(Dump.UserStreams.size(), 1u);
    EXPECT_EQ(std::string(Dump.UserStreams[0].Data.begin(), Dump.UserStreams[0].Data.end()), "user text");

    // The executable that holds this code is among the modules and contains this function.
    const std::uint64_t Here = reinterpret_cast<std::uint64_t>(&MakeDump);
    bool bFound = false;
    for (const FMiniDumpModule& Module : Dump.Modules)
    {
        if (Here >= Module.Base && Here < Module.Base + Module.Size)
        {
            bFound = true;
            EXPECT_EQ(Module.Path[0], '/');
        }
    }
    EXPECT_TRUE(bFound);
}

TEST(MiniDumpTest, OtherThreadsAreListedByName)
{
    std::atomic<bool> bStop{false};
    std::atomic<bool> bNamed{false};
    // The worker names itself, then spins until told to stop, so it is alive and named while the
    // dump is taken.
    std::thread Worker([&] {
        pthread_setname_np(pthread_self(), "dumpworker");
        bNamed = true;
        while (!bStop)
        {
            std::this_thread::yield();
        }
    });
    // Waiting for bNamed keeps the dump from being taken before the name is set.
    while (!bNamed)
    {
        std::this_thread::yield();
    }
    const std::vector<std::uint8_t> Bytes = MakeDump("");
    bStop = true;
    Worker.join();
    FMiniDumpContents Dump;
    ASSERT_TRUE(MiniDumpReadMemory(Bytes.data(), Bytes.size(), Dump));
    bool bFound = false;
    // Starts at 1 because index 0 is the dumping thread.
    for (std::size_t Index = 1; Index < Dump.Threads.size(); ++Index)
    {
        bFound |= std::string(Dump.Threads[Index].Name) == "dumpworker";
        EXPECT_EQ(Dump.Threads[Index].Registers[16], 0u);
    }
    EXPECT_TRUE(bFound);
}

TEST(MiniDumpTest, TruncatedAndCorruptDumpsAreRefused)
{
    const std::vector<std::uint8_t> Good = MakeDump("some user text");
    FMiniDumpContents Dump;
    ASSERT_TRUE(MiniDumpReadMemory(Good.data(), Good.size(), Dump));

    // Every truncation of the file is refused.
    for (std::size_t Size = 0; Size < Good.size(); Size += (Size < 256 ? 1 : 97))
    {
        // Sizes step by one up to 256, then by 97 (256, 353, 450, ...), so the header and
        // directory are cut at every byte and the rest is sampled.
        EXPECT_FALSE(MiniDumpReadMemory(Good.data(), Size, Dump)) << Size;
    }

    struct FCorruption
    {
        const char* Name;
        void (*Apply)(std::vector<std::uint8_t>&);
    };
    // The lambdas read the header as magic, version, stream count and directory offset at 0, 4, 8
    // and 12, and a directory entry as type, size and offset at +0, +4 and +8.
    const FCorruption Corruptions[] = {
        {"magic", [](std::vector<std::uint8_t>& B) { Poke<std::uint32_t>(B, 0, 0x12345678u); }},
        {"version", [](std::vector<std::uint8_t>& B) { Poke<std::uint32_t>(B, 4, 99u); }},
        {"stream count", [](std::vector<std::uint8_t>& B) { Poke<std::uint32_t>(B, 8, 0xFFFFFFFFu); }},
        {"directory offset", [](std::vector<std::uint8_t>& B) { Poke<std::uint32_t>(B, 12, 0xFFFFFFF0u); }},
        {"stream offset", [](std::vector<std::uint8_t>& B) {
             Poke<std::uint32_t>(B, EntryOffset(B, MiniDumpModuleListStream) + 8, 0xFFFFFFF0u); }},
        {"stream size", [](std::vector<std::uint8_t>& B) {
             Poke<std::uint32_t>(B, EntryOffset(B, 0x10000) + 4, 0x7FFFFFFFu); }},
        {"thread count", [](std::vector<std::uint8_t>& B) {
             std::uint32_t Offset;
             std::memcpy(&Offset, B.data() + EntryOffset(B, MiniDumpThreadListStream) + 8, 4);
             // The thread list stream begins with its count, so a huge count claims more threads
             // than the file holds.
             Poke<std::uint32_t>(B, Offset, 0x10000000u); }},
        {"module count", [](std::vector<std::uint8_t>& B) {
             std::uint32_t Offset;
             std::memcpy(&Offset, B.data() + EntryOffset(B, MiniDumpModuleListStream) + 8, 4);
             Poke<std::uint32_t>(B, Offset, 0xFFFFFFFFu); }},
        {"module path length", [](std::vector<std::uint8_t>& B) {
             std::uint32_t Offset;
             std::memcpy(&Offset, B.data() + EntryOffset(B, MiniDumpModuleListStream) + 8, 4);
             // Offset + 4 skips the list's count; the further 16 reaches the first module's field
             // that this case calls the path length.
             Poke<std::uint32_t>(B, Offset + 4 + 16, 0xFFFFFFF0u); }},
        {"stack size", [](std::vector<std::uint8_t>& B) {
             std::uint32_t Offset;
             std::memcpy(&Offset, B.data() + EntryOffset(B, MiniDumpStackStream) + 8, 4);
             Poke<std::uint32_t>(B, Offset + 4, 0xFFFFFFFFu); }},
        {"exception parameters", [](std::vector<std::uint8_t>& B) {
             std::uint32_t Offset;
             std::memcpy(&Offset, B.data() + EntryOffset(B, MiniDumpExceptionStream) + 8, 4);
             Poke<std::uint32_t>(B, Offset + 12, 16u); }},
        {"reserved stream type", [](std::vector<std::uint8_t>& B) {
             // Only the user stream's type changes; the reader must refuse the dump with that type
             // in its directory.
             Poke<std::uint32_t>(B, EntryOffset(B, 0x10000), 0x20u); }},
    };
    for (const FCorruption& Corruption : Corruptions)
    {
        // Each corruption is applied to a fresh copy, so every case tests one altered field alone.
        std::vector<std::uint8_t> Bad = Good;
        Corruption.Apply(Bad);
        EXPECT_FALSE(MiniDumpReadMemory(Bad.data(), Bad.size(), Dump)) << Corruption.Name;
    }
}

TEST(MiniDumpTest, InvalidArgumentsAreRefused)
{
    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), INVALID_HANDLE_VALUE, MiniDumpNormal,
        nullptr, nullptr, nullptr));
    // Another process's id is refused even before the null file handle matters.
    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId() + 1, nullptr, MiniDumpNormal, nullptr,
        nullptr, nullptr));
    FMiniDumpContents Dump;
    EXPECT_FALSE(MiniDumpReadFile("/nonexistent/dump.dmp", Dump));
}

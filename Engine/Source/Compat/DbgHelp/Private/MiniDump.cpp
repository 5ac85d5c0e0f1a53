// Dump writer and reader. The writer runs in crash handlers: no allocation, no locks,
// only fixed buffers and system calls.
#include "MiniDump.h"
#include "Win32File.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    // Sequential writer over a file handle that remembers its position.
    struct FDumpWriter
    {
        // Handle that every Write and Patch goes to; the writer neither opens nor closes it.
        HANDLE File;
        // Byte offset of the end of what has been written, advanced only by Write. It must match
        // the real file position at the start, which is why the caller seeks to zero first; stream
        // offsets in the directory are taken from it.
        std::uint64_t Position = 0;
        // Sticky flag: after the first failed write or seek, every later Write and Patch returns
        // false at once. A caller can therefore issue a whole sequence and check this flag once at
        // the end.
        bool bFailed = false;

        // Appends Size bytes and advances Position. A zero Size succeeds without calling
        // WriteFile, and a short write counts as a failure.
        bool Write(const void* Data, std::uint32_t Size)
        {
            if (bFailed)
            {
                return false;
            }
            DWORD Written = 0;
            if (Size != 0 && (!WriteFile(File, Data, Size, &Written, nullptr) || Written != Size))
            {
                bFailed = true;
                return false;
            }
            Position += Size;
            return true;
        }

        // Writes Data at an earlier position and returns to the end.
        bool Patch(std::uint64_t At, const void* Data, std::uint32_t Size)
        {
            if (bFailed)
            {
                return false;
            }
            // Seeks to the absolute offset At before writing; this is used to fill in counts and
            // the directory that were first written as placeholders.
            LARGE_INTEGER Target;
            Target.QuadPart = static_cast<LONGLONG>(At);
            DWORD Written = 0;
            if (!SetFilePointerEx(File, Target, nullptr, FILE_BEGIN)
                || !WriteFile(File, Data, Size, &Written, nullptr) || Written != Size)
            {
                bFailed = true;
                return false;
            }
            // Position is the end of the data, so seeking back there lets the next Write append
            // instead of overwriting bytes that follow the patched ones.
            Target.QuadPart = static_cast<LONGLONG>(Position);
            if (!SetFilePointerEx(File, Target, nullptr, FILE_BEGIN))
            {
                bFailed = true;
                return false;
            }
            return true;
        }
    };

    // Writes the decimal digits of Value at Out; returns the count (no terminator).
    int FormatDecimal(char* Out, std::uint32_t Value)
    {
        // Ten places hold the largest 32-bit value, 4294967295. Digits are produced least
        // significant first and then copied out reversed, so 1234 fills Digits with "4321" and Out
        // with "1234", returning 4. Zero still yields one digit because of the do-while.
        char Digits[10];
        int Count = 0;
        do
        {
            Digits[Count++] = static_cast<char>('0' + Value % 10);
            Value /= 10;
        } while (Value != 0);
        for (int Index = 0; Index < Count; ++Index)
        {
            Out[Index] = Digits[Count - 1 - Index];
        }
        return Count;
    }

    // The name of thread ThreadId ("/proc/self/task/<id>/comm"), cut to 15 characters.
    void ReadThreadName(std::uint32_t ThreadId, char (&OutName)[16])
    {
        // Zeroed first, so a missing task directory or a failed read leaves an empty name.
        std::memset(OutName, 0, sizeof(OutName));
        char Path[64] = "/proc/self/task/";
        int Length = static_cast<int>(std::strlen(Path));
        Length += FormatDecimal(Path + Length, ThreadId);
        // Copies "/comm" together with its terminator; for thread 1234 the path is
        // "/proc/self/task/1234/comm", well within the 64 bytes.
        std::memcpy(Path + Length, "/comm", 6);
        const int Descriptor = open(Path, O_RDONLY | O_CLOEXEC);
        if (Descriptor < 0)
        {
            return;
        }
        ssize_t Read;
        do
        {
            // At most 15 bytes are read, so the last byte keeps the zero from the memset; an
            // interrupted read is retried.
            Read = read(Descriptor, OutName, sizeof(OutName) - 1);
        } while (Read < 0 && errno == EINTR);
        close(Descriptor);
        // The kernel ends the name with a line feed, which becomes the terminator here.
        for (int Index = 0; Index < static_cast<int>(sizeof(OutName)); ++Index)
        {
            if (OutName[Index] == '\n')
            {
                OutName[Index] = 0;
            }
        }
        OutName[sizeof(OutName) - 1] = 0;
    }

    // Fixed storage of the writer. The large buffers are not on the stack, which in a crash
    // is a small alternate signal stack; GDumpBusy keeps to one dump at a time.
    char GLineBuffer[8192];
    char GModulePath[4096];
    // Stack bytes pass through here on their way to the file.
    unsigned char GStackChunk[4096];
    FMiniDumpDirectoryEntry GDirectory[MiniDumpMaxStreams];
    // Set by exchange when a dump starts and cleared when it ends, so a concurrent or reentrant
    // caller is refused instead of sharing the buffers above.
    std::atomic<bool> GDumpBusy{false};

    // Reads a file line by line through the fixed buffer (one reader at a time); overlong
    // lines are cut.
    struct FLineReader
    {
        int Descriptor = -1;
        // Bound to the single global buffer, so two readers alive at once would overwrite each
        // other's lines. FindStackExtent and ForEachModule each create one, and they run one after
        // the other.
        char (&Buffer)[8192] = GLineBuffer;
        // Number of bytes in Buffer that hold file data. Reads keep it at least one below the
        // buffer size, so a terminator always fits; the only exception is while an overlong line
        // is being returned.
        std::size_t Filled = 0;
        // Offset of the first byte not yet handed out as a line.
        std::size_t Start = 0;
        // Set once read returns zero or an error other than EINTR; the bytes left in the buffer
        // are then handed out without further reads.
        bool bEnd = false;

        // A failed open leaves Descriptor negative, and NextLine then returns null at once.
        explicit FLineReader(const char* Path) { Descriptor = open(Path, O_RDONLY | O_CLOEXEC); }
        ~FLineReader()
        {
            if (Descriptor >= 0)
            {
                close(Descriptor);
            }
        }

        // The next line without its line feed, terminated in place; null at the end.
        char* NextLine()
        {
            if (Descriptor < 0)
            {
                return nullptr;
            }
            for (;;)
            {
                // Returned lines point into Buffer and stay valid only until the next call, which
                // may move or overwrite them.
                char* LineFeed = static_cast<char*>(std::memchr(Buffer + Start, '\n', Filled - Start));
                if (LineFeed != nullptr)
                {
                    char* Line = Buffer + Start;
                    *LineFeed = 0;
                    Start = static_cast<std::size_t>(LineFeed - Buffer) + 1;
                    return Line;
                }
                if (bEnd)
                {
                    // A last line without a line feed is still returned, terminated at Filled.
                    if (Start < Filled)
                    {
                        char* Line = Buffer + Start;
                        Buffer[Filled < sizeof(Buffer) ? Filled : sizeof(Buffer) - 1] = 0;
                        Start = Filled;
                        return Line;
                    }
                    return nullptr;
                }
                // Moves the unconsumed tail to the front to make room; with Filled 100 and Start
                // 60, 40 bytes move down and Filled becomes 40.
                if (Start > 0)
                {
                    std::memmove(Buffer, Buffer + Start, Filled - Start);
                    Filled -= Start;
                    Start = 0;
                }
                if (Filled >= sizeof(Buffer) - 1)
                {
                    // A line longer than the buffer: keep its start, drop the rest.
                    Buffer[sizeof(Buffer) - 1] = '\n';
                    char Skip[256];
                    for (;;)
                    {
                        const ssize_t Read = read(Descriptor, Skip, sizeof(Skip));
                        if (Read < 0 && errno == EINTR)
                        {
                            continue;
                        }
                        if (Read <= 0)
                        {
                            bEnd = true;
                            break;
                        }
                        if (std::memchr(Skip, '\n', static_cast<std::size_t>(Read)) != nullptr)
                        {
                            // The remainder after that line feed is lost; maps lines are short.
                            break;
                        }
                    }
                    // Filled now covers the line feed planted in the last byte. The next pass
                    // therefore returns the first 8191 bytes as one line, and reading then starts
                    // afresh after it.
                    Filled = sizeof(Buffer);
                    continue;
                }
                // One byte is held back, so the end-of-file terminator written at Filled never
                // lands past the buffer.
                const ssize_t Read = read(Descriptor, Buffer + Filled, sizeof(Buffer) - 1 - Filled);
                if (Read < 0 && errno == EINTR)
                {
                    continue;
                }
                // End of file and errors both stop reading; the loop goes round once more to hand
                // out what is left.
                if (Read <= 0)
                {
                    bEnd = true;
                    continue;
                }
                Filled += static_cast<std::size_t>(Read);
            }
        }
    };

    // One line of /proc/self/maps.
    struct FMapping
    {
        // Start and End form a half-open address range; End itself is outside the mapping.
        std::uint64_t Start = 0;
        std::uint64_t End = 0;
        bool bReadable = false;
        // Points into the line just parsed, so it is valid only until the reader's next line; it
        // is empty for anonymous mappings.
        const char* Path = "";
    };

    // Reads lowercase hex digits, the form maps uses, and leaves Text on the first other character
    // so the caller can check the separator. No digits gives 0.
    std::uint64_t ParseHex(const char*& Text)
    {
        std::uint64_t Value = 0;
        for (;; ++Text)
        {
            const char C = *Text;
            if (C >= '0' && C <= '9')
            {
                Value = (Value << 4) | static_cast<std::uint64_t>(C - '0');
            }
            else if (C >= 'a' && C <= 'f')
            {
                Value = (Value << 4) | static_cast<std::uint64_t>(C - 'a' + 10);
            }
            else
            {
                return Value;
            }
        }
    }

    // For "7f00-7f10 r-xp 00000000 08:01 1234 /usr/lib/x.so" this yields Start 0x7f00, End 0x7f10,
    // readable, and Path "/usr/lib/x.so". A line whose addresses are not followed by '-' and then
    // ' ' is rejected.
    bool ParseMapping(const char* Line, FMapping& Out)
    {
        const char* Cursor = Line;
        Out.Start = ParseHex(Cursor);
        if (*Cursor != '-')
        {
            return false;
        }
        ++Cursor;
        Out.End = ParseHex(Cursor);
        if (*Cursor != ' ')
        {
            return false;
        }
        ++Cursor;
        // Only the first permission character is used. The field loop below then starts on the
        // permissions themselves and skips them as its first field.
        Out.bReadable = *Cursor == 'r';
        // Skip the permissions, offset, device and inode fields.
        for (int Field = 0; Field < 4; ++Field)
        {
            while (*Cursor != 0 && *Cursor != ' ')
            {
                ++Cursor;
            }
            while (*Cursor == ' ')
            {
                ++Cursor;
            }
        }
        // Everything after the inode, spaces included; it may be empty or a bracketed name.
        Out.Path = Cursor;
        return true;
    }

    // Copies raw memory of a thread's stack. An instrumented build poisons parts of every
    // stack (the red zones around locals), so the bytes are read by a routine the address
    // checker leaves alone; the volatile reads keep the compiler from turning the loop into
    // a memcpy call, which the checker would intercept.
#if defined(__clang__)
    __attribute__((no_sanitize("address"), noinline))
#elif defined(__GNUC__)
    __attribute__((no_sanitize_address, noinline))
#endif
    void CopyRawMemory(unsigned char* To, std::uint64_t From, std::uint32_t Size)
    {
        const volatile unsigned char* Source = reinterpret_cast<const volatile unsigned char*>(From);
        for (std::uint32_t Index = 0; Index < Size; ++Index)
        {
            To[Index] = Source[Index];
        }
    }

    // The readable stretch of memory from Address to the end of its mapping. A stack
    // pointer inside an unreadable guard area falls through to the mapping just above it.
    bool FindStackExtent(std::uint64_t Address, std::uint64_t& OutStart, std::uint64_t& OutEnd)
    {
        // Maps lines come in address order, so the mapping directly above a guard area is the next
        // line parsed.
        FLineReader Reader("/proc/self/maps");
        bool bInGuard = false;
        std::uint64_t GuardEnd = 0;
        while (char* Line = Reader.NextLine())
        {
            FMapping Mapping;
            if (!ParseMapping(Line, Mapping))
            {
                continue;
            }
            // Only the line right after the guard is considered. It must begin exactly where the
            // guard ends and be readable, otherwise the search gives up.
            if (bInGuard)
            {
                if (Mapping.Start == GuardEnd && Mapping.bReadable)
                {
                    OutStart = Mapping.Start;
                    OutEnd = Mapping.End;
                    return true;
                }
                return false;
            }
            if (Address >= Mapping.Start && Address < Mapping.End)
            {
                if (Mapping.bReadable)
                {
                    // Starts at Address rather than at the mapping start, so only the stack from
                    // the stack pointer upward is covered. An Rsp of 0x7ffd1000 in
                    // 0x7ffc0000-0x7ffe0000 gives 0xF000 bytes.
                    OutStart = Address;
                    OutEnd = Mapping.End;
                    return true;
                }
                // Remembers where the unreadable mapping ends, so the next line can be matched
                // against it.
                bInGuard = true;
                GuardEnd = Mapping.End;
            }
        }
        // Address lies in no mapping, or the maps file could not be opened.
        return false;
    }

    // Calls Visit(Base, Size, Path, PathLength) for each mapped file, its mappings joined
    // from the first to the last (maps lists them in address order).
    template <typename VisitorType>
    void ForEachModule(VisitorType&& Visit)
    {
        // The path of the module being gathered is copied out of the line. This is needed because
        // NextLine refills the line buffer before the group's last mapping is known.
        char (&CurrentPath)[4096] = GModulePath;
        std::size_t CurrentLength = 0;
        std::uint64_t CurrentBase = 0;
        std::uint64_t CurrentEnd = 0;
        bool bHaveCurrent = false;
        FLineReader Reader("/proc/self/maps");
        while (char* Line = Reader.NextLine())
        {
            FMapping Mapping;
            // Only file-backed mappings, whose paths are absolute, are used. Anonymous and
            // bracketed mappings are skipped without closing the current group.
            if (!ParseMapping(Line, Mapping) || Mapping.Path[0] != '/')
            {
                continue;
            }
            std::size_t Length = std::strlen(Mapping.Path);
            // Paths of 4096 bytes or more are cut to 4095 and compared by that cut length.
            if (Length >= sizeof(CurrentPath))
            {
                Length = sizeof(CurrentPath) - 1;
            }
            // Consecutive mappings of the same path extend the group, so Size spans any gaps
            // between them. Mappings 0x1000-0x2000 and 0x5000-0x6000 give Base 0x1000 and Size
            // 0x5000.
            if (bHaveCurrent && Length == CurrentLength && std::memcmp(CurrentPath, Mapping.Path, Length) == 0)
            {
                CurrentEnd = Mapping.End;
                continue;
            }
            // A new path closes the previous group before it starts its own.
            if (bHaveCurrent)
            {
                // The path is not terminated in GModulePath; Visit has to rely on PathLength.
                Visit(CurrentBase, CurrentEnd - CurrentBase, CurrentPath, CurrentLength);
            }
            std::memcpy(CurrentPath, Mapping.Path, Length);
            CurrentLength = Length;
            CurrentBase = Mapping.Start;
            CurrentEnd = Mapping.End;
            bHaveCurrent = true;
        }
        // The last group has no following line to close it.
        if (bHaveCurrent)
        {
            Visit(CurrentBase, CurrentEnd - CurrentBase, CurrentPath, CurrentLength);
        }
    }

    // Layout of one getdents64 record: inode, offset of the next record, record length, file type
    // and the name. The name runs past its declared single character up to its terminator.
    struct FLinuxDirent64
    {
        std::uint64_t Inode;
        std::int64_t Offset;
        unsigned short RecordLength;
        unsigned char Type;
        char Name[1];
    };

    // Calls Visit(ThreadId) for every thread of the process.
    template <typename VisitorType>
    void ForEachThread(VisitorType&& Visit)
    {
        // The task directory holds one entry per thread, named by the thread id.
        const int Descriptor = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Descriptor < 0)
        {
            return;
        }
        // Records are read with the raw system call into this stack buffer, so no directory stream
        // is allocated. The alignas matches the 8-byte fields of the records.
        alignas(8) char Buffer[4096];
        for (;;)
        {
            // Zero means the end of the directory and a negative value an error; either one stops
            // the walk.
            const long Read = syscall(SYS_getdents64, Descriptor, Buffer, sizeof(Buffer));
            if (Read <= 0)
            {
                break;
            }
            for (long At = 0; At < Read;)
            {
                const FLinuxDirent64* Entry = reinterpret_cast<const FLinuxDirent64*>(Buffer + At);
                std::uint32_t ThreadId = 0;
                // ".", ".." and any other non-numeric name fail this check and are skipped, and an
                // empty name does not count as a number.
                bool bNumber = Entry->Name[0] != 0;
                for (const char* Cursor = Entry->Name; *Cursor != 0; ++Cursor)
                {
                    if (*Cursor < '0' || *Cursor > '9')
                    {
                        bNumber = false;
                        break;
                    }
                    ThreadId = ThreadId * 10 + static_cast<std::uint32_t>(*Cursor - '0');
                }
                if (bNumber)
                {
                    Visit(ThreadId);
                }
                // RecordLength includes padding, so this steps to the start of the next record.
                At += Entry->RecordLength;
            }
        }
        close(Descriptor);
    }

    // The dump stores registers in this order: Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi, R8 to R15,
    // then Rip and EFlags. Rsp is therefore index 4 and Rip index 16.
    void FillRegisters(const CONTEXT& Context, std::uint64_t (&Out)[18])
    {
        const std::uint64_t Values[18] = {Context.Rax, Context.Rcx, Context.Rdx, Context.Rbx, Context.Rsp, Context.Rbp,
            Context.Rsi, Context.Rdi, Context.R8, Context.R9, Context.R10, Context.R11, Context.R12, Context.R13,
            Context.R14, Context.R15, Context.Rip, Context.EFlags};
        std::memcpy(Out, Values, sizeof(Out));
    }
}

BOOL MiniDumpWriteDump(HANDLE Process, DWORD ProcessId, HANDLE File, MINIDUMP_TYPE DumpType,
    PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam, PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
    PMINIDUMP_CALLBACK_INFORMATION CallbackParam)
{
    // Only the calling process can be dumped, because its memory and /proc/self are read directly.
    if (Process != GetCurrentProcess() || ProcessId != static_cast<DWORD>(getpid()))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const ULONG UserCount = UserStreamParam != nullptr ? UserStreamParam->UserStreamCount : 0;
    // Callbacks are refused. At most MiniDumpMaxStreams - 4 user streams are allowed beside the
    // three fixed streams and the optional exception stream.
    if (CallbackParam != nullptr || File == nullptr || File == INVALID_HANDLE_VALUE
        || (UserCount != 0 && UserStreamParam->UserStreamArray == nullptr) || UserCount > MiniDumpMaxStreams - 4)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (ULONG Index = 0; Index < UserCount; ++Index)
    {
        const MINIDUMP_USER_STREAM& Stream = UserStreamParam->UserStreamArray[Index];
        // Types up to LastReservedStream belong to built-in streams, and the reader rejects
        // reserved types it does not know. All checks run before anything is written, so bad input
        // leaves the file untouched.
        if (Stream.Type <= LastReservedStream || (Stream.BufferSize != 0 && Stream.Buffer == nullptr))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }

    // The exception stream is written only when the whole chain down to the record exists; a
    // context without a record is still used for the registers.
    const bool bHasException = ExceptionParam != nullptr && ExceptionParam->ExceptionPointers != nullptr
        && ExceptionParam->ExceptionPointers->ExceptionRecord != nullptr;
    CONTEXT OwnContext;
    const CONTEXT* Context = nullptr;
    std::uint32_t ThreadId = static_cast<std::uint32_t>(syscall(SYS_gettid));
    // A given ExceptionParam supplies the thread id even when it has no pointers; without it, the
    // calling thread is described.
    if (ExceptionParam != nullptr)
    {
        ThreadId = ExceptionParam->ThreadId;
        if (ExceptionParam->ExceptionPointers != nullptr)
        {
            Context = ExceptionParam->ExceptionPointers->ContextRecord;
        }
    }
    // Without a context from the caller, the registers are those of this function at the point of
    // capture.
    if (Context == nullptr)
    {
        RtlCaptureContext(&OwnContext);
        Context = &OwnContext;
    }

    // The flag is taken only after validation, so a call refused for bad input never blocks
    // another. A dump already in progress makes this call fail with ERROR_BUSY.
    if (GDumpBusy.exchange(true, std::memory_order_acquire))
    {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    // Its destructor clears the flag on every return below, including the early failures.
    struct FReleaseBusy
    {
        ~FReleaseBusy() { GDumpBusy.store(false, std::memory_order_release); }
    } ReleaseBusy;
    FMiniDumpDirectoryEntry (&Directory)[MiniDumpMaxStreams] = GDirectory;
    // The zeroed directory is written as a placeholder and rewritten at the end, once each
    // stream's offset and size are known.
    std::memset(Directory, 0, sizeof(Directory));
    // Must equal the number of BeginStream/EndStream pairs below; with an exception and two user
    // streams it is 3 + 1 + 2 = 6.
    const std::uint32_t StreamCount = 3 + (bHasException ? 1u : 0u) + UserCount;

    FMiniDumpHeader Header;
    Header.Magic = MiniDumpMagic;
    Header.Version = MiniDumpVersion;
    Header.StreamCount = StreamCount;
    // The directory sits right after the header.
    Header.DirectoryOffset = sizeof(FMiniDumpHeader);
    Header.ProcessId = ProcessId;
    Header.DumpType = static_cast<std::uint32_t>(DumpType);
    Header.TimeStamp = static_cast<std::uint64_t>(time(nullptr));

    FDumpWriter Writer{File};
    LARGE_INTEGER Zero;
    Zero.QuadPart = 0;
    // Writer.Position starts at zero, so the file position has to start there too; a failed seek
    // returns before anything is written.
    if (!SetFilePointerEx(File, Zero, nullptr, FILE_BEGIN))
    {
        return FALSE;
    }
    Writer.Write(&Header, sizeof(Header));
    Writer.Write(Directory, StreamCount * sizeof(FMiniDumpDirectoryEntry));
    std::uint32_t StreamIndex = 0;
    // Offset is the current end of the file, stored in 32 bits.
    auto BeginStream = [&](std::uint32_t Type) {
        Directory[StreamIndex].StreamType = Type;
        Directory[StreamIndex].Offset = static_cast<std::uint32_t>(Writer.Position);
    };
    // DataSize covers everything written since BeginStream; then the next directory slot is
    // selected.
    auto EndStream = [&]() {
        Directory[StreamIndex].DataSize = static_cast<std::uint32_t>(Writer.Position - Directory[StreamIndex].Offset);
        ++StreamIndex;
    };

    // Threads: the crashing one first, then the others by id and name.
    BeginStream(MiniDumpThreadListStream);
    const std::uint64_t CountPosition = Writer.Position;
    // Counts the crashing thread, which is written first. ForEachThread skips its id and stops
    // adding threads once MiniDumpMaxThreads are listed in total.
    std::uint32_t ThreadCount = 1;
    Writer.Write(&ThreadCount, sizeof(ThreadCount));
    {
        FMiniDumpThread Thread;
        std::memset(&Thread, 0, sizeof(Thread));
        Thread.ThreadId = ThreadId;
        Thread.Flags = MiniDumpThreadCrashed;
        ReadThreadName(ThreadId, Thread.Name);
        // Only this thread gets registers; the others are written with zeroed registers and flags.
        FillRegisters(*Context, Thread.Registers);
        Writer.Write(&Thread, sizeof(Thread));
    }
    ForEachThread([&](std::uint32_t OtherId) {
        if (OtherId == ThreadId || ThreadCount >= MiniDumpMaxThreads)
        {
            return;
        }
        FMiniDumpThread Thread;
        std::memset(&Thread, 0, sizeof(Thread));
        Thread.ThreadId = OtherId;
        ReadThreadName(OtherId, Thread.Name);
        Writer.Write(&Thread, sizeof(Thread));
        ++ThreadCount;
    });
    // Replaces the placeholder count with the final one.
    Writer.Patch(CountPosition, &ThreadCount, sizeof(ThreadCount));
    EndStream();

    // The crashing thread's stack from its stack pointer upwards, within its readable mapping.
    BeginStream(MiniDumpStackStream);
    {
        FMiniDumpStackHeader Stack;
        std::memset(&Stack, 0, sizeof(Stack));
        Stack.ThreadId = ThreadId;
        std::uint64_t Start = 0;
        std::uint64_t End = 0;
        // If no readable extent is found, StartAddress and Size stay zero and only the header is
        // written.
        if (FindStackExtent(Context->Rsp, Start, End))
        {
            const std::uint64_t Size = End - Start;
            Stack.StartAddress = Start;
            // Capped at MiniDumpMaxStackBytes, so a large stack keeps only its lowest addresses
            // above the stack pointer.
            Stack.Size = static_cast<std::uint32_t>(Size < MiniDumpMaxStackBytes ? Size : MiniDumpMaxStackBytes);
        }
        Writer.Write(&Stack, sizeof(Stack));
        for (std::uint32_t Done = 0; Done < Stack.Size;)
        {
            const std::uint32_t Left = Stack.Size - Done;
            // Copies go through the fixed 4096-byte chunk; a 10000-byte stack is written as 4096,
            // 4096 and 1808 bytes.
            const std::uint32_t Chunk = Left < sizeof(GStackChunk) ? Left : static_cast<std::uint32_t>(sizeof(GStackChunk));
            CopyRawMemory(GStackChunk, Stack.StartAddress + Done, Chunk);
            Writer.Write(GStackChunk, Chunk);
            Done += Chunk;
        }
    }
    EndStream();

    BeginStream(MiniDumpModuleListStream);
    {
        // Same placeholder-and-patch pattern as the thread count.
        const std::uint64_t ModuleCountPosition = Writer.Position;
        std::uint32_t ModuleCount = 0;
        Writer.Write(&ModuleCount, sizeof(ModuleCount));
        ForEachModule([&](std::uint64_t Base, std::uint64_t Size, const char* Path, std::size_t PathLength) {
            FMiniDumpModuleHeader Module;
            Module.Base = Base;
            Module.Size = Size;
            Module.PathLength = static_cast<std::uint32_t>(PathLength);
            // Each module is its header followed by PathLength path bytes, with no terminator.
            Writer.Write(&Module, sizeof(Module));
            Writer.Write(Path, Module.PathLength);
            ++ModuleCount;
        });
        Writer.Patch(ModuleCountPosition, &ModuleCount, sizeof(ModuleCount));
    }
    EndStream();

    if (bHasException)
    {
        BeginStream(MiniDumpExceptionStream);
        const EXCEPTION_RECORD& Record = *ExceptionParam->ExceptionPointers->ExceptionRecord;
        FMiniDumpException Exception;
        std::memset(&Exception, 0, sizeof(Exception));
        Exception.ThreadId = ThreadId;
        Exception.ExceptionCode = Record.ExceptionCode;
        Exception.ExceptionFlags = Record.ExceptionFlags;
        // Clamped so the copy loop stays within ExceptionInformation; the reader rejects a larger
        // count.
        Exception.NumberParameters = Record.NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? Record.NumberParameters : EXCEPTION_MAXIMUM_PARAMETERS;
        Exception.ExceptionAddress = reinterpret_cast<std::uint64_t>(Record.ExceptionAddress);
        for (DWORD Index = 0; Index < Exception.NumberParameters; ++Index)
        {
            Exception.ExceptionInformation[Index] = Record.ExceptionInformation[Index];
        }
        Writer.Write(&Exception, sizeof(Exception));
        EndStream();
    }

    // User streams follow in the caller's order, each written as its raw buffer.
    for (ULONG Index = 0; Index < UserCount; ++Index)
    {
        const MINIDUMP_USER_STREAM& Stream = UserStreamParam->UserStreamArray[Index];
        BeginStream(Stream.Type);
        Writer.Write(Stream.Buffer, Stream.BufferSize);
        EndStream();
    }

    // Fills in the directory. If bFailed is already set this does nothing, and the file keeps its
    // zeroed directory.
    Writer.Patch(sizeof(FMiniDumpHeader), Directory, StreamCount * sizeof(FMiniDumpDirectoryEntry));
    if (Writer.bFailed)
    {
        // Any failed write or seek along the way is reported here, after every stream has been
        // attempted.
        SetLastError(ERROR_WRITE_PROTECT);
        return FALSE;
    }
    return TRUE;
}

bool MiniDumpReadMemory(const std::uint8_t* Data, std::size_t Size, FMiniDumpContents& OutContents)
{
    // Reset first, so nothing from an earlier parse survives; on a later failure the fields filled
    // in so far remain.
    OutContents = FMiniDumpContents();
    if (Data == nullptr || Size < sizeof(FMiniDumpHeader))
    {
        return false;
    }
    FMiniDumpHeader Header;
    std::memcpy(&Header, Data, sizeof(Header));
    // The sums are taken in 64 bits, so a large offset or count cannot wrap around the Size check.
    if (Header.Magic != MiniDumpMagic || Header.Version != MiniDumpVersion || Header.StreamCount > MiniDumpMaxStreams
        || static_cast<std::uint64_t>(Header.DirectoryOffset) + std::uint64_t(Header.StreamCount) * sizeof(FMiniDumpDirectoryEntry) > Size)
    {
        return false;
    }
    OutContents.Header = Header;
    bool bSeenThreads = false;
    bool bSeenStack = false;
    bool bSeenModules = false;
    for (std::uint32_t Index = 0; Index < Header.StreamCount; ++Index)
    {
        FMiniDumpDirectoryEntry Entry;
        std::memcpy(&Entry, Data + Header.DirectoryOffset + Index * sizeof(FMiniDumpDirectoryEntry), sizeof(Entry));
        // Each stream must lie wholly within the data; its offset is not otherwise restricted.
        if (static_cast<std::uint64_t>(Entry.Offset) + Entry.DataSize > Size)
        {
            return false;
        }
        const std::uint8_t* Stream = Data + Entry.Offset;
        switch (Entry.StreamType)
        {
        case MiniDumpThreadListStream:
        {
            std::uint32_t Count = 0;
            // A second thread list is rejected, as is one too short to hold its count.
            if (bSeenThreads || Entry.DataSize < sizeof(Count))
            {
                return false;
            }
            std::memcpy(&Count, Stream, sizeof(Count));
            // The count must fill the stream exactly; two threads need a DataSize of 4 + 2 *
            // sizeof(FMiniDumpThread), where 4 is the size of the count.
            if (Count > MiniDumpMaxThreads || std::uint64_t(Count) * sizeof(FMiniDumpThread) != Entry.DataSize - sizeof(Count))
            {
                return false;
            }
            OutContents.Threads.resize(Count);
            if (Count != 0)
            {
                std::memcpy(OutContents.Threads.data(), Stream + sizeof(Count), Count * sizeof(FMiniDumpThread));
            }
            for (FMiniDumpThread& Thread : OutContents.Threads)
            {
                // Forces each name to end within its array, so later string use stays inside it.
                Thread.Name[sizeof(Thread.Name) - 1] = 0;
            }
            bSeenThreads = true;
            break;
        }
        case MiniDumpStackStream:
        {
            if (bSeenStack || Entry.DataSize < sizeof(FMiniDumpStackHeader))
            {
                return false;
            }
            std::memcpy(&OutContents.Stack, Stream, sizeof(FMiniDumpStackHeader));
            // Size must equal the bytes after the header, so StackBytes holds exactly Stack.Size
            // bytes.
            if (OutContents.Stack.Size > MiniDumpMaxStackBytes || OutContents.Stack.Size != Entry.DataSize - sizeof(FMiniDumpStackHeader))
            {
                return false;
            }
            OutContents.StackBytes.assign(Stream + sizeof(FMiniDumpStackHeader), Stream + Entry.DataSize);
            bSeenStack = true;
            break;
        }
        case MiniDumpModuleListStream:
        {
            std::uint32_t Count = 0;
            if (bSeenModules || Entry.DataSize < sizeof(Count))
            {
                return false;
            }
            std::memcpy(&Count, Stream, sizeof(Count));
            std::uint64_t Cursor = sizeof(Count);
            // Each module takes at least its header, so a count beyond that cannot fit.
            if (Count > (Entry.DataSize - Cursor) / sizeof(FMiniDumpModuleHeader))
            {
                return false;
            }
            // Each module is bounds-checked before its header is read and again before its path.
            for (std::uint32_t Module = 0; Module < Count; ++Module)
            {
                FMiniDumpModuleHeader ModuleHeader;
                if (Cursor + sizeof(ModuleHeader) > Entry.DataSize)
                {
                    return false;
                }
                std::memcpy(&ModuleHeader, Stream + Cursor, sizeof(ModuleHeader));
                Cursor += sizeof(ModuleHeader);
                // PathLength is 32-bit and Cursor 64-bit, so the sum cannot wrap.
                if (Cursor + ModuleHeader.PathLength > Entry.DataSize)
                {
                    return false;
                }
                FMiniDumpModule Read;
                Read.Base = ModuleHeader.Base;
                Read.Size = ModuleHeader.Size;
                Read.Path.assign(reinterpret_cast<const char*>(Stream + Cursor), ModuleHeader.PathLength);
                Cursor += ModuleHeader.PathLength;
                OutContents.Modules.push_back(std::move(Read));
            }
            // Bytes left after the last module make the stream invalid.
            if (Cursor != Entry.DataSize)
            {
                return false;
            }
            bSeenModules = true;
            break;
        }
        case MiniDumpExceptionStream:
        {
            // Only one exception stream is accepted, and it must be exactly one record long.
            if (OutContents.bHasException || Entry.DataSize != sizeof(FMiniDumpException))
            {
                return false;
            }
            std::memcpy(&OutContents.Exception, Stream, sizeof(FMiniDumpException));
            if (OutContents.Exception.NumberParameters > EXCEPTION_MAXIMUM_PARAMETERS)
            {
                return false;
            }
            OutContents.bHasException = true;
            break;
        }
        default:
        {
            // Reserved types without a case above are refused. Any higher type is kept as a user
            // stream, duplicates included.
            if (Entry.StreamType <= LastReservedStream)
            {
                return false;
            }
            FMiniDumpUserStream User;
            User.Type = Entry.StreamType;
            User.Data.assign(Stream, Stream + Entry.DataSize);
            OutContents.UserStreams.push_back(std::move(User));
            break;
        }
        }
    }
    // The three fixed streams are required; the exception and user streams are optional.
    return bSeenThreads && bSeenStack && bSeenModules;
}

bool MiniDumpReadFile(const char* FileName, FMiniDumpContents& OutContents)
{
    OutContents = FMiniDumpContents();
    const int Descriptor = open(FileName, O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0)
    {
        return false;
    }
    std::vector<std::uint8_t> Bytes;
    // The whole file is loaded into memory in 64 KiB pieces and then parsed by MiniDumpReadMemory.
    std::uint8_t Chunk[65536];
    for (;;)
    {
        const ssize_t Read = read(Descriptor, Chunk, sizeof(Chunk));
        // An interrupted read is retried; any other error closes the file and fails.
        if (Read < 0 && errno == EINTR)
        {
            continue;
        }
        if (Read < 0)
        {
            close(Descriptor);
            return false;
        }
        if (Read == 0)
        {
            break;
        }
        Bytes.insert(Bytes.end(), Chunk, Chunk + Read);
    }
    close(Descriptor);
    // An empty file gives a Size of 0, which MiniDumpReadMemory rejects.
    return MiniDumpReadMemory(Bytes.data(), Bytes.size(), OutContents);
}

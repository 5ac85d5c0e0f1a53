// Process dumps in a format of our own, written by MiniDumpWriteDump and read back by
// MiniDumpReadFile.
//
// File layout (little endian): a header (FMiniDumpHeader), then the stream directory
// (StreamCount entries of FMiniDumpDirectoryEntry at DirectoryOffset), then the streams:
// - MiniDumpThreadListStream: uint32 count, then FMiniDumpThread entries; the crashing
//   thread first with its registers, then every other thread of the process (id and name).
// - MiniDumpStackStream: FMiniDumpStackHeader and the crashing thread's stack bytes from
//   the stack pointer upwards, at most MiniDumpMaxStackBytes.
// - MiniDumpModuleListStream: uint32 count, then per module FMiniDumpModuleHeader and its
//   UTF-8 path (PathLength bytes, no terminator).
// - MiniDumpExceptionStream: FMiniDumpException.
// - each user stream: its bytes as given.
//
// Writing allocates nothing and takes no lock: the file is filled through WriteFile with
// fixed buffers, and /proc is read with open/read/getdents64, so a crash handler may call
// MiniDumpWriteDump inside a signal handler.
#pragma once

#include "DbgHelp.h"
#include "Win32Exception.h"

#include <string>
#include <vector>

typedef std::uint32_t ULONG32;

enum MINIDUMP_TYPE : DWORD
{
    MiniDumpNormal = 0x00000000,
    MiniDumpWithDataSegs = 0x00000001,
    MiniDumpWithFullMemory = 0x00000002,
};

enum MINIDUMP_STREAM_TYPE : ULONG32
{
    MiniDumpThreadListStream = 3,
    MiniDumpModuleListStream = 4,
    MiniDumpStackStream = 5,
    MiniDumpExceptionStream = 6,
    // Types from here on are free for user streams.
    LastReservedStream = 0xFFFF,
};

struct MINIDUMP_EXCEPTION_INFORMATION
{
    DWORD ThreadId;
    PEXCEPTION_POINTERS ExceptionPointers;
    BOOL ClientPointers;
};
typedef MINIDUMP_EXCEPTION_INFORMATION* PMINIDUMP_EXCEPTION_INFORMATION;

struct MINIDUMP_USER_STREAM
{
    ULONG32 Type;
    ULONG BufferSize;
    PVOID Buffer;
};
typedef MINIDUMP_USER_STREAM* PMINIDUMP_USER_STREAM;

struct MINIDUMP_USER_STREAM_INFORMATION
{
    ULONG UserStreamCount;
    PMINIDUMP_USER_STREAM UserStreamArray;
};
typedef MINIDUMP_USER_STREAM_INFORMATION* PMINIDUMP_USER_STREAM_INFORMATION;

struct MINIDUMP_CALLBACK_INFORMATION;
typedef MINIDUMP_CALLBACK_INFORMATION* PMINIDUMP_CALLBACK_INFORMATION;

constexpr std::uint32_t MiniDumpMagic = 0x504D4456u; // "VDMP"
constexpr std::uint32_t MiniDumpVersion = 1;
constexpr std::uint32_t MiniDumpMaxStackBytes = 64 * 1024;
constexpr std::uint32_t MiniDumpMaxThreads = 4096;
constexpr std::uint32_t MiniDumpMaxStreams = 64;
constexpr std::uint32_t MiniDumpThreadCrashed = 0x1;

// Another dump is being written in this process.
constexpr DWORD ERROR_BUSY = 170;

#pragma pack(push, 1)
struct FMiniDumpHeader
{
    std::uint32_t Magic;
    std::uint32_t Version;
    std::uint32_t StreamCount;
    std::uint32_t DirectoryOffset;
    std::uint32_t ProcessId;
    std::uint32_t DumpType;
    std::uint64_t TimeStamp; // seconds since 1970-01-01 UTC
};

struct FMiniDumpDirectoryEntry
{
    std::uint32_t StreamType;
    std::uint32_t DataSize;
    std::uint32_t Offset;
};

// Registers in the order Rax Rcx Rdx Rbx Rsp Rbp Rsi Rdi R8-R15 Rip EFlags; zero for a
// thread other than the crashing one.
struct FMiniDumpThread
{
    std::uint32_t ThreadId;
    std::uint32_t Flags;
    char Name[16];
    std::uint64_t Registers[18];
};

struct FMiniDumpStackHeader
{
    std::uint32_t ThreadId;
    std::uint32_t Size;
    std::uint64_t StartAddress;
};

struct FMiniDumpModuleHeader
{
    std::uint64_t Base;
    std::uint64_t Size;
    std::uint32_t PathLength;
};

struct FMiniDumpException
{
    std::uint32_t ThreadId;
    std::uint32_t ExceptionCode;
    std::uint32_t ExceptionFlags;
    std::uint32_t NumberParameters;
    std::uint64_t ExceptionAddress;
    std::uint64_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
#pragma pack(pop)

// Writes a dump of the current process (the only one supported) to File, which must be
// open for writing. ExceptionParam (may be null) names the crashing thread and its
// registers and exception record; without it the calling thread is dumped as it is now.
// CallbackParam must be null. FALSE with GetLastError set on failure.
BOOL MiniDumpWriteDump(HANDLE Process, DWORD ProcessId, HANDLE File, MINIDUMP_TYPE DumpType,
    PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam, PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
    PMINIDUMP_CALLBACK_INFORMATION CallbackParam);

// A dump read back.
struct FMiniDumpModule
{
    std::uint64_t Base = 0;
    std::uint64_t Size = 0;
    std::string Path;
};

struct FMiniDumpUserStream
{
    std::uint32_t Type = 0;
    std::vector<std::uint8_t> Data;
};

struct FMiniDumpContents
{
    FMiniDumpHeader Header{};
    std::vector<FMiniDumpThread> Threads;
    FMiniDumpStackHeader Stack{};
    std::vector<std::uint8_t> StackBytes;
    std::vector<FMiniDumpModule> Modules;
    bool bHasException = false;
    FMiniDumpException Exception{};
    std::vector<FMiniDumpUserStream> UserStreams;
};

// Parses a dump held in memory. The data is untrusted: every count, size and offset is
// checked against the data, and false is returned for anything that does not fit.
bool MiniDumpReadMemory(const std::uint8_t* Data, std::size_t Size, FMiniDumpContents& OutContents);
// Reads and parses the dump file at the UTF-8 path FileName.
bool MiniDumpReadFile(const char* FileName, FMiniDumpContents& OutContents);

// The Win32 file functions that the engine's Windows file layer calls, implemented over
// POSIX. Paths arrive as UTF-16 with '/' or '\' and reach Linux as UTF-8 with '/'.
//
// The Windows file system ignores letter case, so every look-up first tries the path as
// written and, when that does not exist, matches each component without regard to ASCII
// letter case. Names created anew keep the case they were given.
//
// Windows rules that Linux lacks are kept here: share modes are checked between the handles
// of this process, a read-only file cannot be opened for writing or deleted (even by root),
// and a file open without FILE_SHARE_DELETE cannot be deleted or renamed.
#pragma once

#include "Win32Kernel.h"

typedef const void* LPCVOID;
typedef LONG*       PLONG;
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef std::int64_t __time64_t;

struct _OVERLAPPED;
typedef _OVERLAPPED* LPOVERLAPPED;

constexpr DWORD MAX_PATH = 260;

constexpr DWORD GENERIC_READ  = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

constexpr DWORD FILE_SHARE_READ   = 0x1;
constexpr DWORD FILE_SHARE_WRITE  = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW        = 1;
constexpr DWORD CREATE_ALWAYS     = 2;
constexpr DWORD OPEN_EXISTING     = 3;
constexpr DWORD OPEN_ALWAYS       = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY  = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN    = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM    = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE   = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL    = 0x80;
// Listed by FindFirstFileW/FindNextFileW for symbolic links, without the directory bit.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES  = 0xFFFFFFFFu;

constexpr DWORD FILE_BEGIN   = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END     = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr DWORD ERROR_FILE_NOT_FOUND      = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND      = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED       = 5;
constexpr DWORD ERROR_WRITE_PROTECT       = 19;
constexpr DWORD ERROR_NOT_SAME_DEVICE     = 17;
constexpr DWORD ERROR_NO_MORE_FILES       = 18;
constexpr DWORD ERROR_GEN_FAILURE         = 31;
constexpr DWORD ERROR_SHARING_VIOLATION   = 32;
constexpr DWORD ERROR_HANDLE_EOF          = 38;
constexpr DWORD ERROR_FILE_EXISTS         = 80;
constexpr DWORD ERROR_DISK_FULL           = 112;
constexpr DWORD ERROR_NEGATIVE_SEEK       = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY       = 145;
constexpr DWORD ERROR_ALREADY_EXISTS      = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_DIRECTORY           = 267;

enum GET_FILEEX_INFO_LEVELS
{
    GetFileExInfoStandard = 0,
};

struct WIN32_FILE_ATTRIBUTE_DATA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;

struct WIN32_FIND_DATAW
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// Handles from CreateFileW are closed with CloseHandle.
HANDLE CreateFileW(LPCWSTR FileName, DWORD DesiredAccess, DWORD ShareMode, LPSECURITY_ATTRIBUTES SecurityAttributes,
    DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile);
// Synchronous only: Overlapped must be null. Reading at the end of the file succeeds with
// fewer bytes (zero at the end).
BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD NumberOfBytesToRead, LPDWORD NumberOfBytesRead, LPOVERLAPPED Overlapped);
BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD NumberOfBytesToWrite, LPDWORD NumberOfBytesWritten, LPOVERLAPPED Overlapped);
// The distance is the 64-bit value (*DistanceToMoveHigh << 32) | DistanceToMove when the high
// word is given, else the signed 32-bit DistanceToMove. Returns the low word of the new
// position (the high word goes to *DistanceToMoveHigh); INVALID_SET_FILE_POINTER with a
// nonzero GetLastError on failure. Success sets the last error to 0.
DWORD SetFilePointer(HANDLE File, LONG DistanceToMove, PLONG DistanceToMoveHigh, DWORD MoveMethod);
BOOL SetFilePointerEx(HANDLE File, LARGE_INTEGER DistanceToMove, PLARGE_INTEGER NewFilePointer, DWORD MoveMethod);
BOOL GetFileSizeEx(HANDLE File, PLARGE_INTEGER FileSize);

DWORD GetFileAttributesW(LPCWSTR FileName);
BOOL GetFileAttributesExW(LPCWSTR FileName, GET_FILEEX_INFO_LEVELS InfoLevelId, LPVOID FileInformation);
// Only FILE_ATTRIBUTE_READONLY has an effect (it clears or restores the write permission
// bits); hidden, system and archive are not kept by Linux file systems.
BOOL SetFileAttributesW(LPCWSTR FileName, DWORD FileAttributes);

BOOL CreateDirectoryW(LPCWSTR PathName, LPSECURITY_ATTRIBUTES SecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR PathName);
BOOL DeleteFileW(LPCWSTR FileName);
// Fails with ERROR_ALREADY_EXISTS when NewFileName exists.
BOOL MoveFileW(LPCWSTR ExistingFileName, LPCWSTR NewFileName);

// FileName is a path whose last component may hold the wildcards '*' and '?' ("*.*" matches
// every name); without wildcards it finds the one entry of that name, in its stored case.
// The entries of the directory are taken when the search starts.
HANDLE FindFirstFileW(LPCWSTR FileName, LPWIN32_FIND_DATAW FindFileData);
BOOL FindNextFileW(HANDLE FindFile, LPWIN32_FIND_DATAW FindFileData);
BOOL FindClose(HANDLE FindFile);

// FILETIME dates (100 ns since 1601-01-01 UTC) to and from seconds since 1970-01-01 UTC.
FILETIME UnixTimeToFileTime(std::int64_t Seconds, std::int64_t Nanoseconds);
std::int64_t FileTimeToUnixSeconds(const FILETIME& Time);

// The C runtime's wide stat and utime. st_mode holds _S_IFDIR or _S_IFREG and the read and
// write permission bits of the owner; times are seconds since 1970-01-01 UTC.
constexpr unsigned short _S_IFDIR  = 0x4000;
constexpr unsigned short _S_IFREG  = 0x8000;
constexpr unsigned short _S_IREAD  = 0x0100;
constexpr unsigned short _S_IWRITE = 0x0080;

struct _stat64
{
    unsigned int st_dev;
    unsigned short st_ino;
    unsigned short st_mode;
    short st_nlink;
    short st_uid;
    short st_gid;
    unsigned int st_rdev;
    std::int64_t st_size;
    __time64_t st_atime;
    __time64_t st_mtime;
    __time64_t st_ctime;
};

struct __utimbuf64
{
    __time64_t actime;
    __time64_t modtime;
};

// 0 on success, -1 with errno set on failure.
int _wstat64(const WCHAR* Path, struct _stat64* Buffer);
// A null Times sets both times to now.
int _wutime64(const WCHAR* Path, struct __utimbuf64* Times);

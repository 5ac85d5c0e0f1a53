// Fundamental types and macros shared by every module.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::uint8_t  uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef std::uint64_t uint64;
typedef std::int8_t   int8;
typedef std::int16_t  int16;
typedef std::int32_t  int32;
typedef std::int64_t  int64;

// Text is UTF-16 throughout the engine; 8-bit text is ASCII.
typedef char16_t TCHAR;
typedef char16_t WIDECHAR;
typedef char     ANSICHAR;
typedef char     UTF8CHAR;

typedef std::uintptr_t UPTRINT;
typedef std::intptr_t  PTRINT;
typedef std::size_t    SIZE_T;

#define TEXT_PASTE(x) u ## x
#define TEXT(x) TEXT_PASTE(x)

#define FORCEINLINE inline __attribute__((always_inline))
#define FORCENOINLINE __attribute__((noinline))
#define VT_NORETURN [[noreturn]]
#define VT_LIKELY(x) __builtin_expect(!!(x), 1)
#define VT_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define VT_PRINTF_LIKE(FormatIndex, FirstArg)

#define ARRAY_COUNT(Array) (sizeof(Array) / sizeof((Array)[0]))

// Default alignment of FMemory::Malloc when the caller passes 0.
enum { DEFAULT_ALIGNMENT = 0 };

#define INDEX_NONE (-1)

// Forward declarations used across module boundaries.
class FOutputDevice;
class FString;
class FName;
class UWorld;

// Structured-exception records as the engine's crash handling reads them. Linux has no
// structured exceptions: the crash handler fills these records from a fault signal (or
// from the fatal-error path, code 1) and hands them to the same filter Windows would call.
#pragma once

#include "Win32Kernel.h"

struct CONTEXT;

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

constexpr DWORD EXCEPTION_ACCESS_VIOLATION         = 0xC0000005;
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT    = 0x80000002;
constexpr DWORD EXCEPTION_BREAKPOINT               = 0x80000003;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED    = 0xC000008C;
constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND     = 0xC000008D;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO       = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT       = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION    = 0xC0000090;
constexpr DWORD EXCEPTION_FLT_OVERFLOW             = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW            = 0xC0000093;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO       = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW             = 0xC0000095;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION         = 0xC0000096;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR            = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION      = 0xC000001D;
constexpr DWORD EXCEPTION_STACK_OVERFLOW           = 0xC00000FD;

// Answers of an exception filter.
constexpr LONG EXCEPTION_EXECUTE_HANDLER    = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH    = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

struct EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
typedef EXCEPTION_RECORD* PEXCEPTION_RECORD;

struct EXCEPTION_POINTERS
{
    PEXCEPTION_RECORD ExceptionRecord;
    CONTEXT* ContextRecord;
};
typedef EXCEPTION_POINTERS* PEXCEPTION_POINTERS;
typedef EXCEPTION_POINTERS* LPEXCEPTION_POINTERS;

// Stack capture and walking over libunwind's local unwinder. Everything here runs on the
// thread's own stack with no allocation and no lock of its own, so it may run inside a
// signal handler: the unwinder's local cursor and step are signal safe.
//
// A CONTEXT is unwound by loading its registers into an unwinder context and stepping
// once; the registers of the caller are written back. Nothing else is kept between the
// calls of a walk, so the walk's state is the context the caller owns.
#include "DbgHelp.h"

#include "ElfModules.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace
{
    void LoadContext(const CONTEXT& Context, unw_context_t& UnwindContext)
    {
        unw_getcontext(&UnwindContext);
        greg_t* Registers = UnwindContext.uc_mcontext.gregs;
        Registers[REG_RAX] = static_cast<greg_t>(Context.Rax);
        Registers[REG_RCX] = static_cast<greg_t>(Context.Rcx);
        Registers[REG_RDX] = static_cast<greg_t>(Context.Rdx);
        Registers[REG_RBX] = static_cast<greg_t>(Context.Rbx);
        Registers[REG_RSP] = static_cast<greg_t>(Context.Rsp);
        Registers[REG_RBP] = static_cast<greg_t>(Context.Rbp);
        Registers[REG_RSI] = static_cast<greg_t>(Context.Rsi);
        Registers[REG_RDI] = static_cast<greg_t>(Context.Rdi);
        Registers[REG_R8] = static_cast<greg_t>(Context.R8);
        Registers[REG_R9] = static_cast<greg_t>(Context.R9);
        Registers[REG_R10] = static_cast<greg_t>(Context.R10);
        Registers[REG_R11] = static_cast<greg_t>(Context.R11);
        Registers[REG_R12] = static_cast<greg_t>(Context.R12);
        Registers[REG_R13] = static_cast<greg_t>(Context.R13);
        Registers[REG_R14] = static_cast<greg_t>(Context.R14);
        Registers[REG_R15] = static_cast<greg_t>(Context.R15);
        Registers[REG_RIP] = static_cast<greg_t>(Context.Rip);
        Registers[REG_EFL] = static_cast<greg_t>(Context.EFlags);
    }

    // Registers the unwinder cannot recover for this frame keep their old values.
    void StoreContext(unw_cursor_t& Cursor, CONTEXT& Context)
    {
        struct FRegister
        {
            int Number;
            DWORD64 CONTEXT::*Field;
        };
        static constexpr FRegister Registers[] = {
            {UNW_X86_64_RAX, &CONTEXT::Rax}, {UNW_X86_64_RCX, &CONTEXT::Rcx}, {UNW_X86_64_RDX, &CONTEXT::Rdx},
            {UNW_X86_64_RBX, &CONTEXT::Rbx}, {UNW_X86_64_RSP, &CONTEXT::Rsp}, {UNW_X86_64_RBP, &CONTEXT::Rbp},
            {UNW_X86_64_RSI, &CONTEXT::Rsi}, {UNW_X86_64_RDI, &CONTEXT::Rdi}, {UNW_X86_64_R8, &CONTEXT::R8},
            {UNW_X86_64_R9, &CONTEXT::R9},   {UNW_X86_64_R10, &CONTEXT::R10}, {UNW_X86_64_R11, &CONTEXT::R11},
            {UNW_X86_64_R12, &CONTEXT::R12}, {UNW_X86_64_R13, &CONTEXT::R13}, {UNW_X86_64_R14, &CONTEXT::R14},
            {UNW_X86_64_R15, &CONTEXT::R15}, {UNW_X86_64_RIP, &CONTEXT::Rip},
        };
        for (const FRegister& Register : Registers)
        {
            unw_word_t Value = 0;
            if (unw_get_reg(&Cursor, Register.Number, &Value) == 0)
            {
                Context.*Register.Field = Value;
            }
        }
    }

    // A context from a fault holds the faulting instruction itself, which the unwinder must
    // look up as it is rather than as a return address.
    bool InitCursor(unw_cursor_t& Cursor, unw_context_t& UnwindContext, const CONTEXT& Context)
    {
        const int Flags = (Context.ContextFlags & CONTEXT_EXCEPTION_ACTIVE) != 0 ? UNW_INIT_SIGNAL_FRAME : 0;
        return unw_init_local2(&Cursor, &UnwindContext, Flags) == 0;
    }

    // The caller's program counter and stack pointer of the frame Context describes.
    bool PeekCaller(const CONTEXT& Context, DWORD64& OutReturn, DWORD64& OutCallerStack)
    {
        unw_context_t UnwindContext;
        unw_cursor_t Cursor;
        LoadContext(Context, UnwindContext);
        if (!InitCursor(Cursor, UnwindContext, Context) || unw_step(&Cursor) <= 0)
        {
            return false;
        }
        unw_word_t Ip = 0;
        unw_word_t Sp = 0;
        if (unw_get_reg(&Cursor, UNW_REG_IP, &Ip) != 0 || unw_get_reg(&Cursor, UNW_REG_SP, &Sp) != 0)
        {
            return false;
        }
        OutReturn = Ip;
        OutCallerStack = Sp;
        return true;
    }

    bool UnwindOnce(CONTEXT& Context)
    {
        unw_context_t UnwindContext;
        unw_cursor_t Cursor;
        LoadContext(Context, UnwindContext);
        if (!InitCursor(Cursor, UnwindContext, Context) || unw_step(&Cursor) <= 0)
        {
            return false;
        }
        StoreContext(Cursor, Context);
        // From here on Rip is a return address.
        Context.ContextFlags &= ~CONTEXT_EXCEPTION_ACTIVE;
        return Context.Rip != 0;
    }

    ADDRESS64 FlatAddress(DWORD64 Offset)
    {
        ADDRESS64 Address = {};
        Address.Offset = Offset;
        Address.Mode = AddrModeFlat;
        return Address;
    }
}

__attribute__((noinline)) void RtlCaptureContext(PCONTEXT ContextRecord)
{
    if (ContextRecord == nullptr)
    {
        return;
    }
    *ContextRecord = CONTEXT{};
    ContextRecord->ContextFlags = CONTEXT_FULL;
    unw_context_t UnwindContext;
    unw_cursor_t Cursor;
    unw_getcontext(&UnwindContext);
    if (unw_init_local(&Cursor, &UnwindContext) == 0 && unw_step(&Cursor) > 0)
    {
        StoreContext(Cursor, *ContextRecord);
    }
}

__attribute__((noinline)) WORD RtlCaptureStackBackTrace(DWORD FramesToSkip, DWORD FramesToCapture, PVOID* BackTrace,
                                                         PDWORD BackTraceHash)
{
    DWORD Captured = 0;
    DWORD Hash = 0;
    if (BackTrace != nullptr)
    {
        unw_context_t UnwindContext;
        unw_cursor_t Cursor;
        unw_getcontext(&UnwindContext);
        // The first step leaves this function's own frame.
        int Step = unw_init_local(&Cursor, &UnwindContext) == 0 ? unw_step(&Cursor) : 0;
        while (Step > 0 && Captured < FramesToCapture && Captured < 0xFFFF)
        {
            unw_word_t Ip = 0;
            if (unw_get_reg(&Cursor, UNW_REG_IP, &Ip) != 0)
            {
                break;
            }
            if (FramesToSkip > 0)
            {
                --FramesToSkip;
            }
            else
            {
                BackTrace[Captured++] = reinterpret_cast<PVOID>(Ip);
                Hash += static_cast<DWORD>(Ip);
            }
            Step = unw_step(&Cursor);
        }
    }
    if (BackTraceHash != nullptr)
    {
        *BackTraceHash = Hash;
    }
    return static_cast<WORD>(Captured);
}

BOOL StackWalk64(DWORD MachineType, HANDLE Process, HANDLE Thread, LPSTACKFRAME64 StackFrame, PVOID ContextRecord,
                 PREAD_PROCESS_MEMORY_ROUTINE64 ReadMemoryRoutine,
                 PFUNCTION_TABLE_ACCESS_ROUTINE64 FunctionTableAccessRoutine,
                 PGET_MODULE_BASE_ROUTINE64 GetModuleBaseRoutine, PTRANSLATE_ADDRESS_ROUTINE64 TranslateAddress)
{
    if (MachineType != IMAGE_FILE_MACHINE_AMD64 || Process != GetCurrentProcess() || Thread != GetCurrentThread() ||
        StackFrame == nullptr || ContextRecord == nullptr || ReadMemoryRoutine != nullptr ||
        TranslateAddress != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CONTEXT& Context = *static_cast<CONTEXT*>(ContextRecord);
    // Reserved[0] counts the frames reported so far; the first call reports the context's
    // own frame without unwinding.
    if (StackFrame->Reserved[0] != 0 && !UnwindOnce(Context))
    {
        return FALSE;
    }
    if (StackFrame->Reserved[0] == 0 && Context.Rip == 0)
    {
        return FALSE;
    }
    DWORD64 Return = 0;
    DWORD64 CallerStack = 0;
    if (!PeekCaller(Context, Return, CallerStack))
    {
        Return = 0;
        CallerStack = 0;
    }
    StackFrame->AddrPC = FlatAddress(Context.Rip);
    StackFrame->AddrReturn = FlatAddress(Return);
    StackFrame->AddrFrame = FlatAddress(CallerStack);
    StackFrame->AddrStack = FlatAddress(Context.Rsp);
    StackFrame->FuncTableEntry =
        FunctionTableAccessRoutine != nullptr ? FunctionTableAccessRoutine(Process, Context.Rip) : nullptr;
    StackFrame->Far = FALSE;
    StackFrame->Virtual = FALSE;
    ++StackFrame->Reserved[0];
    return TRUE;
}

DWORD64 SymGetModuleBase64(HANDLE Process, DWORD64 Address)
{
    DbgHelpCompat::FElfModule Module;
    if (Process != GetCurrentProcess() || !DbgHelpCompat::FindModuleByAddress(Address, Module))
    {
        return 0;
    }
    return Module.Base;
}

PVOID SymFunctionTableAccess64(HANDLE Process, DWORD64 AddrBase)
{
    unw_proc_info_t Info = {};
    if (Process != GetCurrentProcess() ||
        unw_get_proc_info_by_ip(unw_local_addr_space, AddrBase, &Info, nullptr) != 0 || Info.start_ip == 0)
    {
        return nullptr;
    }
    return reinterpret_cast<PVOID>(Info.start_ip);
}

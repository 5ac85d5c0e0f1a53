// The allocator interface and the one global allocator that FMemory forwards to.
#pragma once

#include "CoreTypes.h"

// Something that can answer console commands.
class FExec
{
public:
    virtual ~FExec() {}
    // True when the command was handled; output goes to Ar. Every handler overrides it:
    // reaching this base version is a fatal error.
    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar);
};

// An allocator. Alignment 0 means the allocator's default; any other alignment must be a
// power of two.
class FMalloc : public FExec
{
public:
    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override { return false; }
    // Called once, when the name table is ready.
    virtual void OnNamesReady() {}
    virtual void* Malloc(SIZE_T Count, uint32 Alignment = DEFAULT_ALIGNMENT) = 0;
    // Malloc whose first Count bytes read zero. Allocators that know a block is already zero
    // (fresh from the OS) skip the write; wrappers forward it.
    virtual void* MallocZeroed(SIZE_T Count, uint32 Alignment = DEFAULT_ALIGNMENT);
    // Null Original allocates; Count 0 frees and returns null.
    virtual void* Realloc(void* Original, SIZE_T Count, uint32 Alignment = DEFAULT_ALIGNMENT) = 0;
    // Null does nothing.
    virtual void Free(void* Original) = 0;
    // Called once per frame by the engine loop.
    virtual void TickStats() {}
    virtual void StatsHook(uint32 Value) {}
    // Writes "Allocator Stats for <name>: (not implemented)" unless an allocator has more to say.
    virtual void WriteAllocatorStats(FOutputDevice& Ar);
    // False means every call must be serialised by the caller (FMallocLockedProxy).
    virtual bool IsThreadSafe() const { return false; }
    virtual bool CheckHeap() { return true; }
    // The usable size of a block this allocator handed out; false when it cannot tell.
    virtual bool QueryBlockSize(void* Address, SIZE_T& SizeOut) { return false; }
    // Descriptive name, e.g. "binned".
    virtual const TCHAR* GetAllocatorName() = 0;
};

// The global allocator: null until the first allocation of the process, never replaced after.
extern FMalloc* GAllocator;

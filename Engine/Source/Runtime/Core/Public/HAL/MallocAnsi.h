// An allocator over the C runtime heap, used in place of the binned allocator in sanitizer
// builds (the sanitizers see inside the C runtime heap, not inside pools).
#pragma once

#include "CoreTypes.h"
#include "HAL/MemoryBase.h"

class FMallocAnsi final : public FMalloc
{
public:
    virtual void* Malloc(SIZE_T Size, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void* Realloc(void* Ptr, SIZE_T NewSize, uint32 Alignment = DEFAULT_ALIGNMENT) override;
    virtual void Free(void* Ptr) override;
    virtual bool IsThreadSafe() const override { return true; }
    virtual bool QueryBlockSize(void* Ptr, SIZE_T& SizeOut) override;
    virtual const TCHAR* GetAllocatorName() override { return TEXT("ansi"); }
};

// The process-wide pool that owns every ICU break iterator handed to a boundary iterator.
//
// The pool holds the only lasting strong reference to each ICU iterator; callers keep a
// weak handle and pin it for the length of one operation. Destroying an iterator or
// tearing the pool down therefore never pulls an iterator out from under an operation
// in progress, and a handle outlives the pool safely: it simply pins to nothing.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "HAL/CriticalSection.h"
#include "Templates/SharedPointer.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

typedef TSharedPtr<icu::BreakIterator, ESPMode::ThreadSafe> FBreakIteratorRef;

// A weak reference to an ICU iterator in the pool; 0 is the dead handle. Ids are unique
// for the process, so a handle from a torn-down pool never pins a later pool's iterator.
struct FWeakBreakIterator
{
    uint64 Id = 0;
    bool IsSet() const { return Id != 0; }
};

class FBreakIteratorPool
{
public:
    // The pool between CreateBreakIteratorPool and DestroyBreakIteratorPool, else null.
    static FBreakIteratorPool* Get();

    // New iterators for ICU's default locale. A dead handle when ICU cannot make one.
    FWeakBreakIterator CreateCharacterIterator();
    FWeakBreakIterator CreateLineIterator();
    FWeakBreakIterator CreateWordIterator();

    // Removes the iterator from the pool when the handle is still alive (the ICU
    // iterator goes with its last strong reference), then clears the handle.
    void DestroyIterator(FWeakBreakIterator& Iterator);

    // A strong reference for the length of one operation; empty for a dead handle.
    FBreakIteratorRef Pin(const FWeakBreakIterator& Iterator);

    int32 Num();

    FBreakIteratorPool() = default;
    ~FBreakIteratorPool();
    FBreakIteratorPool(const FBreakIteratorPool&) = delete;
    FBreakIteratorPool& operator=(const FBreakIteratorPool&) = delete;

private:
    FWeakBreakIterator Add(icu::BreakIterator* Created);

    FCriticalSection Lock;
    TMap<uint64, FBreakIteratorRef> Iterators;
};

// Makes the process-wide pool (ICU is started first). Nothing when one exists.
void CreateBreakIteratorPool();
// Tears the pool down and clears the global; nothing when there is none.
void DestroyBreakIteratorPool();

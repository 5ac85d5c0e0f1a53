// The process-wide manager that owns every ICU break iterator handed to a boundary iterator.
//
// The manager holds the only lasting strong reference to each ICU iterator; callers keep a
// weak handle and pin it for the length of one operation. Destroying an iterator or
// tearing the manager down therefore never pulls an iterator out from under an operation
// in progress, and a handle outlives the manager safely: it simply pins to nothing.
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

// A weak reference to an ICU iterator in the manager; 0 is the dead handle. Ids are unique
// for the process, so a handle from a torn-down manager never pins a later manager's iterator.
struct FWeakBreakIterator
{
    uint64 Id = 0;
    bool IsSet() const { return Id != 0; }
};

class FIcuBoundaryIteratorManager
{
public:
    // The manager between CreateBoundaryIteratorManager and DestroyBoundaryIteratorManager, else null.
    static FIcuBoundaryIteratorManager* Get();

    // New iterators for ICU's default locale. A dead handle when ICU cannot make one.
    FWeakBreakIterator MakeCharacterIterator();
    FWeakBreakIterator MakeLineIterator();
    FWeakBreakIterator MakeWordIterator();

    // Removes the iterator from the manager when the handle is still alive (the ICU
    // iterator goes with its last strong reference), then clears the handle.
    void ReleaseIterator(FWeakBreakIterator& Iterator);

    // A strong reference for the length of one operation; empty for a dead handle.
    FBreakIteratorRef Pin(const FWeakBreakIterator& Iterator);

    int32 Num();

    FIcuBoundaryIteratorManager() = default;
    ~FIcuBoundaryIteratorManager();
    FIcuBoundaryIteratorManager(const FIcuBoundaryIteratorManager&) = delete;
    FIcuBoundaryIteratorManager& operator=(const FIcuBoundaryIteratorManager&) = delete;

private:
    FWeakBreakIterator Add(icu::BreakIterator* Created);

    FCriticalSection Lock;
    TMap<uint64, FBreakIteratorRef> Iterators;
};

// The culture service makes the manager once ICU is ready and tears it down before ICU
// is cleaned up.
// Makes the process-wide manager (ICU is started first). Nothing when one exists.
void CreateBoundaryIteratorManager();
// Tears the manager down and clears the global; nothing when there is none.
void DestroyBoundaryIteratorManager();

// An iterator over the grapheme, line-break or word boundaries of a text.
//
// The ICU break iterator inside belongs to the break-iterator pool; this object keeps
// only a weak handle and gives the ICU iterator back to the pool when destroyed. Once
// the pool is gone (or when the iterator could not be made) every move answers
// INDEX_NONE. One iterator belongs to one thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/BreakIteratorPool.h"
#include "Templates/SharedPointer.h"

class FIcuBoundaryIterator
{
public:
    static TSharedPtr<FIcuBoundaryIterator> MakeGraphemeIterator();
    static TSharedPtr<FIcuBoundaryIterator> MakeLineIterator();
    static TSharedPtr<FIcuBoundaryIterator> MakeWordIterator();

    explicit FIcuBoundaryIterator(const FWeakBreakIterator& InIterator);
    ~FIcuBoundaryIterator();
    FIcuBoundaryIterator(const FIcuBoundaryIterator&) = delete;
    FIcuBoundaryIterator& operator=(const FIcuBoundaryIterator&) = delete;

    // The iterator walks its own copy of the string, positioned at the start.
    void SetString(const FString& InString);
    void ClearString();

    // Positions are UTF-16 indices; INDEX_NONE when there is no further boundary.
    int32 GetCurrentPosition() const;
    int32 ResetToBeginning();
    int32 ResetToEnd();
    int32 MoveToPrevious();
    int32 MoveToNext();
    // The last boundary before InIndex, or the first one after it.
    int32 MoveToCandidateBefore(int32 InIndex);
    int32 MoveToCandidateAfter(int32 InIndex);

    // False once the ICU iterator is gone from the pool.
    bool IsAlive() const;

private:
    FWeakBreakIterator Iterator;
};

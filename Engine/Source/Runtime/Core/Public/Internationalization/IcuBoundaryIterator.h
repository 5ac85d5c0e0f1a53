// An iterator over the grapheme, line-break or word boundaries of a text.
//
// The ICU break iterator inside belongs to the boundary-iterator manager; this object keeps
// only a weak handle and gives the ICU iterator back to the manager when destroyed. Once
// the manager is gone (or when the iterator could not be made) every move answers
// INDEX_NONE. One iterator belongs to one thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Internationalization/IcuBoundaryIteratorManager.h"
#include "Templates/SharedPointer.h"

class FText;

class FIcuBoundaryIterator
{
public:
    static TSharedPtr<FIcuBoundaryIterator> MakeGraphemeIterator();
    static TSharedPtr<FIcuBoundaryIterator> MakeLineIterator();
    static TSharedPtr<FIcuBoundaryIterator> MakeWordIterator();

    explicit FIcuBoundaryIterator(const FWeakBreakIterator& InIterator);
    virtual ~FIcuBoundaryIterator();
    FIcuBoundaryIterator(const FIcuBoundaryIterator&) = delete;
    FIcuBoundaryIterator& operator=(const FIcuBoundaryIterator&) = delete;

    // The iterator walks its own copy of the text, positioned at the start. The C-string
    // form copies up to the terminator; InLength only sizes the copy.
    virtual void SetText(const TCHAR* InText, int32 InLength);
    virtual void SetText(const FString& InString);
    virtual void SetText(const FText& InText);
    virtual void ClearText();

    // Positions are UTF-16 indices; INDEX_NONE when there is no further boundary.
    virtual int32 GetPosition() const;
    virtual int32 MoveToStart();
    virtual int32 MoveToEnd();
    virtual int32 MovePrevious();
    virtual int32 MoveNext();
    // The last boundary before InIndex, or the first one after it.
    virtual int32 MoveToBoundaryBefore(int32 InIndex);
    virtual int32 MoveToBoundaryAfter(int32 InIndex);

    // False once the ICU iterator is gone from the manager.
    bool IsAlive() const;

private:
    FWeakBreakIterator Iterator;
};

/*
 * Finds grapheme, line or word boundaries in a string by wrapping one pooled ICU break iterator.
 * The factory functions ask FIcuBoundaryIteratorManager for a weak handle, and the destructor
 * hands that handle back. Each operation pins the handle through the manager for the duration of
 * the call. When the manager is gone or the iterator was destroyed, moves return INDEX_NONE and
 * the text setters do nothing. Positions are ICU's offsets into the text that was last set.
 */
#include "Internationalization/IcuBoundaryIterator.h"

#include "Internationalization/Text.h"
#include "Internationalization/TextCharacterIterator.h"
#include "Logging/LogMacros.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

VT_DEFINE_LOG_CATEGORY_STATIC(LogBreakIterator, Log, VeryVerbose)

namespace
{
    enum class EBoundaryKind
    {
        Grapheme,
        Line,
        Word,
    };

    TSharedPtr<FIcuBoundaryIterator> MakeBoundaryIterator(EBoundaryKind Kind)
    {
        FWeakBreakIterator Weak;
        if (FIcuBoundaryIteratorManager* Manager = FIcuBoundaryIteratorManager::Get())
        {
            switch (Kind)
            {
            case EBoundaryKind::Grapheme: Weak = Manager->MakeCharacterIterator(); break;
            case EBoundaryKind::Line:     Weak = Manager->MakeLineIterator(); break;
            case EBoundaryKind::Word:     Weak = Manager->MakeWordIterator(); break;
            }
        }
        else
        {
            // The handle stays unset and the object is still returned, so every later operation
            // finds nothing.
            VT_LOG(LogBreakIterator, Warning, TEXT("No boundary-iterator manager: the boundary iterator finds no boundaries"));
        }
        return TSharedPtr<FIcuBoundaryIterator>(new FIcuBoundaryIterator(Weak));
    }

    FORCEINLINE int32 ToIndex(int32_t IcuPosition)
    {
        // ICU's DONE becomes INDEX_NONE, for example when MoveNext is called at the last boundary.
        return IcuPosition == icu::BreakIterator::DONE ? INDEX_NONE : int32(IcuPosition);
    }
}

TSharedPtr<FIcuBoundaryIterator> FIcuBoundaryIterator::MakeGraphemeIterator()
{
    return MakeBoundaryIterator(EBoundaryKind::Grapheme);
}

TSharedPtr<FIcuBoundaryIterator> FIcuBoundaryIterator::MakeLineIterator()
{
    return MakeBoundaryIterator(EBoundaryKind::Line);
}

TSharedPtr<FIcuBoundaryIterator> FIcuBoundaryIterator::MakeWordIterator()
{
    return MakeBoundaryIterator(EBoundaryKind::Word);
}

FIcuBoundaryIterator::FIcuBoundaryIterator(const FWeakBreakIterator& InIterator)
    : Iterator(InIterator)
{
}

FIcuBoundaryIterator::~FIcuBoundaryIterator()
{
    if (FIcuBoundaryIteratorManager* Manager = FIcuBoundaryIteratorManager::Get())
    {
        // With no manager left there is nothing to release, and the handle is simply cleared.
        Manager->ReleaseIterator(Iterator);
    }
    Iterator = FWeakBreakIterator();
}

bool FIcuBoundaryIterator::IsAlive() const
{
    FIcuBoundaryIteratorManager* Manager = FIcuBoundaryIteratorManager::Get();
    // The iterator counts as alive only while a pin succeeds.
    return Manager != nullptr && Manager->Pin(Iterator).IsValid();
}

namespace
{
    FBreakIteratorRef PinIterator(const FWeakBreakIterator& Iterator)
    {
        FIcuBoundaryIteratorManager* Manager = FIcuBoundaryIteratorManager::Get();
        // With no manager, the reference is empty and callers take their INDEX_NONE path.
        return Manager ? Manager->Pin(Iterator) : FBreakIteratorRef();
    }
}

void FIcuBoundaryIterator::SetText(const TCHAR* InText, int32 InLength)
{
    // Copies the whole zero-terminated text: the length is a size hint only.
    (void)InLength;
    // A null pointer sets empty text.
    SetText(InText != nullptr ? FString(InText) : FString());
}

void FIcuBoundaryIterator::SetText(const FString& InString)
{
    // The pin keeps the ICU object alive through adoptText and first, even if the iterator is
    // destroyed meanwhile.
    if (FBreakIteratorRef Icu = PinIterator(Iterator))
    {
        // ICU adopts the character iterator and deletes it with the next text.
        Icu->adoptText(new FTextCharacterIterator(InString));
        Icu->first();
    }
}

void FIcuBoundaryIterator::SetText(const FText& InText)
{
    SetText(InText.ToString());
}

void FIcuBoundaryIterator::ClearText()
{
    if (FBreakIteratorRef Icu = PinIterator(Iterator))
    {
        // Replaces the text with an empty string and rewinds, so later moves see no text.
        Icu->setText(icu::UnicodeString());
        Icu->first();
    }
}

int32 FIcuBoundaryIterator::GetPosition() const
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->current()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToStart()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->first()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToEnd()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->last()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MovePrevious()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->previous()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveNext()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->next()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToBoundaryBefore(int32 InIndex)
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    // Goes to the last boundary strictly before the index. For words in "ab cd", the boundaries
    // are 0, 2, 3 and 5, so an index of 3 gives 2.
    return Icu ? ToIndex(Icu->preceding(InIndex)) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToBoundaryAfter(int32 InIndex)
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    // Goes to the first boundary strictly after the index. In "ab cd", an index of 0 gives 2.
    return Icu ? ToIndex(Icu->following(InIndex)) : INDEX_NONE;
}

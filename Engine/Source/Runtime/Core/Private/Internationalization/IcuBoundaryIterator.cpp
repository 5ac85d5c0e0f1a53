#include "Internationalization/IcuBoundaryIterator.h"

#include "Internationalization/TextCharacterIterator.h"
#include "Logging/LogMacros.h"

#include <unicode/brkiter.h>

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
        if (FBreakIteratorPool* Pool = FBreakIteratorPool::Get())
        {
            switch (Kind)
            {
            case EBoundaryKind::Grapheme: Weak = Pool->CreateCharacterIterator(); break;
            case EBoundaryKind::Line:     Weak = Pool->CreateLineIterator(); break;
            case EBoundaryKind::Word:     Weak = Pool->CreateWordIterator(); break;
            }
        }
        else
        {
            VT_LOG(LogBreakIterator, Warning, TEXT("No break-iterator pool: the boundary iterator finds no boundaries"));
        }
        return TSharedPtr<FIcuBoundaryIterator>(new FIcuBoundaryIterator(Weak));
    }

    FORCEINLINE int32 ToIndex(int32_t IcuPosition)
    {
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
    if (FBreakIteratorPool* Pool = FBreakIteratorPool::Get())
    {
        Pool->DestroyIterator(Iterator);
    }
    Iterator = FWeakBreakIterator();
}

bool FIcuBoundaryIterator::IsAlive() const
{
    FBreakIteratorPool* Pool = FBreakIteratorPool::Get();
    return Pool != nullptr && Pool->Pin(Iterator).IsValid();
}

namespace
{
    FBreakIteratorRef PinIterator(const FWeakBreakIterator& Iterator)
    {
        FBreakIteratorPool* Pool = FBreakIteratorPool::Get();
        return Pool ? Pool->Pin(Iterator) : FBreakIteratorRef();
    }
}

void FIcuBoundaryIterator::SetString(const FString& InString)
{
    if (FBreakIteratorRef Icu = PinIterator(Iterator))
    {
        // ICU adopts the character iterator and deletes it with the next text.
        Icu->adoptText(new FTextCharacterIterator(InString));
    }
}

void FIcuBoundaryIterator::ClearString()
{
    SetString(FString());
}

int32 FIcuBoundaryIterator::GetCurrentPosition() const
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->current()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::ResetToBeginning()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->first()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::ResetToEnd()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->last()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToPrevious()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->previous()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToNext()
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->next()) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToCandidateBefore(int32 InIndex)
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->preceding(InIndex)) : INDEX_NONE;
}

int32 FIcuBoundaryIterator::MoveToCandidateAfter(int32 InIndex)
{
    FBreakIteratorRef Icu = PinIterator(Iterator);
    return Icu ? ToIndex(Icu->following(InIndex)) : INDEX_NONE;
}

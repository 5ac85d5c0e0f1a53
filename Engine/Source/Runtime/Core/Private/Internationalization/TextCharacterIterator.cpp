/*
 * Presents an FString to ICU as a character iterator so ICU services such as collation can walk
 * the text. The iterator either copies the string into OwnedString or borrows one through the
 * pointer constructor. PointAtIteratedString must run after IteratedString is set, so that ICU
 * reads that buffer. Copies and clones always own their text.
 */
#include "Internationalization/TextCharacterIterator.h"

#include "Internationalization/IcuInitializer.h"
#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"

FTextCharacterIterator::FTextCharacterIterator(const FString& InString)
    : OwnedString(InString)
    , IteratedString(&OwnedString)
{
    PointAtIteratedString();
}

FTextCharacterIterator::FTextCharacterIterator(const FText& InText)
    : OwnedString(InText.ToString())
    , IteratedString(&OwnedString)
{
    PointAtIteratedString();
}

// Borrows the string, which must outlive the iterator and must not change while ICU reads it.
FTextCharacterIterator::FTextCharacterIterator(const FString* InString)
    : IteratedString(InString)
{
    PointAtIteratedString();
}

// A null pointer gives an empty string.
FTextCharacterIterator::FTextCharacterIterator(const TCHAR* InString, int32 InCount)
    : IteratedString(&OwnedString)
{
    const int32 Length = InString ? FCharStringOps::Strlen(InString) : 0;
    OwnedString.Reserve(Length + (InCount > 0 ? InCount : 0));
    if (Length > 0)
    {
        OwnedString.Append(InString, Length);
    }
    PointAtIteratedString();
}

// The base copy still points at Other's buffer, so the string is copied and the iterator is
// repointed at the copy. A copy of a borrowing iterator therefore stands alone.
FTextCharacterIterator::FTextCharacterIterator(const FTextCharacterIterator& Other)
    : icu::UCharCharacterIterator(Other)
    , OwnedString(*Other.IteratedString)
    , IteratedString(&OwnedString)
{
    PointAtIteratedString();
}

FTextCharacterIterator::~FTextCharacterIterator() = default;

// ICU keeps only the buffer pointer and length, so this must be called again if OwnedString is
// reallocated.
void FTextCharacterIterator::PointAtIteratedString()
{
    const int32 Length = IteratedString->Len();
    setText(**IteratedString, Length);
}

FTextCharacterIterator* FTextCharacterIterator::clone() const
{
    // UObject's operator new routes through ICU's allocator.
    return new FTextCharacterIterator(*this);
}

// The address of a function-local static is unique to this class, which is all ICU's class ID
// requires.
UClassID FTextCharacterIterator::getStaticClassID()
{
    static char ClassIdMarker = 0;
    return &ClassIdMarker;
}

UClassID FTextCharacterIterator::getDynamicClassID() const
{
    return getStaticClassID();
}

// A character iterator that lets ICU walk an engine string.
//
// The iterator either owns a copy of the text or walks a caller's string that must
// outlive it. The ICU base always points at the characters of the iterated string,
// positioned at the start with the whole string as its range.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

#include <unicode/uchriter.h>

class FText;

class FTextCharacterIterator : public icu::UCharCharacterIterator
{
public:
    explicit FTextCharacterIterator(const FString& InString);
    // Iterates the text's display string, brought up to date first.
    explicit FTextCharacterIterator(const FText& InText);
    // Walks the caller's string without copying it.
    explicit FTextCharacterIterator(const FString* InString);
    // Copies the characters up to the terminator; InCount only reserves extra capacity.
    FTextCharacterIterator(const TCHAR* InString, int32 InCount);
    // A new iterator over its own copy of the other's string, positioned at the start.
    FTextCharacterIterator(const FTextCharacterIterator& Other);
    FTextCharacterIterator& operator=(const FTextCharacterIterator&) = delete;
    virtual ~FTextCharacterIterator();

    FTextCharacterIterator* clone() const override;
    UClassID getDynamicClassID() const override;
    static UClassID getStaticClassID();

    const FString& GetIteratedString() const { return *IteratedString; }

private:
    void PointAtIteratedString();

    FString OwnedString;
    const FString* IteratedString;
};

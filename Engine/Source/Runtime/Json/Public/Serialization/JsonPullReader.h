// The JSON reader: turns UTF-16 text into a stream of events (object and array begin and
// end, values with the field name they belong to). The first error stops it; its message
// ends with the line and character position. The text comes from outside, so the reader
// bounds the nesting depth (the value tree is freed recursively) and never trusts a
// closing bracket to match the scope it closes.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Dom/JsonItem.h"
#include "Serialization/JsonTypes.h"
#include "Templates/SharedPointer.h"

class FJsonPullReader
{
public:
    // Deepest nesting of objects and arrays a document may have.
    static constexpr int32 MaxDepth = 512;

    virtual ~FJsonPullReader() = default;
    // The field name of the current value; empty for array elements.
    virtual const FString& GetIdentifier() const { return Identifier; }
    virtual const FString& GetStringValue() const { return StringValue; }

    double GetNumberValue() const { return NumberValue; }
    bool GetBoolValue() const { return bBoolValue; }
    const FString& GetErrorMessage() const { return ErrorMessage; }

    // True while events come (an error is the event Error, returned once with true);
    // false at the clean end of the document and after an error.
    bool ReadNext(EJsonEvent& OutEvent);

protected:
    FJsonPullReader() = default;

    // The characters to read; null for no source. They must outlive the reader.
    void SetSource(const TCHAR* InChars, int32 InNumChars);

private:
    FORCEINLINE bool IsAtEnd() const { return Position >= NumChars; }
    TCHAR ReadChar();
    void StepBack();
    void SetError(const TCHAR* Message);
    void SkipWhitespace();

    bool NextToken();
    bool ReadStringToken();
    bool ReadNumberToken(TCHAR First);
    bool ReadWordToken(TCHAR First);
    bool ReadStart();
    bool NextArrayValue();
    bool NextObjectValue();

    TArray<EJsonKind> ScopeStack;
    EJsonTokenKind CurrentToken = EJsonTokenKind::None;
    const TCHAR* Chars = nullptr;
    int32 NumChars = 0;
    int32 Position = 0;
    FString Identifier;
    FString ErrorMessage;
    FString StringValue;
    // The string token being read; it becomes the string value once it is complete. Both
    // keep their storage from token to token.
    FString TokenText;
    double NumberValue = 0.0;
    uint32 LineNumber = 1;
    uint32 CharacterNumber = 0;
    // The character number before the last line feed, so stepping back over it restores it.
    uint32 CharacterNumberBeforeLineFeed = 0;
    bool bBoolValue = false;
    bool bFinished = false;
};

// The reader over an in-memory string.
class FJsonStringPullReader : public FJsonPullReader
{
public:
    static TSharedPtr<FJsonPullReader> Create(const FString& Content);

private:
    explicit FJsonStringPullReader(const FString& InContent);

    FString Content;
};

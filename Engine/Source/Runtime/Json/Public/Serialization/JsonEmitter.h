// The JSON writer in the program's one layout: CR LF line ends, one tab per nesting level,
// ": " after field names. Inside an object every element takes an identifier, inside an
// array none; the writer does not check the nesting, Close reports scopes left open.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Dom/JsonItem.h"
#include "Serialization/JsonTypes.h"
#include "Templates/SharedPointer.h"

class FJsonEmitter
{
public:
    virtual ~FJsonEmitter() = default;
    // True when every scope was closed and the last token closed the root.
    virtual bool Close() = 0;
    virtual void WriteStringValue(const FString& Value);

    void WriteObjectStart();
    void WriteObjectStart(const FString& Identifier);
    void WriteObjectEnd();
    void WriteArrayStart();
    void WriteArrayStart(const FString& Identifier);
    void WriteArrayEnd();

    void WriteValue(const FString& Identifier, const FString& Value);
    void WriteValue(const FString& Identifier, const TCHAR* Value) { WriteValue(Identifier, FString(Value)); }
    void WriteValue(const FString& Identifier, int32 Value);
    void WriteValue(const FString& Identifier, double Value);
    void WriteValue(const FString& Identifier, bool Value);
    void WriteValue(const FString& Value);
    void WriteValue(const TCHAR* Value) { WriteValue(FString(Value)); }
    void WriteValue(int32 Value);
    void WriteValue(double Value);
    void WriteValue(bool Value);
    void WriteNull(const FString& Identifier);
    void WriteNull();

protected:
    FJsonEmitter(TArray<TCHAR>& InSink, int32 InIndentLevel) : Sink(InSink), IndentLevel(InIndentLevel) {}

    bool AreScopesClosed() const;

private:
    void WriteChar(TCHAR Character) { Sink.Add(Character); }
    void WriteAscii(const ANSICHAR* Text);
    void WriteNewLine();
    void WriteCommaIfNeeded();
    void WriteIdentifierPrefix(const FString& Identifier);
    // The blank or new line before a number, boolean or null without identifier.
    void WriteScalarSeparator(EJsonTokenKind Token);
    void WriteNumberText(int32 Value);
    void WriteNumberText(double Value);

    TArray<TCHAR>& Sink;
    TArray<EJsonKind> ScopeStack;
    EJsonTokenKind PreviousToken = EJsonTokenKind::None;
    int32 IndentLevel = 0;
};

// Collects the text and stores it in the caller's string on Close, which must outlive
// the emitter.
class FJsonStringEmitter : public FJsonEmitter
{
public:
    static TSharedPtr<FJsonEmitter> Create(FString* Destination, int32 InitialIndentLevel = 0);

    // Stores the text in the destination (also when scopes are left open).
    bool Close() override;

private:
    FJsonStringEmitter(FString* InDestination, int32 InitialIndentLevel);

    TArray<TCHAR> Buffer;
    FString* Destination;
};

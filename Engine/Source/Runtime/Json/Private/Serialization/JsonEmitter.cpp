/*
 * Writes indented JSON text one character at a time through WriteChar, keeping the kind of the
 * last token written in PreviousToken, the tab depth in IndentLevel and the open objects and
 * arrays in ScopeStack. Every public write first picks its separator from PreviousToken: a comma
 * unless nothing has been written or an opening bracket came last, then a CRLF with tabs or a
 * single space. Each close lowers the indent and pops the scope. AreScopesClosed tells whether the
 * output ended balanced. FJsonStringEmitter collects the characters in Buffer and, on Close,
 * copies them into a destination string without any NUL characters.
 */
#include "Serialization/JsonEmitter.h"

#include <cstdio>
#include <limits>

void FJsonEmitter::WriteAscii(const ANSICHAR* Text)
{
    for (; *Text; ++Text)
    {
        WriteChar(TCHAR(*Text));
    }
}

void FJsonEmitter::WriteNewLine()
{
    WriteChar('\r');
    WriteChar('\n');
    // IndentLevel tabs follow the line break, so at depth 2 a member starts with "\r\n\t\t".
    for (int32 Level = 0; Level < IndentLevel; ++Level)
    {
        WriteChar('\t');
    }
}

void FJsonEmitter::WriteCommaIfNeeded()
{
    // No comma before the first token, directly after '{' or '[', or after an Identifier token.
    if (PreviousToken != EJsonTokenKind::None && PreviousToken != EJsonTokenKind::ObjectOpen
        && PreviousToken != EJsonTokenKind::ArrayOpen && PreviousToken != EJsonTokenKind::Identifier)
    {
        WriteChar(',');
    }
}

void FJsonEmitter::WriteStringValue(const FString& Value)
{
    WriteChar('"');
    const TCHAR* Characters = *Value;
    for (int32 Index = 0; Index < Value.Len(); ++Index)
    {
        const TCHAR Character = Characters[Index];
        switch (Character)
        {
        // 8 is backspace and 12 is form feed. They are escaped as \b and \f. Any character not
        // listed here is written unchanged.
        case 8: WriteChar('\\'); WriteChar('b'); break;
        case '\t': WriteChar('\\'); WriteChar('t'); break;
        case '\n': WriteChar('\\'); WriteChar('n'); break;
        case 12: WriteChar('\\'); WriteChar('f'); break;
        case '\r': WriteChar('\\'); WriteChar('r'); break;
        case '"': WriteChar('\\'); WriteChar('"'); break;
        case '\\': WriteChar('\\'); WriteChar('\\'); break;
        default: WriteChar(Character); break;
        }
    }
    WriteChar('"');
}

void FJsonEmitter::WriteIdentifierPrefix(const FString& Identifier)
{
    WriteCommaIfNeeded();
    WriteNewLine();
    WriteStringValue(Identifier);
    WriteChar(':');
    WriteChar(' ');
}

void FJsonEmitter::WriteScalarSeparator(EJsonTokenKind Token)
{
    WriteCommaIfNeeded();
    // True and False count as one family. In "[true, false]" the second value therefore gets ", "
    // instead of a new line.
    const bool bSameFamily = PreviousToken == Token
        || ((Token == EJsonTokenKind::True || Token == EJsonTokenKind::False)
            && (PreviousToken == EJsonTokenKind::True || PreviousToken == EJsonTokenKind::False));
    // Example: WriteValue(1) then WriteValue(2) after WriteArrayStart gives "[ 1, 2". A number
    // after a string or null starts a new line.
    if (PreviousToken == EJsonTokenKind::ArrayOpen || bSameFamily)
    {
        WriteChar(' ');
    }
    else
    {
        WriteNewLine();
    }
}

void FJsonEmitter::WriteNumberText(int32 Value)
{
    ANSICHAR Text[32];
    // 32 bytes is far more than the 11 characters of the longest int32, "-2147483648".
    std::snprintf(Text, sizeof(Text), "%lld", static_cast<long long>(Value));
    WriteAscii(Text);
}

void FJsonEmitter::WriteNumberText(double Value)
{
    // JSON has no infinity and no NaN. An infinity (a number read beyond the range of a
    // double) is written as the largest finite double of its sign, NaN as 0, so that the
    // reader always takes back what is written.
    if (__builtin_isnan(Value))
    {
        Value = 0.0;
    }
    else if (__builtin_isinf(Value))
    {
        Value = Value > 0.0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    }
    ANSICHAR Text[64];
    // %.17g prints 17 significant digits, which is enough for any double to parse back to the same
    // value. For example, 0.1 prints as "0.10000000000000001" and 3.0 prints as "3".
    std::snprintf(Text, sizeof(Text), "%.17g", Value);
    WriteAscii(Text);
}

void FJsonEmitter::WriteObjectStart()
{
    WriteCommaIfNeeded();
    // The root bracket gets no line break, so the text does not start with a CRLF.
    if (PreviousToken != EJsonTokenKind::None)
    {
        WriteNewLine();
    }
    WriteChar('{');
    ++IndentLevel;
    ScopeStack.Add(EJsonKind::Object);
    PreviousToken = EJsonTokenKind::ObjectOpen;
}

void FJsonEmitter::WriteObjectStart(const FString& Identifier)
{
    WriteCommaIfNeeded();
    // The brace goes on its own line below the name. WriteArrayStart(Identifier) instead keeps '['
    // on the same line after ": ".
    WriteNewLine();
    WriteStringValue(Identifier);
    WriteChar(':');
    WriteNewLine();
    WriteChar('{');
    ++IndentLevel;
    ScopeStack.Add(EJsonKind::Object);
    PreviousToken = EJsonTokenKind::ObjectOpen;
}

void FJsonEmitter::WriteObjectEnd()
{
    // The line break comes before '}' even for an empty object, so an empty object is written as
    // "{\r\n}".
    WriteChar('\r');
    WriteChar('\n');
    // The depth is lowered before the tabs are written, so '}' lines up with the line that opened
    // it.
    --IndentLevel;
    for (int32 Level = 0; Level < IndentLevel; ++Level)
    {
        WriteChar('\t');
    }
    WriteChar('}');
    // The check stops an unmatched end from popping an empty stack.
    if (ScopeStack.Num() > 0)
    {
        ScopeStack.Pop(false);
    }
    PreviousToken = EJsonTokenKind::ObjectClose;
}

void FJsonEmitter::WriteArrayStart()
{
    WriteCommaIfNeeded();
    if (PreviousToken != EJsonTokenKind::None)
    {
        WriteNewLine();
    }
    WriteChar('[');
    ++IndentLevel;
    ScopeStack.Add(EJsonKind::Array);
    PreviousToken = EJsonTokenKind::ArrayOpen;
}

void FJsonEmitter::WriteArrayStart(const FString& Identifier)
{
    WriteIdentifierPrefix(Identifier);
    WriteChar('[');
    ++IndentLevel;
    ScopeStack.Add(EJsonKind::Array);
    PreviousToken = EJsonTokenKind::ArrayOpen;
}

void FJsonEmitter::WriteArrayEnd()
{
    --IndentLevel;
    // A string or a closed scope before ']' puts the bracket on its own line. A scalar gets a
    // single space, as in "[ 1, 2 ]". Right after '[', nothing is added, so the result is "[]".
    if (PreviousToken == EJsonTokenKind::ObjectClose || PreviousToken == EJsonTokenKind::ArrayClose
        || PreviousToken == EJsonTokenKind::String)
    {
        WriteNewLine();
    }
    else if (PreviousToken != EJsonTokenKind::ArrayOpen)
    {
        WriteChar(' ');
    }
    WriteChar(']');
    if (ScopeStack.Num() > 0)
    {
        ScopeStack.Pop(false);
    }
    PreviousToken = EJsonTokenKind::ArrayClose;
}

void FJsonEmitter::WriteValue(const FString& Identifier, const FString& Value)
{
    WriteIdentifierPrefix(Identifier);
    WriteStringValue(Value);
    PreviousToken = EJsonTokenKind::String;
}

void FJsonEmitter::WriteValue(const FString& Identifier, int32 Value)
{
    WriteIdentifierPrefix(Identifier);
    WriteNumberText(Value);
    PreviousToken = EJsonTokenKind::Number;
}

void FJsonEmitter::WriteValue(const FString& Identifier, double Value)
{
    WriteIdentifierPrefix(Identifier);
    WriteNumberText(Value);
    PreviousToken = EJsonTokenKind::Number;
}

void FJsonEmitter::WriteValue(const FString& Identifier, bool Value)
{
    WriteIdentifierPrefix(Identifier);
    WriteAscii(Value ? "true" : "false");
    PreviousToken = Value ? EJsonTokenKind::True : EJsonTokenKind::False;
}

void FJsonEmitter::WriteNull(const FString& Identifier)
{
    WriteIdentifierPrefix(Identifier);
    WriteAscii("null");
    PreviousToken = EJsonTokenKind::Null;
}

void FJsonEmitter::WriteValue(const FString& Value)
{
    WriteCommaIfNeeded();
    // A string array element always gets its own line, unlike numbers, booleans and null.
    WriteNewLine();
    WriteStringValue(Value);
    PreviousToken = EJsonTokenKind::String;
}

void FJsonEmitter::WriteValue(int32 Value)
{
    WriteScalarSeparator(EJsonTokenKind::Number);
    WriteNumberText(Value);
    PreviousToken = EJsonTokenKind::Number;
}

void FJsonEmitter::WriteValue(double Value)
{
    WriteScalarSeparator(EJsonTokenKind::Number);
    WriteNumberText(Value);
    PreviousToken = EJsonTokenKind::Number;
}

void FJsonEmitter::WriteValue(bool Value)
{
    const EJsonTokenKind Token = Value ? EJsonTokenKind::True : EJsonTokenKind::False;
    WriteScalarSeparator(Token);
    WriteAscii(Value ? "true" : "false");
    PreviousToken = Token;
}

void FJsonEmitter::WriteNull()
{
    WriteScalarSeparator(EJsonTokenKind::Null);
    WriteAscii("null");
    PreviousToken = EJsonTokenKind::Null;
}

bool FJsonEmitter::AreScopesClosed() const
{
    // The result is also true when nothing has been written.
    return ScopeStack.Num() == 0
        && (PreviousToken == EJsonTokenKind::None || PreviousToken == EJsonTokenKind::ObjectClose
            || PreviousToken == EJsonTokenKind::ArrayClose);
}

FJsonStringEmitter::FJsonStringEmitter(FString* InDestination, int32 InitialIndentLevel)
    : FJsonEmitter(Buffer, InitialIndentLevel)
    , Destination(InDestination)
{
}

TSharedPtr<FJsonEmitter> FJsonStringEmitter::Create(FString* Destination, int32 InitialIndentLevel)
{
    // The caller gets the base type. The string-specific behaviour is reached only through Close.
    return TSharedPtr<FJsonEmitter>(new FJsonStringEmitter(Destination, InitialIndentLevel));
}

bool FJsonStringEmitter::Close()
{
    if (Destination != nullptr)
    {
        FString Text;
        // Reserving Buffer.Num() covers the worst case, in which no NUL is dropped.
        Text.Reserve(Buffer.Num());
        for (const TCHAR Character : Buffer)
        {
            if (Character != 0)
            {
                Text.AppendChar(Character);
            }
        }
        *Destination = std::move(Text);
    }
    // Even with no destination, Close still reports whether every scope was closed.
    return AreScopesClosed();
}

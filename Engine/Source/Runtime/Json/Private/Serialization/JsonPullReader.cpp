// The reader works on the characters in place: a string token's plain runs are copied
// whole into storage kept from token to token, a number is converted straight from its
// characters, and the words true, false and null are recognised without building a
// string. Every character still advances the line and character counts as one read does.
#include "Serialization/JsonPullReader.h"

#include "Misc/CharStringOps.h"

#include <charconv>

namespace
{
    // These messages are shared by several failure paths. SetError appends the current line and
    // character to whichever message it is given.
    const TCHAR* const InvalidTokenMessage = TEXT("Invalid Json Token.");
    const TCHAR* const AbruptStringMessage = TEXT("String Token Abruptly Ended.");
    const TCHAR* const PoorNumberMessage = TEXT("Poorly formed Json Number Token.");
    const TCHAR* const CommaExpectedMessage = TEXT("Comma token expected, but not found.");

    // Comma, Colon and None have no event of their own and map to Error.
    EJsonEvent TokenToEvent(EJsonTokenKind Token)
    {
        switch (Token)
        {
        case EJsonTokenKind::ObjectOpen: return EJsonEvent::ObjectBegin;
        case EJsonTokenKind::ObjectClose: return EJsonEvent::ObjectEnd;
        case EJsonTokenKind::ArrayOpen: return EJsonEvent::ArrayBegin;
        case EJsonTokenKind::ArrayClose: return EJsonEvent::ArrayEnd;
        case EJsonTokenKind::String: return EJsonEvent::String;
        case EJsonTokenKind::Number: return EJsonEvent::Number;
        case EJsonTokenKind::True:
        case EJsonTokenKind::False: return EJsonEvent::Boolean;
        case EJsonTokenKind::Null: return EJsonEvent::Null;
        default: return EJsonEvent::Error;
        }
    }

    bool IsAsciiLetter(TCHAR Character)
    {
        return (Character >= 'A' && Character <= 'Z') || (Character >= 'a' && Character <= 'z');
    }

    // States of the number grammar; Error is the refusing cell of the table.
    enum class ENumberState : uint8
    {
        Start,
        Sign,
        Zero,
        Integer,
        Point,
        Fraction,
        Exponent,
        ExponentSign,
        ExponentDigits,
        Error,
    };

    // Example for "-0.5e+3": '-' gives Sign, '0' gives Zero, '.' gives Point, '5' gives Fraction,
    // 'e' gives Exponent, '+' gives ExponentSign and '3' gives ExponentDigits. A leading '+' or
    // '.' goes straight to Error.
    ENumberState NextNumberState(ENumberState State, TCHAR Character)
    {
        const bool bZero = Character == '0';
        const bool bNonZeroDigit = Character >= '1' && Character <= '9';
        const bool bExponentMark = Character == 'e' || Character == 'E';
        switch (State)
        {
        case ENumberState::Start:
            if (Character == '-') return ENumberState::Sign;
            // An unsigned number starts the same way as a number after its minus sign.
            [[fallthrough]];
        case ENumberState::Sign:
            if (bZero) return ENumberState::Zero;
            if (bNonZeroDigit) return ENumberState::Integer;
            return ENumberState::Error;
        case ENumberState::Zero:
        case ENumberState::Integer:
            // Only Integer accepts more digits. Zero refuses them, so "01" ends in Error.
            if (State == ENumberState::Integer && (bZero || bNonZeroDigit)) return ENumberState::Integer;
            if (Character == '.') return ENumberState::Point;
            if (bExponentMark) return ENumberState::Exponent;
            return ENumberState::Error;
        case ENumberState::Point:
            return (bZero || bNonZeroDigit) ? ENumberState::Fraction : ENumberState::Error;
        case ENumberState::Fraction:
            if (bZero || bNonZeroDigit) return ENumberState::Fraction;
            return bExponentMark ? ENumberState::Exponent : ENumberState::Error;
        case ENumberState::Exponent:
            if (Character == '-' || Character == '+') return ENumberState::ExponentSign;
            // The exponent sign is optional, so a digit directly after 'e' is handled like a digit
            // after the sign.
            [[fallthrough]];
        case ENumberState::ExponentSign:
        case ENumberState::ExponentDigits:
            return (bZero || bNonZeroDigit) ? ENumberState::ExponentDigits : ENumberState::Error;
        default:
            return ENumberState::Error;
        }
    }

    // This set is wider than the grammar and only decides where a number token stops. "1-2" is
    // read as one token, and NextNumberState then refuses it.
    bool IsNumberCharacter(TCHAR Character)
    {
        return (Character >= '0' && Character <= '9') || Character == '+' || Character == '-' || Character == '.'
            || Character == 'e' || Character == 'E';
    }

    // Empties a string but keeps its storage for the next text.
    FORCEINLINE void EmptyKeepingStorage(FString& Text)
    {
        // Passing false to SetNum keeps the allocation, so repeated tokens reuse the same storage.
        Text.GetCharArray().SetNum(0, false);
    }

    // The value of a number token (ASCII, already checked against the grammar).
    double ConvertNumber(const TCHAR* Token, int32 Length)
    {
        // An integer of up to 18 digits fits an int64, and converting that to a double
        // rounds to nearest as the C library does.
        const bool bNegative = Token[0] == '-';
        const int32 DigitsStart = bNegative ? 1 : 0;
        // Ten to the 18th power, minus one, is below the int64 maximum of about 9.22e18, so 18
        // digits cannot overflow. "123" takes this path and returns 123.0. "-0" returns negative
        // zero through the negation.
        if (Length - DigitsStart <= 18)
        {
            int64 Integer = 0;
            int32 Position = DigitsStart;
            for (; Position < Length && Token[Position] >= '0' && Token[Position] <= '9'; ++Position)
            {
                Integer = Integer * 10 + (Token[Position] - '0');
            }
            // Any '.', 'e' or sign after the first character stops the loop early. In "1.5" it
            // stops at 1, which is not 3, so the token goes to the general conversion below.
            if (Position == Length)
            {
                const double Value = double(Integer);
                return bNegative ? -Value : Value;
            }
        }

        ANSICHAR Inline[128];
        TArray<ANSICHAR> Long;
        ANSICHAR* Narrow = Inline;
        // A token of 128 or more characters also needs room for the terminator, so it moves to a
        // heap array of Length + 1.
        if (Length >= int32(sizeof(Inline)))
        {
            Long.SetNumUninitialized(Length + 1);
            Narrow = Long.GetData();
        }
        for (int32 Position = 0; Position < Length; ++Position)
        {
            // The number grammar admits only ASCII characters, so narrowing them loses nothing.
            Narrow[Position] = ANSICHAR(Token[Position]);
        }
        Narrow[Length] = 0;

        // Correctly rounded, whatever the process locale.
        double Value = 0.0;
        const std::from_chars_result Result = std::from_chars(Narrow, Narrow + Length, Value);
        // The whole token must be consumed. An out-of-range value makes from_chars report an
        // error, and control falls through to the C library path.
        if (Result.ec == std::errc() && Result.ptr == Narrow + Length)
        {
            return Value;
        }
        // Beyond the range of a double: the C library's answer (infinity, or zero and the
        // smallest magnitudes for an underflow).
        return FCharStringOps::Atod(*FString(Length, Token));
    }
}

void FJsonPullReader::SetSource(const TCHAR* InChars, int32 InNumChars)
{
    Chars = InChars;
    // A null pointer gives a zero length. Only Position is reset; the line and character counts
    // and the scope stack are left as they are.
    NumChars = InChars ? InNumChars : 0;
    Position = 0;
}

TCHAR FJsonPullReader::ReadChar()
{
    // The count also advances when reading past the end, where 0 is returned. StepBack undoes it
    // either way.
    ++CharacterNumber;
    if (IsAtEnd())
    {
        return 0;
    }
    const TCHAR Character = Chars[Position++];
    if (Character == '\n')
    {
        ++LineNumber;
        // The saved count includes the line feed itself. After "ab\n" it is 3.
        CharacterNumberBeforeLineFeed = CharacterNumber;
        CharacterNumber = 0;
    }
    return Character;
}

void FJsonPullReader::StepBack()
{
    // At position 0 only the character count is reduced.
    if (Position > 0)
    {
        --Position;
        if (Chars[Position] == '\n')
        {
            // Re-reading the line feed counts it again, so undo its count here.
            --LineNumber;
            // Only the most recent line feed's count is saved, so one step back across a line feed
            // restores it.
            CharacterNumber = CharacterNumberBeforeLineFeed;
        }
    }
    // After the restore above, this gives 2 for "ab\n": the count before the line feed was read.
    --CharacterNumber;
}

void FJsonPullReader::SetError(const TCHAR* Message)
{
    // The reported position is wherever the reader stopped. That may be one character past the
    // offending one.
    ErrorMessage = FString::Printf(TEXT("%s Line: %u Ch: %u"), Message, LineNumber, CharacterNumber);
}

void FJsonPullReader::SkipWhitespace()
{
    while (!IsAtEnd())
    {
        const TCHAR Character = ReadChar();
        // The first character that is not whitespace has already been read and counted. It is
        // stepped back so the next read sees it.
        if (Character != '\t' && Character != '\r' && Character != ' ' && Character != '\n')
        {
            StepBack();
            return;
        }
    }
}

bool FJsonPullReader::NextToken()
{
    // A call that fails, or that reaches the end, leaves CurrentToken as None.
    CurrentToken = EJsonTokenKind::None;
    while (!IsAtEnd())
    {
        const TCHAR Character = ReadChar();
        switch (Character)
        {
        case '\t':
        case '\r':
        case ' ':
        case '\n':
            continue;
        case '"':
            if (!ReadStringToken())
            {
                return false;
            }
            CurrentToken = EJsonTokenKind::String;
            return true;
        case ',':
            CurrentToken = EJsonTokenKind::Comma;
            return true;
        case ':':
            CurrentToken = EJsonTokenKind::Colon;
            return true;
        case '[':
        case '{':
            // The depth limit is checked before pushing, so at most MaxDepth scopes are ever open.
            if (ScopeStack.Num() >= MaxDepth)
            {
                SetError(TEXT("Json nested too deeply."));
                return false;
            }
            CurrentToken = Character == '[' ? EJsonTokenKind::ArrayOpen : EJsonTokenKind::ObjectOpen;
            ScopeStack.Add(Character == '[' ? EJsonKind::Array : EJsonKind::Object);
            return true;
        case ']':
        case '}':
        {
            const EJsonKind Closes = Character == ']' ? EJsonKind::Array : EJsonKind::Object;
            // A closing bracket with no open scope is returned as a token without popping
            // anything.
            if (ScopeStack.Num() > 0)
            {
                // A bracket only closes the scope of its own kind.
                if (ScopeStack.Top() != Closes)
                {
                    SetError(TEXT("Closing token does not match the open scope."));
                    return false;
                }
                ScopeStack.Pop(false);
            }
            CurrentToken = Character == ']' ? EJsonTokenKind::ArrayClose : EJsonTokenKind::ObjectClose;
            return true;
        }
        case 'F':
        case 'N':
        case 'T':
        case 'f':
        case 'n':
        case 't':
            // The letters are matched without regard to case in ReadWordToken, which also sets
            // CurrentToken.
            return ReadWordToken(Character);
        default:
            if (IsNumberCharacter(Character))
            {
                if (!ReadNumberToken(Character))
                {
                    return false;
                }
                CurrentToken = EJsonTokenKind::Number;
                return true;
            }
            SetError(InvalidTokenMessage);
            return false;
        }
    }
    SetError(InvalidTokenMessage);
    return false;
}

bool FJsonPullReader::ReadStringToken()
{
    // The string is built in TokenText and swapped into StringValue when the closing quote is
    // found. The two buffers take turns, so a later string reuses the older buffer's storage.
    EmptyKeepingStorage(TokenText);
    while (true)
    {
        if (IsAtEnd())
        {
            SetError(AbruptStringMessage);
            return false;
        }

        // A run of plain characters is taken whole; line feeds, escapes, NUL and the
        // closing quotation mark go through the character reader below.
        const int32 RunStart = Position;
        // A line feed has to go through ReadChar so the line count advances. Quote, backslash and
        // NUL need the handling below.
        while (Position < NumChars)
        {
            const TCHAR Character = Chars[Position];
            if (Character == '"' || Character == '\\' || Character == '\n' || Character == 0)
            {
                break;
            }
            ++Position;
        }
        if (Position > RunStart)
        {
            // The run bypasses ReadChar, so its length is added to the character count here.
            CharacterNumber += uint32(Position - RunStart);
            TokenText.Append(Chars + RunStart, Position - RunStart);
            // A run that reaches the end of input was never closed by a quotation mark.
            if (IsAtEnd())
            {
                SetError(AbruptStringMessage);
                return false;
            }
        }

        TCHAR Character = ReadChar();
        if (Character == '"')
        {
            // Returning without the swap would leave StringValue holding the previous string.
            std::swap(StringValue, TokenText);
            return true;
        }
        if (Character == '\\')
        {
            if (IsAtEnd())
            {
                SetError(AbruptStringMessage);
                return false;
            }
            Character = ReadChar();
            switch (Character)
            {
            case '"':
            case '/':
            case '\\':
                break;
            case 'b': Character = 8; break;
            case 'f': Character = 12; break;
            case 'n': Character = '\n'; break;
            case 'r': Character = '\r'; break;
            case 't': Character = '\t'; break;
            case 'u':
            {
                uint32 Unit = 0;
                for (int32 DigitIndex = 0; DigitIndex < 4; ++DigitIndex)
                {
                    if (IsAtEnd())
                    {
                        SetError(AbruptStringMessage);
                        return false;
                    }
                    const TCHAR Digit = ReadChar();
                    uint32 DigitValue = 0;
                    if (Digit >= '0' && Digit <= '9') DigitValue = Digit - '0';
                    else if (Digit >= 'a' && Digit <= 'f') DigitValue = Digit - 'a' + 10;
                    else if (Digit >= 'A' && Digit <= 'F') DigitValue = Digit - 'A' + 10;
                    else
                    {
                        SetError(TEXT("Invalid Hexadecimal digit parsed."));
                        return false;
                    }
                    Unit = Unit * 16 + DigitValue;
                }
                Character = TCHAR(Unit);
                break;
            }
            default:
                SetError(TEXT("Bad Json escaped char."));
                return false;
            }
        }
        if (Character != 0)
        {
            TokenText.AppendChar(Character);
        }
    }
}

bool FJsonPullReader::ReadNumberToken(TCHAR First)
{
    // The token's characters stay where they are in the source.
    const int32 Start = Position - 1;
    int32 Length = 1;
    ENumberState State = NextNumberState(ENumberState::Start, First);
    // The loop ends at the end of input, at the first character that is not a number character
    // (which is stepped back), or when the state becomes Error (in which case the offending
    // character stays consumed).
    while (State != ENumberState::Error)
    {
        if (IsAtEnd())
        {
            break;
        }
        const TCHAR Character = ReadChar();
        if (!IsNumberCharacter(Character))
        {
            StepBack();
            break;
        }
        State = NextNumberState(State, Character);
        ++Length;
    }
    // These states are the only ones a complete number can end in. "1." ends in Point and "1e"
    // ends in Exponent, so both are refused.
    if (State != ENumberState::Zero && State != ENumberState::Integer && State != ENumberState::Fraction
        && State != ENumberState::ExponentDigits)
    {
        SetError(PoorNumberMessage);
        return false;
    }
    NumberValue = ConvertNumber(Chars + Start, Length);
    return true;
}

bool FJsonPullReader::ReadWordToken(TCHAR First)
{
    // Only words of at most five letters can match; the rest of a longer word is still read.
    TCHAR Word[6];
    int32 Length = 0;
    Word[Length++] = FCharStringOps::ToLower(First);
    while (!IsAtEnd())
    {
        const TCHAR Character = ReadChar();
        // A non-letter ends the word and is put back. In "true1", the '1' is read as the next
        // token.
        if (!IsAsciiLetter(Character))
        {
            StepBack();
            break;
        }
        // Length keeps counting past six letters. Because of that, "nullx" (Length 5) does not
        // match "null". IsWord never reads beyond index 4, which is always stored.
        if (Length < int32(ARRAY_COUNT(Word)))
        {
            Word[Length] = FCharStringOps::ToLower(Character);
        }
        ++Length;
    }
    auto IsWord = [&](const ANSICHAR* Expected)
    {
        int32 Position = 0;
        for (; Expected[Position] != 0; ++Position)
        {
            if (Position >= Length || Word[Position] != TCHAR(Expected[Position]))
            {
                return false;
            }
        }
        return Position == Length;
    };
    if (IsWord("false"))
    {
        CurrentToken = EJsonTokenKind::False;
        bBoolValue = false;
        return true;
    }
    if (IsWord("true"))
    {
        CurrentToken = EJsonTokenKind::True;
        bBoolValue = true;
        return true;
    }
    if (IsWord("null"))
    {
        CurrentToken = EJsonTokenKind::Null;
        return true;
    }
    SetError(TEXT("Invalid Json Token. Check that your member names have quotes around them!"));
    return false;
}

bool FJsonPullReader::ReadStart()
{
    SkipWhitespace();
    if (!NextToken())
    {
        return false;
    }
    // A document must start with an object or an array. A bare scalar at the top level is refused.
    if (CurrentToken != EJsonTokenKind::ObjectOpen && CurrentToken != EJsonTokenKind::ArrayOpen)
    {
        SetError(TEXT("Open Curly or Square Brace token expected, but not found."));
        return false;
    }
    return true;
}

bool FJsonPullReader::NextArrayValue()
{
    const EJsonTokenKind PreviousToken = CurrentToken;
    if (!NextToken())
    {
        return false;
    }
    // Right after '[', the token just read is the first element or the closing bracket, so no
    // comma is expected.
    if (CurrentToken == EJsonTokenKind::ArrayClose || PreviousToken == EJsonTokenKind::ArrayOpen)
    {
        return true;
    }
    if (CurrentToken == EJsonTokenKind::Comma)
    {
        // After a comma, the following token is the element itself.
        return NextToken();
    }
    SetError(CommaExpectedMessage);
    return false;
}

bool FJsonPullReader::NextObjectValue()
{
    const EJsonTokenKind PreviousToken = CurrentToken;
    if (!NextToken())
    {
        return false;
    }
    if (CurrentToken == EJsonTokenKind::ObjectClose)
    {
        return true;
    }
    // Only the first member, directly after '{', may come without a comma. Each later member needs
    // one.
    if (PreviousToken != EJsonTokenKind::ObjectOpen)
    {
        if (CurrentToken != EJsonTokenKind::Comma)
        {
            SetError(CommaExpectedMessage);
            return false;
        }
        if (!NextToken())
        {
            return false;
        }
    }
    if (CurrentToken != EJsonTokenKind::String)
    {
        SetError(TEXT("String token expected, but not found."));
        return false;
    }
    // The name is copied now because the value token read next, if it is a string, replaces
    // StringValue.
    EmptyKeepingStorage(Identifier);
    Identifier.Append(StringValue);
    if (!NextToken())
    {
        return false;
    }
    if (CurrentToken != EJsonTokenKind::Colon)
    {
        SetError(TEXT("Colon token expected, but not found."));
        return false;
    }
    return NextToken();
}

bool FJsonPullReader::ReadNext(EJsonEvent& OutEvent)
{
    // Once an error is stored, every later call returns false, which ends the caller's loop.
    if (!ErrorMessage.IsEmpty())
    {
        OutEvent = EJsonEvent::Error;
        return false;
    }
    if (Chars == nullptr)
    {
        OutEvent = EJsonEvent::Error;
        ErrorMessage = TEXT("Null Stream");
        // This error is reported as an Error event with true. The next call returns false because
        // the message is now set.
        return true;
    }
    const bool bAtEnd = IsAtEnd();
    // Input ran out before the root scope closed.
    if (bAtEnd && !bFinished)
    {
        OutEvent = EJsonEvent::Error;
        SetError(TEXT("Improperly formatted."));
        return true;
    }
    // Something other than whitespace follows the closed root.
    if (!bAtEnd && bFinished)
    {
        OutEvent = EJsonEvent::Error;
        SetError(TEXT("Unexpected additional input found."));
        return true;
    }
    if (bAtEnd && bFinished)
    {
        // Both flags set is the normal end, and the only case that returns false without an error.
        return false;
    }

    // The name is cleared first, so array elements and the root report an empty identifier.
    EmptyKeepingStorage(Identifier);
    bool bReadOk = true;
    do
    {
        if (ScopeStack.Num() == 0)
        {
            bReadOk = ReadStart();
        }
        else if (ScopeStack.Top() == EJsonKind::Array)
        {
            bReadOk = NextArrayValue();
        }
        else
        {
            bReadOk = NextObjectValue();
        }
    } while (bReadOk && CurrentToken == EJsonTokenKind::None);

    OutEvent = TokenToEvent(CurrentToken);
    // The root has closed once no scope is open after this token.
    bFinished = ScopeStack.Num() == 0;

    // A Comma or Colon token in value position also becomes an error through TokenToEvent.
    if (!bReadOk || OutEvent == EJsonEvent::Error)
    {
        OutEvent = EJsonEvent::Error;
        if (ErrorMessage.IsEmpty())
        {
            ErrorMessage = TEXT("Unknown Error Occurred");
        }
        return true;
    }
    if (bFinished && !IsAtEnd())
    {
        // Trailing whitespace is skipped here so that the next call sees the end of input and
        // finishes, rather than reporting extra input.
        SkipWhitespace();
    }
    return true;
}

FJsonStringPullReader::FJsonStringPullReader(const FString& InContent)
    : Content(InContent)
{
    if (!Content.IsEmpty())
    {
        // An empty string sets no source.
        SetSource(*Content, Content.Len());
    }
}

TSharedPtr<FJsonPullReader> FJsonStringPullReader::Create(const FString& Content)
{
    return TSharedPtr<FJsonPullReader>(new FJsonStringPullReader(Content));
}

/*
 * Checks ReadPropertyToken against a table of inputs. For each input it expects either a null
 * return or a pointer past the characters read, together with the token text. Dotted-name mode
 * widens which characters belong to a token, and broken quotes or escapes make the call fail.
 */
#include "UObject/PropertyTokenReader.h"

#include <gtest/gtest.h>

namespace
{
    struct FTokenCase
    {
        const char* Label;
        const TCHAR* Input;
        bool bDottedNames;
        bool bSucceeds;
        const TCHAR* Token;   // expected token on success
        int32 Consumed;       // characters read on success
    };

    // Consumed counts the quotes and each escape's full text: "quoted with blanks" reads 17
    // characters between two quotes, 19 in all.
    const FTokenCase TokenCases[] = {
        {"empty text", TEXT(""), false, true, TEXT(""), 0},
        {"plain run stops at blank", TEXT("Left Mouse"), false, true, TEXT("Left"), 4},
        {"letters digits + - _", TEXT("A_b+1-2,rest"), false, true, TEXT("A_b+1-2"), 7},
        {"no token character", TEXT(" Key"), false, true, TEXT(""), 0},
        {"dotted name off stops at dot", TEXT("Pkg.Obj:Sub"), false, true, TEXT("Pkg"), 3},
        {"dotted name on", TEXT("/Script/Pkg.Obj:Sub)"), true, true, TEXT("/Script/Pkg.Obj:Sub"), 19},
        {"quoted with blanks", TEXT("\"Left Mouse Button\" tail"), false, true, TEXT("Left Mouse Button"), 19},
        {"quoted escapes", TEXT("\"a\\\"b\\'c\\\\d\\ne\\rf\""), false, true, TEXT("a\"b'c\\d\ne\rf"), 18},
        {"hex escape", TEXT("\"\\x41\\xdc\""), false, true, TEXT("A\u00dc"), 10},
        {"quoted empty", TEXT("\"\"x"), false, true, TEXT(""), 2},
        {"unterminated quote", TEXT("\"abc"), false, false, nullptr, 0},
        {"line feed in quote", TEXT("\"ab\ncd\""), false, false, nullptr, 0},
        {"carriage return in quote", TEXT("\"ab\rcd\""), false, false, nullptr, 0},
        {"backslash at end", TEXT("\"ab\\"), false, false, nullptr, 0},
        {"short hex escape at end", TEXT("\"\\x4"), false, false, nullptr, 0},
        {"hex escape with non-digit", TEXT("\"\\xZ1\""), false, false, nullptr, 0},
    };
}

TEST(PropertyTokenReaderTest, ReadsTokensAndRejectsBrokenQuotes)
{
    for (const FTokenCase& Case : TokenCases)
    {
        SCOPED_TRACE(Case.Label);
        // Token starts non-empty, so cases that expect an empty token prove the reader clears it.
        FString Token(TEXT("previous"));
        const TCHAR* End = ReadPropertyToken(Case.Input, Token, Case.bDottedNames);
        if (!Case.bSucceeds)
        {
            // On failure only the null return is checked, not what Token holds.
            EXPECT_EQ(End, nullptr);
            continue;
        }
        ASSERT_NE(End, nullptr);
        EXPECT_EQ(End - Case.Input, Case.Consumed);
        // Token's length is streamed so that a failure shows how much was read.
        EXPECT_TRUE(Token.Equals(FString(Case.Token), ESearchCase::CaseSensitive)) << Token.Len();
    }
}

TEST(PropertyTokenReaderTest, NullTextFails)
{
    FString Token;
    // A null input is rejected with a null return.
    EXPECT_EQ(ReadPropertyToken(nullptr, Token, false), nullptr);
}


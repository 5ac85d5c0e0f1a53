// GoogleTest support for engine types: strings and names print as quoted UTF-8, and
// EXPECT_TEXT_EQ compares texts case-sensitively (FString's operator== ignores case).
#pragma once

#include "Containers/String.h"
#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <ostream>

#if __has_include("UObject/NameTypes.h")
#include "UObject/NameTypes.h"
#define VT_TEST_HAS_NAMES 1
#endif

inline void PrintTo(const FString& Text, std::ostream* Stream)
{
    const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
    *Stream << '"' << Utf8.Get() << '"';
}

#if defined(VT_TEST_HAS_NAMES)
inline void PrintTo(const FName& Name, std::ostream* Stream)
{
    PrintTo(Name.ToString(), Stream);
}
#endif

namespace VtTest
{
    inline testing::AssertionResult TextEquals(const char* ActualExpr, const char* ExpectedExpr, const FString& Actual, const FString& Expected)
    {
        if (Actual.Equals(Expected, ESearchCase::CaseSensitive))
        {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << ActualExpr << " is " << testing::PrintToString(Actual) << ", expected "
                                           << ExpectedExpr << " = " << testing::PrintToString(Expected);
    }
}

// Case-sensitive text comparison of anything convertible to FString.
#define EXPECT_TEXT_EQ(Actual, Expected) EXPECT_PRED_FORMAT2(::VtTest::TextEquals, FString(Actual), FString(Expected))
#define ASSERT_TEXT_EQ(Actual, Expected) ASSERT_PRED_FORMAT2(::VtTest::TextEquals, FString(Actual), FString(Expected))

// The invalid-parameter handler ends the process through the fatal-error path.
#include "Launch.h"

#include "Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

TEST(InvalidParameterHandler, RaisesAFatalErrorNamingEachPart)
{
    const std::string SavedStyle = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style runs the child from the start of the test binary instead of forking
    // mid-test. The old style is restored so later death tests keep theirs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    // The null expression and file print as Unknown. The text is matched against the child's error
    // output.
    EXPECT_EXIT(OnInvalidCrtParameter(nullptr, TEXT("memcpy_s"), nullptr, 42, 0), testing::ExitedWithCode(3),
        "SECURE CRT: Invalid parameter detected.\nExpression: Unknown Function: memcpy_s. File: Unknown Line: 42");
    GTEST_FLAG_SET(death_test_style, SavedStyle);
}

/*
 * Wraps ICU regular expressions. One compiled pattern is shared between the expression and every
 * matcher made from it, and each matcher holds its own ICU copy of the input. If the pattern fails
 * to compile, or ICU cannot create a matcher, the pointer is left empty. Every query then returns
 * a neutral value (no match, INDEX_NONE or 0) and never reaches ICU. Positions come straight from
 * ICU and index the converted input.
 */
#include "Internationalization/Regex.h"

#include "Internationalization/IcuInitializer.h"
#include "Internationalization/IcuUtilities.h"

#include <unicode/regex.h>

class FRegularExpressionImplementation
{
public:
    // ICU must be set up before compiling. If compilation fails, Pattern stays empty, so IsValid
    // reports false and matchers built from it never search.
    explicit FRegularExpressionImplementation(const FString& SourceString)
    {
        FIcuInitializer::EnsureInitialized();
        const icu::UnicodeString IcuPattern = IcuUtilities::ConvertToIcuString(SourceString, true);
        UErrorCode Status = U_ZERO_ERROR;
        icu::RegexPattern* Compiled = icu::RegexPattern::compile(IcuPattern, 0, Status);
        // Whatever was returned on failure is deleted, so only a working pattern is kept.
        if (U_FAILURE(Status))
        {
            delete Compiled;
            Compiled = nullptr;
        }
        Pattern = TSharedPtr<icu::RegexPattern, ESPMode::ThreadSafe>(Compiled);
    }

    // Empty when compilation failed.
    TSharedPtr<icu::RegexPattern, ESPMode::ThreadSafe> Pattern;
};

class FRegularExpressionMatcherImplementation
{
public:
    // Input is a member initialised before the body runs. The buffer the ICU matcher reads
    // therefore exists before the matcher is created, and it lives as long as this object.
    FRegularExpressionMatcherImplementation(const FRegularExpressionImplementation& InPattern, const FString& InInput)
        : Pattern(InPattern.Pattern)
        , Input(IcuUtilities::ConvertToIcuString(InInput, true))
    {
        // With no compiled pattern, Matcher stays empty.
        if (Pattern.IsValid())
        {
            UErrorCode Status = U_ZERO_ERROR;
            icu::RegexMatcher* Created = Pattern->matcher(Input, Status);
            if (U_FAILURE(Status))
            {
                delete Created;
                Created = nullptr;
            }
            Matcher = TSharedPtr<icu::RegexMatcher>(Created);
        }
    }

    ~FRegularExpressionMatcherImplementation()
    {
        // The ICU matcher refers to Input: release it first.
        Matcher.Reset();
    }

    // Keeps the compiled pattern alive as long as its matcher.
    TSharedPtr<icu::RegexPattern, ESPMode::ThreadSafe> Pattern;
    icu::UnicodeString Input;
    TSharedPtr<icu::RegexMatcher> Matcher;
};

FRegularExpression::FRegularExpression(const FString& SourceString)
    : Implementation(MakeShared<FRegularExpressionImplementation>(SourceString))
{
}

bool FRegularExpression::IsValid() const
{
    return Implementation->Pattern.IsValid();
}

FRegularExpressionMatcher::FRegularExpressionMatcher(const FRegularExpression& Pattern, const FString& Input)
    : Implementation(MakeShared<FRegularExpressionMatcherImplementation>(*Pattern.Implementation, Input))
{
}

// Each call resumes after the previous match. It returns false once there are no more matches, or
// when there is no matcher.
bool FRegularExpressionMatcher::FindNextMatch()
{
    icu::RegexMatcher* Matcher = Implementation->Matcher.Get();
    return Matcher != nullptr && Matcher->find() != 0;
}

// ICU's error status is not inspected. Without a matcher the result is INDEX_NONE.
int32 FRegularExpressionMatcher::GetMatchStart()
{
    icu::RegexMatcher* Matcher = Implementation->Matcher.Get();
    UErrorCode Status = U_ZERO_ERROR;
    return Matcher ? Matcher->start(Status) : INDEX_NONE;
}

int32 FRegularExpressionMatcher::GetMatchEnd()
{
    icu::RegexMatcher* Matcher = Implementation->Matcher.Get();
    UErrorCode Status = U_ZERO_ERROR;
    return Matcher ? Matcher->end(Status) : INDEX_NONE;
}

// As in ICU, group 0 is the whole match and capture groups are counted from 1.
int32 FRegularExpressionMatcher::GetGroupStart(int32 GroupNumber)
{
    icu::RegexMatcher* Matcher = Implementation->Matcher.Get();
    UErrorCode Status = U_ZERO_ERROR;
    return Matcher ? Matcher->start(GroupNumber, Status) : INDEX_NONE;
}

int32 FRegularExpressionMatcher::GetGroupEnd(int32 GroupNumber)
{
    icu::RegexMatcher* Matcher = Implementation->Matcher.Get();
    UErrorCode Status = U_ZERO_ERROR;
    return Matcher ? Matcher->end(GroupNumber, Status) : INDEX_NONE;
}

// Without a matcher the region is reported as 0 to 0.
int32 FRegularExpressionMatcher::GetRegionStart()
{
    icu::RegexMatcher* Matcher = Implementation->Matcher.Get();
    return Matcher ? Matcher->regionStart() : 0;
}

int32 FRegularExpressionMatcher::GetRegionEnd()
{
    icu::RegexMatcher* Matcher = Implementation->Matcher.Get();
    return Matcher ? Matcher->regionEnd() : 0;
}

// Limits later searches to [Start, End) of the input. It does nothing without a matcher, and any
// ICU error status is dropped.
void FRegularExpressionMatcher::SetRegion(int32 Start, int32 End)
{
    if (icu::RegexMatcher* Matcher = Implementation->Matcher.Get())
    {
        UErrorCode Status = U_ZERO_ERROR;
        Matcher->region(int64_t(Start), int64_t(End), Status);
    }
}

// Regular expressions over ICU: a compiled pattern that copies share, and a matcher that
// runs one search of a pattern over one input.
//
// A pattern with a syntax error compiles to nothing; a matcher over it never matches,
// answers -1 for every position and 0 for the region.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FRegularExpressionImplementation;
class FRegularExpressionMatcherImplementation;

class FRegularExpression
{
    friend class FRegularExpressionMatcher;

public:
    explicit FRegularExpression(const FString& SourceString);

    // False when the pattern failed to compile.
    bool IsValid() const;

private:
    TSharedPtr<FRegularExpressionImplementation> Implementation;
};

class FRegularExpressionMatcher
{
public:
    FRegularExpressionMatcher(const FRegularExpression& Pattern, const FString& Input);

    // The next match after the previous one, within the region.
    bool FindNextMatch();

    // Positions of the current match or one of its groups; -1 without a current match or
    // for a group the pattern does not have.
    int32 GetMatchStart();
    int32 GetMatchEnd();
    int32 GetGroupStart(int32 GroupNumber);
    int32 GetGroupEnd(int32 GroupNumber);

    int32 GetRegionStart();
    int32 GetRegionEnd();
    // Limits later searches to [Start, End) and resets the search.
    void SetRegion(int32 Start, int32 End);

private:
    TSharedPtr<FRegularExpressionMatcherImplementation> Implementation;
};

#pragma once

#include "CoreTypes.h"

class FString;

struct FGenericPlatformUrl
{
    // The text's UTF-8 bytes with every byte outside the unreserved characters
    // (A-Z a-z 0-9 - _ . ~) written as '%' and two upper-case hexadecimal digits.
    static FString PercentEncode(const FString& Text);
};

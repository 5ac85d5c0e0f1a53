// Options of number, percent and currency formatting, and the styles of date and time
// formatting. Kept apart from the culture so that texts can store them without ICU.
#pragma once

#include "CoreTypes.h"

// How a number that falls between two representable values is rounded. Held as 32 bits;
// values outside the list round half to even.
enum class ERoundingMode : int32
{
    HalfToEven = 0,
    HalfFromZero = 1,
    HalfToZero = 2,
    FromZero = 3,
    ToZero = 4,
    ToNegativeInfinity = 5,
    ToPositiveInfinity = 6,
    ERoundingMode_MAX = 7,
};

struct FNumberDisplayOptions
{
    bool bUseGrouping = true;
    ERoundingMode RoundingMode = ERoundingMode::HalfToEven;
    int32 MinimumIntegralDigits = 1;
    int32 MaximumIntegralDigits = 324;
    int32 MinimumFractionalDigits = 0;
    int32 MaximumFractionalDigits = 3;
};

// Style of a formatted date or time; values outside the list behave as Medium.
enum class ETextDateTimeStyle : int32
{
    Default = 0,
    Short = 1,
    Medium = 2,
    Long = 3,
    Full = 4,
};

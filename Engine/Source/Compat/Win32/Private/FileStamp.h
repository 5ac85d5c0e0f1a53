// When a copy kept of a file or folder may still stand for it: the same times, and a last
// modification old enough that the file clock's coarse steps cannot hide a second one.
#pragma once

#include <ctime>

namespace Win32Compat
{
    inline bool SameFileTime(const timespec& A, const timespec& B)
    {
        return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
    }

    // True when a copy read now may be kept: the last modification is over a second old.
    inline bool ModifiedLongEnoughAgo(const timespec& Modified)
    {
        constexpr time_t MinKeptAgeSeconds = 1;
        return Modified.tv_sec + MinKeptAgeSeconds < time(nullptr);
    }
}

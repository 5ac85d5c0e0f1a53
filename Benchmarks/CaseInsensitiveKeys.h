// Case-insensitive hashing and equality for std::u16string keys, so that the standard
// containers the benchmarks compare against do the same work as the engine's name and
// console look-ups.
#pragma once

#include "CoreTypes.h"

#include <string>

namespace BenchmarkKeys
{
    FORCEINLINE char16_t AsciiLower(char16_t C)
    {
        return (C >= u'A' && C <= u'Z') ? char16_t(C + (u'a' - u'A')) : C;
    }

    struct FCaseInsensitiveHash
    {
        size_t operator()(const std::u16string& Text) const
        {
            uint64 Hash = 14695981039346656037ull;
            for (char16_t C : Text)
            {
                Hash = (Hash ^ AsciiLower(C)) * 1099511628211ull;
            }
            return size_t(Hash);
        }
    };

    struct FCaseInsensitiveEqual
    {
        bool operator()(const std::u16string& A, const std::u16string& B) const
        {
            if (A.size() != B.size())
            {
                return false;
            }
            for (size_t Index = 0; Index < A.size(); ++Index)
            {
                if (AsciiLower(A[Index]) != AsciiLower(B[Index]))
                {
                    return false;
                }
            }
            return true;
        }
    };
}

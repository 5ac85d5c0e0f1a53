// Key hashes for sets and maps. A key type provides `uint32 GetTypeHash(const Key&)`,
// found by argument-dependent lookup, together with operator==.
#pragma once

#include "CoreTypes.h"

#include <type_traits>

// Bob Jenkins' 96-bit mix; the result is left in C.
#define VT_HASH_MIX(A, B, C) \
    do { \
        A -= B; A -= C; A ^= (C >> 13); \
        B -= C; B -= A; B ^= (A << 8); \
        C -= A; C -= B; C ^= (B >> 13); \
        A -= B; A -= C; A ^= (C >> 12); \
        B -= C; B -= A; B ^= (A << 16); \
        C -= A; C -= B; C ^= (B >> 5); \
        A -= B; A -= C; A ^= (C >> 3); \
        B -= C; B -= A; B ^= (A << 10); \
        C -= A; C -= B; C ^= (B >> 15); \
    } while (0)

// Mix of a = pointer + 0x9E3779B9, b = 0x9E3779B9, c = seed. Only the low 32 bits of the
// address take part: the hash is 32-bit, and the low bits are the ones that differ.
FORCEINLINE uint32 HashPointer(const void* Key, uint32 Seed)
{
    uint32 A = uint32(UPTRINT(Key)) + 0x9E3779B9u;
    uint32 B = 0x9E3779B9u;
    uint32 C = Seed;
    VT_HASH_MIX(A, B, C);
    return C;
}

// Combines two hashes (a = A, b = 0x9E3779B9, c = C).
FORCEINLINE uint32 HashCombine(uint32 A, uint32 C)
{
    uint32 B = 0x9E3779B9u;
    VT_HASH_MIX(A, B, C);
    return C;
}

// Integers of 32 bits or fewer hash to their value.
FORCEINLINE uint32 GetTypeHash(const int8 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(const uint8 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(const int16 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(const uint16 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(const int32 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(const uint32 Value) { return Value; }
FORCEINLINE uint32 GetTypeHash(const char Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(const char16_t Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(const uint64 Value) { return uint32(Value) + uint32(Value >> 32) * 23u; }
FORCEINLINE uint32 GetTypeHash(const int64 Value) { return GetTypeHash(uint64(Value)); }

template <typename EnumType>
FORCEINLINE typename std::enable_if_t<std::is_enum_v<EnumType>, uint32> GetTypeHash(const EnumType Value)
{
    return GetTypeHash(std::underlying_type_t<EnumType>(Value));
}

// Pointers hash through HashPointer with seed 0.
template <typename T>
FORCEINLINE uint32 GetTypeHash(T* const Value)
{
    return HashPointer(Value, 0);
}

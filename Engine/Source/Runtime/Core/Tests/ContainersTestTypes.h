// Element types shared by the container tests.
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

#include <cstring>

// Shared tallies for FCountedItem. Live is Constructed minus Destroyed, so elements relocated
// bytewise, which run neither constructor nor destructor, leave it unchanged.
struct FCountedItemCounters
{
    int32 Constructed = 0; // every constructor, copies included
    // Counts only the copy constructor; copy assignment is defaulted and counts nothing.
    int32 Copied = 0;
    int32 Destroyed = 0;
    int32 DestroyedValues[64] = {}; // values in the order they were destroyed

    int32 Live() const { return Constructed - Destroyed; }
};

// Counts constructions, copies and destructions, and records the order of destructions.
struct FCountedItem
{
    // A single static instance shared by every FCountedItem and every test, so tests call
    // ResetCounters before measuring.
    static inline FCountedItemCounters Counters;
    static void ResetCounters() { Counters = FCountedItemCounters(); }

    int32 Value;

    FCountedItem()
        : Value(0)
    {
        ++Counters.Constructed;
    }
    FCountedItem(int32 InValue)
        : Value(InValue)
    {
        ++Counters.Constructed;
    }
    FCountedItem(const FCountedItem& Other)
        : Value(Other.Value)
    {
        ++Counters.Constructed;
        ++Counters.Copied;
    }
    FCountedItem& operator=(const FCountedItem& Other) = default;
    ~FCountedItem()
    {
        // Only the first 64 destructions are recorded; Destroyed keeps counting past that.
        if (Counters.Destroyed < 64)
        {
            Counters.DestroyedValues[Counters.Destroyed] = Value;
        }
        ++Counters.Destroyed;
    }

    bool operator==(const FCountedItem& Other) const { return Value == Other.Value; }
    bool operator<(const FCountedItem& Other) const { return Value < Other.Value; }
};

inline uint32 GetTypeHash(const FCountedItem& Item)
{
    return uint32(Item.Value);
}

// An ASCII key compared and hashed without regard to letter case.
struct FCaseInsensitiveKey
{
    char Text[16] = {};

    FCaseInsensitiveKey() = default;
    // strncpy copies at most 15 characters, so byte 15 stays zero and longer text is cut to 15.
    explicit FCaseInsensitiveKey(const char* InText) { std::strncpy(Text, InText, sizeof(Text) - 1); }

    // Lowers only ASCII A to Z; every other byte passes through.
    static char Lower(char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; }

    // Compares lowered bytes up to the first terminator. Lower maps no letter to 0, so equal
    // lowered bytes where one is 0 mean both strings end there.
    bool operator==(const FCaseInsensitiveKey& Other) const
    {
        for (int32 Index = 0; Index < int32(sizeof(Text)); ++Index)
        {
            if (Lower(Text[Index]) != Lower(Other.Text[Index]))
            {
                return false;
            }
            if (Text[Index] == 0)
            {
                return true;
            }
        }
        return true;
    }
};

inline uint32 GetTypeHash(const FCaseInsensitiveKey& Key)
{
    uint32 Hash = 0;
    for (const char* C = Key.Text; *C; ++C)
    {
        // Hashes the lowered text with base 31, so keys equal under operator== hash the same: "Ab"
        // and "aB" both give 97 * 31 + 98 = 3105.
        Hash = Hash * 31u + uint32(FCaseInsensitiveKey::Lower(*C));
    }
    return Hash;
}

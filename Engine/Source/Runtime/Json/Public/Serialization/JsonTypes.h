/*
 * Token kinds the reader scans and the writer keeps as its previous token, and the events the
 * reader returns to callers such as the tree builder.
 */
#pragma once

#include "CoreTypes.h"

enum class EJsonTokenKind : uint8
{
    None = 0,
    Comma = 1,
    ObjectOpen = 2,
    ObjectClose = 3,
    ArrayOpen = 4,
    ArrayClose = 5,
    Colon = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
    Identifier = 12,
};

enum class EJsonEvent : uint8
{
    ObjectBegin = 0,
    ObjectEnd = 1,
    ArrayBegin = 2,
    ArrayEnd = 3,
    Boolean = 4,
    String = 5,
    Number = 6,
    Null = 7,
    Error = 8,
};

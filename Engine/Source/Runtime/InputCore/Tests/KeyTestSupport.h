// Builds the key table once per test program, on a keyboard layout whose OEM_1 key
// (0xBA) produces U+00DC, a character the key table has no key for.
#pragma once

#include "InputCoreTypes.h"

constexpr uint16 TestLayoutOemKey = 0xBA;
constexpr TCHAR TestLayoutOemCharacter = TCHAR(0x00DC);

void EnsureKeyTableBuilt();

// Registration of texts at fixed indices of the name table: the hard-coded names only.
#pragma once

#include "UObject/NameTypes.h"

struct FNameTableRegistrar
{
    // Registers Text (taken whole, mode Add) at FixedIndex, which must lie in the reserved
    // range below NAME_MaxHardcodedNameIndex. A second text at an occupied index is fatal.
    static FName RegisterAtFixedIndex(const TCHAR* Text, int32 FixedIndex)
    {
        FName Name;
        Name.InitializeFromText(Text, 0, ENameFindMode::Add, false, FixedIndex);
        return Name;
    }
};

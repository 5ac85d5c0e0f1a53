// The loaded ELF objects of the process, as the dynamic linker lists them. Walking the list
// allocates nothing, so the signal-safe parts of the layer may use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DbgHelpCompat
{
    struct FElfModule
    {
        std::uintptr_t Base = 0;  // first address of the first loaded segment (its alignment applied)
        std::uintptr_t End = 0;   // one past the last loaded byte
        std::uintptr_t Bias = 0;  // added to the file's virtual addresses
        std::uintptr_t Entry = 0; // entry point, 0 when the ELF header is not mapped
        const char* Path = "";    // the file's path (the executable's from /proc/self/exe), or the
                                  // system's name for an object with no file
    };

    // Calls Visit for each module, the executable first, until it answers false.
    typedef bool (*FModuleVisitor)(const FElfModule& Module, void* UserData);
    void ForEachModule(FModuleVisitor Visit, void* UserData);

    bool FindModuleByBase(std::uintptr_t Base, FElfModule& OutModule);
    bool FindModuleByAddress(std::uintptr_t Address, FElfModule& OutModule);

    // The part of Path after its last '/'.
    const char* FileNamePart(const char* Path);
    // Copies Source into Dest of DestSize characters, cut to fit and terminated; the number
    // of characters copied without the terminator.
    std::size_t CopyCut(char* Dest, std::size_t DestSize, const char* Source);
}

#include "ElfModules.h"

#include <cstring>
#include <elf.h>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace DbgHelpCompat
{
    namespace
    {
        char GExecutablePath[4096];

        const char* ExecutablePath()
        {
            // Read once, before any signal handler can need it: readlink is signal safe but
            // the once-flag's first call is not.
            static std::once_flag Once;
            std::call_once(Once, [] {
                const ssize_t Length = readlink("/proc/self/exe", GExecutablePath, sizeof(GExecutablePath) - 1);
                GExecutablePath[Length > 0 ? Length : 0] = '\0';
            });
            return GExecutablePath;
        }

        // Resolved at start-up, so that no signal handler ever makes the first call.
        const char* const GExecutablePathAtStart = ExecutablePath();

        struct FWalk
        {
            FModuleVisitor Visit;
            void* UserData;
            bool bFirst;
            const char* ExePath;
        };

        int VisitObject(dl_phdr_info* Info, size_t, void* Data)
        {
            FWalk& Walk = *static_cast<FWalk*>(Data);
            FElfModule Module;
            Module.Bias = Info->dlpi_addr;
            bool bHasLoad = false;
            std::uintptr_t HeaderAddress = 0;
            for (int Index = 0; Index < Info->dlpi_phnum; ++Index)
            {
                const ElfW(Phdr)& Header = Info->dlpi_phdr[Index];
                if (Header.p_type != PT_LOAD)
                {
                    continue;
                }
                const std::uintptr_t Align = Header.p_align > 1 ? Header.p_align : 1;
                const std::uintptr_t End = Info->dlpi_addr + Header.p_vaddr + Header.p_memsz;
                if (!bHasLoad)
                {
                    Module.Base = Info->dlpi_addr + (Header.p_vaddr & ~(Align - 1));
                    bHasLoad = true;
                }
                if (Header.p_offset == 0)
                {
                    HeaderAddress = Info->dlpi_addr + Header.p_vaddr;
                }
                if (End > Module.End)
                {
                    Module.End = End;
                }
            }
            if (!bHasLoad)
            {
                return 0;
            }
            if (HeaderAddress != 0)
            {
                const ElfW(Ehdr)* Elf = reinterpret_cast<const ElfW(Ehdr)*>(HeaderAddress);
                if (std::memcmp(Elf->e_ident, ELFMAG, SELFMAG) == 0)
                {
                    Module.Entry = Elf->e_type == ET_EXEC ? Elf->e_entry : Info->dlpi_addr + Elf->e_entry;
                }
            }
            const bool bIsExecutable = Walk.bFirst;
            Walk.bFirst = false;
            if (Info->dlpi_name != nullptr && Info->dlpi_name[0] != '\0')
            {
                Module.Path = Info->dlpi_name;
            }
            else if (bIsExecutable)
            {
                Module.Path = Walk.ExePath;
            }
            return Walk.Visit(Module, Walk.UserData) ? 0 : 1;
        }

        struct FFind
        {
            std::uintptr_t Address;
            bool bByBase;
            bool bFound;
            FElfModule* Out;
        };

        bool MatchModule(const FElfModule& Module, void* UserData)
        {
            FFind& Find = *static_cast<FFind*>(UserData);
            const bool bMatch = Find.bByBase ? Module.Base == Find.Address
                                             : Find.Address >= Module.Base && Find.Address < Module.End;
            if (bMatch)
            {
                *Find.Out = Module;
                Find.bFound = true;
            }
            return !bMatch;
        }
    }

    void ForEachModule(FModuleVisitor Visit, void* UserData)
    {
        FWalk Walk{Visit, UserData, true, ExecutablePath()};
        dl_iterate_phdr(&VisitObject, &Walk);
    }

    bool FindModuleByBase(std::uintptr_t Base, FElfModule& OutModule)
    {
        FFind Find{Base, true, false, &OutModule};
        ForEachModule(&MatchModule, &Find);
        return Find.bFound;
    }

    bool FindModuleByAddress(std::uintptr_t Address, FElfModule& OutModule)
    {
        FFind Find{Address, false, false, &OutModule};
        ForEachModule(&MatchModule, &Find);
        return Find.bFound;
    }

    const char* FileNamePart(const char* Path)
    {
        const char* Slash = std::strrchr(Path, '/');
        return Slash != nullptr ? Slash + 1 : Path;
    }

    std::size_t CopyCut(char* Dest, std::size_t DestSize, const char* Source)
    {
        if (DestSize == 0)
        {
            return 0;
        }
        std::size_t Length = std::strlen(Source);
        if (Length > DestSize - 1)
        {
            Length = DestSize - 1;
        }
        std::memcpy(Dest, Source, Length);
        Dest[Length] = '\0';
        return Length;
    }
}

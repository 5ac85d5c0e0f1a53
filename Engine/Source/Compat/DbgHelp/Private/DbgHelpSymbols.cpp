// The symbol engine over libdw. One session holds the reported modules; each module's ELF
// symbol table (static functions included) and DWARF line tables are read on the first
// look-up that needs them, or at once without SYMOPT_DEFERRED_LOADS. A module is reported
// at the address of its first loaded segment, which is how the process-status functions
// name modules, so the same base address means the same module to both.
// With deferred loads, the modules found when a session invades the process are only listed
// (path and base): reporting one opens and reads its file, so that waits for the first call
// that needs the session's modules. Until then such a module counts as loaded.
#include "DbgHelp.h"

#include "ElfModules.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace DbgHelpCompat;

namespace
{
    constexpr DWORD ErrorFileNotFound = 2;
    constexpr DWORD ErrorInvalidAddress = 487;

    struct FListedModule
    {
        std::string Path;
        DWORD64 Base;
    };

    struct FSymbolEngine
    {
        std::mutex Mutex;
        DWORD Options = SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS;
        Dwfl* Session = nullptr;
        // Modules of the invaded process not yet reported to the session.
        std::vector<FListedModule> Listed;
        Dwfl_Callbacks Callbacks = {};
        std::string SearchPath;
        // The search path in the form the debug-file finder reads: ':'-separated, then the
        // usual places.
        std::string DebugInfoPath;
        char* DebugInfoPathPointer = nullptr;
    };

    FSymbolEngine& Engine()
    {
        static FSymbolEngine* Instance = new FSymbolEngine;
        return *Instance;
    }

    bool CheckSession(FSymbolEngine& State, HANDLE Process)
    {
        if (Process != GetCurrentProcess())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        if (State.Session == nullptr)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    }

    void SetSearchPathLocked(FSymbolEngine& State, const char* SearchPath)
    {
        State.SearchPath = SearchPath != nullptr ? SearchPath : "";
        State.DebugInfoPath.clear();
        for (char Character : State.SearchPath)
        {
            State.DebugInfoPath.push_back(Character == ';' ? ':' : Character);
        }
        if (!State.DebugInfoPath.empty())
        {
            State.DebugInfoPath.push_back(':');
        }
        State.DebugInfoPath += ":.debug:/usr/lib/debug";
        State.DebugInfoPathPointer = State.DebugInfoPath.data();
    }

    // Reads the tables of a module at once (no deferred loads).
    void LoadTablesNow(FSymbolEngine& State, Dwfl_Module* Module)
    {
        dwfl_module_getsymtab(Module);
        if ((State.Options & SYMOPT_LOAD_LINES) != 0)
        {
            Dwarf_Addr Bias = 0;
            dwfl_module_getdwarf(Module, &Bias);
        }
    }

    Dwfl_Module* ModuleAt(FSymbolEngine& State, DWORD64 Base)
    {
        Dwfl_Module* Module = dwfl_addrmodule(State.Session, Base);
        Dwarf_Addr Start = 0;
        if (Module != nullptr && dwfl_module_info(Module, nullptr, &Start, nullptr, nullptr, nullptr, nullptr, nullptr) &&
            Start == Base)
        {
            return Module;
        }
        return nullptr;
    }

    // Inside an open report. Objects with no file (the system's virtual object) are skipped.
    Dwfl_Module* ReportModule(FSymbolEngine& State, const char* ImagePath, DWORD64 Base)
    {
        if (ImagePath == nullptr || ImagePath[0] != '/')
        {
            return nullptr;
        }
        Dwfl_Module* Module = dwfl_report_elf(State.Session, FileNamePart(ImagePath), ImagePath, -1, Base, false);
        if (Module != nullptr && (State.Options & SYMOPT_DEFERRED_LOADS) == 0)
        {
            LoadTablesNow(State, Module);
        }
        return Module;
    }

    // Reports the listed modules, if any, in one report that keeps the modules already there.
    void ReportListedModules(FSymbolEngine& State)
    {
        if (State.Listed.empty())
        {
            return;
        }
        dwfl_report_begin_add(State.Session);
        for (const FListedModule& Module : State.Listed)
        {
            ReportModule(State, Module.Path.c_str(), Module.Base);
        }
        dwfl_report_end(State.Session, nullptr, nullptr);
        State.Listed.clear();
    }

    bool IsListed(const FSymbolEngine& State, DWORD64 Base)
    {
        for (const FListedModule& Module : State.Listed)
        {
            if (Module.Base == Base)
            {
                return true;
            }
        }
        return false;
    }

    // A session whose modules are all reported, for the calls that read them.
    bool CheckSessionModules(FSymbolEngine& State, HANDLE Process)
    {
        if (!CheckSession(State, Process))
        {
            return false;
        }
        ReportListedModules(State);
        return true;
    }

    struct FKnownModule
    {
        std::string Name;
        Dwarf_Addr Start;
        Dwarf_Addr End;
    };

    struct FReport
    {
        FSymbolEngine* State;
        std::vector<FKnownModule> Known;
    };

    // Inside an open report: every loaded module. A module the session knows already is
    // reported again by name and range, which keeps it with the tables it has read.
    void ReportLoadedModules(FSymbolEngine& State, std::vector<FKnownModule> Known)
    {
        FReport Report{&State, std::move(Known)};
        ForEachModule([](const FElfModule& Module, void* UserData) {
            FReport& Current = *static_cast<FReport*>(UserData);
            for (const FKnownModule& Existing : Current.Known)
            {
                if (Existing.Start == Module.Base)
                {
                    dwfl_report_module(Current.State->Session, Existing.Name.c_str(), Existing.Start, Existing.End);
                    return true;
                }
            }
            ReportModule(*Current.State, Module.Path, Module.Base);
            return true;
        }, &Report);
    }

    std::vector<FKnownModule> KnownModules(FSymbolEngine& State)
    {
        std::vector<FKnownModule> Known;
        dwfl_getmodules(State.Session, [](Dwfl_Module* Module, void**, const char* Name, Dwarf_Addr Start, void* UserData) {
            Dwarf_Addr End = 0;
            dwfl_module_info(Module, nullptr, nullptr, &End, nullptr, nullptr, nullptr, nullptr);
            static_cast<std::vector<FKnownModule>*>(UserData)->push_back(FKnownModule{Name, Start, End});
            return static_cast<int>(DWARF_CB_OK);
        }, &Known, 0);
        return Known;
    }

    // Text of a name as written in source, without its parameter list, qualifiers or
    // clone suffixes: "Outer::Inner(int) const [clone .cold]" becomes "Outer::Inner".
    void StripSignature(std::string& Name)
    {
        const size_t Clone = Name.find(" [clone ");
        if (Clone != std::string::npos)
        {
            Name.resize(Clone);
        }
        static const char* const Qualifiers[] = {" const", " volatile", " &&", " &", " noexcept"};
        for (bool bStripped = true; bStripped;)
        {
            bStripped = false;
            for (const char* Qualifier : Qualifiers)
            {
                const size_t Length = std::strlen(Qualifier);
                if (Name.size() > Length && Name.compare(Name.size() - Length, Length, Qualifier) == 0)
                {
                    Name.resize(Name.size() - Length);
                    bStripped = true;
                }
            }
        }
        if (Name.empty() || Name.back() != ')')
        {
            return;
        }
        int Depth = 0;
        for (size_t Index = Name.size(); Index-- > 0;)
        {
            if (Name[Index] == ')')
            {
                ++Depth;
            }
            else if (Name[Index] == '(' && --Depth == 0)
            {
                Name.resize(Index);
                return;
            }
        }
    }

    std::string DisplayName(const FSymbolEngine& State, const char* RawName)
    {
        if ((State.Options & SYMOPT_UNDNAME) == 0 || std::strncmp(RawName, "_Z", 2) != 0)
        {
            return RawName;
        }
        int Status = 0;
        char* Demangled = abi::__cxa_demangle(RawName, nullptr, nullptr, &Status);
        if (Status != 0 || Demangled == nullptr)
        {
            std::free(Demangled);
            return RawName;
        }
        std::string Name = Demangled;
        std::free(Demangled);
        StripSignature(Name);
        return Name;
    }
}

DWORD SymGetOptions()
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    return State.Options;
}

DWORD SymSetOptions(DWORD SymOptions)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    State.Options = SymOptions;
    return State.Options;
}

BOOL SymInitialize(HANDLE Process, PCSTR UserSearchPath, BOOL InvadeProcess)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (Process != GetCurrentProcess())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (State.Session != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetSearchPathLocked(State, UserSearchPath);
    State.Callbacks = {};
    State.Callbacks.find_elf = dwfl_linux_proc_find_elf;
    State.Callbacks.find_debuginfo = dwfl_standard_find_debuginfo;
    State.Callbacks.section_address = dwfl_offline_section_address;
    State.Callbacks.debuginfo_path = &State.DebugInfoPathPointer;
    State.Session = dwfl_begin(&State.Callbacks);
    if (State.Session == nullptr)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (InvadeProcess && (State.Options & SYMOPT_DEFERRED_LOADS) != 0)
    {
        ForEachModule([](const FElfModule& Module, void* UserData) {
            if (Module.Path[0] == '/')
            {
                static_cast<FSymbolEngine*>(UserData)->Listed.push_back(FListedModule{Module.Path, Module.Base});
            }
            return true;
        }, &State);
    }
    else if (InvadeProcess)
    {
        dwfl_report_begin(State.Session);
        ReportLoadedModules(State, {});
        dwfl_report_end(State.Session, nullptr, nullptr);
    }
    return TRUE;
}

BOOL SymCleanup(HANDLE Process)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSession(State, Process))
    {
        return FALSE;
    }
    dwfl_end(State.Session);
    State.Session = nullptr;
    State.Listed.clear();
    State.SearchPath.clear();
    return TRUE;
}

BOOL SymSetSearchPath(HANDLE Process, PCSTR SearchPath)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSession(State, Process))
    {
        return FALSE;
    }
    SetSearchPathLocked(State, SearchPath);
    return TRUE;
}

BOOL SymGetSearchPath(HANDLE Process, PSTR SearchPath, DWORD SearchPathLength)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSession(State, Process) || SearchPath == nullptr || SearchPathLength == 0)
    {
        return FALSE;
    }
    CopyCut(SearchPath, SearchPathLength, State.SearchPath.c_str());
    return TRUE;
}

DWORD64 SymLoadModule64(HANDLE Process, HANDLE File, PCSTR ImageName, PCSTR ModuleName, DWORD64 BaseOfDll,
                        DWORD SizeOfDll)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSession(State, Process))
    {
        return 0;
    }
    if (File != nullptr || ImageName == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (IsListed(State, BaseOfDll) || ModuleAt(State, BaseOfDll) != nullptr)
    {
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    dwfl_report_begin_add(State.Session);
    Dwfl_Module* Module = ReportModule(State, ImageName, BaseOfDll);
    dwfl_report_end(State.Session, nullptr, nullptr);
    if (Module == nullptr)
    {
        SetLastError(ErrorFileNotFound);
        return 0;
    }
    return BaseOfDll;
}

BOOL SymRefreshModuleList(HANDLE Process)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSessionModules(State, Process))
    {
        return FALSE;
    }
    // A full report: modules not reported again are dropped at its end.
    std::vector<FKnownModule> Known = KnownModules(State);
    dwfl_report_begin(State.Session);
    ReportLoadedModules(State, std::move(Known));
    dwfl_report_end(State.Session, nullptr, nullptr);
    return TRUE;
}

BOOL SymGetSymFromAddr64(HANDLE Process, DWORD64 Address, PDWORD64 Displacement, PIMAGEHLP_SYMBOL64 Symbol)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSessionModules(State, Process))
    {
        return FALSE;
    }
    if (Symbol == nullptr || Symbol->SizeOfStruct < sizeof(IMAGEHLP_SYMBOL64) || Symbol->MaxNameLength == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Dwfl_Module* Module = dwfl_addrmodule(State.Session, Address);
    GElf_Off Offset = 0;
    GElf_Sym ElfSymbol = {};
    const char* RawName = Module != nullptr
        ? dwfl_module_addrinfo(Module, Address, &Offset, &ElfSymbol, nullptr, nullptr, nullptr)
        : nullptr;
    if (RawName == nullptr)
    {
        SetLastError(Module != nullptr ? ErrorInvalidAddress : ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    const std::string Name = DisplayName(State, RawName);
    Symbol->Address = Address - Offset;
    Symbol->Size = static_cast<DWORD>(ElfSymbol.st_size);
    Symbol->Flags = 0;
    CopyCut(Symbol->Name, Symbol->MaxNameLength, Name.c_str());
    if (Displacement != nullptr)
    {
        *Displacement = Offset;
    }
    return TRUE;
}

BOOL SymGetLineFromAddr64(HANDLE Process, DWORD64 Address, PDWORD Displacement, PIMAGEHLP_LINE64 Line)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSessionModules(State, Process))
    {
        return FALSE;
    }
    if (Line == nullptr || Line->SizeOfStruct < sizeof(IMAGEHLP_LINE64))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((State.Options & SYMOPT_LOAD_LINES) == 0)
    {
        SetLastError(ErrorInvalidAddress);
        return FALSE;
    }
    Dwfl_Module* Module = dwfl_addrmodule(State.Session, Address);
    Dwfl_Line* Source = Module != nullptr ? dwfl_module_getsrc(Module, Address) : nullptr;
    Dwarf_Addr LineAddress = 0;
    int LineNumber = 0;
    const char* FileName =
        Source != nullptr ? dwfl_lineinfo(Source, &LineAddress, &LineNumber, nullptr, nullptr, nullptr) : nullptr;
    if (FileName == nullptr || LineAddress > Address)
    {
        SetLastError(ErrorInvalidAddress);
        return FALSE;
    }
    Line->Key = Source;
    Line->LineNumber = static_cast<DWORD>(LineNumber);
    Line->FileName = const_cast<PCHAR>(FileName);
    Line->Address = LineAddress;
    if (Displacement != nullptr)
    {
        *Displacement = static_cast<DWORD>(Address - LineAddress);
    }
    return TRUE;
}

BOOL SymGetModuleInfo64(HANDLE Process, DWORD64 Address, PIMAGEHLP_MODULE64 ModuleInfo)
{
    FSymbolEngine& State = Engine();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (!CheckSessionModules(State, Process))
    {
        return FALSE;
    }
    if (ModuleInfo == nullptr || ModuleInfo->SizeOfStruct < sizeof(IMAGEHLP_MODULE64))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Dwfl_Module* Module = dwfl_addrmodule(State.Session, Address);
    Dwarf_Addr Start = 0;
    Dwarf_Addr End = 0;
    const char* MainFile = nullptr;
    const char* Name = Module != nullptr
        ? dwfl_module_info(Module, nullptr, &Start, &End, nullptr, nullptr, &MainFile, nullptr)
        : nullptr;
    if (Name == nullptr)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    const DWORD SizeOfStruct = ModuleInfo->SizeOfStruct;
    std::memset(reinterpret_cast<char*>(ModuleInfo) + sizeof(DWORD), 0, sizeof(IMAGEHLP_MODULE64) - sizeof(DWORD));
    ModuleInfo->SizeOfStruct = SizeOfStruct;
    ModuleInfo->BaseOfImage = Start;
    ModuleInfo->ImageSize = static_cast<DWORD>(End - Start);
    const int NumSymbols = dwfl_module_getsymtab(Module);
    ModuleInfo->NumSyms = NumSymbols > 0 ? static_cast<DWORD>(NumSymbols) : 0;
    Dwarf_Addr Bias = 0;
    ModuleInfo->SymType = dwfl_module_getdwarf(Module, &Bias) != nullptr ? SymDia : (NumSymbols > 0 ? SymExport : SymNone);
    std::string ShortName = Name;
    const size_t Dot = ShortName.find('.');
    if (Dot != std::string::npos && Dot > 0)
    {
        ShortName.resize(Dot);
    }
    CopyCut(ModuleInfo->ModuleName, sizeof(ModuleInfo->ModuleName), ShortName.c_str());
    const char* ImagePath = MainFile != nullptr ? MainFile : Name;
    CopyCut(ModuleInfo->ImageName, sizeof(ModuleInfo->ImageName), ImagePath);
    CopyCut(ModuleInfo->LoadedImageName, sizeof(ModuleInfo->LoadedImageName), ImagePath);
    return TRUE;
}

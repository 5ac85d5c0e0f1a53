// Program entry: joins the program path and the arguments (UTF-8, as Linux hands them over)
// into one UTF-16 command line, takes the single-instance lock, prepares crash handling and
// runs the main body under the crash guard, then tears the process-wide services down.
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "Internationalization/Culture.h"
#include "Launch.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parser.h"
#include "Windows/WindowsCrashHandler.h"
#include "Windows/WindowsPlatformCrashContext.h"
#include "Windows/WindowsPlatformMisc.h"
#include "Windows/WindowsPlatformProcess.h"
#include "Win32System.h"

#include <link.h>
#include <sys/mman.h>

namespace
{
    int MapCodeAndZeroData(dl_phdr_info* Info, size_t, void*)
    {
        const uintptr_t PageMask = uintptr_t(sysconf(_SC_PAGESIZE)) - 1;
        // The program itself comes first and has no name.
        const bool bProgram = Info->dlpi_name == nullptr || Info->dlpi_name[0] == '\0';
        for (int Index = 0; Index < Info->dlpi_phnum; ++Index)
        {
            const ElfW(Phdr)& Header = Info->dlpi_phdr[Index];
            if (Header.p_type != PT_LOAD)
            {
                continue;
            }
            const uintptr_t Segment = Info->dlpi_addr + Header.p_vaddr;
            // Older kernels refuse the advice; the pages then fault in on first use.
            if ((Header.p_flags & PF_X) != 0)
            {
                const uintptr_t Start = Segment & ~PageMask;
                const uintptr_t End = (Segment + Header.p_memsz + PageMask) & ~PageMask;
                madvise(reinterpret_cast<void*>(Start), End - Start, MADV_POPULATE_READ);
            }
            else if (bProgram && (Header.p_flags & PF_W) != 0 && Header.p_memsz > Header.p_filesz)
            {
                // The zero-filled pages after the file's data: the program's static objects.
                const uintptr_t Start = (Segment + Header.p_filesz + PageMask) & ~PageMask;
                const uintptr_t End = (Segment + Header.p_memsz + PageMask) & ~PageMask;
                if (End > Start)
                {
                    madvise(reinterpret_cast<void*>(Start), End - Start, MADV_POPULATE_WRITE);
                }
            }
        }
        return 0;
    }

    // Before the other static initialisers: maps the code of the program and of its shared
    // libraries, and the program's zero-filled static storage, with one call each instead of
    // a page-fault trap for every page or block of them that the start-up runs through.
    __attribute__((constructor(101))) void MapProgramAtStart()
    {
        dl_iterate_phdr(&MapCodeAndZeroData, nullptr);
    }

    // An argument that holds a blank is quoted again so that it stays one word.
    void AppendWord(FString& CommandLine, const char* Word)
    {
        const FUtf8ToWide Converted(Word);
        const FString Text(Converted.Length(), Converted.Get());
        if (!CommandLine.IsEmpty())
        {
            CommandLine += TEXT(" ");
        }
        if (Text.Find(TEXT(" ")) != INDEX_NONE)
        {
            CommandLine += TEXT("\"");
            CommandLine += Text;
            CommandLine += TEXT("\"");
        }
        else
        {
            CommandLine += Text;
        }
    }
}

int main(int ArgC, char** ArgV)
{
    FString CommandLine;
    for (int Index = 0; Index < ArgC; ++Index)
    {
        AppendWord(CommandLine, ArgV[Index]);
    }

    GIsFirstInstance = AcquireInstanceMutex(*CommandLine);
    if (FParser::Param(*CommandLine, TEXT("usependry")))
    {
        GUseReportClient = false;
    }
    FCrashHandler::Install();
    // SIGINT and SIGTERM reach the console control handler: the first asks the loop to end
    // after its frame, a second one ends the process at once.
    SetConsoleCtrlHandler(&ConsoleControlHandler, TRUE);

    // A fault or fatal error inside the body goes through the crash filter and ends the
    // process with exit code 3; the guard never returns here in that case.
    GRunningGuarded = true;
    const int32 ErrorLevel = RunMainBodyProtected(*CommandLine);
    GRunningGuarded = false;

    if (GConfig)
    {
        GConfig->Shutdown();
        delete GConfig;
        GConfig = nullptr;
    }
    GLogRedirector->Shutdown();
    FCultureService::Shutdown();
    ReleaseInstanceMutex();
    return ErrorLevel;
}

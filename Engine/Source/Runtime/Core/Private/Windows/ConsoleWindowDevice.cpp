/*
 * Mirrors log lines to the process's standard output and turns console character attributes into
 * ANSI terminal colour sequences. Show attaches to the stdout descriptor when it is open, since no
 * console is created, and hiding detaches it; Write does nothing while detached. Write colours
 * Error and Warning lines unless a SetColor-verbosity message has set an override. It then formats
 * the line with its prefix, converts it to UTF-8 and writes it straight to the descriptor.
 * SetColor always records the attribute in TextAttribute but emits a sequence only when the handle
 * is a terminal.
 */
#include "Windows/ConsoleWindowDevice.h"

#include "Containers/StringConv.h"
#include "HAL/OutputDevices.h"
#include "Misc/CharStringOps.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    enum : uint16
    {
        FOREGROUND_BLUE_BIT = 1, FOREGROUND_GREEN_BIT = 2, FOREGROUND_RED_BIT = 4, FOREGROUND_INTENSITY_BIT = 8,
        BACKGROUND_BLUE_BIT = 16, BACKGROUND_GREEN_BIT = 32, BACKGROUND_RED_BIT = 64, BACKGROUND_INTENSITY_BIT = 128,
    };

    // Retries after partial writes until all Count bytes are written. A failed or zero-byte write
    // silently drops the rest.
    void WriteAll(int Handle, const char* Bytes, int64 Count)
    {
        while (Count > 0)
        {
            const ssize_t Written = write(Handle, Bytes, static_cast<size_t>(Count));
            if (Written <= 0)
            {
                return;
            }
            Bytes += Written;
            Count -= Written;
        }
    }

    // The terminal's colour sequence for a console character attribute.
    void WriteTerminalColor(int Handle, uint16 Attribute)
    {
        // Attribute 7 (red, green and blue foreground on black) is the default, so it resets the
        // terminal instead of emitting explicit colours.
        if (Attribute == 7)
        {
            WriteAll(Handle, "\x1b[0m", 4);
            return;
        }
        // ANSI colour numbers use red 1, green 2 and blue 4. For example, attribute 12 (red plus
        // intensity) gives "\x1b[0;91;40m".
        const int Foreground = ((Attribute & FOREGROUND_RED_BIT) ? 1 : 0) | ((Attribute & FOREGROUND_GREEN_BIT) ? 2 : 0) | ((Attribute & FOREGROUND_BLUE_BIT) ? 4 : 0);
        const int Background = ((Attribute & BACKGROUND_RED_BIT) ? 1 : 0) | ((Attribute & BACKGROUND_GREEN_BIT) ? 2 : 0) | ((Attribute & BACKGROUND_BLUE_BIT) ? 4 : 0);
        char Sequence[32];
        const int Length = std::snprintf(Sequence, sizeof(Sequence), "\x1b[0;%d;%dm",
            ((Attribute & FOREGROUND_INTENSITY_BIT) ? 90 : 30) + Foreground,
            ((Attribute & BACKGROUND_INTENSITY_BIT) ? 100 : 40) + Background);
        WriteAll(Handle, Sequence, Length);
    }
}

FConsoleWindowDevice::~FConsoleWindowDevice()
{
    SavePlacement();
}

void FConsoleWindowDevice::Show(bool bShowWindow)
{
    if (bShowWindow)
    {
        if (ConsoleHandle >= 0)
        {
            return;
        }
        // No console can be allocated here; a terminal the process already has counts as
        // the console that was present.
        bConsoleAlreadyPresent = isatty(STDOUT_FILENO) != 0;
        // Attaches only when the stdout descriptor is open. Otherwise ConsoleHandle stays -1 and
        // Write keeps doing nothing.
        if (fcntl(STDOUT_FILENO, F_GETFD) == -1)
        {
            return;
        }
        ConsoleHandle = STDOUT_FILENO;
    }
    else if (ConsoleHandle >= 0)
    {
        SavePlacement();
        ConsoleHandle = -1;
        bConsoleAlreadyPresent = false;
    }
}

bool FConsoleWindowDevice::IsAttached()
{
    if (ConsoleHandle >= 0)
    {
        // While attached, this reports the terminal check made in Show, not the terminal's current
        // state.
        return bConsoleAlreadyPresent;
    }
    return isatty(STDOUT_FILENO) != 0;
}

void FConsoleWindowDevice::SavePlacement()
{
    // The placement goes to the ini file once the configuration exists; until then there
    // is nowhere to write it, and without an ini file name nothing is written either.
}

void FConsoleWindowDevice::SetColor(const TCHAR* Color)
{
    static const uint16 Bits[] = {
        FOREGROUND_RED_BIT, FOREGROUND_GREEN_BIT, FOREGROUND_BLUE_BIT, FOREGROUND_INTENSITY_BIT,
        BACKGROUND_RED_BIT, BACKGROUND_GREEN_BIT, BACKGROUND_BLUE_BIT, BACKGROUND_INTENSITY_BIT,
    };
    uint16 Attribute = 0;
    if (Color == nullptr || *Color == 0)
    {
        Attribute = FOREGROUND_RED_BIT | FOREGROUND_GREEN_BIT | FOREGROUND_BLUE_BIT;
    }
    else
    {
        // Each of up to eight characters switches on the bit at its position unless it is '0'. So
        // "1001" gives red plus intensity, and "1101" gives red, green plus intensity.
        for (int32 Index = 0; Index < 8 && Color[Index] != 0; ++Index)
        {
            if (Color[Index] != '0')
            {
                Attribute |= Bits[Index];
            }
        }
    }
    TextAttribute = Attribute;
    // Escape sequences are written only to a terminal, so a redirected stdout receives no colour
    // codes.
    if (ConsoleHandle >= 0 && isatty(ConsoleHandle))
    {
        WriteTerminalColor(ConsoleHandle, Attribute);
    }
}

void FConsoleWindowDevice::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    if (ConsoleHandle < 0)
    {
        return;
    }
    if (Verbosity == ELogVerbosity::SetColor)
    {
        SetColor(Text);
        // An empty colour ends the override, so the Error and Warning colours apply again.
        bOverrideColor = Text != nullptr && *Text != 0;
        return;
    }

    bool bRestoreColor = false;
    if (!bOverrideColor)
    {
        if (Verbosity == ELogVerbosity::Error)
        {
            SetColor(TEXT("1001"));
            bRestoreColor = true;
        }
        else if (Verbosity == ELogVerbosity::Warning)
        {
            SetColor(TEXT("1101"));
            bRestoreColor = true;
        }
    }

    FString Line = FormatLogLinePrefix(Verbosity, Category, Text, GLogTimes);
    Line += TEXT("\r\n");
    TCHAR Buffer[MAX_LINE_LENGTH] = {};
    FCharStringOps::Strncpy(Buffer, *Line, MAX_LINE_LENGTH);
    const FWideToUtf8 Utf8(Buffer, FCharStringOps::Strlen(Buffer), 0);
    // Flushes anything buffered through stdio first, so it comes out before this line, which
    // bypasses that buffer.
    std::fflush(stdout);
    WriteAll(ConsoleHandle, Utf8.Get(), Utf8.Length());

    if (bRestoreColor)
    {
        // An empty colour restores the default attribute 7.
        SetColor(TEXT(""));
    }
}

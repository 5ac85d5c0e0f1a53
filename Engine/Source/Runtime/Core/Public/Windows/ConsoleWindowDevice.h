// The console-window device. It prints only while its console is open, which only the
// commandlet paths of the launch code do. Linux has no console window to allocate: opening
// takes the process's standard output (the terminal, when there is one) as the console,
// and colours become terminal colour sequences when that output is a terminal.
#pragma once

#include "Containers/String.h"
#include "Misc/OutputDevice.h"

class FConsoleWindowDevice : public FOutputDevice
{
public:
    enum { MAX_LINE_LENGTH = 1024 };

    FConsoleWindowDevice() = default;
    // Saves the placement.
    virtual ~FConsoleWindowDevice() override;

    // Without an open console nothing is printed. Colour lines (0x40) set the colour and
    // override the Error/Warning colours while their code is not empty. A printed line is
    // the formatted line and "\r\n", cut to 1023 characters.
    virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override;

    virtual void Show(bool bShowWindow);
    virtual bool IsShown() { return ConsoleHandle >= 0; }
    // With an open console: whether one was there already. Without: whether the process
    // has a terminal of its own.
    virtual bool IsAttached();

    void SetIniFilename(const TCHAR* InFilename) { IniFilename = InFilename ? InFilename : TEXT(""); }
    // Writes the placement to the ini file; needs the configuration and an ini file name.
    void SavePlacement();
    // Up to eight positions of '0' or another character: foreground red, green, blue,
    // intensity, then the same for the background. The empty code is plain white (7).
    void SetColor(const TCHAR* Color);

    // The character attribute the console prints with now.
    uint16 GetTextAttribute() const { return TextAttribute; }

private:
    FString IniFilename;
    // The output descriptor while the console is open, else -1.
    int ConsoleHandle = -1;
    bool bOverrideColor = false;
    bool bConsoleAlreadyPresent = false;
    uint16 TextAttribute = 7;
};

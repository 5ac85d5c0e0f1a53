// Start-up shared by the engine fuzzers. A fatal error would end the process through the
// error device without returning to libFuzzer, so no crash input would be kept: the fuzzers
// install a device that prints the message and aborts instead.
#pragma once

// Sets an empty command line unless one is set already.
void InitFuzzCommandLine();

// Makes every later fatal error print its message and abort.
void InstallAbortingErrorDevice();

// Starts the object system unless it runs already, then registers the compiled-in types.
void StartFuzzObjectSystem();

// The holder of the platform-file chain: the top layer that every file operation starts
// from. The chain is built during start-up, before other threads use files, and only read
// afterwards, so the holder has no lock.
#pragma once

#include "CoreTypes.h"

class IPlatformFile;

class FPlatformFileStack
{
public:
    // The process-wide holder, created on first use.
    static FPlatformFileStack& Get();

    // The top layer; with none set, the physical layer becomes the top.
    IPlatformFile& GetTop();
    // Makes Layer the top, then tells it so.
    void SetTop(IPlatformFile* Layer);
    // "LogFile" and "CachedReadFile" (exact case) are the built-in wrappers, each created on
    // its first request; any other name is loaded as a module and answers with that module's
    // layer. Null when no such layer exists.
    IPlatformFile* FindLayer(const TCHAR* Name);

private:
    IPlatformFile* Top = nullptr;
};

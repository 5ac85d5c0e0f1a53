/*
 * Holds the two render flags and the bodies of the render calls the engine loop makes. Only the
 * creation of the render interface does work: it chooses the null back end or ends the process.
 * The frame, thread and flush calls return at once, because every render command already runs
 * inline.
 */
#include "RHIRenderCoreSeam.h"

#include "CoreGlobals.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/PlatformMisc.h"
#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogRHI, Log, VeryVerbose);

bool GUseRenderingThread = false;
bool GNullRenderInterfaceInUse = false;

void CreateRenderInterface()
{
    // A call made after the null back end is chosen returns without logging again.
    if (GNullRenderInterfaceInUse)
    {
        return;
    }
    if (FParser::Param(FCommandLine::Get(), TEXT("nullrhi")) || GRunningCommandlet)
    {
        GNullRenderInterfaceInUse = true;
        VT_LOG(LogRHI, Log, TEXT("Using the null render back end: nothing is drawn."));
        return;
    }
    // A run without "nullrhi" and outside a commandlet reaches this: it logs an error, then asks
    // for a forced exit.
    VT_LOG(LogRHI, Error, TEXT("DX11 feature level 10.0 is required to run the engine."));
    FPlatformMisc::RequestExit(true);
}

void DestroyRenderInterface()
{
}

void LaunchRenderThread()
{
}

void HaltRenderThread()
{
}

void FlushRenderingCommands()
{
}

FPendingCleanupObjects* TakePendingCleanupObjects()
{
    // Each call returns a new empty batch, which the caller owns and deletes.
    return new FPendingCleanupObjects();
}

void RHITick(float DeltaSeconds)
{
}

void RHIBeginFrame()
{
}

void RHIEndFrame()
{
}

void RHIPushEvent(const TCHAR* Name)
{
}

void RHIPopEvent()
{
}

void FlushPendingDeleteRHIResources()
{
}

void ImmediateFlushCommandList()
{
}

void LatchCommandListSettings()
{
}

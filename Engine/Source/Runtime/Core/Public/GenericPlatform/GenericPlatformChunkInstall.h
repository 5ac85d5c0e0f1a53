// Installation state of the game's content chunks. The default installer serves a game
// whose every chunk is installed with it.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"

namespace EChunkLocation
{
    enum Type
    {
        DoesNotExist = 0,
        NotAvailable = 1,
        LocalSlow = 2,
        LocalFast = 3,
    };
}

namespace EChunkProgressReportingType
{
    enum Type
    {
        ETA = 0,
        PercentageComplete = 1,
    };
}

namespace EChunkInstallSpeed
{
    enum Type
    {
        Paused = 0,
        Slow = 1,
        Fast = 2,
    };
}

typedef FSingleDelegate<void(uint32)> FChunkInstallCompleteDelegate;

class IPlatformChunkInstall
{
public:
    virtual ~IPlatformChunkInstall() = default;

    virtual EChunkLocation::Type GetChunkLocation(uint32 ChunkId) = 0;
    virtual bool GetProgressReportingTypeSupported(EChunkProgressReportingType::Type ReportType) = 0;
    // Percent (0 to 100) for PercentageComplete; 0 for report types that are not supported.
    virtual float GetChunkProgress(uint32 ChunkId, EChunkProgressReportingType::Type ReportType) = 0;
    virtual EChunkInstallSpeed::Type GetInstallSpeed() = 0;
    virtual bool SetInstallSpeed(EChunkInstallSpeed::Type InstallSpeed) = 0;
    virtual bool PrioritizeChunk(uint32 ChunkId) = 0;
    virtual bool DebugStartNextChunk() = 0;
    // Registers a callback for the chunk's completion; false when none will come.
    virtual bool SetChunkInstallDelegate(uint32 ChunkId, FChunkInstallCompleteDelegate Delegate) = 0;
    virtual void RemoveChunkInstallDelegate(uint32 ChunkId, FChunkInstallCompleteDelegate Delegate) = 0;
};

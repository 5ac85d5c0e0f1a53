// The platform services the game framework reaches through one process-wide object: a store
// for saved games and a live-streaming switch. On this platform saved games are files
// "<saved folder>/SaveGames/<slot>.sav" and the switch only remembers its setting.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Modules/ModuleInterface.h"

class FSaveGameFileStore
{
public:
    virtual ~FSaveGameFileStore() = default;

    virtual bool HasNativeSaveUI();
    // True when the slot's file exists, also when it is empty.
    virtual bool SaveExists(const FString& Name, int32 UserIndex);
    // Replaces the slot's file with Data.
    virtual bool WriteSave(bool bAttemptToUseUI, const FString& Name, int32 UserIndex, const TArray<uint8>& Data);
    virtual bool ReadSave(bool bAttemptToUseUI, const FString& Name, int32 UserIndex, TArray<uint8>& OutData);
    // False when the slot has no file; read-only files stay.
    virtual bool DeleteSave(bool bAttemptToUseUI, const FString& Name, int32 UserIndex);
    virtual FString GetSaveFilePath(const FString& Name);

    // A slot name holding '/', '\' or ".." would reach outside the save folder: every
    // operation above refuses it (false, one log line). Other names are used unchanged.
    static bool IsAcceptedSlotName(const FString& Name);
};

// Fields in order: streaming now, streaming enabled, a count and three texts.
struct FLiveStreamingStatus
{
    bool bIsStreaming = false;
    bool bIsStreamingEnabled = false;
    int32 ViewerCount = 0;
    FString Title;
    FString ChannelUrl;
    FString Message;
};

class FLiveStreamingSwitch
{
public:
    virtual ~FLiveStreamingSwitch() = default;
    // Never streaming; "enabled" is what EnableStreaming stored.
    virtual void GetStreamingStatus(FLiveStreamingStatus& OutStatus);
    virtual void EnableStreaming(bool bEnable);

private:
    bool bEnabled = false;
};

class FGenericPlatformFeatures : public IModule
{
public:
    // The process's one instance, made on first use and kept to the end of the process.
    static FGenericPlatformFeatures& Get();
    static bool Exists();

    bool CanReloadDynamically() override { return true; }

    virtual FSaveGameFileStore* GetSaveGameStore();
    virtual FLiveStreamingSwitch* GetStreamingSwitch();
};

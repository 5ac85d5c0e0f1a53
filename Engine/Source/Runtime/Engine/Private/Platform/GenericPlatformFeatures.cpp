/*
 * Backs saved games with plain files and keeps a live-streaming on/off flag, both reached through
 * a platform-features object that Get creates on first use. Every save call first passes the slot
 * name through CheckSlotName, which logs a warning and fails without touching disk when the name
 * is refused. An accepted name becomes a .sav file under the saved directory's SaveGames folder.
 * The store and the switch are function-local statics, so every caller shares one of each,
 * whichever features object it goes through.
 */
#include "Platform/GenericPlatformFeatures.h"

#include "HAL/FileManager.h"
#include "Logging/LogMacros.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogSaveGame, Log, VeryVerbose);

namespace
{
    // Set on the first Get and not freed in this file; Exists only tells whether Get has run.
    FGenericPlatformFeatures* GPlatformFeatures = nullptr;

    // Logs and answers false for a name that would leave the save folder.
    bool CheckSlotName(const FString& Name, const TCHAR* Operation)
    {
        if (FSaveGameFileStore::IsAcceptedSlotName(Name))
        {
            return true;
        }
        VT_LOG(LogSaveGame, Warning, TEXT("%s refused: the slot name \"%s\" holds a path separator or \"..\"."), Operation, *Name);
        return false;
    }
}

bool FSaveGameFileStore::IsAcceptedSlotName(const FString& Name)
{
    // Each substring must be absent: "Slot1" passes, while "a/b", "a\b" and even "x..y", which
    // holds no path step, are all refused.
    return Name.Find(TEXT("/")) == INDEX_NONE && Name.Find(TEXT("\\")) == INDEX_NONE && Name.Find(TEXT("..")) == INDEX_NONE;
}

bool FSaveGameFileStore::HasNativeSaveUI()
{
    return false;
}

bool FSaveGameFileStore::SaveExists(const FString& Name, int32 UserIndex)
{
    // Any size of zero or more counts, so an empty save file still exists.
    return CheckSlotName(Name, TEXT("Looking for a saved game")) && IFileManager::Get().GetFileSize(*GetSaveFilePath(Name)) >= 0;
}

bool FSaveGameFileStore::WriteSave(bool bAttemptToUseUI, const FString& Name, int32 UserIndex, const TArray<uint8>& Data)
{
    return CheckSlotName(Name, TEXT("Saving a game")) && FFileContents::SaveBytes(Data, *GetSaveFilePath(Name));
}

bool FSaveGameFileStore::ReadSave(bool bAttemptToUseUI, const FString& Name, int32 UserIndex, TArray<uint8>& OutData)
{
    return CheckSlotName(Name, TEXT("Loading a saved game")) && LoadFileToByteArray(OutData, *GetSaveFilePath(Name));
}

bool FSaveGameFileStore::DeleteSave(bool bAttemptToUseUI, const FString& Name, int32 UserIndex)
{
    return CheckSlotName(Name, TEXT("Deleting a saved game"))
        && IFileManager::Get().Delete(*GetSaveFilePath(Name), true, false, !bAttemptToUseUI);
}

FString FSaveGameFileStore::GetSaveFilePath(const FString& Name)
{
    // Name goes in verbatim, e.g. "Slot1" becomes <saved dir>/SaveGames/Slot1.sav, which is why
    // every caller checks the name first.
    return FString::Printf(TEXT("%s/SaveGames/%s.sav"), *FPathHelpers::GameSavedDir(), *Name);
}

void FLiveStreamingSwitch::GetStreamingStatus(FLiveStreamingStatus& OutStatus)
{
    // Reports no stream and zero viewers whatever the flag; only bIsStreamingEnabled follows
    // EnableStreaming.
    OutStatus.bIsStreaming = false;
    OutStatus.bIsStreamingEnabled = bEnabled;
    OutStatus.ViewerCount = 0;
    OutStatus.Title.Empty();
    OutStatus.ChannelUrl.Empty();
    OutStatus.Message.Empty();
}

void FLiveStreamingSwitch::EnableStreaming(bool bEnable)
{
    bEnabled = bEnable;
}

FGenericPlatformFeatures& FGenericPlatformFeatures::Get()
{
    if (GPlatformFeatures == nullptr)
    {
        GPlatformFeatures = new FGenericPlatformFeatures();
    }
    return *GPlatformFeatures;
}

bool FGenericPlatformFeatures::Exists()
{
    return GPlatformFeatures != nullptr;
}

FSaveGameFileStore* FGenericPlatformFeatures::GetSaveGameStore()
{
    // A function-local static, built on first call and shared by all callers.
    static FSaveGameFileStore Store;
    return &Store;
}

FLiveStreamingSwitch* FGenericPlatformFeatures::GetStreamingSwitch()
{
    static FLiveStreamingSwitch Switch;
    return &Switch;
}

// The game session's login approval and capacity rules. Every call into an online session or
// identity service is skipped: no online subsystem exists.
#include "GameFramework/GameSession.h"

#include "Engine/World.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "EngineConsoleVariables.h"
#include "Internationalization/Text.h"
#include "UObject/ReflectionTraits.h"

AGameSession::AGameSession(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // The limits come from the game configuration; sessions copy them from the defaults.
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        LoadConfig();
    }
}

void AGameSession::InitOptions(const FString& Options)
{
    MaxPlayers = AGameMode::OptionAsInt(Options, TEXT("MaxPlayers"), MaxPlayers);
    MaxSpectators = AGameMode::OptionAsInt(Options, TEXT("MaxSpectators"), MaxSpectators);

    UWorld* World = GetWorld();
    AGameMode* GameMode = World != nullptr ? World->AuthorityGameMode : nullptr;
    UClass* StateClass = GameMode != nullptr ? GameMode->PlayerStateClass : nullptr;
    if (StateClass != nullptr && StateClass->IsChildOf(APlayerState::StaticClass()))
    {
        SessionName = StateClass->GetDefaultObject<APlayerState>()->SessionName;
    }
}

bool AGameSession::ProcessAutoLogin()
{
    return false;
}

FString AGameSession::ApproveLogin(const FString& Options)
{
    const int32 SpectatorOnly = AGameMode::OptionAsInt(Options, TEXT("SpectatorOnly"), 0);
    if (AtCapacity(SpectatorOnly == 1))
    {
        return FText::CreateLocalizedText(TEXT("Server full."), TEXT("NetworkErrors"), TEXT("ServerAtCapacity")).ToString();
    }
    const int32 SplitscreenCount = AGameMode::OptionAsInt(Options, TEXT("SplitscreenCount"), 0);
    if (SplitscreenCount > MaxSplitscreensPerConnection)
    {
        // The pattern quotes "{0}" in apostrophes, which the formatter reads as quoting; they
        // are doubled so that they show and the number is filled in.
        const FText Localized = FText::CreateLocalizedText(TEXT("A maximum of '{0}' splitscreen players are allowed"),
                                                           TEXT("NetworkErrors"), TEXT("ServerAtCapacitySS"));
        const FText Pattern = FText::FromString(Localized.ToString().Replace(TEXT("'"), TEXT("''")));
        return FText::Format(Pattern, FText::AsNumber(MaxSplitscreensPerConnection)).ToString();
    }
    return FString();
}

void AGameSession::RegisterPlayer(APlayerController* NewPlayer, const FUniqueNetIdRepl& UniqueId, bool bWasFromInvite)
{
    // The player's unique id goes to the online session, which does not exist.
    (void)NewPlayer;
    (void)UniqueId;
    (void)bWasFromInvite;
}

bool AGameSession::AtCapacity(bool bSpectator)
{
    if (GetNetMode() == NM_Standalone)
    {
        return false;
    }
    UWorld* World = GetWorld();
    AGameMode* GameMode = World != nullptr ? World->AuthorityGameMode : nullptr;
    if (GameMode == nullptr)
    {
        return false;
    }
    if (bSpectator)
    {
        return GameMode->NumSpectators >= MaxSpectators
               && (GetNetMode() != NM_ListenServer || GameMode->NumPlayers > 0);
    }
    const int32 Override = EngineConsoleVariables::CVarNetMaxPlayersOverride.GetValueOnGameThread();
    const int32 Limit = Override > 0 ? Override : MaxPlayers;
    return Limit > 0 && GameMode->GetNumPlayers() >= Limit;
}

void AGameSession::NotifyLogout(APlayerController* PC)
{
    // Unregistering from the online session: nothing to tell without one.
    (void)PC;
}

VT_IMPLEMENT_CLASS(AGameSession, UObject,
    VT_PROPERTY(MaxSpectators, CPF_Config | CPF_GlobalConfig)
    VT_PROPERTY(MaxPlayers, CPF_Config | CPF_GlobalConfig)
    VT_PROPERTY(MaxSplitscreensPerConnection, CPF_Config | CPF_GlobalConfig)
    VT_PROPERTY(bRequiresPushToTalk, CPF_Config | CPF_GlobalConfig)
    VT_PROPERTY(SessionName, 0))

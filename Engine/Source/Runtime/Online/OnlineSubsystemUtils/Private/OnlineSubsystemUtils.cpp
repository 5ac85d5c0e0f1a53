// The module's start-up data: its module object, the names it makes once, the "ONLINE"
// console command, and the helpers that find the world and game port of an online
// subsystem instance.
#include "OnlineSubsystemUtils.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "Misc/AutoRegisteredExec.h"
#include "Math/MathUtility.h"
#include "Misc/CharStringOps.h"
#include "Misc/Parser.h"
#include "Modules/ModuleManager.h"
#include "OnlineSubsystem.h"
#include "OnlineSubsystemUtilsModule.h"
#include "UObject/Class.h"

VT_IMPLEMENT_MODULE(FOnlineSubsystemUtilsModule, OnlineSubsystemUtils)

namespace OnlineSubsystemUtilsNames
{
    const FName ClientOnConnected(TEXT("ClientOnConnected"));
    const FName ClientPing(TEXT("ClientPing"));
    const FName ClientReservationResponse(TEXT("ClientReservationResponse"));
    const FName ServerCancelReservationRequest(TEXT("ServerCancelReservationRequest"));
    const FName ServerPong(TEXT("ServerPong"));
    const FName ServerReservationRequest(TEXT("ServerReservationRequest"));
}

namespace OnlineKeyTexts
{
    const TCHAR* const CustomData = TEXT("CustomData");
    const TCHAR* const ClientId = TEXT("ClientId");
    const TCHAR* const RichPresence = TEXT("RichPresence");
    const TCHAR* const SessionId = TEXT("SessionId");
}

UWorld* GetWorldForOnline(FName InstanceName)
{
    static const FName DefaultInstance(TEXT("DefaultInstance"));
    if (GEngine == nullptr)
    {
        return nullptr;
    }
    if (InstanceName.IsNone() || InstanceName == DefaultInstance)
    {
        const UGameEngine* GameEngine = Cast<UGameEngine>(GEngine);
        return GameEngine != nullptr && GameEngine->GameInstance != nullptr ? GameEngine->GameInstance->GetWorld()
                                                                            : nullptr;
    }
    for (const FWorldContext* Context : GEngine->GetWorldContexts())
    {
        if (Context->ContextHandle == InstanceName)
        {
            return Context->World();
        }
    }
    return nullptr;
}

int32 GetPortFromNetDriver(FName InstanceName)
{
    static const FName GameNetDriverName(TEXT("GameNetDriver"));
    if (GEngine == nullptr)
    {
        return 0;
    }
    UWorld* World = GetWorldForOnline(InstanceName);
    UNetDriver* Driver = World != nullptr ? GEngine->FindNamedNetDriver(World, GameNetDriverName) : nullptr;
    if (Driver == nullptr || Driver->GetNetMode() >= NM_Client)
    {
        return 0;
    }
    const FString Address = Driver->LowLevelGetNetworkNumber();
    const int32 Colon = Address.Find(TEXT(":"));
    return Colon >= 0 ? FCharStringOps::Atoi(*Address.Mid(Colon + 1)) : 0;
}

namespace
{
    // "ONLINE [Sub=<name> | Subsystem=<name>] <line>": offers the line to that online
    // subsystem (the default one without a name). The interface tests a "TEST" line starts
    // come with the test harness.
    bool HandleOnlineCommand(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
    {
        if (!FParser::Command(&Cmd, TEXT("ONLINE")))
        {
            return false;
        }
        // The key stands right after "ONLINE": the cursor skips key and value from there.
        FString SubsystemName;
        if (FParser::Value(Cmd, TEXT("Sub="), SubsystemName) && !SubsystemName.IsEmpty())
        {
            Cmd += FMath::Min(4 + SubsystemName.Len(), FCharStringOps::Strlen(Cmd));
        }
        else if (FParser::Value(Cmd, TEXT("Subsystem="), SubsystemName) && !SubsystemName.IsEmpty())
        {
            Cmd += FMath::Min(10 + SubsystemName.Len(), FCharStringOps::Strlen(Cmd));
        }
        IOnlineSubsystem* Subsystem = IOnlineSubsystem::Get(SubsystemName.IsEmpty() ? FName() : FName(*SubsystemName));
        if (Subsystem == nullptr)
        {
            return false;
        }
        return Subsystem->Exec(InWorld, Cmd, Ar);
    }

    FStaticFunctionExec OnlineCommandExec(&HandleOnlineCommand);
}

// Smaller operations of the net driver and its connections: registering an accepted client,
// struct replication layouts, the voice mute test over child connections, the changed-property
// tracker's active flags and the "NET" console command that routes text to the drivers.
#include "Engine/NetDriver.h"

#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/PlayerController.h"
#include "Misc/AutoRegisteredExec.h"
#include "Misc/FatalError.h"
#include "Misc/Parser.h"
#include "Net/RepLayout.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ScriptStruct.h"

void UNetDriver::RegisterClientConnection(UNetConnection* Connection)
{
    ClientConnections.Add(Connection);
    // Startup actors have static (odd) GUIDs; spawned ones are dynamic and were never known to
    // a client that was not there.
    for (const auto& Pair : DestroyedStartupActors)
    {
        if ((Pair.Key.Value & 1) != 0)
        {
            Connection->PendingDestroyGuids.Add(Pair.Key);
        }
    }
}

TSharedPtr<FRepLayout> UNetDriver::FindOrCreateStructLayout(UScriptStruct* Struct)
{
    const TWeakObjectPtr<UObject> Key(Struct);
    if (TSharedPtr<FRepLayout>* Found = RepLayouts.Find(Key))
    {
        return *Found;
    }
    TSharedPtr<FRepLayout> Layout = MakeShared<FRepLayout>();
    Layout->BuildFromStruct(Struct);
    RepLayouts.Add(Key, Layout);
    return Layout;
}

FString UNetDriver::DescribeDriver() const
{
    return FString::Printf(TEXT("%s %s%s"), *NetDriverName.ToString(), *GetName(), bIsPeer ? TEXT("(PEER)") : TEXT(""));
}

bool UNetDriver::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    return false;
}

bool UNetConnection::ShouldSendVoiceFrom(const FUniqueNetId& Sender)
{
    if (PlayerController == nullptr || !PlayerController->VoiceMutes.bHasVoiceHandshakeCompleted || !Sender.IsValid() ||
        PlayerController->IsTalkerMuted(Sender))
    {
        return false;
    }
    for (UChildConnection* Child : Children)
    {
        if (Child != nullptr && !Child->ShouldSendVoiceFrom(Sender))
        {
            return false;
        }
    }
    return true;
}

void UNetConnection::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    UNetConnection* This = static_cast<UNetConnection*>(InThis);
    for (AActor*& Candidate : This->OwnerOnlyCandidates)
    {
        Collector.AddReferencedObject(Candidate, This);
    }
    // Every entry, empty ones included; the collector skips nulls.
    for (int32 Index = 0; Index < MaxChannels; ++Index)
    {
        Collector.AddReferencedObject(This->ChannelTable[Index], This);
    }
    for (auto& Pair : This->KeepProcessingActorChannelBunchesMap)
    {
        Collector.AddReferencedObject(Pair.Value, This);
    }
    // The package map and the child connections are plain fields, so they are reported here too.
    Collector.AddReferencedObject(This->PackageMap, This);
    for (UChildConnection*& Child : This->Children)
    {
        Collector.AddReferencedObject(Child, This);
    }
}

void FRepChangeTracker::SetPropertyActive(uint16 PropertyIndex, bool bActive)
{
    if (int32(PropertyIndex) >= Parents.Num())
    {
        VT_FATAL_ERROR(TEXT("SetPropertyActive: property index %d is outside the tracker's %d records"), int32(PropertyIndex),
                       Parents.Num());
    }
    FRepChangedParent& Parent = Parents[PropertyIndex];
    Parent.Active = bActive ? 1 : 0;
    if (Parent.Active != Parent.OldActive)
    {
        ++ActiveChangeCount;
    }
    Parent.OldActive = Parent.Active;
}

namespace
{
    // The world context that holds InWorld; null for a world outside every context.
    FWorldContext* FindWorldContext(UWorld* InWorld)
    {
        if (GEngine == nullptr || InWorld == nullptr)
        {
            return nullptr;
        }
        for (FWorldContext* Context : GEngine->GetWorldContexts())
        {
            if (Context != nullptr && Context->World() == InWorld)
            {
                return Context;
            }
        }
        return nullptr;
    }

    // "NET <driver name> <command>" goes to the named driver of the world; "NET <command>" to
    // every active driver of the world's context.
    bool ExecNetCommand(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
    {
        const TCHAR* Str = Cmd;
        if (!FParser::Command(&Str, TEXT("NET")))
        {
            return false;
        }
        const TCHAR* TokenStart = Str;
        TCHAR Token[128];
        if (!FParser::Token(&Str, Token, 128, false))
        {
            return false;
        }
        FWorldContext* Context = FindWorldContext(InWorld);
        if (Context == nullptr)
        {
            return false;
        }
        if (UNetDriver* Named = GEngine->FindNamedNetDriver(*Context, FName(Token)))
        {
            return Named->Exec(InWorld, Str, Ar);
        }
        bool bHandled = false;
        for (const FNamedNetDriver& Entry : Context->ActiveNetDrivers)
        {
            if (Entry.NetDriver != nullptr && Entry.NetDriver->Exec(InWorld, TokenStart, Ar))
            {
                bHandled = true;
            }
        }
        return bHandled;
    }

    FStaticFunctionExec GNetCommandExec(&ExecNetCommand);
}

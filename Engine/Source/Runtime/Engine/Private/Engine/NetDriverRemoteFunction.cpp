// Remote calls: a call of a network function on an actor (or one of its sub-objects) is
// written into a content block on the actor's channel: the function's net field index, then its
// parameters through the function's replication layout. Unreliable calls are dropped whenever
// the connection or the channel cannot take them; a reliable call that finds the channel's
// reliable buffer full closes the connection, since the peer could never receive it in order.
#include <cstring>

#include "Engine/ActorChannel.h"
#include "Engine/ChildConnection.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "Internationalization/Text.h"
#include "Math/MathUtility.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetLog.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/Function.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyNumeric.h"
#include "UObject/Stack.h"

namespace
{
    // The client can take the actor: its level is loaded there, or it is the client's own
    // controller.
    bool IsLevelReadyForActor(UNetConnection* Connection, AActor* Actor)
    {
        if (Actor == Connection->PlayerController)
        {
            return true;
        }
        return Actor->GetOutermost()->GetFName() == Connection->WorldPackageName
            && Connection->HasClientLoadedLevelOf(Actor);
    }

    bool IsParameter(const UProperty* Property)
    {
        return Property->HasAnyPropertyFlags(CPF_Parm) && !Property->HasAnyPropertyFlags(CPF_ReturnParm);
    }

    // Fills the zeroed block Parms from the script frame: every parameter is stepped once, in
    // declaration order. Returns the parameters stepped in, so that they can be destroyed.
    void StepParameters(UFunction* Function, FFrame& Stack, uint8* Parms, TArray<UProperty*>& OutFilled)
    {
        for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr || !IsParameter(Property))
            {
                continue;
            }
            if (const UBoolProperty* BoolProperty = Cast<UBoolProperty>(Property))
            {
                uint8 Value = 0;
                Stack.Step(Stack.Object, &Value);
                BoolProperty->SetPropertyValue(Property->ContainerPtrToValuePtr<uint8>(Parms), Value != 0);
            }
            else
            {
                uint8* Value = Property->ContainerPtrToValuePtr<uint8>(Parms);
                Property->InitializeValue(Value);
                Stack.Step(Stack.Object, Value);
            }
            OutFilled.Add(Property);
        }
    }

    // Copies every parameter into Parms: an out parameter from its entry in OutParms when it
    // has one, everything else from the caller's block. Returns the parameters copied.
    void CopyParameters(UFunction* Function, const uint8* CallerParms, FOutParamRecord* OutParms, uint8* Parms,
                        TArray<UProperty*>& OutFilled)
    {
        for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property == nullptr || !IsParameter(Property))
            {
                continue;
            }
            const uint8* Source = CallerParms != nullptr ? Property->ContainerPtrToValuePtr<uint8>(CallerParms) : nullptr;
            if (Property->HasAnyPropertyFlags(CPF_OutParm))
            {
                FOutParamRecord* Record = OutParms;
                while (Record != nullptr && Record->Property != Property)
                {
                    Record = Record->NextRecord;
                }
                if (Record != nullptr)
                {
                    Source = Record->StorageAddress;
                }
            }
            uint8* Dest = Property->ContainerPtrToValuePtr<uint8>(Parms);
            Property->InitializeValue(Dest);
            OutFilled.Add(Property);
            if (Source == nullptr)
            {
                continue;
            }
            if (Property->HasAnyPropertyFlags(CPF_IsPlainOldData))
            {
                std::memcpy(Dest, Source, size_t(Property->GetSize()));
            }
            else
            {
                Property->CopyCompleteValue(Dest, Source);
            }
        }
    }
}

void UNetDriver::SendRemoteFunction(AActor* Actor, UObject* SubObject, UNetConnection* Connection, UFunction* Function,
                                    void* Parameters, FOutParamRecord* OutParms, FFrame* Stack, bool bIsServer)
{
    // The flags and net index belong to the first declaration.
    while (Function->GetSuperFunction() != nullptr)
    {
        Function = Function->GetSuperFunction();
    }
    const bool bReliable = Function->HasAnyFunctionFlags(FUNC_NetReliable);
    if (!bReliable && !Connection->CanSendMore(false))
    {
        return;
    }
    // A child connection's channels are its parent's.
    if (UChildConnection* Child = Connection->AsChildConnection())
    {
        Connection = Child->Parent;
        if (Connection == nullptr)
        {
            return;
        }
    }

    UObject* TargetObject = SubObject != nullptr ? SubObject : Actor;
    FClassNetFieldTable* FieldTable = ClassNetCaches ? ClassNetCaches->GetTable(TargetObject->GetClass()) : nullptr;
    const FNetFieldEntry* FieldEntry = FieldTable != nullptr ? FieldTable->FindEntry(Function) : nullptr;
    if (FieldEntry == nullptr)
    {
        return;
    }

    UActorChannel* Channel = nullptr;
    if (UActorChannel** Found = Connection->ActorChannelMap.Find(TWeakObjectPtr<AActor>(Actor)))
    {
        Channel = *Found;
    }
    if (Channel == nullptr)
    {
        if (!bIsServer || Actor->IsPendingKill() || Actor->bPendingKillPending || !IsLevelReadyForActor(Connection, Actor))
        {
            return;
        }
        Channel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
        if (Channel == nullptr)
        {
            return;
        }
        Channel->SetChannelActor(Actor);
    }

    if (Channel->OpenPacketId.First == -1)
    {
        if (!bIsServer || Channel->bReplicatingNow)
        {
            return;
        }
        // The actor must exist on the other side before the call arrives.
        ++ReplicationFrame;
        Channel->ReplicateActor();
    }

    FOutgoingBunch Bunch(Channel, false);
    bool bQueueBunch = false;
    if (bReliable)
    {
        Bunch.bReliable = 1;
        Channel->BeginObjectBlock(TargetObject, Bunch);
    }
    else if (Function->HasAnyFunctionFlags(FUNC_NetMulticast))
    {
        bQueueBunch = true;
    }
    else
    {
        Channel->BeginObjectBlock(TargetObject, Bunch);
    }

    uint32 FieldNetIndex = uint32(FieldEntry->FieldNetIndex);
    Bunch.SerializeInt(FieldNetIndex, uint32(FieldTable->GetMaxIndex() + 1));

    // The parameters are gathered into a block of our own: the caller's block is neither
    // overwritten nor destroyed, and every value made here is destroyed here.
    TArray<uint8> Block;
    Block.AddZeroed(FMath::Max<int32>(Function->ParamBlockSize, 1));
    uint8* Parms = Block.GetData();
    TArray<UProperty*> Filled;
    if (Stack != nullptr)
    {
        StepParameters(Function, *Stack, Parms, Filled);
    }
    else
    {
        CopyParameters(Function, static_cast<const uint8*>(Parameters), OutParms, Parms, Filled);
    }

    if (!Bunch.HasError())
    {
        FindOrCreateFunctionLayout(Function)->WriteFunctionParameters(Bunch, Parms);
        if (!bQueueBunch)
        {
            Channel->EndObjectBlock(TargetObject, Bunch, FieldTable);
        }
        if (!Bunch.HasError() && !Channel->Closing)
        {
            if (bQueueBunch)
            {
                Channel->QueueRemoteCallFor(TargetObject, Function, Bunch);
            }
            else
            {
                Channel->SendBunch(&Bunch, true);
            }
        }
    }
    for (UProperty* Property : Filled)
    {
        if (!Property->HasAnyPropertyFlags(CPF_NoDestructor))
        {
            Property->DestroyValue(Property->ContainerPtrToValuePtr<uint8>(Parms));
        }
    }

    if (Bunch.HasError() && bReliable && Connection->State != USOCK_Closed)
    {
        VT_LOG(LogNet, Warning, TEXT("Closing connection %s: outgoing reliable buffer overflow sending %s"),
            *Connection->Describe(), *Function->GetName());
        SendFailureControlMessage(Connection, FText::CreateLocalizedText(TEXT("Outgoing reliable buffer overflow"),
            TEXT("NetworkErrors"), TEXT("ClientReliableBufferOverflow")).ToString());
        Connection->FlushPacket(true);
        Connection->Close();
    }
}

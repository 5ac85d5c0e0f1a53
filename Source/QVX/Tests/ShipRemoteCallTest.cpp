// The ship's server procedures as the host receives them from a client's connection: a
// refused sample fails the bunch that carried it, which closes the sender's connection.
#include "Net/NetTestSupport.h"

#include "PlayerControllerNetwork.h"
#include "QVXNames.h"
#include "StandIns/QVX_Original_Controller_C.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "Net/DataBunch.h"
#include "Net/DataReplication.h"
#include "Net/RepLayout.h"
#include "UObject/Function.h"
#include "UObject/Package.h"

#include <limits>

namespace
{
    // Its members follow the procedure's parameters in order, because the function layout reads
    // the parameter values from this struct's address.
    struct FMovementParms
    {
        FVector position;
        FRotator rotation;
        float time;
    };

    // A host world holding a client's ship, whose replicator on the host reads what the
    // client's connection sends.
    class ShipRemoteCallTest : public NetPairTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first; it provides Server, ServerDriver and ClientMap, which
            // the replicator and the payload use.
            NetPairTest::SetUp();
            World = NewObject<UWorld>(GetTransientPackageObject());
            ULevel* Level = NewObject<ULevel>(World);
            Level->OwningWorld = World;
            Level->bIsVisible = true;
            World->PersistentLevel = Level;
            World->Levels.Add(Level);
            World->CurrentLevel = Level;
            World->bIsSetUp = true;
            ASSERT_NE(World->SpawnActor<AWorldSettings>(), nullptr);
            World->bActorsPrepared = true;
            // The host clock against which the sample time stamps are checked: 20.05 is 0.05 s
            // ahead of it, and 23 is 3 s ahead.
            World->RealTime = 20.f;
            Ship = static_cast<AQVX_Original_Controller_C*>(
                World->SpawnActor(AQVX_Original_Controller_C::StaticClass(), nullptr, nullptr, FActorSpawnSettings()));
            ASSERT_NE(Ship, nullptr);
            Class = Ship->GetClass();
            HostSide.BindObject(Ship, Server, true);
            HostSide.StartReplicating(nullptr);
        }
        void TearDown() override
        {
            // The replicator is released before the base fixture tears down the connection it is
            // bound to. The validation failure is cleared because it is global and would otherwise
            // be seen by the next test.
            HostSide.Release();
            RpcValidationFailure::Clear();
            NetPairTest::TearDown();
        }

        // One call of RPC_NotifyMovement, as the client's replicator writes it, read on the host
        // from the ship owner's connection.
        bool ReceiveSample(const FVector& Position, float Time)
        {
            FClassNetFieldTable* Table = ServerDriver->ClassNetCaches->GetTable(Class);
            const uint32 MaxIndex = uint32(Table->GetMaxIndex());
            UFunction* Function = Class->FindFunctionByName(QVXNames::RPC_NotifyMovement);
            // The payload is encoded with the client's package map, as the client's replicator
            // would encode it.
            FPackageMapBitWriter Payload(ClientMap, 0, true);
            uint32 Index = uint32(Table->FindEntry(Function)->FieldNetIndex);
            // Values range up to MaxIndex + 1, so MaxIndex itself can be written after the
            // parameters to mark that no further field follows.
            Payload.SerializeInt(Index, MaxIndex + 1);
            FMovementParms Parms{Position, FRotator(0.f, 0.f, 0.f), Time};
            ServerDriver->FindOrCreateFunctionLayout(Function)->WriteFunctionParameters(Payload, &Parms);
            uint32 End = MaxIndex;
            Payload.SerializeInt(End, MaxIndex + 1);

            FIncomingBunch Bunch(Server, Payload.GetData(), Payload.GetNumBits());
            bool bUnmapped = false;
            // RepFlag_NetOwner reads the bunch as coming from the owner's connection; false means
            // the bunch failed, and with it the connection.
            const bool bAccepted = HostSide.ReceivedBunch(Bunch, RepFlag_NetOwner, bUnmapped);
            if (bAccepted)
            {
                // Only a bunch that was accepted is finished with PostReceivedBunch.
                HostSide.PostReceivedBunch();
            }
            return bAccepted;
        }

        UWorld* World = nullptr;
        AQVX_Original_Controller_C* Ship = nullptr;
        UClass* Class = nullptr;
        FObjectReplicator HostSide;
    };

    TEST_F(ShipRemoteCallTest, RefusedSampleFailsItsBunch)
    {
        const float NaN = std::numeric_limits<float>::quiet_NaN();
        struct FCase { const char* Label; FVector Position; float Time; bool bAccepted; };
        const FCase Cases[] = {
            {"honest sample", FVector(10.f, 20.f, 30.f), 20.05f, true},
            {"NaN position", FVector(NaN, 0.f, 0.f), 20.1f, false},
            {"stamped 3 s ahead", FVector(10.f, 20.f, 30.f), 23.f, false},
        };
        for (const FCase& Case : Cases)
        {
            const int32 Before = Ship->m_MovementCount;
            // The failure name from the previous case is cleared, so a refusal is checked only
            // against this sample.
            RpcValidationFailure::Clear();
            EXPECT_EQ(ReceiveSample(Case.Position, Case.Time), Case.bAccepted) << Case.Label;
            // Only the accepted sample is relayed (and, on the host, kept for drawing).
            EXPECT_EQ(Ship->m_MovementCount, Before + (Case.bAccepted ? 1 : 0)) << Case.Label;
            if (!Case.bAccepted)
            {
                ASSERT_NE(RpcValidationFailure::Get(), nullptr) << Case.Label;
                EXPECT_EQ(FString(RpcValidationFailure::Get()), FString(TEXT("RPC_NotifyMovement_Validate")));
            }
        }
    }
}

// The native caller that raises the game's events and procedures by their pre-made names,
// and the validated server procedures.
#include "QVXTestSupport.h"

#include "GameFramework/Actor.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/Stack.h"

// A ship-like actor with the game's validated fire request: the host accepts a request only
// from the ship's own player.
class AFireRequestProbe : public AActor
{
    VT_DECLARE_CLASS(AFireRequestProbe, AActor, 0, 0, "/Script/QVXTests", "Engine")
public:
    explicit AFireRequestProbe(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer) {}

    bool RPC_NotifyFire_Validate(FVector origin, FRotator rotation, int32 weaponType, int32 targetId, int32 ownerId)
    {
        return ownerId == OwnPlayerId;
    }
    void RPC_NotifyFire_Implementation(FVector origin, FRotator rotation, int32 weaponType, int32 targetId, int32 ownerId)
    {
        FiredWeapons.Add(weaponType);
    }

    int32 OwnPlayerId = 7;
    TArray<int32> FiredWeapons;
};

VT_IMPLEMENT_CLASS(AFireRequestProbe, UObject,
    VT_VALIDATED_FUNCTION(RPC_NotifyFire, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
                          "origin", "rotation", "weaponType", "targetId", "ownerId"))

namespace
{
struct FNotifyFireParms
{
    FVector origin{0.0f, 0.0f, 0.0f};
    FRotator rotation{0.0f, 0.0f, 0.0f};
    int32 weaponType = 0;
    int32 targetId = -1;
    int32 ownerId = -1;
};

} // namespace

using ReflectedEventsTest = FGameWorldTest;
using ReflectedEventsDeathTest = FGameWorldTest;

// The host receives fire requests: a refused one runs no body and names its validation.
TEST_F(ReflectedEventsTest, ValidatedServerProcedure)
{
    AFireRequestProbe* Probe = Spawn<AFireRequestProbe>();
    ASSERT_NE(Probe, nullptr);
    UFunction* Function = Probe->FindFunction(QVXNames::RPC_NotifyFire);
    ASSERT_NE(Function, nullptr);
    EXPECT_EQ(Function->ParamBlockSize, int32(sizeof(FNotifyFireParms)));

    struct FCase { int32 OwnerId; int32 Weapon; bool bAccepted; };
    const FCase Cases[] = {
        { 7, 2, true },
        { 8, 3, false },
        { -1, 1, false },
    };
    for (const FCase& Case : Cases)
    {
        Probe->FiredWeapons.Reset();
        RpcValidationFailure::Clear();
        FNotifyFireParms Parms;
        Parms.weaponType = Case.Weapon;
        Parms.ownerId = Case.OwnerId;
        RaiseReflectedEvent(Probe, QVXNames::RPC_NotifyFire, &Parms);
        if (Case.bAccepted)
        {
            EXPECT_EQ(RpcValidationFailure::Get(), nullptr) << Case.OwnerId;
            ASSERT_EQ(Probe->FiredWeapons.Num(), 1) << Case.OwnerId;
            EXPECT_EQ(Probe->FiredWeapons[0], Case.Weapon);
        }
        else
        {
            // The body never runs; the refusal names the validation member.
            EXPECT_EQ(Probe->FiredWeapons.Num(), 0) << Case.OwnerId;
            ASSERT_NE(RpcValidationFailure::Get(), nullptr) << Case.OwnerId;
            EXPECT_EQ(Utf8(RpcValidationFailure::Get()), "RPC_NotifyFire_Validate");
        }
    }
    RpcValidationFailure::Clear();
}

TEST_F(ReflectedEventsDeathTest, MissingFunctionIsFatal)
{
    AFireRequestProbe* Probe = Spawn<AFireRequestProbe>();
    ASSERT_NE(Probe, nullptr);
    EXPECT_EXIT(RaiseReflectedEvent(Probe, QVXNames::EventKillMessage), testing::ExitedWithCode(3),
                "Failed to find function EventKillMessage in FireRequestProbe ");
}

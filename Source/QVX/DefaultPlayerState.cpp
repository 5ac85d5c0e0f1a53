/*
 * Reflects the death-match player record and chooses which of its fields replicate. A field
 * flagged SentField is sent to clients only when its name also appears in
 * CollectLifetimeReplicatedProperties. The two last-shooter fields are reflected without the
 * network flag. Initialize restores the match values, and SetPlayerName is exposed to blueprints.
 */
#include "DefaultPlayerState.h"

#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // Every field is open to the editor and to blueprints.
    constexpr uint64 OpenField = CPF_Edit | CPF_BlueprintVisible;
    // The same editor and blueprint access as OpenField, plus the network flag.
    constexpr uint64 SentField = OpenField | CPF_Net;
    constexpr uint32 BlueprintCallable = 0x04000000u;
}

ADefaultPlayerState::ADefaultPlayerState(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = false;
}

void ADefaultPlayerState::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    // The base goes first, so its replicated properties come before this class's.
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    // Entered in this order; m_IsFirstSpawn and the last shooter are left out.
    static const TCHAR* const Sent[] = {
        TEXT("m_Health"),         TEXT("m_MaxHealth"),        TEXT("m_Oxygen"),        TEXT("m_MaxOxygen"),
        TEXT("m_TimerNoOxygen"),  TEXT("m_HasShield"),        TEXT("m_TimerLastDodge"), TEXT("m_CountLocked"),
        TEXT("m_CountCanDodge"),  TEXT("m_Position"),         TEXT("m_MeshBounds"),    TEXT("m_CanMove"),
        TEXT("m_CanFire"),        TEXT("m_IsSpectate"),       TEXT("m_IsDead"),        TEXT("m_TimerRespawn"),
        TEXT("m_Kill"),           TEXT("m_Death"),            TEXT("m_IsOutOfBound"),  TEXT("m_TimeOnOutOfBound"),
        TEXT("m_MeshID"),
    };
    // Each entry is looked up by name on this class, so it must match a property name registered
    // at the bottom of the file exactly.
    UClass* const Class = ADefaultPlayerState::StaticClass();
    for (const TCHAR* Name : Sent)
    {
        AddLifetimeProperty(OutLifetimeProps, Class, FName(Name));
    }
}

void ADefaultPlayerState::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
}

// Unlike the construction defaults, movement and fire are switched on here. The dodge timer starts
// at 10 and the mesh id at -1. Kills and deaths go back to 0.
void ADefaultPlayerState::Initialize()
{
    m_CanMove = true;
    m_CanFire = true;
    m_Health = 100.f;
    m_MaxHealth = 100.f;
    m_Oxygen = 100.f;
    m_MaxOxygen = 100.f;
    m_TimerNoOxygen = 0.f;
    m_HasShield = false;
    m_TimerLastDodge = 10.f;
    m_CountLocked = 0;
    m_CountCanDodge = 0;
    m_IsDead = false;
    m_TimerRespawn = 0.f;
    m_Kill = 0;
    m_Death = 0;
    m_IsOutOfBound = false;
    m_MeshID = -1;
}

// Plain assignment; the base's rename handling is not called.
void ADefaultPlayerState::SetPlayerName(const FString& PlayerNameValue)
{
    PlayerName = PlayerNameValue;
}

// Every replicated field is registered with SentField. SetPlayerName is native, public and
// blueprint-callable, and its one parameter is named as in the signature.
VT_IMPLEMENT_CLASS(ADefaultPlayerState, UObject,
    VT_PROPERTY(m_IsFirstSpawn, SentField)
    VT_PROPERTY(m_Kill, SentField)
    VT_PROPERTY(m_Death, SentField)
    VT_PROPERTY(m_LastShootingEnemyId, OpenField)
    VT_PROPERTY(m_LastShootingEnemyWeaponType, OpenField)
    VT_PROPERTY(m_IsOutOfBound, SentField)
    VT_PROPERTY(m_TimeOnOutOfBound, SentField)
    VT_PROPERTY(m_Position, SentField)
    VT_PROPERTY(m_Health, SentField)
    VT_PROPERTY(m_MaxHealth, SentField)
    VT_PROPERTY(m_MeshBounds, SentField)
    VT_PROPERTY(m_Oxygen, SentField)
    VT_PROPERTY(m_MaxOxygen, SentField)
    VT_PROPERTY(m_TimerNoOxygen, SentField)
    VT_PROPERTY(m_HasShield, SentField)
    VT_PROPERTY(m_TimerLastDodge, SentField)
    VT_PROPERTY(m_CountLocked, SentField)
    VT_PROPERTY(m_CountCanDodge, SentField)
    VT_PROPERTY(m_CanMove, SentField)
    VT_PROPERTY(m_CanFire, SentField)
    VT_PROPERTY(m_IsSpectate, SentField)
    VT_PROPERTY(m_IsDead, SentField)
    VT_PROPERTY(m_TimerRespawn, SentField)
    VT_PROPERTY(m_MeshID, SentField)
    VT_FUNCTION(SetPlayerName, FUNC_Native | FUNC_Public | BlueprintCallable, "PlayerNameValue"))

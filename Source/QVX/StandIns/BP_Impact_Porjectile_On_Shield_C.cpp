/*
 * Gives the shield impact a plain scene root and, at begin-play, logs the rotation it was given,
 * so its facing towards the hit point can be checked.
 */
#include "StandIns/BP_Impact_Porjectile_On_Shield_C.h"

#include "Components/SceneComponent.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

ABP_Impact_Porjectile_On_Shield_C::ABP_Impact_Porjectile_On_Shield_C(const FObjectInitializer& ObjectInitializer)
    : AActor(ObjectInitializer)
{
    RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
}

void ABP_Impact_Porjectile_On_Shield_C::BeginPlay()
{
    Super::BeginPlay();
    // Relies on the scene root made in the constructor.
    const FRotator Rotation = RootComponent->GetComponentRotation();
    VT_LOG(LogStandIn, Log, TEXT("%s: shield impact facing pitch %.1f yaw %.1f roll %.1f"), *GetName(), Rotation.Pitch,
           Rotation.Yaw, Rotation.Roll);
}

VT_IMPLEMENT_CLASS(ABP_Impact_Porjectile_On_Shield_C, UObject)

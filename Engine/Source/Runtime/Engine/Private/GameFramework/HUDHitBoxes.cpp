// The HUD's hit boxes as the player controller's pointer handling asks about them. Hit boxes are
// registered while the HUD draws its canvas; the base HUD draws none, so it keeps no boxes and
// takes no click.
#include "GameFramework/HUD.h"

bool AHUD::UpdateAndDispatchHitBoxClickEvents(FVector2D ClickLocation, EInputEvent InEventType)
{
    (void)ClickLocation;
    (void)InEventType;
    return false;
}

bool AHUD::IsHitBoxAtCoordinates(FVector2D HitLocation, bool bConsumingInput) const
{
    (void)HitLocation;
    (void)bConsumingInput;
    return false;
}

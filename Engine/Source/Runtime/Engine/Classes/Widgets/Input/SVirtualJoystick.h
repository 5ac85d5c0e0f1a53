// SVirtualJoystick: the on-screen joystick of touch devices, laid out from a touch interface
// asset. Only its visibility and the interface it shows are kept here.
#pragma once

#include "CoreTypes.h"
#include "Widgets/SWidget.h"

class UObject;

class SVirtualJoystick : public SWidget
{
public:
    // Whether this platform shows a touch interface: Linux has no touch screen support.
    static bool ShouldDisplayTouchInterface() { return false; }

    // Takes the controls and global settings of a touch interface asset.
    void ApplyTouchInterface(UObject* InTouchInterface) { TouchInterface = InTouchInterface; }
    UObject* GetTouchInterface() const { return TouchInterface; }

    void SetJoystickVisibility(bool bInVisible, bool bInFade)
    {
        bVisible = bInVisible;
        bFading = bInFade;
    }
    bool IsJoystickVisible() const { return bVisible; }
    // Whether the last visibility change fades rather than switching at once.
    bool IsFading() const { return bFading; }

private:
    UObject* TouchInterface = nullptr;
    bool bVisible = true;
    bool bFading = false;
};

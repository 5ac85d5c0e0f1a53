// The Windows application's per-frame poll of game devices: the XInput controllers and
// the external input devices published under the "InputDevice" feature.

#include "Windows/WindowsApplication.h"

#include "GenericPlatform/IInputDevice.h"
#include "Modules/FeatureRegistry.h"
#include "Windows/XInputGamepads.h"

void FWindowsApplication::PollGameDevices(float DeltaSeconds)
{
    // The features are asked once, even when none of them makes a device.
    if (!bHasLoadedInputPlugins)
    {
        TArray<IInputDeviceFeature*> Features =
            FFeatureRegistry::Get().GetImplementationList<IInputDeviceFeature>(IInputDeviceFeature::GetModularFeatureName());
        for (IInputDeviceFeature* Feature : Features)
        {
            if (Feature)
            {
                AddExternalInputDevice(Feature->CreateInputDevice(GetMessageHandler()));
            }
        }
        bHasLoadedInputPlugins = true;
    }

    if (XInputGamepads)
    {
        XInputGamepads->PollControllers();
    }

    for (const TSharedPtr<IInputDevice>& Device : ExternalInputDevices)
    {
        Device->Tick(DeltaSeconds);
        Device->SendControllerEvents();
    }
}

// Input devices beyond the platform's own gamepads. A module that drives such a device
// publishes an IInputDeviceFeature in the feature registry under "InputDevice"; the
// platform application asks each published feature for a device once and then ticks the
// devices every frame and forwards force-feedback values to them.
#pragma once

#include "CoreTypes.h"
#include "Modules/FeatureRegistry.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

class IApplicationMessageHandler;
struct FForceFeedbackValues;

class IInputDevice
{
public:
    virtual ~IInputDevice() = default;

    // Updates the device's own state; DeltaTime is the frame time step in seconds.
    virtual void Tick(float DeltaTime) = 0;
    // Sends what changed since the last call to the message handler.
    virtual void SendControllerEvents() = 0;
    // Events go to this handler from now on.
    virtual void SetMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler) = 0;
    // One force-feedback channel (0 left large, 1 left small, 2 right large, 3 right small),
    // Value from 0 to 1.
    virtual void SetChannelValue(int32 ControllerId, int32 Channel, float Value) = 0;
    // All four channels at once.
    virtual void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) = 0;
};

// The published factory of input devices.
class IInputDeviceFeature : public IFeatureImplementation
{
public:
    // The name the factories are registered under: "InputDevice".
    static FName GetModularFeatureName()
    {
        static const FName FeatureName(TEXT("InputDevice"));
        return FeatureName;
    }

    // A new device that sends its events to InMessageHandler; null when there is none.
    virtual TSharedPtr<IInputDevice> CreateInputDevice(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler) = 0;
};

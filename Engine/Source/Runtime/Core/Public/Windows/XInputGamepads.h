// The XInput gamepad poller: reads up to four controllers once per frame and turns what
// changed into axis, button-down, button-up and button-repeat events for the application's
// message handler; also drives the controllers' two rumble motors. Game thread only.
//
// Control ids sent to the handler: 0-5 the analog axes (left Y, left X, right Y, right X,
// left trigger, right trigger), 6-29 the 24 digital controls (face buttons, shoulders,
// back/start, thumb clicks, triggers and stick directions past their dead zones, D-pad).
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"

class IApplicationMessageHandler;
struct FForceFeedbackValues;

// What the poller last saw of one controller.
struct FGamepadState
{
    static constexpr int32 NumButtons = 24;

    // Previous state of each button slot: 0 released, 1 pressed.
    uint8 ButtonStates[NumButtons] = {};
    // When each held slot next repeats, in seconds on the poller's clock.
    double NextRepeatTime[NumButtons] = {};
    // Raw values last reported to the handler.
    int16 LeftXAnalog = 0;
    int16 LeftYAnalog = 0;
    int16 RightXAnalog = 0;
    int16 RightYAnalog = 0;
    uint8 LeftTriggerAnalog = 0;
    uint8 RightTriggerAnalog = 0;
    // The XInput user index, 0 to 3.
    int32 ControllerId = 0;
    // The result of the last query.
    bool bIsConnected = false;
    // Motor channels 0..3, from 0 to 1: channels 0 and 2 drive the left motor, 1 and 3 the right.
    float ForceFeedbackChannelValues[4] = {};
};

class FXInputGamepads
{
public:
    static constexpr int32 MaxControllers = 4;

    // The clock the repeat timing reads, in seconds.
    typedef double (*FClockFunction)();

    static TSharedPtr<FXInputGamepads> Create(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler);

    FXInputGamepads(const FXInputGamepads&) = delete;
    FXInputGamepads& operator=(const FXInputGamepads&) = delete;

    void SetMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler);

    // One poll of the connected controllers (of all four while bNeedsUpdate is set).
    void PollControllers();

    // Stores the four motor channel values of a connected controller; they reach the motors
    // at the next poll. Ignored for a disconnected controller or an id outside 0..3.
    void SetMotorValues(int32 ControllerId, const FForceFeedbackValues& Values);

    // Asks the next poll to query every controller (a device may have been plugged in).
    void SetNeedsUpdate() { bNeedsUpdate = true; }

    // Replaces the clock (FPlatformTime::Seconds by default); null restores the default.
    void SetClock(FClockFunction InClock);

    const FGamepadState& GetControllerState(int32 ControllerId) const { return ControllerStates[ControllerId]; }

    // Set at construction and on device changes; cleared at the end of every poll.
    bool bNeedsUpdate = true;

private:
    explicit FXInputGamepads(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler);

    void PollController(FGamepadState& State);
    void ReleaseHeldButtons(FGamepadState& State);

    // Slot that each digital source sets, in source order.
    uint8 SourceToSlot[FGamepadState::NumButtons];
    FGamepadState ControllerStates[MaxControllers];
    // Seconds from a press to its first repeat, and between later repeats.
    float InitialButtonRepeatDelay = 0.2f;
    float ButtonRepeatDelay = 0.1f;
    // Control id sent for each button slot.
    int32 SlotToControlId[FGamepadState::NumButtons];
    TSharedPtr<IApplicationMessageHandler> MessageHandler;
    FClockFunction Clock;
};

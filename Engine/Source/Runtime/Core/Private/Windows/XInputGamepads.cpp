// Polls the XInput controllers. Each poll compares what a controller reports with what
// was last reported to the handler: every change of a raw analog value becomes an axis
// event, every change of a digital control a button event, and a control held long enough
// repeats its button-down event.

#include "Windows/XInputGamepads.h"

#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "GenericPlatform/IForceFeedbackSystem.h"
#include "HAL/PlatformTime.h"
#include "XInput.h"

namespace
{
    // Analog control ids.
    constexpr int32 LeftStickYId = 0;
    constexpr int32 LeftStickXId = 1;
    constexpr int32 RightStickYId = 2;
    constexpr int32 RightStickXId = 3;
    constexpr int32 LeftTriggerId = 4;
    constexpr int32 RightTriggerId = 5;

    // Maps a raw trigger byte to 0..1: 255 gives about 1.0, 128 about 0.502.
    constexpr float TriggerScale = 0.003921569f;

    double DefaultClock()
    {
        return FPlatformTime::Seconds();
    }

    // Scales each sign by its own range, so 32767 gives 1.0 and -32768 gives -1.0; zero stays 0.
    float ShortToNormalizedFloat(int16 Raw)
    {
        const float Scale = Raw > 0 ? 1.0f / 32767.0f : 1.0f / 32768.0f;
        return static_cast<float>(Raw) * Scale;
    }

    // The 24 digital sources in source order, evaluated against one gamepad report.
    void EvaluateSources(const XINPUT_GAMEPAD& Pad, bool (&Sources)[FGamepadState::NumButtons])
    {
        const WORD Buttons = Pad.wButtons;
        Sources[0] = (Buttons & XINPUT_GAMEPAD_A) != 0;
        Sources[1] = (Buttons & XINPUT_GAMEPAD_B) != 0;
        Sources[2] = (Buttons & XINPUT_GAMEPAD_X) != 0;
        Sources[3] = (Buttons & XINPUT_GAMEPAD_Y) != 0;
        Sources[4] = (Buttons & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0;
        Sources[5] = (Buttons & XINPUT_GAMEPAD_RIGHT_SHOULDER) != 0;
        Sources[6] = (Buttons & XINPUT_GAMEPAD_BACK) != 0;
        Sources[7] = (Buttons & XINPUT_GAMEPAD_START) != 0;
        Sources[8] = (Buttons & XINPUT_GAMEPAD_LEFT_THUMB) != 0;
        Sources[9] = (Buttons & XINPUT_GAMEPAD_RIGHT_THUMB) != 0;
        // Triggers and stick directions also act as digital controls; the comparisons are strict,
        // so a value exactly at the threshold or dead zone reads as released.
        Sources[10] = Pad.bLeftTrigger > XINPUT_GAMEPAD_TRIGGER_THRESHOLD;
        Sources[11] = Pad.bRightTrigger > XINPUT_GAMEPAD_TRIGGER_THRESHOLD;
        Sources[12] = (Buttons & XINPUT_GAMEPAD_DPAD_UP) != 0;
        Sources[13] = (Buttons & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
        Sources[14] = (Buttons & XINPUT_GAMEPAD_DPAD_LEFT) != 0;
        Sources[15] = (Buttons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
        Sources[16] = Pad.sThumbLY > XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;
        Sources[17] = Pad.sThumbLY < -XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;
        Sources[18] = Pad.sThumbLX < -XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;
        Sources[19] = Pad.sThumbLX > XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;
        Sources[20] = Pad.sThumbRY > XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE;
        Sources[21] = Pad.sThumbRY < -XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE;
        Sources[22] = Pad.sThumbRX < -XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE;
        Sources[23] = Pad.sThumbRX > XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE;
    }

    // Motor speed from two channel values (0..1), truncated to 16 bits.
    WORD MotorSpeed(float ChannelA, float ChannelB)
    {
        // The stronger of the two channels drives the motor, and 1.0 gives 65535.
        const float Value = ChannelA > ChannelB ? ChannelA : ChannelB;
        return static_cast<WORD>(static_cast<int32>(Value * 65535.0f));
    }
}

TSharedPtr<FXInputGamepads> FXInputGamepads::Create(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler)
{
    return TSharedPtr<FXInputGamepads>(new FXInputGamepads(InMessageHandler));
}

FXInputGamepads::FXInputGamepads(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler)
    : MessageHandler(InMessageHandler)
    , Clock(&DefaultClock)
{
    // Identity, except that back and start are crossed: back (source 6) sets slot 7 and
    // start (source 7) slot 6, whose ids are crossed back, so back sends 12 and start 13.
    for (int32 Index = 0; Index < FGamepadState::NumButtons; ++Index)
    {
        // Slots 0..23 get ids 6..29, which follow the six analog ids 0..5.
        SourceToSlot[Index] = static_cast<uint8>(Index);
        SlotToControlId[Index] = Index + 6;
    }
    SourceToSlot[6] = 7;
    SourceToSlot[7] = 6;
    SlotToControlId[6] = 13;
    SlotToControlId[7] = 12;

    for (int32 Index = 0; Index < MaxControllers; ++Index)
    {
        // The array index doubles as the XInput user index given to XInputGetState and
        // XInputSetState.
        ControllerStates[Index].ControllerId = Index;
    }
}

void FXInputGamepads::SetMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler)
{
    MessageHandler = InMessageHandler;
}

void FXInputGamepads::SetClock(FClockFunction InClock)
{
    // A null clock falls back to the platform clock, so Clock() can always be called.
    Clock = InClock ? InClock : &DefaultClock;
}

void FXInputGamepads::SetMotorValues(int32 ControllerId, const FForceFeedbackValues& Values)
{
    // Out-of-range ids and disconnected controllers are ignored. Stored values reach the motors
    // only at the next poll of that controller.
    if (ControllerId < 0 || ControllerId >= MaxControllers)
    {
        return;
    }
    FGamepadState& State = ControllerStates[ControllerId];
    if (!State.bIsConnected)
    {
        return;
    }
    State.ForceFeedbackChannelValues[0] = Values.LeftLarge;
    State.ForceFeedbackChannelValues[1] = Values.LeftSmall;
    State.ForceFeedbackChannelValues[2] = Values.RightLarge;
    State.ForceFeedbackChannelValues[3] = Values.RightSmall;
}

void FXInputGamepads::PollControllers()
{
    for (FGamepadState& State : ControllerStates)
    {
        // A disconnected controller is probed only on a pass where bNeedsUpdate is set. The flag
        // is cleared after one full pass, so a controller plugged in later stays unseen until the
        // flag is set again.
        if (State.bIsConnected || bNeedsUpdate)
        {
            PollController(State);
        }
    }
    bNeedsUpdate = false;
}

void FXInputGamepads::ReleaseHeldButtons(FGamepadState& State)
{
    // A controller that vanished cannot report its buttons' release, so the handler would
    // otherwise keep them pressed for good. Axes keep their last reported values.
    for (int32 Slot = 0; Slot < FGamepadState::NumButtons; ++Slot)
    {
        if (State.ButtonStates[Slot])
        {
            // The slot is cleared before the event, so the next poll after a reconnect reports a
            // held button as a fresh press.
            State.ButtonStates[Slot] = 0;
            if (MessageHandler)
            {
                MessageHandler->OnGamepadButtonUp(SlotToControlId[Slot], State.ControllerId, false);
            }
        }
    }
}

void FXInputGamepads::PollController(FGamepadState& State)
{
    XINPUT_STATE XState = {};
    const bool bWasConnected = State.bIsConnected;
    // Only the change from connected to disconnected releases buttons. Later failed polls send
    // nothing, and the early return also skips the vibration write.
    State.bIsConnected = XInputGetState(static_cast<DWORD>(State.ControllerId), &XState) == ERROR_SUCCESS;
    if (!State.bIsConnected)
    {
        if (bWasConnected)
        {
            ReleaseHeldButtons(State);
        }
        return;
    }

    const XINPUT_GAMEPAD& Pad = XState.Gamepad;

    bool Sources[FGamepadState::NumButtons];
    EvaluateSources(Pad, Sources);
    // SourceToSlot is a permutation, so each slot is written exactly once. Back's state lands in
    // slot 7 and start's in slot 6.
    uint8 CurrentStates[FGamepadState::NumButtons] = {};
    for (int32 Source = 0; Source < FGamepadState::NumButtons; ++Source)
    {
        CurrentStates[SourceToSlot[Source]] = Sources[Source] ? 1 : 0;
    }

    // The Last values and button states advance even with no handler. A change made while none is
    // set is therefore never reported later.
    IApplicationMessageHandler* Handler = MessageHandler.Get();
    const int32 ControllerId = State.ControllerId;

    auto ReportStick = [Handler, ControllerId](int16 Raw, int16& Last, int32 ControlId)
    {
        // No dead zone is applied here: a one-unit change in the raw stick value already sends an
        // axis event.
        if (Raw != Last)
        {
            if (Handler)
            {
                Handler->OnGamepadAxis(ControlId, ControllerId, ShortToNormalizedFloat(Raw));
            }
            Last = Raw;
        }
    };
    auto ReportTrigger = [Handler, ControllerId](uint8 Raw, uint8& Last, int32 ControlId)
    {
        if (Raw != Last)
        {
            if (Handler)
            {
                Handler->OnGamepadAxis(ControlId, ControllerId, static_cast<float>(Raw) * TriggerScale);
            }
            Last = Raw;
        }
    };
    ReportStick(Pad.sThumbLX, State.LeftXAnalog, LeftStickXId);
    ReportStick(Pad.sThumbLY, State.LeftYAnalog, LeftStickYId);
    ReportStick(Pad.sThumbRX, State.RightXAnalog, RightStickXId);
    ReportStick(Pad.sThumbRY, State.RightYAnalog, RightStickYId);
    ReportTrigger(Pad.bLeftTrigger, State.LeftTriggerAnalog, LeftTriggerId);
    ReportTrigger(Pad.bRightTrigger, State.RightTriggerAnalog, RightTriggerId);

    // Read once per poll, so every button in this pass shares one timestamp.
    const double Now = Clock();
    for (int32 Slot = 0; Slot < FGamepadState::NumButtons; ++Slot)
    {
        const int32 ControlId = SlotToControlId[Slot];
        const uint8 Current = CurrentStates[Slot];
        // A press sends a non-repeat down event and arms the first repeat. A release sends an up
        // event and leaves the timer stale; the next press overwrites it.
        if (Current != State.ButtonStates[Slot])
        {
            if (Current)
            {
                if (Handler)
                {
                    Handler->OnGamepadButtonDown(ControlId, ControllerId, false);
                }
                State.NextRepeatTime[Slot] = Now + InitialButtonRepeatDelay;
            }
            else if (Handler)
            {
                Handler->OnGamepadButtonUp(ControlId, ControllerId, false);
            }
        }
        else if (Current && State.NextRepeatTime[Slot] <= Now)
        {
            if (Handler)
            {
                Handler->OnGamepadButtonDown(ControlId, ControllerId, true);
            }
            State.NextRepeatTime[Slot] = Now + ButtonRepeatDelay;
        }
        State.ButtonStates[Slot] = Current;
    }

    XINPUT_VIBRATION Vibration;
    // Channels 0 and 2 drive the left motor, and channels 1 and 3 the right. Both speeds are sent
    // on every poll of a connected controller, even when they are unchanged.
    Vibration.wLeftMotorSpeed = MotorSpeed(State.ForceFeedbackChannelValues[0], State.ForceFeedbackChannelValues[2]);
    Vibration.wRightMotorSpeed = MotorSpeed(State.ForceFeedbackChannelValues[1], State.ForceFeedbackChannelValues[3]);
    XInputSetState(static_cast<DWORD>(ControllerId), &Vibration);
}

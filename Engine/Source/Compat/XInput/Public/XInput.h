// The XInput 1.3 controller interface, over Linux. Linux has no XInput; the layer holds
// four virtual controllers. Tests (and any future device backend) connect them and set
// their state through the Win32Compat hooks below; the engine reads them with
// XInputGetState and drives their motors with XInputSetState, exactly as on Windows.
#pragma once

#include "Win32Kernel.h"

typedef short SHORT;

constexpr DWORD XUSER_MAX_COUNT = 4;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// Button bits of XINPUT_GAMEPAD::wButtons.
constexpr WORD XINPUT_GAMEPAD_DPAD_UP        = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN      = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT      = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT     = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START          = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK           = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB     = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB    = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER  = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A              = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B              = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X              = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y              = 0x8000;

// Published dead zones of the sticks (raw -32768..32767) and the trigger threshold (0..255).
constexpr SHORT XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE  = 7849;
constexpr SHORT XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE = 8689;
constexpr BYTE  XINPUT_GAMEPAD_TRIGGER_THRESHOLD    = 30;

struct XINPUT_GAMEPAD
{
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};

struct XINPUT_STATE
{
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};

struct XINPUT_VIBRATION
{
    WORD wLeftMotorSpeed;
    WORD wRightMotorSpeed;
};

// ERROR_SUCCESS with the controller's state for a connected controller;
// ERROR_DEVICE_NOT_CONNECTED (State untouched) for a disconnected one;
// ERROR_BAD_ARGUMENTS for an index of 4 or more or a null State.
DWORD XInputGetState(DWORD UserIndex, XINPUT_STATE* State);
// Stores the motor speeds of a connected controller; the same errors as XInputGetState.
DWORD XInputSetState(DWORD UserIndex, XINPUT_VIBRATION* Vibration);

constexpr DWORD ERROR_BAD_ARGUMENTS = 160;

namespace Win32Compat
{
    // Plugs a controller in or pulls it out. Pulling it out zeroes its state and motors.
    void XInputSetConnected(DWORD UserIndex, bool bConnected);
    // Sets the state a connected controller reports; each change advances its packet number.
    void XInputSetGamepad(DWORD UserIndex, const XINPUT_GAMEPAD& Gamepad);
    // The motor speeds last given to the controller by XInputSetState.
    XINPUT_VIBRATION XInputGetVibration(DWORD UserIndex);
    // How many times XInputGetState and XInputSetState were called for the controller.
    int XInputGetStateCallCount(DWORD UserIndex);
    int XInputSetStateCallCount(DWORD UserIndex);
    // Disconnects all four controllers and clears their counters.
    void XInputReset();
}

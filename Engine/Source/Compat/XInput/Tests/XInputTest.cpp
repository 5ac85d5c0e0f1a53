/*
 * Exercises the virtual controllers through the public calls and the Win32Compat hooks. Each test
 * resets first because the slots are globals that outlive a test. The first test covers refusal of
 * missing controllers and bad arguments, the packet number after duplicate gamepads, and clearing
 * on reconnect. The second test covers motor speeds being kept only while connected.
 */
#include "XInput.h"

#include <gtest/gtest.h>

TEST(XInput, ControllersReportOnlyWhileConnected)
{
    Win32Compat::XInputReset();
    XINPUT_STATE State = {};
    // A preset packet number shows that a disconnected read leaves State untouched.
    State.dwPacketNumber = 77;
    EXPECT_EQ(XInputGetState(0, &State), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(State.dwPacketNumber, 77u);
    EXPECT_EQ(XInputGetState(4, &State), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(XInputGetState(0, nullptr), ERROR_BAD_ARGUMENTS);

    Win32Compat::XInputSetConnected(2, true);
    XINPUT_GAMEPAD Pad = {};
    Pad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_BACK;
    Pad.sThumbLY = -32768;
    Pad.bRightTrigger = 255;
    Win32Compat::XInputSetGamepad(2, Pad);
    // An identical second set must not advance the packet number past 1.
    Win32Compat::XInputSetGamepad(2, Pad);
    ASSERT_EQ(XInputGetState(2, &State), ERROR_SUCCESS);
    EXPECT_EQ(State.dwPacketNumber, 1u) << "an unchanged state keeps its packet number";
    EXPECT_EQ(State.Gamepad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_BACK);
    EXPECT_EQ(State.Gamepad.sThumbLY, -32768);
    EXPECT_EQ(State.Gamepad.bRightTrigger, 255);
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(2), 1);
    // Slot 0 counts once, for the disconnected read. The calls with index 4 and with a null
    // pointer fail the argument check before counting.
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(0), 1);

    Win32Compat::XInputSetConnected(2, false);
    EXPECT_EQ(XInputGetState(2, &State), ERROR_DEVICE_NOT_CONNECTED);
    Win32Compat::XInputSetConnected(2, true);
    ASSERT_EQ(XInputGetState(2, &State), ERROR_SUCCESS);
    EXPECT_EQ(State.Gamepad.wButtons, 0) << "a controller plugged in again starts at rest";
}

TEST(XInput, MotorSpeedsReachOnlyConnectedControllers)
{
    Win32Compat::XInputReset();
    XINPUT_VIBRATION Vibration = { 65535, 1000 };
    EXPECT_EQ(XInputSetState(1, &Vibration), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Win32Compat::XInputGetVibration(1).wLeftMotorSpeed, 0);

    Win32Compat::XInputSetConnected(1, true);
    ASSERT_EQ(XInputSetState(1, &Vibration), ERROR_SUCCESS);
    EXPECT_EQ(Win32Compat::XInputGetVibration(1).wLeftMotorSpeed, 65535);
    EXPECT_EQ(Win32Compat::XInputGetVibration(1).wRightMotorSpeed, 1000);
    // Two calls are counted, because the refused call while disconnected counts too.
    EXPECT_EQ(Win32Compat::XInputSetStateCallCount(1), 2);
    EXPECT_EQ(XInputSetState(1, nullptr), ERROR_BAD_ARGUMENTS);

    Win32Compat::XInputSetConnected(1, false);
    EXPECT_EQ(Win32Compat::XInputGetVibration(1).wLeftMotorSpeed, 0);
    Win32Compat::XInputReset();
}

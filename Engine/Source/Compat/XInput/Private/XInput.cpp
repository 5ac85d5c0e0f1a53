/*
 * Keeps four in-memory controllers in a file-local array guarded by one mutex. The Windows-style
 * entry points read and write those slots, while the Win32Compat hooks plug them in, feed their
 * gamepad state and report what the engine asked for. Every function checks the index before
 * taking the lock, so an index of 4 or more never touches the array. The get and set entry points
 * count each call that has a valid index and a non-null pointer, whether or not the controller is
 * connected.
 */
#include "XInput.h"

#include <cstring>
#include <mutex>

namespace
{
    // One slot. Its default value is disconnected, with zeroed state and motors and zero counters,
    // and XInputReset restores exactly this value.
    struct FVirtualController
    {
        bool bConnected = false;
        XINPUT_STATE State = {};
        XINPUT_VIBRATION Vibration = {};
        int GetStateCalls = 0;
        int SetStateCalls = 0;
    };

    // Controllers can be set from a test thread while the game thread polls them.
    std::mutex GControllerLock;
    FVirtualController GControllers[XUSER_MAX_COUNT];
}

DWORD XInputGetState(DWORD UserIndex, XINPUT_STATE* State)
{
    if (UserIndex >= XUSER_MAX_COUNT || State == nullptr)
    {
        return ERROR_BAD_ARGUMENTS;
    }
    std::lock_guard<std::mutex> Guard(GControllerLock);
    FVirtualController& Controller = GControllers[UserIndex];
    // The call is counted before the connection check, so polling an empty slot counts too. Calls
    // refused as bad arguments return early and are not counted.
    ++Controller.GetStateCalls;
    if (!Controller.bConnected)
    {
        // State is left untouched on this path.
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    *State = Controller.State;
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD UserIndex, XINPUT_VIBRATION* Vibration)
{
    if (UserIndex >= XUSER_MAX_COUNT || Vibration == nullptr)
    {
        return ERROR_BAD_ARGUMENTS;
    }
    std::lock_guard<std::mutex> Guard(GControllerLock);
    FVirtualController& Controller = GControllers[UserIndex];
    ++Controller.SetStateCalls;
    if (!Controller.bConnected)
    {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    Controller.Vibration = *Vibration;
    return ERROR_SUCCESS;
}

namespace Win32Compat
{
    void XInputSetConnected(DWORD UserIndex, bool bConnected)
    {
        if (UserIndex >= XUSER_MAX_COUNT)
        {
            return;
        }
        std::lock_guard<std::mutex> Guard(GControllerLock);
        FVirtualController& Controller = GControllers[UserIndex];
        if (!bConnected)
        {
            // Pulling a controller out clears the whole state, packet number included, and its
            // motors. A controller plugged in again therefore reports packet 0 and a gamepad at
            // rest.
            Controller.State = {};
            Controller.Vibration = {};
        }
        Controller.bConnected = bConnected;
    }

    void XInputSetGamepad(DWORD UserIndex, const XINPUT_GAMEPAD& Gamepad)
    {
        if (UserIndex >= XUSER_MAX_COUNT)
        {
            return;
        }
        std::lock_guard<std::mutex> Guard(GControllerLock);
        FVirtualController& Controller = GControllers[UserIndex];
        // The packet number advances only when the bytes differ. Setting the same gamepad twice
        // from zero gives packet 1, not 2. The state is stored even while the controller is
        // disconnected.
        if (std::memcmp(&Controller.State.Gamepad, &Gamepad, sizeof(Gamepad)) != 0)
        {
            Controller.State.Gamepad = Gamepad;
            ++Controller.State.dwPacketNumber;
        }
    }

    XINPUT_VIBRATION XInputGetVibration(DWORD UserIndex)
    {
        if (UserIndex >= XUSER_MAX_COUNT)
        {
            // A bad index answers zero speeds, the same as a stopped motor.
            return {};
        }
        std::lock_guard<std::mutex> Guard(GControllerLock);
        return GControllers[UserIndex].Vibration;
    }

    int XInputGetStateCallCount(DWORD UserIndex)
    {
        if (UserIndex >= XUSER_MAX_COUNT)
        {
            return 0;
        }
        std::lock_guard<std::mutex> Guard(GControllerLock);
        return GControllers[UserIndex].GetStateCalls;
    }

    int XInputSetStateCallCount(DWORD UserIndex)
    {
        if (UserIndex >= XUSER_MAX_COUNT)
        {
            return 0;
        }
        std::lock_guard<std::mutex> Guard(GControllerLock);
        return GControllers[UserIndex].SetStateCalls;
    }

    void XInputReset()
    {
        std::lock_guard<std::mutex> Guard(GControllerLock);
        for (FVirtualController& Controller : GControllers)
        {
            // Replacing each slot with a fresh value clears the counters as well as the
            // connection, state and motors.
            Controller = FVirtualController();
        }
    }
}

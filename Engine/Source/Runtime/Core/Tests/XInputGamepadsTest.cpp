// Tests of the XInput gamepad poller, driven through the XInput compat hooks and a fake
// clock.

#include "Windows/XInputGamepads.h"

#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "GenericPlatform/IForceFeedbackSystem.h"
#include "GenericPlatform/IInputDevice.h"
#include "Modules/FeatureRegistry.h"
#include "Windows/WindowsApplication.h"
#include "XInput.h"
#include "Win32UserTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    struct FGamepadEvent
    {
        // The kind decides which other fields carry meaning: Value is filled only for Axis events,
        // and bIsRepeat only for Down and Up events; the unused field is stored as 0.0f or false.
        enum EKind { Axis, Down, Up };
        EKind Kind;
        int32 ControlId;
        int32 ControllerId;
        float Value;
        bool bIsRepeat;
    };

    // Records every gamepad callback in the order it arrives and returns true for each, so each
    // event counts as handled. Tests clear Events before a poll when they want to see only what
    // that poll sent.
    class FGamepadRecordingHandler : public IApplicationMessageHandler
    {
    public:
        bool OnGamepadAxis(int32 ControlId, int32 ControllerId, float Value) override
        {
            Events.push_back({FGamepadEvent::Axis, ControlId, ControllerId, Value, false});
            return true;
        }
        bool OnGamepadButtonDown(int32 ControlId, int32 ControllerId, bool bIsRepeat) override
        {
            Events.push_back({FGamepadEvent::Down, ControlId, ControllerId, 0.0f, bIsRepeat});
            return true;
        }
        bool OnGamepadButtonUp(int32 ControlId, int32 ControllerId, bool bIsRepeat) override
        {
            Events.push_back({FGamepadEvent::Up, ControlId, ControllerId, 0.0f, bIsRepeat});
            return true;
        }

        // Keeps the events in arrival order, so comparing the result with an expected vector
        // checks the order as well as the set of controls, e.g. {10, 11} requires the left
        // shoulder before the right.
        std::vector<int32> IdsOf(FGamepadEvent::EKind Kind) const
        {
            std::vector<int32> Ids;
            for (const FGamepadEvent& Event : Events)
            {
                if (Event.Kind == Kind)
                {
                    Ids.push_back(Event.ControlId);
                }
            }
            return Ids;
        }

        std::vector<FGamepadEvent> Events;
    };

    // Time in seconds read through FakeClock; tests move it forward between polls to drive repeat
    // timing without waiting. SetUp sets it back to 1000.0, so no test depends on how far an
    // earlier test moved it.
    double GFakeNow = 0.0;
    double FakeClock()
    {
        return GFakeNow;
    }

    // Zero-initialised report with only the button mask set, so sticks and triggers are at rest
    // and only button events can follow; the default of 0 means everything is released.
    XINPUT_GAMEPAD MakePad(WORD Buttons = 0)
    {
        XINPUT_GAMEPAD Pad = {};
        Pad.wButtons = Buttons;
        return Pad;
    }

    class XInputGamepadsTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Clears the compat hook state (connection flags, reports, call counts) before the
            // poller exists, so a new poller never sees a previous test's controllers or counts.
            Win32Compat::XInputReset();
            GFakeNow = 1000.0;
            Handler = TSharedPtr<FGamepadRecordingHandler>(new FGamepadRecordingHandler());
            Gamepads = FXInputGamepads::Create(Handler);
            // Must come before the first poll so every press and repeat time is taken from
            // GFakeNow.
            Gamepads->SetClock(&FakeClock);
        }
        void TearDown() override
        {
            // The poller is released before the hooks are reset, so no poller is left reading hook
            // state that is being cleared.
            Gamepads = nullptr;
            Win32Compat::XInputReset();
        }

        // The fixture keeps its own reference; the poller holds another, as
        // MessageHandlerCanBeReplacedAndIsReleased shows.
        TSharedPtr<FGamepadRecordingHandler> Handler;
        TSharedPtr<FXInputGamepads> Gamepads;
    };
}

TEST_F(XInputGamepadsTest, DigitalControlsAndThresholds)
{
    struct FCase
    {
        const char* Name;
        XINPUT_GAMEPAD Pad;
        std::vector<int32> ExpectedDowns;
    };
    auto Sticks = [](int16 LX, int16 LY, int16 RX, int16 RY) {
        XINPUT_GAMEPAD Pad = {};
        Pad.sThumbLX = LX;
        Pad.sThumbLY = LY;
        Pad.sThumbRX = RX;
        Pad.sThumbRY = RY;
        return Pad;
    };
    auto Triggers = [](uint8 Left, uint8 Right) {
        XINPUT_GAMEPAD Pad = {};
        Pad.bLeftTrigger = Left;
        Pad.bRightTrigger = Right;
        return Pad;
    };
    // Thresholds are checked at both edges. A trigger value of 30 gives no press and 31 does, so
    // the trigger test is strictly greater than 30. The left stick presses at magnitude 7850 but
    // not 7849, and the right stick at 8690 but not 8689. The extremes case maps LX -32768 to left
    // (24), LY 32767 to up (22), RX 32767 to right (29) and RY -32768 to down (27), reported in
    // ascending id order.
    const FCase Cases[] = {
        {"A", MakePad(XINPUT_GAMEPAD_A), {6}},
        {"B", MakePad(XINPUT_GAMEPAD_B), {7}},
        {"X", MakePad(XINPUT_GAMEPAD_X), {8}},
        {"Y", MakePad(XINPUT_GAMEPAD_Y), {9}},
        {"shoulders", MakePad(XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_RIGHT_SHOULDER), {10, 11}},
        {"back", MakePad(XINPUT_GAMEPAD_BACK), {12}},
        {"start", MakePad(XINPUT_GAMEPAD_START), {13}},
        {"thumbs", MakePad(XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB), {14, 15}},
        {"dpad", MakePad(XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_DPAD_RIGHT), {18, 19, 20, 21}},
        {"triggers at threshold", Triggers(30, 30), {}},
        {"left trigger past threshold", Triggers(31, 30), {16}},
        {"right trigger past threshold", Triggers(0, 31), {17}},
        {"left stick inside dead zone", Sticks(7849, 7849, 0, 0), {}},
        {"left stick inside dead zone negative", Sticks(-7849, -7849, 0, 0), {}},
        {"left stick up", Sticks(0, 7850, 0, 0), {22}},
        {"left stick down", Sticks(0, -7850, 0, 0), {23}},
        {"left stick left", Sticks(-7850, 0, 0, 0), {24}},
        {"left stick right", Sticks(7850, 0, 0, 0), {25}},
        {"right stick inside dead zone", Sticks(0, 0, 8689, -8689), {}},
        {"right stick past left stick dead zone only", Sticks(0, 0, 8000, 8000), {}},
        {"right stick up", Sticks(0, 0, 0, 8690), {26}},
        {"right stick down", Sticks(0, 0, 0, -8690), {27}},
        {"right stick left", Sticks(0, 0, -8690, 0), {28}},
        {"right stick right", Sticks(0, 0, 8690, 0), {29}},
        {"stick extremes", Sticks(-32768, 32767, 32767, -32768), {22, 24, 27, 29}},
    };
    // Each case gets a fresh poller and handler, so a button held in one case cannot turn into a
    // release in the next. Slot 1 is used so the ControllerId check shows that the slot index is
    // passed through unchanged.
    for (const FCase& Case : Cases)
    {
        Win32Compat::XInputReset();
        TSharedPtr<FGamepadRecordingHandler> CaseHandler(new FGamepadRecordingHandler());
        TSharedPtr<FXInputGamepads> CaseGamepads = FXInputGamepads::Create(CaseHandler);
        CaseGamepads->SetClock(&FakeClock);
        Win32Compat::XInputSetConnected(1, true);
        Win32Compat::XInputSetGamepad(1, Case.Pad);
        CaseGamepads->PollControllers();

        EXPECT_EQ(CaseHandler->IdsOf(FGamepadEvent::Down), Case.ExpectedDowns) << Case.Name;
        for (const FGamepadEvent& Event : CaseHandler->Events)
        {
            EXPECT_EQ(Event.ControllerId, 1) << Case.Name;
            EXPECT_FALSE(Event.bIsRepeat) << Case.Name;
        }

        // Releasing everything sends one up per down.
        Win32Compat::XInputSetGamepad(1, MakePad());
        // Clearing first leaves only the release poll's events to check.
        CaseHandler->Events.clear();
        CaseGamepads->PollControllers();
        EXPECT_EQ(CaseHandler->IdsOf(FGamepadEvent::Up), Case.ExpectedDowns) << Case.Name;
        EXPECT_TRUE(CaseHandler->IdsOf(FGamepadEvent::Down).empty()) << Case.Name;
    }
}

// Axis ids are swapped within each stick: left X is 1, left Y is 0, right X is 3 and right Y is 2.
// The expected values show that negative stick values are divided by 32768 and positive ones by
// 32767. So -32768 gives -1.0 and -16384 gives -0.5, while 16384 gives about 0.50002. Triggers are
// divided by 255: 255 gives 1.0 and 51 gives 0.2.
TEST_F(XInputGamepadsTest, AnalogValuesAreReportedOnEveryChange)
{
    Win32Compat::XInputSetConnected(0, true);
    XINPUT_GAMEPAD Pad = {};
    Pad.sThumbLX = -32768;
    Pad.sThumbLY = 32767;
    Pad.sThumbRX = 16384;
    Pad.sThumbRY = -16384;
    Pad.bLeftTrigger = 255;
    Pad.bRightTrigger = 51;
    Win32Compat::XInputSetGamepad(0, Pad);
    Gamepads->PollControllers();

    // Axis order: left X, left Y, right X, right Y, left trigger, right trigger; axes before buttons.
    struct FExpectedAxis { int32 ControlId; float Value; };
    const FExpectedAxis Expected[] = {
        {1, -1.0f}, {0, 1.0f}, {3, 16384.0f / 32767.0f}, {2, -0.5f}, {4, 1.0f}, {5, 0.2f},
    };
    // Asserting the size first keeps the indexed reads below inside the vector.
    ASSERT_GE(Handler->Events.size(), std::size(Expected));
    for (size_t Index = 0; Index < std::size(Expected); ++Index)
    {
        const FGamepadEvent& Event = Handler->Events[Index];
        EXPECT_EQ(Event.Kind, FGamepadEvent::Axis) << Index;
        EXPECT_EQ(Event.ControlId, Expected[Index].ControlId) << Index;
        EXPECT_EQ(Event.ControllerId, 0) << Index;
        EXPECT_NEAR(Event.Value, Expected[Index].Value, 1e-6f) << Index;
    }
    // Both triggers are past 30, giving 16 and 17. LY 32767 is up (22) and LX -32768 is left (24).
    // RY -16384 is down (27) and RX 16384 is right (29); both pass 8689.
    EXPECT_EQ(Handler->IdsOf(FGamepadEvent::Down), (std::vector<int32>{16, 17, 22, 24, 27, 29}));

    // An unchanged report sends nothing.
    Handler->Events.clear();
    // Only axis events are checked. The clock has not moved, so a held button is not yet due to
    // repeat either.
    Gamepads->PollControllers();
    EXPECT_TRUE(Handler->IdsOf(FGamepadEvent::Axis).empty());

    // Changes inside the dead zone are still reported as axis values; back to 0 reports 0.
    XINPUT_GAMEPAD Small = {};
    // Every other field is zero here, so all six axes differ from the last report and each sends
    // an axis event. Left Y reports 7849/32767, which is below the 7850 press threshold, so no
    // Down follows.
    Small.sThumbLY = 7849;
    Win32Compat::XInputSetGamepad(0, Small);
    Handler->Events.clear();
    Gamepads->PollControllers();
    EXPECT_EQ(Handler->IdsOf(FGamepadEvent::Axis), (std::vector<int32>{1, 0, 3, 2, 4, 5}));
    for (const FGamepadEvent& Event : Handler->Events)
    {
        if (Event.Kind == FGamepadEvent::Axis)
        {
            const float ExpectedValue = Event.ControlId == 0 ? 7849.0f / 32767.0f : 0.0f;
            EXPECT_FLOAT_EQ(Event.Value, ExpectedValue) << Event.ControlId;
        }
    }
    EXPECT_TRUE(Handler->IdsOf(FGamepadEvent::Down).empty());

    // Only left Y changes, so exactly one axis event is sent, followed by the up press (22). This
    // also shows that axes are reported before buttons within one poll.
    Small.sThumbLY = 7850;
    Win32Compat::XInputSetGamepad(0, Small);
    Handler->Events.clear();
    Gamepads->PollControllers();
    ASSERT_EQ(Handler->Events.size(), 2u);
    EXPECT_EQ(Handler->Events[0].Kind, FGamepadEvent::Axis);
    EXPECT_EQ(Handler->Events[0].ControlId, 0);
    EXPECT_EQ(Handler->Events[1].Kind, FGamepadEvent::Down);
    EXPECT_EQ(Handler->Events[1].ControlId, 22);
}

TEST_F(XInputGamepadsTest, HeldButtonRepeatsAfterInitialDelayThenAtRepeatDelay)
{
    Win32Compat::XInputSetConnected(0, true);
    const double Start = GFakeNow;
    std::vector<double> RepeatTimes;
    int32 FirstDowns = 0;
    int32 Ups = 0;
    double UpTime = -1.0;

    // 100 polls per second: held from 0.00 to 0.49 s, released at 0.50 s.
    for (int32 Poll = 0; Poll <= 50; ++Poll)
    {
        // Poll / 100.0 is not exact in binary, which is why the due-time checks allow 1e-9 of
        // slack below and up to one poll late above.
        GFakeNow = Start + Poll / 100.0;
        Win32Compat::XInputSetGamepad(0, MakePad(Poll < 50 ? XINPUT_GAMEPAD_A : 0));
        Handler->Events.clear();
        Gamepads->PollControllers();
        for (const FGamepadEvent& Event : Handler->Events)
        {
            // Only A is ever pressed, so any other control id means a stray event.
            ASSERT_EQ(Event.ControlId, 6);
            if (Event.Kind == FGamepadEvent::Down && !Event.bIsRepeat)
            {
                EXPECT_EQ(Poll, 0);
                ++FirstDowns;
            }
            else if (Event.Kind == FGamepadEvent::Down)
            {
                RepeatTimes.push_back(GFakeNow - Start);
            }
            else
            {
                EXPECT_FALSE(Event.bIsRepeat);
                ++Ups;
                UpTime = GFakeNow - Start;
            }
        }
    }

    EXPECT_EQ(FirstDowns, 1);
    EXPECT_EQ(Ups, 1);
    EXPECT_NEAR(UpTime, 0.5, 1e-9);
    // Each repeat comes on the first poll at or after its due time.
    ASSERT_EQ(RepeatTimes.size(), 3u);
    EXPECT_GE(RepeatTimes[0], 0.2 - 1e-9);
    EXPECT_LT(RepeatTimes[0], 0.22);
    for (size_t Index = 1; Index < RepeatTimes.size(); ++Index)
    {
        const double Gap = RepeatTimes[Index] - RepeatTimes[Index - 1];
        EXPECT_GE(Gap, 0.1 - 1e-9) << Index;
        EXPECT_LT(Gap, 0.12) << Index;
    }
}

// 0.19 s is short of the 0.2 s initial delay, so only the first press is recorded. After a further
// 5 s the poller sends a single repeat, not one for each 0.1 s step that was missed.
TEST_F(XInputGamepadsTest, LongGapBetweenPollsGivesOneRepeat)
{
    Win32Compat::XInputSetConnected(0, true);
    Win32Compat::XInputSetGamepad(0, MakePad(XINPUT_GAMEPAD_B));
    Gamepads->PollControllers();
    GFakeNow += 0.19;
    Gamepads->PollControllers();
    EXPECT_EQ(Handler->Events.size(), 1u);

    GFakeNow += 5.0;
    Handler->Events.clear();
    Gamepads->PollControllers();
    ASSERT_EQ(Handler->Events.size(), 1u);
    EXPECT_EQ(Handler->Events[0].Kind, FGamepadEvent::Down);
    EXPECT_TRUE(Handler->Events[0].bIsRepeat);

    // The next repeat is due a repeat delay after that poll, not after the missed times.
    GFakeNow += 0.05;
    Handler->Events.clear();
    Gamepads->PollControllers();
    EXPECT_TRUE(Handler->Events.empty());
    // Events were empty after the previous poll, so the single event now comes from this poll:
    // 0.11 s have passed since the last repeat, which is at least the 0.1 s delay.
    GFakeNow += 0.06;
    Gamepads->PollControllers();
    ASSERT_EQ(Handler->Events.size(), 1u);
    EXPECT_TRUE(Handler->Events[0].bIsRepeat);
}

// The call counts show the querying rule. While bNeedsUpdate is set, a poll asks all four slots
// and then clears the flag. Otherwise a poll asks only the slots last seen connected.
TEST_F(XInputGamepadsTest, DisconnectedControllersAreQueriedOnlyAfterDeviceChange)
{
    Win32Compat::XInputSetConnected(0, true);

    // The first poll queries all four; afterwards only the connected one.
    EXPECT_TRUE(Gamepads->bNeedsUpdate);
    Gamepads->PollControllers();
    EXPECT_FALSE(Gamepads->bNeedsUpdate);
    for (DWORD Index = 0; Index < 4; ++Index)
    {
        EXPECT_EQ(Win32Compat::XInputGetStateCallCount(Index), 1) << Index;
    }
    Gamepads->PollControllers();
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(0), 2);
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(2), 1);

    // A controller plugged in now is unnoticed until the device-change flag is raised.
    Win32Compat::XInputSetConnected(2, true);
    Win32Compat::XInputSetGamepad(2, MakePad(XINPUT_GAMEPAD_Y));
    // Slot 2 is still marked absent, so its count stays at 1 and its Y press is not seen.
    Gamepads->PollControllers();
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(2), 1);
    EXPECT_TRUE(Handler->Events.empty());

    Gamepads->SetNeedsUpdate();
    Gamepads->PollControllers();
    ASSERT_EQ(Handler->Events.size(), 1u);
    EXPECT_EQ(Handler->Events[0].Kind, FGamepadEvent::Down);
    EXPECT_EQ(Handler->Events[0].ControlId, 9);
    EXPECT_EQ(Handler->Events[0].ControllerId, 2);
    // A raised flag makes the poll ask every slot again, so slot 1 (still absent) reaches 2 and
    // slot 2 is found.
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(1), 2);

    Gamepads->PollControllers();
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(1), 2);
    // Slot 2 is now asked on every poll, while absent slot 1 is skipped.
    EXPECT_EQ(Win32Compat::XInputGetStateCallCount(2), 3);
}

TEST_F(XInputGamepadsTest, MotorValuesReachConnectedControllersOnly)
{
    Win32Compat::XInputSetConnected(0, true);
    Gamepads->PollControllers();

    // The expected speeds fit this rule: the left speed is the larger of the first and third
    // values, the right speed is the larger of the second and fourth, and each is multiplied by
    // 65535 and truncated. For the second case, 0.5 × 65535 = 32767.5 gives 32767 and 0.75 × 65535
    // = 49151.25 gives 49151.
    struct FCase { FForceFeedbackValues Values; WORD Left; WORD Right; };
    const FCase Cases[] = {
        {{1.0f, 0.0f, 0.5f, 0.0f}, 65535, 0},
        {{0.25f, 0.75f, 0.5f, 0.1f}, 32767, 49151},
        {{0.0f, 0.2f, 0.0f, 1.0f}, 0, 65535},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        // The values are not sent here; the following poll makes exactly one XInputSetState call
        // for slot 0.
        Gamepads->SetMotorValues(0, Case.Values);
        const int32 SetCallsBefore = Win32Compat::XInputSetStateCallCount(0);
        Gamepads->PollControllers();
        EXPECT_EQ(Win32Compat::XInputSetStateCallCount(0), SetCallsBefore + 1);
        const XINPUT_VIBRATION Vibration = Win32Compat::XInputGetVibration(0);
        EXPECT_EQ(Vibration.wLeftMotorSpeed, Case.Left) << Case.Values.LeftLarge;
        EXPECT_EQ(Vibration.wRightMotorSpeed, Case.Right) << Case.Values.LeftSmall;
    }

    // Sent on every poll of a connected controller, changed or not.
    Gamepads->SetMotorValues(0, {1.0f, 1.0f, 0.0f, 0.0f});
    Gamepads->PollControllers();
    const int32 SetCalls = Win32Compat::XInputSetStateCallCount(0);
    Gamepads->PollControllers();
    EXPECT_EQ(Win32Compat::XInputSetStateCallCount(0), SetCalls + 1);

    // A disconnected controller keeps no values: plugged in later, its motors stay still.
    Gamepads->SetMotorValues(1, {1.0f, 1.0f, 1.0f, 1.0f});
    Gamepads->SetMotorValues(-1, {1.0f, 1.0f, 1.0f, 1.0f});
    Gamepads->SetMotorValues(4, {1.0f, 1.0f, 1.0f, 1.0f});
    Win32Compat::XInputSetConnected(1, true);
    Gamepads->SetNeedsUpdate();
    Gamepads->PollControllers();
    EXPECT_EQ(Win32Compat::XInputSetStateCallCount(1), 1);
    EXPECT_EQ(Win32Compat::XInputGetVibration(1).wLeftMotorSpeed, 0);
    EXPECT_EQ(Win32Compat::XInputGetVibration(1).wRightMotorSpeed, 0);
    EXPECT_EQ(Gamepads->GetControllerState(1).ForceFeedbackChannelValues[0], 0.0f);
}

TEST_F(XInputGamepadsTest, VanishedControllerReleasesItsHeldButtons)
{
    Win32Compat::XInputSetConnected(3, true);
    XINPUT_GAMEPAD Pad = MakePad(XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_START);
    // 10000 is past the 7850 threshold, so the stick adds an up press (22) beside A (6) and START
    // (13).
    Pad.sThumbLY = 10000;
    Win32Compat::XInputSetGamepad(3, Pad);
    Gamepads->PollControllers();
    ASSERT_EQ(Handler->IdsOf(FGamepadEvent::Down), (std::vector<int32>{6, 13, 22}));

    Win32Compat::XInputSetConnected(3, false);
    Handler->Events.clear();
    // A full second passes, but the poll only sees the controller gone. Exactly three events
    // follow: the releases in id order, with no repeats.
    GFakeNow += 1.0;
    Gamepads->PollControllers();
    EXPECT_EQ(Handler->IdsOf(FGamepadEvent::Up), (std::vector<int32>{6, 13, 22}));
    ASSERT_EQ(Handler->Events.size(), 3u);
    for (const FGamepadEvent& Event : Handler->Events)
    {
        EXPECT_EQ(Event.ControllerId, 3);
        EXPECT_FALSE(Event.bIsRepeat);
    }
    EXPECT_FALSE(Gamepads->GetControllerState(3).bIsConnected);

    // Gone controllers are not asked again, and no further ups follow.
    Handler->Events.clear();
    // Once a controller is gone, later polls, even with the flag raised, send no further ups for
    // it.
    Gamepads->SetNeedsUpdate();
    Gamepads->PollControllers();
    Gamepads->PollControllers();
    EXPECT_TRUE(Handler->Events.empty());

    // Found again with A still held: a fresh press; the unchanged stick sends nothing.
    Win32Compat::XInputSetConnected(3, true);
    Pad.wButtons = XINPUT_GAMEPAD_A;
    Win32Compat::XInputSetGamepad(3, Pad);
    Gamepads->SetNeedsUpdate();
    Gamepads->PollControllers();
    ASSERT_EQ(Handler->Events.size(), 2u);
    EXPECT_EQ(Handler->IdsOf(FGamepadEvent::Down), (std::vector<int32>{6, 22}));
    EXPECT_FALSE(Handler->Events[0].bIsRepeat);
}

TEST_F(XInputGamepadsTest, MessageHandlerCanBeReplacedAndIsReleased)
{
    TWeakPtr<FGamepadRecordingHandler> FirstWeak(Handler);
    TSharedPtr<FGamepadRecordingHandler> Second(new FGamepadRecordingHandler());
    // Setting a new handler drops the poller's reference to the old one. Once the fixture's
    // reference is cleared, the first handler is freed.
    Gamepads->SetMessageHandler(Second);
    Handler = nullptr;
    EXPECT_FALSE(FirstWeak.Pin().IsValid());

    Win32Compat::XInputSetConnected(0, true);
    Win32Compat::XInputSetGamepad(0, MakePad(XINPUT_GAMEPAD_X));
    Gamepads->PollControllers();
    EXPECT_EQ(Second->IdsOf(FGamepadEvent::Down), (std::vector<int32>{8}));

    // The poller's last reference frees it and lets the handler go.
    TWeakPtr<FGamepadRecordingHandler> SecondWeak(Second);
    Second = nullptr;
    // The poller still holds the second handler, so it survives the test's release; freeing the
    // poller then frees the handler.
    EXPECT_TRUE(SecondWeak.Pin().IsValid());
    Gamepads = nullptr;
    EXPECT_FALSE(SecondWeak.Pin().IsValid());
}

namespace
{
    // An external device that logs what the application asks of it.
    class FLoggingInputDevice : public IInputDevice
    {
    public:
        // Log refers to the test's vector, which must outlive the device. std::to_string prints
        // floats with six decimals, so a 0.25 tick is logged as "Tick 0.250000".
        explicit FLoggingInputDevice(std::vector<std::string>& InLog) : Log(InLog) {}
        void Tick(float DeltaTime) override { Log.push_back("Tick " + std::to_string(DeltaTime)); }
        void SendControllerEvents() override { Log.push_back("Send"); }
        void SetMessageHandler(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler) override
        {
            Handler = InMessageHandler;
            Log.push_back("SetMessageHandler");
        }
        void SetChannelValue(int32 ControllerId, int32 Channel, float Value) override
        {
            Log.push_back("Channel " + std::to_string(ControllerId) + " " + std::to_string(Channel));
        }
        void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) override
        {
            Log.push_back("Channels " + std::to_string(ControllerId) + " " + std::to_string(Values.LeftLarge));
        }

        std::vector<std::string>& Log;
        TSharedPtr<IApplicationMessageHandler> Handler;
    };

    class FLoggingInputDeviceFeature : public IInputDeviceFeature
    {
    public:
        FLoggingInputDeviceFeature(std::vector<std::string>& InLog, bool bInMakesDevice) : Log(InLog), bMakesDevice(bInMakesDevice) {}
        // Counts calls and keeps the raw handler pointer so the test can compare it. When
        // bMakesDevice is false it returns null, standing for a feature that offers no device.
        TSharedPtr<IInputDevice> CreateInputDevice(const TSharedPtr<IApplicationMessageHandler>& InMessageHandler) override
        {
            ++CreateCalls;
            LastHandler = InMessageHandler.Get();
            if (!bMakesDevice)
            {
                return nullptr;
            }
            TSharedPtr<FLoggingInputDevice> Device(new FLoggingInputDevice(Log));
            Device->Handler = InMessageHandler;
            return Device;
        }

        std::vector<std::string>& Log;
        bool bMakesDevice;
        int32 CreateCalls = 0;
        IApplicationMessageHandler* LastHandler = nullptr;
    };
}

TEST_F(XInputGamepadsTest, ApplicationPollsXInputAndExternalDevices)
{
    std::vector<std::string> Log;
    FLoggingInputDeviceFeature Maker(Log, true);
    FLoggingInputDeviceFeature NoDevice(Log, false);
    FFeatureRegistry& Registry = FFeatureRegistry::Get();
    // The registry stores these pointers to objects on the stack, so both must be unregistered
    // before the function returns.
    Registry.RegisterImplementation(IInputDeviceFeature::GetModularFeatureName(), &NoDevice);
    Registry.RegisterImplementation(IInputDeviceFeature::GetModularFeatureName(), &Maker);

    Win32Compat::XInputSetConnected(0, true);
    Win32Compat::XInputSetGamepad(0, MakePad(XINPUT_GAMEPAD_BACK));
    {
        TSharedPtr<FWindowsApplication> Application = FWindowsApplication::Create();
        ASSERT_TRUE(Application.IsValid());
        Application->AttachMessageHandler(Handler);

        // Two polls produce one Tick and one Send each, in that order, with the given delta. The
        // absence of "SetMessageHandler" in the log shows the device received its handler only at
        // creation.
        Application->PollGameDevices(0.25f);
        Application->PollGameDevices(0.5f);

        // Each feature is asked once, with the application's handler; only real devices are kept.
        EXPECT_EQ(Maker.CreateCalls, 1);
        EXPECT_EQ(NoDevice.CreateCalls, 1);
        // The feature was given the handler that was attached after Create, so device creation
        // cannot have happened before that attach.
        EXPECT_EQ(Maker.LastHandler, Handler.Get());
        ASSERT_EQ(Application->ExternalInputDevices.Num(), 1);
        EXPECT_EQ(Log, (std::vector<std::string>{"Tick 0.250000", "Send", "Tick 0.500000", "Send"}));

        // The XInput controllers are polled into the attached handler.
        EXPECT_EQ(Handler->IdsOf(FGamepadEvent::Down), (std::vector<int32>{12}));
        EXPECT_EQ(Handler->IdsOf(FGamepadEvent::Up), std::vector<int32>{});

        // Motor values reach the controller (at its next poll) and every external device.
        Log.clear();
        // The external device receives the values at once, so "Channels" is logged before the
        // poll's Tick. The XInput motors get them only at the following poll.
        Application->SetFeedbackChannelValues(0, {1.0f, 0.0f, 0.5f, 0.0f});
        Application->PollGameDevices(0.0f);
        EXPECT_EQ(Win32Compat::XInputGetVibration(0).wLeftMotorSpeed, 65535);
        EXPECT_EQ(Log.front(), "Channels 0 1.000000");
    }
    // The application left scope above, so its devices are released before their features are
    // unregistered.
    Registry.UnregisterImplementation(IInputDeviceFeature::GetModularFeatureName(), &Maker);
    Registry.UnregisterImplementation(IInputDeviceFeature::GetModularFeatureName(), &NoDevice);
    // The application registered its window class; leave no windowing state to other tests.
    Win32Compat::ResetUserState();
}

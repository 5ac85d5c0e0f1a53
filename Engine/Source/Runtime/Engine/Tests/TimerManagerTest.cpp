// The timer manager, driven by hand: each Tick is one engine frame (the frame counter moves
// first), so "set before this frame's tick" and "set after it" are chosen by the test.
#include "TimerManager.h"

#include "CoreGlobals.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

// A target for script-level timers: a function without parameters, called by name.
class UTimerTestTarget : public UObject
{
    VT_DECLARE_CLASS(UTimerTestTarget, UObject, 0, 0, "/Script/TimerTests", "Game")
public:
    explicit UTimerTestTarget(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    int32 Pings = 0;
    void Ping() { ++Pings; }
};

VT_IMPLEMENT_CLASS(UTimerTestTarget, UObject,
    VT_FUNCTION(Ping, 0))

namespace
{
    class TimerManagerTest : public testing::Test
    {
    protected:
        // A new frame, then the manager's tick in it.
        void TickFrame(float DeltaSeconds)
        {
            GFrameCounter.fetch_add(1);
            Timers.Tick(DeltaSeconds);
        }

        static FTimerNativeDelegate Call(std::function<void()> Work)
        {
            return FTimerNativeDelegate::CreateLambda(std::move(Work));
        }

        FTimerManager Timers;
    };
}

TEST_F(TimerManagerTest, ExpiryEqualToTheClockDoesNotFire)
{
    int32 Calls = 0;
    FTimerId Id = InvalidTimerId;
    Timers.SetTimer(Id, Call([&] { ++Calls; }), 1.0f, false);
    ASSERT_NE(Id, InvalidTimerId);
    EXPECT_TRUE(Timers.IsTimerActive(Id));   // pending counts as active
    EXPECT_EQ(Timers.GetTimerRemaining(Id), 1.0f);

    TickFrame(0.5f);   // becomes active at the end of this tick: expiry 1.5
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Timers.GetTimerRemaining(Id), 1.0f);
    TickFrame(1.0f);   // clock 1.5 equals the expiry
    EXPECT_EQ(Calls, 0);
    TickFrame(0.25f);
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Timers.TimerExists(Id));
    EXPECT_EQ(Timers.GetTimerRemaining(Id), -1.0f);
}

TEST_F(TimerManagerTest, LoopingTimerCatchesUpWithSeveralCalls)
{
    struct FCase { float Rate; float Lag; int32 ExpectedCalls; };
    const FCase Cases[] = {
        {0.1f, 0.35f, 4},   // 3.5 periods behind: 3 + 1
        {0.1f, 0.25f, 3},
        {0.1f, 0.05f, 1},
        {0.5f, 1.0f, 3},
    };
    for (const FCase& C : Cases)
    {
        FTimerManager Local;
        int32 Calls = 0;
        FTimerId Id = InvalidTimerId;
        Local.SetTimer(Id, Call([&] { ++Calls; }), C.Rate, true);
        GFrameCounter.fetch_add(1);
        Local.Tick(0.0f);   // active, expiry = one rate
        const double Expiry = double(C.Rate);
        GFrameCounter.fetch_add(1);
        Local.Tick(float(Expiry + double(C.Lag)) );
        EXPECT_EQ(Calls, C.ExpectedCalls) << "rate " << C.Rate << " lag " << C.Lag;
        // The next expiry lies that many periods after the old one.
        const double NextExpiry = Expiry + double(C.ExpectedCalls) * double(C.Rate);
        EXPECT_NEAR(Local.GetTimerRemaining(Id), NextExpiry - Local.GetClockTime(), 1e-6) << "rate " << C.Rate;
    }
}

// A long lag over a tiny rate gives a catch-up count beyond any int; it is clamped before it
// becomes one, so the timer is called (here it stops itself on the first call).
TEST_F(TimerManagerTest, HugeCatchUpCountIsClamped)
{
    int32 Calls = 0;
    FTimerId Id = InvalidTimerId;
    Timers.SetTimer(Id, Call([&] {
                        ++Calls;
                        Timers.ClearTimer(Id);
                    }),
                    1.0e-6f, true);
    TickFrame(0.0f);
    TickFrame(1.0e9f);
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Timers.TimerExists(Id));
}

TEST_F(TimerManagerTest, CallbacksChangingTheirOwnTimer)
{
    // Clearing from the callback stops the remaining catch-up calls and the re-queueing.
    {
        int32 Calls = 0;
        FTimerId Id = InvalidTimerId;
        Timers.SetTimer(Id, Call([&] {
                            ++Calls;
                            EXPECT_FALSE(Timers.TimerExists(Id));   // the executing timer is in no list
                            Timers.PauseTimer(Id);                   // finds nothing
                            Timers.ClearTimer(Id);
                        }),
                        0.1f, true);
        TickFrame(0.0f);
        TickFrame(0.45f);
        EXPECT_EQ(Calls, 1);
        EXPECT_FALSE(Timers.TimerExists(Id));
        TickFrame(1.0f);
        EXPECT_EQ(Calls, 1);
    }
    // Setting its id again leaves only the new timer, which starts after this tick.
    {
        int32 OldCalls = 0;
        int32 NewCalls = 0;
        FTimerId Id = InvalidTimerId;
        Timers.SetTimer(Id, Call([&] {
                            ++OldCalls;
                            FTimerId Same = Id;
                            Timers.SetTimer(Same, Call([&] { ++NewCalls; }), 1.0f, false);
                            EXPECT_EQ(Same, Id);
                        }),
                        0.1f, true);
        TickFrame(0.0f);
        TickFrame(0.45f);
        EXPECT_EQ(OldCalls, 1);
        EXPECT_EQ(NewCalls, 0);
        ASSERT_TRUE(Timers.TimerExists(Id));
        EXPECT_EQ(Timers.GetTimerRate(Id), 1.0f);
        EXPECT_NEAR(Timers.GetTimerRemaining(Id), 1.0, 1e-6);
        TickFrame(1.5f);
        EXPECT_EQ(OldCalls, 1);
        EXPECT_EQ(NewCalls, 1);
    }
}

TEST_F(TimerManagerTest, PausingAndUnpausingAroundTheTick)
{
    struct FCase { bool bUnpauseAfterTick; };
    for (const FCase& C : {FCase{false}, FCase{true}})
    {
        FTimerManager Local;
        int32 Calls = 0;
        FTimerId Id = InvalidTimerId;
        Local.SetTimer(Id, Call([&] { ++Calls; }), 1.0f, false);
        GFrameCounter.fetch_add(1);
        Local.Tick(0.0f);
        GFrameCounter.fetch_add(1);
        Local.Tick(0.5f);   // 0.5 left
        Local.PauseTimer(Id);
        EXPECT_TRUE(Local.IsTimerPaused(Id));
        EXPECT_FALSE(Local.IsTimerActive(Id));
        EXPECT_NEAR(Local.GetTimerRemaining(Id), 0.5, 1e-6);
        EXPECT_NEAR(Local.GetTimerElapsed(Id), 0.5, 1e-6);

        GFrameCounter.fetch_add(1);
        if (C.bUnpauseAfterTick)
        {
            Local.Tick(3.0f);   // paused: no call
            Local.UnPauseTimer(Id);   // after this frame's tick: counts from now
            EXPECT_NEAR(Local.GetTimerRemaining(Id), 0.5, 1e-6);
        }
        else
        {
            Local.UnPauseTimer(Id);   // before this frame's tick: counts from its end
            Local.Tick(3.0f);
            EXPECT_NEAR(Local.GetTimerRemaining(Id), 0.5, 1e-6);
        }
        EXPECT_EQ(Calls, 0);
        EXPECT_FALSE(Local.IsTimerPaused(Id));
        GFrameCounter.fetch_add(1);
        Local.Tick(0.5f);   // exactly at the expiry
        EXPECT_EQ(Calls, 0);
        GFrameCounter.fetch_add(1);
        Local.Tick(0.01f);
        EXPECT_EQ(Calls, 1) << (C.bUnpauseAfterTick ? "after" : "before");
    }
}

TEST_F(TimerManagerTest, InvalidIdsRateZeroAndIdsAcrossManagers)
{
    FTimerId None = InvalidTimerId;
    Timers.SetTimer(None, Call([] {}), 0.0f, false);
    EXPECT_EQ(None, InvalidTimerId);   // no id handed out
    Timers.ClearTimer(None);
    Timers.PauseTimer(None);
    Timers.UnPauseTimer(None);
    EXPECT_EQ(Timers.GetTimerRate(None), -1.0f);
    EXPECT_EQ(Timers.GetTimerElapsed(None), -1.0f);

    FTimerId Id = InvalidTimerId;
    Timers.SetTimer(Id, Call([] {}), 2.0f, true);
    ASSERT_TRUE(Timers.TimerExists(Id));
    const FTimerId Kept = Id;
    Timers.SetTimer(Id, Call([] {}), 0.0f, true);   // rate 0 only clears
    EXPECT_EQ(Id, Kept);
    EXPECT_FALSE(Timers.TimerExists(Id));

    FTimerManager Other;
    FTimerId Mine = InvalidTimerId;
    FTimerId Theirs = InvalidTimerId;
    Timers.SetTimer(Mine, Call([] {}), 1.0f, false);
    Other.SetTimer(Theirs, Call([] {}), 1.0f, false);
    EXPECT_NE(Mine, Theirs);
    EXPECT_GT(Theirs, Mine);
    EXPECT_FALSE(Other.TimerExists(Mine));
}

// Many timers with distinct expiries, some cleared or paused in between, fire in expiry order
// one at a time as the clock passes each of them.
TEST_F(TimerManagerTest, HeapFiresInExpiryOrderAfterRemovals)
{
    constexpr int32 Count = 300;
    std::vector<int32> Order(Count);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        Order[Index] = Index;
    }
    std::mt19937 Random(7);
    std::shuffle(Order.begin(), Order.end(), Random);

    std::vector<FTimerId> Ids(Count, InvalidTimerId);
    std::vector<int32> Fired;
    for (int32 Slot : Order)
    {
        Timers.SetTimer(Ids[Slot], Call([&Fired, Slot] { Fired.push_back(Slot); }), float(Slot + 1), false);
    }
    TickFrame(0.0f);
    std::vector<bool> Removed(Count, false);
    for (int32 Slot = 3; Slot < Count; Slot += 7)
    {
        Timers.ClearTimer(Ids[Slot]);
        Removed[Slot] = true;
    }
    for (int32 Slot = 5; Slot < Count; Slot += 11)
    {
        if (!Removed[Slot])
        {
            Timers.PauseTimer(Ids[Slot]);
            Removed[Slot] = true;
        }
    }
    for (int32 Step = 0; Step < Count + 1; ++Step)
    {
        TickFrame(1.0f);
    }
    std::vector<int32> Expected;
    for (int32 Slot = 0; Slot < Count; ++Slot)
    {
        if (!Removed[Slot])
        {
            Expected.push_back(Slot);
        }
    }
    EXPECT_EQ(Fired, Expected);
}

TEST_F(TimerManagerTest, ScriptTimersByObjectAndFunctionName)
{
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    UTimerTestTarget* Target = NewObject<UTimerTestTarget>(GetTransientPackageObject());
    UTimerTestTarget* Other = NewObject<UTimerTestTarget>(GetTransientPackageObject());

    FTimerId Looping = InvalidTimerId;
    FTimerId Missing = InvalidTimerId;
    FTimerId OtherId = InvalidTimerId;
    FTimerId Native = InvalidTimerId;
    Timers.SetTimer(Looping, FTimerCallback(FTimerDynamicDelegate(Target, FName(TEXT("Ping")))), 1.0f, true);
    Timers.SetTimer(Missing, FTimerCallback(FTimerDynamicDelegate(Target, FName(TEXT("NoSuchFunction")))), 1.0f, true);
    Timers.SetTimer(OtherId, FTimerCallback(FTimerDynamicDelegate(Other, FName(TEXT("Ping")))), 1.0f, true);
    Timers.SetTimer(Native, Call([] {}), 1.0f, true);
    EXPECT_EQ(Timers.FindTimerIdForFunction(Target, FName(TEXT("Ping"))), Looping);
    EXPECT_EQ(Timers.FindTimerIdForFunction(Other, FName(TEXT("Ping"))), OtherId);
    EXPECT_EQ(Timers.FindTimerIdForFunction(Target, FName(TEXT("Pong"))), InvalidTimerId);

    TickFrame(0.0f);
    TickFrame(1.5f);
    EXPECT_EQ(Target->Pings, 1);
    EXPECT_EQ(Other->Pings, 1);
    // A callback without its function is skipped; the looping timer stays with its id.
    EXPECT_TRUE(Timers.TimerExists(Missing));

    // Only timers bound to the object go; a name the object lacks is not bound to it.
    Timers.PauseTimer(Looping);
    Timers.ClearTimersOfObject(Target);
    EXPECT_FALSE(Timers.TimerExists(Looping));
    EXPECT_TRUE(Timers.TimerExists(Missing));
    EXPECT_TRUE(Timers.TimerExists(OtherId));
    EXPECT_TRUE(Timers.TimerExists(Native));

    // An object that is gone is skipped without a message; its timer keeps running.
    Other->MarkPendingKill();
    TickFrame(1.0f);
    EXPECT_EQ(Other->Pings, 1);
    EXPECT_TRUE(Timers.TimerExists(OtherId));
}

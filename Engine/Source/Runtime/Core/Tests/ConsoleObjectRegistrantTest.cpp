// Bound console variables and the static registrants: one storage shared with a global, a
// rendering-thread copy refreshed only through the variable, value pairs kept by the
// registrant, and the refusal of a taken name for another variable kind.
#include "HAL/ConsoleManager.h"
#include "QueuedConsolePropagation.h"
#include "HAL/ConsoleObjectRegistrant.h"
#include "CoreGlobals.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{
    FConsoleManager& Console()
    {
        return FConsoleManager::Get();
    }

    void Forget(const TCHAR* Name)
    {
        Console().RemoveObjectByName(Name, false);
    }

    // Reads on a thread that is neither the game thread nor the loading thread, as the
    // rendering thread does.
    template <typename T>
    T ReadOnOtherThread(const std::function<T()>& Read)
    {
        T Result{};
        std::thread Thread([&]() { Result = Read(); });
        Thread.join();
        return Result;
    }


    // Makes the test's thread the game thread and installs a queued propagation.
    class ConsoleRegistrants : public testing::Test
    {
    protected:
        void SetUp() override
        {
            SavedGameThreadId = GameThreadId;
            bSavedInitialized = GIsGameThreadIdInitialized;
            GameThreadId = FPlatformTLS::GetCurrentThreadId();
            GIsGameThreadIdInitialized = true;
            Console().SetThreadPropagation(54321, &Propagation);
        }
        void TearDown() override
        {
            Console().SetThreadPropagation(0, nullptr);
            GameThreadId = SavedGameThreadId;
            GIsGameThreadIdInitialized = bSavedInitialized;
        }

        FQueuedPropagation Propagation;
        uint32 SavedGameThreadId = 0;
        bool bSavedInitialized = false;
    };
}

TEST_F(ConsoleRegistrants, BoundVariablesShareTheGlobalAndKeepTheirOwnCopy)
{
    Forget(TEXT("Test.Bound.Int"));
    Forget(TEXT("Test.Bound.Float"));
    int32 GlobalInt = 3;
    float GlobalFloat = 0.5f;
    FConsoleObjectRegistrant BoundInt(TEXT("Test.Bound.Int"), &GlobalInt, TEXT("int help"), EConsoleObjectFlags::RenderThreadCopy);
    FConsoleObjectRegistrant BoundFloat(TEXT("Test.Bound.Float"), &GlobalFloat, TEXT(""), EConsoleObjectFlags::None);
    ASSERT_NE(BoundInt.AsVariable(), nullptr);
    IConsoleVariable* Int = BoundInt.AsVariable();
    IConsoleVariable* Float = BoundFloat.AsVariable();
    EXPECT_EQ(Console().FindVariable(TEXT("TEST.BOUND.INT")), Int);
    EXPECT_EQ(Int->GetIntValue(), 3) << "the global's initial value is the default";
    EXPECT_EQ(ReadOnOtherThread<int32>([&]() { return Int->GetIntValue(); }), 3);

    // Code writes the global: the console shows it, the rendering thread's copy stays.
    GlobalInt = 5;
    EXPECT_EQ(Int->GetIntValue(), 5);
    EXPECT_TEXT_EQ(Int->GetStringValue(), TEXT("5"));
    EXPECT_EQ(ReadOnOtherThread<int32>([&]() { return Int->GetIntValue(); }), 3);

    // A change through the variable writes the global and queues the copy's update.
    Int->SetValue(TEXT("7"), EConsoleSetBy::Code);
    EXPECT_EQ(GlobalInt, 7);
    EXPECT_EQ(Int->GetFlagWord() & EConsoleSetBy::Mask, uint32(EConsoleSetBy::Code));
    EXPECT_EQ(ReadOnOtherThread<int32>([&]() { return Int->GetIntValue(); }), 3);
    ASSERT_EQ(Propagation.Queue.size(), 1u);
    Propagation.RunQueued();
    EXPECT_EQ(ReadOnOtherThread<int32>([&]() { return Int->GetIntValue(); }), 7);

    // A lower priority than the last change is ignored and leaves the global alone.
    Int->SetValue(TEXT("9"), EConsoleSetBy::Scalability);
    EXPECT_EQ(GlobalInt, 7);

    // Without the rendering-thread flag the copy follows at once.
    Float->SetValue(TEXT("2.5"), EConsoleSetBy::Code);
    EXPECT_FLOAT_EQ(GlobalFloat, 2.5f);
    EXPECT_TRUE(Propagation.Queue.empty());
    EXPECT_FLOAT_EQ(ReadOnOtherThread<float>([&]() { return Float->GetFloatValue(); }), 2.5f);
    GlobalFloat = -1.75f;
    EXPECT_EQ(Float->GetIntValue(), -1);
    EXPECT_TEXT_EQ(Float->GetStringValue(), TEXT("-1.75"));
}

TEST_F(ConsoleRegistrants, VariableRegistrantsReadThroughTheirPairAndSurviveReRegistration)
{
    Forget(TEXT("Test.Registrant.Int"));
    Forget(TEXT("Test.Registrant.Float"));
    {
        TConsoleVariableRegistrant<int32> Int(TEXT("Test.Registrant.Int"), 4, TEXT("first"), EConsoleObjectFlags::RenderThreadCopy);
        TConsoleVariableRegistrant<float> Float(TEXT("Test.Registrant.Float"), 0.01f, TEXT(""), EConsoleObjectFlags::None);
        ASSERT_EQ(Int.GetStorage(), Int->IntValuePair());
        ASSERT_EQ(Float.GetStorage(), Float->FloatValuePair());
        EXPECT_EQ(Int.GetValueOnGameThread(), 4);
        EXPECT_EQ(Float.GetValueOnAnyThread(), 0.01f);

        Int->SetValue(TEXT("6"), EConsoleSetBy::Code);
        EXPECT_EQ(Int.GetValueOnGameThread(), 6);
        EXPECT_EQ(Int.GetValueOnRenderThread(), 4) << "the copy waits for the rendering thread";
        EXPECT_EQ(ReadOnOtherThread<int32>([&]() { return Int.GetValueOnAnyThread(); }), 4);
        Propagation.RunQueued();
        EXPECT_EQ(Int.GetValueOnRenderThread(), 6);

        // A second registration of the name keeps the first object and its value, takes the
        // new help and flags, and its registrant reads the same storage.
        TConsoleVariableRegistrant<int32> Again(TEXT("Test.Registrant.Int"), 99, TEXT("second"), EConsoleObjectFlags::ReadOnly);
        EXPECT_EQ(Again.GetObject(), Int.GetObject());
        EXPECT_EQ(Again.GetStorage(), Int.GetStorage());
        EXPECT_EQ(Again.GetValueOnGameThread(), 6);
        EXPECT_TEXT_EQ(Int->GetHelpText(), TEXT("second"));
        EXPECT_EQ(Int->GetFlagWord(), uint32(EConsoleObjectFlags::ReadOnly));
    }
    // Gone from look-up with its state kept; registering again revives the value.
    EXPECT_EQ(Console().FindVariable(TEXT("Test.Registrant.Int")), nullptr);
    TConsoleVariableRegistrant<int32> Revived(TEXT("Test.Registrant.Int"), 1, TEXT(""), EConsoleObjectFlags::None);
    EXPECT_EQ(Revived.GetValueOnGameThread(), 6);
}

TEST(ConsoleRegistrantsDeathTest, AnotherVariableKindUnderATakenNameIsFatal)
{
    struct FCase
    {
        const char* Label;
        std::function<void()> First;
        std::function<void()> Second;
    };
    static int32 Global = 0;
    const FCase Cases[] = {
        { "int then float", [] { Console().RegisterIntVariable(TEXT("Test.Clash"), 1, TEXT(""), 0); },
            [] { Console().RegisterFloatVariable(TEXT("Test.Clash"), 1.0f, TEXT(""), 0); } },
        { "int then bound int", [] { Console().RegisterIntVariable(TEXT("Test.Clash"), 1, TEXT(""), 0); },
            [] { Console().RegisterBoundIntVariable(TEXT("Test.Clash"), &Global, TEXT(""), 0); } },
        { "string then int", [] { Console().RegisterStringVariable(TEXT("Test.Clash"), TEXT(""), TEXT(""), 0); },
            [] { TConsoleVariableRegistrant<int32> Holder(TEXT("Test.Clash"), 1, TEXT(""), 0); } },
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EXIT(
            {
                Case.First();
                Case.Second();
            },
            testing::ExitedWithCode(3), "Console object named 'Test.Clash' can't be replaced with the new one of different type!")
            << Case.Label;
    }
}

// The player controller's input: the input stack and its evaluation, ignore counters and
// cinematic mode, the viewport entry points with click, hover and touch dispatch, screen
// traces and projections. A local player looks from the origin along +X through a 200 x 100
// viewport; world traces are answered by a scripted query interface.
#include "EngineTestSupport.h"
#include "PlayerTestSupport.h"
#include "../Components/ScriptedCollisionQuery.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/InputComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/EngineViewport.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Level.h"
#include "Engine/LevelScriptActor.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerInput.h"
#include "UObject/ReflectionTraits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace InputTest
{
    // Everything the dispatches under test raise, in order.
    std::vector<std::string>& Events()
    {
        // The list is static and lives for the whole run, so the fixture's SetUp clears it before
        // every test; expectations compare the whole list, so both the order and the count of
        // dispatched events matter.
        static std::vector<std::string> List;
        return List;
    }
    void Note(const std::string& Event) { Events().push_back(Event); }
}

// A controller whose view point is fixed at the origin, looking along +X.
class AInputTestController : public APlayerController
{
    VT_DECLARE_CLASS(AInputTestController, APlayerController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AInputTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Pinning the view point at the origin, looking along +X, keeps deprojection independent of
    // any pawn or camera manager, so the centre pixel (100, 50) of the 200 x 100 viewport maps to
    // a ray straight along +X.
    void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const override
    {
        OutLocation = FVector(0.f, 0.f, 0.f);
        OutRotation = FRotator(0.f, 0.f, 0.f);
    }
};
VT_IMPLEMENT_CLASS(AInputTestController, UObject)

// An actor that notes its cursor and touch script events under its label.
class AInputTestActor : public AActor
{
    VT_DECLARE_CLASS(AInputTestActor, AActor, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit AInputTestActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Actor-level events are written as "<Label>.<Event>", while listener events use the
    // component's name, so one expected list can tell owner notifications from component
    // notifications.
    void ReceiveActorBeginCursorOver() override { InputTest::Note(Label + ".BeginCursorOver"); }
    void ReceiveActorEndCursorOver() override { InputTest::Note(Label + ".EndCursorOver"); }
    void ReceiveActorOnClicked() override { InputTest::Note(Label + ".Clicked"); }
    void ReceiveActorOnReleased() override { InputTest::Note(Label + ".Released"); }
    void ReceiveActorOnInputTouchBegin(ETouchIndex::Type Finger) override { Touch("TouchBegin", Finger); }
    void ReceiveActorOnInputTouchEnd(ETouchIndex::Type Finger) override { Touch("TouchEnd", Finger); }
    void ReceiveActorOnInputTouchEnter(ETouchIndex::Type Finger) override { Touch("TouchEnter", Finger); }
    void ReceiveActorOnInputTouchLeave(ETouchIndex::Type Finger) override { Touch("TouchLeave", Finger); }
    // Empty until MakeActor sets it, so an actor spawned any other way would write events starting
    // with a bare dot.
    std::string Label;

private:
    void Touch(const char* Event, ETouchIndex::Type Finger)
    {
        // The finger is printed as its integer value; touch index 10 on actor "A" gives
        // "A.TouchBegin(10)".
        InputTest::Note(Label + "." + Event + "(" + std::to_string(int(Finger)) + ")");
    }
};
VT_IMPLEMENT_CLASS(AInputTestActor, UObject)

// Bound to components' script events: notes the event with the component's name.
class UInputTestListener : public UObject
{
    VT_DECLARE_CLASS(UInputTestListener, UObject, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit UInputTestListener(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // These are reached only through the dynamic delegates that Listen binds by function name, so
    // each name must match a VT_FUNCTION registration below.
    void BeginCursorOver(UPrimitiveComponent* C) { Note("BeginCursorOver", C); }
    void EndCursorOver(UPrimitiveComponent* C) { Note("EndCursorOver", C); }
    void Clicked(UPrimitiveComponent* C) { Note("Clicked", C); }
    void Released(UPrimitiveComponent* C) { Note("Released", C); }
    void TouchBegin(uint8 Finger, UPrimitiveComponent* C) { Note("TouchBegin", C, Finger); }
    void TouchEnd(uint8 Finger, UPrimitiveComponent* C) { Note("TouchEnd", C, Finger); }
    void TouchEnter(uint8 Finger, UPrimitiveComponent* C) { Note("TouchEnter", C, Finger); }
    void TouchLeave(uint8 Finger, UPrimitiveComponent* C) { Note("TouchLeave", C, Finger); }

private:
    // The default of -1 marks cursor events, which get no finger suffix; touch handlers widen a
    // uint8, so their finger is never negative. For example, Clicked on "Hovered" gives
    // "Hovered.Clicked", and TouchEnd with finger 1 on "Second" gives "Second.TouchEnd(1)".
    static void Note(const char* Event, UPrimitiveComponent* C, int32 Finger = -1)
    {
        std::string Text = std::string(C != nullptr ? Utf8(*C->GetName()) : "null") + "." + Event;
        if (Finger >= 0)
        {
            Text += "(" + std::to_string(Finger) + ")";
        }
        InputTest::Note(Text);
    }
};
// Each registration names a reflected function followed by its parameter names; the touch entries
// list Finger before C, in the same order as the C++ parameter lists.
VT_IMPLEMENT_CLASS(UInputTestListener, UObject,
    VT_FUNCTION(BeginCursorOver, 0, "C")
    VT_FUNCTION(EndCursorOver, 0, "C")
    VT_FUNCTION(Clicked, 0, "C")
    VT_FUNCTION(Released, 0, "C")
    VT_FUNCTION(TouchBegin, 0, "Finger", "C")
    VT_FUNCTION(TouchEnd, 0, "Finger", "C")
    VT_FUNCTION(TouchEnter, 0, "Finger", "C")
    VT_FUNCTION(TouchLeave, 0, "Finger", "C"))

// A HUD whose hit boxes take every click and cover the whole screen when asked to.
class AInputTestHUD : public AHUD
{
    VT_DECLARE_CLASS(AInputTestHUD, AHUD, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AInputTestHUD(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Ignores the position and the event type and claims the click exactly while bTakesClicks is
    // set, so the click tests can switch HUD consumption on and off.
    bool UpdateAndDispatchHitBoxClickEvents(FVector2D, EInputEvent) override { return bTakesClicks; }
    // Reports a hit box only when the screen is covered and the caller is consuming input; the
    // cursor hit test relies on this to answer false without tracing.
    bool IsHitBoxAtCoordinates(FVector2D, bool bConsumingInput) const override { return bCoversScreen && bConsumingInput; }
    // Both flags start false, so a freshly spawned HUD takes no clicks and covers nothing.
    bool bTakesClicks = false;
    bool bCoversScreen = false;
};
VT_IMPLEMENT_CLASS(AInputTestHUD, UObject)

namespace
{
    using FEvents = std::vector<std::string>;

    class PlayerControllerInputTest : public PlayerTest::PlayerTestBase
    {
    protected:
        // The base SetUp comes first because the query scope is built for its World; the scope
        // keeps a raw pointer to Query, so Query must outlive it.
        void SetUp() override
        {
            PlayerTest::PlayerTestBase::SetUp();
            InputTest::Events().clear();
            Query = std::make_unique<FScriptedCollisionQuery>();
            QueryScope = std::make_unique<FScopedCollisionQuery>(World, Query.get());
        }

        // Teardown runs in the reverse order of SetUp: the scope goes before the query it points
        // to, and the client's viewport pointer is cleared before the viewport is deleted, so the
        // client never refers to freed memory while the base teardown runs.
        void TearDown() override
        {
            QueryScope.reset();
            Query.reset();
            // Both pointers are set only when a test built a local player; a test may already have
            // cleared the client's pointer itself.
            if (Viewport != nullptr && ViewportClient != nullptr)
            {
                ViewportClient->Viewport = nullptr;
            }
            // Deleting a null pointer does nothing, so tests that only used non-local controllers
            // also reach this point.
            delete Viewport;
            Viewport = nullptr;
            PlayerTest::PlayerTestBase::TearDown();
        }

        // A controller with a player input object; with bLocal, a local player on a 200 x 100
        // viewport drives it.
        AInputTestController* MakeController(bool bLocal = true)
        {
            AInputTestController* Controller = Spawn<AInputTestController>();
            EXPECT_NE(Controller, nullptr);
            // The player input is created with the controller as its outer; the later tests show
            // that key, axis, motion and touch handling return false without it.
            Controller->PlayerInput = NewObject<UPlayerInput>(Controller);
            if (bLocal)
            {
                ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject());
                ViewportClient = NewObject<UGameViewportClient>(GetTransientPackageObject());
                // The fixture owns the viewport through this raw pointer and deletes it in
                // TearDown.
                Viewport = new FEngineViewport(ViewportClient, 200, 100, 2);
                ViewportClient->Viewport = Viewport;
                ViewportClient->World = World;
                Local->ViewportClient = ViewportClient;
                // An origin of (0, 0) and a size of (1, 1) give this player the whole viewport, so
                // screen coordinates span the full 200 x 100 pixels.
                Local->ScreenOrigin = FVector2D(0.f, 0.f);
                Local->ScreenSize = FVector2D(1.f, 1.f);
                // The controller and the local player are linked in both directions; the viewport
                // queries in the tests reach the viewport through Player and its client.
                Local->PlayerController = Controller;
                Controller->Player = Local;
            }
            return Controller;
        }

        UInputComponent* MakeInput(UObject* Outer, const TCHAR* Name, int32 Priority, bool bBlock = false)
        {
            // The given name becomes the object's name, which StackNames reports and which
            // FindObject uses to find an earlier push.
            UInputComponent* Component = NewObject<UInputComponent>(Outer, UInputComponent::StaticClass(), FName(Name));
            Component->Priority = Priority;
            Component->bBlockInput = bBlock;
            return Component;
        }

        // A primitive component named Name owned by a labelled actor.
        UPrimitiveComponent* MakePrimitive(AInputTestActor* Owner, const TCHAR* Name)
        {
            return NewObject<UPrimitiveComponent>(Owner, UPrimitiveComponent::StaticClass(), FName(Name));
        }
        AInputTestActor* MakeActor(const char* Label)
        {
            AInputTestActor* Actor = Spawn<AInputTestActor>();
            Actor->Label = Label;
            return Actor;
        }

        // Binds every cursor and touch event of Component to the listener.
        void Listen(UPrimitiveComponent* Component)
        {
            // One listener is created lazily and shared by every component bound during a test.
            if (Listener == nullptr)
            {
                Listener = NewObject<UInputTestListener>(GetTransientPackageObject());
            }
            // The delegate stores the listener's object index, serial number and function name
            // instead of a pointer, so it finds the listener through its weak identity when it
            // fires.
            const FWeakObjectPtr Weak(Listener);
            auto Bind = [&](FDynamicMulticastDelegate& Event, const TCHAR* Function) {
                Event.InvocationList.Add(FDynamicDelegate(Weak.GetObjectIndex(), Weak.GetSerialNumber(), FName(Function)));
            };
            Bind(Component->OnBeginCursorOver, TEXT("BeginCursorOver"));
            Bind(Component->OnEndCursorOver, TEXT("EndCursorOver"));
            Bind(Component->OnClicked, TEXT("Clicked"));
            Bind(Component->OnReleased, TEXT("Released"));
            Bind(Component->OnInputTouchBegin, TEXT("TouchBegin"));
            Bind(Component->OnInputTouchEnd, TEXT("TouchEnd"));
            Bind(Component->OnInputTouchEnter, TEXT("TouchEnter"));
            Bind(Component->OnInputTouchLeave, TEXT("TouchLeave"));
        }

        // The scripted world answers every ray with a blocking hit on Component (none: no hit).
        void AimAt(UPrimitiveComponent* Component)
        {
            // Emptying first makes each call replace the script instead of adding to it; with null
            // nothing is added and every trace misses.
            Query->RaycastHits.Empty();
            if (Component != nullptr)
            {
                FHitResult Hit;
                Hit.bBlockingHit = true;
                Hit.Component = Component;
                // The hit also names the owner, so actor-level events reach AInputTestActor
                // alongside the component's delegates.
                Hit.Actor = Component->GetOwner();
                Query->RaycastHits.Add(Hit);
            }
        }

        // Reports the names of the raw component array that GatherInputStack fills, bottom first.
        static std::vector<std::string> StackNames(const TArray<UInputComponent*>& Stack)
        {
            std::vector<std::string> Names;
            for (UInputComponent* Component : Stack)
            {
                Names.push_back(Utf8(*Component->GetName()));
            }
            return Names;
        }
        // Reports the controller's own stack of weak pointers; an entry whose component is gone
        // shows as "stale", so a test can see whether the stack dropped it.
        static std::vector<std::string> StackNames(const TArray<TWeakObjectPtr<UInputComponent>>& Stack)
        {
            std::vector<std::string> Names;
            for (const TWeakObjectPtr<UInputComponent>& Entry : Stack)
            {
                Names.push_back(Entry.Get() != nullptr ? Utf8(*Entry.Get()->GetName()) : "stale");
            }
            return Names;
        }

        std::unique_ptr<FScriptedCollisionQuery> Query;
        std::unique_ptr<FScopedCollisionQuery> QueryScope;
        UGameViewportClient* ViewportClient = nullptr;
        FEngineViewport* Viewport = nullptr;
        UInputTestListener* Listener = nullptr;
    };
}

// ---- the input stack ----

TEST_F(PlayerControllerInputTest, PushedComponentsGoAboveLowerOrEqualPriorities)
{
    struct FPush
    {
        const TCHAR* Name;
        int32 Priority;
    };
    struct FCase
    {
        const char* Label;
        std::vector<FPush> Pushes;
        std::vector<std::string> Expected;  // bottom first
    };
    // Example for "between two": A(0) and then B(5) give A, B; C(3) goes above A, whose priority
    // is lower, but below B, giving A, C, B from the bottom.
    const FCase Cases[] = {
        {"equal priorities: the later is above", {{TEXT("A"), 0}, {TEXT("B"), 0}}, {"A", "B"}},
        {"lower priority goes below", {{TEXT("A"), 1}, {TEXT("B"), 0}}, {"B", "A"}},
        {"between two", {{TEXT("A"), 0}, {TEXT("B"), 5}, {TEXT("C"), 3}}, {"A", "C", "B"}},
        {"below everything", {{TEXT("A"), 2}, {TEXT("B"), 3}, {TEXT("C"), -1}}, {"C", "A", "B"}},
        {"a re-push moves instead of duplicating", {{TEXT("A"), 0}, {TEXT("B"), 0}, {TEXT("A"), 0}}, {"B", "A"}},
    };
    // A fresh controller without a local player is built for each case, so no stack carries over
    // between cases.
    for (const FCase& Case : Cases)
    {
        AInputTestController* Controller = MakeController(false);
        for (const FPush& Push : Case.Pushes)
        {
            // A repeated name finds the component already pushed, so the same object goes onto the
            // stack again; the last case expects it to move to the top of its priority band rather
            // than appear twice.
            UInputComponent* Existing = FindObject<UInputComponent>(Controller, Push.Name);
            Controller->AddInputComponentToStack(Existing != nullptr ? Existing
                                                                     : MakeInput(Controller, Push.Name, Push.Priority));
        }
        EXPECT_EQ(StackNames(Controller->InputComponentStack), Case.Expected) << Case.Label;
    }
}

TEST_F(PlayerControllerInputTest, StaleEntriesAreDroppedAndRemovalClearsBindingValues)
{
    AInputTestController* Controller = MakeController(false);
    UInputComponent* A = MakeInput(Controller, TEXT("A"), 0);
    UInputComponent* B = MakeInput(Controller, TEXT("B"), 1);
    Controller->AddInputComponentToStack(A);
    Controller->AddInputComponentToStack(B);
    // Pushing null is expected to leave the stack unchanged.
    Controller->AddInputComponentToStack(nullptr);
    EXPECT_EQ(StackNames(Controller->InputComponentStack), (FEvents{"A", "B"}));

    // A destroyed component's entry goes when the search walks past it.
    B->MarkPendingKill();
    Controller->AddInputComponentToStack(MakeInput(Controller, TEXT("C"), 0));
    EXPECT_EQ(StackNames(Controller->InputComponentStack), (FEvents{"A", "C"}));

    // The axis value is set to 3 so the test can see that a successful removal resets binding
    // values.
    A->BindAxis(FName(TEXT("Turn")), Controller, &APlayerController::AddYawInput).AxisValue = 3.f;
    // Removing null, or a component that was never pushed, returns false and must not touch A's
    // binding value.
    EXPECT_FALSE(Controller->RemoveInputComponentFromStack(nullptr));
    EXPECT_FALSE(Controller->RemoveInputComponentFromStack(MakeInput(Controller, TEXT("D"), 0)));
    EXPECT_FLOAT_EQ(A->GetAxisValue(FName(TEXT("Turn"))), 3.f);
    // Only an actual removal returns true and clears the value; a second removal of the same
    // component returns false.
    EXPECT_TRUE(Controller->RemoveInputComponentFromStack(A));
    EXPECT_FLOAT_EQ(A->GetAxisValue(FName(TEXT("Turn"))), 0.f);
    EXPECT_FALSE(Controller->RemoveInputComponentFromStack(A));
    EXPECT_EQ(StackNames(Controller->InputComponentStack), (FEvents{"C"}));
}

TEST_F(PlayerControllerInputTest, GatheredStackRunsPawnLevelScriptControllerThenPushed)
{
    AInputTestController* Controller = MakeController(false);
    APawn* Pawn = Spawn<APlayerTestPawn>();
    Controller->Possess(Pawn);
    ASSERT_EQ(Controller->GetPawn(), Pawn);
    Pawn->InputComponent = MakeInput(Pawn, TEXT("PawnInput"), 0);
    // This component is never assigned as the pawn's InputComponent, yet the expected gathered
    // order includes it right after PawnInput.
    MakeInput(Pawn, TEXT("PawnExtra"), 0);
    ALevelScriptActor* Script = Spawn<ALevelScriptActor>();
    Script->InputComponent = MakeInput(Script, TEXT("ScriptInput"), 0);
    World->PersistentLevel->LevelScriptActor = Script;
    // Adding the level only when it is absent keeps it from appearing twice in World->Levels, so
    // its script actor's input is gathered once.
    if (!World->Levels.Contains(World->PersistentLevel))
    {
        World->Levels.Add(World->PersistentLevel);
    }
    // Creating the controller's own component names it PC_InputComponent0, the name the expected
    // list uses.
    Controller->CreateInputComponent();
    ASSERT_NE(Controller->InputComponent, nullptr);
    Controller->AddInputComponentToStack(MakeInput(Controller, TEXT("Pushed"), 0));

    TArray<UInputComponent*> Stack;
    Controller->GatherInputStack(Stack);
    EXPECT_EQ(StackNames(Stack),
              (FEvents{"PawnInput", "PawnExtra", "ScriptInput", "PC_InputComponent0", "Pushed"}));

    // Each source leaves when its input is switched off.
    Pawn->DisableInput(Controller);
    // The level script actor is switched off with a null controller, while the pawn and the
    // controller pass the controller.
    Script->DisableInput(nullptr);
    Controller->DisableInput(Controller);
    Stack.Empty();
    Controller->GatherInputStack(Stack);
    EXPECT_EQ(StackNames(Stack), (FEvents{"Pushed"}));
    // Clearing the pointer keeps the persistent level from referring to this script actor after
    // the test.
    World->PersistentLevel->LevelScriptActor = nullptr;
}

// The inactive state's spectator axes feed the look input; a blocking component above them
// shuts them off, and ignored look input is dropped after the evaluation.
TEST_F(PlayerControllerInputTest, StackEvaluationFeedsLookInputUntilBlockedOrIgnored)
{
    AInputTestController* Controller = MakeController();
    // Turn maps MouseX at scale 1 and LookUp maps MouseY at scale -1, so moving the mouse down is
    // expected to give negative pitch.
    Controller->PlayerInput->AddAxisMapping({FName(TEXT("Spectator_Turn")), EKeys::MouseX, 1.f});
    Controller->PlayerInput->AddAxisMapping({FName(TEXT("Spectator_LookUp")), EKeys::MouseY, -1.f});
    Controller->InputYawScale = 2.5f;
    Controller->InputPitchScale = 1.f;
    // Entering the inactive state is expected to create the inactive-state component and push it
    // as the only entry of the stack.
    Controller->SwitchState(AController::NAME_Inactive());
    ASSERT_NE(Controller->InactiveStateInputComponent, nullptr);
    EXPECT_EQ(StackNames(Controller->InputComponentStack), (FEvents{"PC_InactiveStateInputComponent0"}));

    // Worked numbers: the MouseX inputs 3 and 1 add up to 4, which at yaw scale 2.5 gives 10;
    // MouseY 2 at mapping scale -1 and pitch scale 1 gives -2.
    EXPECT_TRUE(Controller->HandleAxis(EKeys::MouseX, 3.f, 0.1f));
    EXPECT_TRUE(Controller->HandleAxis(EKeys::MouseX, 1.f, 0.1f));
    EXPECT_TRUE(Controller->HandleAxis(EKeys::MouseY, 2.f, 0.1f));
    Controller->RunInputStack(0.1f, false);
    EXPECT_FLOAT_EQ(Controller->PendingRotationInput.Yaw, 10.f);
    EXPECT_FLOAT_EQ(Controller->PendingRotationInput.Pitch, -2.f);

    // Paused: bindings that do not run while paused are skipped.
    Controller->PendingRotationInput = FRotator(0.f, 0.f, 0.f);
    Controller->HandleAxis(EKeys::MouseX, 1.f, 0.1f);
    Controller->RunInputStack(0.1f, true);
    EXPECT_FLOAT_EQ(Controller->PendingRotationInput.Yaw, 0.f);

    // Priority 10 puts the blocker above the inactive-state component, and because it blocks
    // input, the spectator axes below it receive nothing.
    UInputComponent* Blocker = MakeInput(Controller, TEXT("Blocker"), 10, true);
    Controller->AddInputComponentToStack(Blocker);
    Controller->HandleAxis(EKeys::MouseX, 1.f, 0.1f);
    Controller->RunInputStack(0.1f, false);
    EXPECT_FLOAT_EQ(Controller->PendingRotationInput.Yaw, 0.f);
    Controller->RemoveInputComponentFromStack(Blocker);

    // A yaw of 7 is seeded first, so the zero result shows that ignored look input also discards
    // rotation already pending, not only this frame's input.
    Controller->PendingRotationInput = FRotator(0.f, 7.f, 0.f);
    Controller->SetIgnoreLookInput(true);
    Controller->HandleAxis(EKeys::MouseX, 1.f, 0.1f);
    Controller->RunInputStack(0.1f, false);
    EXPECT_TRUE(Controller->PendingRotationInput.IsZero());

    // Leaving the inactive state takes the component off the stack and destroys it.
    UInputComponent* Inactive = Controller->InactiveStateInputComponent;
    Controller->SwitchState(APlayerController::NAME_Spectating());
    EXPECT_EQ(Controller->InactiveStateInputComponent, nullptr);
    EXPECT_TRUE(Inactive->IsPendingKill());
    EXPECT_EQ(Controller->InputComponentStack.Num(), 0);
}

// ---- ignore counters and cinematic mode ----

TEST_F(PlayerControllerInputTest, IgnoreCountersNeverGoBelowZero)
{
    struct FCase
    {
        const char* Label;
        std::vector<bool> Calls;
        uint8 ExpectedCount;
    };
    // Traces: two true calls and then one false go 1, 2, 1; a false call at zero stays 0 and the
    // following true call makes 1.
    const FCase Cases[] = {
        {"false at zero stays zero", {false, false}, 0},
        {"two true, one false still ignores", {true, true, false}, 1},
        {"balanced", {true, false}, 0},
        {"false first does not bank credit", {false, true}, 1},
    };
    for (const FCase& Case : Cases)
    {
        AInputTestController* Controller = MakeController(false);
        for (bool bCall : Case.Calls)
        {
            Controller->SetIgnoreLookInput(bCall);
            // The look counter moves through SetIgnoreLookInput and the move counter through
            // ClientIgnoreMoveInput, so both are expected to reach the same count.
            Controller->ClientIgnoreMoveInput(bCall);
        }
        EXPECT_EQ(Controller->LookInputBlockCount, Case.ExpectedCount) << Case.Label;
        EXPECT_EQ(Controller->MoveInputBlockCount, Case.ExpectedCount) << Case.Label;
        EXPECT_EQ(Controller->IsLookInputIgnored(), Case.ExpectedCount > 0) << Case.Label;

        // Ignored look input adds nothing; the scales apply otherwise.
        Controller->InputRollScale = 2.f;
        Controller->AddRollInput(1.f);
        EXPECT_FLOAT_EQ(Controller->PendingRotationInput.Roll, Case.ExpectedCount > 0 ? 0.f : 2.f) << Case.Label;
        // A reset zeroes both counters whatever their values were.
        Controller->ResetIgnoreInputFlags();
        EXPECT_EQ(Controller->LookInputBlockCount, 0) << Case.Label;
        EXPECT_EQ(Controller->MoveInputBlockCount, 0) << Case.Label;
    }
}

TEST_F(PlayerControllerInputTest, CinematicModeHoldsOneBlockAndDrivesPawnAndHUD)
{
    AInputTestController* Controller = MakeController(false);
    APawn* Pawn = Spawn<APlayerTestPawn>();
    Controller->Possess(Pawn);
    Controller->MyHUD = Spawn<AHUD>();
    ASSERT_NE(Controller->MyHUD, nullptr);
    // One move block is already held before cinematic mode starts, so the counts below show
    // cinematic mode's block on top of it.
    Controller->SetIgnoreMoveInput(true);

    // Enabling twice adds a single block: move goes from 1 to 2 and look from 0 to 1, not to 3 and
    // 2.
    Controller->SetCinematicMode(true, true, true, true, true);
    Controller->SetCinematicMode(true, true, true, true, true);
    EXPECT_TRUE(Controller->bCinematicMode);
    EXPECT_EQ(Controller->MoveInputBlockCount, 2);
    EXPECT_EQ(Controller->LookInputBlockCount, 1);
    EXPECT_TRUE(Pawn->bHidden);
    EXPECT_FALSE(Controller->MyHUD->bShowHUD);

    // Leaving cinematic mode takes back only its own block, so the earlier move block remains and
    // move ends at 1, look at 0.
    Controller->SetCinematicMode(false, false, true, true, true);
    EXPECT_FALSE(Controller->bCinematicMode);
    EXPECT_EQ(Controller->MoveInputBlockCount, 1);
    EXPECT_EQ(Controller->LookInputBlockCount, 0);
    EXPECT_FALSE(Pawn->bHidden);
    EXPECT_TRUE(Controller->MyHUD->bShowHUD);

    // Without bHidePlayer the pawn is left alone; without bAffectsHUD the HUD is.
    Controller->SetCinematicMode(true, false, false, false, false);
    EXPECT_FALSE(Pawn->bHidden);
    EXPECT_TRUE(Controller->MyHUD->bShowHUD);
    EXPECT_EQ(Controller->MoveInputBlockCount, 1);
}

// ---- touch ----

// The platform's touch index is outside input: an index past the tracked ones is refused
// before anything is recorded or dispatched.
TEST_F(PlayerControllerInputTest, TouchIndexElevenIsRefusedWithALogLine)
{
    AInputTestController* Controller = MakeController();
    Controller->bEnableTouchEvents = true;
    Controller->bEnableTouchOverEvents = true;
    AInputTestActor* Actor = MakeActor("A");
    UPrimitiveComponent* Target = MakePrimitive(Actor, TEXT("Target"));
    AimAt(Target);

    ActorTest::FScopedLogLines Log;
    // The indexes 11, 12 and the largest uint32 are each refused and each write one "out of range"
    // log line, three in all.
    for (uint32 Index : {11u, 12u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(Controller->RouteTouch(Index, ETouchType::Began, FVector2D(100.f, 50.f))) << Index;
    }
    EXPECT_EQ(Log.CountContaining(TEXT("out of range")), 3);
    EXPECT_TRUE(InputTest::Events().empty());
    // No raycast ran, so the refusal happens before any trace or dispatch.
    EXPECT_EQ(Query->RaycastCalls, 0);

    float X = -1.f;
    float Y = -1.f;
    bool bPressed = true;
    // Asking for an index that is not tracked writes zero and false into the outputs rather than
    // leaving the preset -1 and true.
    Controller->GetInputTouchState(11, X, Y, bPressed);
    EXPECT_EQ(X, 0.f);
    EXPECT_EQ(Y, 0.f);
    EXPECT_FALSE(bPressed);

    // The last tracked index works.
    EXPECT_TRUE(Controller->RouteTouch(10, ETouchType::Began, FVector2D(30.f, 40.f)));
    Controller->GetInputTouchState(10, X, Y, bPressed);
    EXPECT_EQ(X, 30.f);
    EXPECT_EQ(Y, 40.f);
    EXPECT_TRUE(bPressed);
    EXPECT_EQ(Controller->TouchedPrimitives[10].Get(), Target);
    EXPECT_EQ(InputTest::Events(), (FEvents{"A.TouchBegin(10)", "A.TouchEnter(10)"}));
}

TEST_F(PlayerControllerInputTest, TouchBeganOnOneComponentAndEndedOnAnother)
{
    AInputTestController* Controller = MakeController();
    Controller->bEnableTouchEvents = true;
    Controller->bEnableTouchOverEvents = true;
    UPrimitiveComponent* First = MakePrimitive(MakeActor("A"), TEXT("First"));
    UPrimitiveComponent* Second = MakePrimitive(MakeActor("B"), TEXT("Second"));
    Listen(First);
    Listen(Second);

    // A touch that begins notifies the actor and then the component for TouchBegin, and then in
    // the same order for TouchEnter.
    AimAt(First);
    EXPECT_TRUE(Controller->RouteTouch(1, ETouchType::Began, FVector2D(20.f, 20.f)));
    EXPECT_EQ(InputTest::Events(), (FEvents{"A.TouchBegin(1)", "First.TouchBegin(1)", "A.TouchEnter(1)",
                                            "First.TouchEnter(1)"}));
    InputTest::Events().clear();

    // A move over another component raises nothing here and leaves First as the finger's touched
    // primitive.
    AimAt(Second);
    EXPECT_TRUE(Controller->RouteTouch(1, ETouchType::Moved, FVector2D(150.f, 20.f)));
    EXPECT_TRUE(InputTest::Events().empty());
    EXPECT_EQ(Controller->TouchedPrimitives[1].Get(), First);

    // The end over Second sends TouchEnd to B and Second, then leaves First (component before
    // actor), enters B and Second (actor before component), and finally leaves Second because the
    // finger lifts; the slot is cleared afterwards.
    EXPECT_TRUE(Controller->RouteTouch(1, ETouchType::Ended, FVector2D(150.f, 20.f)));
    EXPECT_EQ(InputTest::Events(),
              (FEvents{"B.TouchEnd(1)", "Second.TouchEnd(1)", "First.TouchLeave(1)", "A.TouchLeave(1)",
                       "B.TouchEnter(1)", "Second.TouchEnter(1)", "Second.TouchLeave(1)", "B.TouchLeave(1)"}));
    EXPECT_EQ(Controller->TouchedPrimitives[1].Get(), nullptr);
}

// ---- clicks and hovering ----

TEST_F(PlayerControllerInputTest, ClickDispatchUsesTheHoveredComponentOrATrace)
{
    AInputTestController* Controller = MakeController();
    Controller->bEnableClickEvents = true;
    UPrimitiveComponent* Hovered = MakePrimitive(MakeActor("A"), TEXT("Hovered"));
    UPrimitiveComponent* Traced = MakePrimitive(MakeActor("B"), TEXT("Traced"));
    Listen(Hovered);
    Listen(Traced);
    // The cursor sits at the centre of the 200 x 100 viewport.
    Viewport->SetMousePos(FIntPoint(100, 50));
    AimAt(Traced);

    // With mouse-over events the hover trace already found the component.
    Controller->bEnableMouseOverEvents = true;
    Controller->HoveredPrimitive = Hovered;
    EXPECT_TRUE(Controller->HandleKey(EKeys::LeftMouseButton, IE_Pressed, 1.f));
    EXPECT_EQ(Query->RaycastCalls, 0);
    EXPECT_EQ(InputTest::Events(), (FEvents{"A.Clicked", "Hovered.Clicked"}));
    InputTest::Events().clear();

    // Without mouse-over events the release runs one trace on the current click channel, tagged
    // ClickableTrace and tracing complex geometry, and the traced component gets Released.
    Controller->bEnableMouseOverEvents = false;
    EXPECT_TRUE(Controller->HandleKey(EKeys::LeftMouseButton, IE_Released, 0.f));
    EXPECT_EQ(Query->RaycastCalls, 1);
    EXPECT_EQ(Query->LastChannel, ECollisionChannel(Controller->CurrentClickTraceChannel));
    EXPECT_EQ(Query->LastParams.TraceTag, FName(TEXT("ClickableTrace")));
    EXPECT_TRUE(Query->LastParams.bTraceComplex);
    EXPECT_EQ(InputTest::Events(), (FEvents{"B.Released", "Traced.Released"}));
    InputTest::Events().clear();

    // A HUD hit box that takes the click keeps it from the component.
    AInputTestHUD* HUD = Spawn<AInputTestHUD>();
    HUD->bTakesClicks = true;
    Controller->MyHUD = HUD;
    EXPECT_TRUE(Controller->HandleKey(EKeys::LeftMouseButton, IE_DoubleClick, 1.f));
    EXPECT_TRUE(InputTest::Events().empty());

    // No position: no click; without a player input nothing is handled.
    Viewport->ClearMousePos();
    HUD->bTakesClicks = false;
    Controller->HandleKey(EKeys::LeftMouseButton, IE_Pressed, 1.f);
    EXPECT_TRUE(InputTest::Events().empty());
    // Without a player input the controller does not handle the key at all.
    Controller->PlayerInput = nullptr;
    EXPECT_FALSE(Controller->HandleKey(EKeys::LeftMouseButton, IE_Pressed, 1.f));
}

TEST_F(PlayerControllerInputTest, CursorMovesRaiseOwnerEventsOnlyBetweenDifferentOwners)
{
    AInputTestActor* OwnerA = MakeActor("A");
    UPrimitiveComponent* A1 = MakePrimitive(OwnerA, TEXT("A1"));
    UPrimitiveComponent* A2 = MakePrimitive(OwnerA, TEXT("A2"));
    UPrimitiveComponent* B1 = MakePrimitive(MakeActor("B"), TEXT("B1"));
    for (UPrimitiveComponent* Component : {A1, A2, B1})
    {
        Listen(Component);
    }
    struct FCase
    {
        UPrimitiveComponent* Old;
        UPrimitiveComponent* New;
        FEvents Expected;
    };
    // Moving within one owner raises only component events; moving between owners ends the old
    // component, then the old owner, then begins the new owner, then the new component; a null
    // side raises nothing for that side.
    const FCase Cases[] = {
        {A1, A1, {}},
        {A1, A2, {"A1.EndCursorOver", "A2.BeginCursorOver"}},
        {A1, B1, {"A1.EndCursorOver", "A.EndCursorOver", "B.BeginCursorOver", "B1.BeginCursorOver"}},
        {nullptr, A1, {"A.BeginCursorOver", "A1.BeginCursorOver"}},
        {B1, nullptr, {"B1.EndCursorOver", "B.EndCursorOver"}},
    };
    for (const FCase& Case : Cases)
    {
        InputTest::Events().clear();
        UPrimitiveComponent::DispatchMouseOverEvents(Case.Old, Case.New);
        EXPECT_EQ(InputTest::Events(), Case.Expected);
    }

    // A pending-kill component and an owner that may not be notified hear nothing.
    InputTest::Events().clear();
    A1->MarkPendingKill();
    OwnerA->MarkPendingKill();
    UPrimitiveComponent::DispatchMouseOverEvents(A1, B1);
    EXPECT_EQ(InputTest::Events(), (FEvents{"B.BeginCursorOver", "B1.BeginCursorOver"}));
}

TEST_F(PlayerControllerInputTest, MouseOverTickTracksTheHoveredComponent)
{
    AInputTestController* Controller = MakeController();
    Controller->bEnableMouseOverEvents = true;
    UPrimitiveComponent* Target = MakePrimitive(MakeActor("A"), TEXT("Target"));
    // The cursor is placed at (60, 40); the scripted query answers every ray the same way whatever
    // the position.
    Viewport->SetMousePos(FIntPoint(60, 40));

    AimAt(Target);
    // Ticking with mouse-over events traces under the cursor, records the hit component as hovered
    // and notifies the actor; Target has no listener, so only the actor's event appears.
    Controller->TickInput(0.1f, false);
    EXPECT_EQ(Controller->HoveredPrimitive.Get(), Target);
    EXPECT_EQ(InputTest::Events(), (FEvents{"A.BeginCursorOver"}));

    // Once the trace misses, the next tick clears the hovered component and ends the cursor-over
    // on the actor.
    AimAt(nullptr);
    Controller->TickInput(0.1f, false);
    EXPECT_EQ(Controller->HoveredPrimitive.Get(), nullptr);
    EXPECT_EQ(InputTest::Events(), (FEvents{"A.BeginCursorOver", "A.EndCursorOver"}));
}

// ---- screen traces and projections ----

TEST_F(PlayerControllerInputTest, ScreenPositionsDeprojectThroughThePlayersView)
{
    AInputTestController* Controller = MakeController();
    FVector Origin;
    FVector Direction;
    // The centre pixel deprojects straight along +X, from an origin on that axis a little ahead of
    // the view point.
    ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(100.f, 50.f, Origin, Direction));
    EXPECT_NEAR(Direction.X, 1.f, 1e-4f);
    EXPECT_NEAR(Direction.Y, 0.f, 1e-4f);
    EXPECT_NEAR(Direction.Z, 0.f, 1e-4f);
    EXPECT_NEAR(Origin.Y, 0.f, 1e-3f);
    EXPECT_GT(Origin.X, 0.f);

    // Left edge of a 90 degree horizontal field of view: 45 degrees to the left; the top edge
    // of the 2:1 view looks up.
    ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(0.f, 50.f, Origin, Direction));
    EXPECT_NEAR(Direction.X, 0.7071f, 1e-3f);
    EXPECT_NEAR(Direction.Y, -0.7071f, 1e-3f);
    ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(100.f, 0.f, Origin, Direction));
    EXPECT_GT(Direction.Z, 0.f);

    // Projection is the inverse.
    const FVector Cases[] = {FVector(1000.f, 0.f, 0.f), FVector(500.f, -200.f, 100.f), FVector(300.f, 250.f, -50.f)};
    for (const FVector& Point : Cases)
    {
        FVector2D Screen;
        ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(Point, Screen));
        ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(Screen.X, Screen.Y, Origin, Direction));
        const FVector ToPoint = Point - Origin;
        // The | operator is FVector's dot product, so Along is the distance along the ray to the
        // foot of the perpendicular.
        const float Along = ToPoint | Direction;
        EXPECT_NEAR((ToPoint - Direction * Along).Size(), 0.f, ToPoint.Size() * 0.01f) << Point.X;
    }
    FVector2D Behind;
    // A point behind the view, at negative X, does not project.
    EXPECT_FALSE(Controller->ProjectWorldLocationToScreen(FVector(-100.f, 0.f, 0.f), Behind));

    // The screen trace runs 100000 units along the ray.
    FHitResult Hit;
    // This test scripts no hits, so the trace misses and returns false, yet the query still
    // records exactly one raycast.
    EXPECT_FALSE(Controller->TraceAtScreenPosition(FVector2D(100.f, 50.f), ECC_Visibility, false, Hit));
    EXPECT_EQ(Query->RaycastCalls, 1);
    EXPECT_NEAR((Query->LastEnd - Query->LastStart).Size(), 100000.f, 1.f);
    EXPECT_EQ(Query->LastChannel, ECC_Visibility);

    // Without a viewport there is no view.
    ViewportClient->Viewport = nullptr;
    EXPECT_FALSE(Controller->DeprojectScreenPositionToWorld(100.f, 50.f, Origin, Direction));
    EXPECT_FALSE(Controller->ProjectWorldLocationToScreen(FVector(1000.f, 0.f, 0.f), Behind));
}

TEST_F(PlayerControllerInputTest, HitResultsUnderCursorAndFinger)
{
    AInputTestController* Controller = MakeController();
    UPrimitiveComponent* Target = MakePrimitive(MakeActor("A"), TEXT("Target"));
    AimAt(Target);
    FHitResult Hit;

    // No cursor over the viewport: the empty result.
    Hit.Time = 0.25f;
    EXPECT_FALSE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
    EXPECT_EQ(Hit.Time, 1.f);
    EXPECT_EQ(Query->RaycastCalls, 0);

    Viewport->SetMousePos(FIntPoint(100, 50));
    EXPECT_TRUE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
    EXPECT_EQ(Hit.Component.Get(), Target);
    // Trace type 1 is the camera channel; object types query the channels' bits.
    EXPECT_TRUE(Controller->GetHitResultUnderCursorByChannel(1, false, Hit));
    EXPECT_EQ(Query->LastChannel, ECC_Camera);
    // Tracing by object types is also expected to return the scripted hit.
    EXPECT_TRUE(Controller->GetHitResultUnderCursorForObjects(TArray<uint8>{0, 2}, false, Hit));

    // A HUD hit box over the position answers false without a trace.
    AInputTestHUD* HUD = Spawn<AInputTestHUD>();
    HUD->bCoversScreen = true;
    Controller->MyHUD = HUD;
    // The count is recorded so the HUD case and the unpressed finger can be shown to run no trace.
    const int32 CallsBefore = Query->RaycastCalls;
    EXPECT_FALSE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
    EXPECT_EQ(Query->RaycastCalls, CallsBefore);
    Controller->MyHUD = nullptr;

    // A finger traces only while pressed.
    EXPECT_FALSE(Controller->GetHitResultUnderFinger(2, ECC_Visibility, false, Hit));
    EXPECT_EQ(Query->RaycastCalls, CallsBefore);
    // Pressing finger 2 directly on the player input at the viewport centre is enough for the
    // finger query to trace.
    Controller->PlayerInput->InputTouch(2, ETouchType::Began, FVector2D(100.f, 50.f), FDateTime(), 0);
    EXPECT_TRUE(Controller->GetHitResultUnderFinger(2, ECC_Visibility, false, Hit));
    EXPECT_EQ(Hit.Component.Get(), Target);
}

// ---- queries ----

TEST_F(PlayerControllerInputTest, InputQueriesAnswerFromThePlayerInput)
{
    AInputTestController* Controller = MakeController();
    EXPECT_TRUE(Controller->HandleKey(EKeys::SpaceBar, IE_Pressed, 1.f));
    EXPECT_TRUE(Controller->HandleAxis(EKeys::Gamepad_LeftX, 0.5f, 0.1f, 1, true));
    EXPECT_TRUE(Controller->HandleMotion(FVector(1.f, 2.f, 3.f), FVector(4.f, 5.f, 6.f), FVector(0.f, 0.f, -1.f),
                                         FVector(7.f, 8.f, 9.f)));
    // One tick of 0.25 seconds is the whole time the key has been down, so GetInputKeyTimeDown
    // reports 0.25.
    Controller->TickInput(0.25f, false);

    EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::SpaceBar));
    EXPECT_TRUE(Controller->WasInputKeyJustPressed(EKeys::SpaceBar));
    EXPECT_FALSE(Controller->WasInputKeyJustReleased(EKeys::SpaceBar));
    EXPECT_FLOAT_EQ(Controller->GetInputKeyTimeDown(EKeys::SpaceBar), 0.25f);
    float X = 0.f;
    float Y = 0.f;
    // The left stick's X value comes from the Gamepad_LeftX axis of 0.5 sent above.
    Controller->GetInputAnalogStickState(CAS_LeftStick, X, Y);
    EXPECT_FLOAT_EQ(X, 0.5f);
    // CAS_MAX is not a stick, so the outputs are zeroed.
    Controller->GetInputAnalogStickState(CAS_MAX, X, Y);
    EXPECT_EQ(X, 0.f);
    FVector Tilt, Rate, Gravity, Acceleration;
    Controller->GetInputMotionState(Tilt, Rate, Gravity, Acceleration);
    EXPECT_EQ(Tilt, FVector(1.f, 2.f, 3.f));
    EXPECT_EQ(Acceleration, FVector(7.f, 8.f, 9.f));

    // The next frame: released, and no longer just pressed.
    Controller->HandleKey(EKeys::SpaceBar, IE_Released, 0.f);
    Controller->TickInput(0.25f, false);
    EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::SpaceBar));
    EXPECT_FALSE(Controller->WasInputKeyJustPressed(EKeys::SpaceBar));
    EXPECT_TRUE(Controller->WasInputKeyJustReleased(EKeys::SpaceBar));

    Controller->HandleKey(EKeys::Enter, IE_Pressed, 1.f);
    // Flushing releases the held keys at once, with no tick in between.
    Controller->FlushHeldKeys();
    EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::Enter));

    int32 SizeX = 0;
    int32 SizeY = 0;
    // The size is the 200 x 100 viewport built by MakeController.
    Controller->GetViewportSize(SizeX, SizeY);
    EXPECT_EQ(SizeX, 200);
    EXPECT_EQ(SizeY, 100);
    // A hidden cursor reports None whatever CurrentMouseCursor holds; once the cursor is shown,
    // the stored shape 3 is returned.
    Controller->bShowMouseCursor = false;
    EXPECT_EQ(Controller->GetCurrentCursorShape(), uint8(EMouseCursor::None));
    Controller->bShowMouseCursor = true;
    Controller->CurrentMouseCursor = 3;
    EXPECT_EQ(Controller->GetCurrentCursorShape(), 3);

    // Without a player input everything is neutral.
    Controller->PlayerInput = nullptr;
    EXPECT_FALSE(Controller->HandleAxis(EKeys::MouseX, 1.f, 0.1f));
    EXPECT_FALSE(Controller->HandleMotion(Tilt, Rate, Gravity, Acceleration));
    EXPECT_FALSE(Controller->RouteTouch(0, ETouchType::Began, FVector2D(1.f, 1.f)));
    EXPECT_FALSE(Controller->IsInputKeyDown(EKeys::SpaceBar));
    Controller->GetInputMotionState(Tilt, Rate, Gravity, Acceleration);
    EXPECT_TRUE(Tilt.IsZero());
}

// Input modes applied through a local player's controller: the UI reply they leave pending,
// the viewport client's input flags and capture mode, the widget library's script functions,
// and the touch interface on a platform without a touch screen.
#include "EngineTestSupport.h"
#include "PlayerTestSupport.h"

#include "Blueprint/WidgetBlueprintLibrary.h"
#include "Components/Widget.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/HUD.h"
#include "GameFramework/InputModeData.h"
#include "UObject/Class.h"
#include "Widgets/Input/SVirtualJoystick.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Each test makes its controllers through MakeLocalController, which also repoints the shared
    // ViewportClient field at the newest client, so later checks on ViewportClient read the last
    // controller's client.
    class InputModeTest : public PlayerTest::PlayerTestBase
    {
    protected:
        // A controller driven by a local player whose viewport client shows ViewportWidget.
        APlayerTestController* MakeLocalController(bool bWithViewportWidget = true)
        {
            // EXPECT_NE is used here rather than ASSERT_NE because gtest's ASSERT macros can only
            // be used in functions returning void, so a null controller is reported but this
            // helper does not stop.
            APlayerTestController* Controller = SpawnController();
            EXPECT_NE(Controller, nullptr);
            ULocalPlayer* Local = NewObject<ULocalPlayer>(GetTransientPackageObject());
            // A new client is made on every call and replaces the previous one in the fixture
            // field.
            ViewportClient = NewObject<UGameViewportClient>(GetTransientPackageObject());
            // Passing false leaves GameViewportWidget unset, which is how the headless test stands
            // for a game whose viewport nothing shows.
            if (bWithViewportWidget)
            {
                ViewportClient->GameViewportWidget = ViewportWidget;
            }
            // The links run both ways: the local player knows its client and controller, and the
            // controller knows its player. The remote-controller tests show that modes reach the
            // client only through this player.
            Local->ViewportClient = ViewportClient;
            Local->PlayerController = Controller;
            Controller->Player = Local;
            return Controller;
        }

        // Two distinct widgets let each reply check tell the viewport from the menu by pointer
        // identity.
        TSharedPtr<SWidget> ViewportWidget = MakeShared<SWidget>();
        TSharedPtr<SWidget> MenuWidget = MakeShared<SWidget>();
        // Null until MakeLocalController first runs.
        UGameViewportClient* ViewportClient = nullptr;
    };
}

TEST_F(InputModeTest, EachModeSetsTheReplyAndTheViewportClient)
{
    // Each row holds the mode to apply, the client state seeded before it, and the reply fields
    // and client state expected afterwards.
    struct FCase
    {
        const char* Name;
        std::function<void(APlayerController&, const TSharedPtr<SWidget>&)> Apply;
        // Viewport client state before the mode is applied; the mode must overwrite it.
        bool bIgnoreInputBefore;
        bool bHideCursorBefore;
        // What the reply asks.
        const TSharedPtr<SWidget>* Focus; // null: no focus request
        const TSharedPtr<SWidget>* MouseLock; // null: lock released
        bool bReleaseCapture;
        bool bHighPrecision;
        // The viewport client afterwards.
        bool bIgnoreInput;
        bool bHideCursor;
        // Kept as uint8 so it can be compared directly with the client's MouseCaptureMode field
        // and the EMouseCaptureMode values.
        uint8 CaptureMode;
    };
    // Worked row, game only: the client starts with bIgnoreInput true, and the mode must leave
    // focus and mouse lock on the viewport, ask for the high-precision mouse, set bIgnoreInput
    // false and capture permanently. In every row, bIgnoreInput before is the opposite of the
    // value expected after, so a mode that skipped the write would fail.
    const FCase Cases[] = {
        {"game only", [](APlayerController& C, const TSharedPtr<SWidget>&) { C.ApplyInputMode(FInputModeGameOnly()); },
         true, true, &ViewportWidget, &ViewportWidget, false, true, false, true, EMouseCaptureMode::CapturePermanently},
        {"game and UI, locked, cursor hidden",
         [](APlayerController& C, const TSharedPtr<SWidget>& Menu) {
             // Each setter returns the mode, so the options chain into the single value passed to
             // ApplyInputMode.
             C.ApplyInputMode(
                 FInputModeGameAndUI().SetWidgetToFocus(Menu).SetLockMouseToViewport(true).SetHideCursorDuringCapture(true));
         },
         true, false, &MenuWidget, &ViewportWidget, true, false, false, true, EMouseCaptureMode::CaptureDuringMouseDown},
        {"game and UI, unlocked, cursor shown",
         [](APlayerController& C, const TSharedPtr<SWidget>& Menu) {
             C.ApplyInputMode(FInputModeGameAndUI().SetWidgetToFocus(Menu).SetHideCursorDuringCapture(false));
         },
         true, true, &MenuWidget, nullptr, true, false, false, false, EMouseCaptureMode::CaptureDuringMouseDown},
        {"UI only, locked",
         [](APlayerController& C, const TSharedPtr<SWidget>& Menu) {
             C.ApplyInputMode(FInputModeUIOnly().SetWidgetToFocus(Menu).SetLockMouseToViewport(true));
         },
         false, true, &MenuWidget, &ViewportWidget, true, false, true, true, EMouseCaptureMode::NoCapture},
        {"UI only, unlocked",
         [](APlayerController& C, const TSharedPtr<SWidget>& Menu) {
             C.ApplyInputMode(FInputModeUIOnly().SetWidgetToFocus(Menu));
         },
         false, false, &MenuWidget, nullptr, true, false, true, false, EMouseCaptureMode::NoCapture},
    };
    // A fresh controller and client for each case keeps one row's writes from leaking into the
    // next.
    for (const FCase& Case : Cases)
    {
        // Labels any failure inside this iteration with the row's name.
        SCOPED_TRACE(Case.Name);
        APlayerTestController* Controller = MakeLocalController();
        ViewportClient->bIgnoreInput = Case.bIgnoreInputBefore;
        ViewportClient->bHideCursorDuringCapture = Case.bHideCursorBefore;
        // Seeded before the mode runs, like the two flags, so the CaptureMode check depends on
        // what the mode itself writes.
        ViewportClient->MouseCaptureMode = 7;

        // The lambda receives MenuWidget as Menu, so rows that focus the menu can compare against
        // the fixture's widget.
        Case.Apply(*Controller, MenuWidget);

        // The modes do not move focus themselves. They leave their requests on PendingUIReply,
        // which is read here.
        const FReply& Reply = Controller->PendingUIReply;
        // ASSERT ends the whole test on a mismatch, so the remaining rows do not run after a wrong
        // focus request.
        ASSERT_EQ(Reply.ShouldSetUserFocus(), Case.Focus != nullptr);
        if (Case.Focus != nullptr)
        {
            EXPECT_TRUE(Reply.GetUserFocusRecipient() == *Case.Focus);
            // The focus is set directly and for this user only, not for every user.
            EXPECT_EQ(Reply.GetFocusCause(), EFocusCause::SetDirectly);
            EXPECT_FALSE(Reply.AffectsAllUsers());
        }
        // A null MouseLock in the row means the reply must hold no lock widget and must ask to
        // release the lock.
        if (Case.MouseLock != nullptr)
        {
            EXPECT_TRUE(Reply.GetMouseLockWidget() == *Case.MouseLock);
            EXPECT_FALSE(Reply.ShouldReleaseMouseLock());
        }
        else
        {
            EXPECT_FALSE(Reply.GetMouseLockWidget().IsValid());
            EXPECT_TRUE(Reply.ShouldReleaseMouseLock());
        }
        EXPECT_EQ(Reply.ShouldReleaseMouse(), Case.bReleaseCapture);
        EXPECT_EQ(Reply.ShouldUseHighPrecisionMouse(), Case.bHighPrecision);
        // The high-precision widget must be present exactly when high precision is asked for.
        EXPECT_EQ(Reply.GetHighPrecisionMouseWidget().IsValid(), Case.bHighPrecision);
        EXPECT_EQ(ViewportClient->bIgnoreInput, Case.bIgnoreInput);
        EXPECT_EQ(ViewportClient->bHideCursorDuringCapture, Case.bHideCursor);
        EXPECT_EQ(ViewportClient->MouseCaptureMode, Case.CaptureMode);
    }
}

TEST_F(InputModeTest, AnEmptyWidgetToFocusAsksForNoFocus)
{
    APlayerTestController* Controller = MakeLocalController();
    // An empty focus target only drops the focus request; the lock and the UI-only input flag are
    // still applied.
    Controller->ApplyInputMode(FInputModeUIOnly().SetWidgetToFocus(nullptr).SetLockMouseToViewport(true));
    EXPECT_FALSE(Controller->PendingUIReply.ShouldSetUserFocus());
    EXPECT_TRUE(Controller->PendingUIReply.GetMouseLockWidget() == ViewportWidget);
    EXPECT_TRUE(ViewportClient->bIgnoreInput);
}

// Headless, nothing shows the game's viewport: no mode may change the reply or the client.
// Nor may a controller without a local player.
TEST_F(InputModeTest, NothingChangesWithoutAViewportWidgetOrALocalPlayer)
{
    // The client exists but has no GameViewportWidget.
    APlayerTestController* Headless = MakeLocalController(false);
    // Both flags are seeded to values the GameAndUI call below would overwrite if it acted.
    ViewportClient->bIgnoreInput = true;
    ViewportClient->bHideCursorDuringCapture = true;
    // Two different modes are applied in turn, and neither may leave a trace.
    Headless->ApplyInputMode(FInputModeGameOnly());
    Headless->ApplyInputMode(FInputModeGameAndUI().SetWidgetToFocus(MenuWidget).SetHideCursorDuringCapture(false));
    EXPECT_TRUE(ViewportClient->bIgnoreInput);
    EXPECT_TRUE(ViewportClient->bHideCursorDuringCapture);
    // Nothing may write this field, so this is the value a new client holds.
    EXPECT_EQ(ViewportClient->MouseCaptureMode, EMouseCaptureMode::CapturePermanently);
    EXPECT_FALSE(Headless->PendingUIReply.ShouldSetUserFocus());
    EXPECT_FALSE(Headless->PendingUIReply.ShouldUseHighPrecisionMouse());
    // Applied modes without a lock set this flag, so false shows the reply was left untouched.
    EXPECT_FALSE(Headless->PendingUIReply.ShouldReleaseMouseLock());

    // SpawnController alone sets no Player, so this controller has no local player or client to
    // reach.
    APlayerTestController* Remote = SpawnController();
    Remote->ApplyInputMode(FInputModeUIOnly().SetWidgetToFocus(MenuWidget));
    EXPECT_FALSE(Remote->PendingUIReply.ShouldSetUserFocus());
    EXPECT_FALSE(Remote->PendingUIReply.ShouldReleaseMouse());
}

TEST_F(InputModeTest, ScriptFunctionsApplyTheModeOfTheirName)
{
    // Looks each name up through reflection, so the check is that scripts can find the function,
    // not only that C++ can call it.
    for (const TCHAR* Name : {TEXT("SetInputMode_GameOnly"), TEXT("SetInputMode_GameAndUI"), TEXT("SetInputMode_UIOnly")})
    {
        EXPECT_NE(UWidgetBlueprintLibrary::StaticClass()->FindFunctionByName(FName(Name)), nullptr) << Utf8(Name);
    }
    // A null target is ignored.
    UWidgetBlueprintLibrary::SetInputMode_GameOnly(nullptr);
    // Null targets must be ignored for every library call, whatever the widget and lock arguments.
    UWidgetBlueprintLibrary::SetInputMode_UIOnly(nullptr, nullptr, true);

    APlayerTestController* Controller = MakeLocalController();
    // The focus recipient is the UWidget's cached Slate widget, so the ASSERT below checks that
    // the call produced one before it is compared.
    UWidget* Menu = NewObject<UWidget>(GetTransientPackageObject());
    UWidgetBlueprintLibrary::SetInputMode_UIOnly(Controller, Menu, false);
    ASSERT_TRUE(Menu->GetCachedWidget().IsValid());
    EXPECT_TRUE(Controller->PendingUIReply.GetUserFocusRecipient() == Menu->GetCachedWidget());
    // The third argument is false, so no lock is asked for and the lock is released.
    EXPECT_TRUE(Controller->PendingUIReply.ShouldReleaseMouseLock());
    EXPECT_EQ(ViewportClient->MouseCaptureMode, EMouseCaptureMode::NoCapture);

    // Locking with a null widget still locks to the viewport widget, and false for hiding turns
    // the client's cursor hiding off.
    UWidgetBlueprintLibrary::SetInputMode_GameAndUI(Controller, nullptr, true, false);
    EXPECT_TRUE(Controller->PendingUIReply.GetMouseLockWidget() == ViewportWidget);
    EXPECT_FALSE(ViewportClient->bIgnoreInput);
    EXPECT_FALSE(ViewportClient->bHideCursorDuringCapture);
    EXPECT_EQ(ViewportClient->MouseCaptureMode, EMouseCaptureMode::CaptureDuringMouseDown);

    // Matches the game-only row of the table: focus and high precision on the viewport, capturing
    // permanently.
    UWidgetBlueprintLibrary::SetInputMode_GameOnly(Controller);
    EXPECT_TRUE(Controller->PendingUIReply.GetUserFocusRecipient() == ViewportWidget);
    EXPECT_TRUE(Controller->PendingUIReply.ShouldUseHighPrecisionMouse());
    EXPECT_EQ(ViewportClient->MouseCaptureMode, EMouseCaptureMode::CapturePermanently);
}

// ---- touch interface ----

TEST_F(InputModeTest, NoTouchJoystickIsMadeWithoutATouchScreen)
{
    APlayerTestController* Controller = MakeLocalController();
    UObject* TouchInterface = NewObject<UWidget>(GetTransientPackageObject());
    // The interface is stored even though no joystick exists, and without a touch screen none is
    // made or added to the viewport content.
    Controller->ActivateTouchInterface(TouchInterface);
    EXPECT_EQ(Controller->CurrentTouchInterface, TouchInterface);
    EXPECT_FALSE(Controller->TouchJoystick.IsValid());
    EXPECT_EQ(ViewportClient->ViewportContent.Num(), 0);
    // Without a joystick, visibility changes reach nothing and must not fail.
    Controller->SetVirtualJoystickVisibility(false);
}

TEST_F(InputModeTest, ActivatingTouchInterfacesOnAnExistingJoystick)
{
    APlayerTestController* Controller = MakeLocalController();
    // The joystick is made and added to the viewport content by hand so that its removal can be
    // checked later.
    TSharedPtr<SVirtualJoystick> Joystick = MakeShared<SVirtualJoystick>();
    Controller->TouchJoystick = Joystick;
    ViewportClient->AddViewportWidgetContent(Joystick, 0);

    // An interface is applied to the joystick there is.
    UObject* TouchInterface = NewObject<UWidget>(GetTransientPackageObject());
    Controller->ActivateTouchInterface(TouchInterface);
    EXPECT_EQ(Joystick->GetTouchInterface(), TouchInterface);
    // Activating keeps the existing joystick rather than replacing it.
    EXPECT_TRUE(Controller->TouchJoystick == Joystick);

    // Visibility switches at once; the HUD's cinematic hiding fades it.
    Controller->SetVirtualJoystickVisibility(false);
    EXPECT_FALSE(Joystick->IsJoystickVisible());
    // Turning visibility off takes effect at once, with no fade.
    EXPECT_FALSE(Joystick->IsFading());
    // ASSERT stops the test if no HUD was spawned, before the cinematic call that relies on it.
    Controller->MyHUD = Spawn<AHUD>();
    ASSERT_NE(Controller->MyHUD, nullptr);
    // Unlike the direct call above, this path shows the joystick again through a fade.
    Controller->ClientSetCinematicMode_Implementation(false, false, false, true);
    EXPECT_TRUE(Joystick->IsJoystickVisible());
    EXPECT_TRUE(Joystick->IsFading());

    // None removes the joystick from the viewport and releases it.
    Controller->ActivateTouchInterface(nullptr);
    EXPECT_EQ(Controller->CurrentTouchInterface, nullptr);
    EXPECT_FALSE(Controller->TouchJoystick.IsValid());
    // The joystick added to the viewport content earlier is gone, leaving it empty.
    EXPECT_EQ(ViewportClient->ViewportContent.Num(), 0);
}

// A remote controller has no viewport to remove the joystick from, but still lets it go.
TEST_F(InputModeTest, DeactivatingReleasesTheJoystickWithoutALocalPlayer)
{
    APlayerTestController* Controller = SpawnController();
    Controller->TouchJoystick = MakeShared<SVirtualJoystick>();
    // Even with no viewport to remove it from, activating nothing still drops the controller's
    // reference to the joystick.
    Controller->ActivateTouchInterface(nullptr);
    EXPECT_FALSE(Controller->TouchJoystick.IsValid());
}

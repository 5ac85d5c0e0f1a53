/*
 * Applies one of three input modes to a reply and the game viewport client: game only, game and
 * UI, or UI only. Each ApplyInputMode returns without changes when the viewport has no widget.
 * Otherwise it sets focus and mouse lock on the reply, then sets whether the viewport ignores
 * input and how it captures the mouse.
 */
#include "GameFramework/InputModeData.h"

#include "Engine/GameViewportClient.h"

void FInputModeDataBase::SetFocusAndMouseLock(FReply& Reply, TSharedPtr<SWidget> InWidgetToFocus,
                                              bool bLockMouseToViewport, TSharedPtr<SWidget> InViewportWidget) const
{
    if (InWidgetToFocus.IsValid())
    {
        Reply.SetUserFocus(InWidgetToFocus, EFocusCause::SetDirectly);
    }
    // Not locking releases any lock already held, so a lock set by an earlier mode does not carry
    // over.
    if (bLockMouseToViewport)
    {
        Reply.LockMouseToWidget(InViewportWidget);
    }
    else
    {
        Reply.ReleaseMouseLock();
    }
}

void FInputModeGameOnly::ApplyInputMode(FReply& Reply, UGameViewportClient& GameViewportClient) const
{
    const TSharedPtr<SWidget> ViewportWidget = GameViewportClient.GetGameViewportWidget();
    if (!ViewportWidget.IsValid())
    {
        return;
    }
    Reply.UseHighPrecisionMouseMovement(ViewportWidget);
    Reply.SetUserFocus(ViewportWidget, EFocusCause::SetDirectly, false);
    Reply.LockMouseToWidget(ViewportWidget);
    GameViewportClient.bIgnoreInput = false;
    // Game only keeps the mouse captured at all times and locked to the viewport.
    GameViewportClient.MouseCaptureMode = EMouseCaptureMode::CapturePermanently;
}

void FInputModeGameAndUI::ApplyInputMode(FReply& Reply, UGameViewportClient& GameViewportClient) const
{
    const TSharedPtr<SWidget> ViewportWidget = GameViewportClient.GetGameViewportWidget();
    if (!ViewportWidget.IsValid())
    {
        return;
    }
    SetFocusAndMouseLock(Reply, WidgetToFocus, bLockMouseToViewport, ViewportWidget);
    Reply.ReleaseMouseCapture();
    GameViewportClient.bIgnoreInput = false;
    GameViewportClient.bHideCursorDuringCapture = bHideCursorDuringCapture;
    // The mouse is captured only while a button is held down.
    GameViewportClient.MouseCaptureMode = EMouseCaptureMode::CaptureDuringMouseDown;
}

void FInputModeUIOnly::ApplyInputMode(FReply& Reply, UGameViewportClient& GameViewportClient) const
{
    const TSharedPtr<SWidget> ViewportWidget = GameViewportClient.GetGameViewportWidget();
    if (!ViewportWidget.IsValid())
    {
        return;
    }
    SetFocusAndMouseLock(Reply, WidgetToFocus, bLockMouseToViewport, ViewportWidget);
    Reply.ReleaseMouseCapture();
    // UI only makes the viewport ignore game input and never capture the mouse.
    GameViewportClient.bIgnoreInput = true;
    GameViewportClient.MouseCaptureMode = EMouseCaptureMode::NoCapture;
}

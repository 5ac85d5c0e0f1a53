// Input modes: how the game viewport and the UI share the mouse and keyboard. A mode is
// applied to a UI event reply (focus and mouse requests for the UI application) and to the
// game viewport client (whether it drops input, how it captures the mouse).
#pragma once

#include "CoreTypes.h"
#include "Input/Reply.h"
#include "Templates/SharedPointer.h"
#include "Widgets/SWidget.h"

class UGameViewportClient;

struct FInputModeDataBase
{
    virtual ~FInputModeDataBase() = default;

    // Writes the mode into the reply and the viewport client. Nothing happens when the
    // client has no game viewport widget.
    virtual void ApplyInputMode(FReply& Reply, UGameViewportClient& GameViewportClient) const = 0;

protected:
    // Focuses the widget (when given), then locks the mouse to the viewport widget or asks
    // to release the lock.
    void SetFocusAndMouseLock(FReply& Reply, TSharedPtr<SWidget> InWidgetToFocus,
                              bool bLockMouseToViewport, TSharedPtr<SWidget> InViewportWidget) const;
};

// Input goes to the game only: the viewport keeps focus and the mouse permanently.
struct FInputModeGameOnly : public FInputModeDataBase
{
    void ApplyInputMode(FReply& Reply, UGameViewportClient& GameViewportClient) const override;
};

// The UI gets focus; the game still receives input and captures the mouse while a button
// is held.
struct FInputModeGameAndUI : public FInputModeDataBase
{
    FInputModeGameAndUI& SetWidgetToFocus(TSharedPtr<SWidget> InWidgetToFocus)
    {
        WidgetToFocus = InWidgetToFocus;
        return *this;
    }
    FInputModeGameAndUI& SetLockMouseToViewport(bool bInLockMouseToViewport)
    {
        bLockMouseToViewport = bInLockMouseToViewport;
        return *this;
    }
    FInputModeGameAndUI& SetHideCursorDuringCapture(bool bInHideCursorDuringCapture)
    {
        bHideCursorDuringCapture = bInHideCursorDuringCapture;
        return *this;
    }

    void ApplyInputMode(FReply& Reply, UGameViewportClient& GameViewportClient) const override;

    // May be empty: nothing is focused then.
    TSharedPtr<SWidget> WidgetToFocus;
    bool bLockMouseToViewport = false;
    bool bHideCursorDuringCapture = true;
};

// Input goes to the UI only: the viewport client drops it and never captures the mouse.
struct FInputModeUIOnly : public FInputModeDataBase
{
    FInputModeUIOnly& SetWidgetToFocus(TSharedPtr<SWidget> InWidgetToFocus)
    {
        WidgetToFocus = InWidgetToFocus;
        return *this;
    }
    FInputModeUIOnly& SetLockMouseToViewport(bool bInLockMouseToViewport)
    {
        bLockMouseToViewport = bInLockMouseToViewport;
        return *this;
    }

    void ApplyInputMode(FReply& Reply, UGameViewportClient& GameViewportClient) const override;

    TSharedPtr<SWidget> WidgetToFocus;
    bool bLockMouseToViewport = false;
};

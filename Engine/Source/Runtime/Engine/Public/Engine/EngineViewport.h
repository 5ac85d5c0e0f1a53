// The render target of the game window that a viewport client draws into. A headless run
// makes one without a swap chain: it keeps the size and the client, and a draw does nothing
// beyond taking a pending freeze toggle.
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"
#include "Math/IntRect.h"

class UGameViewportClient;

class FEngineViewport
{
public:
    FEngineViewport(UGameViewportClient* InClient, uint32 InSizeX, uint32 InSizeY, int32 InWindowMode)
        : Client(InClient), SizeX(InSizeX), SizeY(InSizeY), WindowMode(InWindowMode)
    {
    }
    virtual ~FEngineViewport() = default;

    FIntPoint GetSizeXY() const { return FIntPoint(static_cast<int32>(SizeX), static_cast<int32>(SizeY)); }
    // Width over height; 0 for an empty viewport.
    float GetAspectRatio() const { return SizeY != 0 ? static_cast<float>(SizeX) / static_cast<float>(SizeY) : 0.0f; }
    // Window modes 0 (full screen), 1 (windowed full screen) and 3 (windowed mirror).
    bool IsFullScreenMode() const { return WindowMode == 0 || WindowMode == 1 || WindowMode == 3; }
    void RequestFreezeToggle() { bFreezeToggleRequested = true; }
    // Answers and clears a pending freeze request.
    bool TakeFreezeToggle()
    {
        const bool bRequested = bFreezeToggleRequested;
        bFreezeToggleRequested = false;
        return bRequested;
    }
    // Resizes the viewport (a frame resize); a headless viewport has no back buffer to remake.
    void Resize(uint32 InSizeX, uint32 InSizeY, int32 InWindowMode)
    {
        SizeX = InSizeX;
        SizeY = InSizeY;
        WindowMode = InWindowMode;
    }
    // The per-frame draw. Without a swap chain nothing is rendered or presented.
    virtual void Draw(bool bShouldPresent) {}
    UGameViewportClient* GetClient() const { return Client; }
    void SetClient(UGameViewportClient* InClient) { Client = InClient; }

    // ---- mouse and letterboxing ----
    // The viewport holds the mouse captured; the window layer sets it.
    bool HasMouseCapture() const { return bHasMouseCapture; }
    void SetMouseCapture(bool bCaptured) { bHasMouseCapture = bCaptured; }
    // The mouse position inside the viewport, in pixels.
    FIntPoint GetMousePos() const { return MousePos; }
    void SetMousePos(const FIntPoint& InMousePos)
    {
        MousePos = InMousePos;
        bHasMousePos = true;
    }
    // Whether the cursor is over the viewport (a headless viewport has no cursor until the
    // window layer reports one); ClearMousePos: it left.
    bool HasMousePos() const { return bHasMousePos; }
    void ClearMousePos() { bHasMousePos = false; }
    // The largest rectangle of AspectRatio (width over height) inside ViewRect, centred; the
    // bars go above and below or left and right.
    FIntRect CalculateViewExtents(float AspectRatio, const FIntRect& ViewRect) const
    {
        const int32 Width = ViewRect.Width();
        const int32 Height = ViewRect.Height();
        if (AspectRatio <= 0.0f || Width <= 0 || Height <= 0)
        {
            return ViewRect;
        }
        int32 NewWidth = Width;
        int32 NewHeight = Height;
        if (AspectRatio > static_cast<float>(Width) / static_cast<float>(Height))
        {
            NewHeight = static_cast<int32>(static_cast<float>(Width) / AspectRatio + 0.5f);
            NewHeight = NewHeight < 1 ? 1 : NewHeight;
        }
        else
        {
            NewWidth = static_cast<int32>(static_cast<float>(Height) * AspectRatio + 0.5f);
            NewWidth = NewWidth < 1 ? 1 : NewWidth;
        }
        const int32 MinX = ViewRect.Min.X + (Width - NewWidth) / 2;
        const int32 MinY = ViewRect.Min.Y + (Height - NewHeight) / 2;
        return FIntRect(MinX, MinY, MinX + NewWidth, MinY + NewHeight);
    }

private:
    UGameViewportClient* Client = nullptr;
    uint32 SizeX = 0;
    uint32 SizeY = 0;
    int32 WindowMode = 0;
    bool bFreezeToggleRequested = false;
    bool bHasMouseCapture = false;
    FIntPoint MousePos = FIntPoint(0, 0);
    bool bHasMousePos = false;
};

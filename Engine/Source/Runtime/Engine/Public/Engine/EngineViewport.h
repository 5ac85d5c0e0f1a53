// The render target of the game window that a viewport client draws into. A headless run
// makes one without a swap chain: it keeps the size and the client, and a draw does nothing
// beyond taking a pending freeze toggle.
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"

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
    // The cursor's position in viewport pixels; false while the cursor is not over the
    // viewport (a headless viewport has none until the window layer reports one).
    bool GetMousePos(FIntPoint& OutMousePos) const
    {
        OutMousePos = MousePos;
        return bHasMousePos;
    }
    void SetMousePos(int32 X, int32 Y)
    {
        MousePos = FIntPoint(X, Y);
        bHasMousePos = true;
    }
    void ClearMousePos() { bHasMousePos = false; }
    void SetClient(UGameViewportClient* InClient) { Client = InClient; }

private:
    UGameViewportClient* Client = nullptr;
    uint32 SizeX = 0;
    uint32 SizeY = 0;
    int32 WindowMode = 0;
    bool bFreezeToggleRequested = false;
    FIntPoint MousePos = FIntPoint(0, 0);
    bool bHasMousePos = false;
};

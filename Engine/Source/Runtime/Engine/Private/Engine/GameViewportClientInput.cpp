// The game viewport client's share of player input: the cursor position over its viewport.
#include "Engine/GameViewportClient.h"

#include "Engine/EngineViewport.h"

bool UGameViewportClient::GetMousePosition(FVector2D& MousePosition) const
{
    FIntPoint MousePos;
    if (Viewport == nullptr || !Viewport->GetMousePos(MousePos))
    {
        return false;
    }
    MousePosition = FVector2D(float(MousePos.X), float(MousePos.Y));
    return true;
}

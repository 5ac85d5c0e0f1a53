// The game viewport client's share of player input: the cursor position over its viewport.
#include "Engine/GameViewportClient.h"

#include "Engine/EngineViewport.h"

bool UGameViewportClient::GetMousePosition(FVector2D& MousePosition) const
{
    if (Viewport == nullptr || !Viewport->HasMousePos())
    {
        return false;
    }
    const FIntPoint MousePos = Viewport->GetMousePos();
    MousePosition = FVector2D(float(MousePos.X), float(MousePos.Y));
    return true;
}

// The player controller's input: the player input object and the stack of input components
// it evaluates each frame, the entry points the game viewport calls, click, hover and touch
// dispatch to the primitive components under the pointer, the counters that ignore move and
// look input (and cinematic mode, which holds one of each), input queries, screen traces and
// projections, and the touch joystick.
//
// HoveredPrimitive and TouchedPrimitives are weak: a component destroyed under the pointer
// simply reads as none.
#include "GameFramework/PlayerController.h"

#include "Components/InputComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/EngineViewport.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Level.h"
#include "Engine/LevelScriptActor.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "GameFramework/HUD.h"
#include "GameFramework/InputModeData.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerInput.h"
#include "GameFramework/SpectatorPawn.h"
#include "GenericPlatform/ICursor.h"
#include "Logging/LogMacros.h"
#include "Rendering/SceneView.h"
#include "Widgets/Input/SVirtualJoystick.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"

// Log category for the warning that RouteTouch writes when a touch index is out of range.
VT_DEFINE_LOG_CATEGORY_STATIC(LogPlayerInput, Log, VeryVerbose);

namespace
{
    // Each name is built once, on the first call, and then reused. The two spectator axis names
    // are bound in BindInactiveStateAxes, and ClickableTrace tags the query parameters of every
    // screen trace.
    const FName& NameSpectatorTurn() { static const FName Name(TEXT("Spectator_Turn")); return Name; }
    const FName& NameSpectatorLookUp() { static const FName Name(TEXT("Spectator_LookUp")); return Name; }
    const FName& NameClickableTrace() { static const FName Name(TEXT("ClickableTrace")); return Name; }

    // How far a screen trace reaches into the world.
    constexpr float ScreenTraceLength = 100000.0f;

    // The block counters are bytes that never go below 0.
    uint8 StepBlockCount(uint8 Count, bool bUp)
    {
        // The counter saturates in both directions. A count of 0 asked to step down stays 0, so an
        // extra "stop ignoring" can never wrap it to 255 and block input. A count of 255 asked to
        // step up stays 255.
        if (bUp)
        {
            return Count == 0xFF ? Count : uint8(Count + 1);
        }
        return Count == 0 ? Count : uint8(Count - 1);
    }

    // The view of a local player's controller on its viewport, added to ViewFamily (which owns
    // it); null without a local player, its viewport client, a viewport or a view.
    const FSceneView* BuildPlayerSceneView(const APlayerController* Controller, FSceneViewGroup& ViewFamily)
    {
        // Every lookup may fail, and each failure returns null before BuildSceneView is reached.
        // The view location and rotation are only filled by that call; nothing here reads them
        // afterwards.
        ULocalPlayer* const LocalPlayer = Controller->GetLocalPlayer();
        UGameViewportClient* const ViewportClient = LocalPlayer != nullptr ? LocalPlayer->ViewportClient : nullptr;
        if (ViewportClient == nullptr || ViewportClient->Viewport == nullptr)
        {
            return nullptr;
        }
        FVector ViewLocation;
        FRotator ViewRotation;
        return LocalPlayer->BuildSceneView(&ViewFamily, ViewLocation, ViewRotation, ViewportClient->Viewport);
    }

    // The viewport client of a local player's controller, or null.
    UGameViewportClient* ViewportClientOf(const APlayerController* Controller)
    {
        ULocalPlayer* const LocalPlayer = Controller->GetLocalPlayer();
        return LocalPlayer != nullptr ? LocalPlayer->ViewportClient : nullptr;
    }
}

// ---------------------------------------------------------------- set-up

void APlayerController::SetupInputSystem()
{
    // An existing PlayerInput is kept, so calling SetupInputSystem again does not lose its key
    // state. TickActor calls this when a local player has no PlayerInput yet.
    if (PlayerInput == nullptr)
    {
        PlayerInput = NewObject<UPlayerInput>(this);
    }
    // CreateInputComponent returns early when a component exists, so a repeated set-up keeps the
    // same input component.
    CreateInputComponent();
    // The cursor and the click trace channel go back to their defaults on every call, so values
    // changed at run time are dropped by a repeated set-up.
    CurrentMouseCursor = DefaultMouseCursor;
    CurrentClickTraceChannel = DefaultClickTraceChannel;
    if (UWorld* const World = GetWorld())
    {
        if (World->PersistentLevel != nullptr)
        {
            // The persistent level is handed this controller, which lets the level deliver the
            // input actors it has queued.
            World->PersistentLevel->DeliverQueuedInputActors(this);
        }
    }
    // Cinematic actors would add this controller to their director tracks on a client; the
    // world lists none, as cinematics are not part of this program.
    CreateTouchInterface();
}

// The controller's own component is never pushed onto InputComponentStack. GatherInputStack adds
// it separately, and only while bAcceptsInput is set.
void APlayerController::CreateInputComponent()
{
    if (InputComponent != nullptr)
    {
        return;
    }
    InputComponent = NewObject<UInputComponent>(this, UInputComponent::StaticClass(), FName(TEXT("PC_InputComponent0")));
    if (InputComponent != nullptr)
    {
        // Input events declared by script classes are bound by the script classes; no class of
        // this program declares any.
        InputComponent->RegisterComponent();
    }
}

// This both creates and tears down the component. It exists only while the state is Inactive on a
// local controller, so calling this after any state change keeps that rule.
void APlayerController::CreateInactiveStateInputComponent()
{
    if (GetStateName() == NAME_Inactive() && IsLocalController())
    {
        if (InactiveStateInputComponent == nullptr)
        {
            InactiveStateInputComponent = NewObject<UInputComponent>(
                this, UInputComponent::StaticClass(), FName(TEXT("PC_InactiveStateInputComponent0")));
            if (InactiveStateInputComponent != nullptr)
            {
                // The axes are bound before the component is registered and pushed, so its first
                // evaluation already has its bindings.
                BindInactiveStateAxes(InactiveStateInputComponent);
                InactiveStateInputComponent->RegisterComponent();
                AddInputComponentToStack(InactiveStateInputComponent);
            }
        }
    }
    else if (InactiveStateInputComponent != nullptr)
    {
        // The component leaves the stack before it is destroyed, and the field is nulled, so the
        // next Inactive state builds a fresh one.
        RemoveInputComponentFromStack(InactiveStateInputComponent);
        InactiveStateInputComponent->DestroyComponent();
        InactiveStateInputComponent = nullptr;
    }
}

// Both axes feed the same look path as the pawn. An inactive player can therefore still turn the
// view, subject to IsLookInputIgnored.
void APlayerController::BindInactiveStateAxes(UInputComponent* InInputComponent)
{
    if (InInputComponent == nullptr)
    {
        return;
    }
    InInputComponent->BindAxis(NameSpectatorTurn(), this, &APlayerController::AddYawInput);
    InInputComponent->BindAxis(NameSpectatorLookUp(), this, &APlayerController::AddPitchInput);
}

// Only this controller or null switches the flag; a call for any other controller changes nothing.
// The flag gates the controller's own InputComponent in GatherInputStack.
void APlayerController::EnableInput(APlayerController* PlayerController)
{
    if (PlayerController == this || PlayerController == nullptr)
    {
        bAcceptsInput = true;
    }
}

void APlayerController::DisableInput(APlayerController* PlayerController)
{
    if (PlayerController == this || PlayerController == nullptr)
    {
        bAcceptsInput = false;
    }
}

// ---------------------------------------------------------------- the input stack

void APlayerController::AddInputComponentToStack(UInputComponent* InInputComponent)
{
    if (InInputComponent == nullptr)
    {
        return;
    }
    // A component already on the stack is taken out first, so pushing it twice moves it instead of
    // duplicating it.
    InputComponentStack.RemoveSingle(InInputComponent);
    // The scan runs from the end down and inserts after the first entry whose priority is not
    // higher, which keeps priorities ascending with the newest of equal priority last. Example:
    // priorities [1,3,3] plus a new 3 gives [1,3,3,new]; plus a new 2, entries 3 and 3 are passed
    // and it lands after 1, giving [1,2,3,3].
    for (int32 Index = InputComponentStack.Num() - 1; Index >= 0; --Index)
    {
        UInputComponent* const Entry = InputComponentStack[Index].Get();
        if (Entry == nullptr)
        {
            // Removing at Index while walking downward leaves the lower indices still to be
            // visited unchanged.
            InputComponentStack.RemoveAt(Index);
        }
        else if (Entry->Priority <= InInputComponent->Priority)
        {
            InputComponentStack.Insert(InInputComponent, Index + 1);
            return;
        }
    }
    // No live entry has a priority at or below the new one, so it becomes the first entry.
    InputComponentStack.Insert(InInputComponent, 0);
}

bool APlayerController::RemoveInputComponentFromStack(UInputComponent* InInputComponent)
{
    // RemoveSingle reports how many entries it removed. A component that was not on the stack
    // returns false, and its binding values are left alone.
    if (InInputComponent == nullptr || InputComponentStack.RemoveSingle(InInputComponent) == 0)
    {
        return false;
    }
    // Binding values are cleared only for a component that really was on the stack.
    InInputComponent->ClearBindingValues();
    return true;
}

void APlayerController::GatherInputStack(TArray<UInputComponent*>& OutInputStack)
{
    // The pawn wins over the spectator pawn; the spectator pawn is used only while no pawn is
    // possessed.
    APawn* const ControlledPawn = Pawn != nullptr ? Pawn : static_cast<APawn*>(SpectatorPawn);
    // The stack is built in a fixed order: the pawn's components, then level scripts, then the
    // controller's own component, then the pushed components in ascending priority. It is up to
    // ProcessInputStack what that order means.
    if (ControlledPawn != nullptr && ControlledPawn->bAcceptsInput)
    {
        if (ControlledPawn->InputComponent != nullptr)
        {
            OutInputStack.Add(ControlledPawn->InputComponent);
        }
        for (UActorComponent* const Component : ControlledPawn->OwnedComponents)
        {
            UInputComponent* const PawnInput = Cast<UInputComponent>(Component);
            // The pawn's main component was added just above, so it is skipped here to avoid
            // evaluating it twice.
            if (PawnInput != nullptr && PawnInput != ControlledPawn->InputComponent)
            {
                OutInputStack.Add(PawnInput);
            }
        }
    }

    if (UWorld* const World = GetWorld())
    {
        for (ULevel* const Level : World->Levels)
        {
            // A null level or a level without a script actor is passed over. A script actor
            // contributes only while its input is enabled and it has a component.
            ALevelScriptActor* const ScriptActor = Level != nullptr ? Level->ScriptActorOfLevel() : nullptr;
            if (ScriptActor != nullptr && ScriptActor->bInputEnabled && ScriptActor->InputComponent != nullptr)
            {
                OutInputStack.Add(ScriptActor->InputComponent);
            }
        }
    }

    // The controller's own component joins only while this controller accepts input; see
    // EnableInput and DisableInput.
    if (bAcceptsInput && InputComponent != nullptr)
    {
        OutInputStack.Add(InputComponent);
    }

    for (int32 Index = 0; Index < InputComponentStack.Num(); ++Index)
    {
        if (UInputComponent* const Pushed = InputComponentStack[Index].Get())
        {
            OutInputStack.Add(Pushed);
        }
        else
        {
            // Post-decrement undoes the coming increment, so the entry that shifts into the freed
            // slot is examined next.
            InputComponentStack.RemoveAt(Index--);
        }
    }
}

// The stack is gathered anew on every call. Pushes and removals therefore take effect on the next
// call, and dead entries are pruned even without PlayerInput.
void APlayerController::RunInputStack(float DeltaTime, bool bGamePaused)
{
    TArray<UInputComponent*> InputStack;
    GatherInputStack(InputStack);
    if (PlayerInput != nullptr)
    {
        PlayerInput->ProcessInputStack(InputStack, DeltaTime, bGamePaused);
    }
}

void APlayerController::AfterInputProcessing(float DeltaTime, bool bGamePaused)
{
    (void)DeltaTime;
    (void)bGamePaused;
    // Rotation gathered while look input is ignored is dropped. The Add*Input methods already add
    // 0 in that case, so this also discards anything added to PendingRotationInput by other means.
    if (IsLookInputIgnored())
    {
        PendingRotationInput = FRotator(0.f, 0.f, 0.f);
    }
}

// ---------------------------------------------------------------- per frame

void APlayerController::TickInput(float DeltaTime, bool bGamePaused)
{
    // PlayerInput ticks first, then hover and touch-over events are dispatched, and the input
    // stack runs last.
    if (PlayerInput != nullptr)
    {
        PlayerInput->Tick(DeltaTime);
    }

    // Hover and touch-over tracking need a local player, because both read positions from its
    // viewport.
    if (GetLocalPlayer() != nullptr)
    {
        if (bEnableMouseOverEvents)
        {
            FVector2D MousePosition;
            UGameViewportClient* const ViewportClient = ViewportClientOf(this);
            // Without a mouse position nothing is traced or dispatched, and HoveredPrimitive keeps
            // its last value.
            if (ViewportClient != nullptr && ViewportClient->GetMousePosition(MousePosition))
            {
                FHitResult HitResult;
                const bool bHit = TraceAtScreenPosition(MousePosition, ECollisionChannel(CurrentClickTraceChannel),
                                                        true, HitResult);
                // A miss counts as hovering nothing, so the old component gets its end-over event.
                // Because HoveredPrimitive is weak, a destroyed component is passed as null.
                UPrimitiveComponent* const NewHovered = bHit ? HitResult.Component.Get() : nullptr;
                UPrimitiveComponent::DispatchMouseOverEvents(HoveredPrimitive.Get(), NewHovered);
                HoveredPrimitive = NewHovered;
            }
        }
        if (bEnableTouchOverEvents)
        {
            // Each tracked touch index is traced every frame. GetHitResultUnderFinger fails for a
            // finger that is not pressed, so lifting a finger dispatches the leave and stores
            // null.
            for (int32 TouchIndex = 0; TouchIndex < MaxTouchIndices; ++TouchIndex)
            {
                FHitResult HitResult;
                const bool bHit = GetHitResultUnderFinger(uint8(TouchIndex), CurrentClickTraceChannel, true, HitResult);
                UPrimitiveComponent* const NewTouched = bHit ? HitResult.Component.Get() : nullptr;
                UPrimitiveComponent::DispatchTouchOverEvents(ETouchIndex::Type(TouchIndex),
                                                             TouchedPrimitives[TouchIndex].Get(), NewTouched);
                TouchedPrimitives[TouchIndex] = NewTouched;
            }
        }
    }

    RunInputStack(DeltaTime, bGamePaused);
    // Force feedback follows the input once force feedback exists.
}

// ---------------------------------------------------------------- viewport entry points

bool APlayerController::HandleKey(FKey Key, EInputEvent EventType, float AmountDepressed, bool bGamepad)
{
    // No head-mounted display device exists to take the key first.
    if (PlayerInput == nullptr)
    {
        // Without PlayerInput the key is neither handled nor turned into a click.
        return false;
    }
    const bool bResult = PlayerInput->InputKey(Key, EventType, AmountDepressed, bGamepad);

    // Only the left mouse button produces click events, and only while click events are enabled.
    if (bEnableClickEvents && Key == EKeys::LeftMouseButton)
    {
        FVector2D MousePosition;
        UGameViewportClient* const ViewportClient = ViewportClientOf(this);
        if (ViewportClient != nullptr && ViewportClient->GetMousePosition(MousePosition))
        {
            UPrimitiveComponent* ClickedPrimitive = nullptr;
            if (bEnableMouseOverEvents)
            {
                // The hover trace of this frame already found it.
                ClickedPrimitive = HoveredPrimitive.Get();
            }
            else
            {
                FHitResult HitResult;
                if (TraceAtScreenPosition(MousePosition, ECollisionChannel(CurrentClickTraceChannel), true, HitResult))
                {
                    ClickedPrimitive = HitResult.Component.Get();
                }
            }
            // HUD hit boxes are asked first. When the HUD takes the click, the primitive under the
            // cursor gets no event.
            const bool bHUDTookClick =
                MyHUD != nullptr && MyHUD->UpdateAndDispatchHitBoxClickEvents(MousePosition, EventType);
            if (!bHUDTookClick && ClickedPrimitive != nullptr)
            {
                // A press and a double click both dispatch OnClicked, and a release dispatches
                // OnReleased. Repeat and axis events dispatch nothing.
                switch (EventType)
                {
                case IE_Pressed:
                case IE_DoubleClick:
                    ClickedPrimitive->DispatchOnClicked();
                    break;
                case IE_Released:
                    ClickedPrimitive->DispatchOnReleased();
                    break;
                default:
                    break;
                }
            }
            // Whenever click handling ran with a known mouse position, true is returned, even if
            // nothing was hit. This replaces the result from PlayerInput.
            return true;
        }
    }
    return bResult;
}

// Without PlayerInput the axis is reported as not handled.
bool APlayerController::HandleAxis(FKey Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad)
{
    return PlayerInput != nullptr && PlayerInput->InputAxis(Key, Delta, DeltaTime, NumSamples, bGamepad);
}

bool APlayerController::RouteTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation,
                                   FDateTime DeviceTimestamp, uint32 TouchpadIndex)
{
    if (PlayerInput == nullptr)
    {
        return false;
    }
    // The platform's touch index is outside input: only the tracked indices are taken.
    if (Handle >= uint32(MaxTouchIndices))
    {
        // Touch indices from MaxTouchIndices upward are rejected, because TouchedPrimitives has
        // one slot per tracked index. If MaxTouchIndices were 10, handle 10 would be refused and
        // the message would show the range 0-9.
        VT_LOG(LogPlayerInput, Warning, TEXT("Touch index %u of %s is out of range (0-%d): touch ignored"), Handle,
               *GetName(), MaxTouchIndices - 1);
        return false;
    }
    // PlayerInput gets the touch before any component does, and its result is what this method
    // returns.
    const bool bResult = PlayerInput->InputTouch(Handle, Type, TouchLocation, DeviceTimestamp, TouchpadIndex);

    if (bEnableTouchEvents || bEnableTouchOverEvents)
    {
        const ETouchIndex::Type Finger = ETouchIndex::Type(Handle);
        FHitResult HitResult;
        // The trace runs only if touch events or touch-over events are enabled.
        const bool bHit = TraceAtScreenPosition(TouchLocation, ECollisionChannel(CurrentClickTraceChannel), true,
                                                HitResult);
        UPrimitiveComponent* const PreviousComponent = TouchedPrimitives[Handle].Get();
        UPrimitiveComponent* CurrentComponent = bHit ? HitResult.Component.Get() : nullptr;

        // Only Began and Ended are offered to HUD hit boxes. When the HUD takes one, the current
        // component is cleared, so no component event follows and the finger counts as over
        // nothing.
        if (Type == ETouchType::Began || Type == ETouchType::Ended)
        {
            const EInputEvent HitBoxEvent = Type == ETouchType::Began ? IE_Pressed : IE_Released;
            if (MyHUD != nullptr && MyHUD->UpdateAndDispatchHitBoxClickEvents(TouchLocation, HitBoxEvent))
            {
                CurrentComponent = nullptr;
            }
        }

        // A begin dispatches the component's touch-begin, moves touch-over from the recorded
        // component to the new one, and records the new one.
        if (Type == ETouchType::Began)
        {
            if (bEnableTouchEvents && CurrentComponent != nullptr)
            {
                CurrentComponent->DispatchOnInputTouchBegin(Finger);
            }
            if (bEnableTouchOverEvents)
            {
                UPrimitiveComponent::DispatchTouchOverEvents(Finger, PreviousComponent, CurrentComponent);
            }
            // Moved and other touch types do not update TouchedPrimitives here. The per-frame loop
            // in TickInput tracks them while touch-over events are on.
            TouchedPrimitives[Handle] = CurrentComponent;
        }
        else if (Type == ETouchType::Ended)
        {
            if (bEnableTouchEvents && CurrentComponent != nullptr)
            {
                CurrentComponent->DispatchOnInputTouchEnd(Finger);
            }
            if (bEnableTouchOverEvents)
            {
                // If the finger has slid onto another component since it was recorded, the move is
                // reported first, and then the finger leaves the current one. Example: begun on A
                // and ended on B dispatches (A,B) and then (B,null).
                if (PreviousComponent != nullptr && PreviousComponent != CurrentComponent)
                {
                    UPrimitiveComponent::DispatchTouchOverEvents(Finger, PreviousComponent, CurrentComponent);
                }
                UPrimitiveComponent::DispatchTouchOverEvents(Finger, CurrentComponent, nullptr);
            }
            // The slot is cleared so the next Began on this index starts from nothing.
            TouchedPrimitives[Handle] = nullptr;
        }
    }
    return bResult;
}

// Motion data is unhandled without PlayerInput.
bool APlayerController::HandleMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity,
                                     const FVector& Acceleration)
{
    return PlayerInput != nullptr && PlayerInput->InputMotion(Tilt, RotationRate, Gravity, Acceleration);
}

// Nothing is flushed without PlayerInput.
void APlayerController::FlushHeldKeys()
{
    if (PlayerInput != nullptr)
    {
        PlayerInput->FlushPressedKeys();
    }
}

// ---------------------------------------------------------------- look input and blocking

void APlayerController::AddPitchInput(float Val)
{
    // The value is scaled and added to any earlier input of this frame. It accumulates until
    // TickActor clears PendingRotationInput, and while look input is ignored it adds 0.
    PendingRotationInput.Pitch += !IsLookInputIgnored() ? Val * InputPitchScale : 0.f;
}

void APlayerController::AddYawInput(float Val)
{
    PendingRotationInput.Yaw += !IsLookInputIgnored() ? Val * InputYawScale : 0.f;
}

void APlayerController::AddRollInput(float Val)
{
    PendingRotationInput.Roll += !IsLookInputIgnored() ? Val * InputRollScale : 0.f;
}

void APlayerController::SetIgnoreLookInput(bool bNewLookInput)
{
    // True raises the count and false lowers it, so ignores nest. Example: cinematic mode and one
    // other caller both ignore, giving a count of 2. One release leaves 1, and look input is still
    // ignored.
    LookInputBlockCount = StepBlockCount(LookInputBlockCount, bNewLookInput);
}

void APlayerController::SetIgnoreMoveInput(bool bNewMoveInput)
{
    MoveInputBlockCount = StepBlockCount(MoveInputBlockCount, bNewMoveInput);
}

// Move input is ignored while any holder keeps the count above 0.
bool APlayerController::IsMoveInputIgnored() const
{
    return MoveInputBlockCount > 0;
}

bool APlayerController::IsLookInputIgnored() const
{
    return LookInputBlockCount > 0;
}

void APlayerController::ResetIgnoreInputFlags()
{
    // The counts go back to the class default object's values, which may themselves be nonzero, or
    // to 0 if there is no default object. Holders that counted on their increments lose them.
    const APlayerController* const Default = APlayerController::StaticClass()->GetDefaultObject<APlayerController>();
    MoveInputBlockCount = Default != nullptr ? Default->MoveInputBlockCount : 0;
    LookInputBlockCount = Default != nullptr ? Default->LookInputBlockCount : 0;
}

// The client side only steps its own counter, with the same nesting rules as local callers.
void APlayerController::ClientIgnoreMoveInput_Implementation(bool bIgnore)
{
    SetIgnoreMoveInput(bIgnore);
}

void APlayerController::ClientIgnoreLookInput_Implementation(bool bIgnore)
{
    SetIgnoreLookInput(bIgnore);
}

void APlayerController::SetCinematicMode(bool bInCinematicMode, bool bHidePlayer, bool bAffectsHUD,
                                         bool bAffectsMovement, bool bAffectsTurning)
{
    // The pawn is hidden only on entering cinematic mode with bHidePlayer. Leaving cinematic mode
    // always shows it again, whatever bHidePlayer says.
    bCinematicMode = bInCinematicMode;
    if (APawn* const ControlledPawn = GetPawn())
    {
        if (bCinematicMode && bHidePlayer)
        {
            ControlledPawn->SetActorHiddenInGame(true);
        }
        else if (!bCinematicMode)
        {
            ControlledPawn->SetActorHiddenInGame(false);
        }
    }
    // The block is applied on this side and the mode is then sent to the client. If the client
    // call runs on this same controller, the bCinematicBlocks flags already match, so it steps no
    // counter a second time.
    ApplyCinematicInputBlock(bCinematicMode, bAffectsMovement, bAffectsTurning);
    ClientSetCinematicMode(bCinematicMode, bAffectsMovement, bAffectsTurning, bAffectsHUD);
}

void APlayerController::ClientSetCinematicMode_Implementation(bool bInCinematicMode, bool bAffectsMovement,
                                                              bool bAffectsTurning, bool bAffectsHUD)
{
    bCinematicMode = bInCinematicMode;
    if (MyHUD != nullptr && bAffectsHUD)
    {
        // The HUD is hidden for the length of the cinematic, and the touch joystick follows the
        // HUD's visibility.
        MyHUD->bShowHUD = !bCinematicMode;
        if (TouchJoystick.IsValid())
        {
            TouchJoystick->SetJoystickVisibility(MyHUD->bShowHUD, true);
        }
    }
    ApplyCinematicInputBlock(bCinematicMode, bAffectsMovement, bAffectsTurning);
}

// The bCinematicBlocks flags record whether cinematic mode holds one move and one look ignore, so
// the counters change only when that state flips. A block taken with bAffectsMovement stays held
// if cinematic mode is left with bAffectsMovement false.
void APlayerController::ApplyCinematicInputBlock(bool bOn, bool bAffectsMovement, bool bAffectsTurning)
{
    if (bAffectsMovement && bOn != bCinematicBlocksMove)
    {
        SetIgnoreMoveInput(bOn);
        bCinematicBlocksMove = bOn;
    }
    if (bAffectsTurning && bOn != bCinematicBlocksLook)
    {
        SetIgnoreLookInput(bOn);
        bCinematicBlocksLook = bOn;
    }
}

// ---------------------------------------------------------------- queries

bool APlayerController::IsInputKeyDown(FKey Key) const
{
    // All key queries answer false or zero without PlayerInput.
    return PlayerInput != nullptr && PlayerInput->IsPressed(Key);
}

bool APlayerController::WasInputKeyJustPressed(FKey Key) const
{
    return PlayerInput != nullptr && PlayerInput->WasJustPressed(Key);
}

bool APlayerController::WasInputKeyJustReleased(FKey Key) const
{
    return PlayerInput != nullptr && PlayerInput->WasJustReleased(Key);
}

float APlayerController::GetInputAnalogKeyState(FKey Key) const
{
    return PlayerInput != nullptr ? PlayerInput->GetKeyValue(Key) : 0.f;
}

FVector APlayerController::GetInputVectorKeyState(FKey Key) const
{
    return PlayerInput != nullptr ? PlayerInput->GetRawVectorKeyValue(Key) : FVector(0.f, 0.f, 0.f);
}

float APlayerController::GetInputKeyTimeDown(FKey Key) const
{
    return PlayerInput != nullptr ? PlayerInput->GetTimeDown(Key) : 0.f;
}

void APlayerController::GetInputMouseDelta(float& DeltaX, float& DeltaY) const
{
    // The mouse delta is read as the current values of the MouseX and MouseY keys.
    DeltaX = PlayerInput != nullptr ? PlayerInput->GetKeyValue(EKeys::MouseX) : 0.f;
    DeltaY = PlayerInput != nullptr ? PlayerInput->GetKeyValue(EKeys::MouseY) : 0.f;
}

void APlayerController::GetInputAnalogStickState(uint8 WhichStick, float& StickX, float& StickY) const
{
    StickX = 0.f;
    StickY = 0.f;
    if (PlayerInput == nullptr)
    {
        return;
    }
    // Any stick value other than left or right leaves both outputs at 0.
    switch (WhichStick)
    {
    case CAS_LeftStick:
        StickX = PlayerInput->GetKeyValue(EKeys::Gamepad_LeftX);
        StickY = PlayerInput->GetKeyValue(EKeys::Gamepad_LeftY);
        break;
    case CAS_RightStick:
        StickX = PlayerInput->GetKeyValue(EKeys::Gamepad_RightX);
        StickY = PlayerInput->GetKeyValue(EKeys::Gamepad_RightY);
        break;
    default:
        break;
    }
}

void APlayerController::GetInputMotionState(FVector& Tilt, FVector& RotationRate, FVector& Gravity,
                                            FVector& Acceleration) const
{
    // All outputs are zeroed first, so they are defined even without PlayerInput.
    Tilt = RotationRate = Gravity = Acceleration = FVector(0.f, 0.f, 0.f);
    if (PlayerInput != nullptr)
    {
        Tilt = PlayerInput->GetRawVectorKeyValue(EKeys::Tilt);
        RotationRate = PlayerInput->GetRawVectorKeyValue(EKeys::RotationRate);
        Gravity = PlayerInput->GetRawVectorKeyValue(EKeys::Gravity);
        Acceleration = PlayerInput->GetRawVectorKeyValue(EKeys::Acceleration);
    }
}

void APlayerController::GetInputTouchState(uint8 FingerIndex, float& LocationX, float& LocationY,
                                           bool& bIsCurrentlyPressed) const
{
    LocationX = 0.f;
    LocationY = 0.f;
    bIsCurrentlyPressed = false;
    // The finger index is checked against the touch slots of PlayerInput. Each slot holds X and Y
    // as the position, and a nonzero Z means the finger is pressed.
    if (PlayerInput != nullptr && FingerIndex < UPlayerInput::NumTouchSlots)
    {
        const FVector& Touch = PlayerInput->Touches[FingerIndex];
        LocationX = Touch.X;
        LocationY = Touch.Y;
        bIsCurrentlyPressed = Touch.Z != 0.f;
    }
}

bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const
{
    FVector2D MousePosition;
    UGameViewportClient* const ViewportClient = ViewportClientOf(this);
    // On failure LocationX and LocationY are not written, so callers must check the result before
    // reading them.
    if (ViewportClient == nullptr || !ViewportClient->GetMousePosition(MousePosition))
    {
        return false;
    }
    LocationX = MousePosition.X;
    LocationY = MousePosition.Y;
    return true;
}

void APlayerController::GetViewportSize(int32& SizeX, int32& SizeY) const
{
    // The size is 0 by 0 without a viewport client, and fractional sizes are truncated.
    SizeX = 0;
    SizeY = 0;
    if (UGameViewportClient* const ViewportClient = ViewportClientOf(this))
    {
        const FVector2D Size = ViewportClient->GetViewportSize();
        SizeX = int32(Size.X);
        SizeY = int32(Size.Y);
    }
}

uint8 APlayerController::GetCurrentCursorShape() const
{
    // A hidden cursor reports EMouseCursor::None rather than the current shape.
    return IsMouseCursorShown() ? CurrentMouseCursor : uint8(EMouseCursor::None);
}

// ---------------------------------------------------------------- screen traces

namespace
{
    // Script trace and object types index the profile table's trace-type and object-type
    // channels; with no custom channels configured these are the engine's own. An index past
    // the list names no channel (ECC_MAX).
    ECollisionChannel TraceTypeToChannel(uint8 TraceType)
    {
        // Example: trace type 1 gives ECC_Camera, and trace type 2 gives ECC_MAX.
        static const ECollisionChannel TraceChannels[] = {ECC_Visibility, ECC_Camera};
        return TraceType < ARRAY_COUNT(TraceChannels) ? TraceChannels[TraceType] : ECC_MAX;
    }

    ECollisionChannel ObjectTypeToChannel(uint8 ObjectType)
    {
        // Example: object type 2 gives ECC_Pawn, and 6 or above gives ECC_MAX.
        static const ECollisionChannel ObjectChannels[] = {ECC_WorldStatic, ECC_WorldDynamic, ECC_Pawn,
                                                           ECC_PhysicsBody, ECC_Vehicle, ECC_Destructible};
        return ObjectType < ARRAY_COUNT(ObjectChannels) ? ObjectChannels[ObjectType] : ECC_MAX;
    }
}

// The ray under a screen position, or false over a HUD hit box that takes input or without a
// view to deproject through.
static bool GetScreenRay(const APlayerController* Controller, const FVector2D& ScreenPosition, FVector& OutStart,
                         FVector& OutEnd)
{
    // Every screen trace passes through here, hover and touch traces included, so a hit box under
    // the pointer keeps the world from being hovered, clicked or touched.
    if (Controller->MyHUD != nullptr && Controller->MyHUD->IsHitBoxAtCoordinates(ScreenPosition, true))
    {
        return false;
    }
    FVector WorldDirection;
    if (Controller->GetWorld() == nullptr ||
        !Controller->DeprojectScreenPositionToWorld(ScreenPosition.X, ScreenPosition.Y, OutStart, WorldDirection))
    {
        return false;
    }
    // The ray has a fixed reach. Example: a start at the origin with direction (1,0,0) ends at
    // (100000,0,0).
    OutEnd = OutStart + WorldDirection * ScreenTraceLength;
    return true;
}

bool APlayerController::TraceAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel,
                                              bool bTraceComplex, FHitResult& HitResult) const
{
    FVector Start;
    FVector End;
    if (!GetScreenRay(this, ScreenPosition, Start, End))
    {
        return false;
    }
    // The query is tagged ClickableTrace and traces complex geometry only if asked.
    const FCollisionQueryParams Params(NameClickableTrace(), bTraceComplex);
    // GetScreenRay has already failed on a null world, so GetWorld is not null here.
    return GetWorld()->LineTraceSingle(HitResult, Start, End, TraceChannel, Params);
}

bool APlayerController::TraceAtScreenPosition(const FVector2D& ScreenPosition, uint8 TraceType, bool bTraceComplex,
                                              FHitResult& HitResult) const
{
    // A plain uint8 argument picks this overload and goes through the trace-type table.
    // GetHitResultUnderCursorByChannel therefore maps its value, while callers that cast to
    // ECollisionChannel use the value as the channel itself.
    return TraceAtScreenPosition(ScreenPosition, TraceTypeToChannel(TraceType), bTraceComplex, HitResult);
}

bool APlayerController::TraceAtScreenPosition(const FVector2D& ScreenPosition, const TArray<uint8>& ObjectTypes,
                                              bool bTraceComplex, FHitResult& HitResult) const
{
    FVector Start;
    FVector End;
    if (!GetScreenRay(this, ScreenPosition, Start, End))
    {
        return false;
    }
    FCollisionObjectQueryParams ObjectParams;
    for (const uint8 ObjectType : ObjectTypes)
    {
        // Each object type adds the channel it maps to, and types past the table add ECC_MAX.
        ObjectParams.AddObjectTypesToQuery(ObjectTypeToChannel(ObjectType));
    }
    const FCollisionQueryParams Params(NameClickableTrace(), bTraceComplex);
    return GetWorld()->LineTraceSingleForObjects(HitResult, Start, End, Params, ObjectParams);
}

namespace
{
    // The answer of a hit-result script function: without a hit the result is the empty one.
    bool FinishHitResult(bool bHit, FHitResult& HitResult)
    {
        // After a miss the out result is reset, so callers never see data left from an earlier
        // trace.
        if (!bHit)
        {
            HitResult = FHitResult();
        }
        return bHit;
    }

    // Where the cursor is on the screen; false without a viewport client or a mouse position.
    bool GetCursorPosition(const APlayerController* Controller, FVector2D& OutPosition)
    {
        UGameViewportClient* const ViewportClient = ViewportClientOf(Controller);
        return ViewportClient != nullptr && ViewportClient->GetMousePosition(OutPosition);
    }

    // Where the finger touches the screen; false while it is not pressed.
    bool GetPressedFingerPosition(const APlayerController* Controller, uint8 FingerIndex, FVector2D& OutPosition)
    {
        float LocationX = 0.f;
        float LocationY = 0.f;
        bool bPressed = false;
        // An out-of-range finger reads as unpressed at (0,0).
        Controller->GetInputTouchState(FingerIndex, LocationX, LocationY, bPressed);
        OutPosition = FVector2D(LocationX, LocationY);
        return bPressed;
    }
}

bool APlayerController::GetHitResultUnderCursor(uint8 TraceChannel, bool bTraceComplex, FHitResult& HitResult) const
{
    FVector2D MousePosition;
    // The trace runs only if the cursor position is known; otherwise the result is a miss.
    const bool bHit = GetCursorPosition(this, MousePosition) &&
                      TraceAtScreenPosition(MousePosition, ECollisionChannel(TraceChannel), bTraceComplex, HitResult);
    return FinishHitResult(bHit, HitResult);
}

bool APlayerController::GetHitResultUnderCursorByChannel(uint8 TraceChannel, bool bTraceComplex,
                                                         FHitResult& HitResult) const
{
    FVector2D MousePosition;
    // The uint8 channel chooses the trace-type overload. Example: 1 traces ECC_Camera, not channel
    // 1.
    const bool bHit = GetCursorPosition(this, MousePosition) &&
                      TraceAtScreenPosition(MousePosition, TraceChannel, bTraceComplex, HitResult);
    return FinishHitResult(bHit, HitResult);
}

bool APlayerController::GetHitResultUnderCursorForObjects(const TArray<uint8>& ObjectTypes, bool bTraceComplex,
                                                          FHitResult& HitResult) const
{
    FVector2D MousePosition;
    const bool bHit = GetCursorPosition(this, MousePosition) &&
                      TraceAtScreenPosition(MousePosition, ObjectTypes, bTraceComplex, HitResult);
    return FinishHitResult(bHit, HitResult);
}

// TickInput relies on this version to report a lifted finger as a miss.
bool APlayerController::GetHitResultUnderFinger(uint8 FingerIndex, uint8 TraceChannel, bool bTraceComplex,
                                                FHitResult& HitResult) const
{
    FVector2D FingerPosition;
    const bool bHit = GetPressedFingerPosition(this, FingerIndex, FingerPosition) &&
                      TraceAtScreenPosition(FingerPosition, ECollisionChannel(TraceChannel), bTraceComplex, HitResult);
    return FinishHitResult(bHit, HitResult);
}

bool APlayerController::GetHitResultUnderFingerByChannel(uint8 FingerIndex, uint8 TraceChannel, bool bTraceComplex,
                                                         FHitResult& HitResult) const
{
    FVector2D FingerPosition;
    const bool bHit = GetPressedFingerPosition(this, FingerIndex, FingerPosition) &&
                      TraceAtScreenPosition(FingerPosition, TraceChannel, bTraceComplex, HitResult);
    return FinishHitResult(bHit, HitResult);
}

bool APlayerController::GetHitResultUnderFingerForObjects(uint8 FingerIndex, const TArray<uint8>& ObjectTypes,
                                                          bool bTraceComplex, FHitResult& HitResult) const
{
    FVector2D FingerPosition;
    const bool bHit = GetPressedFingerPosition(this, FingerIndex, FingerPosition) &&
                      TraceAtScreenPosition(FingerPosition, ObjectTypes, bTraceComplex, HitResult);
    return FinishHitResult(bHit, HitResult);
}

// ---------------------------------------------------------------- screen and world

bool APlayerController::DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const
{
    float LocationX = 0.f;
    float LocationY = 0.f;
    // If the mouse position is unknown, deprojection is skipped and both outputs are left
    // unwritten.
    return GetMousePosition(LocationX, LocationY) &&
           DeprojectScreenPositionToWorld(LocationX, LocationY, WorldLocation, WorldDirection);
}

bool APlayerController::DeprojectScreenPositionToWorld(float ScreenX, float ScreenY, FVector& WorldLocation,
                                                       FVector& WorldDirection) const
{
    // The view belongs to this local family, so it is used only within this call.
    FSceneViewGroup ViewFamily;
    const FSceneView* const View = BuildPlayerSceneView(this, ViewFamily);
    if (View == nullptr)
    {
        return false;
    }
    View->DeprojectScreenPoint(FVector2D(ScreenX, ScreenY), WorldLocation, WorldDirection);
    return true;
}

bool APlayerController::ProjectWorldLocationToScreen(FVector WorldLocation, FVector2D& ScreenLocation) const
{
    FSceneViewGroup ViewFamily;
    const FSceneView* const View = BuildPlayerSceneView(this, ViewFamily);
    // False when there is no view or when WorldToPixel reports that the location does not map to
    // the screen.
    return View != nullptr && View->WorldToPixel(WorldLocation, ScreenLocation);
}

// ---------------------------------------------------------------- touch interface

namespace
{
UGameViewportClient* LocalViewportClientOf(const APlayerController* Controller)
{
    const ULocalPlayer* const LocalPlayer = Controller->GetLocalPlayer();
    return LocalPlayer != nullptr ? LocalPlayer->ViewportClient : nullptr;
}
} // namespace

void APlayerController::CreateTouchInterface()
{
    UGameViewportClient* const ViewportClient = LocalViewportClientOf(this);
    // A joystick is built only with a local viewport client, and only when SVirtualJoystick says
    // the touch interface should be displayed.
    if (ViewportClient == nullptr || !SVirtualJoystick::ShouldDisplayTouchInterface())
    {
        return;
    }
    if (TouchJoystick.IsValid())
    {
        // A widget already shown is removed before a new one is made, so two joysticks never sit
        // in the viewport.
        ViewportClient->RemoveViewportWidgetContent(TouchJoystick);
    }
    // No default touch interface is configured, so only an activated one is shown.
    if (CurrentTouchInterface == nullptr)
    {
        return;
    }
    // The new joystick is added to the viewport with z-order 0.
    TouchJoystick = MakeShared<SVirtualJoystick>();
    ViewportClient->AddViewportWidgetContent(TouchJoystick, 0);
    // The joystick is now valid, so ActivateTouchInterface applies the interface instead of
    // calling back here, and the recursion ends. Example: activating X without a joystick creates
    // it, then applies X.
    ActivateTouchInterface(CurrentTouchInterface);
}

void APlayerController::ActivateTouchInterface(UObject* NewTouchInterface)
{
    // The interface is stored first, so CreateTouchInterface can see it.
    CurrentTouchInterface = NewTouchInterface;
    if (NewTouchInterface != nullptr)
    {
        if (TouchJoystick.IsValid())
        {
            TouchJoystick->ApplyTouchInterface(NewTouchInterface);
        }
        else
        {
            // If creation bails out (no viewport client, or the touch interface is not displayed),
            // no joystick exists, but the interface stays recorded for a later
            // CreateTouchInterface.
            CreateTouchInterface();
        }
        return;
    }
    // A null interface removes the widget from the viewport if a viewport client exists, and then
    // drops the joystick.
    if (TouchJoystick.IsValid())
    {
        if (UGameViewportClient* const ViewportClient = LocalViewportClientOf(this))
        {
            ViewportClient->RemoveViewportWidgetContent(TouchJoystick);
        }
    }
    TouchJoystick.Reset();
}

void APlayerController::SetVirtualJoystickVisibility(bool bVisible)
{
    if (TouchJoystick.IsValid())
    {
        TouchJoystick->SetJoystickVisibility(bVisible, false);
    }
}

// ---------------------------------------------------------------- input modes

void APlayerController::ApplyInputMode(const FInputModeDataBase& InData)
{
    if (UGameViewportClient* const ViewportClient = LocalViewportClientOf(this))
    {
        // The input mode writes its reply into PendingUIReply. Without a local viewport client the
        // mode is not applied.
        InData.ApplyInputMode(PendingUIReply, *ViewportClient);
    }
}

// The player input: per-key state recorded from the viewport's events and the evaluation of
// the controller's input stack.
#include "GameFramework/PlayerInput.h"

#include "Components/InputComponent.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // Counts one event of this kind for the current frame. The count stops at 0xFF instead of
    // wrapping, so a flood of events in one frame can never fall back to 0 and make WasJustPressed
    // read false.
    void CountEvent(UPlayerInput::FKeyState& State, EInputEvent Event)
    {
        uint8& Count = State.EventAccumulator[Event];
        if (Count < 0xFF)
        {
            ++Count;
        }
    }
}

UPlayerInput::UPlayerInput(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // A Z of 0 marks a touch slot with no finger on it, the same value InputTouch writes when a
    // touch ends.
    for (FVector& Touch : Touches)
    {
        Touch = FVector(0.f, 0.f, 0.f);
    }
}

bool UPlayerInput::InputKey(FKey Key, EInputEvent Event, float AmountDepressed, bool bGamepad)
{
    (void)bGamepad;
    // The check runs before FindOrAdd, so a rejected call leaves no entry in the key map.
    if (!Key.IsValid() || Event >= IE_MAX)
    {
        return false;
    }
    FKeyState& State = KeyStateMap.FindOrAdd(Key);
    switch (Event)
    {
    case IE_Pressed:
    case IE_DoubleClick:
        // DownTime restarts only on the first press. A second press or double click while the key
        // is already down keeps the running time that GetTimeDown reports.
        if (!State.bDown)
        {
            State.DownTime = 0.0f;
        }
        State.bDown = true;
        State.RawValue.X = AmountDepressed;
        break;
    case IE_Released:
        State.bDown = false;
        State.RawValue.X = 0.0f;
        break;
    default:
        break;
    }
    // Every accepted event is counted, including those the switch ignores. ProcessInputStack later
    // turns these counts into the frame's snapshot.
    CountEvent(State, Event);
    return true;
}

bool UPlayerInput::InputAxis(FKey Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad)
{
    (void)DeltaTime;
    (void)bGamepad;
    if (!Key.IsValid())
    {
        return false;
    }
    FKeyState& State = KeyStateMap.FindOrAdd(Key);
    // Deltas and samples add up across the frame. ProcessInputStack then moves the sum into
    // RawValue.X, so mouse deltas of 2 and -0.5 in one frame read as 1.5.
    State.RawValueAccumulator.X += Delta;
    State.SampleCountAccumulator += NumSamples;
    State.bAxisValuePending = true;
    CountEvent(State, IE_Axis);
    return true;
}

bool UPlayerInput::InputTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation,
                              FDateTime DeviceTimestamp, uint32 TouchpadIndex)
{
    (void)DeviceTimestamp;
    (void)TouchpadIndex;
    // Handle indexes Touches directly, so any handle at or above NumTouchSlots is refused before
    // the array is touched.
    if (Handle >= uint32(NumTouchSlots))
    {
        return false;
    }
    FVector& Touch = Touches[Handle];
    Touch.X = TouchLocation.X;
    Touch.Y = TouchLocation.Y;
    Touch.Z = (Type == ETouchType::Ended) ? 0.0f : 1.0f;
    return true;
}

bool UPlayerInput::InputMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity,
                               const FVector& Acceleration)
{
    const struct
    {
        const FKey& Key;
        const FVector& Value;
    } Entries[] = {
        {EKeys::Tilt, Tilt},
        {EKeys::RotationRate, RotationRate},
        {EKeys::Gravity, Gravity},
        {EKeys::Acceleration, Acceleration},
    };
    for (const auto& Entry : Entries)
    {
        FKeyState& State = KeyStateMap.FindOrAdd(Entry.Key);
        // A motion key's value is replaced, not accumulated. GetRawVectorKeyValue returns the
        // whole vector, while GetKeyValue sees only its X.
        State.RawValue = Entry.Value;
        CountEvent(State, IE_Axis);
    }
    return true;
}

void UPlayerInput::Tick(float DeltaTime)
{
    for (auto& Pair : KeyStateMap)
    {
        if (Pair.Value.bDown)
        {
            // Only held keys age. This must run every frame for GetTimeDown to be right.
            Pair.Value.DownTime += DeltaTime;
        }
    }
}

void UPlayerInput::ProcessInputStack(const TArray<UInputComponent*>& InputStack, float DeltaTime, bool bGamePaused)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    if (Controller != nullptr)
    {
        Controller->BeforeInputProcessing(DeltaTime, bGamePaused);
    }

    // The frame's events become the key state the queries and bindings read.
    for (auto& Pair : KeyStateMap)
    {
        FKeyState& State = Pair.Value;
        // EventCounts is what the queries read until the next call. Zeroing the accumulator starts
        // the next frame's counting from nothing.
        FMemory::Memcpy(State.EventCounts, State.EventAccumulator, sizeof(State.EventCounts));
        FMemory::Memzero(State.EventAccumulator, sizeof(State.EventAccumulator));
        // If the frame had axis input, X becomes the frame's sum. A mouse key that is not down and
        // did not move reads 0. Any other key keeps its last value.
        if (State.bAxisValuePending)
        {
            State.RawValue.X = State.RawValueAccumulator.X;
        }
        else if (Pair.Key.IsMouse() && !State.bDown)
        {
            // Mouse axes are movement: a frame without movement reads 0.
            State.RawValue.X = 0.0f;
        }
        State.RawValueAccumulator = FVector(0.f, 0.f, 0.f);
        State.SampleCountAccumulator = 0;
        State.bAxisValuePending = false;
    }

    // From the highest priority down; a component that blocks input shuts off those below.
    for (int32 Index = InputStack.Num() - 1; Index >= 0; --Index)
    {
        UInputComponent* const Component = InputStack[Index];
        if (Component == nullptr)
        {
            continue;
        }
        // Num() is read on every pass, so the loop sees bindings a delegate adds or removes.
        for (int32 BindingIndex = 0; BindingIndex < Component->AxisBindings.Num(); ++BindingIndex)
        {
            FInputAxisBinding& Binding = Component->AxisBindings[BindingIndex];
            // A skipped binding keeps the AxisValue it had from the last frame it ran.
            if (bGamePaused && !Binding.bExecuteWhenPaused)
            {
                continue;
            }
            Binding.AxisValue = GetAxisValue(Binding.AxisName);
            // A copy: the bound operation may change the component's bindings.
            const FSingleDelegate<void(float)> Delegate = Binding.AxisDelegate;
            const float Value = Binding.AxisValue;
            Delegate.ExecuteIfBound(Value);
        }
        // A blocking component's own bindings still run; only the components below it are skipped.
        if (Component->bBlockInput)
        {
            break;
        }
    }

    if (Controller != nullptr)
    {
        Controller->AfterInputProcessing(DeltaTime, bGamePaused);
    }
}

void UPlayerInput::FlushPressedKeys()
{
    // Everything is cleared except EventCounts. WasJustPressed and WasJustReleased therefore keep
    // answering from this frame's snapshot until the next ProcessInputStack. The entries stay in
    // the map.
    for (auto& Pair : KeyStateMap)
    {
        FKeyState& State = Pair.Value;
        State.bDown = false;
        State.RawValue = FVector(0.f, 0.f, 0.f);
        State.DownTime = 0.0f;
        FMemory::Memzero(State.EventAccumulator, sizeof(State.EventAccumulator));
        State.RawValueAccumulator = FVector(0.f, 0.f, 0.f);
        State.SampleCountAccumulator = 0;
        State.bAxisValuePending = false;
    }
}

float UPlayerInput::GetKeyValue(FKey Key) const
{
    const FKeyState* State = FindKeyState(Key);
    // A key never seen reads 0. Only the X part of the value is returned.
    return State != nullptr ? State->RawValue.X : 0.0f;
}

FVector UPlayerInput::GetRawVectorKeyValue(FKey Key) const
{
    const FKeyState* State = FindKeyState(Key);
    return State != nullptr ? State->RawValue : FVector(0.f, 0.f, 0.f);
}

bool UPlayerInput::IsPressed(FKey Key) const
{
    const FKeyState* State = FindKeyState(Key);
    return State != nullptr && State->bDown;
}

bool UPlayerInput::WasJustPressed(FKey Key) const
{
    const FKeyState* State = FindKeyState(Key);
    // A double click counts as a press.
    return State != nullptr && (State->EventCounts[IE_Pressed] > 0 || State->EventCounts[IE_DoubleClick] > 0);
}

bool UPlayerInput::WasJustReleased(FKey Key) const
{
    const FKeyState* State = FindKeyState(Key);
    return State != nullptr && State->EventCounts[IE_Released] > 0;
}

float UPlayerInput::GetTimeDown(FKey Key) const
{
    const FKeyState* State = FindKeyState(Key);
    // A released key reads 0, even though its DownTime is kept until the next press restarts it.
    return State != nullptr && State->bDown ? State->DownTime : 0.0f;
}

float UPlayerInput::GetAxisValue(FName AxisName) const
{
    // The result is the scaled sum over every mapping of the axis. With W at scale 1 and S at
    // scale -1 both held at 1, the result is 0. An axis with no mappings reads 0.
    float Value = 0.0f;
    for (const FInputAxisKeyMapping& Mapping : AxisMappings)
    {
        if (Mapping.AxisName == AxisName)
        {
            Value += GetKeyValue(Mapping.Key) * Mapping.Scale;
        }
    }
    return Value;
}

APlayerController* UPlayerInput::GetOuterAPlayerController() const
{
    return Cast<APlayerController>(GetOuter());
}

bool UPlayerInput::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    (void)InWorld;
    (void)Cmd;
    (void)Ar;
    // No console command is handled here; returning false leaves the command to other handlers.
    return false;
}

VT_IMPLEMENT_CLASS(UPlayerInput, UObject)

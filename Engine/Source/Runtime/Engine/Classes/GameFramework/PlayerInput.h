// UPlayerInput: the key state of one player controller. The controller hands it every key,
// axis, touch and motion event; once per frame the controller builds its stack of input
// components and the player input evaluates it, highest priority first.
//
// Events are recorded into per-key accumulators as they arrive; evaluation folds them into
// the key's state, so "just pressed" and "just released" answer for the last evaluated frame.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "HAL/MemoryBase.h"
#include "InputCoreTypes.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Misc/DateTime.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

#include "Engine/EngineBaseTypes.h"

class APlayerController;
class FOutputDevice;
class UInputComponent;
class UWorld;

// An axis name fed by a key: the axis value is the sum of its keys' values times their scales.
struct FInputAxisKeyMapping
{
    FName AxisName;
    FKey Key;
    float Scale = 1.0f;
};

class UPlayerInput : public UObject, public FExec
{
    VT_DECLARE_CLASS(UPlayerInput, UObject, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    // Touch slots: one per touch index 0-10.
    static constexpr int32 NumTouchSlots = 11;

    explicit UPlayerInput(const FObjectInitializer& ObjectInitializer);

    // The state of one key.
    struct FKeyState
    {
        // The value the last evaluation settled on; scalar keys use X.
        FVector RawValue = FVector(0.f, 0.f, 0.f);
        // Events of each EInputEvent kind in the last evaluated frame.
        uint8 EventCounts[IE_MAX] = {};
        // Events and axis input arriving since the last evaluation.
        uint8 EventAccumulator[IE_MAX] = {};
        FVector RawValueAccumulator = FVector(0.f, 0.f, 0.f);
        int32 SampleCountAccumulator = 0;
        // Seconds the key has been held (grows with Tick while down).
        float DownTime = 0.0f;
        bool bDown = false;
        // The accumulated axis input replaces RawValue at the next evaluation.
        bool bAxisValuePending = false;
    };

    // Touch slots: x, y and pressed (1 or 0) as z.
    FVector Touches[NumTouchSlots];
    // Axis names and the keys that feed them.
    TArray<FInputAxisKeyMapping> AxisMappings;

    // ---- recording ----
    // A key event; true when recorded (a key without a name is not).
    virtual bool InputKey(FKey Key, EInputEvent Event, float AmountDepressed, bool bGamepad);
    // Axis input: Delta is summed until the next evaluation; true when recorded.
    virtual bool InputAxis(FKey Key, float Delta, float DeltaTime, int32 NumSamples, bool bGamepad);
    // A touch of slot Handle; false for a handle past the slots.
    virtual bool InputTouch(uint32 Handle, ETouchType::Type Type, const FVector2D& TouchLocation,
                            FDateTime DeviceTimestamp, uint32 TouchpadIndex);
    // Device motion: each vector becomes the value of its key ("Tilt", "RotationRate", "Gravity",
    // "Acceleration") and counts one axis event; true.
    virtual bool InputMotion(const FVector& Tilt, const FVector& RotationRate, const FVector& Gravity,
                             const FVector& Acceleration);

    // ---- per frame ----
    // Held keys grow their time down.
    virtual void Tick(float DeltaTime);
    // Evaluates InputStack (lowest priority first) for the frame: the controller's
    // BeforeInputProcessing, the recorded events folded into key state, the components' axis
    // bindings from the top down until a component that blocks input, AfterInputProcessing.
    virtual void ProcessInputStack(const TArray<UInputComponent*>& InputStack, float DeltaTime, bool bGamePaused);
    // Forgets every pressed key.
    virtual void FlushPressedKeys();

    // ---- queries ----
    float GetKeyValue(FKey Key) const;
    FVector GetRawVectorKeyValue(FKey Key) const;
    bool IsPressed(FKey Key) const;
    bool WasJustPressed(FKey Key) const;
    bool WasJustReleased(FKey Key) const;
    float GetTimeDown(FKey Key) const;
    // The value of an axis name from its mapped keys.
    float GetAxisValue(FName AxisName) const;

    void AddAxisMapping(const FInputAxisKeyMapping& Mapping) { AxisMappings.Add(Mapping); }
    // The controller this input belongs to (its outer); null otherwise.
    APlayerController* GetOuterAPlayerController() const;

    // Console commands offered to the player's input; it has none of its own.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

private:
    TMap<FKey, FKeyState> KeyStateMap;
    const FKeyState* FindKeyState(const FKey& Key) const { return KeyStateMap.Find(Key); }
};

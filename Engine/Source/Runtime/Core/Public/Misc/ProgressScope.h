// One scope of slow work with progress. Scopes nest: each enabled scope stands on its
// feedback device's scope stack from construction to destruction, and scopes end in the
// reverse order of their construction. The overall fraction done is computed from the
// innermost scope outwards (FFeedbackDevice::RefreshProgress).
#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"

class FFeedbackDevice;

class FProgressScope
{
public:
    // Opens a scope of InTotalWork units (0 becomes 1, with a current frame of 1) on
    // InDevice, or on GWarningContext (the console warning device while none is set).
    // A scope that is not enabled stays off the stack and never refreshes the display.
    explicit FProgressScope(float InTotalWork, const FText& InDefaultMessage = FText(), bool bInEnabled = true,
                            FFeedbackDevice* InDevice = nullptr);
    // As above, with the default message FText::Format(InMessagePattern, InMessageArgument),
    // formatted when the message is first read rather than up front.
    FProgressScope(float InTotalWork, const FText& InMessagePattern, const FText& InMessageArgument,
                   bool bInEnabled = true, FFeedbackDevice* InDevice = nullptr);
    // Closes the dialog it made, leaves the stack and closes the parent's current step.
    ~FProgressScope();
    FProgressScope(const FProgressScope&) = delete;
    FProgressScope& operator=(const FProgressScope&) = delete;

    // Starts the next step: the previous step's work counts as done, the new step gets
    // StepWork units (at most what remains) and StepText as the frame message. Asks for a
    // refresh, forced when this scope made the dialog or is the outermost.
    void EnterStep(float StepWork = 1.0f, const FText& StepText = FText());
    // Opens the progress dialog for this scope when the scope is enabled, the run is not
    // silent, not a commandlet, not playing in the editor (unless allowed), the caller is
    // on the game thread and no progress dialog is open yet.
    void OpenDialog(bool bShowCancelButton, bool bAllowInPlayInEditor);

    // The frame message when it is not empty, else the default message.
    const FText& GetCurrentMessage() const;
    const FText& GetDefaultMessage() const;
    const FText& GetFrameMessage() const { return FrameMessage; }
    float GetTotalWork() const { return TotalWork; }
    float GetCompletedWork() const { return CompletedWork; }
    float GetCurrentFrameWork() const { return CurrentFrameWork; }
    double GetStartTime() const { return StartTime; }
    bool IsEnabled() const { return bEnabled; }
    bool MadeDialog() const { return bMadeDialog; }
    FFeedbackDevice& GetDevice() const { return *Device; }

private:
    friend class FFeedbackDevice;

    mutable FText DefaultMessage;
    FText FrameMessage;
    // Pattern and argument of a default message not formatted yet.
    mutable FText PendingPattern;
    mutable FText PendingArgument;
    mutable bool bDefaultMessagePending = false;
    float TotalWork;
    float CompletedWork = 0.0f;
    float CurrentFrameWork = 0.0f;
    double StartTime;
    bool bEnabled;
    bool bMadeDialog = false;
    FFeedbackDevice* Device;
};

// Progress scopes and the progress bookkeeping of the feedback device: the scope stack,
// the task list of BeginTask/EndTask, and the refresh throttle that reports the overall
// fraction at most five times a second unless a caller forces it.
#include "Misc/ProgressScope.h"

#include "CoreGlobals.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadingBase.h"

#include <type_traits>
#include <typeinfo>

bool GSlowTaskActive = false;
// All timing here, StartTime and the refresh throttle alike, reads this pointer rather than the
// platform clock directly, so assigning another function changes what both see.
double (*GProgressClock)() = &FPlatformTime::Seconds;

namespace
{
    // Compared with the difference of two GProgressClock readings, so it is in that clock's units;
    // only an unforced request waits for it.
    constexpr double PROGRESS_REFRESH_INTERVAL = 0.2;

    // Shared by every feedback device; set to the clock on the first refresh request.
    double GLastProgressRefresh = 0.0;
    bool GProgressRefreshStarted = false;

    // The console device keeps the base ReportProgress, which shows nothing: for a device of
    // exactly that type the report, and with it reading (and formatting) the message, is skipped.
    static_assert(std::is_same_v<decltype(&FConsoleFeedbackDevice::ReportProgress),
                                 void (FFeedbackDevice::*)(float, const FText&)>,
                  "a console device that shows progress must be reported to");
    bool IsPlainConsoleDevice(const FFeedbackDevice& Device)
    {
        return typeid(Device) == typeid(FConsoleFeedbackDevice);
    }
}

// Only an enabled scope is pushed onto the device's ScopeStack, and the destructor pops only for
// an enabled scope, so the push and the pop stay paired.
FProgressScope::FProgressScope(float InTotalWork, const FText& InDefaultMessage, bool bInEnabled, FFeedbackDevice* InDevice)
    : DefaultMessage(InDefaultMessage)
    , TotalWork(InTotalWork)
    , StartTime(GProgressClock())
    , bEnabled(bInEnabled)
    , Device(InDevice)
{
    if (Device == nullptr)
    {
        Device = GWarningContext != nullptr ? GWarningContext : GetConsoleFeedbackDevice();
    }
    // A scope with no work of its own becomes one unit that is all current frame, so
    // RefreshProgress passes the child's fraction through unchanged (0*1 + 1*child) instead of
    // dividing by zero.
    if (TotalWork == 0.0f)
    {
        TotalWork = 1.0f;
        CurrentFrameWork = 1.0f;
    }
    if (bEnabled)
    {
        Device->ScopeStack.Add(this);
    }
}

// The default message is not formatted here; GetDefaultMessage formats PendingPattern with
// PendingArgument the first time a message is needed.
FProgressScope::FProgressScope(float InTotalWork, const FText& InMessagePattern, const FText& InMessageArgument,
                               bool bInEnabled, FFeedbackDevice* InDevice)
    : FProgressScope(InTotalWork, FText(), bInEnabled, InDevice)
{
    PendingPattern = InMessagePattern;
    PendingArgument = InMessageArgument;
    bDefaultMessagePending = true;
}

FProgressScope::~FProgressScope()
{
    if (!bEnabled)
    {
        return;
    }
    if (bMadeDialog)
    {
        Device->CloseProgressDialog();
    }
    // Removes the last entry, which is this scope when scopes end in the reverse order they began.
    TArray<FProgressScope*>& Stack = Device->ScopeStack;
    if (Stack.Num() > 0)
    {
        Stack.RemoveAt(Stack.Num() - 1);
    }
    if (Stack.Num() > 0)
    {
        FProgressScope* Parent = Stack[Stack.Num() - 1];
        // A copy, since EnterStep assigns FrameMessage from its argument; the parent keeps its
        // message.
        const FText ParentStep = Parent->FrameMessage;
        // A zero-work step moves the parent's CurrentFrameWork into CompletedWork, so the step
        // this child covered counts as done, and then requests a UI update.
        Parent->EnterStep(0.0f, ParentStep);
    }
}

void FProgressScope::EnterStep(float StepWork, const FText& StepText)
{
    FrameMessage = StepText;
    // Finishes the previous step, then clamps the new one to what is left: with TotalWork 10 and
    // CompletedWork 8 after the add, a step of 5 becomes 2.
    CompletedWork += CurrentFrameWork;
    const float Remaining = TotalWork - CompletedWork;
    CurrentFrameWork = StepWork < Remaining ? StepWork : Remaining;
    if (bEnabled)
    {
        const TArray<FProgressScope*>& Stack = Device->ScopeStack;
        const bool bOutermost = Stack.Num() > 0 && Stack[0] == this;
        // Scopes that opened a dialog and the outermost scope refresh at once; others go through
        // the throttle.
        Device->RequestUpdateUI(bMadeDialog || bOutermost);
    }
}

void FProgressScope::OpenDialog(bool bShowCancelButton, bool bAllowInPlayInEditor)
{
    const bool bAllowed = bEnabled && !GSilentMode && (bAllowInPlayInEditor || !GPlayingInEditor)
        && !GRunningCommandlet && OnGameThread();
    // With the base device, OpenProgressDialog sets GSlowTaskActive and CloseProgressDialog clears
    // it, so while one dialog is shown another scope does not open a second.
    if (bAllowed && !GSlowTaskActive)
    {
        Device->OpenProgressDialog(GetCurrentMessage(), bShowCancelButton);
        bMadeDialog = true;
    }
}

const FText& FProgressScope::GetCurrentMessage() const
{
    return FrameMessage.IsEmpty() ? GetDefaultMessage() : FrameMessage;
}

const FText& FProgressScope::GetDefaultMessage() const
{
    // Formats once, on first request, and then drops the pattern and the argument; later calls
    // return the stored text.
    if (bDefaultMessagePending)
    {
        bDefaultMessagePending = false;
        DefaultMessage = FText::Format(PendingPattern, PendingArgument);
        PendingPattern = FText();
        PendingArgument = FText();
    }
    return DefaultMessage;
}

FFeedbackDevice::~FFeedbackDevice()
{
    // Ends the tasks still open, newest first, deleting each scope and so popping it from
    // ScopeStack.
    while (Tasks.Num() > 0)
    {
        EndTask();
    }
}

void FFeedbackDevice::OpenProgressDialog(const FText&, bool)
{
    GSlowTaskActive = true;
}

void FFeedbackDevice::CloseProgressDialog()
{
    GSlowTaskActive = false;
}

void FFeedbackDevice::BeginTask(const FText& Message, bool bShowDialog, bool bShowCancelButton)
{
    // Zero work makes the task scope one unit, as in the constructor; the scope lives on the heap
    // and Tasks owns it until EndTask.
    FProgressScope* Task = new FProgressScope(0.0f, Message, true, this);
    if (bShowDialog)
    {
        Task->OpenDialog(bShowCancelButton, false);
    }
    Tasks.Add(Task);
}

void FFeedbackDevice::EndTask()
{
    if (Tasks.Num() == 0)
    {
        return;
    }
    FProgressScope* Task = Tasks[Tasks.Num() - 1];
    Tasks.RemoveAt(Tasks.Num() - 1);
    delete Task;
}

void FFeedbackDevice::SetProgress(int32 Done, int32 Total)
{
    if (Tasks.Num() == 0)
    {
        return;
    }
    FProgressScope* Task = Tasks[Tasks.Num() - 1];
    Task->TotalWork = static_cast<float>(Total);
    Task->CompletedWork = static_cast<float>(Done);
    // Overwrites the newest task's counts: Done 3, Total 10 gives CompletedWork 3 and
    // CurrentFrameWork 7, so the fraction reads 0.3.
    Task->CurrentFrameWork = static_cast<float>(Total - Done);
    RequestUpdateUI(false);
}

void FFeedbackDevice::SetStatus(int32 Done, int32 Total, const FText& Message)
{
    if (Tasks.Num() == 0)
    {
        return;
    }
    // Progress changes only when both counts are positive; otherwise only the message changes.
    if (Done > 0 && Total > 0)
    {
        SetProgress(Done, Total);
    }
    Tasks[Tasks.Num() - 1]->FrameMessage = Message;
    RequestUpdateUI(false);
}

void FFeedbackDevice::RequestUpdateUI(bool bForce)
{
    const double Now = GProgressClock();
    // The first request only starts the clock, so it refreshes only if forced.
    if (!GProgressRefreshStarted)
    {
        GProgressRefreshStarted = true;
        GLastProgressRefresh = Now;
    }
    if (bForce || Now - GLastProgressRefresh > PROGRESS_REFRESH_INTERVAL)
    {
        GLastProgressRefresh = Now;
        RefreshProgress();
    }
}

void FFeedbackDevice::RefreshProgress()
{
    if (ScopeStack.Num() == 0 || IsPlainConsoleDevice(*this))
    {
        return;
    }
    float Progress = 0.0f;
    // Folds from the innermost scope outwards; each level's fraction is CompletedWork/TotalWork
    // plus its current step's share times the inner fraction. Outer 1 of 4 done with a step of 1,
    // inner 1 of 2 done with nothing deeper: inner 0.5, outer 0.25 + 0.25*0.5 = 0.375.
    for (int32 Index = ScopeStack.Num() - 1; Index >= 0; --Index)
    {
        const FProgressScope& Scope = *ScopeStack[Index];
        const float InverseTotal = 1.0f / Scope.TotalWork;
        Progress = Scope.CompletedWork * InverseTotal + (Scope.CurrentFrameWork * InverseTotal) * Progress;
    }
    // The message comes from the outermost scope, not the innermost.
    ReportProgress(Progress, ScopeStack[0]->GetCurrentMessage());
}

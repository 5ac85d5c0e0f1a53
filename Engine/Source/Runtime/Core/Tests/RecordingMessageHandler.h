// A message handler for tests: records every call as a line of text such as
// "OnKeyPressed(160,0,false)" together with the window it named, and answers with values
// the test sets beforehand.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "Templates/SharedPointer.h"

// Every handler appends an FCall through Record, except queries while bRecordQueries is off. Each
// then returns the answer field for its kind. Most bool handlers return bHandled and
// OnWindowAction returns bAllowWindowAction. The drag-and-drop calls return DropEffect, and the
// two queries return SizeLimits and Zone. Tests set these fields, drive the code under test, then
// inspect Calls, Texts or Joined.
class FRecordingMessageHandler : public IApplicationMessageHandler
{
public:
    struct FCall
    {
        // Text is the method name followed by its formatted arguments. Window comes from Get(), so
        // it holds no reference and is only good for comparing identity.
        FString Text;
        // The window passed to the call, null for calls without one.
        GenericWindow* Window = nullptr;
    };

    // Answers.
    bool bCanReceiveInput = true;
    // OnWindowReshapeBegin ignores bHandled and always answers true.
    bool bHandled = true;
    bool bAllowWindowAction = true;
    // DropEffect is returned by OnDragEnterText, OnDragEnterFiles, OnDragOverWindow and
    // OnDropOnWindow.
    uint32 DropEffect = 1;
    // SizeLimits and Zone are returned unchanged by GetWindowSizeLimits and GetWindowZoneAt.
    FNativeWindowSizeLimits SizeLimits;
    ENativeWindowZone::Type Zone = ENativeWindowZone::ClientArea;

    // Calls of CanReceiveInput, GetWindowSizeLimits and GetWindowZoneAt are queries and are
    // recorded only when this is set.
    bool bRecordQueries = false;

    // Calls are kept in order of arrival. Reset is the only member that clears them.
    TArray<FCall> Calls;
    // The data of the last drag enter.
    FString LastDragText;
    TArray<FString> LastDragFiles;

    // Copies each line and drops the windows, for whole-list comparisons.
    TArray<FString> Texts() const
    {
        TArray<FString> Result;
        for (const FCall& Call : Calls)
        {
            Result.Add(Call.Text);
        }
        return Result;
    }

    // All recorded lines joined with "; ", for compact expectations.
    FString Joined() const
    {
        // With no calls the result is empty. Two calls give, for example, "OnCursorMoved();
        // OnWheelScrolled(1.00)".
        FString Result;
        for (int32 Index = 0; Index < Calls.Num(); ++Index)
        {
            if (Index > 0)
            {
                Result += TEXT("; ");
            }
            Result += Calls[Index].Text;
        }
        return Result;
    }

    void Reset()
    {
        // The answer fields and bRecordQueries are left as they are, so a test can keep its setup
        // across phases and only clear what was recorded.
        Calls.Empty();
        LastDragText.Empty();
        LastDragFiles.Empty();
    }

    bool CanReceiveInput(const TSharedPtr<GenericWindow>& Window) const override
    {
        if (bRecordQueries)
        {
            // CanReceiveInput and GetWindowSizeLimits are const overrides, so reaching Record,
            // which appends to Calls, needs const_cast. GetWindowZoneAt is non-const and calls
            // Record directly.
            const_cast<FRecordingMessageHandler*>(this)->Record(FString(TEXT("CanReceiveInput")), Window);
        }
        return bCanReceiveInput;
    }
    bool OnCharacter(TCHAR Character, bool bIsRepeat) override
    {
        // The character is logged as its integer code, so a carriage return still gives a readable
        // line: OnCharacter(13,false).
        Record(FString::Printf(TEXT("OnCharacter(%d,%s)"), int32(Character), Bool(bIsRepeat)));
        return bHandled;
    }
    bool OnKeyPressed(int32 KeyCode, uint32 CharacterCode, bool bIsRepeat) override
    {
        // KeyCode is signed and printed with %d; CharacterCode is unsigned and printed with %u.
        Record(FString::Printf(TEXT("OnKeyPressed(%d,%u,%s)"), KeyCode, CharacterCode, Bool(bIsRepeat)));
        return bHandled;
    }
    bool OnKeyReleased(int32 KeyCode, uint32 CharacterCode, bool bIsRepeat) override
    {
        Record(FString::Printf(TEXT("OnKeyReleased(%d,%u,%s)"), KeyCode, CharacterCode, Bool(bIsRepeat)));
        return bHandled;
    }
    bool OnMouseButtonPressed(const TSharedPtr<GenericWindow>& Window, EMouseButtonIndex::Type Button) override
    {
        // Press and double-click carry a window. A release has none, so its FCall keeps a null
        // Window.
        Record(FString::Printf(TEXT("OnMouseButtonPressed(%d)"), int32(Button)), Window);
        return bHandled;
    }
    bool OnMouseButtonReleased(EMouseButtonIndex::Type Button) override
    {
        Record(FString::Printf(TEXT("OnMouseButtonReleased(%d)"), int32(Button)));
        return bHandled;
    }
    bool OnMouseDoubleClicked(const TSharedPtr<GenericWindow>& Window, EMouseButtonIndex::Type Button) override
    {
        Record(FString::Printf(TEXT("OnMouseDoubleClicked(%d)"), int32(Button)), Window);
        return bHandled;
    }
    bool OnWheelScrolled(float Delta) override
    {
        // Two decimals make lines exact strings: a delta of 1.5 records as 1.50, and any delta
        // under 0.005 records as 0.00.
        Record(FString::Printf(TEXT("OnWheelScrolled(%.2f)"), double(Delta)));
        return bHandled;
    }
    bool OnCursorMoved() override
    {
        Record(FString(TEXT("OnCursorMoved()")));
        return bHandled;
    }
    bool OnRawCursorDelta(int32 X, int32 Y) override
    {
        Record(FString::Printf(TEXT("OnRawCursorDelta(%d,%d)"), X, Y));
        return bHandled;
    }
    bool OnCursorQuery() override
    {
        Record(FString(TEXT("OnCursorQuery()")));
        return bHandled;
    }
    bool OnGamepadAxis(int32 ControlId, int32 ControllerId, float Value) override
    {
        // The axis value keeps four decimals, so 0.25 records as 0.2500.
        Record(FString::Printf(TEXT("OnGamepadAxis(%d,%d,%.4f)"), ControlId, ControllerId, double(Value)));
        return bHandled;
    }
    bool OnGamepadButtonDown(int32 ControlId, int32 ControllerId, bool bIsRepeat) override
    {
        Record(FString::Printf(TEXT("OnGamepadButtonDown(%d,%d,%s)"), ControlId, ControllerId, Bool(bIsRepeat)));
        return bHandled;
    }
    bool OnGamepadButtonUp(int32 ControlId, int32 ControllerId, bool bIsRepeat) override
    {
        Record(FString::Printf(TEXT("OnGamepadButtonUp(%d,%d,%s)"), ControlId, ControllerId, Bool(bIsRepeat)));
        return bHandled;
    }
    bool OnWindowResized(const TSharedPtr<GenericWindow>& Window, int32 Width, int32 Height, bool bWasMinimized) override
    {
        Record(FString::Printf(TEXT("OnWindowResized(%d,%d,%s)"), Width, Height, Bool(bWasMinimized)), Window);
        return bHandled;
    }
    void OnWindowPaint(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnWindowPaint()")), Window);
    }
    FNativeWindowSizeLimits GetWindowSizeLimits(const TSharedPtr<GenericWindow>& Window) const override
    {
        if (bRecordQueries)
        {
            const_cast<FRecordingMessageHandler*>(this)->Record(FString(TEXT("GetWindowSizeLimits()")), Window);
        }
        return SizeLimits;
    }
    void OnWindowResizing(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnWindowResizing()")), Window);
    }
    bool OnWindowReshapeBegin(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnWindowReshapeBegin()")), Window);
        return true;
    }
    void OnWindowReshapeEnd(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnWindowReshapeEnd()")), Window);
    }
    void OnWindowMoved(const TSharedPtr<GenericWindow>& Window, int32 X, int32 Y) override
    {
        Record(FString::Printf(TEXT("OnWindowMoved(%d,%d)"), X, Y), Window);
    }
    bool OnWindowActivation(const TSharedPtr<GenericWindow>& Window, EActivationKind::Type ActivationKind) override
    {
        // The activation kind is logged as its integer value, not its name.
        Record(FString::Printf(TEXT("OnWindowActivation(%d)"), int32(ActivationKind)), Window);
        return bHandled;
    }
    bool OnApplicationActivation(bool bIsActive) override
    {
        Record(FString::Printf(TEXT("OnApplicationActivation(%s)"), Bool(bIsActive)));
        return bHandled;
    }
    void OnTabletModeChanged(bool bInTabletMode) override
    {
        Record(FString::Printf(TEXT("OnTabletModeChanged(%s)"), Bool(bInTabletMode)));
    }
    ENativeWindowZone::Type GetWindowZoneAt(const TSharedPtr<GenericWindow>& Window, int32 X, int32 Y) override
    {
        if (bRecordQueries)
        {
            Record(FString::Printf(TEXT("GetWindowZoneAt(%d,%d)"), X, Y), Window);
        }
        return Zone;
    }
    void OnWindowCloseRequest(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnWindowCloseRequest()")), Window);
    }
    uint32 OnDragEnterText(const TSharedPtr<GenericWindow>& Window, const FString& Text) override
    {
        LastDragText = Text;
        // The whole dragged text is also kept in LastDragText.
        Record(FString::Printf(TEXT("OnDragEnterText(%s)"), *Text), Window);
        return DropEffect;
    }
    uint32 OnDragEnterFiles(const TSharedPtr<GenericWindow>& Window, const TArray<FString>& Files) override
    {
        LastDragFiles = Files;
        // The line records only the number of files; their names are kept in LastDragFiles.
        Record(FString::Printf(TEXT("OnDragEnterFiles(%d)"), Files.Num()), Window);
        return DropEffect;
    }
    uint32 OnDragOverWindow(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnDragOverWindow()")), Window);
        return DropEffect;
    }
    void OnDragLeaveWindow(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnDragLeaveWindow()")), Window);
    }
    uint32 OnDropOnWindow(const TSharedPtr<GenericWindow>& Window) override
    {
        Record(FString(TEXT("OnDropOnWindow()")), Window);
        return DropEffect;
    }
    bool OnWindowAction(const TSharedPtr<GenericWindow>& Window, EWindowActionKind::Type ActionKind) override
    {
        Record(FString::Printf(TEXT("OnWindowAction(%d)"), int32(ActionKind)), Window);
        return bAllowWindowAction;
    }

private:
    // Spells bools as true or false inside the recorded lines.
    static const TCHAR* Bool(bool bValue) { return bValue ? TEXT("true") : TEXT("false"); }

    // The default null Window serves calls without a window, since Get() on an empty pointer
    // yields null.
    void Record(const FString& Text, const TSharedPtr<GenericWindow>& Window = nullptr)
    {
        FCall Call;
        Call.Text = Text;
        Call.Window = Window.Get();
        Calls.Add(Call);
    }
};

// The interfaces between text entry widgets and the platform's input method system: a
// widget implements ITextEntryContext, the system hands back an ITextEntryChangeSink through
// which the widget reports its own edits.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class GenericWindow;

// Which end of the selection holds the caret.
enum class ECaretSide : int32
{
    Start = 0,
    End = 1,
};

enum class ELayoutChangeKind : int32
{
    Created = 0,
    Changed = 1,
    Destroyed = 2,
};

// A text entry widget as the input method system sees it. Positions and lengths count UTF-16
// code units of the widget's text; points and sizes are in screen space.
class ITextEntryContext
{
public:
    virtual bool QueryReadOnly() = 0;
    virtual int32 QueryLength() = 0;
    virtual void QuerySelection(int32& OutBegin, int32& OutLength, ECaretSide& OutCaretSide) = 0;
    virtual void ApplySelection(int32 Begin, int32 Length, ECaretSide CaretSide) = 0;
    virtual void ReadText(int32 Begin, int32 Length, FString& OutText) = 0;
    virtual void WriteText(int32 Begin, int32 Length, const FString& Text) = 0;
    virtual int32 IndexAtPoint(float ScreenX, float ScreenY) = 0;
    // Answers whether the range is clipped by the widget.
    virtual bool MeasureText(int32 Begin, int32 Length, float OutPosition[2], float OutSize[2]) = 0;
    virtual void MeasureScreen(float OutPosition[2], float OutSize[2]) = 0;
    virtual TSharedPtr<GenericWindow> OwnerWindow() = 0;
    virtual void CompositionStarted() = 0;
    virtual void CompositionRangeChanged(int32 Begin, int32 Length) = 0;
    virtual void CompositionEnded() = 0;
    virtual ~ITextEntryContext() = default;
};

// What a widget reports about its own changes while it is added to the system.
class ITextEntryChangeSink
{
public:
    virtual void NotifyLayout(ELayoutChangeKind Kind) = 0;
    virtual void NotifySelection() = 0;
    virtual void NotifyText(int32 Begin, int32 OldLength, int32 NewLength) = 0;
    virtual void CancelComposition() = 0;
    virtual ~ITextEntryChangeSink() = default;
};

class ITextEntrySystem
{
public:
    virtual void PrepareWindow(const TSharedPtr<GenericWindow>& Window) = 0;
    // Empty when the context cannot be connected to the platform's input methods.
    virtual TSharedPtr<ITextEntryChangeSink> AddContext(const TSharedPtr<ITextEntryContext>& Context) = 0;
    virtual void RemoveContext(const TSharedPtr<ITextEntryContext>& Context) = 0;
    virtual void FocusContext(const TSharedPtr<ITextEntryContext>& Context) = 0;
    virtual void UnfocusContext(const TSharedPtr<ITextEntryContext>& Context) = 0;
    virtual bool IsFocusedContext(const TSharedPtr<ITextEntryContext>& Context) const = 0;
    virtual ~ITextEntrySystem() = default;
};

// The actor's cursor and touch script events, raised by its primitive components.
#include "GameFramework/Actor.h"

namespace
{
    // Script parameter block for the touch events: a single byte holding the finger index, passed
    // by address to CallScriptEvent.
    struct FFingerParms
    {
        uint8 FingerIndex;
    };

    // Each event name is built once on first call and returned by reference, so repeated events
    // build no new names.
    const FName& NameBeginCursorOver() { static const FName Name(TEXT("ReceiveActorBeginCursorOver")); return Name; }
    const FName& NameEndCursorOver() { static const FName Name(TEXT("ReceiveActorEndCursorOver")); return Name; }
    const FName& NameOnClicked() { static const FName Name(TEXT("ReceiveActorOnClicked")); return Name; }
    const FName& NameOnReleased() { static const FName Name(TEXT("ReceiveActorOnReleased")); return Name; }
    const FName& NameTouchBegin() { static const FName Name(TEXT("ReceiveActorOnInputTouchBegin")); return Name; }
    const FName& NameTouchEnd() { static const FName Name(TEXT("ReceiveActorOnInputTouchEnd")); return Name; }
    const FName& NameTouchEnter() { static const FName Name(TEXT("ReceiveActorOnInputTouchEnter")); return Name; }
    const FName& NameTouchLeave() { static const FName Name(TEXT("ReceiveActorOnInputTouchLeave")); return Name; }
}

// Cursor and click events carry no parameters, so a null block is passed.
void AActor::ReceiveActorBeginCursorOver()
{
    CallScriptEvent(NameBeginCursorOver(), nullptr);
}

void AActor::ReceiveActorEndCursorOver()
{
    CallScriptEvent(NameEndCursorOver(), nullptr);
}

void AActor::ReceiveActorOnClicked()
{
    CallScriptEvent(NameOnClicked(), nullptr);
}

void AActor::ReceiveActorOnReleased()
{
    CallScriptEvent(NameOnReleased(), nullptr);
}

void AActor::ReceiveActorOnInputTouchBegin(ETouchIndex::Type FingerIndex)
{
    // The touch index is narrowed to one byte to fill the block; the block lives on the stack only
    // for this call.
    FFingerParms Parms{uint8(FingerIndex)};
    CallScriptEvent(NameTouchBegin(), &Parms);
}

void AActor::ReceiveActorOnInputTouchEnd(ETouchIndex::Type FingerIndex)
{
    FFingerParms Parms{uint8(FingerIndex)};
    CallScriptEvent(NameTouchEnd(), &Parms);
}

// Enter and leave use the same block layout as begin and end; only the event name differs.
void AActor::ReceiveActorOnInputTouchEnter(ETouchIndex::Type FingerIndex)
{
    FFingerParms Parms{uint8(FingerIndex)};
    CallScriptEvent(NameTouchEnter(), &Parms);
}

void AActor::ReceiveActorOnInputTouchLeave(ETouchIndex::Type FingerIndex)
{
    FFingerParms Parms{uint8(FingerIndex)};
    CallScriptEvent(NameTouchLeave(), &Parms);
}

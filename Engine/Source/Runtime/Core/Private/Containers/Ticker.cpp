/*
 * Runs delegates after a delay on a clock that only Tick advances. Pending elements sit in
 * Elements, a binary min-heap ordered by FireTime. Tick pops every element that is due into a
 * local list, runs each one, and pushes back those whose delegate returns true. While that list
 * runs, TickingElements points at it, so RemoveTicker can flag an entry instead of destroying a
 * running callback. The pointer is saved and restored so that nested Tick calls keep the outer
 * list.
 */
#include "Containers/Ticker.h"

#include <utility>

FCoreTicker& FCoreTicker::Get()
{
    static FCoreTicker Ticker;
    return Ticker;
}

uint64 FCoreTicker::AddTicker(const FTickerDelegate& Delegate, float DelaySeconds)
{
    PushElement(FElement{ CurrentTime + double(DelaySeconds), DelaySeconds, Delegate, false });
    return Delegate.GetHandle();
}

void FCoreTicker::RemoveTicker(uint64 Handle)
{
    const int32 NumRemoved = Elements.RemoveAll([Handle](const FElement& Element) { return Element.Delegate.GetHandle() == Handle; });
    if (NumRemoved > 0)
    {
        // RemoveAll can break the heap order, so the heap is rebuilt from the last parent
        // downward. With 7 elements, this starts at index 2.
        for (int32 Index = Elements.Num() / 2 - 1; Index >= 0; --Index)
        {
            SiftDown(Index);
        }
    }
    // Due elements are not destroyed here: one of them may be the callback running now.
    if (TickingElements)
    {
        for (FElement& Element : *TickingElements)
        {
            if (Element.Delegate.GetHandle() == Handle)
            {
                Element.bRemoved = true;
            }
        }
    }
}

void FCoreTicker::Tick(float DeltaSeconds)
{
    CurrentTime += double(DeltaSeconds);

    TArray<FElement> Due;
    while (Elements.Num() > 0 && Elements[0].FireTime <= CurrentTime)
    {
        Due.Add(PopEarliest());
    }
    if (Due.Num() == 0)
    {
        return;
    }

    TArray<FElement>* const OuterTickingElements = TickingElements;
    TickingElements = &Due;
    // Callbacks never change Due's size (AddTicker pushes to Elements), so the reference
    // stays valid while the callback runs.
    for (int32 Index = 0; Index < Due.Num(); ++Index)
    {
        FElement& Element = Due[Index];
        if (Element.bRemoved)
        {
            continue;
        }
        // An unbound delegate counts as returning false and is dropped.
        const bool bRunAgain = Element.Delegate.IsBound() && Element.Delegate.Execute(DeltaSeconds);
        if (bRunAgain && !Element.bRemoved)
        {
            // The next fire time is counted from the current clock, not from the old FireTime.
            // With a 0.5 s delay that was due at 1.0 but ticked at 1.3, the element fires next at
            // 1.8. Re-queued elements go to Elements rather than Due, so even a zero delay fires
            // no earlier than the next Tick.
            Element.FireTime = double(Element.DelaySeconds) + CurrentTime;
            PushElement(std::move(Element));
        }
    }
    TickingElements = OuterTickingElements;
    // Due's destructor destroys the dropped elements' bindings.
}

void FCoreTicker::PushElement(FElement&& Element)
{
    const int32 Index = Elements.Emplace(std::move(Element));
    SiftUp(Index);
}

FCoreTicker::FElement FCoreTicker::PopEarliest()
{
    Elements.Swap(0, Elements.Num() - 1);
    FElement Earliest = Elements.Pop(false);
    if (Elements.Num() > 1)
    {
        SiftDown(0);
    }
    return Earliest;
}

void FCoreTicker::SiftUp(int32 Index)
{
    while (Index > 0)
    {
        const int32 Parent = (Index - 1) / 2;
        // The comparison is strict, so elements with equal FireTimes are not swapped.
        if (!(Elements[Index].FireTime < Elements[Parent].FireTime))
        {
            break;
        }
        Elements.Swap(Index, Parent);
        Index = Parent;
    }
}

void FCoreTicker::SiftDown(int32 Index)
{
    const int32 Num = Elements.Num();
    for (;;)
    {
        const int32 Left = 2 * Index + 1;
        if (Left >= Num)
        {
            break;
        }
        const int32 Right = Left + 1;
        const int32 Earlier = (Right < Num && Elements[Right].FireTime < Elements[Left].FireTime) ? Right : Left;
        if (!(Elements[Earlier].FireTime < Elements[Index].FireTime))
        {
            break;
        }
        Elements.Swap(Index, Earlier);
        Index = Earlier;
    }
}

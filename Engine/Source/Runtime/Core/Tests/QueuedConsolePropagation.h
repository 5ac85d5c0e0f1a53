// A stand-in for the rendering thread's console-variable propagation, shared by the console
// tests: changes wait in a queue until the "rendering thread" runs them.
#pragma once

#include "HAL/IConsoleManager.h"

#include <functional>
#include <vector>

class FQueuedPropagation : public IConsoleThreadPropagation
{
public:
    void OnStringChange(FString& Dest, const FString& NewValue) override { Queue.push_back([&Dest, NewValue]() { Dest = NewValue; }); }
    void OnFloatChange(float& Dest, float NewValue) override { Queue.push_back([&Dest, NewValue]() { Dest = NewValue; }); }
    void OnIntChange(int32& Dest, int32 NewValue) override { Queue.push_back([&Dest, NewValue]() { Dest = NewValue; }); }

    void RunQueued()
    {
        for (const std::function<void()>& Command : Queue)
        {
            Command();
        }
        Queue.clear();
    }
    std::vector<std::function<void()>> Queue;
};

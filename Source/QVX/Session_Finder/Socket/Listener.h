// The handler of an event-driven socket: told on the socket's own thread, from its poll,
// when one of the selected network events happened.
#pragma once

class Listener
{
public:
    virtual ~Listener() = default;
    // Data is waiting to be received.
    virtual void On_Read() = 0;
};

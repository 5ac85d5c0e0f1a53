// An empty routine that accepts any arguments; a place to send values that are dropped.
#pragma once

template <typename... ArgTypes>
inline void DoNothing(ArgTypes&&...)
{
}

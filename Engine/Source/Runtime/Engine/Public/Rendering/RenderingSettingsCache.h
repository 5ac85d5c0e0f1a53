// The game thread's cache of rendering console variables. The cached variables are not
// registered yet, so there is nothing to cache.
#pragma once

// Registers the cache's change sink and fills the cache once.
void InitializeRenderingCVarsCaching();

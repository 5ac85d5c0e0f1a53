// Start and end of the physics engine, called once by the engine loop. No physics engine
// exists yet: both do nothing.
#pragma once

void InitPhysics();
void TermPhysics();

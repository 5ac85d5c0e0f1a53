/*
 * Physics start and stop hooks; both bodies are empty and do nothing.
 */
#include "PhysicsEngine/PhysicsStartup.h"

void InitPhysics()
{
}

void TermPhysics()
{
}

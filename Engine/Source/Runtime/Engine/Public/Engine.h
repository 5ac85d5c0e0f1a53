// The engine module's public interface.
#pragma once

#include "EngineGlobals.h"
#include "EngineLoopInterface.h"
#include "Misc/ApplicationClock.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Commandlets/Commandlet.h"
#include "Commandlets/SmokeTestCommandlet.h"
#include "Platform/GenericPlatformFeatures.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "Tick/TickTaskManager.h"
#include "TimerManager.h"

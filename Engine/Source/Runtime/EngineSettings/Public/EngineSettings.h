// The EngineSettings module's public interface: the settings classes of "/Script/EngineSettings".
// Readers use each class's default object, made on first use with its ini section loaded.
#pragma once

#include "ConsoleSettings.h"
#include "GameMapsSettings.h"
#include "GameNetworkManagerSettings.h"
#include "GameSessionSettings.h"
#include "GeneralEngineSettings.h"
#include "GeneralProjectSettings.h"
#include "HudSettings.h"

// The project and plugin descriptors and their managers.
#pragma once

#include "ModuleEntry.h"
#include "PluginReference.h"
#include "PluginManifest.h"
#include "ProjectManifest.h"
#include "PluginManager.h"
#include "ProjectManager.h"

// The SandboxFile module's public interface in one include.
#pragma once

#include "SandboxFileLayer.h"

// The null rendering back end.
#pragma once

#include "NullRHI.h"

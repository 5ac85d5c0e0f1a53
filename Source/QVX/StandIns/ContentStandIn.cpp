#include "StandIns/ContentStandIn.h"

VT_DEFINE_LOG_CATEGORY(LogStandIn)

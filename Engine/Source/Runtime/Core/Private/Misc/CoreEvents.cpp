#include "Misc/CoreEvents.h"

FCoreEvent CoreInitEvent;
FCoreEvent CoreExitEvent;
FCoreEvent CoreFatalErrorEvent;

/*
 * Defines the four global Core events, one for each named stage.
 */
#include "Misc/CoreEvents.h"

FCoreEvent CoreInitEvent;
FCoreEvent CoreBeforeExitEvent;
FCoreEvent CoreExitEvent;
FCoreEvent CoreFatalErrorEvent;

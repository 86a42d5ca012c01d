// The name this machine goes by on its network (without the domain), as
// fleet records name it.
#pragma once

#include "platform/text16.h"

// Empty when the system will not say.
String16 GetHostName();

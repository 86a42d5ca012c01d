// The one name under which every detection of the worm is reported: the
// dialog's results list, the console scanner's lines and JSON events.
#pragma once

#include "platform/text16.h"

constexpr Char16 WORM_NAME[] = u"Trojan.Morvex.Gen";

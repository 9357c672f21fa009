// The theme and ribbon a window owns. The one include the window code takes them from.
#pragma once

#include "ribbon/ribbon.hpp"
#include "ribbon/theme.hpp"

// The theme and ribbon a window owns. The one include the window code takes them from.
#pragma once

#include "ribbon_standin.hpp"

// The shared entry of the securities functions: the discount, interest-at-maturity, accrued
// interest and treasury-bill functions (security_functions.cpp) and PRICE, YIELD, DURATION and
// MDURATION (coupon_bond_functions.cpp) read and test their first two dates in one place.
#pragma once

#include <string>

#include "engine.hpp"

namespace kestova::compute::internal {

// PRICE, YIELD, DURATION or MDURATION once the shared branch has read the settlement and
// maturity and found floor(settlement) < floor(maturity).
Value regular_bond_function(Engine& e, const std::string& name, const Args& args, double settlement,
                            double maturity);

}  // namespace kestova::compute::internal

// What the sheet engine needs from number formatting, date recognition and the host-service
// bridge, behind one narrow seam (sheet_services_stand_in.cpp until those pieces are shared).
#pragma once

#include <string>

#include "engine.hpp"
#include "kstv_compute.h"

namespace kestova::compute::internal {

// The text of a number under a cell's number-format code; "" and "General" give the general text.
std::string sheet_format_number(double x, const std::string& code);
// Whole numbers as digits, others "%.15g"; NaN and +inf "#NUM!", -inf "-#NUM!".
std::string sheet_general_number_text(double x);
// Cell input dates: M/D/Y with "/", then with "-", then ISO Y-M-D; a day past its month's end is
// no date.
bool sheet_parse_input_date(const std::string& text, double& serial);
// Validation dates: year, "-" or "/", month, "-" or "/", day; the rest ignored.
bool sheet_parse_ymd_date(const std::string& text, double& serial);
// The evaluator's host service speaking the two-call C protocol with fn and user.
HostServiceFn sheet_host_service(kstv_host_service_fn fn, void* user);

}  // namespace kestova::compute::internal

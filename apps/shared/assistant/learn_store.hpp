// Where the assistants keep their learn stores: the per-user data folder of the suite.
#pragma once

#include <string>

namespace kestova::assistant {

// local_data_dir() + "/Kestova", created 0700 when missing and narrowed to 0700 when it is a
// folder of this user's own (the logger may have made it first with the default mode); "" when
// there is no data folder or it cannot be made.
std::string kestova_data_folder();

// `file_name` in that folder; else in the temporary folder; else the bare name.
std::string learn_store_path(const std::string& file_name);

}  // namespace kestova::assistant

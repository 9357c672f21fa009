// The endpoint requests go to.
#pragma once

#include "transport.hpp"

namespace kestova::cloud {

// The service host of this build (the KSTV_CLOUD_HOST build setting) on port 443; in a test build,
// the loopback endpoint a test chose, when it chose one.
Endpoint service_endpoint();

#ifdef KSTV_CLOUD_TEST_SEAM
// Test builds only: requests go to https://127.0.0.1:<port> trusting `ca_file`; port 0 restores
// the service host.
void use_loopback_endpoint(int port, const char* ca_file);
#endif

}  // namespace kestova::cloud

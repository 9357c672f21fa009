/*
 * kstv_cloud_test.h: the cloud client's test seam, present only in builds made with the tests.
 *
 * Tests point the client at their own HTTPS endpoint on the loopback interface. Only a port and a
 * certificate authority can be chosen, the host is always 127.0.0.1, and nothing is read from the
 * environment, so no setting can send a key or a prompt anywhere else. The programs never call it.
 */
#ifndef KSTV_CLOUD_TEST_H
#define KSTV_CLOUD_TEST_H

#include <stdint.h>

#include "kstv_common.h"

/* Sends the requests of this process to https://127.0.0.1:<port>, trusting the certificate
 * authority in the PEM file `ca_file`, and never through a proxy. A port of 0 or less restores
 * the service host. */
KSTV_API void kstv_cloud_test_use_loopback(int32_t port, const char* ca_file);

#endif /* KSTV_CLOUD_TEST_H */

// How many font matches the toolkit has asked fontconfig for so far in this process.
#pragma once

namespace kstv::test {
int fontconfig_matches();
}

// The generate and write-tiny commands of kstv-llm.
#pragma once

namespace kstv_llm::tooling {

// kstv-llm generate FILE PROMPT [--seed N] [--max N] [--temp T]: streams the pieces to standard
// output; load and generation errors go to standard error. argv starts at FILE.
int generate_command(int argc, char** argv);

// A tiny runnable llama model with a letter vocabulary (random weights), for trying generation.
int write_tiny_command(const char* path);

}  // namespace kstv_llm::tooling

// Tiny runnable models for tools, tests and benchmarks: a llama-shaped graph with random weights
// and a letter vocabulary, small enough to write in milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gguf_writer.hpp"

namespace kstv_llm::tooling {

struct TinyModelOptions {
    std::string arch = "llama";  // any other name gives a file the engine reads but cannot run
    std::string name = "kstv tiny model";
    int embedding = 64;
    int heads = 4;
    int feed_forward = 128;
    int layers = 2;
    int context = 256;
    int32_t weight_type = 8;  // TYPE_Q8_0: embeddings, attention and output
    int32_t ffn_type = 2;     // TYPE_Q4_0: feed-forward
    // Control tokens appended to the vocabulary (token type 3), such as "<|im_start|>".
    std::vector<std::string> control_tokens;
    // Bytes of metadata text added to make the file larger without changing the model.
    uint64_t padding_bytes = 0;
};

// The writer of a tiny model; write() it to a path.
GGUFWriter tiny_model(const TinyModelOptions& options = {});

}  // namespace kstv_llm::tooling

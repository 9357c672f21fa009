// Loading a written model file into a Model on a CPU backend, for the model tests.
#pragma once

#include <memory>
#include <string>

#include "backend.hpp"
#include "gguf_reader.hpp"
#include "gguf_writer.hpp"
#include "model.hpp"
#include "support/temp_dir.hpp"

namespace kstv_llm::test {

struct LoadedModel {
    kstv::test::TempDir dir;
    std::unique_ptr<GGUFModel, void (*)(GGUFModel*)> gguf{nullptr, gguf_close};
    CpuBackend backend;
    Model model;
    std::string error;
    bool ok = false;

    // memory_limit 0: the machine's default.
    explicit LoadedModel(const tooling::GGUFWriter& w, int32_t n_ctx = 0, int threads = 3, uint64_t memory_limit = 0)
        : backend(threads) {
        model.memory_limit = memory_limit;
        const std::string path = (dir / "m.gguf").string();
        if (!w.write(path, &error)) return;
        gguf.reset(gguf_open(path.c_str(), error));
        if (!gguf) return;
        ok = model.load(gguf.get(), &backend, n_ctx, error);
    }
};

}  // namespace kstv_llm::test

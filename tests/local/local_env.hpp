// The environment of one runner test: an empty models folder of its own, no KSTV_LLM_MODEL, the
// daemon turned off unless the test starts a fake one, and the process-wide runner reset.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "kstv_local.h"
#include "support/temp_dir.hpp"

namespace kstv::test {

class LocalEnv : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KESTOVA_MODELS_DIR", models.str().c_str(), 1);
        setenv("LOCALAPPDATA", data.str().c_str(), 1);
        setenv("KESTOVA_DISABLE_OLLAMA", "1", 1);
        unsetenv("KSTV_LLM_MODEL");
        unsetenv("KESTOVA_OLLAMA_MODEL");
        reset_runner();
    }
    void TearDown() override {
        reset_runner();
        unsetenv("KESTOVA_MODELS_DIR");
        unsetenv("LOCALAPPDATA");
        unsetenv("KESTOVA_DISABLE_OLLAMA");
    }
    static void reset_runner() {
        kstv_local_set_model(nullptr);
        kstv_local_set_ram_budget_mb(0);
        kstv_local_unload();
    }
    static void allow_daemon() { unsetenv("KESTOVA_DISABLE_OLLAMA"); }

    std::string model_path(const std::string& name) const { return (models / name).string(); }

    TempDir models;
    TempDir data;
};

// Collects the pieces of a generation.
struct Pieces {
    std::vector<std::string> got;
    int stop_after = -1;  // answer stop after this many pieces

    static uint8_t take(const char* piece, void* user) {
        auto* self = static_cast<Pieces*>(user);
        self->got.emplace_back(piece);
        return self->stop_after < 0 || static_cast<int>(self->got.size()) < self->stop_after ? 1 : 0;
    }
    std::string joined() const {
        std::string all;
        for (const std::string& p : got) all += p;
        return all;
    }
};

}  // namespace kstv::test

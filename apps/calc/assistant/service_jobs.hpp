// Job records shared, by shared pointer, between the UI thread and one worker task: an assistant
// request, and the TRANSLATE/COPILOT and IMAGE requests of the formula host service. The worker
// writes the fields below `mutex` under it and then asks the job's window for a repaint.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assistant_seam.hpp"
#include "kstv_task.h"
#include "kstv_ui.h"

namespace kestova::calc {

struct AssistJob {
    std::string request;
    std::string context;
    bool spanish = true;
    AgentRegistryHandle agents = nullptr;
    LearnStoreHandle learn = nullptr;
    kstv_ui_window* window = nullptr;
    kstv_cancel_token* token = nullptr;
    std::mutex mutex;
    std::string answer;
    std::string command;
    int32_t tier = 0;  // 0 none, 1 agent, 2 learn, 3 local, 4 cloud
    bool has_text = false;
    bool done = false;
    bool command_taken = false;
};

struct HostSvcJob {
    std::string key;
    std::string prompt;
    kstv_ui_window* window = nullptr;
    kstv_cancel_token* token = nullptr;
    std::mutex mutex;
    std::string answer;
    bool done = false;
};

struct ImageSvcJob {
    std::string key;
    std::string source;
    std::string text1, text2;
    bool flag = false;
    uint64_t value1 = 0;
    int32_t number1 = -1, number2 = 0;
    uint64_t value2 = 0;
    kstv_ui_window* window = nullptr;
    kstv_cancel_token* token = nullptr;
    std::mutex mutex;
    std::shared_ptr<std::vector<uint32_t>> pixels;
    int32_t width = 0, height = 0;
    bool done = false;
};

}  // namespace kestova::calc

// The one seam through which the workbook reaches the assistant's libraries: the learn store, the
// command-agent registry, the request front and the host service that answers IMAGE, TRANSLATE
// and COPILOT. Every entry starts empty (no store, no registry, and a host service that answers
// "not available", so the cell shows #VALUE!); the program fills them at start-up with
// install_assistant_services, and tests install stand-ins. Entries are read on the UI thread when
// a grid or a sheet is made, except the fronts and the clock, which jobs call on their workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kstv_compute.h"
#include "kstv_llm.h"

namespace kestova::calc {

class CellGrid;

using AgentRegistryHandle = void*;
using LearnStoreHandle = void*;

// kstv_assist_ask2's signature, with the registry and the store as the seam's handles.
using AssistFront = int32_t (*)(AgentRegistryHandle registry, LearnStoreHandle store, const char* question,
                                const char* context, int32_t flags, int32_t* out_tier, char* out_command,
                                size_t out_command_len, kstv_text_fn on_text, void* user, char* err, size_t err_len);

struct AssistantServices {
    // Learn store (phrase to command id), kept in a file.
    LearnStoreHandle (*learn_create)(const char* path) = nullptr;
    void (*learn_load)(LearnStoreHandle store) = nullptr;
    void (*learn_teach_command)(LearnStoreHandle store, const char* phrase, const char* command) = nullptr;
    void (*learn_save)(LearnStoreHandle store) = nullptr;
    void (*learn_destroy)(LearnStoreHandle store) = nullptr;
    // Command agents.
    AgentRegistryHandle (*agent_create)() = nullptr;
    void (*agent_destroy)(AgentRegistryHandle registry) = nullptr;
    // The host service installed on every sheet, with the sheet's own handle as user pointer.
    kstv_host_service_fn host_service = nullptr;
    // Runs a request typed to the assistant (as a command when one matches) and shows the
    // outcome in the panel.
    void (*run_request)(CellGrid& grid, const std::string& request) = nullptr;
    // Attaches a file to the assistant panel (images described, documents read as text), within
    // the attachment limit. Unset: the file is listed by path and name only.
    void (*add_attachment)(CellGrid& grid, const std::string& path) = nullptr;
    // More of the learn store: its number of taught examples, remembered answers, the recall of an
    // answer and the prediction of a command (true on a hit, with its similarity or confidence).
    uint64_t (*learn_examples)(LearnStoreHandle store) = nullptr;
    void (*learn_remember_answer)(LearnStoreHandle store, const char* question, const char* answer) = nullptr;
    bool (*learn_recall_answer)(LearnStoreHandle store, const char* question, std::string* answer,
                                double* similarity) = nullptr;
    bool (*learn_predict_command)(LearnStoreHandle store, const char* phrase, std::string* command,
                                  double* confidence) = nullptr;
    // The assistant's executive summary of a text (the assistant initialised first when it is
    // not); "" when none comes back.
    std::string (*summarize)(const std::string& text) = nullptr;
    // Registers one command agent: its id, its comma-separated trigger phrases and its description.
    void (*agent_register)(AgentRegistryHandle registry, const char* id, const char* phrases,
                           const char* description) = nullptr;
    // The best agent for a request: true with its command id and confidence.
    bool (*agent_resolve)(AgentRegistryHandle registry, const char* request, std::string* command,
                          double* confidence) = nullptr;
    // The request front (kstv_assist_ask2): the assistant job's flags 3, the host service's 1.
    // Unset: every request finds no tier.
    AssistFront assist_front = nullptr;
    // Milliseconds of a monotonic clock: when a failed host-service request may be asked again.
    // Unset: the steady clock.
    int64_t (*clock_ms)() = nullptr;
};

// The process's services; a test may replace entries before making a grid.
AssistantServices& assistant_services();

// Fills every entry with the assistant libraries and this program's own assistant code.
void install_assistant_services();

// The host service installed on sheets: the seam's entry, or one that answers every request with
// a failure while none is installed.
kstv_host_service_fn installed_host_service();

// The seam's clock, or the steady clock when none is installed.
int64_t assistant_clock_ms();

// Path of the learn store: "<local data>/Kestova/kestova_calc.learn", the folder made 0700; "" (a
// store kept in memory only) when there is no local data folder or the folder cannot be made.
std::string learn_store_path();

}  // namespace kestova::calc

// The one seam through which the workbook reaches the assistant's libraries: the learn store, the
// command-agent registry and the host service that answers IMAGE, TRANSLATE and COPILOT. Until those
// libraries are part of the program every entry is empty: no store, no registry, and a host
// service that answers "not available" (the cell shows #VALUE!). Their own code fills the entries;
// tests install stand-ins. Entries are read on the UI thread when a grid or a sheet is made.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_compute.h"

namespace kestova::calc {

class CellGrid;

using AgentRegistryHandle = void*;
using LearnStoreHandle = void*;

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
    void (*register_agents)(AgentRegistryHandle registry) = nullptr;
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
};

// The process's services; a test may replace entries before making a grid.
AssistantServices& assistant_services();

// The host service installed on sheets: the seam's entry, or one that answers every request with
// a failure while none is installed.
kstv_host_service_fn installed_host_service();

// Path of the learn store: "<local data>/Kestova/kestova_calc.learn".
std::string learn_store_path();

}  // namespace kestova::calc

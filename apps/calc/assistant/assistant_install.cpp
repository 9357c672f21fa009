// The program's assistant services: the learn store and the agent registry of the assistant
// libraries, their request front, and this program's host service, requests and attachments.
#include <string>

#include "assistant_seam.hpp"
#include "cell_grid.hpp"
#include "host_service.hpp"
#include "kstv_agent.h"
#include "kstv_ai.h"
#include "kstv_assist.h"
#include "kstv_learn.h"

namespace kestova::calc {

namespace {

// The seam passes untyped pointers, so the handle must be one that learn_create returned; the cast
// checks nothing.
kstv_learn* store(LearnStoreHandle handle) { return static_cast<kstv_learn*>(handle); }
kstv_agent_registry* registry(AgentRegistryHandle handle) { return static_cast<kstv_agent_registry*>(handle); }

// Command ids fit in 64 bytes; answers in 4096.
bool predict(LearnStoreHandle handle, const char* phrase, std::string* command, double* confidence) {
    // The zeroed buffer stays a terminated string if the library writes fewer bytes.
    char buffer[64] = {};
    double value = 0;
    if (kstv_learn_predict_command(store(handle), phrase, buffer, sizeof buffer, &value) == 0) return false;
    // The outputs are written only on a hit and each may be null, so after a miss the caller's
    // command and confidence keep their earlier values.
    if (command != nullptr) *command = buffer;
    if (confidence != nullptr) *confidence = value;
    return true;
}

bool recall(LearnStoreHandle handle, const char* question, std::string* answer, double* similarity) {
    // The answer is built in a zero-filled string of fixed size, kept off the stack because of its
    // length.
    std::string buffer(4096, '\0');
    double value = 0;
    if (kstv_learn_recall_answer(store(handle), question, buffer.data(), buffer.size(), &value) == 0) return false;
    // Cuts the zero padding, so a 12-byte answer comes back with size 12 and not 4096. This needs
    // a terminator within the buffer.
    buffer.resize(buffer.find('\0'));
    if (answer != nullptr) *answer = buffer;
    if (similarity != nullptr) *similarity = value;
    return true;
}

bool resolve(AgentRegistryHandle handle, const char* request, std::string* command, double* confidence) {
    char buffer[64] = {};
    // The library also extracts an argument from the request; the seam has no place for it, so it
    // is received and dropped.
    char argument[200] = {};
    double value = 0;
    if (kstv_agent_resolve(registry(handle), request, buffer, sizeof buffer, argument, sizeof argument, &value) == 0)
        return false;
    if (command != nullptr) *command = buffer;
    if (confidence != nullptr) *confidence = value;
    return true;
}

// Passes the request on unchanged, only turning the two handles back into library types. The text
// callback and its user pointer go straight through, so both must stay valid for as long as the
// library uses them.
int32_t ask_front(AgentRegistryHandle agents, LearnStoreHandle learn, const char* question, const char* context,
                  int32_t flags, int32_t* out_tier, char* out_command, size_t out_command_len, kstv_text_fn on_text,
                  void* user, char* err, size_t err_len) {
    return kstv_assist_ask2(registry(agents), store(learn), question, context, flags, out_tier, out_command,
                            out_command_len, on_text, user, err, err_len);
}

// Calls the library twice: first with no buffer to learn the size, then with a buffer of that
// size. An empty result stands for both nothing to return and a failed second call.
std::string summarize(const std::string& text) {
    // Initialises the library on first need, so later summaries skip this step. The result of the
    // initialisation is not examined; the size query below decides whether there is anything to
    // return.
    if (kstv_ai_is_initialized() == 0) {
        kstv_ai_options options{KSTV_AI_ABI_VERSION, {0, 0, 0}};
        kstv_ai_init(&options, nullptr);
    }
    // Starting from 0 means a query that fails without writing a size ends at the next test.
    size_t size = 0;
    kstv_ai_text_op(KSTV_AI_OP_SUMMARY, text.c_str(), -1, nullptr, &size, nullptr);
    if (size == 0) return {};
    std::string out(size, '\0');
    // The capacity goes in and the written length comes out through the same variable; the resize
    // below then trims whatever was not filled.
    size_t got = size;
    if (kstv_ai_text_op(KSTV_AI_OP_SUMMARY, text.c_str(), -1, out.data(), &got, nullptr) != KSTV_OK) return {};
    out.resize(got);
    return out;
}

}  // namespace

// Assigns the process-wide table, so it has to run before the first grid or sheet is made, since
// those read the entries then. Running it again stores the same pointers and replaces entries set
// in between.
void install_assistant_services() {
    AssistantServices& s = assistant_services();
    // The lambdas capture nothing, which lets them convert to the plain function pointers of the
    // table; each one only adapts handle types or discards a result.
    s.learn_create = [](const char* path) -> LearnStoreHandle { return kstv_learn_create(path); };
    s.learn_load = [](LearnStoreHandle h) { kstv_learn_load(store(h)); };
    s.learn_teach_command = [](LearnStoreHandle h, const char* phrase, const char* command) {
        kstv_learn_teach_command(store(h), phrase, command);
    };
    s.learn_save = [](LearnStoreHandle h) { kstv_learn_save(store(h)); };
    s.learn_destroy = [](LearnStoreHandle h) { kstv_learn_destroy(store(h)); };
    s.learn_examples = [](LearnStoreHandle h) { return kstv_learn_examples(store(h)); };
    s.learn_remember_answer = [](LearnStoreHandle h, const char* question, const char* answer) {
        kstv_learn_remember_answer(store(h), question, answer);
    };
    s.learn_recall_answer = &recall;
    s.learn_predict_command = &predict;
    s.agent_create = []() -> AgentRegistryHandle { return kstv_agent_create(); };
    s.agent_destroy = [](AgentRegistryHandle h) { kstv_agent_destroy(registry(h)); };
    s.agent_register = [](AgentRegistryHandle h, const char* command, const char* phrases, const char* description) {
        kstv_agent_register(registry(h), command, phrases, description);
    };
    s.agent_resolve = &resolve;
    s.host_service = &host_service;
    // Routes back into the grid's own method, so code that holds only the seam can start a
    // request.
    s.run_request = [](CellGrid& grid, const std::string& request) { grid.run_request(request); };
    s.add_attachment = [](CellGrid& grid, const std::string& path) { grid.add_attachment(path); };
    s.summarize = &summarize;
    s.assist_front = &ask_front;
    s.clock_ms = nullptr;  // the steady clock
}

}  // namespace kestova::calc

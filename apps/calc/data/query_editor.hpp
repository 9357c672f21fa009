// The Get Data editor's Add Step list: fourteen step kinds, the column pickers and forms that ask
// for their arguments, and the boxes that show why the query engine refused a step or what it
// could not read.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_query.h"
#include "kstv_ui.h"

namespace kestova::calc {

// The kinds in the order of the Add Step list.
enum QueryStepKind : int32_t {
    kStepFilter = 0, kStepSort, kStepKeepRows, kStepRemoveColumn, kStepRename, kStepSplit, kStepTransform,
    kStepColumnType, kStepComputed, kStepIndex, kStepGroupBy, kStepDedupe, kStepTrim, kStepRemoveBlank, kStepKinds
};

// One step with what its prompts and form gave: the picked columns, the form's choice and texts.
struct QueryStepChoice {
    int32_t kind = kStepFilter;
    int32_t column = -1, second_column = -1;
    int32_t option = 0;  // an index outside its keyword table stands for the first entry
    std::string text1, text2;
};

// Applies the step through its kstv_query call: 1 when the engine took it, 0 with the reason in
// kstv_query_error. "From" and "Count" of Keep rows read as saturated integers (0 for text).
int32_t apply_query_step(kstv_query* query, const QueryStepChoice& step, bool spanish);

class QueryEditor {
public:
    QueryEditor(kstv_ui_window* window, kstv_query* query, bool spanish)
        : window_(window), query_(query), spanish_(spanish) {}

    // The editor's title, "Get Data" / "Obtener datos".
    const char* title() const { return text("Get Data", "Obtener datos"); }
    // The Add Step list, then the step's pickers and form; a cancelled dialog adds nothing.
    void add_query_step();
    // The chosen column of a list of "1: name", ...; -1 without columns, negative when cancelled.
    int32_t pick_query_column(const char* prompt);
    // "The step failed: " and the engine's reason, or "(no detail)".
    void show_step_error();
    // What the engine would have the user know about the step it took (values a type step could
    // not read), in a box with the editor's title; nothing when there is nothing to say.
    void show_step_notice();

private:
    const char* text(const char* english, const char* spanish) const { return spanish_ ? spanish : english; }
    kstv_ui_window* window_;
    kstv_query* query_;
    bool spanish_;
};

}  // namespace kestova::calc

/*
 * Rebuilds the table by loading the source text and then running the step list over it in order.
 * apply_spec first installs the source settings and steps from a spec, while refresh uses those
 * already on the handle. Both leave an empty table when loading or a step fails.
 */
#include "replay.hpp"

#include "loaders.hpp"
#include "numbers.hpp"
#include "step_list.hpp"

namespace kestova::query {

bool reload_source(kstv_query& q, const char* text) {
    RecordingOff off(q);
    // A failed reload empties the table anyway, so the old one goes first: a reload never holds
    // two tables at once.
    q.headers.clear();
    q.rows.clear();
    switch (q.source_kind) {
        case kSourceDelimited: return load_delimited(q, text, q.source_delimiter & 0xFF, q.source_has_header);
        case kSourceJson: return load_json(q, text);
        default: return fail(q, "refresh: no remembered source");
    }
}

bool replay_steps(kstv_query& q) {
    // Steps run through the operations that record them; with recording on, each replay would
    // append the list to itself.
    RecordingOff off(q);
    // The list is read from a copy: nothing a step does may disturb the walk.
    const std::vector<QueryStep> steps = q.steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        // Clears older text, so the message below carries only this step's error.
        q.last_error.clear();
        if (replay_step(q, steps[i])) continue;
        // Steps count from zero: a failing second step reads "refresh: step 1 failed: ...".
        q.last_error = "refresh: step " + integer_text(static_cast<int64_t>(i)) + " failed: " + q.last_error;
        q.headers.clear();
        q.rows.clear();
        return false;
    }
    return true;
}

bool apply_spec(kstv_query& q, const char* spec) {
    ParsedSpec parsed;
    if (!parse_spec_text(q, spec, parsed)) return false;
    // The handle's source and steps are assigned only once the whole spec has parsed.
    q.source_kind = parsed.source_kind;
    q.source_delimiter = parsed.delimiter;
    q.source_has_header = parsed.has_header;
    q.steps = std::move(parsed.steps);
    if (parsed.source_kind == kSourceNone) {
        q.headers.clear();
        q.rows.clear();
        q.source_text.clear();
        return true;
    }
    q.source_text = std::move(parsed.source_text);
    // The loader receives q as well, so it reads from a copy that changes to q.source_text cannot
    // disturb.
    const std::string text = q.source_text;
    if (!reload_source(q, text.c_str())) {
        q.headers.clear();
        q.rows.clear();
        return false;
    }
    return replay_steps(q);
}

bool refresh(kstv_query& q, const char* text) {
    if (q.source_kind == kSourceNone) return fail(q, "refresh: no remembered source");
    const std::string source = text ? text : q.source_text;
    if (!reload_source(q, source.c_str())) {
        q.headers.clear();
        q.rows.clear();
        return false;
    }
    if (!replay_steps(q)) return false;
    // A text passed in is stored here only after both the load and all steps have succeeded.
    q.source_text = source;
    return true;
}

}  // namespace kestova::query

// The comments group of the review ribbon: deleting, walking the unresolved comments, replying,
// resolving or reopening, and showing or hiding the bubbles; and a comment on a tracked change.
// Delete, reply and resolve act on the selected comment, or on the last one when none is.
#include <string>

#include "editor_dialogs.hpp"
#include "text_editor.hpp"
#include "utc_time.hpp"

namespace kestova::writer {

namespace {

const char* no_comments_text(const TextEditor& e) {
    return e.tr("there_no_comments");
}

// The comment delete, reply and resolve act on.
int32_t comment_target(const TextEditor& e) {
    const auto n = static_cast<int32_t>(e.comments.size());
    return e.current_comment >= 0 && e.current_comment < n ? e.current_comment : n - 1;
}

// The first unresolved comment of `n` looked at from `from` in steps of `step` (indices wrapped
// into the list); `from` wrapped when every one is resolved.
int32_t first_unresolved(const TextEditor& e, int32_t from, int32_t step) {
    const auto n = static_cast<int32_t>(e.comments.size());
    const auto wrap = [n](int64_t i) { return static_cast<int32_t>(((i % n) + n) % n); };
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = wrap(static_cast<int64_t>(from) + static_cast<int64_t>(step) * k);
        if (!e.comments[static_cast<size_t>(i)].resolved) return i;
    }
    return wrap(from);
}

void select_comment(TextEditor& e, int32_t index) {
    e.current_comment = index;
    if (e.doc != nullptr) e.set_caret(e.comments[static_cast<size_t>(index)].anchor_para, 0);
    e.repaint();
}

}  // namespace

void TextEditor::delete_comment() {
    if (comments.empty()) return say(*this, tr("delete_comment"), no_comments_text(*this));
    comments.erase(comments.begin() + comment_target(*this));
    current_comment = -1;
    repaint();
}

void TextEditor::next_comment() {
    if (comments.empty()) return say(*this, tr("next_comment"), no_comments_text(*this));
    select_comment(*this, first_unresolved(*this, current_comment < 0 ? 0 : current_comment + 1, 1));
}

void TextEditor::previous_comment() {
    if (comments.empty()) return say(*this, tr("previous_comment"), no_comments_text(*this));
    select_comment(*this, first_unresolved(*this, current_comment < 0 ? -1 : current_comment - 1, -1));
}

void TextEditor::reply_to_comment() {
    if (window == nullptr) return;
    const char* title = tr("reply_to_comment");
    if (comments.empty()) return say(*this, title, no_comments_text(*this));
    const std::string reply = prompt_text(*this, title, tr("reply_label"), "", 512).text;
    if (reply.empty()) return;
    const int32_t target = comment_target(*this);
    Comment& c = comments[static_cast<size_t>(target)];
    c.text += "\n  > Kestova: " + reply;
    c.resolved = false;
    current_comment = target;
    show_comments = true;
    repaint();
}

void TextEditor::resolve_comment() {
    const char* title = tr("resolve_comment");
    if (comments.empty()) return say(*this, title, no_comments_text(*this));
    const int32_t target = comment_target(*this);
    Comment& c = comments[static_cast<size_t>(target)];
    c.resolved = !c.resolved;
    current_comment = target;
    show_comments = true;
    say(*this, title,
        c.resolved ? tr("comment_marked_resolved")
                   : tr("comment_reopened"));
    repaint();
}

void TextEditor::toggle_comments() {
    show_comments = !show_comments;
    say(*this, tr("show_comments"),
        comments.empty() ? no_comments_text(*this)
        : show_comments  ? tr("comments_shown_bubbles")
                         : tr("comments_hidden_text"));
    repaint();
}

void TextEditor::comment_on_change() {
    if (tracked_changes.empty()) return insert_comment();
    if (doc == nullptr || window == nullptr) return;
    const auto n = static_cast<int32_t>(tracked_changes.size());
    const int32_t change = selected_change >= 0 && selected_change < n ? selected_change : n - 1;
    const std::string text = prompt_text(*this, tr("comment_on_change"), tr("comment_text_label"), "", 1024)
                                 .text;
    if (text.empty()) return;
    comments.push_back({tracked_changes[static_cast<size_t>(change)].paragraph, "Kestova", text, false, utc_now(), {}});
    current_comment = static_cast<int32_t>(comments.size()) - 1;
    show_comments = true;
    repaint();
}

}  // namespace kestova::writer

// New Comment and Reply: comments of the current slide with their author, time and anchor.
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_fields.hpp"
#include "file_support.hpp"
#include "kstv_ui.h"
#include "main_window.hpp"

namespace kestova::slides {

namespace comment_dialogs {

// Bytes, terminating zero included; a longer author name is cut when the field is filled.
constexpr size_t kAuthorCapacity = 128;
constexpr size_t kCommentCapacity = 1024;

// The author and text form; false when cancelled or the text is left empty.
bool ask_comment(MainWindow& w, const char* title, const char* text_label, std::string& author, std::string& text) {
    const std::string fallback = w.tr("author");
    char author_field[kAuthorCapacity];
    ::slides::fill_field(author_field, sizeof author_field,
                         w.deck.properties.author.empty() ? fallback : w.deck.properties.author);
    // Zero-filled, so the text field starts empty and an untouched one is recognised by its first
    // byte.
    std::vector<char> text_field(kCommentCapacity, '\0');
    kstv_ui_form_field fields[2] = {};
    fields[0].label = w.tr("author_label");
    fields[0].text = author_field;
    fields[0].text_capacity = sizeof author_field;
    fields[1].label = text_label;
    fields[1].text = text_field.data();
    fields[1].text_capacity = static_cast<int32_t>(text_field.size());
    // Only the text is required; an author cleared by the user is returned empty. Neither output
    // is written on failure.
    if (kstv_ui_form_dialog(w.window, title, fields, 2) != 1 || text_field[0] == '\0') return false;
    author = author_field;
    text = text_field.data();
    return true;
}

template <typename T>
bool comment_index_valid(const std::vector<T>& list, int32_t i) {
    // The sign is tested before the cast, since -1 would otherwise turn into a huge size_t.
    return i >= 0 && static_cast<size_t>(i) < list.size();
}

}  // namespace comment_dialogs

// Adds a top-level comment, anchored to the selected box, else to the selected shape, else in a
// column at the left edge of the slide.
void MainWindow::prompt_comment() {
    if (window == nullptr || current() == nullptr) return;
    std::string author, text;
    if (!comment_dialogs::ask_comment(*this, tr("new_comment"), tr("comment"),
                                      author, text) ||
        current() == nullptr)
        return;
    push_undo();
    Slide& slide = *current();
    Comment comment;
    comment.author = std::move(author);
    comment.text = std::move(text);
    comment.date = compose_timestamp();
    // A negative parent marks a top-level comment, which is what the count below looks for.
    comment.parent = -1;
    if (comment_dialogs::comment_index_valid(slide.boxes, selected_box)) {
        comment.x = slide.boxes[static_cast<size_t>(selected_box)].x;
        comment.y = slide.boxes[static_cast<size_t>(selected_box)].y;
    } else if (comment_dialogs::comment_index_valid(slide.shapes, selected_shape)) {
        comment.x = slide.shapes[static_cast<size_t>(selected_shape)].x;
        comment.y = slide.shapes[static_cast<size_t>(selected_shape)].y;
    } else {
        const auto top_level = std::count_if(slide.comments.begin(), slide.comments.end(),
                                             [](const Comment& c) { return c.parent < 0; });
        comment.x = 0.04f;
        // Each top-level comment moves the next one down by 0.05: with three present, y is 0.04 +
        // 0.15 = 0.19. From the eighteenth on it stays at 0.9. Replies do not count, as they share
        // their parent's place.
        comment.y = std::min(0.04f + 0.05f * static_cast<float>(top_level), 0.9f);
    }
    slide.comments.push_back(std::move(comment));
    comments_visible = true;
    request_repaint();
}

// `index` is a position in the current slide's comments; it is checked before the form and again
// after it, since the list is read anew.
void MainWindow::prompt_reply(int32_t index) {
    if (window == nullptr || current() == nullptr || !comment_dialogs::comment_index_valid(current()->comments, index))
        return;
    std::string author, text;
    if (!comment_dialogs::ask_comment(*this, tr("reply"), tr("reply_label"), author, text) ||
        current() == nullptr || !comment_dialogs::comment_index_valid(current()->comments, index))
        return;
    push_undo();
    Slide& slide = *current();
    Comment reply;
    reply.author = std::move(author);
    reply.text = std::move(text);
    reply.date = compose_timestamp();
    // Parents are stored as list positions, so the reply is appended at the end, where it shifts
    // no existing index.
    reply.parent = index;
    // The reply takes over its parent's anchor, so both sit at the same point.
    reply.x = slide.comments[static_cast<size_t>(index)].x;
    reply.y = slide.comments[static_cast<size_t>(index)].y;
    slide.comments.push_back(std::move(reply));
    request_repaint();
}

}  // namespace kestova::slides

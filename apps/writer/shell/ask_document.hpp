// "ai.ask": one question about the open document, answered by the assistant's text library from
// the whole document text and shown in a dialog the answer can be copied from. The document is
// not changed.
#pragma once

#include <string>

#include "kstv_doc.h"
#include "kstv_ui.h"

namespace kestova::writer {

// Asks for the question, then shows the answer titled "Answer (" + tier + ")". Nothing without a
// window; a cancelled or empty question ends silently.
void ask_about_document(kstv_ui_window* window, kstv_text_document* document, bool spanish);

// The tier the fixed decision input picks (the agent tier).
int32_t assistant_tier();

// The paragraphs joined by one space each (also after an empty paragraph); "" for a null handle.
std::string document_plain_text(kstv_text_document* document);

}  // namespace kestova::writer

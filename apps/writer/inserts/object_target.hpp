// The target check of the object commands.
#pragma once

#include "text_editor.hpp"

namespace kestova::writer::inserts {

// The selected image object, or null after the command's message (under the text of `title_key`)
// when there is none: "no object", or for `shape` commands "no shape" when the object is not a
// drawing shape.
TextEditor::ImageObject* object_target(TextEditor& e, const char* title_key, bool shape);

}  // namespace kestova::writer::inserts

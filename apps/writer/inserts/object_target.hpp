// The target check of the object commands.
#pragma once

#include "text_editor.hpp"

namespace kestova::writer::inserts {

// The selected image object, or null after the command's message (under its title) when there is
// none: "no object", or for `shape` commands "no shape" when the object is not a drawing shape.
TextEditor::ImageObject* object_target(TextEditor& e, const char* title_en, const char* title_es, bool shape);

}  // namespace kestova::writer::inserts

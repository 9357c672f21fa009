// The page margins of the three margin presets, which the page painter and the PDF page share.
#include "text_editor.hpp"

namespace kestova::writer {

float TextEditor::margin_x_px() const {
    switch (margins) {
        case 1: return 48;
        case 2: return 144;
        default: return 96;
    }
}

float TextEditor::margin_y_px() const {
    switch (margins) {
        case 1: return 48;
        case 2: return 108;
        default: return 72;
    }
}

}  // namespace kestova::writer

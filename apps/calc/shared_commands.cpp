// Entry points shared by the keyboard, the mouse and the dispatcher, in their first simple form.
#include <algorithm>

#include "cell_grid.hpp"

namespace kestova::calc {

void CellGrid::undo() {
    if (undo_stack.empty()) return;
    undo_stack.pop_back();
    request_repaint();
}

void CellGrid::redo() {
    if (redo_stack.empty()) return;
    redo_stack.pop_back();
    request_repaint();
}

bool CellGrid::blocked_by_protection() {
    if (!sheet_protected) return false;
    set_status("The sheet is protected", "La hoja está protegida");
    request_repaint();
    return true;
}


}  // namespace kestova::calc

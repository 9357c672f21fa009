// The misspelled words of a text box, which the slide painter marks with a zigzag: none until the
// language tools (the known-word list and its automatic check) take this over.
#include "main_window.hpp"

namespace kestova::slides {

std::vector<std::pair<size_t, size_t>> MainWindow::misspelled_ranges(const TextBox&, size_t, size_t) const { return {}; }

}  // namespace kestova::slides

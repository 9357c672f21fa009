// The clipboard's typed items, shared by the exported calls and the test seam.
#pragma once

#include "kstv_ui.h"

namespace kestova::ui::internal {

// Replaces the clipboard's content with the items, checked as kstv_ui_clipboard_set_data checks
// them. From this program (foreign false) a text item goes on the system clipboard cleaned of
// invalid UTF-8 and, without one, the system text stays; as another program offers it (foreign
// true) the text goes there byte for byte, and without one the system text is emptied.
kstv_result replace_clipboard(const kstv_ui_clipboard_item* items, int32_t count, bool foreign);

}  // namespace kestova::ui::internal

/*
 * Binds the shared text lookup to the launcher's own "office" table, so callers here pass only a
 * language and a key.
 */
#include "office_texts.hpp"

namespace kestova::app {
const char* builtin_office_texts(bool spanish);
}

namespace kestova::shell {

namespace {
const app::ProgramTexts kTexts{"office", app::builtin_office_texts};
}

std::string ui_text(bool spanish, const std::string& key) { return app::ui_text(kTexts, spanish, key); }

const char* ui_text_c(bool spanish, const char* key) { return app::ui_text_c(kTexts, spanish, key); }

}  // namespace kestova::shell

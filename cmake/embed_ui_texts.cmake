# Writes OUT: a C++ source whose function NAME(bool spanish) returns the text of
# resources/i18n/PROGRAM/{es,en}.json, so the program carries its own copy of the UI strings.
file(READ ${SRC}/resources/i18n/${PROGRAM}/en.json english)
file(READ ${SRC}/resources/i18n/${PROGRAM}/es.json spanish)
file(WRITE ${OUT}.tmp "// Generated from resources/i18n/${PROGRAM}/{en,es}.json at build time.\n"
  "namespace kestova::app {\n"
  "const char* ${NAME}(bool spanish) {\n"
  "    return spanish ? R\"kstvjson(${spanish})kstvjson\"\n"
  "                   : R\"kstvjson(${english})kstvjson\";\n"
  "}\n"
  "}  // namespace kestova::app\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)

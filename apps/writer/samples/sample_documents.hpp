// The two sample documents the program builds through its own editing operations, the
// "--deliverable-*" switches that save them into the temporary folder with a small report, and
// the learn-store seeding of "--deliverable-cpm".
#pragma once

#include <string>

#include "text_editor.hpp"

namespace kestova::writer {

class MainWindow;

// An APA 7 student paper; false at once without a text document, else whether the .docx was
// written. `summary` receives the one-line description of what was built.
bool build_apa_deliverable(TextEditor& editor, const std::string& path, std::string& summary);

// The Spanish critical-path project report with its three tables; as above.
bool build_cpm_deliverable(TextEditor& editor, const std::string& path, std::string& summary);

// Build, save, measure and report: "kstv-writer-apa.txt" and "kstv-writer-cpm-learn.txt".
void deliverable_apa(MainWindow& window);
void deliverable_cpm(MainWindow& window);

// Teaches and remembers the word processor's phrases in the store "kestova_writer.learn" of the
// temporary folder, reopens it and appends the recall and prediction lines to the report.
void seed_learn_store(std::string& report);

// The sample project's name as the report's file name writes it.
std::string cpm_output_name();

}  // namespace kestova::writer

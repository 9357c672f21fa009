// The "--deliverable-apa" and "--deliverable-cpm" switches: build the sample, measure the saved
// file, log and leave a report in the temporary folder.
#include <sys/stat.h>

#include "app_shell/report_file.hpp"
#include "kstv_runtime.h"
#include "main_window.hpp"
#include "program.hpp"
#include "sample_documents.hpp"

namespace kestova::writer {

namespace {

// The values in which the two switches differ. output_name and report_name are bare file names;
// the first is placed in the temporary folder by run_deliverable, the second is handed on to
// write_report_file. log_prefix ends in a space because "ok " or "FAIL " is joined straight to it.
struct DeliverableRun {
    bool (*generator)(TextEditor&, const std::string&, std::string&);
    std::string output_name, log_prefix, report_name;
    bool seed_learn = false;
};

// Seeding comes before the editor test, so its lines stand first in the report and are written
// even when there is no editor to build the sample in.
void run_deliverable(MainWindow& window, const DeliverableRun& run) {
    std::string report;
    if (run.seed_learn) seed_learn_store(report);
    if (window.editor) {
        const std::string path = temp_file_path(run.output_name);
        std::string summary;
        const bool ok = run.generator(*window.editor, path, summary);
        // -1 means that no size was measured: the generator failed, or the path does not name a
        // regular file. An empty file that was written gives 0 instead.
        long long bytes = -1;
        struct stat st {};
        // The size is taken after a success alone, so a file left at the same path by an earlier
        // run is not reported as the result of a failed one.
        if (ok && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) bytes = static_cast<long long>(st.st_size);
        report += std::string("produce=") + (ok ? "ok" : "FAIL") + "\ndeliverable=" + path +
                  "\nbytes=" + std::to_string(bytes) + "\ndoc_info=" + summary + "\n";
        kstv_log_info("writer", (run.log_prefix + (ok ? "ok " : "FAIL ") + path + " bytes=" + std::to_string(bytes) +
                                 " (" + summary + ")")
                                    .c_str());
    } else {
        report += "produce=FAIL (no editor)\n";
    }
    if (!report.empty()) app::write_report_file(run.report_name, report);
}

}  // namespace

void deliverable_apa(MainWindow& window) {
    run_deliverable(window, {&build_apa_deliverable, "APA7_Paper.docx", "deliverable-apa PRODUCE ",
                             "kstv-writer-apa.txt", false});
}

void deliverable_cpm(MainWindow& window) {
    run_deliverable(window, {&build_cpm_deliverable, cpm_output_name(), "deliverable-cpm PRODUCE ",
                             "kstv-writer-cpm-learn.txt", true});
}

}  // namespace kestova::writer

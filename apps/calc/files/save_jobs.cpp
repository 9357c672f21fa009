/*
 * Carries out workbook and CSV saves as tasks that own their job. Each task takes the lock of its
 * target path, runs the optional hook, writes the file, then releases the lock before logging and
 * handing the result to the job's outcome. The workbook path first turns the job's strings and
 * vectors into the raw pointer records the exporter takes, so the job and the local arrays must
 * stay in place until the export returns.
 */
#include "save_jobs.hpp"

#include <chrono>
#include <map>
#include <memory>

#include "file_commands.hpp"
#include "kstv_io.h"
#include "kstv_runtime.h"

namespace kestova::calc {

namespace {

// One lock per target path, held by the worker while it writes there.
std::shared_ptr<std::mutex> path_lock(const std::string& path) {
    // Guards the map only. It is released when this function returns, so a long write to one path
    // does not hold up a lookup for another.
    static std::mutex registry_mutex;
    static std::map<std::string, std::weak_ptr<std::mutex>> registry;
    std::lock_guard lock(registry_mutex);
    // The map holds weak pointers, so a lock lives only as long as some task holds it. A new path
    // gets an empty entry, which locks to null. Holding m through the sweep below keeps this
    // path's own entry from being dropped.
    std::shared_ptr<std::mutex> m = registry[path].lock();
    if (!m) {
        m = std::make_shared<std::mutex>();
        registry[path] = m;
    }
    // Forget paths nobody writes any more.
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    return m;
}

// Called with the path's lock held, so a hook that waits also makes other saves to the same path
// wait.
void hold_before_write(const std::string& path) {
    if (auto hook = file_commands().before_write) hook(path);
}

}  // namespace

// "&C" starts the centre section, and "&P" and "&N" stand for the page number and page count. Only
// the two exact page phrases become fields. In other text each "&" is doubled to stay literal:
// "A&B" becomes "&CA&&B".
std::string header_footer_code(const std::string& text) {
    if (text.empty()) return {};
    if (text == "Page N of M") return "&CPage &P of &N";
    if (text == "Página N de M") return "&CPágina &P de &N";
    std::string out = "&C";
    for (const char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// Fills pointers into the job's own strings, so those strings must not be changed or moved before
// the export call returns.
int32_t write_xlsx_job(SaveXlsxJob& job, kstv_error* error) {
    // The records were built with null pointers: only the cells with a string are written to,
    // and none at all when the job has no strings.
    if (!job.texts.empty() || !job.font_names.empty() || !job.format_codes.empty()) {
        // The texts form one running list in cell order, formula before text. If the first cell
        // has both, it takes entries 0 and 1, and the next cell with a string starts at 2. Whoever
        // builds the job must append in the same order, or strings land in the wrong cells.
        size_t next_text = 0;
        for (size_t i = 0; i < job.cells.size(); ++i) {
            // The three arrays run parallel to cells. A negative font or code index means the cell
            // has none.
            const uint8_t kinds = job.text_kinds[i];
            const int32_t font = job.font_indexes[i], code = job.code_indexes[i];
            if (kinds == 0 && font < 0 && code < 0) continue;
            kstv_xlsx_cell_ms& cell = job.cells[i];
            if (kinds & kSavedFormula) cell.formula = job.texts[next_text++].c_str();
            if (kinds & kSavedText) cell.text = job.texts[next_text++].c_str();
            if (font >= 0) cell.style.font_name = job.font_names[static_cast<size_t>(font)].c_str();
            if (code >= 0) cell.num_fmt_code = job.format_codes[static_cast<size_t>(code)].c_str();
        }
    }
    std::vector<const char*> names;
    for (const std::string& name : job.sheet_names) names.push_back(name.c_str());
    // A copy, because the active sheet's frozen panes are kept apart in the job and are added here
    // only if a row or column is frozen.
    std::vector<kstv_xlsx_freeze_ms> freezes = job.other_freezes;
    if (job.frozen_rows > 0 || job.frozen_cols > 0)
        freezes.push_back(kstv_xlsx_freeze_ms{job.active_sheet, job.frozen_rows, job.frozen_cols});
    kstv_xlsx_headerfooter_ms hf{job.active_sheet, job.header.empty() ? nullptr : job.header.c_str(),
                                 job.footer.empty() ? nullptr : job.footer.c_str()};
    const bool has_hf = !job.header.empty() || !job.footer.empty();
    // An empty vector may still return a non-null data(), so emptiness is passed on as an explicit
    // null with a count of 0.
    auto data_or_null = [](const auto& v) { return v.empty() ? nullptr : v.data(); };
    auto count = [](const auto& v) { return static_cast<int32_t>(v.size()); };
    for (size_t i = 0; i < job.cf_rules.size() && i < job.cf_texts.size(); ++i)
        job.cf_rules[i].text = job.cf_texts[i].c_str();
    // Names go beside the cells through this thread's slot, armed for this one export.
    const std::vector<kstv_xlsx_defined_name> defined = defined_name_records(job.names);
    // Declared in this scope so that it outlives the export call along with the table records
    // built from it.
    std::vector<std::vector<kstv_xlsx_table_column>> columns;
    const std::vector<kstv_xlsx_table> tables = table_records(job.tables, columns);
    kstv_xlsx_export_names_arm(data_or_null(defined), count(defined), data_or_null(tables), count(tables));
    // The destructor runs after the export in the return statement has finished, and on any other
    // way out. Being declared after the name and table arrays, it disarms the slot before they are
    // destroyed.
    struct Disarm {
        ~Disarm() { kstv_xlsx_export_names_disarm(); }
    } disarm;
    kstv_xlsx_export_extras extras{};
    extras.size = sizeof extras;
    extras.default_font_name = job.default_font_name.c_str();
    extras.default_font_size = job.default_font_size;
    extras.theme_part = job.theme_part.empty() ? nullptr : reinterpret_cast<const uint8_t*>(job.theme_part.data());
    extras.theme_part_size = static_cast<int32_t>(job.theme_part.size());
    extras.hidden = data_or_null(job.hidden);
    extras.hidden_count = count(job.hidden);
    extras.notes = data_or_null(job.notes);
    extras.note_count = count(job.notes);
    extras.validations = data_or_null(job.validations);
    extras.validation_count = count(job.validations);
    extras.links = data_or_null(job.links);
    extras.link_count = count(job.links);
    extras.pictures = data_or_null(job.pictures);
    extras.picture_count = count(job.pictures);
    extras.charts = data_or_null(job.charts);
    extras.chart_count = count(job.charts);
    extras.shapes = data_or_null(job.shapes);
    extras.shape_count = count(job.shapes);
    extras.tab_colors = data_or_null(job.tab_colors);
    extras.tab_color_count = count(job.tab_colors);
    extras.autofilters = data_or_null(job.autofilters);
    extras.autofilter_count = count(job.autofilters);
    extras.sheet_states = data_or_null(job.sheet_states);
    extras.sheet_state_count = count(job.sheet_states);
    extras.papers = data_or_null(job.papers);
    extras.paper_count = count(job.papers);
    std::vector<kstv_xlsx_sheet_print> prints;
    // The loop binds by reference because the records keep c_str() pointers; a copied element
    // would be gone at the end of its turn.
    for (const auto& [sheet, p] : job.prints)
        prints.push_back(kstv_xlsx_sheet_print{sheet, p.grid_lines ? 1 : 0, p.headings ? 1 : 0, p.different_odd_even ? 1 : 0,
                                               p.different_first ? 1 : 0, p.odd_header.c_str(), p.odd_footer.c_str(),
                                               p.even_header.c_str(), p.even_footer.c_str(), p.first_header.c_str(),
                                               p.first_footer.c_str()});
    extras.prints = data_or_null(prints);
    extras.print_count = count(prints);
    // One name and one value list per protection; the lists do not move once all are built.
    std::vector<std::vector<const char*>> protection_texts;
    // Each protection adds two lists, so three need six slots. Without the reserve, the second
    // emplace_back could move the storage and leave the reference to the first list dangling.
    protection_texts.reserve(job.protections.size() * 2);
    std::vector<kstv_xlsx_sheet_protection> protections;
    for (const auto& [sheet, attributes] : job.protections) {
        std::vector<const char*>& names = protection_texts.emplace_back();
        std::vector<const char*>& values = protection_texts.emplace_back();
        for (const auto& [name, value] : attributes) {
            names.push_back(name.c_str());
            values.push_back(value.c_str());
        }
        // data() is taken only once both lists are filled, since a push_back may move their
        // storage. One count serves both because names and values are added in pairs.
        protections.push_back(kstv_xlsx_sheet_protection{sheet, names.data(), values.data(), count(names)});
    }
    extras.protections = data_or_null(protections);
    extras.protection_count = count(protections);
    extras.line_styles = data_or_null(job.line_styles);
    extras.line_style_count = count(job.line_styles);
    extras.views = data_or_null(job.views);
    extras.view_count = count(job.views);
    extras.fits = data_or_null(job.fits);
    extras.fit_count = count(job.fits);
    return kstv_fmt_export_xlsx_styled_v5(
        job.path.c_str(), names.data(), count(names), data_or_null(job.cells), count(job.cells),
        data_or_null(job.merges), count(job.merges), data_or_null(job.col_widths), count(job.col_widths),
        data_or_null(job.row_heights), count(job.row_heights), data_or_null(job.page_setups), count(job.page_setups),
        data_or_null(job.print_areas), count(job.print_areas), data_or_null(freezes), count(freezes),
        has_hf ? &hf : nullptr, has_hf ? 1 : 0, data_or_null(job.cf_rules), count(job.cf_rules), &extras, error);
}

// Takes ownership of the job through the user pointer and frees it on return, so the caller must
// not touch it after handing it over.
int32_t save_xlsx_task(kstv_cancel_token*, void* user) {
    std::unique_ptr<SaveXlsxJob> job(static_cast<SaveXlsxJob*>(user));
    kstv_error error{};
    int32_t result = 0;
    {
        // The shared pointer is declared before the guard, so the mutex still exists when the
        // guard unlocks it.
        const std::shared_ptr<std::mutex> lock = path_lock(job->path);
        std::lock_guard hold(*lock);
        hold_before_write(job->path);
        result = write_xlsx_job(*job, &error);
    }
    std::string message = error.message;
    if (result != KSTV_OK) {
        if (message.empty()) message = "xlsx export failed";
        kstv_log_warn("calc", message.c_str());
    } else {
        kstv_log_info("calc", ("saved workbook to " + job->path).c_str());
    }
    // Reported after the lock is released, so the next save to this path need not wait for it. The
    // outcome is optional.
    if (job->outcome) job->outcome->finish(result, message);
    return result;
}

// Follows the same steps as save_xlsx_task, including ownership of the job, and shares its path
// locks, so a CSV save and a workbook save to one path take turns.
int32_t save_csv_task(kstv_cancel_token*, void* user) {
    std::unique_ptr<CsvSaveJob> job(static_cast<CsvSaveJob*>(user));
    kstv_error error{};
    kstv_result result = KSTV_OK;
    {
        const std::shared_ptr<std::mutex> lock = path_lock(job->path);
        std::lock_guard hold(*lock);
        hold_before_write(job->path);
        result = kstv_io_write_atomic(job->path.c_str(), job->text.data(), job->text.size(), &error);
    }
    std::string message = error.message;
    if (result != KSTV_OK) {
        // A failure without its own message gets a general one, so neither the log nor the outcome
        // receives an empty reason.
        if (message.empty()) message = "csv write failed";
        kstv_log_warn("calc", message.c_str());
    } else {
        kstv_log_info("calc", ("saved sheet to " + job->path).c_str());
    }
    if (job->outcome) job->outcome->finish(result, message);
    return result;
}

}  // namespace kestova::calc

// The grid's lifetime and the sheets of the workbook: the first sheet, making, storing, loading,
// switching and copying sheets.
#include <algorithm>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "host_service.hpp"
#include "service_cache.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

// Limits the destructor hands to kstv_task_wait: the assistant's task gets 10000, the host and
// image tasks 250 each, so the three waits in a row add up to at most 10500.
constexpr int32_t kAssistWaitMs = 10000;
constexpr int32_t kServiceWaitMs = 250;

// Taught at every start so the assistant finds professional formatting in either language.
constexpr const char* kProfessionalPhrases[] = {
    "hoja profesional",
    "formato profesional",
    "dar formato profesional",
    "formato de impresion",
    "formato de impresión",
    "formatea la hoja de forma profesional",
    "ponle formato profesional a la hoja",
    "haz que la hoja se vea profesional",
    "diseño profesional",
    "tabla profesional",
    "professional sheet",
    "professional formatting",
    "make this sheet professional",
    "format the sheet professionally",
    "print formatting",
    "clean up the formatting",
    "feuille professionnelle",
    "mise en forme professionnelle",
};

}  // namespace

CellGrid::CellGrid() = default;

// Teardown runs in a fixed order: pending saves, then the background tasks, then the engine sheets
// those tasks may still be using, and last the learning store and the agents.
CellGrid::~CellGrid() {
    finish_saves(true);  // a save in flight is written before the workbook goes
    // These local references keep both job records alive until the destructor returns, so past the
    // waits below, even though the registry has let go of them.
    std::shared_ptr<HostSvcJob> host_job;
    std::shared_ptr<ImageSvcJob> image_job;
    kstv_task* host_task = nullptr;
    kstv_task* image_task = nullptr;
    {
        // The task pointers are taken and nulled under one lock, so nobody finds them through the
        // registry afterwards and the release below is left to this destructor.
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        host_task = registry.host_task;
        image_task = registry.image_task;
        registry.host_task = registry.image_task = nullptr;
        host_job = std::move(registry.host_job);
        image_job = std::move(registry.image_job);
        registry.host_job = nullptr;
        registry.image_job = nullptr;
        registry.window = nullptr;
        forget_service_askers(registry);  // this grid's sheets go; another grid's ask again
    }
    // Every job is asked to stop before any is waited for (outside the lock: a finishing worker
    // may need it), so none waits behind another.
    if (host_task != nullptr && host_job) kstv_task_cancel(host_task);
    if (image_task != nullptr && image_job) kstv_task_cancel(image_task);
    if (assist_task != nullptr) {
        kstv_task_cancel(assist_task);
        kstv_task_wait(assist_task, kAssistWaitMs);
        kstv_task_release(assist_task);
        assist_task = nullptr;
    }
    // Dropped only once the task using it has been cancelled, waited for and released.
    assist_job.reset();
    for (kstv_task* task : {host_task, image_task})
        if (task != nullptr) {
            kstv_task_wait(task, kServiceWaitMs);
            kstv_task_release(task);
        }
    remove_image_folder();
    // A SheetState does not destroy its engine handle, so it is done here. The grid's own `sheet`
    // is the same pointer as the active record's, which is why it is only nulled afterwards.
    for (auto& state : sheets)
        if (state && state->sheet != nullptr) {
            kstv_sheet_destroy(state->sheet);
            state->sheet = nullptr;
        }
    sheet = nullptr;
    const AssistantServices& services = assistant_services();
    // The store is saved before it is destroyed. Each service entry may be null and is checked on
    // its own.
    if (learn != nullptr) {
        if (services.learn_save != nullptr) services.learn_save(learn);
        if (services.learn_destroy != nullptr) services.learn_destroy(learn);
        learn = nullptr;
    }
    if (agents != nullptr) {
        if (services.agent_destroy != nullptr) services.agent_destroy(agents);
        agents = nullptr;
    }
}

// Returns false before touching the sheet list when the engine gives no sheet. load_sheet is
// called directly because switch_sheet(0) would return at once with sheet 0 already active.
bool CellGrid::init(bool demo) {
    std::unique_ptr<SheetState> first = make_sheet("Sheet1", demo);
    if (!first) return false;
    sheets.clear();
    sheets.push_back(std::move(first));
    active_sheet = 0;
    load_sheet(0);
    ensure_default_corrections();
    load_recent_files();

    const AssistantServices& services = assistant_services();
    if (services.agent_create != nullptr) agents = services.agent_create();
    register_agents();
    // Without a local data folder the store lives in memory only (an empty path).
    if (services.learn_create != nullptr) learn = services.learn_create(learn_store_path().c_str());
    // Loading comes before the teaching and the save below; saving first would write the store
    // without what was loaded.
    if (learn != nullptr && services.learn_load != nullptr) services.learn_load(learn);
    {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        registry.window = window;
    }
    if (learn != nullptr) {
        if (services.learn_teach_command != nullptr)
            for (const char* phrase : kProfessionalPhrases)
                services.learn_teach_command(learn, phrase, "format.professional");
        if (services.learn_save != nullptr) services.learn_save(learn);
    }
    return true;
}

// The new record is not added to `sheets`; the caller does that, and with it the engine handle
// comes under the destructor's care. Null when the engine cannot create a sheet.
std::unique_ptr<SheetState> CellGrid::make_sheet(const std::string& name, bool demo) {
    auto state = std::make_unique<SheetState>();
    state->name = name;
    state->sheet = kstv_sheet_create();
    if (state->sheet == nullptr) return nullptr;
    kstv_sheet_set_host_service(state->sheet, installed_host_service(), state->sheet);
    if (demo) {
        // Rows count from 0, so the four entries fill A1 to A4, and the formula in A4 adds 120 and
        // 80 to show 200.
        static const char* const kDemo[] = {"Ingresos", "120", "80", "=SUM(A2:A3)"};
        for (int32_t row = 0; row < 4; ++row) kstv_sheet_set_cell(state->sheet, 0, row, kDemo[row], nullptr);
    }
    return state;
}

// Moves the record's containers into the grid and leaves the record's own empty while the sheet is
// active. The grid's previous contents are overwritten, so store_sheet must run first; loading the
// active sheet again without storing would replace its data with the emptied containers. An index
// out of range changes nothing.
void CellGrid::load_sheet(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(sheets.size())) return;
    active_sheet = index;
    SheetState& state = *sheets[static_cast<size_t>(index)];
    sheet = state.sheet;
    copy_sheet_scalars(state, *this);
    move_sheet_containers(state, *this);
    // An open entry and any drag in progress belong to the sheet being left, so they end here
    // without being committed.
    edit_text.clear();
    editing = false;
    point_ref_len = 0;
    selecting = false;
    chart_moving = chart_resizing = object_moving = object_resizing = false;
    col_resizing = row_resizing = false;
    col_slots.clear();
    row_slots.clear();
}

// The reverse of load_sheet: the grid's containers end up empty, so a load_sheet must follow
// before the grid is used. Storing twice in a row would overwrite the saved containers with empty
// ones.
void CellGrid::store_sheet() {
    if (active_sheet < 0 || active_sheet >= static_cast<int32_t>(sheets.size())) return;
    SheetState& state = *sheets[static_cast<size_t>(active_sheet)];
    copy_sheet_scalars(*this, state);
    move_sheet_containers(*this, state);
}

// Runs `work` with each listed sheet active in turn, then returns to the first one. With sheet 0
// active and indices 1 and 2: store 0, load 1, work, store 1, load 2, work, store 2, load 0. Every
// index must exist, since load_sheet ignores others after store_sheet has already emptied the
// grid, and `work` must not reorder the sheets.
void CellGrid::on_sheets(const std::vector<int32_t>& indices, const std::function<void(int32_t)>& work) {
    if (indices.empty()) return;
    // Loading a sheet ends an entry: the active sheet's is put back afterwards.
    const int32_t active = active_sheet;
    const bool was_editing = editing, rejected = edit_rejected;
    // load_sheet resets the reference length but not its column and row or edit_rejected; those
    // are kept too because `work` may change them.
    const int32_t ref_len = point_ref_len, ref_col = point_ref_col, ref_row = point_ref_row;
    std::string text = std::move(edit_text);
    for (const int32_t index : indices) {
        store_sheet();
        load_sheet(index);
        work(index);
    }
    store_sheet();
    load_sheet(active);
    editing = was_editing;
    edit_rejected = rejected;
    edit_text = std::move(text);
    point_ref_len = ref_len;
    point_ref_col = ref_col;
    point_ref_row = ref_row;
}

void CellGrid::switch_sheet(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(sheets.size()) || index == active_sheet) return;
    // The entry is committed while its own sheet is still loaded; load_sheet would discard it.
    commit_edit();
    if (editing && edit_rejected) return;  // the refused entry stays open on this sheet
    store_sheet();
    load_sheet(index);
    request_repaint();
}

void CellGrid::switch_sheet_by(int32_t step) {
    const int32_t count = static_cast<int32_t>(sheets.size());
    if (count < 2) return;
    // Stops at the ends instead of wrapping: with three sheets, a step of 1 from index 2 clamps 3
    // back to 2, and switch_sheet does nothing. The sum is 64-bit so a huge step cannot overflow.
    const int64_t target = std::clamp<int64_t>(static_cast<int64_t>(active_sheet) + step, 0, count - 1);
    switch_sheet(static_cast<int32_t>(target));
}

// Returns a record with a fresh uid that is not yet in `sheets`; the caller takes it over along
// with its engine handle. Storing first matters because the active sheet's containers live in the
// grid, not in its record. Unlike on_sheets, this does not put back an open entry, which the final
// load ends.
std::unique_ptr<SheetState> CellGrid::clone_sheet(int32_t index, const std::string& name) {
    if (index < 0 || index >= static_cast<int32_t>(sheets.size())) return nullptr;
    store_sheet();
    // store_sheet emptied the grid's containers; the active sheet is loaded again at the end, so
    // the grid stays usable whatever the caller does next.
    const int32_t active = active_sheet;
    auto copy = std::make_unique<SheetState>();
    copy->sheet = kstv_sheet_create();
    if (copy->sheet == nullptr) {
        load_sheet(active);
        return nullptr;
    }
    copy->name = name;
    // A copied sheet answers IMAGE, TRANSLATE and COPILOT like a new one.
    kstv_sheet_set_host_service(copy->sheet, installed_host_service(), copy->sheet);

    const SheetState& source = *sheets[static_cast<size_t>(index)];
    int32_t max_col = -1, max_row = -1;
    kstv_sheet_used_bounds(source.sheet, &max_col, &max_row, nullptr);
    kstv_sheet_begin_bulk(copy->sheet);
    walk_used_cells(source.sheet, CellRect{0, 0, max_col, max_row}, [&](int32_t col, int32_t row) {
        const std::string input = read_api_string(&kstv_sheet_cell_input, source.sheet, col, row);
        if (!input.empty()) kstv_sheet_set_cell(copy->sheet, col, row, input.c_str(), nullptr);
        // Read apart from the input, so a cell that has a format but no content still passes it
        // on.
        const std::string format = read_api_string(&kstv_sheet_cell_num_fmt, source.sheet, col, row);
        if (!format.empty()) kstv_sheet_set_cell_format(copy->sheet, col, row, format.c_str(), nullptr);
    });
    kstv_sheet_end_bulk(copy->sheet);

    // Fields not listed keep a new record's defaults: cursor and anchor at A1, no chart or object
    // selected, and none of the file_ fields.
    copy->tab_color = source.tab_color;
    copy->frozen_cols = source.frozen_cols;
    copy->frozen_rows = source.frozen_rows;
    copy->scroll_col = source.frozen_cols;  // the copy starts at A1, after its frozen panes
    copy->scroll_row = source.frozen_rows;
    copy->number_formats = source.number_formats;
    copy->decimals = source.decimals;
    copy->custom_formats = source.custom_formats;
    copy->format_layers = source.format_layers;
    copy->cell_styles = source.cell_styles;
    copy->style_layers = source.style_layers;
    copy->cf_rules = source.cf_rules;
    copy->hyperlinks = source.hyperlinks;
    copy->notes = source.notes;
    copy->note_authors = source.note_authors;
    // Each chart's `source` is a shared pointer to const, so both sheets refer to the same stored
    // chart part.
    copy->charts = source.charts;
    copy->objects = source.objects;  // the copies share each picture
    copy->autofilter_criteria = source.autofilter_criteria;
    copy->autofilter_on = source.autofilter_on;
    copy->autofilter_range = source.autofilter_range;
    copy->filtered_rows = source.filtered_rows;
    copy->filter_active = source.filter_active;
    copy->col_widths = source.col_widths;
    copy->row_heights = source.row_heights;
    copy->hidden_rows = source.hidden_rows;
    copy->hidden_cols = source.hidden_cols;
    copy->merges = source.merges;
    copy->validations = source.validations;
    copy->sheet_protected = source.sheet_protected;
    copy->protect_password = source.protect_password;
    copy->print_titles = source.print_titles;
    // Must follow the copying: when `index` is the active sheet, this load moves the containers
    // out of `source`.
    load_sheet(active);
    return copy;
}

// Names are compared exactly, so "Sheet1" and "sheet1" count as different. `skip` leaves out one
// sheet; a value outside the list, such as -1, leaves out none.
bool CellGrid::name_in_use(const std::string& name, int32_t skip) const {
    for (size_t i = 0; i < sheets.size(); ++i)
        if (static_cast<int32_t>(i) != skip && sheets[i]->name == name) return true;
    return false;
}

}  // namespace kestova::calc

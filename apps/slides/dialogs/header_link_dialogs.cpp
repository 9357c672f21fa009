// Ready-made header and footer boxes (slide number, date, company name, watermark) for one slide
// or all, and hyperlinks added to the edited box or as a box of their own. Link targets are
// stored as typed; whether one may be opened is decided when it is followed.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Adds boxes and links to the deck once a chain of dialogs has been answered. Both commands
// collect their answers first and only then push an undo entry, change the slides and ask for a
// repaint, so backing out of a dialog leaves the deck and its undo history alone. One command
// builds a single box and copies it to one slide or all of them; the other extends the box being
// edited, or adds a new one and selects it, and moves the caret to the end of the text.
constexpr size_t kCompanyCapacity = 128;
constexpr size_t kLinkAddressCapacity = 512;
constexpr uint32_t kLinkColor = 0xFF2E74B5;

// Local date as year-month-day text. std::tm counts years from 1900 and months from 0, so tm_year
// 125 and tm_mon 0 give 2025 and 01.
std::string today_iso() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// Builds the box for one row of the preset list in prompt_header_footer, so the case numbers must
// follow that list's order. Positions and sizes are fractions of the slide.
TextBox preset_footer_box(int32_t preset, const std::string& company) {
    TextBox b;
    b.font_size = 12;
    b.has_color = true;
    b.color = 0xFF606060;
    const auto place = [&b](float x, float y, float w, float h) {
        b.x = x;
        b.y = y;
        b.w = w;
        b.h = h;
    };
    switch (preset) {
    case 0:
        place(0.85f, 0.94f, 0.12f, 0.05f);
        // The box carries no text of its own. macro_number_slides looks for this same pair,
        // is_placeholder with kind 3, and skips slides that have it.
        b.is_placeholder = true;
        b.placeholder_kind = 3;
        b.align = 2;
        break;
    case 1:
        place(0.05f, 0.94f, 0.2f, 0.05f);
        // The date is stored as plain text, so it stays at the day of insertion.
        b.text = today_iso();
        break;
    case 2:
        place(0.05f, 0.02f, 0.5f, 0.05f);
        b.text = company;
        b.bold = true;
        break;
    default:
        // Centred on the slide: 0.2 + 0.6 / 2 and 0.45 + 0.1 / 2 both give 0.5.
        place(0.2f, 0.45f, 0.6f, 0.1f);
        b.text = "CONFIDENTIAL";
        b.font_size = 54;
        b.bold = true;
        // The top byte is the opacity: 0x40 is 64 of 255, about a quarter, so slide content shows
        // through the large text.
        b.color = 0x40C0392B;
        b.anchor = 1;
        b.align = 1;
        break;
    }
    return b;
}

// Appends `added` at the end of the box's text: into the run whose running end first reaches the
// text's length (else the last run), then the text rebuilt from the runs.
void append_link_text(TextBox& box, const std::string& added) {
    // Without runs the text is the only copy, so it can be extended directly. With runs it is
    // rebuilt from them, and an addition made to the text alone would be lost.
    if (box.runs.empty()) {
        box.text += added;
        return;
    }
    const size_t length = box.text.size();
    size_t end = 0;
    for (TextRun& run : box.runs) {
        const size_t start = end;
        end += run.text.size();
        if (end >= length) {
            // With runs of 6 and 5 bytes and a text of 11, the second run starts at 6 and ends at
            // 11, so the insertion is at 11 - 6 = 5, its end. The min keeps the position inside
            // the run.
            run.text.insert(std::min(run.text.size(), length >= start ? length - start : 0), added);
            box.sync_text_from_runs();
            return;
        }
    }
    box.runs.back().text += added;
    box.sync_text_from_runs();
}

}  // namespace

void MainWindow::prompt_header_footer() {
    if (window == nullptr || current() == nullptr) return;
    const char* presets[] = {tr("slide_number_footer"), tr("date_footer_iso"), tr("company_name_header"),
                             tr("confidential_watermark")};
    const int32_t preset = kstv_ui_list_dialog(window, tr("header_footer"), presets, 4, 0, nullptr);
    if (preset < 0 || preset > 3) return;
    const char* scopes[] = {tr("this_slide_only"), tr("all_slides")};
    const int32_t scope = kstv_ui_list_dialog(window, tr("apply_to"), scopes, 2, 0, nullptr);
    if (scope < 0 || scope > 1) return;
    std::string company = "Kestova";
    if (preset == 2) {
        char answer[kCompanyCapacity] = {};
        int32_t length = 0;
        if (kstv_ui_prompt_text(window, tr("company_header"), tr("company_name"), "Kestova", answer, sizeof answer,
                                &length) != KSTV_OK)
            return;
        // An answer confirmed empty keeps the default name.
        if (length > 0) company.assign(answer, static_cast<size_t>(length));
    }
    // Built once, so every slide receives the same copy, date included.
    const TextBox box = preset_footer_box(preset, company);
    push_undo();
    if (scope == 0) {
        current()->boxes.push_back(box);
    } else {
        for (Slide& s : deck.slides) s.boxes.push_back(box);
    }
    request_repaint();
}

void MainWindow::prompt_hyperlink() {
    if (window == nullptr || current() == nullptr) return;
    const char* items[] = {tr("custom_url"),
                           "https://www.kestova.org",
                           "https://www.example.com",
                           "mailto:support@kestova.org", tr("next_slide_next"), tr("previous_slide_prev")};
    const int32_t choice = kstv_ui_list_dialog(window, tr("insert_hyperlink"), items, 6, 0, nullptr);
    if (choice < 0 || choice > 5) return;
    std::string shown, target;
    if (choice == 0) {
        char address[kLinkAddressCapacity] = {};
        int32_t length = 0;
        if (kstv_ui_prompt_text(window, tr("hyperlink"), tr("hyperlink_address"),
                                "https://", address, sizeof address, &length) != KSTV_OK ||
            length <= 0)
            return;
        // A typed address serves as both the visible text and the target; the two slide links
        // below show a translated name over a fixed "#next" or "#prev".
        shown = target = std::string(address, static_cast<size_t>(length));
    } else if (choice <= 3) {
        shown = target = items[choice];
    } else if (choice == 4) {
        shown = tr("next_slide");
        target = "#next";
    } else {
        shown = tr("previous_slide");
        target = "#prev";
    }
    push_undo();
    if (TextBox* box = active_text_box(); box != nullptr) {
        // A space separates the link from text already in the box. The hyperlink, underline and
        // colour set below belong to the box, so they cover the earlier text as well.
        append_link_text(*box, box->text.empty() ? shown : " " + shown);
        caret = box->text.size();
        selection_anchor = -1;
        box->hyperlink = target;
        box->underline = true;
        box->has_color = true;
        box->color = kLinkColor;
    } else {
        TextBox b = text_box_at(0.1f, 0.85f, 0.8f, 0.08f, shown);
        b.hyperlink = target;
        b.underline = true;
        b.has_color = true;
        b.color = kLinkColor;
        b.font_size = 18;
        Slide* s = current();
        s->boxes.push_back(std::move(b));
        // The new box is the last in the list, so its index is the size less one; it is read after
        // the push_back.
        selected_box = static_cast<int32_t>(s->boxes.size() - 1);
        caret = s->boxes.back().text.size();
        selection_anchor = -1;
    }
    request_repaint();
}

}  // namespace kestova::slides

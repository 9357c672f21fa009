/*
 * Writes a whole presentation package from an ExportRequest and the export slots. make_plan first
 * sorts the records by slide or layout and settles part numbers and names; the write_ functions
 * turn that plan into XML, and PackageFile collects the parts in a temporary archive that replaces
 * the target only when complete. Part names and relationship ids are computed separately where
 * they are declared and where they are used, so a numbering rule changed in one place must change
 * in the other. The plan points into the request and the slots, which must stay alive and
 * unchanged until export_core returns.
 */
#include "pptx_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "kstv_io.h"
#include "kstv_platform/error.hpp"
#include "kstv_platform/posix_file.hpp"
#include "part_writer.hpp"
#include "pptx_chart.hpp"
#include "pptx_common.hpp"
#include "pptx_slide_writer.hpp"
#include "pptx_slots.hpp"

namespace kestova::ooxml::pptx {

namespace {

using kstv::platform::set_error;
using kstv::platform::set_ok;

// Maps each scheme name to itself. The master uses it unless the look swaps light and dark, and
// the plain layout and the notes master use it too.
constexpr const char* kClrMap =
    "bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" "
    "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"";

// Puts the XML declaration in front of a finished body; writers that reserve their buffer append
// the declaration themselves instead.
std::string part(const std::string& body) { return std::string(kXmlDeclaration) + body; }

std::string rels_open() { return std::string("<Relationships xmlns=\"") + kNsPackageRels + "\">"; }

// None of the three values is escaped here, so callers must pass text that is already fit for an
// attribute.
std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

// The result lands in a part name and in a content type entry, so only a-z and 0-9 get through:
// ".PNG" gives "png", while null, an empty text or something like "svg+xml" falls back to "png".
// The bytes themselves are not looked at.
std::string normalize_image_ext(const char* ext) {
    if (ext == nullptr) return "png";
    if (*ext == '.') ++ext;
    std::string out;
    for (const char* p = ext; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "png";
        out += c;
    }
    return out.empty() ? "png" : out;
}

// Expects the lower-case form from normalize_image_ext. An extension without an entry still gets a
// type, so its Default element stays valid.
const char* image_content_type(const std::string& ext) {
    if (ext == "png") return "image/png";
    if (ext == "jpeg" || ext == "jpg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "bmp") return "image/bmp";
    if (ext == "tiff" || ext == "tif") return "image/tiff";
    if (ext == "wmf") return "image/x-wmf";
    if (ext == "emf") return "image/x-emf";
    return "application/octet-stream";
}

bool has_text(const char* text) { return text != nullptr && *text != '\0'; }

// Everything the writers need, settled before the first byte goes out. SlideContent holds pointers
// to elements of `media` and `charts`, so those vectors must not grow once the pointers are taken.
// Returning the plan by value is fine, because moving a vector keeps its elements where they are;
// a copy of the plan would still point into the source.
struct Plan {
    int slides = 1;
    std::vector<SlideContent> content;
    // Element k holds the art of slide number -1 - k and becomes slideLayout(k + 2).xml, number 1
    // being the plain layout.
    std::vector<SlideContent> layouts;  // art of layouts 1.. (records with slide -1, -2, ...)
    std::vector<MediaEntry> media;
    std::vector<std::string> extensions;
    // Numbers run without gaps over the slides that have notes: notes on slides 0 and 2 of three
    // give 1, 0, 2.
    std::vector<int> notes_number;  // per slide, 0 none
    int notes = 0;
    bool notes_master = false;
    bool metadata = false;
    SlideSize size;
    bool default_size = true;
    std::vector<ChartEntry> charts;
    std::vector<const kstv_pptx_stored_part*> stored;  // parts of kept charts, each name once
    // The total reported to the progress callback; it has to agree with the add calls in
    // export_core.
    int total_parts = 0;
};

// Where a kept chart's parts may go: the folders charts and what they name live in, never onto a
// part of our own (a hostile chart may name ppt/presentation.xml among its relationships).
bool keepable_part_name(const std::string& name, const std::set<std::string>& taken) {
    static const char* const folders[] = {"ppt/charts/", "ppt/embeddings/", "ppt/drawings/", "ppt/media/",
                                          "ppt/theme/themeOverride"};
    if (taken.count(name) != 0 || name.find("..") != std::string::npos || name.find("//") != std::string::npos)
        return false;
    // The size test refuses a name that is only the folder, with nothing after it.
    for (const char* folder : folders)
        if (name.rfind(folder, 0) == 0 && name.size() > std::strlen(folder)) return true;
    return false;
}

// Charts of the rich export: kept ones keep their stored parts' names, ours are numbered around them.
void plan_charts(Plan& plan) {
    // Works in two passes, because our own charts may only be numbered once the names of all
    // stored parts are known. The first pass picks the charts to keep and collects their parts;
    // the second makes an entry for each chart that can be written, in request order.
    const ExportSlots& slots = export_slots();
    const kstv_pptx_rich_export& rich = slots.rich;
    if (!slots.rich_in_force || rich.charts == nullptr || rich.chart_count <= 0) return;
    std::set<std::string> taken, names;
    // `taken` holds the media part names and must build them just as export_core does, or a stored
    // part could collide with an image. `names` holds the chart part names given out so far.
    for (const MediaEntry& m : plan.media) taken.insert("ppt/media/image" + num(m.number) + "." + m.ext);
    std::vector<bool> kept(static_cast<std::size_t>(rich.chart_count), false);
    plan.charts.reserve(static_cast<std::size_t>(rich.chart_count));
    // A chart stands on a slide, or on layout k of its own at slide -k.
    const auto placed = [&plan](int slide) {
        return (slide >= 0 && slide < plan.slides) || (slide < 0 && slide >= -static_cast<int>(plan.layouts.size()));
    };
    for (int32_t i = 0; i < rich.chart_count; ++i) {
        const kstv_pptx_chart& chart = rich.charts[i];
        if (!placed(chart.slide) || writes_own_chart(chart)) continue;
        // The first stored part is the chart itself, the one the frame's relationship will name,
        // so without its name or data the chart is dropped. A size of 0 is accepted.
        if (chart.parts == nullptr || chart.part_count < 1 || chart.parts[0].name == nullptr ||
            chart.parts[0].data == nullptr || chart.parts[0].size < 0)
            continue;
        const std::string first = chart.parts[0].name;
        // A first part that is already in `names` came with an earlier chart. This chart is kept
        // as well and shares that part, which is still stored only once.
        if (names.count(first) == 0 && !keepable_part_name(first, taken)) continue;
        kept[static_cast<std::size_t>(i)] = true;
        for (int32_t k = 0; k < chart.part_count; ++k) {
            const kstv_pptx_stored_part& part = chart.parts[k];
            // A further part that is incomplete, repeated or outside the allowed folders is left
            // out by itself; the chart stays.
            if (part.name == nullptr || part.data == nullptr || part.size < 0) continue;
            const std::string name = part.name;
            if (names.count(name) != 0 || !keepable_part_name(name, taken)) continue;
            names.insert(name);
            plan.stored.push_back(&part);
        }
    }
    int next = 1;
    for (int32_t i = 0; i < rich.chart_count; ++i) {
        const kstv_pptx_chart& chart = rich.charts[i];
        if (!placed(chart.slide)) continue;
        ChartEntry entry;
        entry.chart = &chart;
        if (writes_own_chart(chart)) {
            // Steps over numbers that stored parts use: if a kept chart brought
            // ppt/charts/chart1.xml, the first chart of our own becomes chart2.xml.
            do entry.part = "ppt/charts/chart" + num(next++) + ".xml";
            while (names.count(entry.part) != 0);
            names.insert(entry.part);
        } else if (kept[static_cast<std::size_t>(i)]) {
            entry.part = chart.parts[0].name;
        } else {
            continue;  // nothing to write it from
        }
        plan.charts.push_back(std::move(entry));
    }
    // Pointers to the entries are taken only now that `charts` has its final size. Filling it and
    // linking it in one loop would depend on the vector never reallocating.
    for (const ChartEntry& entry : plan.charts) {
        const int slide = entry.chart->slide;
        SlideContent& on = slide >= 0 ? plan.content[static_cast<std::size_t>(slide)]
                                      : plan.layouts[static_cast<std::size_t>(-1 - slide)];
        on.charts.push_back(&entry);
    }
}

// The order of steps matters: the slide and layout counts come first since they bound the index
// checks, then the records are sorted in, then media are numbered, and charts come last because
// they must avoid the media names. Records that fit no slide and no layout are dropped silently.
Plan make_plan(const ExportRequest& r) {
    Plan plan;
    const ExportSlots& slots = export_slots();
    int n = r.slide_count > 0 ? r.slide_count : 0;
    // Grows the slide count to cover the highest slide index in use: an index of 4 asks for 5
    // slides. Negative indexes mean layouts and are ignored, and INT32_MAX is kept as it is
    // because adding 1 would overflow.
    const auto raise = [&n](int slide) {
        if (slide >= 0 && slide >= n) n = slide == INT32_MAX ? INT32_MAX : slide + 1;
    };
    // Boxes, shapes, pictures and slide records can extend the deck. Tables, charts and background
    // pictures cannot; they are dropped when their slide lies past the end.
    for (int i = 0; i < r.box_count; ++i) raise(r.boxes[i].slide);
    for (int i = 0; i < r.shape_count; ++i) raise(r.shapes[i].slide);
    for (int i = 0; i < r.picture_count; ++i) raise(r.pictures[i].slide);
    for (int i = 0; i < r.slide_record_count; ++i) raise(r.slides[i].slide);
    // Even an empty request gives a deck of one blank slide.
    plan.slides = std::max(n, 1);
    plan.content.resize(static_cast<std::size_t>(plan.slides));
    for (int s = 0; s < plan.slides; ++s) plan.content[static_cast<std::size_t>(s)].slide = s;
    const auto in_range = [&plan](int slide) { return slide >= 0 && slide < plan.slides; };
    // The cap bounds the allocation, as layout_count comes straight from the caller. A slide that
    // asks for a layout beyond it falls back to the plain one in layout_of.
    if (slots.rich_in_force && slots.rich.layout_count > 0)
        plan.layouts.resize(static_cast<std::size_t>(std::min(slots.rich.layout_count, 10000)));
    // Maps slide -1 to layouts[0], -2 to layouts[1] and so on, and gives null for slides and for
    // layouts that do not exist.
    const auto art_of = [&plan](int slide) -> SlideContent* {
        return slide < 0 && slide >= -static_cast<int>(plan.layouts.size()) ? &plan.layouts[static_cast<std::size_t>(-1 - slide)]
                                                                              : nullptr;
    };
    for (std::size_t k = 0; k < plan.layouts.size(); ++k) plan.layouts[k].slide = -1 - static_cast<int>(k);
    // Only pointers are stored, in request order. The `else if` belongs to the range test, so a
    // box goes to its slide, else to a layout, else nowhere.
    for (int i = 0; i < r.box_count; ++i)
        if (in_range(r.boxes[i].slide)) plan.content[static_cast<std::size_t>(r.boxes[i].slide)].boxes.push_back(&r.boxes[i]);
        else if (SlideContent* art = art_of(r.boxes[i].slide)) art->boxes.push_back(&r.boxes[i]);
    for (int i = 0; i < r.shape_count; ++i)
        if (in_range(r.shapes[i].slide))
            plan.content[static_cast<std::size_t>(r.shapes[i].slide)].shapes.push_back(&r.shapes[i]);
        else if (SlideContent* art = art_of(r.shapes[i].slide)) art->shapes.push_back(&r.shapes[i]);
    if (slots.tables != nullptr)
        for (int i = 0; i < slots.table_count; ++i) {
            if (in_range(slots.tables[i].slide))
                plan.content[static_cast<std::size_t>(slots.tables[i].slide)].tables.push_back(&slots.tables[i]);
            else if (SlideContent* art = art_of(slots.tables[i].slide))
                art->tables.push_back(&slots.tables[i]);
        }
    // With several records for one slide the last one wins. Layouts take no record.
    for (int i = 0; i < r.slide_record_count; ++i)
        if (in_range(r.slides[i].slide)) plan.content[static_cast<std::size_t>(r.slides[i].slide)].record = &r.slides[i];
    for (int i = 0; i < r.picture_count; ++i) {
        const kstv_pptx_picture& p = r.pictures[i];
        // Pictures without data or place are skipped before numbering, so media numbers have no
        // gaps and need not match the index in the request: if the first of three is skipped, the
        // others become image1 and image2.
        if ((!in_range(p.slide) && art_of(p.slide) == nullptr) || p.data == nullptr || p.size <= 0) continue;
        MediaEntry entry;
        entry.picture = &p;
        entry.number = static_cast<int>(plan.media.size()) + 1;
        entry.ext = normalize_image_ext(p.ext);
        // Each extension is listed once, since a package may declare only one Default per
        // extension.
        if (std::find(plan.extensions.begin(), plan.extensions.end(), entry.ext) == plan.extensions.end())
            plan.extensions.push_back(entry.ext);
        plan.media.push_back(std::move(entry));
    }
    // Backgrounds belong to slides only, not to layouts. They continue the numbering of the
    // pictures, so both kinds share one range of image names.
    if (slots.rich_in_force && slots.rich.background_pictures != nullptr)
        for (int32_t i = 0; i < slots.rich.background_picture_count; ++i) {
            const kstv_pptx_picture& p = slots.rich.background_pictures[i];
            if (!in_range(p.slide) || p.data == nullptr || p.size <= 0) continue;
            MediaEntry entry;
            entry.picture = &p;
            entry.number = static_cast<int>(plan.media.size()) + 1;
            entry.ext = normalize_image_ext(p.ext);
            entry.background = true;
            if (std::find(plan.extensions.begin(), plan.extensions.end(), entry.ext) == plan.extensions.end())
                plan.extensions.push_back(entry.ext);
            plan.media.push_back(std::move(entry));
        }
    // Runs after both loops above, because growing `media` would move its entries and leave these
    // pointers dangling.
    for (const MediaEntry& m : plan.media) {
        SlideContent* art = art_of(m.picture->slide);
        SlideContent& content = art != nullptr ? *art : plan.content[static_cast<std::size_t>(m.picture->slide)];
        // If a slide has several background pictures the last one is shown, yet each of them still
        // goes into the package as a media part.
        if (m.background) content.background = &m;
        else content.media.push_back(&m);
    }
    plan.notes_number.assign(static_cast<std::size_t>(plan.slides), 0);
    for (int s = 0; s < plan.slides; ++s) {
        const kstv_pptx_slide* record = plan.content[static_cast<std::size_t>(s)].record;
        if (record && has_text(record->notes)) plan.notes_number[static_cast<std::size_t>(s)] = ++plan.notes;
    }
    plan.notes_master = r.notes_master != nullptr && r.notes_master->enabled != 0;
    const kstv_pptx_meta_in* m = r.meta;
    // One non-empty field is enough for a core properties part. Without any, the part, its content
    // type and its package relationship are all left out together.
    plan.metadata = m && (has_text(m->title) || has_text(m->creator) || has_text(m->subject) ||
                          has_text(m->keywords) || has_text(m->description) || has_text(m->language));
    // A size counts only when both sides are positive; otherwise the defaults of SlideSize stay
    // and the deck is marked as 4:3.
    if (slots.slide_cx > 0 && slots.slide_cy > 0) {
        plan.size.cx = static_cast<double>(slots.slide_cx);
        plan.size.cy = static_cast<double>(slots.slide_cy);
        plan.default_size = false;
    }
    plan_charts(plan);
    int own_charts = 0;
    for (const ChartEntry& entry : plan.charts) own_charts += writes_own_chart(*entry.chart) ? 1 : 0;
    // The 9 parts that are always there are the content types, the package relationships, the
    // presentation, master and plain layout with their relationships, and the theme. Three slides,
    // one of them with notes, and nothing else give 9 + 6 + 2 = 17.
    plan.total_parts = 9 + 2 * static_cast<int>(plan.layouts.size()) + (plan.metadata ? 1 : 0) + 2 * plan.slides + 2 * plan.notes + (plan.notes_master ? 2 : 0) +
                       static_cast<int>(plan.media.size()) + own_charts + static_cast<int>(plan.stored.size());
    return plan;
}

// Media are typed through a Default for their extension, while our own XML parts need an Override,
// as the Default for "xml" says only application/xml. A part that export_core adds must be
// declared here, or consumers may refuse the package.
std::string write_content_types(const Plan& plan) {
    std::string out;
    out.reserve(static_cast<std::size_t>(plan.slides + 8) * 128);
    out += kXmlDeclaration;
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    for (const std::string& ext : plan.extensions)
        out += "<Default Extension=\"" + ext + "\" ContentType=\"" + image_content_type(ext) + "\"/>";
    const auto override_part = [&out](const std::string& name, const char* type) {
        out += "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
    };
    const std::string ml = "application/vnd.openxmlformats-officedocument.presentationml.";
    override_part("/ppt/presentation.xml", (ml + "presentation.main+xml").c_str());
    override_part("/ppt/slideMasters/slideMaster1.xml", (ml + "slideMaster+xml").c_str());
    override_part("/ppt/slideLayouts/slideLayout1.xml", (ml + "slideLayout+xml").c_str());
    // Index 0 becomes slideLayout2.xml, because number 1 is the plain layout.
    for (std::size_t k = 0; k < plan.layouts.size(); ++k)
        override_part("/ppt/slideLayouts/slideLayout" + num(static_cast<int64_t>(k) + 2) + ".xml", (ml + "slideLayout+xml").c_str());
    override_part("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    for (int k = 1; k <= plan.slides; ++k) override_part("/ppt/slides/slide" + num(k) + ".xml", (ml + "slide+xml").c_str());
    for (int j = 1; j <= plan.notes; ++j)
        override_part("/ppt/notesSlides/notesSlide" + num(j) + ".xml", (ml + "notesSlide+xml").c_str());
    if (plan.notes_master) override_part("/ppt/notesMasters/notesMaster1.xml", (ml + "notesMaster+xml").c_str());
    // Charts kept from stored parts are not listed here; they get their declared type from the
    // loop over `stored` below.
    for (const ChartEntry& entry : plan.charts)
        if (writes_own_chart(*entry.chart))
            override_part("/" + entry.part, "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
    // A stored part that came without a type gets no Override and falls back to the Default for
    // its extension, if there is one.
    for (const kstv_pptx_stored_part* part : plan.stored)
        if (part->content_type != nullptr && *part->content_type)
            override_part("/" + xml_escape(part->name), xml_escape(part->content_type).c_str());
    if (plan.metadata)
        override_part("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    out += "</Types>";
    return out;
}

std::string write_package_rels(const Plan& plan) {
    std::string out = rels_open() + relationship("rId1", rel_type("officeDocument"), "ppt/presentation.xml");
    if (plan.metadata)
        out += relationship("rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                            "docProps/core.xml");
    return part(out + "</Relationships>");
}

// Whether `id` reads as a braced GUID, {8-4-4-4-12 hex digits}.
bool braced_guid(std::string_view id) {
    // 32 digits, 4 dashes and 2 braces make 38 characters, which puts the dashes at 9, 14, 19 and
    // 24 when the brace is index 0.
    if (id.size() != 38 || id.front() != '{' || id.back() != '}') return false;
    for (std::size_t i = 1; i + 1 < id.size(); ++i) {
        const char c = id[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The deck's sections (p14:sectionLst) in the presentation's extension list: each holds the slides
// from its first one to the next section's (none when the next starts at the same slide, or at
// the end of the deck); the first also those before it.
std::string write_sections(const Plan& plan) {
    const ExportSlots& slots = export_slots();
    const kstv_pptx_rich_export& rich = slots.rich;
    if (!slots.rich_in_force || rich.sections == nullptr || rich.section_count <= 0 || plan.slides <= 0) return {};
    std::vector<const kstv_pptx_section*> kept;
    for (int32_t i = 0; i < rich.section_count; ++i) {
        const kstv_pptx_section& s = rich.sections[i];
        // A first slide equal to the slide count is allowed and gives an empty section at the end.
        // A section that starts before the last kept one is dropped, so the starts never run
        // backwards.
        if (s.first_slide < 0 || s.first_slide > plan.slides) continue;
        if (!kept.empty() && s.first_slide < kept.back()->first_slide) continue;
        kept.push_back(&s);
    }
    if (kept.empty()) return {};
    std::string out = "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst "
                      "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\">";
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const kstv_pptx_section& s = *kept[k];
        const std::string given = s.id != nullptr ? s.id : "";
        // A missing or malformed id is replaced by one made from the section's position, so it
        // differs between sections that lack one: the first gets
        // {00000001-0000-4000-8000-000000000000}. The doubled braces are fmt's way to print a
        // single one.
        const std::string id = braced_guid(given) ? given : fmt::format("{{{:08X}-0000-4000-8000-000000000000}}", k + 1);
        out += "<p14:section name=\"" + xml_escape(s.name != nullptr ? s.name : "") + "\" id=\"" + xml_escape(id) +
               "\"><p14:sldIdLst>";
        // With 8 slides and sections starting at 2 and 5, the first holds slides 0 to 4 and the
        // second 5 to 7.
        const int from = k == 0 ? 0 : s.first_slide;
        const int to = k + 1 < kept.size() ? kept[k + 1]->first_slide : plan.slides;
        // These ids must equal those in the sldIdLst of write_presentation, which also count from
        // 256.
        for (int slide = from; slide < to; ++slide) out += "<p14:sldId id=\"" + num(256 + int64_t{slide}) + "\"/>";
        out += "</p14:sldIdLst></p14:section>";
    }
    return out + "</p14:sectionLst></p:ext></p:extLst>";
}

// The schema fixes the order of the child elements: masters, notes master, slides, sizes, custom
// shows, extensions. The relationship ids are those of write_presentation_rels: rId1 for the slide
// master, rId2 onwards for the slides, and the one after the last slide for the notes master. With
// 3 slides the notes master is rId5.
std::string write_presentation(const Plan& plan) {
    const ExportSlots& slots = export_slots();
    std::string out;
    out.reserve(static_cast<std::size_t>(plan.slides) * 96 + 1024);
    out += kXmlDeclaration;
    out += "<p:presentation" + root_namespaces() +
           "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>";
    if (plan.notes_master)
        out += "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId" + num(int64_t{plan.slides} + 2) +
               "\"/></p:notesMasterIdLst>";
    out += "<p:sldIdLst>";
    // Slide ids start at 256, the lowest value the schema allows.
    for (int s = 0; s < plan.slides; ++s)
        out += "<p:sldId id=\"" + num(256 + int64_t{s}) + "\" r:id=\"rId" + num(int64_t{s} + 2) + "\"/>";
    out += "</p:sldIdLst><p:sldSz cx=\"" + num(static_cast<int64_t>(plan.size.cx)) + "\" cy=\"" +
           num(static_cast<int64_t>(plan.size.cy)) + "\"";
    // The 4:3 label holds only for the default size; a size given by the caller goes out without a
    // type.
    if (plan.default_size) out += " type=\"screen4x3\"";
    out += "/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>";
    if (slots.shows != nullptr && slots.show_count > 0) {
        out += "<p:custShowLst>";
        for (int i = 0; i < slots.show_count; ++i) {
            const kstv_pptx_custom_show& show = slots.shows[i];
            out += "<p:custShow name=\"" + xml_escape(show.name) + "\" id=\"" + num(i) + "\"><p:sldLst>";
            // A null slide list gives an empty show. Indexes outside the deck are left out, since
            // their relationship would not exist; repeated slides are kept, in the order given.
            for (int k = 0; show.slides != nullptr && k < show.count; ++k) {
                const int t = show.slides[k];
                if (t >= 0 && t < plan.slides) out += "<p:sld r:id=\"rId" + num(int64_t{t} + 2) + "\"/>";
            }
            out += "</p:sldLst></p:custShow>";
        }
        out += "</p:custShowLst>";
    }
    out += write_sections(plan);
    out += "</p:presentation>";
    return out;
}

// Gives out the ids that write_presentation refers to. `k` counts from 1 here, so slide k has
// rId(k + 1), the same id as index s = k - 1 with rId(s + 2) there.
std::string write_presentation_rels(const Plan& plan) {
    std::string out;
    out.reserve(static_cast<std::size_t>(plan.slides) * 160 + 512);
    out += kXmlDeclaration;
    out += rels_open() + relationship("rId1", rel_type("slideMaster"), "slideMasters/slideMaster1.xml");
    for (int k = 1; k <= plan.slides; ++k)
        out += relationship("rId" + num(int64_t{k} + 1), rel_type("slide"), "slides/slide" + num(k) + ".xml");
    if (plan.notes_master)
        out += relationship("rId" + num(int64_t{plan.slides} + 2), rel_type("notesMaster"),
                            "notesMasters/notesMaster1.xml");
    return out + "</Relationships>";
}

std::string write_core_properties(const kstv_pptx_meta_in& m) {
    std::string out;
    out.reserve(512);
    out += kXmlDeclaration;
    out += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    // Null and empty fields leave no element at all, and the text is escaped on its way in.
    const auto element = [&out](const char* name, const char* text) {
        if (!has_text(text)) return;
        out += std::string("<") + name + ">";
        append_xml_escaped(out, text);
        out += std::string("</") + name + ">";
    };
    element("dc:title", m.title);
    element("dc:subject", m.subject);
    element("dc:creator", m.creator);
    // The request has no separate name for the last editor, so the creator stands for both.
    element("cp:lastModifiedBy", m.creator);
    element("cp:keywords", m.keywords);
    element("dc:description", m.description);
    element("dc:language", m.language);
    // Read once, so that the created and modified times are identical.
    const std::string now = utc_timestamp_now();
    out += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + now + "</dcterms:created>";
    out += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now + "</dcterms:modified>";
    out += "</cp:coreProperties>";
    return out;
}

// The look counts only while the rich export is in force; otherwise the master, layout and theme
// all fall back to their plain form.
const kstv_pptx_look* armed_look() {
    const ExportSlots& slots = export_slots();
    return slots.rich_in_force ? slots.rich.look : nullptr;
}

// The master's colour map: tx1 names the scheme entry that holds the look's text colour, so a
// dark theme (light text in lt1, dark background in dk1) maps bg1 to dk1.
std::string color_map(const kstv_pptx_look* look) {
    // Entries 0 and 1 of the look's colours are dk1 and lt1, as in write_theme. The map is swapped
    // only if the text colour is set, equals lt1 and differs from dk1; when both entries are the
    // same colour a swap would change nothing.
    const bool swapped = look != nullptr && look->text_color != 0 && look->text_color == look->colors[1] &&
                         look->colors[0] != look->colors[1];
    if (!swapped) return kClrMap;
    return "bg1=\"dk1\" tx1=\"lt1\" bg2=\"dk2\" tx2=\"lt2\" accent1=\"accent1\" accent2=\"accent2\" "
           "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
           "folHlink=\"folHlink\"";
}

// The sldLayoutId entries of layouts 1..layouts of their own (ids after the plain layout's).
std::string more_layout_ids(int layouts) {
    // Master and layout ids share one number range and must not repeat: the master has 2147483648
    // and the plain layout 2147483649, so layout 1 gets 2147483650. Its relationship is rId3,
    // after the plain layout and the theme.
    std::string out;
    for (int k = 1; k <= layouts; ++k)
        out += "<p:sldLayoutId id=\"" + num(int64_t{2147483649} + k) + "\" r:id=\"rId" + num(k + 2) + "\"/>";
    return out;
}

// The master, listing the plain layout and `layouts` more.
std::string write_master(int layouts) {
    const kstv_pptx_look* look = armed_look();
    // A background of 0 means none was given, and the master then refers to the theme's background
    // with the mapped bg1 colour.
    const std::string background =
        look != nullptr && look->background != 0
            ? "<p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"" + color_hex(look->background) +
                  "\"/></a:solidFill><a:effectLst/></p:bgPr></p:bg>"
            : std::string("<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>");
    return part("<p:sldMaster" + root_namespaces() + "><p:cSld>" + background + "<p:spTree>" + kGroupHeader +
                "</p:spTree></p:cSld><p:clrMap " + color_map(look) +
                "/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>" + more_layout_ids(layouts) +
                "</p:sldLayoutIdLst>"
                "<p:txStyles><p:titleStyle/><p:bodyStyle/><p:otherStyle/></p:txStyles></p:sldMaster>");
}

// Layout k of its own is rId(k + 2) of the master (rId2 is the theme).
std::string write_master_rels(int layouts) {
    // The file number is one above the layout's own number: layout 1 is rId3 and points to
    // slideLayout2.xml.
    std::string more;
    for (int k = 1; k <= layouts; ++k)
        more += relationship("rId" + num(k + 2), rel_type("slideLayout"), "../slideLayouts/slideLayout" + num(k + 1) + ".xml");
    return part(rels_open() + relationship("rId1", rel_type("slideLayout"), "../slideLayouts/slideLayout1.xml") +
                relationship("rId2", rel_type("theme"), "../theme/theme1.xml") + more + "</Relationships>");
}

std::string write_layout() {
    // With a look the layout must take over the master's map, as that one may be swapped; an
    // override with the plain map would turn a dark theme's text and background round again.
    // Without a look the override equals the master's map.
    const std::string map = armed_look() != nullptr
                                ? std::string("<a:masterClrMapping/>")
                                : std::string("<a:overrideClrMapping ") + kClrMap + "/>";
    return part("<p:sldLayout" + root_namespaces() + " type=\"blank\" preserve=\"1\"><p:cSld name=\"Blank\"><p:spTree>" +
                kGroupHeader + "</p:spTree></p:cSld><p:clrMapOvr>" + map + "</p:clrMapOvr></p:sldLayout>");
}

std::string write_layout_rels() {
    return part(rels_open() + relationship("rId1", rel_type("slideMaster"), "../slideMasters/slideMaster1.xml") +
                "</Relationships>");
}

// Colours and fonts come from the look where it gives them and from the Office defaults where it
// does not, each decided on its own, so a look that is only partly filled still makes a complete
// theme.
std::string write_theme() {
    const kstv_pptx_look* look = armed_look();
    const bool named = look != nullptr && has_text(look->theme_name);
    std::string out = std::string("<a:theme xmlns:a=\"") + kNsDrawing + "\" name=\"" +
                      (named ? xml_escape(look->theme_name) : std::string("Office Theme")) +
                      "\"><a:themeElements><a:clrScheme name=\"" + (named ? xml_escape(look->theme_name) : std::string("Office")) +
                      "\">";
    // The order is a contract with the look: entry i takes look->colors[i], and color_map relies
    // on dk1 and lt1 being 0 and 1.
    static const char* const entries[][2] = {{"dk1", "000000"},     {"lt1", "FFFFFF"},     {"dk2", "44546A"},
                                             {"lt2", "E7E6E6"},     {"accent1", "4472C4"}, {"accent2", "ED7D31"},
                                             {"accent3", "A5A5A5"}, {"accent4", "FFC000"}, {"accent5", "5B9BD5"},
                                             {"accent6", "70AD47"}, {"hlink", "0563C1"},   {"folHlink", "954F72"}};
    for (int i = 0; i < 12; ++i) {
        const auto& e = entries[i];
        const uint32_t given = look != nullptr ? look->colors[i] : 0;
        // 0 means not given, so black has to come with a non-zero top byte, as 0xFF000000;
        // color_hex drops that byte. Without a given colour, dk1 and lt1 follow the system's
        // window colours and the others use the table.
        if (given != 0) out += std::string("<a:") + e[0] + "><a:srgbClr val=\"" + color_hex(given) + "\"/></a:" + e[0] + ">";
        else if (i == 0) out += "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>";
        else if (i == 1) out += "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>";
        else out += std::string("<a:") + e[0] + "><a:srgbClr val=\"" + e[1] + "\"/></a:" + e[0] + ">";
    }
    // The null test on the look comes first, and a font name that is null or empty takes the
    // fallback. Either way the result is escaped.
    const auto font = [look](const char* given, const char* fallback) {
        return xml_escape(look != nullptr && has_text(given) ? given : fallback);
    };
    out += "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"" +
           font(look ? look->major_font : nullptr, "Calibri Light") +
           "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"" +
           font(look ? look->minor_font : nullptr, "Calibri") +
           "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme "
           "name=\"Office\"><a:fillStyleLst>";
    // The schema asks for at least three entries in each of the four style lists, hence the
    // repeated fills, lines and effects.
    const std::string ph = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    out += ph + ph + ph + "</a:fillStyleLst><a:lnStyleLst>";
    // Line widths are in EMU, 12700 to the point, so these are 0.5, 1 and 1.5 points.
    for (const char* w : {"6350", "12700", "19050"})
        out += std::string("<a:ln w=\"") + w + "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">" + ph +
               "<a:prstDash val=\"solid\"/></a:ln>";
    out += "</a:lnStyleLst><a:effectStyleLst>";
    for (int i = 0; i < 3; ++i) out += "<a:effectStyle><a:effectLst/></a:effectStyle>";
    out += "</a:effectStyleLst><a:bgFillStyleLst>" + ph + ph + ph +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
    return part(out);
}

// `id` is advanced for the caller, so shapes written one after another get different ids. `text`
// goes in as it is and must be escaped already. When `field` is given the text is ignored, and the
// "1" is only what stands there until a consumer fills in the field.
std::string placeholder(int& id, const char* type, const char* name, int64_t x, int64_t y, int64_t cx, int64_t cy,
                        const char* align, const std::string& text, const char* field) {
    const int my_id = id++;
    std::string out = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + num(my_id) + "\" name=\"" + name +
                      "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"" + type +
                      "\"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" + num(x) + "\" y=\"" + num(y) +
                      "\"/><a:ext cx=\"" + num(cx) + "\" cy=\"" + num(cy) +
                      "\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p>";
    if (align) out += std::string("<a:pPr algn=\"") + align + "\"/>";
    if (field)
        out += std::string("<a:fld id=\"{F0000000-0000-0000-0000-000000000001}\" type=\"") + field +
               "\"><a:t>1</a:t></a:fld>";
    else
        out += "<a:r><a:t>" + text + "</a:t></a:r>";
    out += "</a:p></p:txBody></p:sp>";
    return out;
}

std::string write_notes_master(const kstv_pptx_notes_master& request) {
    const std::string header = xml_escape(request.header);
    const std::string footer = xml_escape(request.footer);
    // Starts at 2 because kGroupHeader already uses id 1 for the root of the shape tree.
    int id = 2;
    std::string out = "<p:notesMaster" + root_namespaces() +
                      "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg><p:spTree>" +
                      kGroupHeader;
    // Header, footer and slide number appear only when asked for, while the slide image and the
    // notes body are always written.
    if (!header.empty())
        out += placeholder(id, "hdr", "Header Placeholder", 457200, 274638, 2971800, 458788, "l", header, nullptr);
    out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + num(id++) +
           "\" name=\"Slide Image Placeholder\"/><p:cNvSpPr><a:spLocks noGrp=\"1\" noRot=\"1\" "
           "noChangeAspect=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"sldImg\"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm>"
           "<a:off x=\"1143000\" y=\"685800\"/><a:ext cx=\"4572000\" cy=\"3429000\"/></a:xfrm><a:prstGeom "
           "prst=\"rect\"><a:avLst/></a:prstGeom><a:ln w=\"9525\"><a:solidFill><a:schemeClr "
           "val=\"tx1\"/></a:solidFill></a:ln></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>";
    out += placeholder(id, "body", "Notes Placeholder", 685800, 4343400, 5486400, 4114800, nullptr, "", nullptr);
    if (!footer.empty())
        out += placeholder(id, "ftr", "Footer Placeholder", 457200, 8685213, 2971800, 458787, "l", footer, nullptr);
    if (request.slide_number != 0)
        out += placeholder(id, "sldNum", "Slide Number Placeholder", 3884613, 8685213, 2971800, 458787, "r", "",
                           "slidenum");
    out += std::string("</p:spTree></p:cSld><p:clrMap ") + kClrMap + "/><p:notesStyle>";
    // Sizes are in hundredths of a point, so each of the nine text levels defaults to 12 points.
    for (int level = 1; level <= 9; ++level)
        out += "<a:lvl" + num(level) + "pPr><a:defRPr sz=\"1200\"/></a:lvl" + num(level) + "pPr>";
    out += "</p:notesStyle></p:notesMaster>";
    return part(out);
}

// `k` is the one-based number of the slide the notes belong to, not that of the notes part; the
// two differ as soon as an earlier slide has no notes.
std::string write_notes_slide_rels(int k, bool notes_master) {
    std::string out = rels_open() + relationship("rId1", rel_type("slide"), "../slides/slide" + num(k) + ".xml");
    if (notes_master) out += relationship("rId2", rel_type("notesMaster"), "../notesMasters/notesMaster1.xml");
    return part(out + "</Relationships>");
}

// The archive under construction: a sibling of the target until every part is in.
class PackageFile {
public:
    PackageFile(const std::string& target, PartGate* gate) : target_(target), gate_(gate) {}
    // Cleans up on each way out that did not finish: the writer is closed first and then the
    // temporary file is removed. After a successful finish() both members are empty and nothing
    // happens here, so an early return in export_core leaves the target as it was.
    ~PackageFile() {
        if (writer_ != nullptr) {
            kstv_zip_writer_close(writer_, nullptr);
            writer_ = nullptr;
        }
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }

    kstv_result create(kstv_error* error) {
        // The temporary name extends the target's own path, so both lie in the same folder and the
        // final move needs no copy across file systems. The random suffix keeps two exports to one
        // target apart.
        temp_ = target_ + ".kstv-pptx-" + kstv::platform::random_suffix();
        const kstv_result result = kstv_zip_writer_create(temp_.c_str(), &writer_, error);
        if (result != KSTV_OK) {
            // Both members are reset so that the destructor neither closes a writer nor deletes a
            // file that this object did not get.
            writer_ = nullptr;
            temp_.clear();
        }
        return result;
    }

    // After the first failure nothing more is added. Media go in stored: they are compressed
    // formats already, and deflating them again costs time for nothing.
    void add(const std::string& name, std::string_view bytes, bool stored = false) {
        if (failed_) return;
        // A gate can stop the export at any part by refusing its name. That counts as a failure
        // like any other, so finish() will not replace the target. Without a gate every name
        // passes.
        if (gate_ != nullptr && !gate_->allow(name)) {
            failed_ = true;
            return;
        }
        kstv_error local{};
        const bool added = stored ? kstv_zip_writer_add_entry(writer_, name.c_str(), bytes.data(), bytes.size(), 0,
                                                              &local) == KSTV_OK
                                  : add_zip_part(writer_, name.c_str(), bytes);
        if (!added) failed_ = true;
        // Counts a part that could not be added too, but neither one the gate refused nor those
        // skipped after a failure, so the total is not reached when the export breaks off early.
        ++done_;
        if (progress_ != nullptr) progress_(done_, total_, progress_user_);
    }

    // Has to be called before the first add, or the callback misses the parts already counted.
    void report_to(kstv_pptx_progress_fn progress, void* user, int total) {
        progress_ = progress;
        progress_user_ = user;
        total_ = total;
    }

    // Closes the archive and moves it onto the target when it is complete.
    bool finish() {
        kstv_error local{};
        // The writer is closed even after a failed add, and the pointer is cleared whatever the
        // result, so the destructor cannot close it a second time.
        const bool closed = kstv_zip_writer_close(writer_, &local) == KSTV_OK;
        writer_ = nullptr;
        if (!closed || failed_) return false;
        // Permissions are copied before the swap, so the file never stands under its final name
        // without them. If the temporary file cannot be opened the step is skipped and the export
        // goes on.
        const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            kstv::platform::copy_permissions(fd, target_);
            ::close(fd);
        }
        // On failure temp_ keeps its name and the destructor removes the file. On success it is
        // cleared, since nothing is left under that name to delete.
        if (!kstv::platform::replace_file(temp_, target_)) return false;
        temp_.clear();
        return true;
    }

private:
    std::string target_;
    // Borrowed and possibly null; it must outlive this object.
    PartGate* gate_;
    // Empty means there is no temporary file to remove.
    std::string temp_;
    kstv_zip_writer* writer_ = nullptr;
    // Never reset: one failure decides the outcome of the whole archive.
    bool failed_ = false;
    kstv_pptx_progress_fn progress_ = nullptr;
    void* progress_user_ = nullptr;
    int done_ = 0, total_ = 0;
};

}  // namespace

// The layout part number of slide s: 1 the plain layout, k + 1 for layout k of its own.
int layout_of(int s, const Plan& plan) {
    // Slides past the end of the list, and layout numbers below 1 or above the planned layouts,
    // get the plain layout. With three layouts, a value of 2 gives part number 3.
    const kstv_pptx_rich_export& rich = export_slots().rich;
    if (!export_slots().rich_in_force || rich.slide_layouts == nullptr || s >= rich.slide_layout_count) return 1;
    const int32_t k = rich.slide_layouts[s];
    return k >= 1 && k <= static_cast<int32_t>(plan.layouts.size()) ? k + 1 : 1;
}

// Checks the arguments, plans, and then adds the parts one by one. The add calls are not checked
// singly, because PackageFile remembers the first failure and finish() reports it. An error return
// before that point leaves cleaning up to the destructor of `file`.
kstv_result export_core(const ExportRequest& r, kstv_error* error, PartGate* gate) {
    // A null array is fine as long as its count is 0. make_plan relies on this check, since it
    // indexes the arrays without testing them again.
    if (r.path == nullptr || r.box_count < 0 || r.shape_count < 0 || r.picture_count < 0 ||
        r.slide_record_count < 0 || (r.boxes == nullptr && r.box_count > 0) ||
        (r.shapes == nullptr && r.shape_count > 0) || (r.pictures == nullptr && r.picture_count > 0) ||
        (r.slides == nullptr && r.slide_record_count > 0))
        return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    const Plan plan = make_plan(r);
    // The zip writer refuses a folder at its own target, which is our temporary sibling.
    struct stat target {};
    if (::stat(r.path, &target) == 0 && S_ISDIR(target.st_mode))
        return set_error(error, KSTV_ERR_IO, "writer_open_file: a folder has that name");
    PackageFile file(r.path, gate);
    const kstv_result created = file.create(error);
    if (created != KSTV_OK) return created;
    const ExportSlots& slots = export_slots();
    // Set before the first part, with the planned total; a plain export reports no progress.
    if (slots.rich_in_force) file.report_to(slots.rich.progress, slots.rich.progress_user, plan.total_parts);

    file.add("[Content_Types].xml", write_content_types(plan));
    file.add("_rels/.rels", write_package_rels(plan));
    file.add("ppt/presentation.xml", write_presentation(plan));
    file.add("ppt/_rels/presentation.xml.rels", write_presentation_rels(plan));
    file.add("ppt/slideMasters/slideMaster1.xml", write_master(static_cast<int>(plan.layouts.size())));
    file.add("ppt/slideMasters/_rels/slideMaster1.xml.rels", write_master_rels(static_cast<int>(plan.layouts.size())));
    file.add("ppt/slideLayouts/slideLayout1.xml", write_layout());
    file.add("ppt/slideLayouts/_rels/slideLayout1.xml.rels", write_layout_rels());
    for (std::size_t k = 0; k < plan.layouts.size(); ++k) {
        const std::string name = "slideLayout" + num(static_cast<int64_t>(k) + 2) + ".xml";
        // The list is handed to write_layout_art and finished only afterwards, so the layout has
        // to be written before its relationships. The slides below follow the same order.
        RelationshipList rels(2);
        file.add("ppt/slideLayouts/" + name,
                 write_layout_art(plan.layouts[k], static_cast<int>(k) + 1, plan.size, rels, r.pictures));
        file.add("ppt/slideLayouts/_rels/" + name + ".rels", rels.finish_layout());
    }
    file.add("ppt/theme/theme1.xml", write_theme());
    if (plan.metadata) file.add("docProps/core.xml", write_core_properties(*r.meta));
    for (int s = 0; s < plan.slides; ++s) {
        const std::string k = num(int64_t{s} + 1);
        const int j = plan.notes_number[static_cast<std::size_t>(s)];
        RelationshipList rels(2);
        // Added only for slides with notes, and before write_slide gets the list.
        if (j > 0) rels.add(rel_type("notesSlide"), "../notesSlides/notesSlide" + num(j) + ".xml", false);
        const SlideContent& content = plan.content[static_cast<std::size_t>(s)];
        file.add("ppt/slides/slide" + k + ".xml", write_slide(content, plan.size, rels, r.pictures));
        file.add("ppt/slides/_rels/slide" + k + ".xml.rels", rels.finish_slide(layout_of(s, plan)));
        if (j > 0) {
            // The record cannot be null here, because make_plan numbers notes only for slides
            // whose record has some text in them.
            file.add("ppt/notesSlides/notesSlide" + num(j) + ".xml", write_notes_slide(content.record->notes));
            file.add("ppt/notesSlides/_rels/notesSlide" + num(j) + ".xml.rels",
                     write_notes_slide_rels(s + 1, plan.notes_master));
        }
    }
    // Needs no null check of the request's pointer: the plan sets this flag only when that pointer
    // is there and enabled.
    if (plan.notes_master) {
        file.add("ppt/notesMasters/notesMaster1.xml", write_notes_master(*r.notes_master));
        file.add("ppt/notesMasters/_rels/notesMaster1.xml.rels",
                 part(rels_open() + relationship("rId1", rel_type("theme"), "../theme/theme1.xml") + "</Relationships>"));
    }
    // Writes just the charts made from their data; the parts of kept charts follow in the next
    // loop, byte for byte.
    for (const ChartEntry& entry : plan.charts)
        if (writes_own_chart(*entry.chart)) file.add(entry.part, write_chart_part(*entry.chart));
    for (const kstv_pptx_stored_part* stored : plan.stored)
        file.add(stored->name, std::string_view(reinterpret_cast<const char*>(stored->data),
                                                static_cast<std::size_t>(stored->size)));
    // Names are built from the same number and extension as in plan_charts, which kept stored
    // chart parts away from them.
    for (const MediaEntry& m : plan.media)
        file.add("ppt/media/image" + num(m.number) + "." + m.ext,
                 std::string_view(reinterpret_cast<const char*>(m.picture->data), static_cast<std::size_t>(m.picture->size)),
                 true);
    // Covers a refused part, a failed add, a failed close and a failed move alike; in each case
    // the earlier target file is not replaced by a partial one.
    if (!file.finish()) return set_error(error, KSTV_ERR_IO, "failed writing pptx parts");
    spdlog::info("kstv_ooxml: exported {} boxes + {} shapes + {} images + {} notes across {} slides to {}", r.box_count,
                 r.shape_count, plan.media.size(), plan.notes, plan.slides, r.path);
    return set_ok(error);
}

}  // namespace kestova::ooxml::pptx

// Presentations made and read in the tests: packages from literal parts, entries read back, and a
// capture of every import callback (records copied, since their pointers die with the callback).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "support/temp_dir.hpp"
#include "xlsx_fixture.hpp"

namespace kstv::test::pptx {

// An empty string means that the package did not open, or that the entry is missing, empty or
// unreadable. The cases are not told apart, so a caller that needs the entry has to check for an
// empty result, as the fuzz and theme tests do.
inline std::string read_entry(const std::string& path, const std::string& name) {
    kstv_zip_reader* reader = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) return {};
    // The size is signed. Testing it above zero before the cast keeps a negative result from
    // turning into a huge allocation.
    const int64_t size = kstv_zip_reader_entry_size(reader, name.c_str());
    std::string data;
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        // Goes in as the room in `data`. The string is not cut to the value that comes back, so
        // its length stays the one the size query gave.
        std::size_t length = data.size();
        if (kstv_zip_reader_read_entry(reader, name.c_str(), reinterpret_cast<uint8_t*>(data.data()), &length,
                                       nullptr) != KSTV_OK)
            data.clear();
    }
    // Reached after a failed read too, so once the open has succeeded the reader is closed on each
    // path.
    kstv_zip_reader_close(reader);
    return data;
}

// Null and "" both become an empty string. Where a test must tell them apart, the record keeps its
// own flag: `has_link`, `has_notes` or `null_slides`.
inline std::string str(const char* text) { return text ? std::string(text) : std::string(); }

// An owned copy of one box. Read the strings from `text`, `font` and `link`; the same pointers
// inside `record` are null after copy_box.
struct Box {
    kstv_pptx_box record{};
    std::string text, font, link;
    bool has_link = false;
};
struct BoxFx {
    Box box;
    kstv_pptx_box_fx fx{};
};
// `geom` stays zeroed when the shape came through on_shape, which is given no geometry.
struct Shape {
    kstv_pptx_shape record{};
    kstv_pptx_shape_geom geom{};
};
// `crop` stays zeroed when the picture came through on_picture. The image is in `bytes` and `ext`,
// because copy_picture nulls both pointers in `record`.
struct Picture {
    kstv_pptx_picture record{};
    kstv_pptx_picture_crop crop{};
    std::string bytes, ext;
};
// `cells` and `texts` run in parallel: texts[i] is the text of cells[i], whose own pointer is
// null. Cells lie row by row, so row r, column c is at r * cols + c.
struct Table {
    kstv_pptx_table record{};
    std::vector<kstv_pptx_cell> cells;
    std::vector<std::string> texts;
};
struct Slide {
    int slide = 0;
    int transition = 0;
    std::string notes;
    bool has_notes = false;
};
struct Transition {
    int slide = 0;
    kstv_pptx_transition record{};
};
struct Show {
    std::string name;
    std::vector<int32_t> slides;
    // True when the callback got a null list, which an empty `slides` alone would not show.
    bool null_slides = false;
};

// Everything one or more imports reported, in callback order per kind; `order` names each call.
struct Capture {
    std::vector<Box> boxes;
    std::vector<BoxFx> effects;
    std::vector<kstv_pptx_box_body> bodies;
    // Filled by both on_shape and on_shape_geom, so a capture used for a _geom and then an _fx
    // import holds the shapes of both passes, one after the other.
    std::vector<Shape> shapes;
    std::vector<kstv_pptx_shape_ext> exts;
    std::vector<Picture> pictures;
    std::vector<Table> tables;
    std::vector<Slide> slides;
    std::vector<Transition> transitions;
    std::vector<kstv_pptx_anim> anims;
    std::vector<Show> shows;
    // One tag for each callback, whatever its kind. The vectors above keep the order within a
    // kind; the order between kinds is kept here alone.
    std::vector<std::string> order;

    // `user` must be the Capture that was given when arming the slots or starting the import. The
    // callbacks are static so that they fit plain C function pointers, and they find their object
    // through this cast.
    static Capture& of(void* user) { return *static_cast<Capture*>(user); }

    static Box copy_box(const kstv_pptx_box* b) {
        Box box;
        box.record = *b;
        box.text = str(b->text);
        box.font = str(b->font);
        box.link = str(b->link);
        box.has_link = b->link != nullptr;
        // Done after the strings are copied. The pointers would dangle once the callback returns;
        // as null, a mistaken use shows up at once.
        box.record.text = box.record.font = box.record.link = nullptr;
        return box;
    }
    static void on_box(const kstv_pptx_box* b, void* user) {
        of(user).boxes.push_back(copy_box(b));
        of(user).order.push_back("box");
    }
    static void on_box_fx(const kstv_pptx_box* b, const kstv_pptx_box_fx* fx, void* user) {
        of(user).effects.push_back({copy_box(b), *fx});
        of(user).order.push_back("fx");
    }
    static void on_body(const kstv_pptx_box_body* body, void* user) {
        of(user).bodies.push_back(*body);
        of(user).order.push_back("body");
    }
    static void on_shape(const kstv_pptx_shape* s, void* user) {
        of(user).shapes.push_back({*s, {}});
        of(user).order.push_back("shape");
    }
    static void on_shape_geom(const kstv_pptx_shape* s, const kstv_pptx_shape_geom* g, void* user) {
        of(user).shapes.push_back({*s, *g});
        of(user).order.push_back("geom");
    }
    static void on_ext(const kstv_pptx_shape_ext* e, void* user) {
        of(user).exts.push_back(*e);
        of(user).order.push_back("ext");
    }
    static Picture copy_picture(const kstv_pptx_picture* p) {
        Picture picture;
        picture.record = *p;
        // Copied by size and not up to a terminator, since image data may hold zero bytes.
        picture.bytes.assign(reinterpret_cast<const char*>(p->data), static_cast<std::size_t>(p->size));
        picture.ext = str(p->ext);
        picture.record.data = nullptr;
        picture.record.ext = nullptr;
        return picture;
    }
    static void on_picture(const kstv_pptx_picture* p, void* user) {
        of(user).pictures.push_back(copy_picture(p));
        of(user).order.push_back("picture");
    }
    static void on_crop(const kstv_pptx_picture* p, const kstv_pptx_picture_crop* c, void* user) {
        Picture picture = copy_picture(p);
        picture.crop = *c;
        of(user).pictures.push_back(picture);
        of(user).order.push_back("crop");
    }
    static void on_table(const kstv_pptx_table* t, void* user) {
        Table table;
        table.record = *t;
        // Both factors are widened before the product: 70000 x 70000 would overflow a 32-bit int.
        // A null cell array leaves both vectors empty whatever the product is, so comparing
        // cells.size() with rows x cols exposes it.
        const std::size_t n = static_cast<std::size_t>(t->rows) * static_cast<std::size_t>(t->cols);
        // Reads exactly rows x cols cells, as the presentation program does.
        for (std::size_t i = 0; i < n && t->cells; ++i) {
            table.cells.push_back(t->cells[i]);
            table.texts.push_back(str(t->cells[i].text));
            table.cells.back().text = nullptr;
        }
        table.record.cells = nullptr;
        of(user).tables.push_back(table);
        of(user).order.push_back("table");
    }
    static void on_slide(const kstv_pptx_slide* s, void* user) {
        of(user).slides.push_back({s->slide, s->transition, str(s->notes), s->notes != nullptr});
        of(user).order.push_back("slide");
    }
    static void on_transition(const kstv_pptx_transition* t, int slide, void* user) {
        of(user).transitions.push_back({slide, *t});
        of(user).order.push_back("transition");
    }
    static void on_anim(const kstv_pptx_anim* a, void* user) {
        of(user).anims.push_back(*a);
        of(user).order.push_back("anim");
    }
    static void on_show(const char* name, const int32_t* slides, int count, void* user) {
        Show show;
        show.name = str(name);
        show.null_slides = slides == nullptr;
        // `count` is used only with a list that is not null, as pointer arithmetic on null would
        // be undefined.
        if (slides) show.slides.assign(slides, slides + count);
        of(user).shows.push_back(show);
        of(user).order.push_back("show");
    }
};

// Arms every import slot on this thread for the life of the object.
class ArmedImport {
public:
    // The three groups of slots get the same capture, so their records and tags land in one
    // object. That object must outlive this one, as the slots keep its address.
    explicit ArmedImport(Capture& capture) {
        kstv_pptx_import_motion_arm(Capture::on_transition, Capture::on_anim, Capture::on_show, &capture);
        kstv_pptx_import_features_arm(Capture::on_body, Capture::on_table, nullptr, nullptr, &capture);
        kstv_pptx_import_shape_ext_arm(Capture::on_ext, &capture);
    }
    // Also runs when a scope is left early. Slots left armed would carry a dead capture's address
    // into the next import on this thread.
    ~ArmedImport() {
        kstv_pptx_import_motion_disarm();
        kstv_pptx_import_features_disarm();
        kstv_pptx_import_shape_ext_disarm();
    }
};

// The -1 values mark what the import never set, so a reported 0 can be told from no report.
struct GeomResult {
    kstv_result code = -1;
    kstv_error error{};
    int slides = -1;
    int64_t cx = -1, cy = -1;
    kstv_pptx_notes_master_info notes_master{};
};

// The presentation program's open: _geom with every slot armed.
inline GeomResult import_geom(const std::string& path, Capture& capture) {
    GeomResult r;
    // Armed just before the call and disarmed on return. The import gets the same capture as its
    // user pointer, so direct callbacks and slots share one `order`. Nothing is cleared here: a
    // capture used twice adds up.
    ArmedImport armed(capture);
    r.code = kstv_fmt_import_pptx_geom(path.c_str(), Capture::on_box, Capture::on_shape_geom, Capture::on_crop,
                                       Capture::on_slide, &capture, &r.slides, &r.cx, &r.cy, &r.notes_master,
                                       &r.error);
    return r;
}

// A minimal package around the given slide parts: presentation, its relationships and content
// types; `slide_rels` (same count, may be empty texts) become the slides' relationship parts.
inline std::vector<Part> minimal_package(const std::vector<std::string>& slides,
                                         const std::vector<std::string>& slide_rels = {}) {
    std::string ids, rels;
    std::vector<Part> parts;
    for (std::size_t i = 0; i < slides.size(); ++i) {
        // Part names count from 1, relationship ids from rId2 and slide ids from 256. For i = 0
        // that gives slide1.xml, rId2 and 256; for i = 1 slide2.xml, rId3 and 257. Tests that name
        // a slide's id depend on this.
        const std::string n = std::to_string(i + 1);
        ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 2) + "\"/>";
        rels += "<Relationship Id=\"rId" + std::to_string(i + 2) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
                "Target=\"slides/slide" +
                n + ".xml\"/>";
        parts.push_back({"ppt/slides/slide" + n + ".xml", slides[i]});
        // A missing or empty text makes no relationship part at all, so `slide_rels` may also be
        // shorter than `slides`.
        if (i < slide_rels.size() && !slide_rels[i].empty())
            parts.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels", slide_rels[i]});
    }
    // No p:sldSz is written, so an import falls back to 9144000 x 6858000, the size by which the
    // tests work out their fractions.
    parts.push_back({"ppt/presentation.xml",
                     "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><p:sldIdLst>" +
                         ids + "</p:sldIdLst></p:presentation>"});
    parts.push_back({"ppt/_rels/presentation.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                         "</Relationships>"});
    return parts;
}

// Left open on purpose; slide_xml adds the closing tag.
inline const char* kSlideOpen =
    "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">";

// A slide whose shape tree holds `tree`, followed by `after` (transition, timing).
inline std::string slide_xml(const std::string& tree, const std::string& after = "") {
    return std::string(kSlideOpen) + "<p:cSld><p:spTree>" + tree + "</p:spTree></p:cSld>" + after + "</p:sld>";
}

inline std::string rels_xml(const std::string& body) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
           "</Relationships>";
}

// `type` is just the last segment of the relationship type, such as "image". `target` goes in as
// it stands, so an ampersand must already be written as an entity.
inline std::string rel(const std::string& id, const std::string& type, const std::string& target,
                       bool external = false) {
    return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// Without `xfrm` the box has no position of its own. The empty a:bodyPr is fixed, so a test of
// body properties has to build its own shape.
inline std::string text_box(const std::string& body, const std::string& xfrm = "") {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"9\" name=\"t\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm +
           "</p:spPr><p:txBody><a:bodyPr/>" + body + "</p:txBody></p:sp>";
}

// `attrs` is joined straight to the element name and must begin with a space.
inline std::string xfrm(long x, long y, long cx, long cy, const std::string& attrs = "") {
    return "<a:xfrm" + attrs + "><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

// Whether xmllint and python3-lxml are there for check_package; the checker's findings, "" when
// there are none (tests/fmt_ooxml/pptx/check_package.py).
inline bool have_package_checker() {
    // Asks the same interpreter path that check_package runs; lxml installed for another Python
    // would not help.
    return std::system("command -v xmllint >/dev/null 2>&1") == 0 &&
           std::system("/usr/bin/python3 -c 'import lxml' >/dev/null 2>&1") == 0;
}

// The checker's findings, "" when there are none.
inline std::string check_package(const std::string& package) {
    // Built from the source directory, so the result does not depend on where the test is started.
    // Single quotes keep paths with spaces whole, which means that `package` must hold no single
    // quote. Error output is merged in, so a traceback counts as a finding.
    const std::string dir = std::string(KSTV_SOURCE_DIR) + "/tests/fmt_ooxml/pptx";
    const std::string command = "/usr/bin/python3 '" + dir + "/check_package.py' '" + package + "' '" + dir +
                                "/schema' 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // A text and not "", because an empty result means that the package passed.
    if (pipe == nullptr) return "cannot run the checker";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // Output is judged before status: findings are returned as printed, while a failing exit
    // without output still gets a text of its own, so that it cannot pass for a good package.
    const int status = pclose(pipe);
    if (status != 0 && out.empty()) out = "checker failed";
    return out;
}

}  // namespace kstv::test::pptx

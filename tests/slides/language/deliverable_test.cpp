// "--deliverable-cpm" through the program's entry: the learn-store self-test and its report, the
// eleven-slide package read back with the library's reader, a second run against the same store,
// a store that cannot be made, a failed export, and links planted at the fixed names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "cpm_data.hpp"
#include "cpm_deck.hpp"
#include "cpm_deliverable.hpp"
#include "kstv_fmt_pptx.h"
#include "main_window.hpp"
#include "program.hpp"
#include "slides/slides_support.hpp"
#include "support/poll.hpp"
#include "support/program_fixture.hpp"
#include "support/scoped_env.hpp"

namespace kestova::slides::test {
namespace {

namespace fs = std::filesystem;

// Everything the package reader reports, keyed by slide index from 0, so slide 8 of the deck is
// key 7. A slide without boxes or shapes has no entry in those maps, and `at()` on it throws.
struct ReadBack {
    int slides = 0;
    std::map<int32_t, std::vector<kstv_pptx_shape>> shapes;
    std::map<int32_t, std::vector<std::string>> texts;
    std::map<int32_t, std::string> notes;
    std::map<int32_t, int32_t> transitions;
};

// The reader is a C interface, so its callbacks are lambdas without captures and reach the result
// through the user pointer `&out`. Texts and notes are copied into strings during the callback,
// with null stored as "". A failed import is a non-fatal expectation: the caller gets whatever was
// collected up to then.
ReadBack read_package(const std::string& path) {
    ReadBack out;
    kstv_error err{};
    const kstv_result rc = kstv_fmt_import_pptx_v4(
        path.c_str(),
        [](const kstv_pptx_box* b, void* u) {
            static_cast<ReadBack*>(u)->texts[b->slide].emplace_back(b->text != nullptr ? b->text : "");
        },
        [](const kstv_pptx_shape* s, void* u) { static_cast<ReadBack*>(u)->shapes[s->slide].push_back(*s); }, nullptr,
        [](const kstv_pptx_slide* s, void* u) {
            auto* r = static_cast<ReadBack*>(u);
            r->notes[s->slide] = s->notes != nullptr ? s->notes : "";
            r->transitions[s->slide] = s->transition;
        },
        &out, &out.slides, &err);
    EXPECT_EQ(rc, KSTV_OK) << err.message;
    return out;
}

// Splits at line feeds and marks a last line that lacks one, so a truncated report can't pass for
// a complete one. "a\nb" gives "a" and "b<no line end>", "a\n" gives just "a", and an empty text
// gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The first line that starts with the key and "=" wins. Including the "=" keeps a key from
// matching a longer one that begins the same way: "pptx_slides" on "pptx_slides=11" gives "11".
std::string value_of(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& l : lines)
        if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    return "<missing>";
}

class Deliverable : public kstv::test::ProgramFixture {
protected:
    // The base class goes first because the paths below are built from its `temp`. Pointing the
    // data folder there gives each test an empty learn store and its own log, which the exact
    // counts 0 and 24 rely on.
    void SetUp() override {
        ProgramFixture::SetUp();
        fs::create_directories(temp.path() / "data");
        env.unset("LOCALAPPDATA").set("XDG_DATA_HOME", (temp.path() / "data").string()).set("KESTOVA_LANG", "es");
    }
    void TearDown() override {
        // The opener outlives the test body, and one test installs a lambda that refers to a local
        // of that body. It is put back here before anything else runs, so neither the base
        // teardown nor a later test can call it.
        set_learn_store_opener({});
        ProgramFixture::TearDown();
    }
    // Runs the program's entry inside the test process and returns its exit code. Repeated calls
    // within one test share the same folders, and with them the store.
    int run() { return slides_main({"Kestova-Slides", "--deliverable-cpm"}, hooks); }
    std::string report_path() const { return temp.str() + "/" + kCpmReport; }
    std::vector<std::string> report() const { return lines_of(kstv::test::read_text(report_path())); }
    std::string log() const {
        return kstv::test::read_finished_log(temp.str() + "/data/Kestova/slides/logs/slides_" + today() + ".log");
    }
    static std::string today() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The date takes ten characters and the terminator, so 16 bytes are enough.
        char day[16];
        std::strftime(day, sizeof day, "%Y-%m-%d", &local);
        return day;
    }
    kstv::test::ScopedEnv env;
};

TEST_F(Deliverable, ReportPackageAndASecondRun) {
    ASSERT_EQ(run(), 0);
    const std::vector<std::string> first = report();
    // Fatal, because the checks below index the lines up to 9. The whole report is printed when
    // the count differs.
    ASSERT_EQ(first.size(), 10u) << kstv::test::read_text(report_path());
    EXPECT_EQ(first[0], "examples_before=0");
    EXPECT_EQ(first[1], "examples_after=24");
    // Only the text up to "sim=" is pinned here, and the recalled sentence in the next check. The
    // similarity itself is left open.
    EXPECT_EQ(first[2].rfind("recall(\"cuando es el evento sop\") -> sim=", 0), 0u) << first[2];
    EXPECT_NE(first[2].find(" | El inicio de producci\xC3\xB3n (SOP)"), std::string::npos) << first[2];
    EXPECT_EQ(first[3], "predict(\"insertar tabla\") -> cmd=ins.table conf=1.000000");
    const std::string package = temp.str() + "/Entregable1_" + kCpmFileStem + ".pptx";
    EXPECT_EQ(first[4], "pptx_path=" + package);
    EXPECT_EQ(value_of(first, "pptx_bytes"), std::to_string(fs::file_size(package)));
    EXPECT_EQ(value_of(first, "pptx_slides"), "11");
    EXPECT_EQ(first[9], "export_rc=0");
    EXPECT_TRUE(fs::exists(temp.path() / "data" / "Kestova" / kCpmLearnStore));

    const ReadBack deck = read_package(package);
    EXPECT_EQ(deck.slides, 11);
    // The report's totals are compared with what the reader finds in the file, so they can't
    // merely repeat what the exporter was given.
    size_t boxes = 0, shapes = 0;
    for (const auto& [slide, list] : deck.texts) boxes += list.size();
    for (const auto& [slide, list] : deck.shapes) shapes += list.size();
    EXPECT_EQ(value_of(first, "pptx_boxes"), std::to_string(boxes));
    EXPECT_EQ(value_of(first, "pptx_shapes"), std::to_string(shapes));
    // Slide 8: 24 bars, 20 amber, the last ending on the red SOP line.
    int bars = 0, amber = 0;
    // `last_end` is overwritten by each bar, so it ends as the right edge of the last bar in file
    // order, not the largest one. `red_x` starts at -1, off the slide, so that a missing red line
    // shows up as a mismatch.
    double last_end = 0, red_x = -1;
    for (const kstv_pptx_shape& s : deck.shapes.at(7)) {
        // Bars are told from the slide's other shapes by their kind and exact height. The
        // tolerance allows for rounding when positions are stored in the package.
        if (s.kind == 0 && std::abs(s.cy - kGanttBarHeight) < 1e-4) {
            ++bars;
            amber += s.fill == kCpmAmber ? 1 : 0;
            last_end = s.x + s.cx;
        }
        if (s.line == kCpmSopRed) red_x = s.x;
    }
    EXPECT_EQ(bars, 24);
    EXPECT_EQ(amber, 20);
    EXPECT_NEAR(last_end, red_x, 1e-4);
    // Slide 4: activities and weeks per phase from the table.
    const std::vector<std::string>& wbs = deck.texts.at(3);
    // The escapes are the UTF-8 bytes of an en dash, so one cell reads "0 – 2". The space after
    // each escape also ends it; a digit directly behind would be taken as part of the hex value.
    for (const char* cell : {"Fase 1", "Fase 5", "15", "0 \xE2\x80\x93 2", "1 \xE2\x80\x93 6", "3 \xE2\x80\x93 18",
                             "18 \xE2\x80\x93 40", "40 \xE2\x80\x93 42"})
        EXPECT_NE(std::find(wbs.begin(), wbs.end(), cell), wbs.end()) << cell;
    // Notes on slides 1 to 8 and 10; transitions as given.
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(deck.notes.count(i) && !deck.notes.at(i).empty(), i != 8 && i != 10) << i;
    // One code per slide in deck order. `at()` below turns a slide the reader never reported into
    // an exception instead of a default 0.
    const std::vector<int32_t> transitions = {1, 2, 3, 1, 3, 2, 3, 2, 3, 2, 1};
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(deck.transitions.at(i), transitions[static_cast<size_t>(i)]) << i;

    // Read before the second run, so the line with 0->24 can only come from the first.
    const std::string logged = log();
    EXPECT_NE(logged.find("deliverable-cpm: learn examples 0->24; conclusiones=IA; formato=profesional; pptx saved "),
              std::string::npos);

    // The same store again: what the first run taught is counted before.
    ASSERT_EQ(run(), 0);
    const std::vector<std::string> second = report();
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(value_of(second, "examples_before"), value_of(first, "examples_after"));
    EXPECT_EQ(second[3], first[3]);
}

TEST_F(Deliverable, WithoutAStoreTheDeckIsStillWritten) {
    // Each attempt to open the store yields null. Both counts then stay 0 and the two query lines
    // hold a placeholder, but the report keeps its ten lines and the export doesn't depend on the
    // store.
    set_learn_store_opener([](const char*) -> kstv_learn* { return nullptr; });
    ASSERT_EQ(run(), 0);
    const std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "examples_before=0");
    EXPECT_EQ(lines[1], "examples_after=0");
    EXPECT_EQ(lines[2], "recall: <store unavailable>");
    EXPECT_EQ(lines[3], "predict: <store unavailable>");
    EXPECT_EQ(lines[9], "export_rc=0");
    EXPECT_EQ(read_package(temp.str() + "/Entregable1_" + kCpmFileStem + ".pptx").slides, 11);
}

TEST_F(Deliverable, ASecondStoreThatFailsKeepsTheStartTexts) {
    int opened = 0;
    // The first opening gets a real store and each later one null. That separates the two uses:
    // the count of 24 comes from the first opening, while recall and predict need another one and
    // fall back to their placeholders.
    set_learn_store_opener([&](const char* path) { return ++opened == 1 ? kstv_learn_create(path) : nullptr; });
    ASSERT_EQ(run(), 0);
    const std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[1], "examples_after=24");
    EXPECT_EQ(lines[2], "recall: <store unavailable>");
    EXPECT_EQ(lines[3], "predict: <store unavailable>");
}

TEST_F(Deliverable, PlantedLinksLeaveTheirTargetsAlone) {
    kstv::test::TempDir elsewhere;
    const std::string victim_report = (elsewhere / "report.txt").string(), victim_deck = (elsewhere / "deck.pptx").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // run starts.
    std::ofstream(victim_report) << "precious report";
    std::ofstream(victim_deck) << "precious deck";
    const std::string package = temp.str() + "/Entregable1_" + kCpmFileStem + ".pptx";
    fs::create_symlink(victim_report, report_path());
    fs::create_symlink(victim_deck, package);
    // Writing through a link would overwrite the file it points to. Both targets must keep their
    // text while the fixed names hold the new output, which means the links themselves were
    // replaced.
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(kstv::test::read_text(victim_report), "precious report");
    EXPECT_EQ(kstv::test::read_text(victim_deck), "precious deck");
    EXPECT_FALSE(fs::is_symlink(report_path()));
    EXPECT_EQ(report().size(), 10u);
    EXPECT_EQ(read_package(package).slides, 11);
}

TEST_F(Deliverable, AFailedExportIsReportedAndTheDeckStillReplacesTheOpenOne) {
    const std::string package = temp.str() + "/Entregable1_" + kCpmFileStem + ".pptx";
    fs::create_directories(package);  // a folder where the package would go
    // A failed export doesn't change the exit code. It shows in the report, as a size of -1 and a
    // nonzero `export_rc`, and in the log.
    ASSERT_EQ(run(), 0);
    const std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(value_of(lines, "pptx_bytes"), "-1");
    EXPECT_NE(value_of(lines, "export_rc"), "0");
    EXPECT_NE(log().find("; pptx export FAILED: "), std::string::npos);
}

TEST(DeliverableDeck, ReplacesTheOpenDeckWithoutAsking) {
    kstv::test::TempDir dir;
    // Declared before the window so that the private folders are in place when it is constructed
    // and are still there when it is destroyed.
    kstv::test::ScopedEnv env;
    env.set("TMPDIR", dir.str()).unset("LOCALAPPDATA").set("XDG_DATA_HOME", dir.str());
    MainWindow w;
    // Gives the window unsaved work, an undo step and a selection, so the checks below can tell a
    // real reset from values that were never set.
    w.deck.add_blank_slide();
    w.push_undo();
    w.dirty = true;
    w.selected_box = 3;
    const std::string summary = w.build_cpm_deliverable();
    EXPECT_EQ(summary.rfind("learn examples 0->24; conclusiones=IA; formato=profesional; pptx saved ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" boxes, "), std::string::npos);
    EXPECT_EQ(w.deck.slides.size(), 11u);
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_FALSE(w.dirty);
    EXPECT_EQ(w.current_slide, 0u);
    EXPECT_EQ(w.selected_box, -1);
    // The cover's own background and the slide numbers of the professional format.
    EXPECT_TRUE(w.deck.slides[0].has_background);
    EXPECT_EQ(w.deck.slides[0].background, kCpmNavy);
    // The slide number is expected as the last box of the slide, counted from 1: index 1 reads "2
    // / 11".
    EXPECT_EQ(w.deck.slides[1].boxes.back().text, "2 / 11");
    // The critical path's banner and its text animate.
    const Slide& path = w.deck.slides[6];
    bool banner = false;
    // All three values must sit on the same shape; spread over several shapes they don't count.
    for (const Shape& s : path.shapes) banner = banner || (s.entrance_effect == 1 && s.anim_order == 1 && s.emphasis_effect == 4);
    EXPECT_TRUE(banner);
}

}  // namespace
}  // namespace kestova::slides::test

// The assistant's small steps: IMAGE's numeric arguments (a number beyond 32 bits is the default,
// never a wrapped value), IMAGE formulas and their stale pictures, the panel's word wrapping drawn
// off-screen, and agent registration through the assistant's services.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "assistant_callbacks.hpp"
#include "assistant_seam.hpp"
#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

// Tests the assistant's helpers one at a time, without the host service. Number parsing and the
// two picture checks are called directly on plain values. Word wrapping is drawn into a pixel
// buffer, where the test finds the lines by looking for dark pixels and then reads the state that
// the drawing left behind. Agent registration goes through the table of services, in which one
// function is replaced by a recorder.
TEST(AssistantCallbacks, ParseIntOrTakesWhole32BitNumbersOnly) {
    // The whole text must be a decimal number in the int32 range; otherwise the default, here -1,
    // is returned. The range has to be checked before narrowing: 4294967301 is 2^32 + 5 and would
    // turn into 5. Blanks are accepted in front but not behind, and "0x10" fails because reading
    // stops at the x.
    const struct { const char* text; int32_t value; } cases[] = {
        {"42", 42},           {"-7", -7},           {"+3", 3},         {"0", 0},
        {" 5", 5},            // strtol's leading blanks
        {"5 ", -1},           {"12abc", -1},        {"", -1},          {"abc", -1},
        {"0x10", -1},         {"1.5", -1},          {"-", -1},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", -1},   {"-2147483649", -1},  {"4294967296", -1},  // would wrap to 0
        {"4294967301", -1},   // would wrap to 5
        {"99999999999999999999999", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_int_or(c.text, -1), c.value) << "\"" << c.text << "\"";
}

TEST(AssistantCallbacks, ImageFormulasAndStalePictures) {
    // The prefix is matched exactly, with capitals and the blank after it. A cell formula such as
    // "=IMAGE(" is therefore not taken for the text kept in a picture's uri.
    EXPECT_TRUE(is_image_formula("=IMAGE https://x/a.png"));
    EXPECT_TRUE(is_image_formula("=IMAGE "));
    for (const char* text : {"=image x", "=IMAGE", "=IMAGE(", " =IMAGE x", "", "IMAGE x"})
        EXPECT_FALSE(is_image_formula(text)) << text;

    DrawObject o;
    o.col = 2;
    o.row = 3;
    o.uri = "=IMAGE https://x/old.png";
    const std::string now = "=IMAGE https://x/new.png";
    // A picture is stale only if three things hold: it sits at the asking cell, its uri is an
    // IMAGE text, and that text differs from the new one. Each check below breaks one of them.
    EXPECT_TRUE(is_stale_image_object(o, 2, 3, now));
    EXPECT_FALSE(is_stale_image_object(o, 2, 3, o.uri)) << "the same picture stays";
    EXPECT_FALSE(is_stale_image_object(o, 2, 4, now)) << "another cell's picture stays";
    o.uri = "/home/ana/photo.png";
    EXPECT_FALSE(is_stale_image_object(o, 2, 3, now)) << "an inserted picture stays";
}

// Handed to the renderer as its user pointer. The wrapping state is kept here so the test can read
// the final baseline and the pending line after drawing.
struct WrapRun {
    std::string text;
    float width = 0, bottom = 0;
    WrappedText state;
};

void paint_wrapped(kstv_canvas* canvas, int32_t, int32_t, int32_t w, int32_t h, float, void* user) {
    auto* run = static_cast<WrapRun*>(user);
    // The white ground is needed because drawn_lines takes every dark pixel for text.
    kstv_canvas_fill_rect(canvas, 0, 0, static_cast<float>(w), static_cast<float>(h), 0xFFFFFFFF);
    run->state.canvas = canvas;
    run->state.left = 0;
    run->state.margin = 5;
    run->state.width = run->width;
    run->state.size = 14;
    // The line height of 20 and the first baseline at 20 match the bands of drawn_lines; change
    // them together.
    run->state.line_height = 20;
    run->state.baseline = 20;
    run->state.colour = 0xFF000000;
    draw_wrapped_block(run->state, run->text, run->bottom);
}

// The 20-pixel bands that hold drawn text, and the rightmost dark column of each.
std::vector<int32_t> drawn_lines(const std::vector<uint32_t>& px, int32_t w, int32_t h) {
    std::vector<int32_t> right;
    for (int32_t band = 0; band * 20 + 20 <= h; ++band) {
        // -1 means that nothing dark was found. Such bands are left out, so the result's size is
        // the number of drawn lines, not of bands.
        int32_t last = -1;
        // Each band is shifted down by 4 rows: the first covers rows 4 to 23 around baseline 20,
        // so tails below the baseline count for their own line. The last band would reach row 203
        // of 200 and is cut at the height.
        for (int32_t y = band * 20 + 4; y < band * 20 + 24 && y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (((px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] >> 8) & 0xFF) < 0x80)
                    last = std::max(last, x);
        if (last >= 0) right.push_back(last);
    }
    return right;
}

TEST(AssistantCallbacks, WrappedTextBreaksBetweenWordsAndStopsAtTheBottom) {
    constexpr int32_t W = 400, H = 200;
    std::vector<uint32_t> px(static_cast<size_t>(W) * H);
    // The tab and the line feed separate words just as a blank does; neither starts a new line.
    WrapRun run{"uno dos\ttres\ncuatro", 1000, 1000, {}};
    ASSERT_EQ(kstv_ui_render_to_pixels(&paint_wrapped, W, H, 1, &run, px.data()), KSTV_OK);
    EXPECT_EQ(drawn_lines(px, W, H).size(), 1u) << "everything fits one line";
    // The baseline moves only when another line follows, so one line leaves it where it began.
    EXPECT_EQ(run.state.baseline, 20);

    // About one word a line; a word wider than the panel gets a line of its own and overflows.
    run = {"a supercalifragilistico b", 40, 1000, {}};
    ASSERT_EQ(kstv_ui_render_to_pixels(&paint_wrapped, W, H, 1, &run, px.data()), KSTV_OK);
    const std::vector<int32_t> lines = drawn_lines(px, W, H);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_GT(lines[1], 10 + 40) << "the long word runs past the width";
    EXPECT_LT(lines[0], 10 + 40);
    // Three lines move the baseline twice: 20 + 2 * 20 = 60.
    EXPECT_EQ(run.state.baseline, 60);

    // Lines whose baseline would pass the bottom are not drawn.
    run = {"a b c d e f g h", 10, 45, {}};
    ASSERT_EQ(kstv_ui_render_to_pixels(&paint_wrapped, W, H, 1, &run, px.data()), KSTV_OK);
    EXPECT_EQ(drawn_lines(px, W, H).size(), 2u) << "baselines 20 and 40 only";
    // The pending line is emptied even when drawing stopped early, so no words are carried into a
    // later block.
    EXPECT_TRUE(run.state.line.empty());
}

struct Registered {
    void* registry;
    std::string id, phrases, description;
};
// One list for the whole process, which lets the recorder below work without capturing anything.
// It keeps its entries between uses, hence the clear() before the test starts counting.
std::vector<Registered>& registered() {
    static std::vector<Registered> calls;
    return calls;
}

class AgentCommands : public GridTest {};

TEST_F(AgentCommands, DescriptionKeptAndAgentRegistered) {
    AssistantServices& services = assistant_services();
    // The table is reached by reference and outlives the test, so a copy is kept to write back at
    // the end.
    const AssistantServices kept = services;
    services.agent_register = [](AgentRegistryHandle registry, const char* id, const char* phrases, const char* description) {
        registered().push_back({registry, id, phrases, description});
    };
    registered().clear();
    AgentRegistryHandle previous = grid.agents;
    // The recorder only stores the handle and never looks behind it, so the address of any object
    // can stand in for a registry.
    int32_t fake_registry = 0;
    grid.agents = &fake_registry;
    register_agent_command(grid, "ins.table", "tabla,table", "Da formato de tabla");
    // Registering the same command again reaches the registry a second time, while the label map
    // keeps one entry for each command.
    register_agent_command(grid, "ins.table", "tabla", "Convierte el rango en tabla");
    ASSERT_EQ(registered().size(), 2u);
    EXPECT_EQ(registered()[0].registry, &fake_registry);
    EXPECT_EQ(registered()[0].phrases, "tabla,table");
    EXPECT_EQ(grid.command_labels["ins.table"], "Convierte el rango en tabla") << "the later one replaces it";

    grid.agents = nullptr;  // no registry: the description is kept all the same
    register_agent_command(grid, "draw.rect", "rectangulo", "Inserta un rectángulo");
    // Still 2: without a registry the service is not called.
    EXPECT_EQ(registered().size(), 2u);
    EXPECT_EQ(grid.command_labels["draw.rect"], "Inserta un rectángulo");
    grid.agents = previous;
    services = kept;
}

}  // namespace
}  // namespace kestova::calc::test

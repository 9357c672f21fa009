// The WMF decoder over files of the tests' own writer: headers and the record loop, the object
// table and saved states, mapping modes and frames, arcs, text in the font's character set,
// bitmaps and their bounds, and the per-metafile caps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>

#include "wmf_decoder.hpp"
#include "wmf_writer.hpp"

namespace kestova::calc::test {
namespace {

// Callers pass temporaries such as parse(w.bytes()) and read the result afterwards, so these tests
// rely on the ParsedMetafile not pointing into the byte string. The cast is there because the
// writer builds a std::string while the decoder takes uint8_t.
wmf::ParsedMetafile parse(const std::string& bytes) {
    return wmf::parse_metafile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A command's points, contours, text and face out of its list.
std::vector<float> points(const wmf::ParsedMetafile& m, size_t i) {
    // The span is copied into a vector so that EXPECT_EQ can compare it with a literal. Values
    // alternate x and y, so a rectangle's four corners give 8 floats.
    const std::span<const float> p = m.commands.points_of(m.commands.at(i));
    return {p.begin(), p.end()};
}
std::vector<int32_t> contours(const wmf::ParsedMetafile& m, size_t i) {
    // Each number is the point count of one contour, in the order of the points: a rectangle gives
    // {4}, a polypolygon of two triangles gives {3, 3}.
    const std::span<const int32_t> c = m.commands.contours_of(m.commands.at(i));
    return {c.begin(), c.end()};
}
std::string text(const wmf::ParsedMetafile& m, size_t i) { return std::string(m.commands.text_of(m.commands.at(i))); }
std::string face(const wmf::ParsedMetafile& m, size_t i) { return std::string(m.commands.face_of(m.commands.at(i))); }

// A placeable picture of 100 × 100 units with one rectangle over the whole box, preceded by `setup`.
WmfWriter boxed(const std::function<void(WmfWriter&)>& setup = nullptr) {
    WmfWriter w;
    w.placeable(0, 0, 100, 100);
    // The setup runs after the header and before the rectangle, so whatever it selects paints that
    // rectangle, which stays the last shape. The default nullptr gives an empty std::function, and
    // calling that would throw.
    if (setup) setup(w);
    w.rectangle(0, 0, 100, 100);
    return w;
}

// The fill of the last command, a path.
uint32_t last_fill(const WmfWriter& w) {
    const wmf::ParsedMetafile m = parse(w.bytes());
    // The marker differs from the fills the tests expect, including the 0 of a null brush, so a
    // metafile that failed or drew nothing shows up as a mismatch. It also keeps back() from being
    // called on an empty list.
    if (!m.ok || m.commands.empty()) return 0xDEADBEEF;
    return m.commands.back().fill;
}

TEST(WmfStructure, HeadersAndTheRecordLoop) {
    const std::string rect = boxed().bytes();
    // The placeable header takes 22 bytes and the standard header 18. So substr(22, 17) is a
    // standard header one byte short, and substr(0, 30) leaves just 8 bytes after the placeable
    // one. Record sizes count 16-bit words, including the 3 words of size and function: FF is 255
    // words, or 510 bytes, far past the end, and 2 words cannot even hold the record's own head.
    // Several cases add a second rectangle after the bad record, so the command count tells
    // whether the loop stopped or went on.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        size_t commands;
    } cases[] = {
        {"placeable, one rectangle", rect, true, 1},
        {"no placeable header, window extent frame", WmfWriter().window_ext(50, 50).rectangle(0, 0, 10, 10).bytes(),
         true, 1},
        {"header type 2", WmfWriter().type(2).rectangle(0, 0, 10, 10).bytes(), true, 1},
        {"header type 3", WmfWriter().placeable(0, 0, 100, 100).type(3).rectangle(0, 0, 10, 10).bytes(), false, 0},
        {"17 bytes", rect.substr(22, 17), false, 0},
        {"placeable header without a standard header", rect.substr(0, 30), false, 0},
        {"first record of size 0", WmfWriter().placeable(0, 0, 9, 9).raw(std::string(6, '\0')).bytes(), false, 0},
        {"no EOF record", boxed().no_eof().bytes(), true, 1},
        {"a record past the end keeps what came before",
         boxed().raw(std::string("\xFF\x00\x00\x00\x1B\x04", 6)).rectangle(1, 1, 2, 2).bytes(), true, 1},
        {"size below 3 words stops the loop", boxed().raw(std::string("\x02\x00\x00\x00\x1B\x04", 6)).rectangle(1, 1, 2, 2).bytes(),
         true, 1},
        {"records after EOF are not read", boxed().record(0x0000, "").rectangle(1, 1, 2, 2).bytes(), true, 1},
        {"short records are skipped one by one",
         boxed().record(0x041B, words({1, 2})).record(0x0324, words({5, 0, 0})).rectangle(1, 1, 2, 2).bytes(), true, 2},
        {"only a horizontal line, no frame",
         WmfWriter().record(0x0214, words({5, 0})).record(0x0213, words({5, 80})).bytes(), false, 0},
        {"polygon of count 0 still adds a path", boxed().polygon({}).bytes(), true, 2},
    };
    for (const auto& c : cases) {
        const wmf::ParsedMetafile m = parse(c.bytes);
        EXPECT_EQ(m.ok, c.ok) << c.name;
        // A metafile that is refused is expected to leave an empty command list, so the count is
        // checked for the failing cases too.
        EXPECT_EQ(m.commands.size(), c.commands) << c.name;
    }
    // A null pointer must be refused whatever size comes with it, before the first byte is read.
    EXPECT_FALSE(wmf::parse_metafile(nullptr, 100).ok);

    const wmf::ParsedMetafile m = parse(rect);
    ASSERT_EQ(m.commands.size(), 1u);
    const wmf::DrawCmd& path = m.commands[0];
    EXPECT_EQ(path.kind, wmf::kPathCmd);
    EXPECT_TRUE(path.closed);
    EXPECT_EQ(contours(m, 0), std::vector<int32_t>{4});
    // Corners run top left, top right, bottom right, bottom left, divided by the 100 units of the
    // box. Other tests pick single corners by index and depend on this order.
    EXPECT_EQ(points(m, 0), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(path.fill, 0xFFFFFFFFu) << "the default brush";
    EXPECT_EQ(path.stroke, 0xFF000000u);
    // The default pen is one unit wide, and widths are stored as a fraction of the frame: 1 / 100.
    EXPECT_FLOAT_EQ(path.stroke_width, 0.01f);
    EXPECT_EQ(path.winding, 0);
    EXPECT_FLOAT_EQ(m.aspect, 1);
    EXPECT_FLOAT_EQ(path.clip_x1, 1);
    EXPECT_FLOAT_EQ(path.clip_y1, 1);
}

TEST(WmfStructure, AFrameKnownBeforeOrOnlyAfterTheDrawingGivesTheSameCommands) {
    // Positions are normalised as they are decoded when the frame is known at the first drawing,
    // and at the end when it comes later or never: every command, range and value must agree.
    const auto drawing = [](WmfWriter& w) {
        // Objects take slots in the order they are created: the pen is 0, the brush 1, the font 2.
        // The shapes and texts after this line cover path, clip, text and image commands, so each
        // kind goes through both ways of normalising.
        w.pen(0, 3, 0x112233).brush(0, 0x4472C4).select(0).select(1).font(-20, 700, 0, "Arial").select(2);
        w.rectangle(10, 10, 90, 40).ellipse(100, 0, 200, 100).polygon({0, 0, 50, 90, 120, 20}, 0x0325);
        // Record 0x0538 is a polypolygon: the number of polygons, the point count of each, then
        // all points as x, y. Here 2 polygons of 3 points make 3 + 12 = 15 words.
        w.record(0x0538, words({2, 3, 3, 0, 0, 10, 0, 0, 10, 50, 50, 60, 50, 50, 60}));
        w.pie(20, 20, 80, 80, 80, 50, 50, 20).record(0x0416, words({80, 150, 10, 30}));
        w.text_out(30, 70, "caf\xE9").stretch_dib(120, 40, 40, 40, dib(1, 1, 24, {}, std::string("\x10\x20\x30\x00", 4)));
        // Record 0x041F sets one pixel: the colour, then y before x, so this one lies at x 190, y
        // 60. WMF stores most parameters last to first, which is why the raw records here look
        // reversed.
        w.record(0x041F, rgb(0xFF0000) + words({60, 190})).text_out(150, 95, "two");
    };
    // The frame is 200 × 100 in all three, known from the placeable header, from a window extent
    // before the drawing, or from one after it. The last gives the decoder no frame while it reads
    // the shapes.
    WmfWriter placeable, extent_first, extent_last;
    placeable.placeable(0, 0, 200, 100);
    drawing(placeable);
    extent_first.window_ext(200, 100);
    drawing(extent_first);
    drawing(extent_last);
    extent_last.window_ext(200, 100);
    const wmf::ParsedMetafile a = parse(placeable.bytes()), b = parse(extent_first.bytes()), c = parse(extent_last.bytes());
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    ASSERT_EQ(a.commands.size(), 10u);
    for (const wmf::ParsedMetafile* m : {&b, &c}) {
        ASSERT_EQ(m->commands.size(), a.commands.size());
        // The shared arrays are compared with exact equality, not within a tolerance, so
        // normalising early and late must round to the very same floats.
        EXPECT_EQ(m->commands.points, a.commands.points);
        EXPECT_EQ(m->commands.contours, a.commands.contours);
        EXPECT_EQ(m->commands.text, a.commands.text);
        EXPECT_FLOAT_EQ(m->aspect, a.aspect);
        // Equal arrays are not enough, since a command could still refer to the wrong range in
        // them. So the ranges and the paint, text and image values are compared command by
        // command.
        for (size_t i = 0; i < a.commands.size(); ++i) {
            const wmf::DrawCmd &x = a.commands[i], &y = m->commands[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(y.kind, x.kind);
            EXPECT_EQ(y.closed, x.closed);
            EXPECT_EQ(y.winding, x.winding);
            EXPECT_EQ(y.fill, x.fill);
            EXPECT_EQ(y.stroke, x.stroke);
            EXPECT_EQ(y.stroke_width, x.stroke_width);
            EXPECT_EQ(y.first_point, x.first_point);
            EXPECT_EQ(y.point_count, x.point_count);
            EXPECT_EQ(y.first_contour, x.first_contour);
            EXPECT_EQ(y.contour_count, x.contour_count);
            EXPECT_EQ(m->commands.text_of(y), a.commands.text_of(x));
            EXPECT_EQ(m->commands.face_of(y), a.commands.face_of(x));
            EXPECT_EQ(y.text_x, x.text_x);
            EXPECT_EQ(y.text_y, x.text_y);
            EXPECT_EQ(y.text_size, x.text_size);
            EXPECT_EQ(y.text_style, x.text_style);
            EXPECT_EQ(y.image_x, x.image_x);
            EXPECT_EQ(y.image_y, x.image_y);
            EXPECT_EQ(y.image_w, x.image_w);
            EXPECT_EQ(y.image_h, x.image_h);
            EXPECT_EQ(y.clip_x0, x.clip_x0);
            EXPECT_EQ(y.clip_y1, x.clip_y1);
            // Each metafile has its own pixel storage, so the two pointers differ even when all is
            // well. What is compared is whether a command has pixels at all.
            EXPECT_EQ(m->commands.pixels_of(y) != nullptr, a.commands.pixels_of(x) != nullptr);
        }
    }
    // Both texts name the one selected face, stored once.
    EXPECT_EQ(a.commands.text, "caf\xC3\xA9" "Arial" "two");
}

TEST(WmfStructure, PathsShareTheirPaintWhileItStaysTheSame) {
    // A path's fill, outline and width are stored again only when they differ from the last path's;
    // every path still reads its own.
    const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kPen = 0xFF112233;
    WmfWriter w;
    // The pen lands in slot 0, red in 1 and green in 2. The pen stays selected throughout, so
    // changes of paint come from the brush or from the open polyline, which has no fill.
    w.placeable(0, 0, 100, 100).pen(0, 2, 0x112233).brush(0, 0xFF0000).brush(0, 0x00FF00).select(0).select(1);
    w.rectangle(0, 0, 10, 10).rectangle(10, 10, 20, 20);
    w.select(2).rectangle(0, 0, 5, 5).polygon({0, 0, 10, 10, 20, 0}, 0x0325);
    w.select(1).rectangle(0, 0, 5, 5).text_out(5, 5, "a").rectangle(1, 1, 6, 6);
    const wmf::ParsedMetafile m = parse(w.bytes());
    ASSERT_TRUE(m.ok);
    // One entry for each command. The sixth is the text, whose 0 is a filler that the loop steps
    // over, as it compares paths alone.
    const uint32_t fills[] = {kRed, kRed, kGreen, 0, kRed, 0, kRed};
    ASSERT_EQ(m.commands.size(), std::size(fills));
    for (size_t i = 0; i < std::size(fills); ++i) {
        const wmf::DrawCmd c = m.commands[i];
        SCOPED_TRACE(i);
        if (c.kind != wmf::kPathCmd) continue;
        EXPECT_EQ(c.fill, fills[i]);
        EXPECT_EQ(c.stroke, kPen);
        EXPECT_FLOAT_EQ(c.stroke_width, 0.02f);
    }
    // A paint is compared with the last one stored and not searched for among the older ones, so
    // red appears twice. The text between the last two rectangles does not break the sharing: both
    // use the fourth paint.
    EXPECT_EQ(m.commands.paints.size(), 4u) << "red, green, the polyline's none, red again";
}

TEST(WmfStructure, ObjectTableAndSavedStates) {
    const uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;
    // Each setup leaves some brush selected and the rectangle that boxed adds shows which one. A
    // new object takes the lowest free slot and a palette takes one too, so after pen, palette and
    // brush the brush is number 2. The short brush record must also take its slot: if it were
    // dropped, select(1) would find nothing and the fill would stay red.
    const struct {
        const char* name;
        std::function<void(WmfWriter&)> setup;
        uint32_t fill;
    } cases[] = {
        {"pen, palette, brush, select 2 selects the brush",
         [&](WmfWriter& w) { w.pen(0, 1, kGreen).palette().brush(0, kRed).select(2); }, kRed},
        {"select 1 (the palette) changes nothing",
         [&](WmfWriter& w) { w.pen(0, 1, kGreen).palette().brush(0, kRed).select(1); }, kWhite},
        {"a deleted slot is reused by the next object",
         [&](WmfWriter& w) { w.brush(0, kRed).brush(0, kBlue).remove(0).brush(0, kGreen).select(0); }, kGreen},
        {"deleting keeps what was selected",
         [&](WmfWriter& w) { w.brush(0, kRed).select(0).remove(0).select(0); }, kRed},
        {"an index beyond the table is ignored", [&](WmfWriter& w) { w.brush(0, kRed).select(0).select(7); }, kRed},
        {"a null brush fills nothing", [&](WmfWriter& w) { w.brush(1, kRed).select(0); }, 0},
        {"a short brush record is a default brush",
         [&](WmfWriter& w) { w.brush(0, kRed).select(0).record(0x02FC, words({0})).select(1); }, kWhite},
        {"RestoreDC brings back the saved brush",
         [&](WmfWriter& w) {
             // Red is selected when the state is saved and blue when it is restored, so a restore
             // that did nothing would leave blue. The argument -1 means the most recent save.
             w.brush(0, kRed).brush(0, kBlue).select(0).record(0x001E, "").select(1).record(0x0127, words({-1}));
         },
         kRed},
        {"RestoreDC without SaveDC keeps the state",
         [&](WmfWriter& w) { w.brush(0, kBlue).select(0).record(0x0127, words({-1})); }, kBlue},
        // 1,024 saves hold red; the 1,025th (blue) is past the cap, so the restore brings back red.
        {"SaveDC beyond depth 1024 is skipped",
         [&](WmfWriter& w) {
             // Three colours keep the outcomes apart. Red means the extra save was skipped, blue
             // that it was stored, and green that the restore had no effect.
             w.brush(0, kRed).brush(0, kBlue).brush(0, kGreen).select(0);
             for (int i = 0; i < 1024; ++i) w.record(0x001E, "");
             w.select(1).record(0x001E, "").select(2).record(0x0127, words({-1}));
         },
         kRed},
    };
    for (const auto& c : cases) EXPECT_EQ(last_fill(boxed(c.setup)), c.fill) << c.name;

    // A font with a negative height is the font of the positive height; a deleted font's slot
    // takes the next font.
    WmfWriter w;
    // The height of -20 gives 20 / 100 = 0.2. Weight 700 sets style 1, and the last argument of
    // the second font sets style 2, so the two styles are separate bits.
    w.placeable(0, 0, 100, 100).font(-20, 700, 0, "Arial").select(0).text_out(10, 50, "a");
    // The first font is deleted while it is still selected, and its slot 0 goes to the next one.
    // The text drawn before must keep Arial, so a command may not look its face up in the object
    // table later on.
    w.remove(0).font(10, 400, 0, "Serif", 1).select(0).text_out(10, 60, "b");
    const wmf::ParsedMetafile m = parse(w.bytes());
    ASSERT_EQ(m.commands.size(), 2u);
    EXPECT_FLOAT_EQ(m.commands[0].text_size, 0.2f);
    EXPECT_EQ(face(m, 0), "Arial");
    EXPECT_EQ(m.commands[0].text_style, 1u);
    EXPECT_EQ(face(m, 1), "Serif");
    EXPECT_EQ(m.commands[1].text_style, 2u);
    EXPECT_FLOAT_EQ(m.commands[1].text_x, 0.1f);
    EXPECT_FLOAT_EQ(m.commands[1].text_y, 0.6f);
}

TEST(WmfStructure, ObjectTableStaysWithin65536Slots) {
    // Slots 0..65535 hold placeholders; once the last slot is freed, the next brush takes it.
    WmfWriter w;
    w.placeable(0, 0, 100, 100);
    for (int i = 0; i < 65536; ++i) w.palette();
    // With all 65,536 slots taken, these brushes find no place and are dropped; the table must not
    // grow for them.
    for (int i = 0; i < 100; ++i) w.brush(0, 0x0000FF);
    // Removing slot 65535 makes room for exactly one object. Red takes it and green finds the
    // table full again, so a fill of green would mean that a full table overwrites its last slot.
    w.remove(65535).brush(0, 0xFF0000).brush(0, 0x00FF00).select(65535).rectangle(0, 0, 100, 100);
    EXPECT_EQ(last_fill(w), 0xFFFF0000u);
}

TEST(WmfStructure, CommandsStopAtOneMillion) {
    WmfWriter w;
    w.placeable(0, 0, 100, 100);
    // This writes ten pixels more than the one million in the test's name. The coordinates run to
    // 99 and 96, so every point falls inside the box.
    for (int i = 0; i < 1000010; ++i) w.record(0x041F, rgb(0xFF0000) + words({i % 100, i % 97}));
    const wmf::ParsedMetafile m = parse(w.bytes());
    // Reaching the cap is not an error: the metafile stays valid and keeps the commands it has,
    // while further ones are dropped.
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(m.commands.size(), wmf::kMaxCommands);
    // A pixel is a path with a single point, two floats, and its colour is held as the stroke
    // rather than the fill.
    EXPECT_EQ(m.commands.back().stroke, 0xFFFF0000u);
    EXPECT_EQ(points(m, m.commands.size() - 1).size(), 2u);
}

TEST(WmfMapping, ModesOriginsAndExtents) {
    wmf::DcState s;
    // At 96 pixels to the inch, mode 2 counts tenths of a millimetre (96 / 254), mode 3
    // hundredths, mode 4 hundredths of an inch, mode 5 thousandths and mode 6 twips (96 / 1440 = 1
    // / 15). Their y axis points up, hence the minus: in mode 4 the point (100, 200) becomes (96,
    // -192). Modes 0 and 9 are not defined and map like mode 1.
    const struct {
        int32_t mode;
        double fx, fy;
    } modes[] = {{1, 1, 1}, {0, 1, 1}, {9, 1, 1}, {2, 96.0 / 254, -96.0 / 254}, {3, 96.0 / 2540, -96.0 / 2540},
                 {4, 0.96, -0.96}, {5, 0.096, -0.096}, {6, 1.0 / 15, -1.0 / 15}};
    for (const auto& c : modes) {
        s.map_mode = c.mode;
        const wmf::DevicePoint p = wmf::map_point(s, 100, 200);
        EXPECT_DOUBLE_EQ(p.x, 100 * c.fx) << c.mode;
        EXPECT_DOUBLE_EQ(p.y, 200 * c.fy) << c.mode;
    }
    // In mode 8 the window origin is subtracted, the result is scaled by viewport extent over
    // window extent, and the viewport origin is added. For x that is (110 - 10) × 100 / 200 + 5 =
    // 55. The y extent of 0 would be a division by zero, so y is just shifted: 30 - 20 + 7 = 17.
    s.map_mode = 8;
    s.window_org_x = 10, s.window_org_y = 20, s.viewport_org_x = 5, s.viewport_org_y = 7;
    s.window_ext_x = 200, s.window_ext_y = 0, s.viewport_ext_x = 100, s.viewport_ext_y = 50;
    const wmf::DevicePoint p = wmf::map_point(s, 110, 30);
    EXPECT_DOUBLE_EQ(p.x, 5 + 100 * 0.5);
    EXPECT_DOUBLE_EQ(p.y, 7 + 10) << "a window extent of 0 maps 1:1";

    // Low English, no placeable header, no window extent: the drawn bounds are the frame and
    // logical y grows upward.
    const wmf::ParsedMetafile low = parse(WmfWriter().map_mode(4).rectangle(0, 0, 100, 100).bytes());
    ASSERT_TRUE(low.ok);
    ASSERT_EQ(low.commands.size(), 1u);
    // Logical y 0 maps to 0 and logical y 100 to -96, so the first corner is at the bottom of the
    // bounds and gets y 1, while the corners at 100 get y 0.
    EXPECT_EQ(points(low, 0), (std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(low.commands[0].closed);

    // SCALEWINDOWEXT: x-numerator 2 over 1 doubles the window's x extent; a denominator of 0
    // leaves it.
    const auto scaled = [](int32_t x_num, int32_t x_den) {
        WmfWriter w;
        w.map_mode(8).viewport_ext(100, 100).window_ext(100, 100);
        // The parameters are y denominator, y numerator, x denominator, x numerator. Doubling the
        // window to 200 against a viewport of 100 halves the x scale, so the right edge at 100
        // falls halfway across the frame.
        w.record(0x0410, words({1, 1, x_den, x_num})).rectangle(0, 0, 100, 100);
        // Index 2 is the x of the second corner, the top right one. Using at() makes an empty
        // point list fail with an exception instead of reading past it.
        return points(parse(w.bytes()), 0).at(2);
    };
    EXPECT_FLOAT_EQ(scaled(2, 1), 0.5f);
    EXPECT_FLOAT_EQ(scaled(2, 0), 1.0f);

    // Shapes outside the placeable box are pressed onto its edges.
    const wmf::ParsedMetafile clamped = parse(WmfWriter().placeable(0, 0, 100, 100).rectangle(-50, 20, 300, 80).bytes());
    EXPECT_EQ(points(clamped, 0), (std::vector<float>{0, 0.2f, 1, 0.2f, 1, 0.8f, 0, 0.8f}));
}

TEST(WmfDrawing, ArcsPiesAndClips) {
    wmf::DcState s;
    // A full turn has 36 segments and so 37 points, because the first point is repeated at the
    // end; each point is two floats. An angle of 0.1 is less than one such segment, so there the
    // minimum of 6 applies and gives 7 points.
    EXPECT_EQ(wmf::arc_points(s, 0, 0, 10, 10, 0, 6.28318530717958).size(), 2u * 37);
    EXPECT_EQ(wmf::arc_points(s, 0, 0, 10, 10, 0, 0.1).size(), 2u * 7) << "at least 6 segments";

    // A pie from angle 0 to angle 0: a whole circle plus the centre.
    const wmf::ParsedMetafile pie = parse(WmfWriter().placeable(0, 0, 100, 100).pie(0, 0, 100, 100, 100, 50, 100, 50).bytes());
    ASSERT_EQ(pie.commands.size(), 1u);
    const std::vector<float> p = points(pie, 0);
    ASSERT_EQ(p.size(), 2u * 38);
    EXPECT_TRUE(pie.commands[0].closed);
    EXPECT_EQ(contours(pie, 0), std::vector<int32_t>{38});
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 0.5f);
    // Values 72 and 73 are the arc's 37th point, which is back at the start after a full turn and
    // may differ from it by rounding. Values 74 and 75 are the centre that closes the pie.
    EXPECT_NEAR(p[72], 1, 1e-6);
    EXPECT_FLOAT_EQ(p[74], 0.5f);
    EXPECT_FLOAT_EQ(p[75], 0.5f);

    WmfWriter w;
    // The clip record lists bottom, right, top, left, so 50, 80, 10, 20 becomes 0.2, 0.1 to 0.8,
    // 0.5. The ellipse starts at its rightmost point, level with its centre at y 25, hence the
    // 0.25 below.
    w.placeable(0, 0, 100, 100).ellipse(0, 0, 100, 50).record(0x0416, words({50, 80, 10, 20}));
    // Record 0x06FF draws nothing, and reading goes on after it. Fill mode 2 is the winding rule,
    // which the polypolygon that follows carries as winding 1.
    w.record(0x06FF, "").record(0x0106, words({2})).record(0x0538, words({2, 3, 3, 0, 0, 10, 0, 0, 10, 50, 50, 60, 50, 50, 60}));
    const wmf::ParsedMetafile m = parse(w.bytes());
    ASSERT_EQ(m.commands.size(), 3u);
    EXPECT_EQ(points(m, 0).size(), 2u * 37);
    EXPECT_FLOAT_EQ(points(m, 0)[1], 0.25f);
    const wmf::DrawCmd& clip = m.commands[1];
    EXPECT_EQ(clip.kind, wmf::kClipCmd);
    EXPECT_FLOAT_EQ(clip.clip_x0, 0.2f);
    EXPECT_FLOAT_EQ(clip.clip_y0, 0.1f);
    EXPECT_FLOAT_EQ(clip.clip_x1, 0.8f);
    EXPECT_FLOAT_EQ(clip.clip_y1, 0.5f);
    EXPECT_EQ(contours(m, 2), (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(m.commands[2].winding, 1);
    // A polypolygon whose counts reach past the record is skipped.
    EXPECT_EQ(parse(boxed().record(0x0538, words({2, 3, 30000, 0, 0, 10, 0, 0, 10})).bytes()).commands.size(), 1u);
}

TEST(WmfText, BytesBecomeUtf8ByTheFontsCharacterSet) {
    // One input byte can become up to three bytes. A byte with no character in its set turns into
    // U+FFFD, EF BF BD, and is not dropped. The last case has a zero byte inside, so lengths must
    // be carried along and the text may not end at the first zero.
    const struct {
        uint8_t charset;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {0, "caf\xE9", "caf\xC3\xA9"},
        {1, "\x80", "\xE2\x82\xAC"},              // euro sign
        {0, "\x81", "\xEF\xBF\xBD"},              // undefined in 1252
        {77, "\xE9", "\xC3\xA9"},                 // a set without a table reads as 1252
        {238, "\xA5", "\xC4\x84"},                // 1250: A with ogonek
        {204, "\xC0", "\xD0\x90"},                // 1251: Cyrillic A
        {161, "\xC1", "\xCE\x91"},                // 1253: Greek Alpha
        {161, "\xAA", "\xEF\xBF\xBD"},            // undefined in 1253
        {162, "\xD0", "\xC4\x9E"},                // 1254: G with breve
        {2, "A", "\xEF\x81\x81"},                 // symbol: U+F041
        {0, std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        WmfWriter w;
        w.placeable(0, 0, 100, 100).font(12, 400, c.charset, "Face").select(0).text_out(10, 50, c.bytes);
        const wmf::ParsedMetafile m = parse(w.bytes());
        // The character set is a uint8_t, which a stream would print as a character, so it is
        // turned into an int for the message.
        ASSERT_EQ(m.commands.size(), 1u) << int(c.charset);
        EXPECT_EQ(text(m, 0), c.utf8) << int(c.charset) << " " << c.bytes;
    }
    // A font record too short for its character set byte, and no font at all: Windows-1252.
    WmfWriter shortfont;
    // Six words are 12 bytes, while the character set is the byte at offset 13 of a font record.
    // The record must still create a font that can be selected.
    shortfont.placeable(0, 0, 100, 100).record(0x02FB, words({12, 0, 0, 0, 400, 0})).select(0).text_out(1, 50, "\xE9");
    EXPECT_EQ(text(parse(shortfont.bytes()), 0), "\xC3\xA9");
    WmfWriter plain;
    plain.placeable(0, 0, 100, 100).text_colour(0x112233).text_out(10, 50, "\xE9");
    const wmf::ParsedMetafile m = parse(plain.bytes());
    ASSERT_EQ(m.commands.size(), 1u);
    EXPECT_EQ(text(m, 0), "\xC3\xA9");
    EXPECT_EQ(m.commands[0].text_color, 0xFF112233u);
    // With no font selected the height is 12 units, 12 / 100 of the box.
    EXPECT_FLOAT_EQ(m.commands[0].text_size, 0.12f);

    // EXTTEXTOUT with a clipping rectangle: the text starts after it; a length past the record is skipped.
    WmfWriter ext;
    // The parameters are y, x, length and options. Option 4 means that a rectangle of four words
    // comes before the text, so the text starts at byte 16 instead of byte 8.
    ext.placeable(0, 0, 100, 100).record(0x0A32, words({40, 30, 2, 4, 0, 0, 9, 9}) + "hi");
    ext.record(0x0A32, words({40, 30, 50, 0}) + "hi");
    const wmf::ParsedMetafile e = parse(ext.bytes());
    ASSERT_EQ(e.commands.size(), 1u);
    EXPECT_EQ(text(e, 0), "hi");
    EXPECT_FLOAT_EQ(e.commands[0].text_x, 0.3f);
    EXPECT_FLOAT_EQ(e.commands[0].text_y, 0.4f);
    // TEXTOUT of length 3 reads y at 6 and x at 8; a length past the record is skipped.
    WmfWriter odd;
    // The text is padded to a whole word, so 3 characters take 4 bytes after the 2 of the length,
    // and y and x follow it.
    odd.placeable(0, 0, 100, 100).record(0x0521, words({3}) + "abc" + std::string(1, '\0') + words({70, 20}));
    odd.record(0x0521, words({90}) + "abc");
    const wmf::ParsedMetafile o = parse(odd.bytes());
    ASSERT_EQ(o.commands.size(), 1u);
    EXPECT_FLOAT_EQ(o.commands[0].text_x, 0.2f);
    EXPECT_FLOAT_EQ(o.commands[0].text_y, 0.7f);
}

// Rows padded to 32 bits.
std::string rows24(const std::vector<std::vector<uint32_t>>& rows) {
    std::string s;
    // Bitmap rows store blue first, so 0x102030 becomes 30 20 10. Padding goes by the length of
    // the whole string, which works because each earlier row already ended on a multiple of 4.
    for (const auto& row : rows) {
        for (uint32_t c : row) {
            s += static_cast<char>(c & 0xFF);
            s += static_cast<char>(c >> 8 & 0xFF);
            s += static_cast<char>(c >> 16 & 0xFF);
        }
        while (s.size() % 4 != 0) s += '\0';
    }
    return s;
}

bool decode(const std::string& bytes, int32_t* w, int32_t* h, std::vector<uint32_t>* px, uint64_t budget = wmf::kMaxPixels) {
    return wmf::decode_dib(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, h, px, budget);
}

TEST(WmfDib, BitDepthsRowOrderAndRefusals) {
    const uint32_t A = 0xFF102030, B = 0xFF405060, C = 0xFF708090, D = 0xFFA0B0C0;
    const std::string two_rows = rows24({{A & 0xFFFFFF, B & 0xFFFFFF}, {C & 0xFFFFFF, D & 0xFFFFFF}});
    ASSERT_EQ(two_rows.size(), 16u) << "6 bytes padded to 8";
    // The refused formats get enough row bytes for their size: 2 × 2 pixels of 32 bits need just
    // the 16 given. So it is the format that refuses them, not missing data. In the 1-bit case 80
    // 80 gives a set bit, eight... seven clear ones and a set one, nine pixels in all. INT32_MIN
    // has no positive counterpart, and a header size of 0xFFFFFFF0 would wrap around in 32-bit
    // sums.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"24-bit bottom-up: the first stored row is the bottom", dib(2, 2, 24, {}, two_rows), true, {C, D, A, B}},
        {"24-bit top-down keeps the order", dib(2, -2, 24, {}, two_rows), true, {A, B, C, D}},
        {"32-bit, fourth bytes 0, opaque", dib(2, 1, 32, {}, std::string("\x30\x20\x10\x00\x60\x50\x40\x00", 8)), true, {A, B}},
        {"8-bit, index 1 of 2", dib(2, 1, 8, {0x102030, 0x405060}, std::string("\x01\x00\x00\x00", 4), 2), true, {B, A}},
        {"8-bit, index 2 of 2 fails", dib(2, 1, 8, {0x102030, 0x405060}, std::string("\x02\x00\x00\x00", 4), 2), false, {}},
        {"4-bit nibbles, high first", dib(3, 1, 4, {0x102030, 0x405060, 0x708090}, std::string("\x12\x00\x00\x00", 4), 3),
         true, {B, C, A}},
        {"1-bit, colours-used 0 means two", dib(9, 1, 1, {0x102030, 0x405060}, std::string("\x80\x80\x00\x00", 4)), true,
         {B, A, A, A, A, A, A, A, B}},
        {"more than 256 colours", dib(1, 1, 8, {}, std::string(4, '\0'), 257), false, {}},
        {"run-length", dib(2, 2, 24, {}, two_rows, 0, 1), false, {}},
        {"bit fields", dib(2, 2, 32, {}, two_rows, 0, 3), false, {}},
        {"16 bits", dib(2, 2, 16, {}, two_rows), false, {}},
        {"core header", dib(2, 2, 24, {}, two_rows, 0, 0, 12), false, {}},
        {"rows missing", dib(2, 2, 24, {}, two_rows.substr(0, 15)), false, {}},
        {"colour table past the end", dib(1, 1, 8, {}, "", 200), false, {}},
        {"header size past the end", dib(2, 2, 24, {}, two_rows, 0, 0, 0xFFFFFFF0u), false, {}},
        {"width 0", dib(0, 2, 24, {}, two_rows), false, {}},
        {"height 0", dib(2, 0, 24, {}, two_rows), false, {}},
        {"height INT32_MIN", dib(2, INT32_MIN, 24, {}, two_rows), false, {}},
        {"39 bytes", dib(2, 2, 24, {}, "").substr(0, 39), false, {}},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px;
        EXPECT_EQ(decode(c.bytes, &w, &h, &px), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(px, c.pixels) << c.name;
        // This also checks the sign: a top-down bitmap is stored with height -2 but must be
        // reported with height 2, or the product would not be 4.
        EXPECT_EQ(static_cast<size_t>(w) * static_cast<size_t>(h), c.pixels.size()) << c.name;
    }
    // Width 20001 fails before the output is sized.
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    // All the row bytes are present, 60,003 padded to 60,004, so it is the width that refuses the
    // bitmap. The next call does the same for a height of 20,001 stored top-down.
    EXPECT_FALSE(decode(dib(20001, 1, 24, {}, std::string(60004, '\0')), &w, &h, &px));
    EXPECT_TRUE(px.empty());
    EXPECT_FALSE(decode(dib(1, -20001, 24, {}, std::string(4 * 20001, '\0')), &w, &h, &px));
    EXPECT_TRUE(px.empty());
    EXPECT_FALSE(decode(dib(2, 2, 24, {}, two_rows), &w, &h, &px, 3)) << "over the pixel budget";
    EXPECT_TRUE(px.empty());
    // Four pixels fit a budget of exactly 4, so the limit is inclusive.
    EXPECT_TRUE(decode(dib(2, 2, 24, {}, two_rows), &w, &h, &px, 4));
}

TEST(WmfDib, BitmapRecordsAndThePixelBudget) {
    const std::string red = rows24({{0xFF0000}});
    WmfWriter w;
    w.placeable(0, 0, 100, 100).stretch_dib(10, 20, 50, 0, dib(1, 1, 24, {}, red));
    // After the two words of the raster operation come source y and x, then height 30, width 40
    // and the destination y and x. That is where the 0.3 and 0.4 below come from.
    w.record(0x0940, words({0x20, 0xCC, 0, 0, 30, 40, 0, 0}) + dib(1, 1, 24, {}, red));  // DIBBITBLT, no bitmap size
    w.record(0x0F43, words({0x20, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0}));                      // no bitmap bytes
    const wmf::ParsedMetafile m = parse(w.bytes());
    ASSERT_EQ(m.commands.size(), 2u);
    const wmf::DrawCmd& img = m.commands[0];
    EXPECT_EQ(img.kind, wmf::kImageCmd);
    // The pointer is null for a command without pixels, so this has to stop the test before the
    // next line dereferences it.
    ASSERT_TRUE(m.commands.pixels_of(img));
    EXPECT_EQ(*m.commands.pixels_of(img), std::vector<uint32_t>{0xFFFF0000});
    EXPECT_FLOAT_EQ(img.image_x, 0.1f);
    EXPECT_FLOAT_EQ(img.image_y, 0.2f);
    EXPECT_FLOAT_EQ(img.image_w, 0.5f);
    EXPECT_FLOAT_EQ(img.image_h, 0.01f) << "height 0 takes the bitmap's";
    EXPECT_FLOAT_EQ(m.commands[1].image_w, 0.4f);
    EXPECT_FLOAT_EQ(m.commands[1].image_h, 0.3f);

    // A 1-bit 20000 × 20000 bitmap with all 50,000,000 bytes of rows is over the budget; only
    // that record is skipped.
    WmfWriter huge;
    // A row of 20,000 bits is 2,500 bytes and needs no padding. As no byte is missing, the
    // 400,000,000 pixels are the reason for the refusal.
    huge.placeable(0, 0, 100, 100).stretch_dib(0, 0, 100, 100, dib(20000, 20000, 1, {0, 0xFFFFFF}, std::string(50000000, '\xFF')));
    huge.rectangle(0, 0, 100, 100);
    const wmf::ParsedMetafile rest = parse(huge.bytes());
    ASSERT_TRUE(rest.ok);
    ASSERT_EQ(rest.commands.size(), 1u);
    EXPECT_EQ(rest.commands[0].kind, wmf::kPathCmd);

    // The budget is per metafile: two bitmaps of 6000 × 6000 do not both fit.
    const std::string half = dib(6000, 6000, 1, {0, 0xFFFFFF}, std::string(752 * 6000, '\0'));
    WmfWriter two;
    two.placeable(0, 0, 100, 100).stretch_dib(0, 0, 50, 50, half).stretch_dib(50, 50, 50, 50, half);
    const wmf::ParsedMetafile pair = parse(two.bytes());
    ASSERT_EQ(pair.commands.size(), 1u);
    EXPECT_EQ(pair.commands[0].image_width, 6000);
}

}  // namespace
}  // namespace kestova::calc::test

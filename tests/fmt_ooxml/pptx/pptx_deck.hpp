// One export that uses every record kind and every slot: three slides on a wide slide size, with
// text boxes (formatting, effects, bodies, links), shapes (geometry, extensions, a line off the
// slide), pictures with crops, a table, transitions, animations with a motion path, custom shows,
// notes, a notes master and document properties.
#pragma once

#include <string>

#include "kstv_fmt_ooxml.h"

namespace kstv::test::pptx {

// The constructor fills the arrays and write() exports them. Many records hold pointers to the
// strings and arrays of the same object (png, jpg, cells, show_a, show_b), so a Deck has to be
// used in place: the pointers in a copy would still lead to the source. Companion records match
// their element by position, so box_fx[1], geom[1] or exts[2], left zeroed, mean no extras for
// that element.
struct Deck {
    kstv_pptx_slide_size size{12192000, 6858000};

    kstv_pptx_box boxes[3]{};
    kstv_pptx_box_fx box_fx[3]{};
    kstv_pptx_box_body bodies[2]{};

    kstv_pptx_shape shapes[4]{};
    kstv_pptx_shape_geom geom[4]{};
    kstv_pptx_shape_ext exts[4]{};

    // The length 22 is the 8 bytes up to the second line feed plus the 14 of "-picture-bytes". It
    // has to change together with the text.
    std::string png = std::string("\x89PNG\r\n\x1a\n-picture-bytes", 22);
    std::string jpg = "JFIF-bytes";
    kstv_pptx_picture pictures[2]{};
    kstv_pptx_picture_crop crops[2]{};

    kstv_pptx_cell cells[6]{};
    kstv_pptx_table tables[1]{};

    kstv_pptx_slide slides[3]{};
    kstv_pptx_transition transitions[2]{};
    kstv_pptx_anim anims[3]{};
    int32_t show_a[2] = {0, 2};
    // Slide 7 does not exist in a deck of three, so this show refers past the end.
    int32_t show_b[1] = {7};
    kstv_pptx_custom_show shows[2]{};
    kstv_pptx_notes_master notes_master{1, "Head & er", "Foot", 1};
    kstv_pptx_meta_in meta{"T <&>", "Ana", "Subj", "k1, k2", "Desc", "es-ES"};

    Deck() {
        // The text mixes both kinds of line end and closes with one, and the font name and link
        // hold an ampersand that must be escaped in the XML.
        boxes[0] = {0, 0.1, 0.2, 0.5, 0.25, "a\r\nb\n", 24, 1, 0, 0, 0, 1, 0xFF112233u, "Arial & Co", 2,
                    "https://example.com/?a=1&b=2"};
        boxes[1] = {1, 0.05, 0.05, 0.9, 0.1, "Title <x>", 10.5, 0, 1, 2, 1, 0, 0, nullptr, 4, "#next"};
        boxes[2] = {2, 0.3, 0.3, 0.3, 0.3, "plain", 0, 0, 0, 0, 0, 0, 0, nullptr, 0, "#prev"};
        box_fx[0] = {1, 2.0, 3.0, 4.0, 0x80FF0000u, 0.3, -1.5, 0xFFFFFF00u, 1};
        box_fx[2] = {0, 0, 0, 0, 0, -0.25, 0, 0, 0};
        bodies[0] = {2, 3};
        bodies[1] = {1, 99};  // more columns than a body may have

        shapes[0] = {0, -0.1, 0.2, 1.3, 0.1, 0, 0xFF00FF00u, 0xFF0000FFu, 0.75};  // partly off the slide
        shapes[1] = {0, 0.5, 0.5, 0.2, 0.2, 1, 0xFFABCDEFu, 0, 0};
        shapes[2] = {1, 0.1, 0.8, 0.5, 0, 3, 0, 0xFF000000u, 2};
        shapes[3] = {1, 0.6, 0.6, 0.1, 0.1, 7, 0x00102030u, 0, 0};
        geom[0] = {5400000, 1, 0};
        geom[2] = {0, 0, 1};
        exts[0] = {0, 1, 0, 0, 0};
        exts[3] = {7, 2, 1, 3, 0};

        // The two extensions are spelled differently on purpose, one in capitals and one with a
        // leading dot. The writer has to bring both to a plain lower-case name.
        pictures[0] = {0, 0.6, 0.1, 0.3, 0.3, reinterpret_cast<const uint8_t*>(png.data()),
                       static_cast<int32_t>(png.size()), "PNG"};
        pictures[1] = {2, 0.0, 0.0, 0.25, 0.25, reinterpret_cast<const uint8_t*>(jpg.data()),
                       static_cast<int32_t>(jpg.size()), ".jpg"};
        crops[0] = {1000, 2000, 3000, 4000};

        cells[0] = {"Head", 1, 0xFFDDEEFFu, 0xFF808080u, 1};
        cells[1] = {"two\nlines", 0, 0, 0xFFFF0000u, 0};
        // A null text here and an empty one in cells[4] cover both ways a cell can be without
        // text.
        cells[2] = {nullptr, 0, 0, 0xFF808080u, 0};
        cells[3] = {"x & y", 0, 0, 0xFF808080u, 0};
        cells[4] = {"", 1, 0xFF00FF00u, 0xFF808080u, 1};
        cells[5] = {"last", 0, 0, 0xFF808080u, 0};
        // Two rows of three columns, which must match the six cells. On the wide slide each column
        // is 0.6 * 12192000 / 3 = 2438400 wide and each row 0.3 * 6858000 / 2 = 1028700 high.
        tables[0] = {1, 0.1, 0.3, 0.6, 0.3, 2, 3, cells};

        slides[0] = {0, 2, "Line 1\n\nLine 3"};
        slides[1] = {1, 1, nullptr};
        slides[2] = {2, 0, "x"};
        transitions[0] = {3, 400, 0, 0, nullptr, 1};
        transitions[1] = {0, 0, 5000, 1, "a&b", 0};

        anims[0] = {0, 0, 1, 0, 0, 750, 0, 4, 0, {}};
        anims[1] = {0, 1, 0, 2, 250, 1000, 3, 1, 3, {}};
        anims[1].path[0] = {0.1f, 0.2f};
        anims[1].path[1] = {0.5f, 0.25f};
        // Six decimals, so that rounding to five places shows: the export test expects 0.12346.
        anims[1].path[2] = {0.123456f, -0.5f};
        anims[2] = {1, 0, 1, 1, -20, 0, 1, 12, 0, {}};

        shows[0] = {"Short & sweet", show_a, 2};
        shows[1] = {nullptr, show_b, 1};
    }

    // Arms the export slots, writes through _geom, disarms.
    kstv_result write(const std::string& path, kstv_error* error) const {
        // The armed records reach the export beside its arguments, so arming has to come before
        // the call.
        kstv_pptx_export_motion_arm(transitions, 2, anims, 3, shows, 2);
        kstv_pptx_export_features_arm(bodies, 2, nullptr, 0, tables, 1, nullptr, 0, nullptr, 0);
        kstv_pptx_export_shape_ext_arm(exts, 4);
        // The result is kept in a variable so that the slots are disarmed after a failed export
        // too. Left armed, they could leak into a later export on the same thread.
        const kstv_result r = kstv_fmt_export_pptx_geom(path.c_str(), boxes, box_fx, 3, shapes, geom, 4, pictures,
                                                        crops, 2, slides, 3, 3, &size, &notes_master, &meta, error);
        kstv_pptx_export_motion_disarm();
        kstv_pptx_export_features_disarm();
        kstv_pptx_export_shape_ext_disarm();
        return r;
    }
};

}  // namespace kstv::test::pptx

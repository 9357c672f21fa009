// Builds the four-slide deck of what a deck holds beyond plain boxes, with pptxgenjs (a writer
// that shares no code with ours). Run by the interop test:
//   node make_pptxgenjs_rich_deck.mjs NODE_MODULES OUT.pptx PICTURE.png
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [modules, out, png] = process.argv.slice(2);
const require = createRequire(path.join(modules, "index.js"));
const PptxGenJS = require("pptxgenjs");

const pptx = new PptxGenJS();
pptx.layout = "LAYOUT_16x9"; // 10 x 5.625 inches
const dataUrl = (file, type) => `${type};base64,${readFileSync(file).toString("base64")}`;

// A layout carrying a footer band, a rule, a footer text and a logo.
pptx.defineSlideMaster({
  title: "BRANDED",
  background: { color: "FFFFFF" },
  objects: [
    { rect: { x: 0, y: 5.1, w: "100%", h: 0.525, fill: { color: "1F4E79" } } },
    { line: { x: 0.3, y: 0.9, w: 9.4, h: 0, line: { color: "C00000", width: 2 } } },
    { text: { text: "Kestova Ltd - confidential", options: { x: 0.3, y: 5.15, w: 6, h: 0.4, color: "FFFFFF", fontSize: 12 } } },
    { image: { x: 8.8, y: 0.1, w: 1, h: 0.75, data: dataUrl(png, "image/png") } },
  ],
});

// 1, on the branded layout: two linked runs among plain ones, a linked picture, a linked shape.
// Two sections: slides 1 and 2, then the rest; and an empty one at the end.
pptx.addSection({ title: "Opening" });
pptx.addSection({ title: "Details" });
pptx.addSection({ title: "Appendix" });
const s1 = pptx.addSlide({ masterName: "BRANDED", sectionTitle: "Opening" });
s1.addText(
  [
    { text: "Visit ", options: {} },
    { text: "our site", options: { hyperlink: { url: "https://example.com/site", tooltip: "Site" } } },
    { text: " or ", options: {} },
    { text: "mail us", options: { hyperlink: { url: "mailto:team@example.com" } } },
  ],
  { x: 0.5, y: 1.2, w: 8, h: 1, fontSize: 20 },
);
s1.addImage({ data: dataUrl(png, "image/png"), x: 0.5, y: 2.5, w: 2, h: 1.5, hyperlink: { url: "https://example.com/pic" } });
s1.addShape(pptx.ShapeType.rect, { x: 3, y: 2.5, w: 2, h: 1.5, fill: { color: "70AD47" }, hyperlink: { url: "https://example.com/shape" } });

// 2: a picture turned 45 degrees, one mirrored, one turned 90 degrees and flipped upside down.
const s2 = pptx.addSlide({ sectionTitle: "Opening" });
s2.addImage({ data: dataUrl(png, "image/png"), x: 0.5, y: 0.5, w: 3, h: 2, rotate: 45 });
s2.addImage({ data: dataUrl(png, "image/png"), x: 4, y: 0.5, w: 3, h: 2, flipH: true });
s2.addImage({ data: dataUrl(png, "image/png"), x: 4, y: 3, w: 3, h: 2, flipV: true, rotate: 90 });

// 3: a cell across two columns with red 2 pt sides, centred; a cell down two rows, anchored at
// the bottom with margins of its own.
const s3 = pptx.addSlide({ sectionTitle: "Details" });
const red = { type: "solid", pt: 2, color: "FF0000" };
s3.addTable(
  [
    [{ text: "Merged across", options: { colspan: 2, fill: { color: "FFC000" }, border: [red, red, red, red], valign: "middle" } }, { text: "C" }],
    [{ text: "Tall", options: { rowspan: 2, fill: { color: "DDEBF7" }, valign: "bottom", margin: [10, 10, 10, 20] } }, { text: "B2" }, { text: "C2" }],
    [{ text: "B3" }, { text: "C3" }],
  ],
  { x: 0.5, y: 0.5, w: 6, colW: [2, 2, 2], rowH: [0.6, 0.6, 0.6], fontSize: 14 },
);

// 4: paragraphs 12 pt apart before, 6 pt after, at 1.5 lines, in a box with insets of its own;
// exact 30 pt lines in a box with wide insets.
const s4 = pptx.addSlide({ sectionTitle: "Details" });
s4.addText(
  [
    { text: "First paragraph", options: { breakLine: true } },
    { text: "Second paragraph", options: { breakLine: true } },
    { text: "Third", options: {} },
  ],
  { x: 0.5, y: 0.5, w: 5, h: 3, fontSize: 18, paraSpaceBefore: 12, paraSpaceAfter: 6, lineSpacingMultiple: 1.5,
    margin: [20, 30, 10, 5], valign: "top", fill: { color: "EEEEEE" } },
);
s4.addText("Exact 30 pt lines in a box with wide insets", {
  x: 6, y: 0.5, w: 3.5, h: 3, fontSize: 14, lineSpacing: 30, margin: 36, valign: "top", fill: { color: "DDEBF7" },
});

// 5: a box double underlined and highlighted throughout; a box whose runs differ but are all
// double underlined.
const s5 = pptx.addSlide({ sectionTitle: "Details" });
s5.addText("Double and highlighted", { x: 0.5, y: 0.5, w: 6, h: 0.8, fontSize: 20, underline: { style: "dbl" }, highlight: "FFFF00" });
s5.addText(
  [
    { text: "Plain double ", options: { underline: { style: "dbl" } } },
    { text: "bold double", options: { bold: true, underline: { style: "dbl" } } },
  ],
  { x: 0.5, y: 1.5, w: 6, h: 0.8, fontSize: 20 },
);

await pptx.writeFile({ fileName: out });

// Builds the deck the PDF export test prints, with pptxgenjs (an outside presentation writer):
//   node make_pdf_fixture_deck.mjs NODE_MODULES OUT.pptx PICTURE.png PICTURE.jpg
// Slide 1: text in three scripts, a 3 x 3 table, an ellipse, a JPEG and a PNG picture.
// Slide 2: a long paragraph that has to wrap, and a rotated arrow.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [modules, out, png, jpeg] = process.argv.slice(2);
const require = createRequire(path.join(modules, "index.js"));
const PptxGenJS = require("pptxgenjs");

const pptx = new PptxGenJS();
pptx.layout = "LAYOUT_16x9"; // 10 x 5.625 inches
const dataUrl = (file, type) => `${type};base64,${readFileSync(file).toString("base64")}`;

const s1 = pptx.addSlide();
s1.addText("日本語 Ελληνικά", { x: 0.3, y: 0.2, w: 6, h: 0.6, fontSize: 24, fontFace: "Liberation Sans" });
s1.addTable(
  [
    [{ text: "R1C1", options: { fill: { color: "1F4E79" }, color: "FFFFFF" } }, { text: "R1C2" }, { text: "R1C3" }],
    [{ text: "R2C1" }, { text: "R2C2" }, { text: "R2C3" }],
    [{ text: "R3C1" }, { text: "R3C2" }, { text: "R3C3" }],
  ],
  { x: 0.3, y: 1.0, w: 4.5, h: 1.5, fontSize: 14, border: { type: "solid", color: "000000", pt: 1 } },
);
s1.addShape(pptx.ShapeType.ellipse, { x: 5.5, y: 1.0, w: 4, h: 2, fill: { color: "C00000" } });
s1.addImage({ data: dataUrl(jpeg, "image/jpeg"), x: 0.3, y: 3.0, w: 2.4, h: 1.8 });
s1.addImage({ data: dataUrl(png, "image/png"), x: 3.0, y: 3.0, w: 2.4, h: 1.8 });

const s2 = pptx.addSlide();
s2.addText(
  "This long paragraph has many words so that a four inch wide text box has to wrap it onto several " +
    "lines instead of letting it run past the right edge of the box and off the slide.",
  { x: 0.5, y: 0.5, w: 4, h: 3, fontSize: 18, valign: "top" },
);
s2.addShape(pptx.ShapeType.rightArrow, { x: 5, y: 1, w: 3, h: 1, fill: { color: "4472C4" }, rotate: 30 });

await pptx.writeFile({ fileName: out });

// Builds the eight-slide interchange deck with pptxgenjs, a presentation writer that shares no
// code with ours. Run by the interop test:
//   node make_pptxgenjs_deck.mjs NODE_MODULES OUT.pptx PICTURE.png PICTURE.jpg
// The two pictures are written by the test itself (our PNG encoder, our JPEG writer).
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [modules, out, png, jpeg] = process.argv.slice(2);
const require = createRequire(path.join(modules, "index.js"));
const PptxGenJS = require("pptxgenjs");

const pptx = new PptxGenJS();
pptx.layout = "LAYOUT_16x9"; // 10 x 5.625 inches
const dataUrl = (file, type) => `${type};base64,${readFileSync(file).toString("base64")}`;

// 1: a title.
pptx.addSlide().addText("Interchange deck", { x: 0.5, y: 0.4, w: 9, h: 1, fontSize: 36, bold: true });

// 2: two bullet levels, a numbered item, a red bold run and a long paragraph in a 5-inch box.
const s2 = pptx.addSlide();
s2.addText(
  [
    { text: "First level", options: { bullet: true, breakLine: true } },
    { text: "Second level", options: { bullet: true, indentLevel: 1, breakLine: true } },
    { text: "Numbered item", options: { bullet: { type: "number" }, breakLine: true } },
    { text: "Plain then ", options: {} },
    { text: "red bold", options: { bold: true, color: "FF0000", breakLine: true } },
  ],
  { x: 0.5, y: 0.3, w: 9, h: 2, fontSize: 18 },
);
s2.addText(
  "This long paragraph has many words so that a five inch wide text box has to wrap it onto several " +
    "lines instead of letting it run past the right edge of the box and off the slide.",
  { x: 0.5, y: 2.6, w: 5, h: 2.5, fontSize: 16, valign: "top" },
);

// 3: outlined rectangle, ellipse, rounded rectangle, dashed red line, text in a filled shape.
const s3 = pptx.addSlide();
s3.addShape(pptx.ShapeType.rect, { x: 0.4, y: 0.4, w: 2, h: 1.2, fill: { color: "DDEBF7" }, line: { color: "000000", width: 2 } });
s3.addShape(pptx.ShapeType.ellipse, { x: 2.8, y: 0.4, w: 2, h: 1.2, fill: { color: "70AD47" } });
s3.addShape(pptx.ShapeType.roundRect, { x: 5.2, y: 0.4, w: 2, h: 1.2, fill: { color: "FFC000" }, rectRadius: 0.2 });
s3.addShape(pptx.ShapeType.line, { x: 0.4, y: 2.2, w: 6, h: 0, line: { color: "FF0000", width: 4, dashType: "dash" } });
s3.addText("Inside a shape", {
  shape: pptx.ShapeType.rect, x: 0.4, y: 2.8, w: 3, h: 1.5, fill: { color: "1F4E79" }, color: "FFFFFF",
  valign: "middle", align: "center", fontSize: 20,
});

// 4: a PNG and a JPEG, on the JPEG as the slide's background.
const s4 = pptx.addSlide();
s4.background = { data: dataUrl(jpeg, "image/jpeg") };
s4.addImage({ data: dataUrl(png, "image/png"), x: 0.5, y: 0.5, w: 3, h: 2 });
s4.addImage({ data: dataUrl(jpeg, "image/jpeg"), x: 4, y: 0.5, w: 3, h: 2 });

// 5: a table with a white-on-blue header.
const header = { fill: { color: "1F4E79" }, color: "FFFFFF", bold: true };
pptx.addSlide().addTable(
  [
    [{ text: "Region", options: header }, { text: "Sales", options: header }],
    [{ text: "North" }, { text: "120" }],
    [{ text: "South" }, { text: "95" }],
  ],
  { x: 0.5, y: 0.5, w: 6, colW: [3, 3] },
);

// 6: a bar chart.
pptx.addSlide().addChart(
  pptx.ChartType.bar,
  [{ name: "Sales", labels: ["Q1", "Q2", "Q3", "Q4"], values: [4, 7, 5, 8] }],
  { x: 0.5, y: 0.5, w: 8, h: 4.5, barDir: "col", showLegend: true, showTitle: true, title: "Quarterly sales" },
);

// 7: Unicode text, a text box turned 30 degrees, a pale yellow background.
const s7 = pptx.addSlide();
s7.background = { color: "FFF2CC" };
s7.addText("Ñandú, café, Ελληνικά, 日本語", { x: 0.5, y: 0.5, w: 8, h: 1, fontSize: 24 });
s7.addText("Turned", { x: 3, y: 2.5, w: 3, h: 1, fontSize: 24, rotate: 30 });

// 8, hidden from the show, on a layout with a grey background of its own: paragraphs aligned left (by default), centre and right; a half-transparent
// fill; a triangle the file gives no outline; a line with a triangle at its start and an arrow at its end.
pptx.defineSlideMaster({ title: "GREY", background: { color: "E7E6E6" } });
const s8 = pptx.addSlide({ masterName: "GREY" });
s8.hidden = true;
s8.addText(
  [
    { text: "Left by default", options: { breakLine: true } },
    { text: "Centred", options: { align: "center", breakLine: true } },
    { text: "Right", options: { align: "right" } },
  ],
  { x: 0.5, y: 0.3, w: 6, h: 1.5, fontSize: 18 },
);
s8.addShape(pptx.ShapeType.rect, { x: 0.5, y: 2.2, w: 2, h: 1.2, fill: { color: "FF0000", transparency: 50 } });
s8.addShape(pptx.ShapeType.triangle, { x: 3, y: 2.2, w: 2, h: 1.2, fill: { color: "7030A0" } });
s8.addShape(pptx.ShapeType.line, {
  x: 0.5, y: 4, w: 5, h: 0, line: { color: "0000FF", width: 2, beginArrowType: "triangle", endArrowType: "arrow" },
});

await pptx.writeFile({ fileName: out });

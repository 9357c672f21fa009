// Builds the five-slide deck of sizes and places, with pptxgenjs (a writer that shares no code
// with ours). Run by the interop test:
//   node make_pptxgenjs_sizes_deck.mjs NODE_MODULES OUT.pptx
import { createRequire } from "node:module";
import path from "node:path";

const [modules, out] = process.argv.slice(2);
const require = createRequire(path.join(modules, "index.js"));
const PptxGenJS = require("pptxgenjs");

const pptx = new PptxGenJS();
pptx.layout = "LAYOUT_16x9";

// A named layout with a background of its own and a chart on it (check_saved_sizes_deck.py adds a
// table beside the chart).
pptx.defineSlideMaster({
  title: "GRID MASTER",
  background: { color: "FFF2CC" },
  objects: [{ chart: { type: "bar", data: [{ name: "S", labels: ["a", "b"], values: [1, 2] }], options: {} } }],
});

// 1: each paragraph with spacing of its own, in a box whose first paragraph has none.
const s1 = pptx.addSlide();
s1.addText(
  [
    { text: "Tight", options: { breakLine: true } },
    { text: "Spaced before", options: { breakLine: true, paraSpaceBefore: 18 } },
    { text: "Spaced after", options: { breakLine: true, paraSpaceAfter: 24 } },
    { text: "Double lines", options: { breakLine: true, lineSpacingMultiple: 2 } },
    { text: "Exact lines", options: { lineSpacing: 40 } },
  ],
  { x: 0.5, y: 0.5, w: 5, h: 4.5, fontSize: 16, valign: "top" },
);

// 2: columns 1, 2 and 3 inches wide, rows 0.4 and 1.2 inches high; cells with text centred at
// 20 pt in italics, and right-aligned.
const s2 = pptx.addSlide();
s2.addTable(
  [
    [{ text: "a", options: { align: "center", fontSize: 20, italic: true } }, { text: "b", options: { align: "right" } }, "c"],
    ["d", "e", "f"],
  ],
  { x: 0.5, y: 0.5, w: 6, colW: [1, 2, 3], rowH: [0.4, 1.2], fontSize: 12 },
);

// 3: legends below, above, left and none (the last chart stacked).
const s3 = pptx.addSlide();
const data = [
  { name: "One", labels: ["x", "y", "z"], values: [1, 2, 3] },
  { name: "Two", labels: ["x", "y", "z"], values: [3, 1, 2] },
];
s3.addChart(pptx.ChartType.bar, data, { x: 0.2, y: 0.2, w: 4.5, h: 2.5, showLegend: true, legendPos: "b" });
s3.addChart(pptx.ChartType.line, data, { x: 5, y: 0.2, w: 4.5, h: 2.5, showLegend: true, legendPos: "t" });
s3.addChart(pptx.ChartType.pie, [data[0]], { x: 0.2, y: 3, w: 4.5, h: 2.5, showLegend: true, legendPos: "l" });
s3.addChart(pptx.ChartType.bar, data, { x: 5, y: 3, w: 4.5, h: 2.5, showLegend: false, barGrouping: "stacked" });

// 4: on the named layout.
const s4 = pptx.addSlide({ masterName: "GRID MASTER" });
s4.addText("On the grid layout", { x: 0.5, y: 0.5, w: 5, h: 1 });

// 5: text that shrinks to its box, a box that grows to its text, and a box that does neither.
const s5 = pptx.addSlide();
s5.addText("Shrinks to fit its small box", { x: 0.5, y: 0.5, w: 2, h: 1, fontSize: 28, fit: "shrink" });
s5.addText("Grows", { x: 3, y: 0.5, w: 2, h: 1, fontSize: 20, fit: "resize" });
s5.addText("Stays", { x: 6, y: 0.5, w: 2, h: 1, fontSize: 20 });

await pptx.writeFile({ fileName: out });

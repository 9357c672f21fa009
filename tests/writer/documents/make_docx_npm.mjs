// Writes fixture B with npm `docx`, an independent writer, for the .docx round-trip test: an A4
// page, a footnote, a comment with its author, a PAGE field inside the header paragraph and a
// table whose second row has one cell over two columns.
//
// Usage: node make_docx_npm.mjs MODULES_DIR OUT.docx  (MODULES_DIR holds node_modules/docx)
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const [modules, out] = process.argv.slice(2);
const require = createRequire(join(modules, "node_modules", "x.js"));
const {
  Document, Packer, Paragraph, TextRun, Header, PageNumber, FootnoteReferenceRun, Table, TableRow, TableCell,
  CommentRangeStart, CommentRangeEnd, CommentReference,
} = require("docx");

const cell = (text, extra = {}) => new TableCell({ ...extra, children: [new Paragraph(text)] });
const doc = new Document({
  comments: {
    children: [{
      id: 0, author: "Ada Reviewer", initials: "AR", date: new Date("2026-01-02T03:04:05Z"),
      children: [new Paragraph({ children: [new TextRun("Check this figure")] })],
    }],
  },
  footnotes: { 1: { children: [new Paragraph("Source: internal sales figures.")] } },
  sections: [{
    properties: { page: { size: { width: 11906, height: 16838 } } },
    headers: {
      default: new Header({
        children: [new Paragraph({ children: [new TextRun("Page "), new TextRun({ children: [PageNumber.CURRENT] })] })],
      }),
    },
    children: [
      new Paragraph({ children: [new TextRun("Sales rose"), new FootnoteReferenceRun(1), new TextRun(" this quarter.")] }),
      new Paragraph({
        children: [new CommentRangeStart(0), new TextRun("Commented text"), new CommentRangeEnd(0),
                   new TextRun({ children: [new CommentReference(0)] })],
      }),
      new Table({
        rows: [
          new TableRow({ children: [cell("A1"), cell("B1"), cell("C1")] }),
          new TableRow({ children: [cell("A2-B2 merged", { columnSpan: 2 }), cell("C2")] }),
        ],
      }),
      new Paragraph("After the table."),
    ],
  }],
});
writeFileSync(out, await Packer.toBuffer(doc));

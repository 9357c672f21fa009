#!/usr/bin/python3
"""Writes doc_src.odt, the OpenDocument text form of doc_src.html, written by hand from the
OpenDocument 1.2 package and schema rules: the mimetype entry first and stored, a manifest, and
content.xml and styles.xml with the emphasis in automatic span styles, the headings as text:h,
the lists with list styles of their own, the table with a cell spanning two columns (and the
covered cell after it) and the centred line through an automatic paragraph style.

    /usr/bin/python3 make_doc_src_odt.py [output path]   (default: doc_src.odt beside this file)
"""
import os
import sys
import zipfile

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
      'office:version="1.2"')

MIMETYPE = 'application/vnd.oasis.opendocument.text'

MANIFEST = f'''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="{MIMETYPE}"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
'''

# The common styles: the default paragraph style, the headings (bold, as their look) and the
# table contents style the cells use.
STYLES = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles {NS}>
 <office:font-face-decls>
  <style:font-face style:name="Serif" svg:font-family="'DejaVu Serif'"/>
 </office:font-face-decls>
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
  <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard" style:class="text">
   <style:text-properties fo:font-size="14pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
    style:parent-style-name="Heading" style:default-outline-level="1" style:class="text">
   <style:text-properties fo:font-size="130%"/>
  </style:style>
  <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph"
    style:parent-style-name="Heading" style:default-outline-level="2" style:class="text">
   <style:text-properties fo:font-size="115%"/>
  </style:style>
  <style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph"
    style:parent-style-name="Standard" style:class="extra"/>
 </office:styles>
</office:document-styles>
'''

CONTENT = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document-content {NS}>
 <office:font-face-decls>
  <style:font-face style:name="Serif" svg:font-family="'DejaVu Serif'"/>
 </office:font-face-decls>
 <office:automatic-styles>
  <style:style style:name="Table1" style:family="table">
   <style:table-properties style:width="6in"/>
  </style:style>
  <style:style style:name="Table1.A" style:family="table-column">
   <style:table-column-properties style:column-width="2.5in"/>
  </style:style>
  <style:style style:name="Table1.B" style:family="table-column">
   <style:table-column-properties style:column-width="1.5in"/>
  </style:style>
  <style:style style:name="Table1.C" style:family="table-column">
   <style:table-column-properties style:column-width="2in"/>
  </style:style>
  <style:style style:name="Table1.A1" style:family="table-cell">
   <style:table-cell-properties fo:padding="0.04in" fo:border="0.5pt solid #000000"/>
  </style:style>
  <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="center"/>
  </style:style>
  <style:style style:name="T1" style:family="text">
   <style:text-properties fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="T2" style:family="text">
   <style:text-properties fo:font-style="italic"/>
  </style:style>
  <style:style style:name="T3" style:family="text">
   <style:text-properties style:text-underline-style="solid" style:text-underline-width="auto"
     style:text-underline-color="font-color"/>
  </style:style>
  <text:list-style style:name="L1">
   <text:list-level-style-bullet text:level="1" text:bullet-char="\u2022">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:margin-left="0.5in" fo:text-indent="-0.25in"/>
    </style:list-level-properties>
   </text:list-level-style-bullet>
  </text:list-style>
  <text:list-style style:name="L2">
   <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:margin-left="0.5in" fo:text-indent="-0.25in"/>
    </style:list-level-properties>
   </text:list-level-style-number>
  </text:list-style>
 </office:automatic-styles>
 <office:body>
  <office:text>
   <text:sequence-decls>
    <text:sequence-decl text:display-outline-level="0" text:name="Table"/>
   </text:sequence-decls>
   <text:h text:style-name="Heading_20_1" text:outline-level="1">Heading One</text:h>
   <text:h text:style-name="Heading_20_2" text:outline-level="2">Heading Two</text:h>
   <text:p text:style-name="Standard">This paragraph has <text:span text:style-name="T1">bold</text:span>, <text:span text:style-name="T2">italic</text:span> and <text:span text:style-name="T3">underlined</text:span> words. Accents: café, Ñandú, €5.</text:p>
   <text:list xml:id="list1" text:style-name="L1">
    <text:list-item><text:p text:style-name="Standard">First bullet</text:p></text:list-item>
    <text:list-item><text:p text:style-name="Standard">Second bullet</text:p></text:list-item>
   </text:list>
   <text:list xml:id="list2" text:style-name="L2">
    <text:list-item><text:p text:style-name="Standard">First number</text:p></text:list-item>
    <text:list-item><text:p text:style-name="Standard">Second number</text:p></text:list-item>
   </text:list>
   <table:table table:name="Table1" table:style-name="Table1">
    <table:table-column table:style-name="Table1.A"/>
    <table:table-column table:style-name="Table1.B"/>
    <table:table-column table:style-name="Table1.C"/>
    <table:table-row>
     <table:table-cell table:style-name="Table1.A1" office:value-type="string"><text:p text:style-name="Table_20_Contents">Name</text:p></table:table-cell>
     <table:table-cell table:style-name="Table1.A1" office:value-type="string"><text:p text:style-name="Table_20_Contents">Qty</text:p></table:table-cell>
     <table:table-cell table:style-name="Table1.A1" office:value-type="string"><text:p text:style-name="Table_20_Contents">Price</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell table:style-name="Table1.A1" office:value-type="string"><text:p text:style-name="Table_20_Contents">Widget</text:p></table:table-cell>
     <table:table-cell table:style-name="Table1.A1" office:value-type="string"><text:p text:style-name="Table_20_Contents">4</text:p></table:table-cell>
     <table:table-cell table:style-name="Table1.A1" office:value-type="string"><text:p text:style-name="Table_20_Contents">2.50</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell table:style-name="Table1.A1" table:number-columns-spanned="2" office:value-type="string"><text:p text:style-name="Table_20_Contents">Spanning two</text:p></table:table-cell>
     <table:covered-table-cell/>
     <table:table-cell table:style-name="Table1.A1" office:value-type="string"><text:p text:style-name="Table_20_Contents">9.99</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <text:p text:style-name="P1">Centred line.</text:p>
   <text:p text:style-name="Standard">Paragraph after the table.</text:p>
  </office:text>
 </office:body>
</office:document-content>
'''


def write(path):
    with zipfile.ZipFile(path, 'w') as z:
        # The mimetype comes first, stored, without extra fields, so the type reads at offset 38.
        info = zipfile.ZipInfo('mimetype', date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_STORED
        z.writestr(info, MIMETYPE)
        for name, text in (('META-INF/manifest.xml', MANIFEST), ('content.xml', CONTENT), ('styles.xml', STYLES)):
            entry = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            entry.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(entry, text.encode('utf-8'))


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    write(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'doc_src.odt'))

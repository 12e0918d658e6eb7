#!/usr/bin/env python3
"""Writes examples/sample.pptx: a small three-slide 16:9 presentation made from scratch, used by
the README's first command and by the tests. Run it again after changing the slides."""
import os
import zipfile

EMU = 914400  # per inch
W, H = 12192000, 6858000  # 13.333 x 7.5 inches

NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.presentationml'
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def rels(items):
    body = ''.join(f'<Relationship Id="rId{i}" Type="{REL}/{kind}" Target="{target}"/>'
                   for i, (kind, target) in enumerate(items, 1))
    return XML + f'<Relationships xmlns="{PKG}">{body}</Relationships>'


def text_box(shape_id, name, x, y, cx, cy, paragraphs, size, colour='1F2A44', bold=False, align='l'):
    runs = ''
    for text in paragraphs:
        b = ' b="1"' if bold else ''
        runs += (f'<a:p><a:pPr algn="{align}"/><a:r><a:rPr lang="en-US" sz="{size}"{b} dirty="0">'
                 f'<a:solidFill><a:srgbClr val="{colour}"/></a:solidFill>'
                 f'<a:latin typeface="Liberation Sans"/></a:rPr><a:t>{text}</a:t></a:r></a:p>')
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="{name}"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>'
            f'<p:spPr><a:xfrm><a:off x="{x}" y="{y}"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
            f'<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>'
            f'<p:txBody><a:bodyPr wrap="square" rtlCol="0"/><a:lstStyle/>{runs}</p:txBody></p:sp>')


def shape(shape_id, geometry, x, y, cx, cy, fill, line=None):
    ln = f'<a:ln w="25400"><a:solidFill><a:srgbClr val="{line}"/></a:solidFill></a:ln>' if line else '<a:ln><a:noFill/></a:ln>'
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="Shape {shape_id}"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
            f'<p:spPr><a:xfrm><a:off x="{x}" y="{y}"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'
            f'<a:prstGeom prst="{geometry}"><a:avLst/></a:prstGeom>'
            f'<a:solidFill><a:srgbClr val="{fill}"/></a:solidFill>{ln}</p:spPr></p:sp>')


def slide(shapes, background):
    tree = ('<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/>'
            '<a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>')
    bg = (f'<p:bg><p:bgPr><a:solidFill><a:srgbClr val="{background}"/></a:solidFill>'
          '<a:effectLst/></p:bgPr></p:bg>')
    return XML + f'<p:sld {NS}><p:cSld>{bg}<p:spTree>{tree}{"".join(shapes)}</p:spTree></p:cSld>' \
                 '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>'


SLIDES = [
    slide([shape(2, 'rect', 0, 0, W, 1100000, '2E6FBF'),
           text_box(3, 'Title', 600000, 250000, W - 1200000, 700000, ['Slidemint sample deck'], 4000, 'FFFFFF', True),
           text_box(4, 'Body', 600000, 1700000, W - 1200000, 3000000,
                    ['Three slides made for the README and the tests.',
                     'Each slide becomes one image file.',
                     'Text, shapes and colours exercise the whole pipeline.'], 2400)],
          'FFFFFF'),
    slide([text_box(2, 'Title', 600000, 300000, W - 1200000, 800000, ['Shapes and colours'], 3600, '1F2A44', True),
           shape(3, 'ellipse', 900000, 1600000, 2600000, 2600000, 'E4572E', '1F2A44'),
           shape(4, 'triangle', 4500000, 1600000, 2800000, 2600000, 'F3A712', '1F2A44'),
           shape(5, 'roundRect', 8300000, 1600000, 3000000, 2600000, '29335C', '1F2A44'),
           text_box(6, 'Caption', 600000, 5000000, W - 1200000, 700000,
                    ['Circle, triangle and rounded rectangle'], 2000, '555555', False, 'ctr')],
          'F7F4EA'),
    slide([shape(2, 'rect', 0, H - 900000, W, 900000, '2E6FBF'),
           text_box(3, 'Title', 600000, 400000, W - 1200000, 800000, ['Thank you'], 4400, '1F2A44', True),
           text_box(4, 'Body', 600000, 1800000, W - 1200000, 2400000,
                    ['slidemk -s -i sample.pptx -o out/sample.png',
                     'gives sample_0001.png, sample_0002.png and sample_0003.png.'], 2200)],
          'FFFFFF'),
]

THEME = XML + f'''<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Sample">
<a:themeElements>
<a:clrScheme name="Sample"><a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="1F2A44"/></a:dk2><a:lt2><a:srgbClr val="F7F4EA"/></a:lt2>
<a:accent1><a:srgbClr val="2E6FBF"/></a:accent1><a:accent2><a:srgbClr val="E4572E"/></a:accent2>
<a:accent3><a:srgbClr val="F3A712"/></a:accent3><a:accent4><a:srgbClr val="29335C"/></a:accent4>
<a:accent5><a:srgbClr val="669BBC"/></a:accent5><a:accent6><a:srgbClr val="A8C686"/></a:accent6>
<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme>
<a:fontScheme name="Sample"><a:majorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>
<a:minorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>
<a:fmtScheme name="Sample">
<a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst>
<a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="19050"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>
<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>
<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst>
</a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>'''

EMPTY_TREE = ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
              '<p:grpSpPr/></p:spTree></p:cSld>')
MASTER = XML + (f'<p:sldMaster {NS}>{EMPTY_TREE}'
                '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" '
                'accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" '
                'folHlink="folHlink"/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/>'
                '</p:sldLayoutIdLst></p:sldMaster>')
LAYOUT = XML + (f'<p:sldLayout {NS} type="blank" preserve="1">{EMPTY_TREE}'
                '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>')


def main():
    n = len(SLIDES)
    types = ''.join(f'<Override PartName="/ppt/slides/slide{i}.xml" ContentType="{CT}.slide+xml"/>'
                    for i in range(1, n + 1))
    content_types = XML + (
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        f'<Override PartName="/ppt/presentation.xml" ContentType="{CT}.presentation.main+xml"/>'
        f'<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="{CT}.slideMaster+xml"/>'
        f'<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="{CT}.slideLayout+xml"/>'
        '<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>'
        f'{types}</Types>')
    slide_ids = ''.join(f'<p:sldId id="{255 + i}" r:id="rId{i + 1}"/>' for i in range(1, n + 1))
    presentation = XML + (
        f'<p:presentation {NS}><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
        f'<p:sldIdLst>{slide_ids}</p:sldIdLst><p:sldSz cx="{W}" cy="{H}"/><p:notesSz cx="{H}" cy="{W}"/>'
        '</p:presentation>')
    presentation_rels = rels([('slideMaster', 'slideMasters/slideMaster1.xml')] +
                             [('slide', f'slides/slide{i}.xml') for i in range(1, n + 1)] +
                             [('theme', 'theme/theme1.xml')])
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'sample.pptx')
    fixed = (2024, 1, 1, 0, 0, 0)  # a fixed time stamp keeps the file the same on every run
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        def put(name, data):
            info = zipfile.ZipInfo(name, fixed)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
        put('[Content_Types].xml', content_types)
        put('_rels/.rels', XML + f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
            f'Type="{REL}/officeDocument" Target="ppt/presentation.xml"/></Relationships>')
        put('ppt/presentation.xml', presentation)
        put('ppt/_rels/presentation.xml.rels', presentation_rels)
        put('ppt/slideMasters/slideMaster1.xml', MASTER)
        put('ppt/slideMasters/_rels/slideMaster1.xml.rels',
            rels([('slideLayout', '../slideLayouts/slideLayout1.xml'), ('theme', '../theme/theme1.xml')]))
        put('ppt/slideLayouts/slideLayout1.xml', LAYOUT)
        put('ppt/slideLayouts/_rels/slideLayout1.xml.rels',
            rels([('slideMaster', '../slideMasters/slideMaster1.xml')]))
        put('ppt/theme/theme1.xml', THEME)
        for i, data in enumerate(SLIDES, 1):
            put(f'ppt/slides/slide{i}.xml', data)
            put(f'ppt/slides/_rels/slide{i}.xml.rels', rels([('slideLayout', '../slideLayouts/slideLayout1.xml')]))
    print(out)


if __name__ == '__main__':
    main()

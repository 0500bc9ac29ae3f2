#!/usr/bin/env python3
"""A second, independent reading of the rules by which Corvelle finds movies in a page.

It is deliberately written apart from the C++ scanner (flash/HtmlScanner.cpp, flash/UrlResolution.cpp)
and shares no code with it. Its output is the list of absolute movie URLs a page yields, in the order of
the found set. flash_tests compares the C++ scanner with the lists this script wrote into
tests/data/pages-expected/, one file per page, one URL per line, UTF-8.

Each candidate is read in the page's character set (a UTF-8 byte order mark, else the Content-Type
header's, else the page's <meta> declaration), and by the UTF-8-else-Windows-1252 rule where there is
none, Python has no codec for it, or the candidate is not valid in it.

Wide text is handled the way the program holds it, as UTF-16 code units: a Python str here holds one
character per code unit (characters beyond the first plane are kept as their surrogate pair), so
indexing, lengths and sorting all count and compare code units.

    scan_model.py PAGE ADDRESS [CHARSET]  prints the URLs one page yields as corvelle-cli scan lists
                                          them (CHARSET: the one its Content-Type header names)
    scan_model.py --write PAGES_DIR OUT_DIR BASE_ADDRESS
                                          writes OUT_DIR/<page>.txt for every page, scanned as BASE_ADDRESS<page>

The lists in tests/data/pages-expected/ come from:
    scan_model.py --write ../shared/testdata/pages tests/data/pages-expected http://example.com/site/pages/
    scan_model.py --write ../shared/testdata/pages tests/data/pages-expected/at-root http://example.com/
"""

import pathlib
import re
import sys

MIN_CANDIDATE_LENGTH = 12
PARENT_SCAN_LIMIT = 40
DELIMITERS = ('=', '"', "'")


# ---- narrow to wide ------------------------------------------------------------------------------

def _as_code_units(text):
    units = []
    for ch in text:
        code = ord(ch)
        if code < 0x10000:
            units.append(ch)
        else:
            code -= 0x10000
            units.append(chr(0xD800 + (code >> 10)))
            units.append(chr(0xDC00 + (code & 0x3FF)))
    return ''.join(units)


def _windows_1252_byte(byte):
    if 0x80 <= byte < 0xA0:
        try:
            return bytes([byte]).decode('cp1252')
        except UnicodeDecodeError:
            return chr(byte)  # the five holes of the code page stay as the C1 control of that number
    return chr(byte)


def widen(raw):
    """UTF-8 when the bytes are valid UTF-8 as a whole, else Windows-1252 byte by byte."""
    try:
        return _as_code_units(raw.decode('utf-8', errors='strict'))
    except UnicodeDecodeError:
        return ''.join(_windows_1252_byte(b) for b in raw)


# ---- the page's character set ------------------------------------------------------------------------

CHARSET_SCAN_LIMIT = 16384

# Labels read as browsers read them, where that differs from the codec of the same name.
CODEC_FOR_LABEL = {
    'ascii': 'cp1252', 'us-ascii': 'cp1252', 'iso-8859-1': 'cp1252', 'iso8859-1': 'cp1252',
    'iso_8859-1': 'cp1252', 'latin1': 'cp1252', 'l1': 'cp1252', 'x-cp1252': 'cp1252',
    'gb2312': 'gbk', 'gb_2312': 'gbk', 'gb_2312-80': 'gbk', 'csgb2312': 'gbk', 'x-gbk': 'gbk',
    'chinese': 'gbk',
    'shift_jis': 'cp932', 'shift-jis': 'cp932', 'sjis': 'cp932', 'x-sjis': 'cp932', 'ms_kanji': 'cp932',
    'csshiftjis': 'cp932', 'windows-31j': 'cp932',
    'x-euc-jp': 'euc_jp',
    'big5': 'big5hkscs', 'cn-big5': 'big5hkscs', 'x-x-big5': 'big5hkscs', 'csbig5': 'big5hkscs',
    'euc-kr': 'cp949', 'ks_c_5601-1987': 'cp949', 'korean': 'cp949', 'windows-949': 'cp949',
}

CHARSET_PARAMETER = re.compile(rb'charset\s*=\s*(?:"([^"]*)"|\'([^\']*)\'|([^;\s]*))', re.I)
META_TAG = re.compile(rb'<meta[\s/]([^>]*)>?', re.I)
ATTRIBUTE = re.compile(rb'([^\s/>=]+)(?:\s*=\s*(?:"([^"]*)"?|\'([^\']*)\'?|([^\s>]*)))?')


def charset_parameter(text):
    """The value after "charset=" in a Content-Type text; b'' without one."""
    for m in CHARSET_PARAMETER.finditer(text):
        quoted = m.group(1) if m.group(1) is not None else m.group(2)
        return quoted.strip(b' \t\r\n\f') if quoted is not None else m.group(3)
    return b''


def declared_charset(page):
    """The first <meta> declaration in the page's opening bytes, comments left out."""
    head = page[:CHARSET_SCAN_LIMIT]
    head = re.sub(rb'<!--.*?(-->|$)', lambda m: b' ' * len(m.group(0)), head, flags=re.S)
    for meta in META_TAG.finditer(head):
        attributes = {}
        for a in ATTRIBUTE.finditer(meta.group(1)):
            value = next((g for g in a.group(2, 3, 4) if g is not None), b'')
            attributes.setdefault(a.group(1).lower(), value)
        charset = attributes.get(b'charset', b'').strip(b' \t\r\n\f')
        if charset:
            return charset.decode('latin-1')
        if attributes.get(b'http-equiv', b'').strip().lower() == b'content-type':
            charset = charset_parameter(attributes.get(b'content', b''))
            if charset:
                return charset.decode('latin-1')
    return ''


def page_charset(header_charset, page):
    if page.startswith(b'\xef\xbb\xbf'):
        return 'utf-8'
    return header_charset.strip() or declared_charset(page)


def codec_for(charset):
    """A codec that keeps ASCII as ASCII for the label, or None."""
    label = charset.strip().lower()
    if not label:
        return None
    name = CODEC_FOR_LABEL.get(label, label)
    try:
        ascii_bytes = bytes(range(1, 0x80))
        if ascii_bytes.decode(name) != ascii_bytes.decode('ascii'):
            return None
    except (LookupError, UnicodeDecodeError):
        return None
    return name


def widen_in(raw, codec):
    """The candidate in the page's set; where that fails, or there is none, as widen() takes it."""
    if codec:
        try:
            return _as_code_units(raw.decode(codec, errors='strict'))
        except UnicodeDecodeError:
            pass
    return widen(raw)


def escape_field(raw):
    """A list field as corvelle-cli writes it: backslash, tab, newline and carriage return as C writes them,
    every other control byte as a backslash and three octal digits."""
    named = {0x5C: b'\\\\', 0x09: b'\\t', 0x0A: b'\\n', 0x0D: b'\\r'}
    out = bytearray()
    for byte in raw:
        if byte in named:
            out += named[byte]
        elif byte < 0x20 or byte == 0x7F:
            out += b'\\%03o' % byte
        else:
            out.append(byte)
    return bytes(out)


def to_utf8(units):
    return units.encode('utf-16-le', errors='surrogatepass').decode('utf-16-le', errors='replace').encode('utf-8')


# ---- cutting the page into tag texts ----------------------------------------------------------------

def tag_texts(text):
    """Yields every tag text in order, including the empty text the final, failing step gives."""
    position = 0
    while True:
        if position > len(text):
            yield b''
            return
        opening = text.find(b'<', position)
        if opening < 0:
            yield b''
            return
        closing = text.find(b'>', opening + 1)
        if closing < 0:
            yield b''
            return
        inner = text[opening + 1:closing]
        position = closing  # the next "<" is looked for from the ">" on
        if len(inner) >= 2 and b'"' in inner[-2:]:
            inner = inner[1:-1]
        yield inner


def swf_value(wide):
    """Every stretch that runs back from a ".swf" to the nearest delimiter, joined left to right.

    A ".swf" with no delimiter anywhere before it gives no stretch: the collection would run to the very
    start of the tag text, which holds the tag's name, a comment's dashes and the like, never a clean
    reference.
    """
    pieces = []
    end = len(wide)
    while end > 0:
        if end >= 4 and wide[end - 4:end] == '.swf':
            start = max(wide.rfind(d, 0, end) for d in DELIMITERS)
            if start < 0:
                break
            pieces.append(wide[start + 1:end])
            end = start
        else:
            end -= 1
    return ''.join(reversed(pieces))


# ---- resolution ------------------------------------------------------------------------------------

def site_root(address):
    out = ''
    i = 0
    while i < len(address):
        if address.startswith('//', i):
            out += '//'
            i += 2
        elif address[i] == '/':
            break
        else:
            out += address[i]
            i += 1
    return out


def page_directory(address):
    slash = address.rfind('/')
    if slash < 0:
        return ''
    # No path: the last "/" ends "http://" by length, or ends the first "//" (after any scheme).
    if slash + 1 == 7 or (slash >= 1 and address[slash - 1] == '/' and address.find('/') == slash - 1):
        return address + '/'
    return address[:slash + 1]


SCHEME = re.compile(r'[A-Za-z][A-Za-z0-9+.-]*:')


def combine(address, reference):
    """An absolute reference is one that opens with a scheme and its colon; a colon later on ("/web/2009/
    http://...", "a.swf?t=10:30") belongs to a relative one. A reference opening with "//" names a host
    and borrows the page's scheme, when the page has one."""
    if SCHEME.match(reference):
        return reference
    page_scheme = SCHEME.match(address)
    if reference.startswith('//') and page_scheme:
        return page_scheme.group(0) + reference
    if reference.startswith('/'):
        return site_root(address) + reference
    return page_directory(address) + reference


def is_parent_segment(text, k):
    """".." standing as a whole segment: nothing but a "/" (or an edge of the text) on either side."""
    return (text.startswith('..', k) and (k == 0 or text[k - 1] == '/')
            and (k + 2 == len(text) or text[k + 2] == '/'))


def first_parent_segment(text):
    return next((k for k in range(len(text) - 1) if is_parent_segment(text, k)), -1)


def lowest_climbable_slash(prefix):
    """Index of the leftmost "/" a climb may count: the path's first "/" when the prefix starts with a
    scheme and host ("x://host/..."), else 0. None when the prefix has a host and no path at all."""
    first = prefix.find('/')
    if first < 0 or not prefix.startswith('//', first):
        return 0
    root = prefix.find('/', first + 2)
    return None if root < 0 else root


def climb(prefix, rest):
    steps = 0
    while steps * 3 < PARENT_SCAN_LIMIT and is_parent_segment(rest, steps * 3):
        steps += 1
    if steps == 0:
        return prefix + rest
    floor = lowest_climbable_slash(prefix)
    slashes = [] if floor is None else [
        j for j in range(len(prefix) - 2, floor - 1, -1) if prefix[j] == '/'
    ]
    if len(slashes) >= steps:
        cut = slashes[steps - 1] + 1
    elif slashes:
        cut = slashes[-1] + 1  # not enough directories: stop at the site's root
    else:
        cut = len(prefix)
    return prefix[:cut] + rest[steps * 3:]


def has_lone_dot_slash(url):
    return any(url[k] == '.' and url[k + 1] == '/' and url[k - 1] != '.' for k in range(1, len(url) - 1))


def normalize(url):
    if has_lone_dot_slash(url):
        k = url.find('./')
        before, after = url[:k], url[k + 2:]
        return climb(before, after) if first_parent_segment(after) >= 0 else before + after
    k = first_parent_segment(url)
    if k >= 0:
        return climb(url[:k], url[k:])
    return url


def resolve(address, reference):
    return normalize(combine(address, reference))


# ---- the whole page ----------------------------------------------------------------------------------

def scan(address, page, header_charset=''):
    text = page.split(b'\0', 1)[0]
    codec = codec_for(page_charset(header_charset, text))
    found = set()
    for tag in tag_texts(text):
        if len(tag) < MIN_CANDIDATE_LENGTH or b'.swf' not in tag:
            continue
        value = swf_value(widen_in(tag, codec))
        if not value:
            continue  # resolving nothing would list the page's own folder
        url = resolve(address, value)
        if url:
            found.add(url)
    return sorted(found)  # one character per code unit, so this is the ordinal order of code units


def main(argv):
    if len(argv) in (2, 3) and argv[0] != '--write':
        header_charset = argv[2] if len(argv) == 3 else ''
        for url in scan(widen(argv[1].encode()), pathlib.Path(argv[0]).read_bytes(), header_charset):
            sys.stdout.buffer.write(escape_field(to_utf8(url)) + b'\n')
        return 0
    if len(argv) == 4 and argv[0] == '--write':
        pages, out, base = pathlib.Path(argv[1]), pathlib.Path(argv[2]), argv[3]
        out.mkdir(parents=True, exist_ok=True)
        for page in sorted(pages.glob('*.htm*')):
            urls = scan(widen((base + page.name).encode()), page.read_bytes())
            lines = [to_utf8(url) for url in urls]
            if any(b'\n' in line or b'\r' in line for line in lines):
                raise SystemExit(f'{page.name}: a URL holds a line break; the list format cannot hold it')
            (out / (page.name + '.txt')).write_bytes(b''.join(line + b'\n' for line in lines))
        return 0
    sys.stderr.write(__doc__)
    return 64


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

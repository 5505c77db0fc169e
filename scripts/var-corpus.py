#!/usr/bin/env python3
"""Builds project folders around hand-made and damaged var.xml files, for
scripts/compare-outputs.sh: the repository's sample projects and var.xml-like
fuzz seeds, then generated faults (missing attributes, bad numbers, tables
past 1400 rows, cut-off XML, other roots, entities, stray nodes) and seeded
random damage. Usage: var-corpus.py SOURCE_TREE OUT_FOLDER"""
import os
import random
import shutil
import sys

src, out = sys.argv[1], sys.argv[2]
if os.path.exists(out):
    shutil.rmtree(out)
os.makedirs(out)
sample = os.path.join(src, "tests/data/image/project")
PDO = open(os.path.join(sample, "pdo.xml"), "rb").read()
PARGEN = open(os.path.join(sample, "pargen.xml"), "rb").read()
ATTRS = ["Index", "IP_Add_B1", "IP_Add_B2", "IP_Add_B3", "IP_Add_B4",
         "Address_Word", "Quantity", "Read_Write", "Mnemonic"]
count = 0


def project(name, var, pdo=PDO, pargen=PARGEN, bank=None):
    """var None: no var.xml; a bytes value: its text."""
    global count
    count += 1
    folder = os.path.join(out, "%03d-%s" % (count, name))
    os.makedirs(os.path.join(folder, "bin"))
    for file, data in (("var.xml", var), ("pdo.xml", pdo), ("pargen.xml", pargen)):
        if data is not None:
            with open(os.path.join(folder, file), "wb") as f:
                f.write(data)
    if bank is not None:
        with open(os.path.join(folder, "bin", "bank.bin"), "wb") as f:
            f.write(bank)
    return folder


def row(i=0, **over):
    values = {"Index": str(0x2000 + i), "IP_Add_B1": "192", "IP_Add_B2": "168", "IP_Add_B3": "1",
              "IP_Add_B4": str(1 + i % 200), "Address_Word": str(100 + i), "Quantity": str(1 + i % 3),
              "Read_Write": str(i % 3), "Mnemonic": "V%d" % i}
    values.update(over)
    return "<row" + "".join(' %s="%s"' % (a, values[a]) for a in ATTRS if values.get(a) is not None) + "/>"


def table(rows, root="C_TO_Customer_Protocol", head=""):
    return (head + "<%s>" % root + "".join(rows) + "</%s>" % root).encode()


def rows(n, start=0, **over):
    return [row(i, **over) for i in range(start, start + n)]


# The repository's own samples and var.xml-like fuzz seeds.
for folder in ("tests/data/image/project", "tests/data/eds/project"):
    d = os.path.join(src, folder)
    read = lambda f: open(os.path.join(d, f), "rb").read() if os.path.exists(os.path.join(d, f)) else None
    project(folder.replace("/", "_"), read("var.xml"), read("pdo.xml") or PDO, read("pargen.xml") or PARGEN)
for sub in ("tests/data/documents", "fuzz/seeds/eds", "fuzz/seeds/table", "fuzz/seeds/xml"):
    d = os.path.join(src, sub)
    for f in sorted(os.listdir(d)):
        if f.startswith("var") or f.startswith("nodes"):
            project(sub.replace("/", "_") + "_" + f, open(os.path.join(d, f), "rb").read())
for f in sorted(os.listdir(os.path.join(src, "fuzz/seeds/compose"))):
    parts = open(os.path.join(src, "fuzz/seeds/compose", f), "rb").read().split(b"\0")
    part = lambda i: parts[i] if i < len(parts) else None
    project("fuzz_compose_" + f, part(0), part(1), part(2))

# Sizes and the 1400-row limit.
project("none", None)
project("empty-table", b"<C_TO_Customer_Protocol/>")
project("empty-file", b"")
project("blank-file", b"  \n\t ")
for n in (1, 3, 1399, 1400, 1401, 1500, 3000):
    project("rows-%d" % n, table(rows(n)))
project("rows-1400-with-comments", table([r + "<!-- c -->" for r in rows(1400)]))
project("rows-1399-comments-then-bad", table([r + "<!--c-->" for r in rows(1399)] + [row(1399, Quantity="x")]))
project("rows-1401-bad-last", table(rows(1400) + [row(1400, Index=None)]))
project("rows-1500-bad-1450", table(rows(1450) + [row(1450, Quantity="abc")] + rows(49, 1451)))
project("rows-2000-outside-range-1800", table(rows(1800) + [row(1800, Index="4096")] + rows(199, 1801)))
project("no-pdo", table(rows(3)), pdo=None)
project("no-pargen", table(rows(3)), pargen=None)
project("bank-same-name", table(rows(3)), bank=b"\x10\0\0\0")

# Each attribute missing, empty, not a number, at row 1 and row 4.
for a in ATTRS:
    for at in (0, 3):
        project("missing-%s-row%d" % (a, at + 1), table(rows(at) + [row(at, **{a: None})] + rows(2, at + 1)))
        project("empty-%s-row%d" % (a, at + 1), table(rows(at) + [row(at, **{a: ""})] + rows(2, at + 1)))
    for bad in ("abc", "0x", "$", "-1", "99999999999", "1.5", " 7", "0x1F", "$20", "1e3", "+5", "0010", "-2147483648", "4294967295"):
        project("value-%s-%s" % (a, bad.replace("$", "D").replace(" ", "_")), table(rows(2) + [row(2, **{a: bad})] + rows(2, 3)))
for index in ("0", "4096", "8191", "24575", "24576", "65535", "65536", "$1FFF", "$6000", "-8192"):
    project("index-" + index.replace("$", "D"), table(rows(2) + [row(2, Index=index)]))
for q in ("0", "254", "255", "256", "300", "-1"):
    project("quantity-" + q, table(rows(2) + [row(2, Quantity=q)]))
for rw in ("3", "-1", "256", "257"):
    project("access-" + rw, table(rows(2) + [row(2, Read_Write=rw)]))
project("duplicates", table(rows(3) + [row(0)] + [row(1)] + [row(1)]))
project("register-overflow", table([row(0, Address_Word="65535", Quantity="2")]))
project("address-texts", table([row(0, IP_Add_B1="x", IP_Add_B2="", IP_Add_B3="300", IP_Add_B4="0x10")]))
project("address-zero", table([row(0, IP_Add_B1="0", IP_Add_B2="0", IP_Add_B3="0", IP_Add_B4="0")]))
project("all-missing", table(["<row/>"] + rows(2)))
project("extra-attributes", table([row(0).replace("/>", ' Extra="1"/>')] + rows(2, 1)))

# Stray nodes and other shapes.
for name, node in (("comment", "<!-- c -->"), ("text", "text"), ("cdata", "<![CDATA[x]]>"), ("cdata-blank", "<![CDATA[ ]]>"),
                   ("pi", "<?pi data?>"), ("nbsp", "&#xA0;"), ("space-ref", "&#x20;"), ("other-element", '<foo Index="8192"/>'),
                   ("nested", '<row Index="8199" IP_Add_B1="1" IP_Add_B2="1" IP_Add_B3="1" IP_Add_B4="1" Address_Word="1" Quantity="1" Read_Write="1" Mnemonic="n"><x/></row>'),
                   ("blank", "\n  \t"), ("entity-text", "&amp;")):
    for at in (0, 2):
        project("stray-%s-at%d" % (name, at + 1), table(rows(at) + [node] + rows(3, at)))
for name, head in (("declaration", '<?xml version="1.0" encoding="UTF-8"?>'), ("comment", "<!-- head -->"),
                   ("pi", "<?tool x?>"), ("doctype", "<!DOCTYPE C_TO_Customer_Protocol>"),
                   ("declaration-doctype", '<?xml version="1.0"?><!DOCTYPE x>'), ("bom", "\ufeff"), ("blank", "\n\n ")):
    project("head-" + name, table(rows(3), head=head))
project("trailing-comment", table(rows(3)) + b"<!-- after -->")
project("root-other", table(rows(3), root="Other_Root"))
project("root-row", row(0).encode())
project("two-roots", table(rows(2)) + table(rows(2)))
for cut in (10, 40, 150, 300, 1000):
    project("truncated-%d" % cut, table(rows(5))[:cut])
project("truncated-1500", table(rows(1500))[:-200])
project("truncated-3000", table(rows(3000))[:-50])
project("entity-amp", table([row(0, Mnemonic="a&amp;b&lt;&#x41;&#65;")]))
project("entity-undeclared", table([row(0, Mnemonic="a&foo;b")]))
project("entity-declared", b'<!DOCTYPE C_TO_Customer_Protocol [<!ENTITY e "x">]>' + table([row(0, Mnemonic="&e;")]))
project("entity-in-number", table([row(0, Index="&#56;192")]))
project("mnemonic-unicode", table([row(0, Mnemonic="Température µ ☃ 𝄞")]))
project("mnemonic-long", table([row(0, Mnemonic="M" * 5000)]))
project("nul-byte", table(rows(2)).replace(b"V1", b"V\0"))
project("bad-utf8", table(rows(2)).replace(b"V1", b"V\xff"))
project("utf16", table(rows(2)).decode().encode("utf-16"))
project("many-attributes", table([row(0).replace("/>", "".join(' a%d="1"' % i for i in range(300)) + "/>")]))
project("deep", table(["<a>" * 70 + "</a>" * 70]))
project("var-is-folder", None)
os.makedirs(os.path.join(out, "%03d-var-is-folder" % count, "var.xml"))
project("var-dangling-link", None)
os.symlink("nowhere.xml", os.path.join(out, "%03d-var-dangling-link" % count, "var.xml"))
project("rows-20000", table(rows(20000)))
project("rows-20000-bad-19000", table(rows(19000) + [row(19000, Read_Write="rw")] + rows(999, 19001)))

# Seeded random damage of a valid table.
rng = random.Random(33)
base = table(rows(6))
for i in range(160):
    data = bytearray(base)
    for _ in range(rng.randint(1, 4)):
        op = rng.randrange(4)
        p = rng.randrange(len(data))
        if op == 0:
            del data[p:p + rng.randint(1, 12)]
        elif op == 1:
            data[p:p] = rng.choice([b"<", b">", b'"', b"&", b"/", b" ", b"=", b"<!--x-->", b"0", b"Index", b"x", b"\n"])
        elif op == 2:
            data[p] = rng.randrange(32, 127)
        else:
            q = rng.randrange(len(data))
            data[p:p] = data[q:q + rng.randint(1, 40)]
    project("random-%03d" % i, bytes(data))
print(count)

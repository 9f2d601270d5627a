#!/usr/bin/python3
# A second, independent reader of dBase tables for the tests: prints the table's version byte, its
# encoding, its fields and its live records (one line each, values tab-separated) as dbfread sees
# them. Exit 3 when dbfread is not installed (the calling test then skips with a message).
import sys

try:
    import dbfread
except ImportError:
    print("python3-dbfread is not installed", file=sys.stderr)
    sys.exit(3)


def text(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "T" if v else "F"
    if hasattr(v, "strftime"):
        return v.strftime("%Y%m%d")
    return str(v)


table = dbfread.DBF(sys.argv[1], char_decode_errors="strict")
out = sys.stdout
out.write("version=%02x\n" % table.header.dbversion)
out.write("encoding=%s\n" % table.encoding)
out.write("fields=%s\n" % ";".join("%s,%s,%d" % (f.name, f.type, f.length) for f in table.fields))
for record in table:
    out.write("\t".join(text(v) for v in record.values()) + "\n")

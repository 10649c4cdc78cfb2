#!/usr/bin/env python3
"""Turns src/script/commands.tsv into the C++ rows of the dispatcher's command table.

Usage: gen_cmdtable.py COMMANDS_TSV OUTPUT_INC

The output holds one ZOLVAK_COMMAND(key, "name", Kind, "group") line per command, in file
order. Unless the includer defines ZOLVAK_COMMAND first, each line expands to the brace row
{key, "name", CommandKind::Kind, "group"}, so that

    enum class CommandKind { Call, Inline, Direct, Wait };
    struct CommandRow { uint32_t key; const char* name; CommandKind kind; const char* group; };
    static const CommandRow kCommandRows[] = {
    #include "script/command_table.inc"
    };

builds the table. The file is checked as it is read: a malformed line, an unknown kind or a
repeated key stops the build with the file name and line number.
"""
import os
import re
import sys

KINDS = {"call": "Call", "inline": "Inline", "direct": "Direct", "wait": "Wait"}
KEY_RE = re.compile(r"0x[0-9A-F]{8}")
NAME_RE = re.compile(r"[a-z][a-z0-9_]*")
GROUP_RE = re.compile(r"[a-z][a-z0-9-]*")


def read_table(path):
    rows = []
    errors = []
    seen = {}
    with open(path, encoding="utf-8", newline="") as f:
        for number, line in enumerate(f, 1):
            if line.endswith("\n"):
                line = line[:-1]
            where = "%s:%d" % (path, number)
            if line == "" or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 4:
                errors.append("%s: expected 4 tab-separated fields, found %d" % (where, len(fields)))
                continue
            key, name, kind, group = fields
            if not KEY_RE.fullmatch(key):
                errors.append("%s: bad key %r (0x and 8 upper-case hex digits)" % (where, key))
            if not NAME_RE.fullmatch(name):
                errors.append("%s: bad name %r" % (where, name))
            if kind not in KINDS:
                errors.append("%s: bad kind %r (call, inline, direct or wait)" % (where, kind))
            if not GROUP_RE.fullmatch(group):
                errors.append("%s: bad group %r" % (where, group))
            if key in seen:
                errors.append("%s: key %s already used on line %d" % (where, key, seen[key]))
            seen[key] = number
            rows.append((key, name, kind, group))
    return rows, errors


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_cmdtable.py COMMANDS_TSV OUTPUT_INC\n")
        return 2
    source, target = argv[1], argv[2]
    try:
        rows, errors = read_table(source)
    except OSError as e:
        sys.stderr.write("gen_cmdtable: cannot read %s: %s\n" % (source, e.strerror))
        return 1
    if errors:
        for e in errors:
            sys.stderr.write("gen_cmdtable: %s\n" % e)
        return 1
    out = [
        "// Generated from src/script/commands.tsv by tools/cmdtable/gen_cmdtable.py; do not edit.",
        "// %d commands. Include inside an array initializer; see the generator for the row form."
        % len(rows),
        "#ifndef ZOLVAK_COMMAND",
        "#define ZOLVAK_COMMAND(key, name, kind, group) {key, name, CommandKind::kind, group},",
        "#endif",
    ]
    for key, name, kind, group in rows:
        out.append('ZOLVAK_COMMAND(%su, "%s", %s, "%s")' % (key, name, KINDS[kind], group))
    out.append("#undef ZOLVAK_COMMAND")
    text = "\n".join(out) + "\n"
    directory = os.path.dirname(target)
    if directory:
        os.makedirs(directory, exist_ok=True)
    # Rewrite only on a change so that the engine is not rebuilt for a comment edit.
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    tmp = target + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

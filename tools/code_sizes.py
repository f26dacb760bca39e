#!/usr/bin/env python3
"""Lists the C++ files of a tree over a line limit and the functions over a length limit.

Functions are found by matching braces after comments, strings and preprocessor lines are
blanked out: a brace that follows a parameter list at namespace or class level opens a function
body, and everything up to its closing brace counts, lambdas written inside it included (a
registration that defines many handlers inline is as long to read as its lines say).

Usage: tools/code_sizes.py [--file-lines N] [--function-lines N] [--all] [--skip GLOB] DIR...
"""
import argparse
import fnmatch
import os
import re
import sys

CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype",
           "alignof", "static_assert", "noexcept", "requires", "co_return"}
SCOPES = re.compile(r"\b(namespace|class|struct|union|enum)\b")


def blank_out(text):
    """The text with comments, string and character literals and preprocessor lines turned
    into spaces, lines kept where they were."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # a directive runs to the end of its line, continued lines included
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                close = ")" + m.group(1) + '"'
                end = text.find(close, i + m.end())
                end = n if end < 0 else end + len(close)
                out.append(re.sub(r"[^\n]", " ", text[i:end]))
                i = end
                continue
        if c in "\"'":
            # a digit separator (1'000) is not a character literal
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
            continue
        out.append(c)
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out)


def function_name(header):
    """The name of the function whose header (text before its body's brace) this is, or None."""
    header = header.strip()
    if not header or SCOPES.search(header.split("(")[0]):
        return None
    # drop a constructor's member initialisers: `X::X(int a) : a_(a), b_{} `
    depth = 0
    cut = len(header)
    for k, ch in enumerate(header):
        if ch in "(<[":
            depth += 1
        elif ch in ")>]":
            depth -= 1
        elif ch == ":" and depth == 0 and header[k - 1:k + 1] != "::" and header[k:k + 2] != "::":
            cut = k
            break
    head = header[:cut].strip()
    head = re.sub(r"(\s*(const|noexcept|override|final|mutable|&|&&)\s*)*$", "", head)
    head = re.sub(r"\s*->\s*[\w:<>,&*\s]+$", "", head)
    if not head.endswith(")"):
        return None
    depth = 0
    for k in range(len(head) - 1, -1, -1):
        if head[k] == ")":
            depth += 1
        elif head[k] == "(":
            depth -= 1
            if depth == 0:
                before = head[:k].rstrip()
                break
    else:
        return None
    m = re.search(r"((?:[\w~]+::)*(?:operator\s*\S+|~?\w+))$", before)
    if not m:
        return None
    name = m.group(1)
    if name.split("::")[-1] in CONTROL or "=" in before.replace("operator=", "").replace("==", ""):
        return None
    return name


def functions(text):
    """(name, first line, line count) of each function body of a file's text."""
    src = blank_out(text)
    found = []
    stack = []  # one entry per open brace: function name or None
    header_start = 0
    for i, ch in enumerate(src):
        if ch == "{":
            inside = any(s is not None for s in stack)
            name = None if inside else function_name(src[header_start:i])
            stack.append((name, i) if name else None)
            header_start = i + 1
        elif ch == "}":
            if stack:
                top = stack.pop()
                if top is not None:
                    name, start = top
                    first = src.count("\n", 0, start) + 1
                    last = src.count("\n", 0, i) + 1
                    header_line = src.rfind("\n", 0, start)
                    found.append((name, first, last - first + 1))
            header_start = i + 1
        elif ch == ";":
            header_start = i + 1
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dirs", nargs="+")
    ap.add_argument("--file-lines", type=int, default=600)
    ap.add_argument("--function-lines", type=int, default=80)
    ap.add_argument("--skip", action="append", default=[], help="path glob left out (repeatable)")
    ap.add_argument("--top", type=int, default=0, help="also list the N largest files and functions")
    args = ap.parse_args()

    files, funcs = [], []
    for root in args.dirs:
        for dirpath, _, names in os.walk(root):
            for nm in sorted(names):
                if not nm.endswith((".cpp", ".hpp", ".h", ".cc")):
                    continue
                path = os.path.join(dirpath, nm)
                if any(fnmatch.fnmatch(path, g) for g in args.skip):
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                files.append((text.count("\n"), path))
                funcs += [(length, path, first, name) for name, first, length in functions(text)]
    files.sort(key=lambda t: (-t[0], t[1]))
    funcs.sort(key=lambda t: (-t[0], t[1], t[2]))

    long_files = [f for f in files if f[0] > args.file_lines]
    long_funcs = [f for f in funcs if f[0] > args.function_lines]
    print(f"files over {args.file_lines} lines: {len(long_files)}")
    for lines, path in long_files:
        print(f"  {lines:6d}  {path}")
    print(f"functions over {args.function_lines} lines: {len(long_funcs)}")
    for length, path, first, name in long_funcs:
        print(f"  {length:6d}  {path}:{first}  {name}")
    if args.top:
        print(f"largest {args.top} files:")
        for lines, path in files[:args.top]:
            print(f"  {lines:6d}  {path}")
        print(f"longest {args.top} functions:")
        for length, path, first, name in funcs[:args.top]:
            print(f"  {length:6d}  {path}:{first}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

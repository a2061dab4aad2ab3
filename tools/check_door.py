#!/usr/bin/env python3
"""Fails when code under src/ asks the system directly what a path is or what
a folder holds, instead of through the one door in src/fs/, where a failed
look-up can never be read as "not there".

usage: tools/check_door.py [root]   (root: the repository, by default this one)
"""
import pathlib
import re
import sys

# Where asking the system directly is the job.
DOOR = "src/fs/"

# Files that need a system call of their own, each with its reason.
ALLOWED = {
    "src/platform/linux/web_process/file_answer.cpp":
        "runs in the web view's own process, which loads none of the core's libraries",
}

LOOK_UP = "fs::look_up / fs::look_up_at / fs::look_up_fd (src/fs/look_up.h)"
LISTING = "fs::FolderEntries (src/fs/folder_entries.h), or fs::folder_lists for one name"
INSTEAD = {
    **{name: LOOK_UP for name in (
        "stat", "lstat", "fstat", "fstatat", "stat64", "lstat64", "fstat64", "fstatat64",
        "statx", "access", "faccessat", "faccessat2", "euidaccess", "eaccess")},
    **{name: LISTING for name in (
        "opendir", "fdopendir", "readdir", "readdir64", "readdir_r", "scandir", "scandirat")},
}
FILESYSTEM_INSTEAD = {
    **{name: LOOK_UP for name in (
        "exists", "is_directory", "is_regular_file", "is_symlink", "status", "symlink_status",
        "file_size", "is_empty", "is_fifo", "is_other")},
    **{name: LISTING for name in ("directory_iterator", "recursive_directory_iterator")},
}
# Found by argument-dependent lookup on a std::filesystem::path without a qualifier.
UNQUALIFIED = ("exists", "is_directory", "is_regular_file", "is_symlink", "symlink_status")

SYSTEM_CALL = re.compile(r"(?<![\w.>:])(?:::)?(" + "|".join(INSTEAD) + r")\s*\(")
ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std\s*::\s*filesystem\s*;")
USING = re.compile(r"\busing\s+namespace\s+(?:::)?std\s*::\s*filesystem\b")
ADL_CALL = re.compile(r"(?<![\w.>:])(" + "|".join(UNQUALIFIED) + r")\s*\(")


def blank_comments_and_literals(text):
    """The text with comments, strings and characters blanked, lines kept."""
    out = []
    i, n = 0, len(text)

    def blank(chunk):
        out.append(re.sub(r"[^\n]", " ", chunk))

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(text[i:end])
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(text[i:end])
            i = end
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and not (
                i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append("R")
            blank(text[i + 1:end])
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def findings(relative, text):
    code = blank_comments_and_literals(text)
    qualifiers = [r"std\s*::\s*filesystem"] + [re.escape(a) for a in ALIAS.findall(code)]
    qualified = re.compile(r"(?<![\w:])(?:::)?(?:" + "|".join(qualifiers) + r")\s*::\s*(" +
                           "|".join(FILESYSTEM_INSTEAD) + r")\b")
    found = []
    for number, line in enumerate(code.split("\n"), start=1):
        for match in SYSTEM_CALL.finditer(line):
            found.append((number, match.group(1), INSTEAD[match.group(1)]))
        for match in qualified.finditer(line):
            name = match.group(1)
            found.append((number, "std::filesystem::" + name, FILESYSTEM_INSTEAD[name]))
        for match in ADL_CALL.finditer(line):
            name = match.group(1)
            found.append((number, name + ", unqualified", FILESYSTEM_INSTEAD[name]))
        if USING.search(line):
            found.append((number, "using namespace std::filesystem", LOOK_UP))
    return [f"{relative}:{number}: asks the system directly ({call}); use {instead}"
            for number, call, instead in found]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent)
    problems = []
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".cpp", ".cc", ".h", ".hpp") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        if relative.startswith(DOOR) or relative in ALLOWED:
            continue
        problems += findings(relative, path.read_text(encoding="utf-8", errors="replace"))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"==> {len(problems)} direct look-up(s) outside {DOOR}: a failure there can be "
              "read as \"not there\"", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Splits one folder's test files, or a library's sources, into groups that can be compiled as one
source each.

    test_groups.py MAX_FILES FILE...

Prints one group a line, its files separated by "|". Files compiled together share one
translation unit, so two of them must not both declare a name at namespace scope (helpers in
anonymous namespaces, constants, fixtures, macros). The house style writes namespace contents
at column 0, so every declaration that could clash starts a line; the reading is deliberately
coarse: a name it wrongly takes for a declaration only makes one more group. A qualified name
("OVCalendar::Format") defines what a header declared, so it declares nothing here; a
using-declaration ("using Names::Format;") does declare its last name. Two files are
also kept apart when one uses a name the other declares, in its own text or in a header it
includes, since the declaration placed first would be found in place of the intended one. One
exception: a using-declaration may be repeated for the same entity, so two files that both name
"Format" only through "using Names::Format;", spelled alike, share it; a file that uses the name
without that line, or declares it otherwise, is still kept apart from them. A file with a
using-directive for a namespace of its own (other than std) joins only files with the same
directives, since the names it brings in are not read here.
"""

import functools
import re
import sys
from pathlib import Path

SKIP_PREFIXES = ("TEST", "TYPED_TEST", "REGISTER_TYPED_TEST", "INSTANTIATE_TEST", "template", "extern",
                 "public:", "private:", "protected:", "static_assert")
KEYWORDS = {"const", "constexpr", "static", "inline", "auto", "void", "int", "bool", "char", "unsigned",
            "long", "short", "double", "float", "struct", "class", "enum", "union", "typename", "operator",
            "return", "if", "for", "while", "switch", "case", "default", "else", "do", "final", "override"}
DELIMITERS = "(={[;"


def declared_names(text):
    """The names a file declares at namespace scope, its using-directives, its namespace aliases,
    and the names it declares only by using-declarations, each with the name it brings in."""
    names = set()
    directives = set()
    aliases = {}
    brought = {}  # name: the qualified names its using-declarations bring in
    lines = text.splitlines()
    code_lines = None
    in_comment = False
    for index, line in enumerate(lines):
        if in_comment:
            in_comment = "*/" not in line
            continue
        if line.startswith("/*"):
            in_comment = "*/" not in line
            continue
        if not line or line[0] in " \t}{/)*\"'":
            continue
        stripped = line.strip()
        if stripped.startswith("#define"):
            parts = re.split(r"[\s(]", stripped[len("#define"):].strip(), maxsplit=1)
            names.add(parts[0])
            continue
        if stripped.startswith("#"):
            continue
        match = re.match(r"TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)", stripped)
        if match:
            names.add(match.group(1) + "." + match.group(2))
            continue
        match = re.match(r"INSTANTIATE_TEST_SUITE_P\(\s*(\w*)\s*,\s*(\w+)", stripped)
        if match:
            names.add("instantiate " + match.group(1) + "/" + match.group(2))
            continue
        match = re.match(r"using\s+namespace\s+([\w:]+)", stripped)
        if match:
            if match.group(1) != "std" and not match.group(1).startswith("std::"):
                directives.add(match.group(1))
            continue
        match = re.match(r"namespace\s+(\w+)\s*=\s*([\w:]+)", stripped)
        if match:  # an alias may be declared again for the same namespace, so it is read apart
            aliases[match.group(1)] = match.group(2).lstrip(":")
            continue
        if stripped.startswith("namespace"):
            continue
        if stripped.startswith(SKIP_PREFIXES):
            continue
        match = re.match(r"using\s+((?:::\s*)?\w+(?:\s*::\s*\w+)*\s*::\s*(\w+))\s*;", stripped)
        if match:
            target = re.sub(r"\s+", "", match.group(1)).lstrip(":")
            if code_lines is None:
                code_lines = code_only(text).splitlines()
            # Written before the line, the name may mean something else; another file's line
            # placed first would change that.
            if re.search(r"\b" + match.group(2) + r"\b", "\n".join(code_lines[:index])):
                target = None
            brought.setdefault(match.group(2), set()).add(target)
            continue
        match = re.match(r"(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)",
                         stripped)
        if match:
            names.add(match.group(1))
            continue
        match = re.match(r"([A-Z][A-Z0-9_]+)\(\s*(\w+)", stripped)  # a macro that defines, e.g. MATCHER_P
        if match:
            names.add(match.group(2))
            continue
        # A variable or function: the last name before the first delimiter, the next line joined
        # when the declaration breaks before it.
        head = stripped
        if not any(c in head for c in DELIMITERS) and index + 1 < len(lines):
            head += " " + lines[index + 1].strip()
        # A qualified name ("OVCalendar::Format", "Names::kDay") defines a member or a namespace's
        # function declared elsewhere: it adds no name that lookup could find in another file.
        operator = re.search(r"(::\s*)?\boperator\s*([^\s(]+|\(\))", head)
        if operator:
            if not operator.group(1):
                names.add("operator" + operator.group(2))
            continue
        cut = min((head.find(c) for c in DELIMITERS if c in head), default=len(head))
        if not stripped.startswith("using") and re.search(r"::\s*~?\s*\w+\s*$", head[:cut]):
            continue
        words = [w for w in re.findall(r"[A-Za-z_]\w*", head[:cut]) if w not in KEYWORDS]
        if words:
            names.add(words[-1])
    # A name declared otherwise too, or brought in from two places, is read as any other.
    for name, targets in list(brought.items()):
        if name in names or len(targets) > 1 or None in targets:
            names.add(name)
            del brought[name]
    return names, frozenset(directives), aliases, {name: targets.pop() for name, targets in brought.items()}


def used_names(path):
    """Every name written in a file and in the headers it includes with quotes, found beside it
    or from a folder above it (the checkout's root): a header parsed after another file's
    declaration sees that declaration too."""
    tokens = set()
    for current in included_files(path):
        tokens |= file_tokens(current)
    return tokens


def read_text(path):
    return path.read_text(encoding="utf-8", errors="replace")


# A folder's files include the same headers over and over, and configure runs this script for
# every folder of both builds: what is read from a text is kept by the text, so a file written
# again between two calls is read afresh.
def file_tokens(path):
    return text_tokens(read_text(path))


@functools.lru_cache(maxsize=None)
def text_tokens(text):
    return frozenset(re.findall(r"[A-Za-z_]\w*", text))


def apart(group, names, aliases, brought, tokens, headers):
    """Whether a file shares no name with a group: neither declares what the other declares or
    uses (a name used in one file would otherwise find the other's declaration first). A name
    both bring in by the same using-declaration, and neither declares otherwise, is shared: each
    finds the one entity it names itself. A header only one side includes is parsed after the
    other side's line, so it must not write the name."""
    _, group_names, _, group_aliases, group_brought, group_tokens, group_headers = group
    same_aliases = {alias for alias, target in aliases.items() if group_aliases.get(alias) == target}
    shared = {name for name, target in brought.items() if group_brought.get(name) == target}
    if shared:
        for header in headers ^ group_headers:
            shared -= file_tokens(header)
    names = names | (set(brought) - shared)
    group_names = group_names | (set(group_brought) - shared)
    if (group_names & names) or (group_names & tokens) or (names & group_tokens):
        return False
    if (set(aliases) - same_aliases) & group_tokens or (set(group_aliases) - same_aliases) & tokens:
        return False
    return True


def groups(files, max_files):
    read = []
    for path in files:
        with open(path, encoding="utf-8") as source:
            headers = set(included_files(path)[1:])
            read.append((path, *declared_names(source.read()), used_names(path), headers))
    result = []  # [files, names, directives, aliases, brought, tokens, headers]
    for path, names, directives, aliases, brought, tokens, headers in read:
        for group in result:
            if len(group[0]) < max_files and group[2] == directives and apart(group, names, aliases, brought, tokens,
                                                                                  headers):
                group[0].append(path)
                group[1] |= names
                group[3].update(aliases)
                group[4].update(brought)
                group[5] |= tokens
                group[6] |= headers
                break
        else:
            result.append([[path], set(names), directives, dict(aliases), dict(brought), set(tokens), set(headers)])
    return [group[0] for group in result]


def included_files(path):
    """A file and the headers it includes with quotes, each found beside the file including it or
    in a folder above it (the checkout's root)."""
    found = []
    seen = set()
    pending = [Path(path).resolve()]
    while pending:
        current = pending.pop()
        if current in seen:
            continue
        seen.add(current)
        found.append(current)
        pending.extend(quoted_includes(current))
    return found


def quoted_includes(current):
    """The headers one file includes with quotes, in the order written, each found beside it or in a
    folder above it."""
    found = []
    for include in included_names(read_text(current)):
        for folder in current.parents:
            candidate = folder / include
            if candidate.is_file():
                found.append(candidate.resolve())
                break
    return found


@functools.lru_cache(maxsize=None)
def included_names(text):
    return tuple(re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M))


def code_only(text):
    """The text with comments, string and character literals blanked, lines kept."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s"]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                         r"(?<![\w'])'(?:\\.|[^'\\\n])*'", re.S)
    return pattern.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def outside_anonymous(text):
    """The lines of a file that lie at namespace scope outside every anonymous namespace, the
    others blank: what another object of the same program could meet at link time."""
    kept = []
    stack = []  # "anonymous", "named" or "other", one per open brace
    for line, code in zip(text.splitlines(), code_only(text).splitlines()):
        kept.append(line if all(kind == "named" for kind in stack) else "")
        stripped = code.strip()
        for char in code:
            if char == "{":
                if re.match(r"(inline\s+)?namespace\s*\{", stripped):
                    stack.append("anonymous")
                elif re.match(r"(inline\s+)?namespace\s+[\w:]+\s*\{", stripped):
                    stack.append("named")
                else:
                    stack.append("other")
            elif char == "}" and stack:
                stack.pop()
    return "\n".join(kept)


def linked_names(path):
    """What a file's object may share with another object of one program: the names declared
    outside anonymous namespaces, in the file or the headers it includes, each with the file
    that declares it, and the test suites its tests join. A header's names are the same
    declaration in every object that includes it; one name declared by two files may be two
    different things (and the linker keeps one copy of an inline function or class member)."""
    names = {}
    for current in included_files(path):
        for name in linked_declarations(read_text(current)):
            names.setdefault(name, set()).add(str(current))
    source = read_text(Path(path).resolve())
    suites = set(re.findall(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*(\w+)", source, re.M))
    suites |= {"instantiate " + prefix for prefix in
               re.findall(r"^\s*INSTANTIATE_(?:TYPED_)?TEST_SUITE_P\(\s*(\w*)\s*,", source, re.M)}
    return names, suites


@functools.lru_cache(maxsize=None)
def linked_declarations(source):
    """The names a file's text declares outside anonymous namespaces (linked_names)."""
    text = outside_anonymous(source)
    lines = []
    for line in text.splitlines():
        # Macros and using-declarations stay in their own object; a template's name is read
        # from the rest of its line.
        if line.startswith(("#", "using")):
            line = ""
        # A declaration that defines nothing (a class named ahead, a function's prototype)
        # is the same in every object, whichever file writes it.
        if line.rstrip().endswith(";") and not re.search(r"[{=]", line):
            line = ""
        line = re.sub(r"^template\s*<[^{;]*?>\s*(?=\w)", "", line)
        lines.append(line)
    declared, _, _, _ = declared_names("\n".join(lines))
    return frozenset(declared)


def programs(groups_of_files):
    """Joins groups (one object each) into test programs: a group joins the first program with
    which it shares no linked name declared by another file and no test suite (a suite's tests
    must share one fixture class, and each file's fixtures lie in its own anonymous namespace)."""
    result = []  # [groups, names, suites]
    for group in groups_of_files:
        names = {}
        suites = set()
        for path in group:
            file_names, file_suites = linked_names(path)
            for name, files in file_names.items():
                names.setdefault(name, set()).update(files)
            suites |= file_suites
        for program in result:
            clash = any(len(files | program[1].get(name, files)) > 1 for name, files in names.items())
            if not clash and not suites & program[2]:
                program[0].append(group)
                for name, files in names.items():
                    program[1].setdefault(name, set()).update(files)
                program[2] |= suites
                break
        else:
            result.append([[group], {name: set(files) for name, files in names.items()}, set(suites)])
    return [program[0] for program in result]


def main():
    """test_groups.py [--programs] MAX_FILES FILE...: with --programs, each line is one program,
    its groups separated by "||"."""
    arguments = sys.argv[1:]
    joined = arguments[0] == "--programs"
    if joined:
        arguments = arguments[1:]
    found = groups(sorted(arguments[1:]), int(arguments[0]))
    if not joined:
        for group in found:
            print("|".join(group))
        return
    for program in programs(found):
        print("||".join("|".join(group) for group in program))


if __name__ == "__main__":
    main()

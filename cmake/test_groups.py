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
"Format" only through "using Names::Format;", spelled alike, share it; a file that writes the
name unqualified without that line, or declares it otherwise, is still kept apart from them. A
file with a using-directive for a namespace of its own (other than std) joins only files with
the same directives, since the names it brings in are not read here.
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
CLASS = "class"  # what header_functions records for a class the header names ahead


def declared_names(text, declared_before=None):
    """The names a file declares at namespace scope, its using-directives, its namespace aliases,
    and the names it declares only by using-declarations, each with the name it brings in.
    declared_before: the functions the file's headers declare (header_functions); a file's one
    definition of such a function, in the same namespace with the same parameter types, or of a
    class a header names ahead, is the header's entity and adds no name."""
    names = set()
    directives = set()
    aliases = {}
    brought = {}  # name: the qualified names its using-declarations bring in
    lines = text.splitlines()
    code_lines = code_only(text).splitlines()
    if len(code_lines) != len(lines):  # a line break inside a literal other than "\n"
        code_lines = lines
    braces = None
    definitions = []  # (name, line, CLASS or None) of what the headers may declare
    included_late = False  # an #include after a using-declaration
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
        # A line inside a raw string (a script the file runs) is no declaration.
        if not code_lines[index].strip():
            continue
        stripped = line.strip()
        if stripped.startswith("#define"):
            parts = re.split(r"[\s(]", stripped[len("#define"):].strip(), maxsplit=1)
            names.add(parts[0])
            continue
        if stripped.startswith("#"):
            included_late |= bool(brought) and bool(re.match(r"#\s*include", stripped))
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
            if braces is None:
                braces = enclosing_braces(text)
            # Written before the line, the name may mean something else; another file's line
            # placed first would change that. In a named namespace, the line also changes what
            # a name qualified by that namespace finds.
            if re.search(r"\b" + match.group(2) + r"\b", "\n".join(code_lines[:index])) or any(
                    kind != "anonymous" for kind in braces[index]):
                target = None
            brought.setdefault(match.group(2), set()).add(target)
            continue
        match = re.match(r"(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)",
                         stripped)
        if match:
            if declared_before and re.match(r"(?:struct|class)\s+\w+\s*(?:final\s*)?[:{]?\s*$", stripped) and \
                    not stripped.endswith(";"):
                definitions.append((match.group(1), index, CLASS))
            else:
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
        cut = first_delimiter(head)
        if not stripped.startswith("using") and re.search(r"::\s*~?\s*\w+\s*$", head[:cut]):
            continue
        words = [w for w in re.findall(r"[A-Za-z_]\w*", head[:cut]) if w not in KEYWORDS]
        if words:
            if declared_before and head[cut:cut + 1] == "(":
                definitions.append((words[-1], index, None))
            else:
                names.add(words[-1])
    if definitions:
        scopes = namespace_scopes(text)
        code = "\n".join(code_lines)
        offsets = [0]
        for code_line in code_lines:
            offsets.append(offsets[-1] + len(code_line) + 1)
        found = {}
        for name, index, kind in definitions:
            scope = scopes[index]
            shape = kind or (None if scope is None else parameter_types(code, name, offsets[index]))
            found.setdefault((name, scope), []).append(shape)
        # Each definition must match one declaration of the headers alone: overloads are told
        # apart by their parameter types, a class by its name.
        for (name, scope), shapes in found.items():
            declared = declared_before.get((name, scope), ())
            if scope is None or any(shape is None or shapes.count(shape) > 1 or declared.count(shape) != 1
                                    for shape in shapes):
                names.add(name)
    # A name declared otherwise too, or brought in from two places, is read as any other; so are
    # all where a header comes after the line, since it is parsed in another place once grouped.
    for name, targets in list(brought.items()):
        if included_late or name in names or len(targets) > 1 or None in targets:
            names.add(name)
            del brought[name]
    return names, frozenset(directives), aliases, {name: targets.pop() for name, targets in brought.items()}


def first_delimiter(head):
    """Where a declaration's name ends: the first delimiter outside template arguments, so that
    "std::function<int(char)> Make()" ends at "Make(", not inside the brackets."""
    depth = 0
    for position, char in enumerate(head):
        if char == "<":
            depth += 1
        elif char == ">" and depth:
            depth -= 1
        elif char in DELIMITERS and not depth:
            return position
    return len(head)


def parameter_types(code, name, start):
    """The parameter types of the function named at or after code[start], spaces, parameter
    names and default values left out ("(void)" has none), or None where the list is not found."""
    match = re.compile(r"\b" + re.escape(name) + r"\s*\(").search(code, start)
    if not match:
        return None
    depth = 0
    written = []
    for char in code[match.end() - 1:]:
        if char in "(<[{":
            depth += 1
            if depth == 1:
                continue
        elif char in ")>]}":
            depth -= 1
            if depth == 0:
                break
        written.append(char if depth > 1 or char != "," else "\0")
    inside = "".join(written).strip()
    if inside in ("", "void"):
        return ()
    types = []
    for parameter in inside.split("\0"):
        parameter = parameter.split("=")[0].strip()
        # The last word names the parameter unless it ends the type ("unsigned long", "Scope::Type").
        named = re.match(r"(.*?[\w*&>\]]\s*[*&\s])\s*([A-Za-z_]\w*)$", parameter, re.S)
        if named and named.group(2) not in KEYWORDS and not named.group(1).rstrip().endswith("::"):
            parameter = named.group(1)
        types.append(re.sub(r"\s+", "", parameter))
    return tuple(types)


def namespace_scopes(text):
    """For each line, the named namespaces open where it starts, outermost first, or None inside
    an anonymous namespace or any other braces."""
    result = []
    stack = []
    for code in code_only(text).splitlines():
        result.append(None if None in stack else tuple(name for names in stack for name in names))
        stripped = code.strip()
        for char in code:
            if char == "{":
                named = re.match(r"(?:inline\s+)?namespace\s+([\w:]+)\s*\{", stripped)
                stack.append(tuple(named.group(1).split("::")) if named else None)
            elif char == "}" and stack:
                stack.pop()
    return result


@functools.lru_cache(maxsize=None)
def header_functions(text):
    """The functions and classes named ahead that a header declares in named namespaces or none:
    (name, namespaces) with the parameter types of its declarations (CLASS for a class)."""
    result = {}
    scopes = namespace_scopes(text)
    code = code_only(text)
    code_lines = code.splitlines()
    lines = text.splitlines()
    offsets = [0]
    for line in code_lines:
        offsets.append(offsets[-1] + len(line) + 1)
    for index, line in enumerate(lines):
        if not line or line[0] in " \t}{/)*\"'#" or scopes[index] is None or not code_lines[index].strip():
            continue
        stripped = line.strip()
        named_ahead = re.match(r"(?:struct|class)\s+(\w+)\s*;", stripped)
        if named_ahead:
            result.setdefault((named_ahead.group(1), scopes[index]), []).append(CLASS)
            continue
        if stripped.startswith(SKIP_PREFIXES + ("using", "namespace", "struct", "class", "union", "enum")):
            continue
        head = stripped
        if not any(c in head for c in DELIMITERS) and index + 1 < len(lines):
            head += " " + lines[index + 1].strip()
        cut = first_delimiter(head)
        if head[cut:cut + 1] != "(" or re.search(r"::\s*~?\s*\w+\s*$", head[:cut]) or "operator" in head[:cut]:
            continue
        words = [w for w in re.findall(r"[A-Za-z_]\w*", head[:cut]) if w not in KEYWORDS]
        if words:
            counts = result.setdefault((words[-1], scopes[index]), [])
            counts.append(parameter_types(code, words[-1], offsets[index]))
    return {key: tuple(counts) for key, counts in result.items()}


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


def header_tokens(path):
    return unqualified_tokens(read_text(path))


@functools.lru_cache(maxsize=None)
def text_tokens(text):
    return frozenset(re.findall(r"[A-Za-z_]\w*", text))


def apart(group, file):
    """Whether a file shares no name with a group: neither declares what the other declares or
    uses (a name used in one file would otherwise find the other's declaration first). A name
    both bring in by the same using-declaration, and neither declares otherwise, is shared: each
    finds the one entity it names itself. Every file includes its headers before its
    using-declarations, so a header both sides include is parsed before either side's line and
    may write the name; a header only one side includes may come after the other side's line,
    so it may write the name only qualified."""
    same_aliases = {alias for alias, target in file["aliases"].items() if group["aliases"].get(alias) == target}
    shared = {name for name, target in file["brought"].items() if group["brought"].get(name) == target}
    if shared:
        for header in file["headers"] ^ group["headers"]:
            shared -= header_tokens(header)
    brought = set(file["brought"]) - shared
    group_brought = set(group["brought"]) - shared
    if (group["names"] | group_brought) & (file["names"] | brought):
        return False
    if (group["names"] & file["tokens"]) or (file["names"] & group["tokens"]):
        return False
    # A name only one side brings in: the other side must not write it unqualified in its own
    # text or in a header the first side does not include.
    if group_brought and not all(name not in file["own"] and all(
            name not in header_tokens(header) for header in file["headers"] - group["headers"])
                                 for name in group_brought):
        return False
    if brought and not all(name not in group["own"] and all(
            name not in header_tokens(header) for header in group["headers"] - file["headers"]) for name in brought):
        return False
    if (set(file["aliases"]) - same_aliases) & group["tokens"] or (
            set(group["aliases"]) - same_aliases) & file["tokens"]:
        return False
    return True


def groups(files, max_files):
    read = []
    for path in files:
        headers = included_files(path)[1:]
        declared_before = {}
        for header in headers:
            for key, counts in header_functions(read_text(header)).items():
                declared_before[key] = declared_before.get(key, ()) + counts
        with open(path, encoding="utf-8") as source:
            names, directives, aliases, brought = declared_names(source.read(), declared_before)
        read.append({"files": [path], "names": names, "directives": directives, "aliases": aliases,
                     "brought": brought, "tokens": used_names(path), "own": header_tokens(Path(path).resolve()),
                     "headers": set(headers)})
    result = []
    for file in read:
        for group in result:
            if len(group["files"]) < max_files and group["directives"] == file["directives"] and apart(group, file):
                group["files"] += file["files"]
                for key in ("names", "tokens", "own", "headers"):
                    group[key] = group[key] | file[key]
                group["aliases"] = {**group["aliases"], **file["aliases"]}
                group["brought"] = {**group["brought"], **file["brought"]}
                break
        else:
            result.append(dict(file))
    return [group["files"] for group in result]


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
    return "\n".join(line if all(kind == "named" for kind in stack) else ""
                     for line, stack in zip(text.splitlines(), enclosing_braces(text)))


def enclosing_braces(text):
    """For each line of a text, the braces open where it starts, outermost first, each
    "anonymous" (an anonymous namespace), "named" (a named one) or "other"."""
    stacks = []
    stack = []
    for code in code_only(text).splitlines():
        stacks.append(tuple(stack))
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
    return stacks


@functools.lru_cache(maxsize=None)
def unqualified_tokens(text):
    """The names a text's code writes other than after "Scope::": a using-declaration at global
    scope or in an anonymous namespace changes what such a name finds, never what
    "ModelTest::ReadFile" finds."""
    code = re.sub(r"(?<=[\w>])\s*::\s*~?[A-Za-z_]\w*", " ", code_only(text))
    return frozenset(re.findall(r"[A-Za-z_]\w*", code))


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


@functools.lru_cache(maxsize=None)
def header_definitions(header):
    """The functions a header defines outside anonymous namespaces and classes without "inline"
    (a program's own operator new, say): every object that includes it defines them again."""
    lines = outside_anonymous(header).splitlines()
    code = code_only(header).splitlines()
    names = set()
    for index, line in enumerate(lines):
        if not line or line[0] in " \t#}{/" or line.startswith(("inline", "template", "constexpr", "static",
                                                                   "using", "extern")):
            continue
        before = next((rest.strip() for rest in reversed(code[:index]) if rest.strip()), "")
        if before.startswith("template"):
            continue
        following = next((rest.strip() for rest in code[index + 1:] if rest.strip()), "")
        body = "{" in code[index] or following.startswith("{")
        if "(" in code[index] and body and not code[index].rstrip().endswith(";"):
            declared, _, _, _ = declared_names(line)
            names |= declared
    return frozenset(names)


def programs(groups_of_files):
    """Joins groups (one object each) into test programs: a group joins the first program with
    which it shares no linked name declared by another file and no test suite (a suite's tests
    must share one fixture class, and each file's fixtures lie in its own anonymous namespace).
    What a header defines without "inline" is the object's own, whichever files include it."""
    result = []  # [groups, names, suites]
    for group in groups_of_files:
        names = {}
        suites = set()
        for path in group:
            file_names, file_suites = linked_names(path)
            for name, files in file_names.items():
                names.setdefault(name, set()).update(files)
            suites |= file_suites
        own = "object " + "|".join(group)
        for path in group:
            for header in included_files(path)[1:]:
                for name in header_definitions(read_text(header)):
                    names[name] = (names.get(name, set()) - {str(header)}) | {own}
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

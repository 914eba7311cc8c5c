# Sourced by the picture scripts: test_program BUILD NAME prints, one per line, the program and the
# arguments CTest runs for the test entry NAME (a test file may share its program with others).
test_program() {
    ctest --test-dir "$1" --show-only=json-v1 -R "^$2\$" |
        /usr/bin/python3 -c 'import json, sys; print("\n".join(json.load(sys.stdin)["tests"][0]["command"]))'
}

"""The type stubs an editor completes from say what the module takes: every exported function
has a stub with the same parameters, in the same order, and no stub names a function that is
not there."""

import ast
import re
from pathlib import Path

import phasewright as pw

STUBS = Path(pw.__file__).with_name("__init__.pyi")


def stub_functions():
    tree = ast.parse(STUBS.read_text())
    out = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            a = node.args
            out[node.name] = [x.arg for x in a.posonlyargs + a.args + a.kwonlyargs]
        if isinstance(node, ast.ClassDef) and node.name == "Record":
            for f in node.body:
                if isinstance(f, ast.FunctionDef):
                    a = f.args
                    out[f"Record.{f.name}"] = [x.arg for x in a.args + a.kwonlyargs
                                               if x.arg != "self"]
    return out


def module_parameters(fn):
    """The parameter names of a pybind11 function, from the signature line of its docstring."""
    first = fn.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1:first.rindex(")")]
    # Split at the commas outside brackets (a type like Tuple[float, float] has its own).
    parts, depth, current = [], 0, ""
    for ch in inside:
        if ch in "[(":
            depth += 1
        elif ch in "])":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    names = [re.match(r"\s*\*{0,2}(\w+)", p).group(1) for p in parts
             if p.strip() and p.strip() != "*"]
    return [n for n in names if n not in ("self", "arg0", "args", "kwargs")]


def test_every_function_has_its_stub():
    stubs = stub_functions()
    exported = [n for n in pw.__all__ if n not in ("Error", "Record")]
    assert sorted(n for n in stubs if "." not in n) == sorted(exported)
    for name in exported:
        assert stubs[name] == module_parameters(getattr(pw, name)), name
        assert getattr(pw, name).__doc__.count("\n") >= 1, f"{name} has no docstring"


def test_the_records_methods_have_their_stubs():
    stubs = stub_functions()
    for name in ("save", "get", "set_items", "copy", "__getitem__", "__setitem__"):
        params = module_parameters(getattr(pw.Record, name))
        assert stubs[f"Record.{name}"] == params, name

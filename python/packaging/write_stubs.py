"""Writes the package advect_lab's stubs, __init__.pyi, from the built module.

Each run function is a Python function made from the options table, whose
signature carries every keyword with its type and default; each result type
holds its attributes' types in __annotations__, as its binding declares
them. So the stubs say what the module does, and a build cannot ship them
out of step with it.

    python3 write_stubs.py OUT.pyi     (with the package on PYTHONPATH)
"""

import inspect
import re
import sys

import advect_lab

HEADER = '''"""The stubs of advect_lab, written by its build from the module itself."""

from typing import Any, Callable, Dict, Iterator, List, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing
import pandas
import xarray

__version__: str
__all__: List[str]
'''


def annotation_text(annotation):
    if annotation is inspect.Parameter.empty:
        return None
    if isinstance(annotation, str):
        return annotation
    return inspect.formatannotation(annotation).replace("advect_lab._core.", "")


def signature_text(function):
    """The signature of a function made from the table, or of a compiled one
    as pybind11's docstring gives it on its first line."""
    try:
        signature = inspect.signature(function)
    except (TypeError, ValueError):
        first_line = (function.__doc__ or "").split("\n", 1)[0]
        found = re.match(r"^\w+(\(.*\)(?: -> .*)?)$", first_line)
        if not found:
            return "(*args: Any, **kwargs: Any) -> Any"
        return found.group(1).replace("advect_lab._core.", "")
    parts = []
    keyword_only = False
    for parameter in signature.parameters.values():
        if parameter.kind is inspect.Parameter.KEYWORD_ONLY and not keyword_only:
            parts.append("*")
            keyword_only = True
        text = parameter.name
        annotation = annotation_text(parameter.annotation)
        if annotation:
            text += f": {annotation}"
        if parameter.default is not inspect.Parameter.empty:
            text += f" = {parameter.default!r}" if annotation else f"={parameter.default!r}"
        parts.append(text)
    returns = annotation_text(signature.return_annotation)
    return f"({', '.join(parts)})" + (f" -> {returns}" if returns else "")


def docstring_lines(thing, indent):
    doc = inspect.getdoc(thing)
    if not doc:
        return []
    doc = doc.replace('"""', "'''").replace("\\", "\\\\")
    return [f'{indent}"""{doc}"""']


# The private names a user calls: a result's own, and a Scheme's as a
# namedtuple's row.
PUBLIC_PRIVATE = ("__repr__", "__eq__", "__reduce__", "__iter__", "__len__", "__getitem__", "__contains__",
                  "__reversed__", "_asdict")


def class_stub(name, cls):
    lines = [f"class {name}:"] + docstring_lines(cls, "    ")
    for attribute, annotation in getattr(cls, "__annotations__", {}).items():
        lines.append(f"    {attribute}: {annotation}")
    if "_fields" in vars(cls):
        lines.append("    _fields: Tuple[str, ...]")
    for member, value in vars(cls).items():
        if member.startswith("_") and member not in PUBLIC_PRIVATE:
            continue
        if isinstance(value, property) or member in cls.__dict__.get("__annotations__", {}):
            continue
        if callable(value):
            text = signature_text(value)
            text = re.sub(r"^\(self(: [\w.]+)?", "(self", text)
            lines.append(f"    def {member}{text}: ...")
    return lines


def main(out):
    lines = [HEADER]
    for name in advect_lab.__all__:
        value = getattr(advect_lab, name)
        if isinstance(value, type) and issubclass(value, BaseException):
            lines += [f"class {name}({value.__bases__[0].__name__}):",
                      "    option: str", "    message: str",
                      "    def __init__(self, option: str, message: str) -> None: ...", ""]
        elif isinstance(value, type):
            lines += class_stub(name, value) + [""]
        elif callable(value):
            lines += [f"def {name}{signature_text(value)}:"] + docstring_lines(value, "    ") + ["    ...", ""]
    with open(out, "w", encoding="utf-8") as stub:
        stub.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])

"""The build backend of pyproject.toml: the package advect_lab built by the
project's own CMake, then packed as a wheel.

The module is the lab's library compiled with the project's flags (no FMA
contraction, no fast-math), which only its CMake build gives; so the backend
configures a build of this tree for the interpreter that runs it, builds the
target advect_lab_python, whose build lays out the whole package (the module,
__init__.py, the stubs, py.typed), and packs that directory with the metadata
of pyproject.toml. It needs nothing but CMake, the project's packages and
Python's standard library, so `pip install .` works offline, with or without
build isolation.

The build goes to build/pip-<interpreter> in the tree and is kept, so that a
second install rebuilds only what changed. CMAKE_ARGS adds arguments to the
configure (-DCMAKE_CXX_COMPILER_LAUNCHER=ccache, say).
"""

import base64
import hashlib
import os
import re
import shlex
import subprocess
import sys
import sysconfig
import zipfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]


def _project():
    text = (SOURCE / "pyproject.toml").read_text(encoding="utf-8")
    try:
        import tomllib
    except ImportError:  # Python 3.9 and 3.10
        tomllib = None
    if tomllib is not None:
        return tomllib.loads(text)["project"]
    # The few fields the metadata takes, read from the [project] table.
    table = text.split("[project]", 1)[1].split("\n[", 1)[0]
    fields = {}
    for key in ("name", "version", "description", "readme", "requires-python"):
        found = re.search(rf'^{key} = "([^"]*)"$', table, re.MULTILINE)
        if found:
            fields[key] = found.group(1)
    fields["dependencies"] = re.findall(r'"([^"]+)"', re.search(r"^dependencies = \[(.*)\]$", table, re.MULTILINE).group(1))
    return fields


def _tag():
    interpreter = f"{sys.implementation.name[:2]}{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{interpreter}-{interpreter}-{platform}"


def _metadata(project):
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {project['version']}",
        f"Summary: {project['description']}",
    ]
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    for requirement in project.get("dependencies", []):
        lines.append(f"Requires-Dist: {requirement}")
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {requirement} ; extra == "{extra}"' for requirement in requirements]
    lines += [f"Classifier: {classifier}" for classifier in project.get("classifiers", [])]
    readme = project.get("readme")
    body = ""
    if readme:
        lines.append("Description-Content-Type: text/markdown")
        body = "\n" + (SOURCE / readme).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n" + body


def _build_package():
    build = SOURCE / "build" / f"pip-{sys.implementation.cache_tag}"
    configure = [
        "cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja",
        "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
        f"-DPython_EXECUTABLE={sys.executable}",
    ] + shlex.split(os.environ.get("CMAKE_ARGS", ""))
    # The build's output goes to standard error, where pip shows it with -v
    # and on a failure.
    subprocess.run(configure, check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", str(build), "--target", "advect_lab_python"], check=True, stdout=sys.stderr)
    return build / "python" / "advect_lab"


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    package = _build_package()
    name, version, tag = project["name"], project["version"], _tag()
    dist_info = f"{name}-{version}.dist-info"
    files = [
        (f"advect_lab/{path.relative_to(package).as_posix()}", path.read_bytes())
        for path in sorted(package.rglob("*"))
        if path.is_file() and "__pycache__" not in path.parts
    ]
    files += [
        (f"{dist_info}/METADATA", _metadata(project).encode()),
        (f"{dist_info}/WHEEL", (
            f"Wheel-Version: 1.0\nGenerator: advect_lab_backend\nRoot-Is-Purelib: false\nTag: {tag}\n").encode()),
        (f"{dist_info}/top_level.txt", b"advect_lab\n"),
    ]
    record = "\n".join(_record_line(path, data) for path, data in files) + f"\n{dist_info}/RECORD,,\n"
    wheel_name = f"{name}-{version}-{tag}.whl"
    with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files + [(f"{dist_info}/RECORD", record.encode())]:
            info = zipfile.ZipInfo(path, date_time=(1980, 1, 1, 0, 0, 0))
            # The module executable, the rest readable, as an install has them.
            info.external_attr = (0o755 if path.endswith(".so") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name

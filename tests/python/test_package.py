"""The package as pip installs it, from a copy of the source tree, offline:
into a fresh venv that sees Debian's packages (numpy), and for the user. The
installed package imports outside the tree, reports pyproject.toml's version
in __version__ and its metadata, passes the march's tests, and pip uninstall
removes every file it installed."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(os.environ["ADVECT_SOURCE"])
VERSION = re.search(r'^version = "([^"]+)"$', (SOURCE / "pyproject.toml").read_text(), re.MULTILINE).group(1)
CHECK = """
import importlib.metadata, sys
import advect_lab
assert not advect_lab.__file__.startswith(sys.argv[1]), advect_lab.__file__
print(advect_lab.__version__, importlib.metadata.version("advect_lab"), advect_lab.__file__)
"""


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    copy = tmp_path_factory.mktemp("tree") / "advection"
    shutil.copytree(SOURCE, copy, ignore=lambda directory, names: [
        name for name in names if name in (".git", "__pycache__") or (Path(directory) == SOURCE and name == "build")])
    return copy


def environment(tree, **more):
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL", "PIP_FIND_LINKS")}
    # The copy's build may reuse the compiler cache of the tree's own.
    if shutil.which("ccache"):
        env.update(CMAKE_ARGS="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", CCACHE_BASEDIR=str(tree))
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", **more)
    return env


def install(python, tree, env, *options):
    subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", *options, str(tree)],
                   cwd=tree, env=env, check=True, stdout=subprocess.DEVNULL)


def check_installed(python, tree, env, scratch):
    run = subprocess.run([python, "-c", CHECK, str(tree)], cwd=scratch, env=env, capture_output=True, text=True,
                         check=True)
    version, metadata_version, location = run.stdout.split()
    assert version == metadata_version == VERSION
    return Path(location).parent


def uninstall(python, env, scratch, package):
    files = [path for path in package.rglob("*") if path.is_file()]
    assert {path.name for path in files} >= {"__init__.py", "__init__.pyi", "py.typed"}
    subprocess.run([python, "-m", "pip", "uninstall", "-y", "advect_lab"], cwd=scratch, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    assert not package.exists()
    gone = subprocess.run([python, "-c", "import advect_lab"], cwd=scratch, env=env, capture_output=True, text=True)
    assert "No module named 'advect_lab'" in gone.stderr


def test_pip_installs_the_package_in_a_fresh_venv_where_its_tests_pass_and_uninstalls_it(tree, tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    env = environment(tree)
    install(python, tree, env)
    package = check_installed(python, tree, env, tmp_path)
    assert package.is_relative_to(venv)
    subprocess.run([python, "-m", "pytest", "-q", "-p", "no:cacheprovider", str(SOURCE / "tests/python/test_march.py")],
                   cwd=tmp_path, env=dict(env, PYTHONDONTWRITEBYTECODE="1"), check=True)
    uninstall(python, env, tmp_path, package)


def test_pip_installs_the_package_for_the_user_and_uninstalls_it(tree, tmp_path):
    # Debian marks its own Python as managed by apt; a user's install beside
    # it says so.
    env = environment(tree, PYTHONUSERBASE=str(tmp_path / "user"), PIP_BREAK_SYSTEM_PACKAGES="1")
    install(sys.executable, tree, env, "--user")
    package = check_installed(sys.executable, tree, env, tmp_path)
    assert package.is_relative_to(tmp_path / "user")
    uninstall(sys.executable, env, tmp_path, package)

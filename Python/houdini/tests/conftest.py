"""Loads the compiled node readers (never the .py sources) as submodules of a
fake Houdini package, beside a fake hou and recording Assets and Macro."""
import importlib.machinery
import ntpath
import os
import sys
import sysconfig
import types

import pytest

KIT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kit")
sys.path.insert(0, KIT_DIR)

import hou  # noqa: E402  (the fake, from KIT_DIR)
import houdini  # noqa: E402
from houdini import Assets, Macro  # noqa: E402


def _compiled_dir():
    binary_dir = os.environ.get("DOCK_TEST_BINARY_DIR")
    if not binary_dir:
        raise pytest.UsageError(
            "DOCK_TEST_BINARY_DIR is not set: run these tests through ctest "
            "(or set it to the build folder) so the compiled modules are used")
    folder = os.path.join(binary_dir, "python", "houdini")
    if not os.path.isdir(folder):
        raise pytest.UsageError("no compiled node readers in %s: build the "
                                "py_houdini_* targets first" % folder)
    return os.path.realpath(folder)


COMPILED_DIR = _compiled_dir()
houdini.__path__.append(COMPILED_DIR)

from houdini import OutputNode, SimNode  # noqa: E402


def _require_compiled(module):
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    path = os.path.realpath(module.__file__)
    if (not isinstance(module.__loader__, importlib.machinery.ExtensionFileLoader)
            or not path.endswith(suffix)
            or os.path.dirname(path) != COMPILED_DIR):
        raise pytest.UsageError("%s was loaded from %s, not from the compiled "
                                "extension in %s" % (module.__name__, path, COMPILED_DIR))


_require_compiled(OutputNode)
_require_compiled(SimNode)


@pytest.fixture(autouse=True)
def clean_scene():
    hou.reset()
    Assets.reset()
    Macro.HPROJECT_PATH = "D:/proj/shot.hip"
    yield
    hou.reset()
    Assets.reset()


@pytest.fixture
def windows_paths(monkeypatch):
    """Binds the modules' os.path to Windows' path rules, as inside the DCC."""
    fake_os = types.SimpleNamespace(path=ntpath)
    monkeypatch.setattr(OutputNode, "os", fake_os)
    monkeypatch.setattr(SimNode, "os", fake_os)

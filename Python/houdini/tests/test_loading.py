import os
import subprocess
import sys
import textwrap

import pytest

from conftest import COMPILED_DIR, KIT_DIR
from houdini import OutputNode, SimNode

OUTPUT_NAMES = [
    "os", "hou", "Assets", "Macro", "BaseOutputNode", "RsOutputNode", "VrOutputNode",
    "OcOutputNode", "ArOutputNode", "RendermanOutputNode", "MantralOutputNode",
    "KarmaOutputNode", "UsdrenderOutputNode", "RendermanDenoiseOutputNode",
    "BaketextureOutputNode", "HdprmanOutputNode", "OpenglOutputNode", "OutputNodeGlobal",
]
SIM_NAMES = [
    "os", "hou", "Assets", "BaseSimNode", "FilecacheSimNode", "DopSimNode", "AlembicSimNode",
    "UsdSimNode", "RopFbxAniSimNode", "RopGltfSimNode", "RopGltfCharacterSimNode",
    "OutputSimNode", "DopIOSimNode", "ArSimNode", "RsSimNode", "RsProxySimNode",
    "RopVraySimNode", "VertexSimNode", "SimNodeGlobal",
]


@pytest.mark.parametrize("module,names", [(OutputNode, OUTPUT_NAMES), (SimNode, SIM_NAMES)])
def test_module_binds_exactly_its_names_in_order(module, names):
    public = [n for n in vars(module) if not n.startswith("_")]
    assert public == names


def test_reader_classes_derive_once_from_their_base():
    for name in OUTPUT_NAMES[5:-1]:
        assert getattr(OutputNode, name).__bases__ == (OutputNode.BaseOutputNode,)
    for name in SIM_NAMES[4:-1]:
        assert getattr(SimNode, name).__bases__ == (SimNode.BaseSimNode,)
    assert OutputNode.OutputNodeGlobal.__bases__ == (object,)
    assert SimNode.SimNodeGlobal.__bases__ == (object,)
    for method in ("get_render_size", "get_output_path", "get_output_enabled",
                   "get_engine", "get_format"):
        assert not hasattr(OutputNode.BaseOutputNode, method)


def _import_in_package(tmp_path, modules, extra_path, statement):
    """Imports a compiled reader in a fresh interpreter, inside a package that
    holds only the given sibling modules."""
    package = tmp_path / "houdini"
    package.mkdir()
    (package / "__init__.py").write_text("__path__.append(%r)\n" % COMPILED_DIR)
    for name in modules:
        (package / (name + ".py")).write_text("")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(tmp_path)] + extra_path))
    return subprocess.run([sys.executable, "-c", statement], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True, timeout=60)


@pytest.mark.parametrize("modules,with_hou,statement,fails", [
    (["Assets", "Macro"], True, "import houdini.OutputNode", False),
    (["Assets"], True, "import houdini.OutputNode", True),
    (["Macro"], True, "import houdini.OutputNode", True),
    (["Assets", "Macro"], False, "import houdini.OutputNode", True),
    (["Assets"], True, "import houdini.SimNode", False),
    ([], True, "import houdini.SimNode", True),
    (["Assets"], False, "import houdini.SimNode", True),
])
def test_import_needs_hou_and_the_package_siblings(tmp_path, modules, with_hou, statement, fails):
    result = _import_in_package(tmp_path, modules, [KIT_DIR] if with_hou else [], statement)
    if fails:
        assert result.returncode != 0
        assert "ImportError" in result.stderr or "ModuleNotFoundError" in result.stderr
    else:
        assert result.returncode == 0, result.stderr

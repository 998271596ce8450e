import os
import subprocess
import sys

import pytest

import vendrel.client
import vendrel.core
from vendrel import winreg_compat

HERE = os.path.dirname(os.path.abspath(__file__))


def test_modules_bind_the_registry_module_and_their_instances():
    assert vendrel.core._winreg is winreg_compat
    assert vendrel.client.reg is winreg_compat
    assert type(vendrel.core.client_instance) is vendrel.core.Client
    assert type(vendrel.core.gui_instance) is vendrel.core.GUI
    assert vendrel.core.SOCKET_TIMEOUT == 2.0
    assert vendrel.core.LAUNCHER_NAME == "VendrelClient"


@pytest.mark.parametrize("module, hidden, missing", [
    ("vendrel.core", "utils", "utils"),
    ("vendrel.core", "maya", "maya"),
    ("vendrel.client", "utils", "utils"),
    ("vendrel.maya_scene", "maya", "maya"),
])
def test_a_missing_dependency_fails_the_import(tmp_path, module, hidden, missing):
    # Fakes without one of them, in a fresh interpreter.
    fakes = tmp_path / "fakes"
    fakes.mkdir()
    if hidden != "utils":
        (fakes / "utils.py").write_text(open(os.path.join(HERE, "fakes", "utils.py")).read())
    if hidden != "maya":
        os.symlink(os.path.join(HERE, "fakes", "maya"), str(fakes / "maya"))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(fakes), os.environ["PYTHONPATH"]]))
    result = subprocess.run([sys.executable, "-c", "import " + module], env=env, cwd=str(tmp_path),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode != 0
    assert "No module named '%s'" % missing in result.stderr

import os
import sys
import sysconfig

import pytest

FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fakes")
sys.path.insert(0, FAKES)

import maya.cmds  # noqa: E402
import maya.mel  # noqa: E402
from registry_files import RegistryFiles  # noqa: E402
from rpc_server import FakeRpcServer  # noqa: E402

import vendrel.client  # noqa: E402
import vendrel.core  # noqa: E402
import vendrel.maya_scene  # noqa: E402
import vendrel.winreg_compat  # noqa: E402


def _check_compiled(module):
    # The suite checks the compiled extension modules, never the sources.
    if not module.__file__.endswith(sysconfig.get_config_var("EXT_SUFFIX")):
        raise ImportError("%s is not the compiled module: %s" % (module.__name__, module.__file__))


for _module in (vendrel.client, vendrel.core, vendrel.maya_scene, vendrel.winreg_compat):
    _check_compiled(_module)


@pytest.fixture(autouse=True)
def registry(tmp_path, monkeypatch):
    """A private registry store root for every test."""
    root = str(tmp_path / "registry")
    monkeypatch.setenv("DOCK_REGISTRY_ROOT", root)
    return RegistryFiles(root)


@pytest.fixture(autouse=True)
def maya_scripts():
    maya.cmds.script.reset()
    maya.mel.script.reset()
    yield maya.cmds.script, maya.mel.script
    maya.cmds.script.reset()
    maya.mel.script.reset()


@pytest.fixture
def short_timeouts(monkeypatch):
    monkeypatch.setattr(vendrel.core, "SOCKET_TIMEOUT", 0.3)
    monkeypatch.setattr(vendrel.client, "SOCKET_TIMEOUT", 0.3)
    return 0.3


@pytest.fixture
def rpc_server(registry):
    """Starts a fake local RPC server and publishes its port: rpc_server(reply)."""
    servers = []

    def start(reply):
        server = FakeRpcServer(reply)
        servers.append(server)
        registry.publish_port(server.port)
        return server

    yield start
    for server in servers:
        server.stop()


@pytest.fixture
def launcher(tmp_path, registry):
    """An installation folder with a fake launcher that counts its starts."""
    folder = tmp_path / "Vendrel App"
    folder.mkdir()
    starts = tmp_path / "launcher-starts.txt"
    program = folder / vendrel.core.LAUNCHER_NAME
    program.write_text("#!/bin/sh\necho started >> '%s'\n" % starts)
    program.chmod(0o755)
    registry.set_display_icon(str(folder / "VendrelTrayDock"))
    return Launcher(str(folder), str(program), str(starts))


class Launcher(object):

    def __init__(self, folder, program, starts):
        self.folder = folder
        self.program = program
        self.starts_file = starts

    def starts(self, wait=5.0):
        """The number of starts, once the first one has been recorded or `wait` has passed."""
        import time
        deadline = time.monotonic() + wait
        while not os.path.exists(self.starts_file) and time.monotonic() < deadline:
            time.sleep(0.02)
        if not os.path.exists(self.starts_file):
            return 0
        time.sleep(0.1)
        with open(self.starts_file) as starts:
            return len(starts.read().splitlines())

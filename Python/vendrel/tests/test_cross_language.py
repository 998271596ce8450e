# The C++ registry store writes the values as the desktop programs do; the
# Python side must read them.
import os
import subprocess

import pytest

import utils
import vendrel.client
import vendrel.core
from rpc_server import module_replies
from vendrel import winreg_compat

WRITER = os.environ.get("VENDREL_REGISTRY_WRITER", "")

pytestmark = pytest.mark.skipif(not os.path.isfile(WRITER), reason="the C++ registry writer is not built")


def write(key_path, group, name, text):
    subprocess.run([WRITER, key_path, group, name, text], check=True, timeout=30)


def test_python_reads_what_the_cpp_store_writes(registry, tmp_path, rpc_server):
    folder = str(tmp_path / "Vendrel Client")
    write("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
          "Vendrel", "DisplayIcon", folder + "/VendrelTrayDock")
    server = rpc_server(module_replies(77))
    os.remove(registry.hive_file("HKEY_CURRENT_USER"))
    write("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune", "Vendrel", "RPC_PARAM",
          utils.base64_encode("RPC[%d]RPC" % server.port))

    assert vendrel.core.Client.get_client_path() == (folder, "")
    assert vendrel.client.get_client_path() == folder
    assert vendrel.core.Client.get_client_port() == server.port
    assert vendrel.client.get_user_id() == 77
    with winreg_compat.OpenKeyEx(winreg_compat.HKEY_CURRENT_USER, "software\\kestrune\\VENDREL") as key:
        assert winreg_compat.QueryValueEx(key, "rpc_param")[0] == utils.base64_encode("RPC[%d]RPC" % server.port)


def test_an_existing_spelling_is_kept_and_read(registry):
    write("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune", "Vendrel", "Install_Dir", "/opt/v")
    write("HKEY_CURRENT_USER\\Software\\KESTRUNE", "vendrel", "RPC_PARAM", utils.base64_encode("RPC[8123]RPC"))
    assert vendrel.client.get_client_port() == 8123
    assert vendrel.core.Client.get_client_port() == 8123

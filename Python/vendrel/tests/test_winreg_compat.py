import json
import os

import pytest

from vendrel import winreg_compat as reg

KEY = "SOFTWARE\\Kestrune\\Vendrel"


@pytest.mark.parametrize("opened, value_name", [
    ("SOFTWARE\\Kestrune\\Vendrel", "RPC_PARAM"),
    ("software\\KESTRUNE\\vendrel", "rpc_param"),
    ("\\Software\\Kestrune\\Vendrel\\", "Rpc_Param"),
])
def test_keys_and_value_names_ignore_case(registry, opened, value_name):
    registry.set_value("HKEY_CURRENT_USER", KEY, "RPC_PARAM", "UlBDWzFdUlBD")
    key = reg.OpenKeyEx(reg.HKEY_CURRENT_USER, opened)
    try:
        assert reg.QueryValueEx(key, value_name) == ("UlBDWzFdUlBD", reg.REG_SZ)
    finally:
        reg.CloseKey(key)


def test_a_key_exists_through_its_descendants_and_the_hive_root_always(registry):
    registry.set_value("HKEY_LOCAL_MACHINE", "A\\B\\C", "", "default")
    for path in ("", "A", "a\\b", "A\\B\\C"):
        reg.CloseKey(reg.OpenKeyEx(reg.HKEY_LOCAL_MACHINE, path))
    for path in ("A\\B\\C\\D", "A\\Bx", "B"):
        with pytest.raises(FileNotFoundError):
            reg.OpenKeyEx(reg.HKEY_LOCAL_MACHINE, path)
    with reg.OpenKeyEx(reg.OpenKeyEx(reg.HKEY_LOCAL_MACHINE, "a"), "B\\c") as key:
        assert reg.QueryValueEx(key, "") == ("default", reg.REG_SZ)
        assert reg.QueryValueEx(key, None) == ("default", reg.REG_SZ)


def test_missing_values_hives_and_other_hives_are_not_found(registry):
    with pytest.raises(FileNotFoundError):
        reg.OpenKeyEx(reg.HKEY_CURRENT_USER, KEY)
    registry.set_value("HKEY_LOCAL_MACHINE", KEY, "RPC_PARAM", "x")
    with pytest.raises(FileNotFoundError):
        reg.OpenKeyEx(reg.HKEY_CURRENT_USER, KEY)
    with reg.OpenKeyEx(reg.HKEY_LOCAL_MACHINE, "SOFTWARE") as parent:
        with pytest.raises(FileNotFoundError):
            reg.QueryValueEx(parent, "RPC_PARAM")


def test_values_are_read_afresh_from_the_current_file(registry):
    registry.set_value("HKEY_CURRENT_USER", KEY, "RPC_PARAM", "first")
    key = reg.OpenKeyEx(reg.HKEY_CURRENT_USER, KEY)
    registry.set_value("HKEY_CURRENT_USER", KEY, "RPC_PARAM", "second")
    assert reg.QueryValueEx(key, "RPC_PARAM")[0] == "second"


@pytest.mark.parametrize("content", ["{not json", "[1, 2]", json.dumps({KEY: {"RPC_PARAM": 5}})])
def test_a_corrupt_store_is_an_os_error(registry, content):
    os.makedirs(registry.root)
    with open(registry.hive_file("HKEY_CURRENT_USER"), "w") as hive:
        hive.write(content)
    with pytest.raises(OSError):
        reg.QueryValueEx(reg.OpenKeyEx(reg.HKEY_CURRENT_USER, KEY), "RPC_PARAM")


def test_closed_keys_and_unknown_roots_are_refused(registry):
    registry.set_value("HKEY_CURRENT_USER", KEY, "RPC_PARAM", "x")
    key = reg.OpenKeyEx(reg.HKEY_CURRENT_USER, KEY)
    reg.CloseKey(key)
    with pytest.raises(OSError):
        reg.QueryValueEx(key, "RPC_PARAM")
    with pytest.raises(OSError):
        reg.OpenKeyEx(12345, KEY)


@pytest.mark.parametrize("variables, expected", [
    ({"DOCK_REGISTRY_ROOT": "/r/store/", "XDG_DATA_HOME": "/x"}, "/r/store"),
    ({"DOCK_REGISTRY_ROOT": "", "XDG_DATA_HOME": "/x/data"}, "/x/data/dock-registry"),
    ({"HOME": "/home/u"}, "/home/u/.local/share/dock-registry"),
])
def test_the_store_root_follows_the_environment(monkeypatch, variables, expected):
    for name in ("DOCK_REGISTRY_ROOT", "XDG_DATA_HOME"):
        monkeypatch.delenv(name, raising=False)
    for name, value in variables.items():
        monkeypatch.setenv(name, value)
    assert reg.registry_root() == expected

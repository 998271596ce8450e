# -*- coding: utf-8 -*-
# Read-only stand-in for the registry module where the platform has none.
# It reads the file-backed registry store that the desktop programs write:
# one JSON file per hive, "<root>/<HIVE>.json", mapping a key path
# ("a\\b\\c", "" for the hive root) to an object of value name -> text.
# Key paths and value names compare without regard to case. Writers replace
# the file atomically, so reading needs no lock.
from __future__ import print_function

import errno
import io
import json
import os

HKEY_CLASSES_ROOT = 0x80000000
HKEY_CURRENT_USER = 0x80000001
HKEY_LOCAL_MACHINE = 0x80000002
HKEY_USERS = 0x80000003
HKEY_CURRENT_CONFIG = 0x80000005

KEY_READ = 0x20019
REG_SZ = 1

_HIVE_NAMES = {
    HKEY_CLASSES_ROOT: "HKEY_CLASSES_ROOT",
    HKEY_CURRENT_USER: "HKEY_CURRENT_USER",
    HKEY_LOCAL_MACHINE: "HKEY_LOCAL_MACHINE",
    HKEY_USERS: "HKEY_USERS",
    HKEY_CURRENT_CONFIG: "HKEY_CURRENT_CONFIG",
}

_NOT_FOUND = "The system cannot find the file specified"


class RegistryKey(object):
    """An open key: the hive constant and the key path below it."""

    def __init__(self, hive, path):
        self.hive = hive
        self.path = path
        self.closed = False

    def Close(self):
        self.closed = True

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.Close()
        return False

    def __repr__(self):
        return "<RegistryKey %s\\%s%s>" % (_HIVE_NAMES[self.hive], self.path,
                                           " closed" if self.closed else "")


def registry_root():
    """DOCK_REGISTRY_ROOT, else $XDG_DATA_HOME/dock-registry, read on every call."""
    root = os.environ.get("DOCK_REGISTRY_ROOT")
    if root:
        return os.path.normpath(root)
    data_home = os.environ.get("XDG_DATA_HOME")
    if not data_home:
        data_home = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(os.path.normpath(data_home), "dock-registry")


def _normalise(path):
    return "\\".join(part for part in (path or "").split("\\") if part)


def _fold(text):
    return text.lower()


def _not_found(what):
    return OSError(errno.ENOENT, _NOT_FOUND, what)


def _read_hive(hive):
    file_name = os.path.join(registry_root(), _HIVE_NAMES[hive] + ".json")
    try:
        with io.open(file_name, "r", encoding="utf-8") as hive_file:
            text = hive_file.read()
    except (IOError, OSError) as error:
        if error.errno == errno.ENOENT:
            return {}
        raise OSError(error.errno, "cannot read the registry file: %s" % error, file_name)
    try:
        content = json.loads(text)
    except ValueError as error:
        raise OSError(errno.EIO, "corrupt registry file: %s" % error, file_name)
    if not isinstance(content, dict):
        raise OSError(errno.EIO, "corrupt registry file: not an object", file_name)
    return content


def _key_exists(content, path):
    if not path:
        return True
    wanted = _fold(path)
    for stored in content:
        stored = _fold(_normalise(stored))
        if stored == wanted or stored.startswith(wanted + "\\"):
            return True
    return False


def _resolve(key):
    if isinstance(key, RegistryKey):
        if key.closed:
            raise OSError(errno.EBADF, "The handle is invalid")
        return key.hive, key.path
    if key in _HIVE_NAMES:
        return key, ""
    raise OSError(errno.EBADF, "The handle is invalid")


def OpenKeyEx(key, sub_key, reserved=0, access=KEY_READ):
    """Opens `sub_key` below `key` (a hive constant or an open key) for reading."""
    hive, base = _resolve(key)
    path = _normalise(base + "\\" + (sub_key or ""))
    if not _key_exists(_read_hive(hive), path):
        raise _not_found("%s\\%s" % (_HIVE_NAMES[hive], path))
    return RegistryKey(hive, path)


def QueryValueEx(key, value_name):
    """Returns (data, REG_SZ) of the value `value_name` ("" or None: the default)."""
    hive, path = _resolve(key)
    wanted_key = _fold(path)
    wanted_name = _fold(value_name or "")
    for stored_key, values in _read_hive(hive).items():
        if _fold(_normalise(stored_key)) != wanted_key or not isinstance(values, dict):
            continue
        for name, data in values.items():
            if _fold(name) == wanted_name:
                if not isinstance(data, type(u"")):
                    raise OSError(errno.EIO, "registry value is not text", value_name)
                return data, REG_SZ
    raise _not_found("%s\\%s" % (_HIVE_NAMES[hive], path) + ":" + (value_name or ""))


def CloseKey(hkey):
    if isinstance(hkey, RegistryKey):
        hkey.Close()
